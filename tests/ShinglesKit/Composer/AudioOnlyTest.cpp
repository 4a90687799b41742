// The audio-only item: a screen that records as it opens and files the take
// alone, on the private sound server and the fake code host.
#include "../Engine/EngineFixture.h"

#include "ShinglesKit/src/AudioOnlyShingleView.h"
#include "ShinglesKit/src/NewShingleComposer.h"
#include "ShinglesKit/src/ShinglesRuntime.h"
#include "ShinglesKit/src/ShinglesViewModel.h"

#include "platform/core/UserDefaults.h"
#include "platform/media/AudioRecorder.h"
#include "platform/ui/Testing.h"
#include "support/RecorderOnSoundServer.h"

#include <QRegularExpression>

using namespace engine_test;
using platform::AudioRecorder;
using vantry_test::PrivateSoundServer;
using vantry_test::SoundInput;

namespace {

// A macro because GTEST_SKIP returns from the function it stands in, which has to be the test body
// itself. The caller's semicolon ends the streamed message.
#define NEED_VOICE()                                   \
  if (!vantry_test::recordFromInput(SoundInput::voice)) \
  GTEST_SKIP() << PrivateSoundServer::shared().whyNot().toStdString()

// Gives each test a synced view model on a repository of its own and a temporary folder for takes.
// Tests drive either the whole screen or a model from model(); both report through callbacks into
// submitted and closed, while filed items are read from the engine's records. Filing goes on after
// a commit returns, so tests wait for records before reading them.
class AudioOnly : public EngineTest {
 protected:
  std::shared_ptr<ShinglesViewModel> vm;
  QTemporaryDir takes;
  std::vector<ShingleFolder> submitted;
  int closed = 0;

