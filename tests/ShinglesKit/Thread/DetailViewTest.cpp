// The item thread as a screen: what it shows, the media it fetches, where a
// reply goes, read-aloud and the details sheet.
#include "ShinglesKit/src/ShingleDetailView.h"
#include "ShinglesKit/src/ShinglesImages.h"
#include "ShinglesKit/src/ShinglesSpeaker.h"

#include "platform/media/AudioRecorder.h"
#include "platform/core/Date.h"
#include "platform/core/Paths.h"
#include "platform/system/Pasteboard.h"
#include "platform/ui/Testing.h"
#include "support/PrivateSoundServer.h"
#include "support/ReferenceImages.h"
#include "support/Waits.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QCoroTimer>
#include <QTimer>

#include <gtest/gtest.h>

using namespace shingles;
using vantry_testing::matchesReference;

namespace {

// One hour after the newest entry of the thread. SetUp fixes the clock here, so text that depends
// on the current time comes out the same in every run and the reference images stay comparable.
const platform::Date kNow = *platform::Iso8601::parse(QStringLiteral("2026-03-10T12:00:00Z"), false);

// Lies below the documents directory, which SetUp deletes, so each test has to write the pictures
// it needs itself.
QString imagesDir() { return platform::Paths::documentsDir() + QStringLiteral("/ShingleImages"); }

// A picture with a sky and a field, so a thumbnail shows.
void writePicture(const QString &name, QColor sky) {
  QDir().mkpath(imagesDir());
  QImage img(400, 300, QImage::Format_RGB32);
  QPainter p(&img);
  p.fillRect(0, 0, 400, 180, sky);
  p.fillRect(0, 180, 400, 120, QColor(0x5c, 0x9e, 0x4a));
  p.end();
  // The format is given explicitly, so PNG data is written whatever the name's extension is. The
  // preload test uses this to put down a file called note.m4a. A failed assertion ends only this
  // helper, not the calling test.
  ASSERT_TRUE(img.save(imagesDir() + u'/' + name, "PNG"));
}

QString fixNotes(int paragraphs) {
  QStringList out;
  for (int i = 0; i < paragraphs; ++i)
    out << QStringLiteral("Step %1. The save path now writes the habit's name as UTF-8 before it is hashed, so a name "
                          "with an emoji no longer ends the process half way through the write.")
               .arg(i + 1);
  return out.join(QStringLiteral("\n\n"));
}

// The item shared by the tests: a report with a voice note and a picture, an agent's fix, a passed
// and then a failed verdict, an upload still pending and an agent at work. Tests that need another
// state change their own copy.
ShingleItem threadItem() {
  ShingleItem item;
  item.stableId = QStringLiteral("save-crash");
  item.title = QStringLiteral("Saving a habit with an emoji in its name crashes the app.");
  item.email = QStringLiteral("tess@example.test");
  item.updatedAt = QStringLiteral("2026-03-10T11:00:00Z");
  item.audioFilename = QStringLiteral("note.m4a");
  item.audioUrl = QStringLiteral("shingles/save-crash/note.m4a");
  item.reportImageUrls = {QStringLiteral("shot-1.png")};
  item.isPendingUpload = true;
  item.workingOn = QStringLiteral("Rerunning the save tests");
  item.currentCommitHash = QStringLiteral("unknown");

  AgentAction fix;
  fix.at = QStringLiteral("2026-03-10T09:00:00Z");
  fix.commitId = QStringLiteral("0123456789abcdef");
  fix.summary = QStringLiteral("Names are written as UTF-8.");
  // Fifteen paragraphs fill three pages on a screen 600 wide, which the thread test expects in its
  // "Page 1 of 3" label.
  fix.detailedDescription = fixNotes(15);
  fix.modelDisplay = QStringLiteral("Agent One");
  TestResult passed;
  passed.at = QStringLiteral("2026-03-10T10:00:00Z");
  passed.result = TestVerdict::passed;
  TestResult failed;
  failed.at = QStringLiteral("2026-03-10T11:00:00Z");
  failed.result = TestVerdict::failed;
  failed.notes = QStringLiteral("Still crashes with two emoji.");
  failed.imageUrls = {QStringLiteral("shot-2.png")};
  // Stored newest first.
  item.results = ResultHistory({failed, passed, fix});
  return item;
}

// What the screen called back with: how often it asked to close, and each reply as its verdict,
// notes and picture names.
struct Calls {
  int dismissed = 0;
  QList<std::tuple<bool, QString, QStringList>> verdicts;
  QStringList fetched;
};

// Stands in for storing a reply. The answer is taken by value, so a test may set another one for
// the next reply while this one is still waiting. With a delay of 0 it answers without waiting at
// all.
QCoro::Task<platform::Result<void>> answerVerdict(platform::Result<void> answer, int delayMs) {
  if (delayMs > 0) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(delayMs);
    co_await qCoro(timer).waitForTimeout();
  }
  co_return answer;
}

