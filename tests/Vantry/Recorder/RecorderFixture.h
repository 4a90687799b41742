// The recorder on the generated camera: a fixed clock, a counting bell, the
// temporary folder inside the test's home, and the screen in a harness whose
// hosting tab a test can switch away from.
#pragma once

#include "MovieFixture.h"

#include "Verification/MacTabActiveKey.h"
#include "Verification/VerificationJobQueue.h"
#include "Verification/Screens/VideoRecorderView.h"

#include "Habits/HabitController.h"
#include "platform/core/Date.h"
#include "platform/core/UserDefaults.h"
#include "platform/system/SoundPlayer.h"
#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

namespace vantry_test {

// Whether the tab holding the recorder is selected.
class TabFlag : public platform::ObservableObject {
 public:
  platform::Published<bool> active{this, true};
};

struct RecorderTabPage : ui::Component<RecorderTabPage> {
  std::shared_ptr<TabFlag> tab;
  std::shared_ptr<vantry::VideoRecorderView::Model> model;
  std::function<void()> onClose;
  ui::View body(ui::Context &ctx) const {
    const bool active = ctx.observe(*tab).active.get();
    return ui::View(vantry::VideoRecorderView(onClose, model)).environment<vantry::MacTabActiveKey>(active);
  }
};

class RecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Clock::setFixed(platform::Date::fromUnixSeconds(1765900800));  // 2025-12-16 16:00 UTC
    // Each test's own temporary folder, so leftovers are this test's.
    tmp = QDir::home().filePath(QStringLiteral("tmp/") +
                                QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    QDir().mkpath(tmp);
    qputenv("TMPDIR", tmp.toLocal8Bit());
    // The camera help reads this test's own device folder, empty unless a test adds a node.
    vantry::RecordingCameraCoordinator::deviceFolder = tmp + QStringLiteral("/dev");
    QDir().mkpath(vantry::RecordingCameraCoordinator::deviceFolder);
    camera = std::make_shared<platform::GeneratedCamera>();
    platform::CameraBackend::installForTesting(camera);
    bell = &platform::SoundPlayer::useCounterForTesting();
    vantry::VerificationJobQueue::resetSharedForTesting();
    vantry::HabitController::resetSharedForTesting();
    platform::UserDefaults::standard().remove(vantry::VideoRecorderView::Model::kConsentKey);
    platform::UserDefaults::standard().remove(vantry::VideoRecorderView::Model::kTimerOnKey);
  }
  void TearDown() override {
    harness.reset();
    model.reset();
    EXPECT_TRUE(runUntil([] { return platform::detachedTaskCount() == 0; }));
    platform::CameraBackend::resetForTesting();
    platform::SoundPlayer::resetForTesting();
    platform::Clock::useSystem();
    vantry::RecordingCameraCoordinator::deviceFolder = QStringLiteral("/dev");
    qunsetenv("TMPDIR");
  }

  void acceptConsent() { platform::UserDefaults::standard().set(vantry::VideoRecorderView::Model::kConsentKey, true); }

  // Shows the recorder.
  void show() {
    model = std::make_shared<vantry::VideoRecorderView::Model>();
    harness = std::make_unique<ui::testing::Harness>(
        RecorderTabPage{{}, tab, model, [this] { ++closes; }}, QSizeF(640, 480));
    harness->update();
  }
  // Shows the recorder and waits for its camera to run.
  void open() {
    show();
    ASSERT_TRUE(runUntil([&] { return model->cameraReady; }));
    harness->update();
  }

  // Seconds of a take on the screen's own timer.
  void record(int seconds) {
    for (int i = 0; i < seconds; ++i) harness->advance(1.0, 1.0);
  }
  // One second of the platform clock and the timer's tick for it.
  void tick() {
    platform::Clock::advance(1);
    model->elapsedTick();
  }

  std::vector<vantry::VerificationJob> jobs() const { return vantry::VerificationJobQueue::shared().jobs.get(); }
  QStringList leftoverMovies() const {
    return QDir(tmp).entryList({QStringLiteral("habit_recording_*.mov")}, QDir::Files);
  }

  QString tmp;
  std::shared_ptr<platform::GeneratedCamera> camera;
  platform::SoundPlayer::Counter *bell = nullptr;
  std::shared_ptr<TabFlag> tab = std::make_shared<TabFlag>();
  std::shared_ptr<vantry::VideoRecorderView::Model> model;
  std::unique_ptr<ui::testing::Harness> harness;
  int closes = 0;
};

}  // namespace vantry_test
