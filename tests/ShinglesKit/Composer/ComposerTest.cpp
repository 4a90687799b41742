// Filing from the new-item composer: ids, folders, the media and their order,
// one item per double send, a silent take recorded again, an unreadable take
// kept; down to what the fake repository receives.
#include "../Engine/EngineFixture.h"

#include "ShinglesKit/src/NewShingleChatView.h"
#include "ShinglesKit/src/NewShingleComposer.h"
#include "ShinglesKit/src/ShinglesRuntime.h"
#include "ShinglesKit/src/ShinglesViewModel.h"

#include "platform/core/UserDefaults.h"
#include "platform/media/AudioRecorder.h"
#include "platform/ui/Testing.h"
#include "support/RecorderOnSoundServer.h"

#include <QBuffer>
#include <QImage>

using namespace engine_test;
using platform::AudioRecorder;
using vantry_test::PrivateSoundServer;
using vantry_test::SoundInput;

namespace {

QByteArray pngBytes() {
  QImage image(8, 6, QImage::Format_ARGB32);
  image.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png;
}

class Composer : public EngineTest {
 protected:
  std::vector<SyncEngine *> engines;
  std::unique_ptr<ShinglesViewModel> vm;
  QTemporaryDir takes;

  static void SetUpTestSuite() {
    (void)AudioRecorder::takeFormat();
    (void)PrivateSoundServer::shared();
  }
  void SetUp() override {
    EngineTest::SetUp();
    config.githubRepo = QStringLiteral("composer/") +
                        QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
    // An empty repository has no tree to pull: give it a first commit.
    host.addRepository(config.githubRepo).commit({{QStringLiteral("README.md"), "QA items\n"}}, QStringLiteral("Start"));
    QDir(platform::Paths::documentsDir()).removeRecursively();
    platform::UserDefaults::standard().remove(QString::fromLatin1(NewShingleComposer::kAttachSessionKey));
    platform::UserDefaults::standard().set(QString::fromLatin1(platform::MicrophoneConsent::kDefaultsKey),
                                           int(platform::MicrophoneAccess::allowed));
    ShinglesRuntime::currentSessionProvider = {};
    vm = std::make_unique<ShinglesViewModel>(config);
    engines.push_back(&vm->engine());
    run(vm->syncNow());
  }
  void TearDown() override {
    ShinglesRuntime::currentSessionProvider = {};
    AudioRecorder::setPreferredInput(std::nullopt);
    for (SyncEngine *e : engines) {
      EXPECT_TRUE(settle(*e));
      e->isOnline = [] { return false; };
    }
    vm.reset();
    EngineTest::TearDown();
  }
  // The items in the engine, by id.
  const ShingleRecords &records() const { return vm->engine().records(); }
  bool waitForItems(size_t n) {
    return vantry_test::runUntil([&] { return records().size() >= n; });
  }
};

TEST_F(Composer, ItemIdsAreTheFirstFiveWordsWithNothingUnsafeAndNeverReplaceAnItem) {
  const struct {
    const char *text;
    const char *id;
  } cases[] = {
      {"Fix the login button, it's broken now", "fix-the-login-button-its"},
      {"a/b  c", "a-b-c"},
      {"Crash on Save?", "crash-on-save"},
      {"Ünïcode Пример stays", "ünïcode-пример-stays"},
      {"100% of: #tags \\ here", "100-of-tags--here"},
      {"../../etc passwd", "-..-etc-passwd"},
      {"..hidden file", "hidden-file"},
      {"tab\tseparated\x01 words", "tabseparated-words"},
      {"Line one\nline two", "line-one-line-two"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(NewShingleComposer::makeItemId(QString::fromUtf8(c.text)), QString::fromUtf8(c.id)) << c.text;
  for (const char *nothing : {"", ",,'',", "?#%:", "..."}) {
    const QString id = NewShingleComposer::makeItemId(QString::fromUtf8(nothing));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^voice-[0-9a-f]{8}$")).match(id).hasMatch()) << nothing << " " << id.toStdString();
  }
  const std::set<QString> existing{QStringLiteral("same-five-words-in-front"), QStringLiteral("same-five-words-in-front-2")};
  auto taken = [&](const QString &id) { return existing.count(id) != 0; };
  EXPECT_EQ(NewShingleComposer::makeItemId(QStringLiteral("same five words in front again"), taken),
            "same-five-words-in-front-3");
  EXPECT_EQ(NewShingleComposer::makeItemId(QStringLiteral("another one"), taken), "another-one");

  // A long first word (a URL, a log line) or five long words: cut to 200
  // bytes of UTF-8 between characters, before any suffix, so every name made
  // from the id fits a file name.
  const QString accented = QStringLiteral("e\u0301");  // one character of two code points, 3 bytes
  const QString threeWords = QString(99, u'c') + u' ' + QString(99, u'c') + u' ' + QString(99, u'c');
  const struct {
    const char *name;
    QString text;
    QString id;
  } longCases[] = {
      {"260 letters", QString(260, u'a'), QString(200, u'a')},
      {"three-byte characters", u'x' + QString(259, QChar(0x20AC)), u'x' + QString(66, QChar(0x20AC))},
      {"a character of two code points at the cut", QString(198, u'a') + accented + QStringLiteral("zzz"), QString(198, u'a')},
      {"a cut between words", threeWords, QString(99, u'c') + u'-' + QString(99, u'c')},
  };
  for (const auto &c : longCases) {
    SCOPED_TRACE(c.name);
    const QString id = NewShingleComposer::makeItemId(c.text);
    EXPECT_EQ(id, c.id);
    EXPECT_LE(id.toUtf8().size(), 200);
    EXPECT_EQ(NewShingleComposer::makeItemId(c.text, [&](const QString &used) { return used == c.id; }), c.id + QStringLiteral("-2"));
  }
}

// Text, a photo and a screenshot that cannot be taken (no window here): one
// item in the chosen folder, the photo its only picture, in the repository.
TEST_F(Composer, TextAndPhotoAreFiledIntoTheChosenFolderAndReachTheRepository) {
  for (bool queueOnly : {false, true}) {
    SCOPED_TRACE(queueOnly ? "queue" : "agent");
    AudioRecorder recorder(takes.path());
    NewShingleComposer composer(*vm, &recorder);
    std::vector<ShingleFolder> submitted;
    int closed = 0;
    composer.onSubmitted = [&](ShingleFolder f) { submitted.push_back(f); };
    composer.onClose = [&] { ++closed; };
    composer.inputText = QStringLiteral("   \n ");
    EXPECT_FALSE(composer.canSend());
    run(composer.send());
    EXPECT_EQ(closed, 0) << "nothing to send";
    EXPECT_FALSE(composer.attachPhoto("not a picture"));
    ASSERT_TRUE(composer.attachPhoto(pngBytes()));
    const QString photo = *composer.pendingPhotoFilename.get();
    EXPECT_TRUE(photo.endsWith(QLatin1String(".jpg")));
    EXPECT_TRUE(composer.canSend());
    composer.inputText = queueOnly ? QStringLiteral("  Queue this one  ") : QStringLiteral("Agent, please look");
    composer.queueOnly = queueOnly;
    composer.includeScreenshot = true;
    const ShingleFolder folder = queueOnly ? ShingleFolder::queue : ShingleFolder::agent;
    const QString id = queueOnly ? QStringLiteral("queue-this-one") : QStringLiteral("agent-please-look");
    run(composer.send());
    EXPECT_EQ(submitted, std::vector<ShingleFolder>{folder});
    EXPECT_EQ(closed, 1);
    ASSERT_TRUE(waitForItems(queueOnly ? 2 : 1));
    const ShingleRecord &r = records().at(id);
    EXPECT_EQ(r.folder, folder);
    EXPECT_EQ(r.shingle.description, queueOnly ? "Queue this one" : "Agent, please look");
    EXPECT_EQ(r.shingle.imageUrls, QStringList{photo});
    EXPECT_EQ(r.shingle.platform, Shingle::hostPlatform());
    EXPECT_EQ(r.shingle.createdAt, r.shingle.updatedAt);
    ASSERT_TRUE(settle(vm->engine()));
    run(vm->syncNow());
    const auto uploaded = host.repository(config.githubRepo)
                              .readFile(config.shinglesPath + u'/' + rawValue(folder) + u'/' + id + u'/' + photo);
    ASSERT_TRUE(uploaded.has_value()) << "the photo did not reach the repository";
    EXPECT_TRUE(uploaded->startsWith("\xFF\xD8\xFF"));
  }
}

// A double click: the second send finds the first under way and files nothing.
TEST_F(Composer, SendingTwiceFilesOneItem) {
  AudioRecorder recorder(takes.path());
  NewShingleComposer composer(*vm, &recorder);
  int submitted = 0;
  composer.onSubmitted = [&](ShingleFolder) { ++submitted; };
  composer.inputText = QStringLiteral("Only once");
  auto first = composer.send();
  auto second = composer.send();
  run(std::move(first));
  run(std::move(second));
  ASSERT_TRUE(waitForItems(1));
  EXPECT_EQ(submitted, 1);
  EXPECT_EQ(records().size(), 1u);
  // The same words later get an id of their own instead of replacing it.
  NewShingleComposer again(*vm, &recorder);
  again.inputText = QStringLiteral("Only once");
  run(again.send());
  ASSERT_TRUE(waitForItems(2));
  EXPECT_EQ(records().count(QStringLiteral("only-once-2")), 1u);
  EXPECT_EQ(records().at(QStringLiteral("only-once")).shingle.description, "Only once");
}

// A description past the most an item keeps is said as soon as it is there
// and nothing is sent; cut to the cap, it goes.
TEST_F(Composer, ADescriptionPastItsCapIsSaidAndNotSent) {
  AudioRecorder recorder(takes.path());
  NewShingleComposer composer(*vm, &recorder);
  int submitted = 0;
  composer.onSubmitted = [&](ShingleFolder) { ++submitted; };
  const QString sentence =
      QStringLiteral("The description is longer than 1,000,000 characters, the most an item keeps: shorten it to send.");
  // Words, as a pasted log would bring them.
  const QString words = QStringLiteral("step ").repeated(Shingle::kMaxDescriptionCharacters / 5);
  composer.inputText = words + u'.';
  EXPECT_EQ(composer.descriptionTooLong(), sentence);
  EXPECT_FALSE(composer.canSend());
  run(composer.send());
  EXPECT_EQ(composer.sendError.get(), sentence);
  EXPECT_EQ(submitted, 0);
  EXPECT_TRUE(records().empty());

  composer.inputText = words.chopped(1) + u'.';
  EXPECT_FALSE(composer.descriptionTooLong());
  ASSERT_TRUE(composer.canSend());
  run(composer.send());
  ASSERT_TRUE(waitForItems(1));
  EXPECT_EQ(submitted, 1);
  EXPECT_EQ(records().begin()->second.shingle.description.size(), Shingle::kMaxDescriptionCharacters);
}

// A take that cannot be read: nothing sent, the composer open, the file kept.
TEST_F(Composer, AnUnreadableTakeIsKeptAndSaidSo) {
  AudioRecorder recorder(takes.path());
  const QString take = takes.filePath(QStringLiteral("EMPTY.m4a"));
  QFile(take).open(QIODevice::WriteOnly);
  recorder.recordingPath = take;
  recorder.recordingDuration = 3.0;
  NewShingleComposer composer(*vm, &recorder);
  int closed = 0;
  composer.onClose = [&] { ++closed; };
  ASSERT_TRUE(composer.canSend());
  run(composer.send());
  EXPECT_EQ(closed, 0);
  EXPECT_FALSE(composer.isSubmitting.get());
  ASSERT_TRUE(composer.sendError.get().has_value());
  EXPECT_TRUE(composer.sendError.get()->contains(take));
  EXPECT_TRUE(QFileInfo::exists(take));
  EXPECT_EQ(recorder.recordingPath.get(), take);
  EXPECT_TRUE(vantry_test::deliverPostedEvents());
  EXPECT_TRUE(records().empty());

  // Closing or switching to typing throws takes away, but not this one; and
  // it no longer stands in the way of what else there is to send.
  EXPECT_FALSE(composer.canSend());
  composer.discardTake();
  EXPECT_TRUE(QFileInfo::exists(take));
  composer.inputText = QStringLiteral("Typed instead");
  run(composer.send());
  EXPECT_EQ(closed, 1);
  ASSERT_TRUE(waitForItems(1));
  EXPECT_EQ(records().at(QStringLiteral("typed-instead")).shingle.description, "Typed instead");
  EXPECT_TRUE(QFileInfo::exists(take));
}

// A silent take is refused, warned about, and recording starts again.
TEST_F(Composer, ASilentTakeIsRefusedAndRecordingStartsAgain) {
  if (!vantry_test::recordFromInput(SoundInput::silence)) GTEST_SKIP() << PrivateSoundServer::shared().whyNot().toStdString();
  AudioRecorder recorder(takes.path());
  NewShingleComposer composer(*vm, &recorder);
  int submitted = 0;
  composer.onSubmitted = [&](ShingleFolder) { ++submitted; };
  ASSERT_TRUE(vantry_test::recordAtLeast(recorder, 1.6));
  const QString silentTake = *recorder.recordingPath.get();
  run(composer.stopAndSend());
  EXPECT_EQ(composer.silentTakeWarning.get(), QString::fromUtf8(NewShingleComposer::kSilentTakeWarning));
  EXPECT_FALSE(QFileInfo::exists(silentTake));
  EXPECT_FALSE(composer.pendingAudioFilename.get().has_value());
  ASSERT_TRUE(vantry_test::runUntil([&] { return recorder.isRecording.get(); })) << "not recording again";
  EXPECT_EQ(submitted, 0);
  recorder.discard();
}

TEST_F(Composer, AVoiceNoteIsFiledWithItsTake) {
  if (!vantry_test::recordFromInput(SoundInput::voice)) GTEST_SKIP() << PrivateSoundServer::shared().whyNot().toStdString();
  AudioRecorder recorder(takes.path());
  NewShingleComposer composer(*vm, &recorder);
  int submitted = 0;
  composer.onSubmitted = [&](ShingleFolder) { ++submitted; };
  ASSERT_TRUE(vantry_test::recordAtLeast(recorder, 1.6));
  const QString take = *recorder.recordingPath.get();
  run(composer.stopAndSend());
  // Heard: filed as "Voice note" with the take as its media, the file gone.
  EXPECT_FALSE(composer.silentTakeWarning.get().has_value());
  EXPECT_EQ(submitted, 1);
  EXPECT_FALSE(QFileInfo::exists(take));
  ASSERT_TRUE(waitForItems(1));
  const ShingleRecord &r = records().begin()->second;
  EXPECT_TRUE(r.shingle.id.startsWith(QLatin1String("voice-")));
  EXPECT_EQ(r.shingle.description, "Voice note");
  EXPECT_EQ(r.folder, ShingleFolder::agent);
  ASSERT_TRUE(settle(vm->engine()));
  run(vm->syncNow());
  const auto uploaded = host.repository(config.githubRepo)
                            .readFile(config.shinglesPath + QStringLiteral("/agent/") + r.shingle.id + u'/' +
                                      QFileInfo(take).fileName());
  ASSERT_TRUE(uploaded.has_value()) << "the voice note did not reach the repository";
  EXPECT_GT(uploaded->size(), 1000);
}

// The card as the banner shows it: it records as it opens, and the HUD's
// send files the voice note, which reaches the repository.
TEST_F(Composer, TheCardRecordsAsItOpensAndItsSendFilesTheVoiceNote) {
  if (!vantry_test::recordFromInput(SoundInput::voice)) GTEST_SKIP() << PrivateSoundServer::shared().whyNot().toStdString();
  AudioRecorder recorder(takes.path());
  std::vector<ShingleFolder> submitted;
  int closed = 0;
  NewShingleChatView card;
  card.viewModel = std::shared_ptr<ShinglesViewModel>(vm.get(), [](ShinglesViewModel *) {});
  card.onSubmitted = [&](ShingleFolder f) { submitted.push_back(f); };
  card.onClose = [&] { ++closed; };
  card.recorder = &recorder;
  ui::testing::Harness h(card, {600, 400});
  h.update();
  ASSERT_TRUE(vantry_test::runUntil([&] { return recorder.recordingDuration.get() >= 1.6; })) << "no take";
  const QString take = *recorder.recordingPath.get();
  h.update();
  EXPECT_EQ(h.find("recorder-hud-duration").text(), recorder.durationText());
  h.tap(h.find("recorder-hud-send"));
  ASSERT_TRUE(vantry_test::runUntil([&] { return closed == 1; }));
  EXPECT_EQ(submitted, std::vector<ShingleFolder>{ShingleFolder::agent});
  EXPECT_FALSE(QFileInfo::exists(take));
  ASSERT_TRUE(waitForItems(1));
  const ShingleRecord &r = records().begin()->second;
  EXPECT_EQ(r.shingle.description, "Voice note");
  ASSERT_TRUE(settle(vm->engine()));
  run(vm->syncNow());
  EXPECT_TRUE(host.repository(config.githubRepo)
                  .readFile(config.shinglesPath + QStringLiteral("/agent/") + r.shingle.id + u'/' + QFileInfo(take).fileName())
                  .has_value())
      << "the voice note did not reach the repository";
}

}  // namespace
