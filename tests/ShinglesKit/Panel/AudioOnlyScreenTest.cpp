// The audio-only item's screen as it opens without a microphone: the
// recording line at 0:00, the three switches, the two buttons; "Commit" with
// no take keeps it open, "Cancel" closes it.
#include "../Engine/EngineFixture.h"

#include "ShinglesKit/src/AudioOnlyShingleView.h"
#include "ShinglesKit/src/ShinglesRuntime.h"
#include "ShinglesKit/src/ShinglesViewModel.h"

#include "platform/core/UserDefaults.h"
#include "platform/media/AudioRecorder.h"
#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"
#include "support/Waits.h"

#include <gtest/gtest.h>

namespace shingles {
namespace {

class AudioOnlyScreen : public engine_test::EngineTest {
 protected:
  std::shared_ptr<ShinglesViewModel> vm;
  QTemporaryDir takes;

  void SetUp() override {
    EngineTest::SetUp();
    platform::UserDefaults::standard().remove(QString::fromLatin1(platform::MicrophoneConsent::kDefaultsKey));
    ShinglesRuntime::currentSessionProvider = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    SyncEngine::shared(config).isOnline = [] { return false; };
    vm = std::make_shared<ShinglesViewModel>(config);
    vm->engine().isOnline = [] { return false; };
  }
  void TearDown() override {
    ShinglesRuntime::currentSessionProvider = {};
    vm.reset();
    EXPECT_TRUE(settle(SyncEngine::shared(config)));
    EngineTest::TearDown();
  }
};

TEST_F(AudioOnlyScreen, OpensWithItsSwitchesAndClosesOnlyOnCancelWithoutATake) {
  int closed = 0, submitted = 0;
  AudioOnlyShingleView screen;
  screen.viewModel = vm;
  screen.takeFolder = takes.path();
  screen.onClose = [&] { ++closed; };
  screen.onSubmitted = [&](ShingleFolder) { ++submitted; };
  ui::testing::Harness h(screen, {480, 520});
  h.update();
  // Nobody to ask here: no take starts.
  EXPECT_TRUE(vantry_test::deliverPostedEvents());
  h.update();
  EXPECT_EQ(h.find("audio-only-duration").label(), "0:00");
  for (const char *id : {"audio-only-attach-session", "audio-only-screenshot", "audio-only-queue"})
    EXPECT_TRUE(h.find(id)) << id;
  EXPECT_TRUE(matchesReference(h, "audio-only", {.scale = 2}));

  h.tap(h.find("audio-only-commit"));
  EXPECT_TRUE(vantry_test::deliverPostedEvents());
  h.update();
  EXPECT_EQ(closed, 0);
  EXPECT_TRUE(h.find("audio-only-commit").isEnabled());
  h.tap(h.find("audio-only-cancel"));
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(submitted, 0);

  // Without a session provider the attach switch is not offered.
  ShinglesRuntime::currentSessionProvider = {};
  h.setRoot(screen);
  h.update();
  EXPECT_FALSE(h.find("audio-only-attach-session"));
}

}  // namespace
}  // namespace shingles
