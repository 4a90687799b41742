// The thread's composer: what a send hands on, what a failed store keeps,
// photos, the one auto-arm and a silent take recorded again.
#include "ShinglesKit/src/NewShingleComposer.h"
#include "ShinglesKit/src/SGChatComposer.h"

#include "platform/core/Date.h"
#include "platform/core/Paths.h"
#include "platform/core/UserDefaults.h"
#include "platform/media/AudioRecorder.h"
#include "platform/ui/Testing.h"
#include "platform/ui/TextField.h"
#include "support/RecorderOnSoundServer.h"
#include "support/Waits.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QCoroTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace shingles;
using platform::AudioRecorder;

namespace {

// The store seen from the test's side. A test sets the failure or delay before sending and reads
// the replies afterwards. Deliveries reach it through a plain pointer, so it has to outlive every
// send still under way.
struct Sent {
  QList<std::pair<QString, QStringList>> replies;
  std::optional<platform::Error> failWith;
  int answerAfterMs = 0;  // the store answers later, as the repository does
};

// Notes the reply before waiting or failing, so a refused attempt is counted too. Text and names
// come by value because the coroutine may suspend and must own what it goes on using.
QCoro::Task<platform::Result<void>> record(Sent *sent, QString text, QStringList names) {
  sent->replies.push_back({text, names});
  if (sent->answerAfterMs > 0) {
    // The timer is a local of the coroutine, so it lives on in the coroutine's frame across the
    // suspension and goes away when the task ends.
    QTimer later;
    later.setSingleShot(true);
    later.start(sent->answerAfterMs);
    co_await qCoro(later).waitForTimeout();
  }
  if (sent->failWith) co_return *sent->failWith;
  co_return platform::Result<void>::success();
}

// A plain lambda that calls a coroutine function, not a coroutine itself: what the task needs is
// passed as arguments into its own frame, so the task doesn't depend on the lambda staying alive.
ThreadReplyDraft::Deliver deliverTo(Sent *sent) {
  return [sent](QString text, QStringList names) { return record(sent, std::move(text), std::move(names)); };
}

// A real picture in a format other than JPEG, encoded in memory, so a JPEG found on disk later
// proves that the bytes were converted.
QByteArray smallPng() {
  QImage image(8, 6, QImage::Format_ARGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// Gives each test a fresh recorder and a draft working on it. The takes folder is declared first
// and so destroyed last, after the recorder that was given its path.
class ThreadComposer : public ::testing::Test {
 protected:
  QTemporaryDir takes;
  std::unique_ptr<AudioRecorder> recorder;
  std::shared_ptr<ThreadReplyDraft> draft;
  Sent sent;

  void SetUp() override {
    // Tests share this folder, so files left by an earlier one are cleared before anything is
    // built.
    QDir(platform::Paths::documentsDir()).removeRecursively();
    // The consent is stored before the recorder is built and removed again in TearDown, so it
    // doesn't leak into other tests.
    platform::UserDefaults::standard().set(QString::fromLatin1(platform::MicrophoneConsent::kDefaultsKey),
                                           int(platform::MicrophoneAccess::allowed));
    recorder = std::make_unique<AudioRecorder>(takes.path());
    draft = std::make_shared<ThreadReplyDraft>(recorder.get());
  }
  void TearDown() override {
    // The draft was built on a plain pointer to the recorder, so the fixture lets go of it before
    // it touches the recorder.
    draft.reset();
    recorder->discard();
    platform::UserDefaults::standard().remove(QString::fromLatin1(platform::MicrophoneConsent::kDefaultsKey));
  }
  // Runs the event loop until the send has finished, so a test can check the draft's state
  // straight after the call.
  void send() { QCoro::waitFor(ThreadReplyDraft::send(draft, deliverTo(&sent))); }
};

TEST_F(ThreadComposer, SendsTrimmedTextWithThePhotoBeforeTheVoiceNote) {
  const struct {
    const char *typed;
    bool photo, voice;
    bool sends;
    const char *text;
  } cases[] = {
      {"  hi \n", false, false, true, "hi"},
      {"  \n ", false, false, false, ""},
      {"  ", true, false, true, ""},
      {"both", true, true, true, "both"},
      {"", false, true, true, ""},
  };
  // One draft serves all rows. Each row sets all three fields again, so the blank text that the
  // second row leaves behind doesn't reach the third.
  for (const auto &c : cases) {
    sent.replies.clear();
    draft->inputText = QString::fromUtf8(c.typed);
    draft->pendingPhotoFilename = c.photo ? std::optional<QString>(QStringLiteral("P.jpg")) : std::nullopt;
    draft->pendingAudioFilename = c.voice ? std::optional<QString>(QStringLiteral("V.m4a")) : std::nullopt;
    send();
    SCOPED_TRACE(c.typed);
    if (!c.sends) {
      EXPECT_TRUE(sent.replies.isEmpty());
      EXPECT_EQ(draft->inputText.get(), QString::fromUtf8(c.typed)) << "the field keeps what was typed";
      continue;
    }
    // Builds the expected order, photo first: the row with both gives P.jpg, then V.m4a.
    QStringList names;
    if (c.photo) names << QStringLiteral("P.jpg");
    if (c.voice) names << QStringLiteral("V.m4a");
    // Fatal, because the next line reads the front of the list, which must not be empty.
    ASSERT_EQ(sent.replies.size(), 1);
    EXPECT_EQ(sent.replies.front(), std::make_pair(QString::fromUtf8(c.text), names));
    EXPECT_EQ(draft->inputText.get(), QString());
    EXPECT_EQ(draft->pendingPhotoFilename.get(), std::nullopt);
    EXPECT_EQ(draft->pendingAudioFilename.get(), std::nullopt);
  }
}

TEST_F(ThreadComposer, AFailedStoreKeepsTheReplyAndADoubleSendPostsOne) {
  draft->inputText = QStringLiteral("Still broken");
  draft->pendingPhotoFilename = QStringLiteral("P.jpg");
  // Only the message of the error is expected in sendError, not its domain or its code 7.
  sent.failWith = platform::Error(QStringLiteral("test"), 7, QStringLiteral("GitHub said no."));
  send();
  EXPECT_EQ(draft->sendError.get(), QStringLiteral("GitHub said no."));
  EXPECT_EQ(draft->inputText.get(), QStringLiteral("Still broken"));
  EXPECT_EQ(draft->pendingPhotoFilename.get(), QStringLiteral("P.jpg"));
  EXPECT_FALSE(draft->isSending.get());

  sent.failWith.reset();
  // The failed attempt was noted as a reply too. Without this the count below would be 2 even if
  // the double press posted once.
  sent.replies.clear();
  sent.answerAfterMs = 20;
  // Two presses before the first store answers.
  QCoro::Task<> first = ThreadReplyDraft::send(draft, deliverTo(&sent));
  // QCoro tasks start running at the call, so the first send has already gone as far as its first
  // wait. The 20 ms answer keeps it pending while this one is tried.
  QCoro::Task<> second = ThreadReplyDraft::send(draft, deliverTo(&sent));
  QCoro::waitFor(std::move(first));
  QCoro::waitFor(std::move(second));
  EXPECT_EQ(sent.replies.size(), 1);
  // The error of the earlier failure is gone once the retry succeeds.
  EXPECT_EQ(draft->sendError.get(), std::nullopt);
}

TEST_F(ThreadComposer, APickedPhotoIsStoredAsJpegUnderAFreshName) {
  ASSERT_TRUE(draft->attachPhoto(smallPng()));
  const QString first = draft->pendingPhotoFilename.get().value_or(QString());
  // 36 characters of name and four of ".jpg". Chopping those four leaves the part that must be all
  // upper case.
  EXPECT_EQ(first.size(), 40);
  EXPECT_TRUE(first.endsWith(u".jpg"));
  EXPECT_EQ(first.chopped(4), first.chopped(4).toUpper());
  QFile file(NewShingleComposer::picturesFolder() + u'/' + first);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The picked bytes were PNG, so a JPEG opening shows they were encoded again and not just saved
  // under a .jpg name.
  EXPECT_TRUE(file.readAll().startsWith("\xff\xd8\xff"));
  ASSERT_TRUE(draft->attachPhoto(smallPng()));
  EXPECT_NE(draft->pendingPhotoFilename.get(), first) << "a later pick replaces the pending one";
  EXPECT_FALSE(draft->attachPhoto("not a picture"));
  EXPECT_NE(draft->pendingPhotoFilename.get(), std::nullopt) << "a failed pick leaves the last one";
}

TEST_F(ThreadComposer, ArmsOnceAThirdOfASecondAfterItShows) {
  // Recording needs a working sound input. Where none can be set up the test is skipped with the
  // reason, not failed.
  if (!vantry_test::recordFromInput(vantry_test::SoundInput::voice))
    GTEST_SKIP() << vantry_test::PrivateSoundServer::shared().whyNot().toStdString();
  platform::Clock::setFixed(*platform::Iso8601::parse(QStringLiteral("2026-03-10T12:00:00Z"), false));
  int starts = 0;
  // Hooked up before the composer exists, so no start can go uncounted.
  recorder->onRecordingWillStart = [&] { ++starts; };
  SGChatComposer composer;
  composer.autoArm = true;
  AudioRecorder *rec = recorder.get();
  // The composer makes its own draft, but on the fixture's recorder, which is how the test can
  // watch it. The fixture's draft plays no part here.
  composer.makeDraft = [rec] { return new ThreadReplyDraft(rec); };
  ui::testing::Harness h(composer, {600, 200});
  // 0.3 s is just short of the third of a second, and the further 0.1 s below takes it past.
  h.advance(0.3);
  // Posted events are delivered before counting, so a start already queued would show up here.
  EXPECT_TRUE(vantry_test::deliverPostedEvents());
  EXPECT_EQ(starts, 0);
  h.advance(0.1);
  // Stops waiting on an error as well, so a recorder that can't start ends the wait at once and
  // the next check reports it.
  ASSERT_TRUE(vantry_test::runUntil([&] { return recorder->isRecording.get() || recorder->errorMessage.get(); }));
  EXPECT_TRUE(recorder->isRecording.get());
  h.update();
  EXPECT_TRUE(h.findText(QStringLiteral("Send")).exists()) << "the recorder panel shows";
  recorder->stop();
  // Two more seconds, several times the delay, give a second arming every chance to happen; the
  // count must stay at 1.
  h.advance(2.0);
  EXPECT_TRUE(vantry_test::deliverPostedEvents());
  EXPECT_EQ(starts, 1);
  platform::Clock::useSystem();
}

TEST_F(ThreadComposer, ASilentTakeIsRefusedAndRecordingStartsAgain) {
  if (!vantry_test::recordFromInput(vantry_test::SoundInput::silence))
    GTEST_SKIP() << vantry_test::PrivateSoundServer::shared().whyNot().toStdString();
  ASSERT_TRUE(vantry_test::recordAtLeast(*recorder, 1.7));
  draft->inputText = QStringLiteral("typed before");
  // The refusal has three sides: nothing is delivered, the warning is set and the typed text stays
  // for the next attempt.
  QCoro::waitFor(ThreadReplyDraft::stopAndSend(draft, deliverTo(&sent)));
  EXPECT_TRUE(sent.replies.isEmpty());
  EXPECT_EQ(draft->silentTakeWarning.get(), QString::fromUtf8(NewShingleComposer::kSilentTakeWarning));
  EXPECT_EQ(draft->inputText.get(), QStringLiteral("typed before"));
  // The new recording may get going only after the task has ended, so its start is waited for.
  ASSERT_TRUE(vantry_test::runUntil([&] { return recorder->isRecording.get() || recorder->errorMessage.get(); }));
  EXPECT_TRUE(recorder->isRecording.get()) << "recording again";
  recorder->stop();
}

// A log pasted into the reply field shows with the field kept to its five lines,
// its million characters shaped about once: the row the field sits in asks its
// size at widths it never gets (none, nothing), and each used to lay the whole
// text out again, the window frozen for minutes.
TEST_F(ThreadComposer, AMillionCharacterPasteShapesTheTextAboutOnce) {
  SGChatComposer composer;
  // Both halves of the binding share this flag, so what the composer sets it also reads back,
  // however often the binding is copied.
  auto focus = std::make_shared<bool>(false);
  composer.focused = ui::Binding<bool>([focus] { return *focus; }, [focus](bool v) { *focus = v; });
  // Filled in when the composer asks for its draft, and stays null until then. It lets the test
  // read the text of a draft it did not create itself.
  ThreadReplyDraft *made = nullptr;
  AudioRecorder *rec = recorder.get();
  composer.makeDraft = [rec, &made] { return made = new ThreadReplyDraft(rec); };
  ui::testing::Harness h(composer, {600, 200});
  h.advance(0.3);
  h.tap(h.find("composer-text"));
  // 200,000 times five characters and a full stop: 1,000,001 characters.
  const QString log = QStringLiteral("step ").repeated(200'000) + u'.';
  QGuiApplication::clipboard()->setText(log);
  // The counter covers all text fields and keeps growing, so only the difference across the paste
  // counts. The limit is 1,500,001 characters: one full pass fits, while two, at 2,000,002, do
  // not.
  const std::uint64_t before = ui::textFieldShapedCharacters();
  h.key(Qt::Key_V, Qt::ControlModifier);
  h.update();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->inputText.get(), log);
  EXPECT_LE(ui::textFieldShapedCharacters() - before, std::uint64_t(log.size()) * 3 / 2);
  EXPECT_LE(h.find("composer-text").frame().height(), 5 * 40.0) << "the field keeps to five lines";
  EXPECT_TRUE(h.find("composer-send").isEnabled());
}

}  // namespace