// The fetch finishes only when the test lets it, so one-at-a-time shows.
struct Fetcher {
  QStringList requested;
  int finished = 0;
  QList<std::shared_ptr<QTimer>> pending;
  // The callback keeps a plain pointer to this object, so a Fetcher must be declared before the
  // harness that uses it and must not be moved meanwhile.
  ShingleDetailView::DownloadMedia fn() {
    return [this](QString path) { return fetch(this, std::move(path)); };
  }
  // A static coroutine that gets the object as a parameter: parameters live in the coroutine's
  // frame, whereas a lambda's captures would be gone once the lambda is destroyed.
  static QCoro::Task<std::optional<QUrl>> fetch(Fetcher *self, QString path) {
    self->requested << path;
    // Shared between this coroutine and the pending list. The coroutine's own reference keeps the
    // timer alive after releaseNext() has taken it off the list.
    auto gate = std::make_shared<QTimer>();
    gate->setSingleShot(true);
    gate->start(std::chrono::hours(1));  // until the test lets it go
    // Gates are queued in the order of the requests, so releaseNext() ends the oldest fetch first.
    self->pending << gate;
    co_await qCoro(gate.get()).waitForTimeout();
    ++self->finished;
    // Every fetch ends without a file. The preload test still expects the next request after it,
    // so a failed download must not stop the rest.
    co_return std::nullopt;
  }
  void releaseNext() {
    ASSERT_FALSE(pending.isEmpty());
    // Restarting the timer with 0 replaces the hour's wait. The coroutine resumes from the event
    // loop, not inside this call, so the test has to run events before it sees the result.
    pending.takeFirst()->start(0);
  }
};

class DetailView : public ::testing::Test {
 protected:
  Calls calls;
  // Read when a reply is sent, not when the view is built, so a test can let the first attempt
  // fail and the second succeed on the same screen.
  platform::Result<void> verdictAnswer;
  int verdictDelayMs = 0;

  void SetUp() override {
    platform::Clock::setFixed(kNow);
    // Files left by an earlier test would count as already fetched, and a cached thumbnail could
    // hide that its file is gone, so both are cleared.
    QDir(platform::Paths::documentsDir()).removeRecursively();
    clearThumbnailCacheForTesting();
  }
  void TearDown() override {
    // The speaker is shared by the whole process: speech still running would carry its speaking ID
    // into the next test.
    ShinglesSpeaker::shared().stop();
    platform::Clock::useSystem();
  }

  // Closing is only counted. The view stays in the harness after a dismissal, which lets a test
  // look at the emptied message field afterwards.
  ui::View screen(ShingleDetailView view) {
    return ui::View(view).environment<ui::DismissKey>(ui::DismissAction([this] { ++calls.dismissed; }));
  }
  // Without a verdict the callback stays unset, and the screen then has no bar for replying at
  // all.
  ShingleDetailView detail(ShingleItem item, bool withVerdict = true) {
    ShingleDetailView v;
    v.item = std::move(item);
    if (withVerdict)
      v.onPushVerdict = [this](bool passed, QString notes, QStringList names) {
        // Recorded before the answer is known, so refused replies are counted too.
        calls.verdicts.push_back({passed, notes, names});
        return answerVerdict(verdictAnswer, verdictDelayMs);
      };
    return v;
  }
};

