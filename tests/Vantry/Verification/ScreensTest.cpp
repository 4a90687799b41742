// The recording screens: playback (loading, verdict, failed, resampling) and
// the recorded sessions list, drawn headless and compared with references.
#include "VerificationTestSupport.h"

#include "support/ReferenceImages.h"
#include "support/Waits.h"

#include "Verification/Screens/VideoSessionPlaybackView.h"
#include "Verification/Screens/VideoSessionsListView.h"

#include "platform/system/Pasteboard.h"
#include "platform/ui/Testing.h"

#include <gtest/gtest.h>

namespace vantry::testing {
namespace {
using Status = VerificationJob::Status;

// Fixture for screens drawn without a real recording or grading. Tests build jobs in the state
// they want, put them into the queue's list with addJob() and draw the view in a harness. The
// views follow that list, so a test changes a job there and calls update() to see the effect.
class RecordingScreensTest : public QueueTest {
 protected:
  // A job in the queue's list with `frames` saved stills.
  static VerificationJob addJob(VerificationJob job, int frames) {
    // An empty user id makes the job belong to the guest list, as these tests sign nobody in.
    job.userId = QString();
    // With 0 frames nothing is written, and the playback screen then reports that the frames are
    // gone.
    if (frames > 0) {
      auto names = queue().writeFrames(jpegFrames(frames), job.id, QStringLiteral("frame"));
      job.frameFilenames = names.value();
    }
    queue().jobs.mutate([&](std::vector<VerificationJob> &l) { l.push_back(job); });
    // The returned copy has the user id and the frame names filled in; the one passed by the
    // caller does not, so tests go on with the result.
    return job;
  }
  // A finished job with a complete log. Its texts are fixed and its times derive from testNow(),
  // because they end up in reference pictures: changing a word here changes what playback-verdict
  // is compared with.
  static VerificationJob gradedJob() {
    VerificationJob j = sampleJob(testNow().addingTimeInterval(-3600));
    j.status = Status::verified;
    // The verdict points to the job's own first candidate, so the match refers to a habit that the
    // job was graded against.
    j.verdict = VerificationJob::Verdict{j.candidates[0].habitId, QStringLiteral("Reading"), QStringLiteral("A book is open in every frame.")};
    j.model = QStringLiteral("fake/grader-1");
    j.costUSD = 0.0034;
    j.promptTokens = 1200;
    j.completionTokens = 80;
    // One time for every event, which keeps the drawn log independent of how long the test takes.
    const platform::Date t = j.recordedAt;
    j.appendEvent(QStringLiteral("Recording"), QStringLiteral("Saved a 65 s take; sampled 3 frames."), t);
    j.appendEvent(QStringLiteral("Queue"), QStringLiteral("Saved 3 frame(s) to disk and queued for grading against 1 habit candidate(s)."), t);
    j.appendEvent(QStringLiteral("Attempt"), QStringLiteral("Attempt 1 · sending 3 frame(s) (3 frames · 6 KB · 2 KB each; 8 KB as base64) to verify-images. Per frame: 2, 2, 2 KB."), t);
    j.appendEvent(QStringLiteral("Upload"), QStringLiteral("Sent 8 KB in 40 ms (200 KB/s)."), t);
    j.appendEvent(QStringLiteral("Response"), QStringLiteral("HTTP 200 · 1 KB back · 1.5 s after the upload finished · 1.5 s end to end."), t);
    j.appendEvent(QStringLiteral("Server"), QStringLiteral("Server took 1.5 s:\n✓ grader · 1.4 s · ok"), t);
    j.appendEvent(QStringLiteral("Model"), QStringLiteral("fake/grader-1 responded (OpenRouter cost $0.003400) · 1200+80 tokens:\n{\"activity\":\"reading\"}"), t);
    j.appendEvent(QStringLiteral("Verdict"), QStringLiteral("Parsed as \"Reading\" — A book is open in every frame."), t);
    j.appendEvent(QStringLiteral("Habit"), QStringLiteral("Marked \"Reading\" complete for Mar 5, 2024."), t);
    return j;
  }
  // Until the frames have been read and decoded off the main thread.
  static bool waitForFrames(ui::testing::Harness &h, const QString &text) {
    // Ends on either text, so frames that cannot be loaded do not use up the whole waiting time.
    // True therefore means that loading is over; which of the two texts is showing is for the
    // caller to check.
    return vantry_test::runUntil([&] {
      // Redrawn in every round, since the text can only appear once the view has taken in the
      // decoded frames.
      h.update();
      return h.findText(text).exists() || h.findText(QStringLiteral("Frames are no longer available.")).exists();
    });
  }
};

TEST_F(RecordingScreensTest, PlaybackLoadsPlaysAndShowsTheVerdict) {
  const VerificationJob job = addJob(gradedJob(), 3);
  ui::testing::Harness h(VideoSessionPlaybackView(job), {600, 1400});
  // Compared before anything waits, while the view still shows its loading state. Moving this
  // below waitForFrames() would compare the wrong picture.
  EXPECT_TRUE(matchesReference(h, QStringLiteral("playback-loading")));
  ASSERT_TRUE(waitForFrames(h, QStringLiteral("Frame 1 of 3")));
  EXPECT_TRUE(h.find("playback-resend").exists());
  // Without a kept movie, reanalysis says why instead of offering a button.
  EXPECT_FALSE(h.find("playback-reanalyze").exists());
  EXPECT_TRUE(h.findText(QStringLiteral("Interpreted as: Reading")).exists());
  EXPECT_TRUE(h.findText(QStringLiteral("Tokens: 1200 prompt · 80 completion")).exists());
  EXPECT_TRUE(h.find("pipeline-verdict").exists());
  EXPECT_TRUE(matchesReference(h, QStringLiteral("playback-verdict")));
  // Six frames a second, looping; pausing stops it.
  h.advance(1.0 / 6 + 0.01);
  // The step was 1/6 s plus 0.01 s: just past the first change at about 0.167 s and well before
  // the second at about 0.333 s, so exactly one frame has gone by.
  EXPECT_TRUE(h.findText(QStringLiteral("Frame 2 of 3")).exists());
  h.tap(h.find("playback-play"));
  h.advance(1.0);
  EXPECT_TRUE(h.findText(QStringLiteral("Frame 2 of 3")).exists());
  // The flow-log copy puts the whole diagnostics text on the pasteboard.
  h.tap(h.find("flow-log-copy"));
  EXPECT_EQ(platform::Pasteboard::string(), jobNamed(job.id).diagnosticsText());
}

// A job that used up its attempts and has no frames left: it can be retried but not resent, and
// its error can be copied.
TEST_F(RecordingScreensTest, AFailedJobOffersRetryAndCopiesItsError) {
  VerificationJob failed = sampleJob(testNow().addingTimeInterval(-600));
  failed.status = Status::failed;
  failed.attemptCount = 6;
  failed.lastError = QStringLiteral("verify-images failed. (HTTP 503)");
  failed.appendEvent(QStringLiteral("Attempt"), QStringLiteral("Attempt 6 · sending 0 frame(s)"), failed.recordedAt);
  failed.appendEvent(QStringLiteral("Response"), QStringLiteral("HTTP 503 · 0 KB back · 3 ms after the upload finished · 9 ms end to end."), failed.recordedAt);
  failed.appendEvent(QStringLiteral("Failed"), QStringLiteral("verify-images failed. (HTTP 503). Gave up after 6 attempt(s)."), failed.recordedAt);
  // The result replaces the local job, so the view and the lookups below work with the one that is
  // in the list.
  failed = addJob(failed, 0);
  ui::testing::Harness h(VideoSessionPlaybackView(failed), {600, 1300});
  ASSERT_TRUE(waitForFrames(h, QStringLiteral("Frames are no longer available.")));
  EXPECT_TRUE(h.findText(QStringLiteral("Couldn't interpret — click to retry")).exists());
  // Resending needs saved frames, and this job has none.
  EXPECT_FALSE(h.find("playback-resend").exists());
  EXPECT_TRUE(matchesReference(h, QStringLiteral("playback-failed")));
  h.tap(h.find("playback-copy-error"));
  // The button copies lastError alone, without the "Gave up after 6 attempt(s)." that the log line
  // adds.
  EXPECT_EQ(platform::Pasteboard::string(), *failed.lastError);
  h.tap(h.find("playback-retry"));
  // The view was built from a failed copy of the job. That the retry button disappears after this
  // update shows that it follows the queue's entry.
  h.update();
  EXPECT_EQ(jobNamed(failed.id).status, Status::pending);
  EXPECT_FALSE(h.find("playback-retry").exists());
}

TEST_F(RecordingScreensTest, WhileResamplingTheActionsGiveWayToTheSpinner) {
  const VerificationJob job = addJob(gradedJob(), 2);
  // The id is put into the set by hand, so the screen believes a resampling is under way although
  // no sampler runs.
  queue().resampling.mutate([&](QSet<QUuid> &s) { s.insert(job.id); });
  ui::testing::Harness h(VideoSessionPlaybackView(job), {600, 1400});
  ASSERT_TRUE(waitForFrames(h, QStringLiteral("Frame 1 of 2")));
  // Playback starts by itself; the tap stops it so that the picture below is taken at a known
  // frame.
  h.tap(h.find("playback-play"));
  EXPECT_TRUE(h.find("playback-resampling").exists());
  EXPECT_FALSE(h.find("playback-resend").exists());
  EXPECT_FALSE(h.find("playback-reanalyze").exists());
  // The spinner's look depends on the moment of drawing, so its area is left out of the
  // comparison.
  EXPECT_TRUE(matchesReference(h, QStringLiteral("playback-resampling"), {.ignoredAreas = {h.find("playback-resampling").frame()}}));
  // No sampler will ever finish for this id, so the test takes it out of the set itself.
  queue().resampling.mutate([](QSet<QUuid> &s) { s.clear(); });
}

// The list is drawn empty first and the same harness is kept while jobs are added, so the test
// also covers the view following the queue.
TEST_F(RecordingScreensTest, SessionsListEmptyAndMixed) {
  ui::testing::Harness h(VideoSessionsListView{}, {600, 900});
  EXPECT_TRUE(h.findText(QStringLiteral("No recorded sessions")).exists());
  EXPECT_TRUE(matchesReference(h, QStringLiteral("sessions-empty")));

  addJob(gradedJob(), 1);
  VerificationJob pending = sampleJob(testNow().addingTimeInterval(-60));
  addJob(pending, 1);
  VerificationJob uploading = sampleJob(testNow().addingTimeInterval(-30));
  // The state and the progress text are set by hand; no upload takes place, so the text stays
  // until the test changes it.
  uploading.status = Status::uploading;
  uploading.liveProgress = QStringLiteral("Uploading 4 KB of 8 KB · 2 s");
  // The id is kept because the list holds its own copy of the job, which has to be found again
  // further down.
  const QUuid uploadingId = addJob(uploading, 1).id;
  VerificationJob failed = sampleJob(testNow().addingTimeInterval(-7200));
  failed.status = Status::failed;
  failed.model = QStringLiteral("fake/grader-1");
  addJob(failed, 0);
  VerificationJob unmatched = sampleJob(testNow().addingTimeInterval(-5400));
  unmatched.status = Status::verified;
  // Verified without a habit id: the grading succeeded but matched nothing that is tracked. This
  // differs from a failed job, which has no verdict.
  unmatched.verdict = VerificationJob::Verdict{std::nullopt, QStringLiteral("No tracked habit"), QStringLiteral("Nobody in view.")};
  // Far below one cent, so the card must show six decimals; with two it would read as zero.
  unmatched.costUSD = 0.000042;
  addJob(unmatched, 1);
  h.update();
  const auto cards = h.findAll([](const ui::testing::Element &e) { return e.identifier() == QLatin1String("session-card"); });
  // By age the cards are uploading (30 s), pending (60 s), graded (1 h), unmatched (1.5 h) and
  // failed (2 h), which is not the order in which they were added.
  ASSERT_EQ(cards.size(), 5u);
  // Newest first.
  EXPECT_LT(h.findText(QStringLiteral("Uploading 4 KB of 8 KB · 2 s")).frame().top(),
            h.findText(QStringLiteral("Recorded · waiting to interpret")).frame().top());
  EXPECT_TRUE(h.findText(QStringLiteral("$0.000042")).exists());
  EXPECT_TRUE(matchesReference(h, QStringLiteral("sessions-mixed")));

  // The cards' texts are kept between redraws; a change of a job replaces them.
  queue().jobs.mutate([&](std::vector<VerificationJob> &jobs) {
    // Changes just the progress text. Id, status and times stay the same, so a kept text that was
    // looked up by those alone would remain stale.
    for (VerificationJob &j : jobs)
      if (j.id == uploadingId) j.liveProgress = QStringLiteral("Uploading 8 KB of 8 KB · 3 s");
  });
  h.update();
  EXPECT_TRUE(h.findText(QStringLiteral("Uploading 8 KB of 8 KB · 3 s")).exists());
  // The new text has to replace the old one, not appear beside it.
  EXPECT_FALSE(h.findText(QStringLiteral("Uploading 4 KB of 8 KB · 2 s")).exists());
}

}  // namespace
}  // namespace vantry::testing