  // Both results are dropped, so a sound server that did not start fails nothing here; the tests
  // that need a voice skip themselves.
  static void SetUpTestSuite() {
    (void)AudioRecorder::takeFormat();
    (void)PrivateSoundServer::shared();
  }
  void SetUp() override {
    EngineTest::SetUp();
    // Named after the running test, so no test finds another's items. It has to be set before the
    // view model is built from config.
    config.githubRepo = QStringLiteral("audio-only/") +
                        QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
    host.addRepository(config.githubRepo).commit({{QStringLiteral("README.md"), "QA items\n"}}, QStringLiteral("Start"));
    // User defaults can outlast a test, so the attach choice is cleared and microphone consent
    // given anew each time.
    platform::UserDefaults::standard().remove(QString::fromLatin1(NewShingleComposer::kAttachSessionKey));
    platform::UserDefaults::standard().set(QString::fromLatin1(platform::MicrophoneConsent::kDefaultsKey),
                                           int(platform::MicrophoneAccess::allowed));
    ShinglesRuntime::currentSessionProvider = {};
    vm = std::make_shared<ShinglesViewModel>(config);
    run(vm->syncNow());
  }
  void TearDown() override {
    ShinglesRuntime::currentSessionProvider = {};
    AudioRecorder::setPreferredInput(std::nullopt);
    // An EXPECT, not an ASSERT, so the rest of the teardown still runs when the engine does not
    // settle. The engine belongs to vm, so it is settled and set offline before vm is released,
    // and the base fixture goes last.
    EXPECT_TRUE(settle(vm->engine()));
    vm->engine().isOnline = [] { return false; };
    vm.reset();
    EngineTest::TearDown();
  }
  // The callbacks capture the fixture, so a model must not outlive the test. Several models in one
  // test add to the same counters.
  std::unique_ptr<AudioOnlyShingle> model() {
    auto m = std::make_unique<AudioOnlyShingle>(vm, takes.path());
    m->onSubmitted = [this](ShingleFolder f) { submitted.push_back(f); };
    m->onClose = [this] { ++closed; };
    return m;
  }
  const ShingleRecords &records() const { return vm->engine().records(); }
  // Waits for at least n, so it does not notice an item too many; a test that cares checks the
  // exact size afterwards.
  bool waitForItems(size_t n) {
    return vantry_test::runUntil([&] { return records().size() >= n; });
  }
  QStringList takeFiles() const { return QDir(takes.path()).entryList(QDir::Files); }
};

// An empty session still installs a provider, one that knows of no session, which differs from
// having no provider. The lambda owns its copy, so the caller's value may go.
void provideSession(std::optional<QString> session) {
  ShinglesRuntime::currentSessionProvider = [session]() -> QCoro::Task<std::optional<QString>> { co_return session; };
}

// Shown, it records at once; "Commit" closes it and the take, alone, becomes
// an item in the chosen folder that reaches the repository.
TEST_F(AudioOnly, TheScreenRecordsAsItOpensAndCommitFilesTheTakeIntoTheQueue) {
  NEED_VOICE();
  AudioOnlyShingleView screen;
  screen.viewModel = vm;
  screen.takeFolder = takes.path();
  screen.onSubmitted = [this](ShingleFolder f) { submitted.push_back(f); };
  screen.onClose = [this] { ++closed; };
  ui::testing::Harness h(screen, {480, 520});
  h.update();
  // The label is read from the last update, so each turn updates the screen first. Anything but an
  // empty label or "0:00" means the take is running.
  ASSERT_TRUE(vantry_test::runUntil([&] {
    h.update();
    const QString shown = h.find("audio-only-duration").label();
    return !shown.isEmpty() && shown != "0:00";
  })) << "the take did not run";
  ASSERT_EQ(takeFiles().size(), 1);
  // Kept now because the file is gone from the folder after filing, and the uploaded path ends in
  // this name.
  const QString takeName = takeFiles().first();
  h.tap(h.find("audio-only-queue"));
  h.tap(h.find("audio-only-commit"));
  ASSERT_TRUE(vantry_test::runUntil([&] { return closed == 1; }));
  EXPECT_EQ(submitted, std::vector<ShingleFolder>{ShingleFolder::queue});
  EXPECT_TRUE(takeFiles().isEmpty()) << "the take was kept after filing";
  ASSERT_TRUE(waitForItems(1));
  // The repository started with only a README, so the first record is the one just filed.
  const ShingleRecord &r = records().begin()->second;
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^voice-[0-9a-f]{8}$")).match(r.shingle.id).hasMatch()) << r.shingle.id.toStdString();
  EXPECT_EQ(r.folder, ShingleFolder::queue);
  EXPECT_EQ(r.shingle.description, "Voice note");
  EXPECT_TRUE(r.shingle.imageUrls.isEmpty());
  EXPECT_FALSE(r.shingle.sessionId.has_value());
  EXPECT_FALSE(r.shingle.candidateSessionId.has_value());
  EXPECT_EQ(r.shingle.createdAt, r.shingle.updatedAt);
  EXPECT_EQ(r.shingle.platform, Shingle::hostPlatform());
  // The record exists locally before its upload is done, so the engine settles and syncs before
  // the host's copy is read.
  ASSERT_TRUE(settle(vm->engine()));
  run(vm->syncNow());
  const auto uploaded = host.repository(config.githubRepo)
                            .readFile(config.shinglesPath + QStringLiteral("/queue/") + r.shingle.id + u'/' + takeName);
  ASSERT_TRUE(uploaded.has_value()) << "the voice note did not reach the repository";
  EXPECT_GT(uploaded->size(), 1000);
}

// Where the session goes and what the item is called.
TEST_F(AudioOnly, TheSessionIsAttachedOnlyWhenAskedAndKnown) {
  // With "sess-1" known, asking to attach fills sessionId and changes the description; not asking
  // leaves it as candidateSessionId only. With no session known, both stay empty and the
  // description stays plain, even when asked.
  const struct {
    bool attach;
    // The outer level says whether a provider is installed, the inner one what it answers:
    // std::nullopt is no provider, std::optional<QString>() a provider answering with nothing.
    std::optional<std::optional<QString>> provider;  // none: no provider installed
    std::optional<QString> sessionId, candidate;
    const char *description;
  } cases[] = {
      {false, std::optional<QString>(QStringLiteral("sess-1")), std::nullopt, QStringLiteral("sess-1"), "Voice note"},
      {true, std::optional<QString>(QStringLiteral("sess-1")), QStringLiteral("sess-1"), std::nullopt,
       "Voice note (session attached)"},
      {true, std::nullopt, std::nullopt, std::nullopt, "Voice note"},
      {true, std::optional<QString>(), std::nullopt, std::nullopt, "Voice note"},
      {false, std::nullopt, std::nullopt, std::nullopt, "Voice note"},
  };
  int n = 0;
  for (const auto &c : cases) {
    const QString id = QStringLiteral("voice-case%1").arg(++n);
    SCOPED_TRACE(id.toStdString());
    if (c.provider)
      provideSession(*c.provider);
    else
      ShinglesRuntime::currentSessionProvider = {};
    // Calls the static filing step directly, without a screen or a recording, so this test needs
    // no voice input.
    run(AudioOnlyShingle::fileVoiceNote(vm, c.attach, id, {}, {}, ShingleFolder::agent));
    // Records pile up over the cases, so case n waits for n items.
    ASSERT_TRUE(waitForItems(size_t(n)));
    const Shingle &s = records().at(id).shingle;
    EXPECT_EQ(s.sessionId, c.sessionId);
    EXPECT_EQ(s.candidateSessionId, c.candidate);
    EXPECT_EQ(s.description, c.description);
  }
}

// "Commit" without a take leaves the screen open; two quick presses file one
// item; "Cancel" while recording stops, deletes the take and closes.
TEST_F(AudioOnly, CommitNeedsATakeFilesOnceAndCancelThrowsTheTakeAway) {
  NEED_VOICE();
  auto m = model();
  run(m->commit());
  EXPECT_EQ(closed, 0);
  EXPECT_FALSE(m->isSubmitting.get());

  ASSERT_TRUE(vantry_test::recordAtLeast(m->recorder(), 1.0));
  auto first = m->commit();
  // Called before the first commit is waited for, so the two can overlap as two quick presses
  // would.
  auto second = m->commit();
  run(std::move(first));
  run(std::move(second));
  ASSERT_TRUE(waitForItems(1));
  // Delivers what is still queued before counting, so a second item filed late would show up.
  EXPECT_TRUE(vantry_test::deliverPostedEvents());
  EXPECT_EQ(records().size(), 1u);
  EXPECT_EQ(submitted, std::vector<ShingleFolder>{ShingleFolder::agent});
  EXPECT_EQ(closed, 1);

  // A second model on the same counters: its cancel takes closed from 1 to 2, and submitted stays
  // at 1.
  auto again = model();
  ASSERT_TRUE(vantry_test::recordAtLeast(again->recorder(), 1.0));
  again->cancel();
  EXPECT_FALSE(again->recorder().isRecording.get());
  EXPECT_FALSE(again->recorder().recordingPath.get().has_value());
  EXPECT_EQ(closed, 2);
  EXPECT_EQ(submitted.size(), 1u);
  // The recorder may still be finishing the file when cancel() returns, so the folder is looked at
  // only after that.
  QCoro::waitFor(again->recorder().takeWritten());
  EXPECT_TRUE(takeFiles().isEmpty());
}

// A take that cannot be read: nothing filed, the screen open and saying so,
// the file kept where it is.
TEST_F(AudioOnly, AnUnreadableTakeIsKeptAndSaidSo) {
  auto m = model();
  const QString take = takes.filePath(QStringLiteral("EMPTY.m4a"));
  // Opening for writing creates a file of zero bytes, and the temporary QFile closes it at the end
  // of the statement.
  QFile(take).open(QIODevice::WriteOnly);
  // Path and duration are set by hand to pose as a finished three-second take, so no sound server
  // is needed.
  m->recorder().recordingPath = take;
  m->recorder().recordingDuration = 3.0;
  run(m->commit());
  EXPECT_EQ(closed, 0);
  EXPECT_TRUE(submitted.empty());
  EXPECT_FALSE(m->isSubmitting.get());
  ASSERT_TRUE(m->commitError.get().has_value());
  EXPECT_EQ(*m->commitError.get(), QString::fromUtf8(NewShingleComposer::kUnreadableTakeMessage).arg(take));
  EXPECT_TRUE(QFileInfo::exists(take));
  // The recorder still holds the path, so the take stays with the open screen as well as on disk.
  EXPECT_EQ(m->recorder().recordingPath.get(), take);
  EXPECT_TRUE(vantry_test::deliverPostedEvents());
  EXPECT_TRUE(records().empty());
}

}  // namespace