TEST_F(DetailView, ThreadWithReportVoiceNotePicturesPagesVerdictsAndNotices) {
  writePicture(QStringLiteral("shot-1.png"), QColor(0x7e, 0xb6, 0xe8));
  writePicture(QStringLiteral("shot-2.png"), QColor(0xe8, 0xa0, 0x7e));
  // Loads both thumbnails into the cache before the screen exists, so the reference image does not
  // depend on how fast they would load.
  for (const char *name : {"shot-1.png", "shot-2.png"}) QCoro::waitFor(cachedThumbnail(imagesDir() + u'/' + QString::fromLatin1(name)));

  ui::testing::Harness h(screen(detail(threadItem())), {600, 1500});
  h.advance(0.2);
  // Oldest first, the latest verdict carries the upload state, the report does not.
  const auto report = h.find(QStringLiteral("shingle-report"));
  const auto agentText = h.findText(QStringLiteral("Names are written as UTF-8."));
  const auto shipped = h.findText(QStringLiteral("Shipped"));
  const auto notes = h.findText(QStringLiteral("Still crashes with two emoji."));
  ASSERT_TRUE(report.exists() && shipped.exists() && notes.exists()) << h.dump().toStdString();
  // The history is stored newest first but shown oldest first, so positions down the screen must
  // grow from the report over the passed verdict to the failed one.
  EXPECT_LT(report.frame().top(), shipped.frame().top());
  EXPECT_LT(shipped.frame().top(), notes.frame().top());
  const auto status = h.findAllIdentified(QStringLiteral("shingle-sync-status"));
  // The pending upload belongs to the item as a whole, yet it may show on one message only. The
  // count is asserted first because front() needs an element.
  ASSERT_EQ(status.size(), 1u);
  EXPECT_GT(status.front().frame().top(), notes.frame().top());
  EXPECT_TRUE(h.find(QStringLiteral("shingle-working-notice")).exists());
  EXPECT_TRUE(h.findLabel(QStringLiteral("An agent is working on this item (Rerunning the save tests)")).exists());
  EXPECT_TRUE(h.findText(QStringLiteral("tess@example.test")).exists());
  EXPECT_TRUE(h.findLabel(QStringLiteral("Page 1 of 3")).exists()) << "a three-page agent action";
  (void)agentText;
  EXPECT_TRUE(matchesReference(h, QStringLiteral("thread"), {.scale = 2}));
}

TEST_F(DetailView, TheBarIsTheComposerTheUpdateNoteOrNothing) {
  ShingleItem item = threadItem();
  // Build 11 against a fix at 12 is a difference of 1, which also checks the singular "1 commit".
  // The app's count is text and the fix's is a number.
  item.latestCommitCount = 12;
  item.currentAppCommitCount = QStringLiteral("11");
  item.workingOn.reset();
  ShingleDetailView gated = detail(item);
  // This flag decides, not the commit counts: the last screen of this test has the same counts
  // without the flag and shows the composer.
  gated.feedbackDisabled = true;
  {
    ui::testing::Harness h(screen(gated), {600, 500});
    h.advance(0.2);
    EXPECT_TRUE(h.findText(QStringLiteral("This fix landed 1 commit ahead of your build. Update the app to send feedback.")).exists());
    EXPECT_FALSE(h.find(QStringLiteral("composer-send")).exists());
    EXPECT_TRUE(matchesReference(h, QStringLiteral("update-note"), {.scale = 2}));
  }
  {
    // With no callback for a verdict there is nothing an update would enable, so neither the note
    // nor the composer appears.
    ShingleDetailView noVerdict = detail(item, false);
    noVerdict.feedbackDisabled = true;
    ui::testing::Harness h(screen(noVerdict), {600, 500});
    EXPECT_FALSE(h.find(QStringLiteral("shingle-update-note")).exists());
    EXPECT_FALSE(h.find(QStringLiteral("composer-send")).exists());
  }
  ui::testing::Harness h(screen(detail(item)), {600, 500});
  EXPECT_TRUE(h.find(QStringLiteral("composer-send")).exists());
  EXPECT_FALSE(h.find(QStringLiteral("shingle-update-note")).exists());
}

TEST_F(DetailView, AReplyIsStoredBeforeTheSheetClosesAndAFailureKeepsIt) {
  verdictAnswer = platform::Error(QStringLiteral("test"), 1, QStringLiteral("The repository refused the write."));
  // Keeps the first send in flight while the second tap arrives. With an immediate answer the
  // double tap would not meet an unfinished send.
  verdictDelayMs = 30;
  ui::testing::Harness h(screen(detail(threadItem())), {600, 700});
  h.tap(h.find(QStringLiteral("composer-text")));
  h.type(QStringLiteral("  still broken  "));
  h.tap(h.find(QStringLiteral("composer-send")));
  h.tap(h.find(QStringLiteral("composer-send")));  // a double send
  // Waiting runs the event loop so that the delayed answer can arrive, and each pass updates the
  // view so that the error line can be found.
  ASSERT_TRUE(vantry_test::runUntil([&] {
    h.update();
    return h.find(QStringLiteral("composer-send-error")).exists();
  }));
  ASSERT_EQ(calls.verdicts.size(), 1);
  // A reply counts as a failed verdict, hence false. The notes are sent without the spaces around
  // them, while the field further down still holds the text exactly as typed.
  EXPECT_EQ(calls.verdicts.front(), std::make_tuple(false, QStringLiteral("still broken"), QStringList()));
  EXPECT_EQ(calls.dismissed, 0) << "a reply that was not stored keeps the sheet";
  EXPECT_TRUE(h.findText(QStringLiteral("The repository refused the write.")).exists());
  EXPECT_EQ(h.find(QStringLiteral("composer-text")).text(), QStringLiteral("  still broken  "));

  // The same screen tries again with the text it kept, so nothing is typed a second time.
  verdictAnswer = platform::Result<void>::success();
  h.tap(h.find(QStringLiteral("composer-send")));
  ASSERT_TRUE(vantry_test::runUntil([&] { return calls.dismissed == 1; }));
  h.update();
  EXPECT_EQ(calls.verdicts.size(), 2);
  EXPECT_FALSE(h.find(QStringLiteral("composer-send-error")).exists());
  // The field is emptied only after the reply was stored.
  EXPECT_EQ(h.find(QStringLiteral("composer-text")).text(), QString());
}

// The message field keeps Return for its lines: Control+Return sends from the keyboard.
TEST_F(DetailView, ControlReturnSendsTheReply) {
  ui::testing::Harness h(screen(detail(threadItem())), {600, 700});
  h.tap(h.find(QStringLiteral("composer-text")));
  h.type(QStringLiteral("still broken"));
  // The verdict answer is left at its default here, which the screen takes as success, so the
  // sheet closes.
  h.key(Qt::Key_Return, Qt::ControlModifier);
  ASSERT_TRUE(vantry_test::runUntil([&] { return calls.dismissed == 1; }));
  ASSERT_EQ(calls.verdicts.size(), 1);
  EXPECT_EQ(calls.verdicts.front(), std::make_tuple(false, QStringLiteral("still broken"), QStringList()));
}

TEST_F(DetailView, PreloadFetchesOnlyMissingFilesOneAtATime) {
  writePicture(QStringLiteral("here.png"), Qt::blue);
  ShingleItem item = threadItem();
  item.audioUrl = QStringLiteral("shingles/save-crash/note.m4a");
  // A file counts as present when its last path part exists in the images folder: here.png was
  // written there and is skipped, gone.png has to be fetched.
  item.reportImagePaths = {QStringLiteral("shingles/save-crash/here.png"), QStringLiteral("shingles/save-crash/gone.png")};
  item.agentImagePaths = {};
  Fetcher fetcher;
  ShingleDetailView view = detail(item);
  view.downloadMedia = fetcher.fn();
  ui::testing::Harness h(screen(view), {600, 700});
  h.advance(0.1);
  ASSERT_TRUE(vantry_test::runUntil([&] {
    h.update();
    return fetcher.requested.size() == 1;
  })) << fetcher.requested.join(u',').toStdString();
  // Gives a second request the chance to show up, so that its absence means something while the
  // first fetch is still held.
  EXPECT_TRUE(vantry_test::deliverPostedEvents());
  EXPECT_EQ(fetcher.requested, QStringList{QStringLiteral("shingles/save-crash/note.m4a")}) << "the next waits";
  fetcher.releaseNext();
  ASSERT_TRUE(vantry_test::runUntil([&] {
    h.update();
    return fetcher.requested.size() == 2;
  }));
  // The voice note comes first, then the missing picture. here.png lies between them in the item
  // and was never requested.
  EXPECT_EQ(fetcher.requested.last(), QStringLiteral("shingles/save-crash/gone.png"));
  fetcher.releaseNext();
  ASSERT_TRUE(vantry_test::runUntil([&] { return fetcher.finished == 2; }));

  // Everything present: nothing is asked for.
  writePicture(QStringLiteral("note.m4a"), Qt::red);
  // Presence goes by file name alone: the voice note is now a PNG under the name note.m4a, and
  // that is enough.
  writePicture(QStringLiteral("gone.png"), Qt::red);
  Fetcher idle;
  // The first harness has its own copy of the view with the first fetcher, so this change reaches
  // only the second screen.
  view.downloadMedia = idle.fn();
  ui::testing::Harness again(screen(view), {600, 700});
  EXPECT_TRUE(vantry_test::deliverPostedEvents());
  again.advance(0.1);
  EXPECT_TRUE(idle.requested.isEmpty());
}

TEST_F(DetailView, ATapReadsAMessageAloudAndClosingStops) {
  // Reading aloud needs a sound output (without one nothing is spoken).
  if (!vantry_test::PrivateSoundServer::shared().started())
    GTEST_SKIP() << vantry_test::PrivateSoundServer::shared().whyNot().toStdString();
  ShingleItem item = threadItem();
  auto holder = std::make_shared<bool>(true);
  ui::testing::Harness h(ui::View(ui::when(*holder, screen(detail(item)))), {600, 1500});
  h.advance(0.1);
  ShinglesSpeaker &speaker = ShinglesSpeaker::shared();
  h.tap(h.findText(QStringLiteral("Saving a habit with an emoji in its name crashes the app.")));
  // The ID is built from the kind of message and the item's stable ID, which tells the report
  // apart from the entries of the history.
  EXPECT_EQ(speaker.speakingID.get(), QStringLiteral("report-save-crash"));
  h.update();
  // The action is offered under this name while the message is being read, and performing it
  // clears the speaking ID.
  EXPECT_TRUE(h.find(QStringLiteral("shingle-report")).performAction(QStringLiteral("Stop reading")));
  EXPECT_EQ(speaker.speakingID.get(), std::nullopt);
  // A notice reads nothing.
  h.tap(h.findText(QStringLiteral("Working on this\u2026")));
  EXPECT_EQ(speaker.speakingID.get(), std::nullopt);
  // The newest verdict, read by its own row.
  h.tap(h.findText(QStringLiteral("Still crashes with two emoji.")));
  // A verdict's ID holds its kind, result and time, so two verdicts of one item stay distinct as
  // long as they differ in one of these.
  EXPECT_EQ(speaker.speakingID.get(), QStringLiteral("test_result-failed-2026-03-10T11:00:00Z"));
  // Replacing the root takes the thread off the screen, which is what closing means here.
  h.setRoot(ui::EmptyView());
  h.update();
  EXPECT_EQ(speaker.speakingID.get(), std::nullopt) << "closing the thread stops reading";
}

TEST_F(DetailView, ALongPressOpensTheDetailsSheet) {
  // Reading aloud needs a sound output (without one nothing is spoken).
  if (!vantry_test::PrivateSoundServer::shared().started())
    GTEST_SKIP() << vantry_test::PrivateSoundServer::shared().whyNot().toStdString();
  // The reply arms the microphone, refused here: with the input listed before
  // that, the line under the thread is the refusal's, never a missing input's.
  ASSERT_TRUE(vantry_test::PrivateSoundServer::shared().useInput(vantry_test::SoundInput::silence));
  ui::testing::Harness h(screen(detail(threadItem())), {600, 1500});
  h.advance(0.1);
  const auto notes = h.findText(QStringLiteral("Still crashes with two emoji."));
  // Held for 0.2 s, half the time a long press takes. The half second after it would be enough for
  // a sheet to appear if one had been opened.
  h.longPress(notes, 0.2);
  h.advance(0.5);
  EXPECT_FALSE(h.findText(QStringLiteral("Message details")).exists()) << "shorter than 0.4 s";
  // That was a tap: it reads the notes aloud. Silence, so the picture does not hang on the speech's length.
  EXPECT_EQ(ShinglesSpeaker::shared().speakingID.get(), QStringLiteral("test_result-failed-2026-03-10T11:00:00Z"));
  ShinglesSpeaker::shared().stop();
  // 0.6 s is past the 0.4 s limit, so this press opens the sheet instead of reading aloud.
  h.longPress(notes, 0.6);
  h.advance(0.5);
  ASSERT_TRUE(h.findText(QStringLiteral("Message details")).exists());
  EXPECT_TRUE(h.findText(QStringLiteral("Input for agent")).exists());
  EXPECT_EQ(h.find(QStringLiteral("composer-send-error")).text(), QString::fromUtf8(platform::AudioRecorder::kDeniedMessage));
  EXPECT_TRUE(matchesReference(h, QStringLiteral("details-sheet"), {.scale = 2}));
  h.tap(h.find(QStringLiteral("message-details-copy")));
  EXPECT_TRUE(h.findText(QStringLiteral("Copied")).exists());
  // Only the start of the copied text is compared: sender, kind of message and the "Sent:" label.
  // The wording of the time and what follows is left open.
  EXPECT_TRUE(platform::Pasteboard::string().startsWith(QStringLiteral("tess@example.test \u00b7 Input for agent\nSent: ")));
}

}  // namespace
