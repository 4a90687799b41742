// The job record's stored form, its texts and its pipeline rows.
#include "VerificationTestSupport.h"

#include "platform/core/Json.h"

#include <gtest/gtest.h>

namespace vantry::testing {
namespace {
using Status = VerificationJob::Status;
using Stage = VerificationJob::PipelineStage;

// Checks a verification job in its three forms: the JSON it is stored as, the texts shown for it,
// and the five pipeline rows worked out from its status, live fields and event log. Tests start
// from sampleJob and change only what a case is about. The storage tests go through toJson and
// fromJson, and the pipeline test fixes the clock because retry times are compared with the
// present.
QJsonObject storedJob() { return sampleJob().toJson(); }

TEST(VerificationJobJson, RoundTripKeepsEveryFieldAndLeavesAbsentOnesOut) {
  VerificationJob j = sampleJob();
  QJsonObject plain = j.toJson();
  for (const char *key : {"endedAt", "candidates", "frameFilenames", "attemptCount", "createdAt", "updatedAt", "status"})
    EXPECT_TRUE(plain.contains(QLatin1String(key))) << key;
  // Unset fields leave no key at all; a key with a null value would fail this too.
  for (const char *key : {"verdict", "isReanalysis", "model", "costUSD", "events", "liveProgress", "nextRetryAt"})
    EXPECT_FALSE(plain.contains(QLatin1String(key))) << key;
  EXPECT_EQ(plain.value(QLatin1String("id")).toString(), platform::json::uuidText(j.id));

  // A verdict without a habit id is a decided "no match", which differs from having no verdict,
  // and has to come back as such.
  j.verdict = VerificationJob::Verdict{std::nullopt, QStringLiteral("No tracked habit"), QStringLiteral("why")};
  j.isReanalysis = true;
  // Set but empty, which must not come back as unset.
  j.reanalyzeFrameFilenames = std::vector<QString>{};
  j.model = QStringLiteral("m");
  j.costUSD = 0.5;
  j.promptTokens = 10;
  j.completionTokens = 2;
  j.lastError = QStringLiteral("e");
  j.liveProgress = QStringLiteral("p");
  j.liveUploadFraction = 0.25;
  // A whole number of seconds after the recording, since stored dates keep no fractions and the
  // comparison below would fail.
  j.nextRetryAt = j.recordedAt.addingTimeInterval(30);
  j.appendEvent(QStringLiteral("Queue"), QStringLiteral("Saved"), j.recordedAt);
  const auto back = VerificationJob::fromJson(j.toJson());
  ASSERT_TRUE(back);
  // One comparison covers the fields set above, so a field lost on the way makes the copies
  // differ.
  EXPECT_EQ(*back, j);
  EXPECT_FALSE(back->verdict->isMatch());
}

TEST(VerificationJobJson, RequiredKeysAndKindsDecideWhetherAJobReads) {
  struct Case {
    const char *name;
    std::function<void(QJsonObject &)> change;
    bool reads;
  };
  // Optional parts may be missing or null, and unknown keys are ignored. A missing required key, a
  // value of the wrong kind or a date with fractions makes the whole job unreadable. The same goes
  // for nested parts: one event without a stage or one candidate without a name rejects the job
  // instead of being skipped.
  const std::vector<Case> cases{
      {"no events", [](QJsonObject &o) { o.remove(QStringLiteral("events")); }, true},
      {"null verdict", [](QJsonObject &o) { o.insert(QStringLiteral("verdict"), QJsonValue()); }, true},
      {"verdict without match",
       [](QJsonObject &o) { o.insert(QStringLiteral("verdict"), QJsonObject{{"activityLabel", "x"}, {"reasoning", "y"}}); }, true},
      {"unknown key", [](QJsonObject &o) { o.insert(QStringLiteral("extra"), 1); }, true},
      {"no attemptCount", [](QJsonObject &o) { o.remove(QStringLiteral("attemptCount")); }, false},
      {"no createdAt", [](QJsonObject &o) { o.remove(QStringLiteral("createdAt")); }, false},
      {"no updatedAt", [](QJsonObject &o) { o.remove(QStringLiteral("updatedAt")); }, false},
      {"no candidates", [](QJsonObject &o) { o.remove(QStringLiteral("candidates")); }, false},
      {"no frameFilenames", [](QJsonObject &o) { o.remove(QStringLiteral("frameFilenames")); }, false},
      {"unknown status", [](QJsonObject &o) { o.insert(QStringLiteral("status"), QStringLiteral("done")); }, false},
      {"status of wrong kind", [](QJsonObject &o) { o.insert(QStringLiteral("status"), 1); }, false},
      {"bad id", [](QJsonObject &o) { o.insert(QStringLiteral("id"), QStringLiteral("nope")); }, false},
      {"fractional date", [](QJsonObject &o) { o.insert(QStringLiteral("recordedAt"), QStringLiteral("2024-03-05T09:00:00.500Z")); }, false},
      {"verdict without reasoning",
       [](QJsonObject &o) { o.insert(QStringLiteral("verdict"), QJsonObject{{"activityLabel", "x"}}); }, false},
      {"event without stage",
       [](QJsonObject &o) { o.insert(QStringLiteral("events"), QJsonArray{QJsonObject{{"at", "2024-03-05T09:00:00Z"}, {"message", "m"}}}); }, false},
      {"candidate without name",
       [](QJsonObject &o) { o.insert(QStringLiteral("candidates"), QJsonArray{QJsonObject{{"habitId", QUuid::createUuid().toString(QUuid::WithoutBraces)}, {"description", "d"}}}); }, false},
  };
  for (const Case &c : cases) {
    // A new copy for each row, so one row's damage doesn't reach the next.
    QJsonObject o = storedJob();
    c.change(o);
    EXPECT_EQ(VerificationJob::fromJson(o).has_value(), c.reads) << c.name;
  }
}

TEST(VerificationJobJson, FractionsOfASecondAreLostSoTheCopyDiffers) {
  // The quarter second is cut when stored, so a job in memory can differ from its own copy read
  // back, though nothing was edited.
  VerificationJob j = sampleJob(testNow().addingTimeInterval(0.25));
  const auto back = VerificationJob::fromJson(j.toJson());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->recordedAt, testNow());
  EXPECT_NE(*back, j);
}

TEST(VerificationJobRecord, EqualityCoversLiveFieldsAndEventsAndAppendKeepsCallOrder) {
  VerificationJob a = sampleJob();
  VerificationJob b = a;
  b.liveUploadFraction = 0.5;
  EXPECT_NE(a, b);
  // The hash follows the live fields too, so an older copy of a job won't find the updated one in
  // a hash container.
  EXPECT_NE(qHash(a), qHash(b));
  // Starts again from a, so that the events alone cause the last difference.
  b = a;
  b.appendEvent(QStringLiteral("Queue"), QStringLiteral("one"), testNow());
  // Same time as the first event, so only the order of the calls can put "one" first.
  b.appendEvent(QStringLiteral("Queue"), QStringLiteral("two"), testNow());
  // The sample has no event list, so this also shows that the first append creates it.
  ASSERT_EQ(b.events->size(), 2u);
  EXPECT_EQ(b.events->at(0).message, QStringLiteral("one"));
  EXPECT_NE(a, b);
}

TEST(VerificationJobTexts, StatusTextByState) {
  struct Case {
    Status status;
    std::function<void(VerificationJob &)> change;
    QString text;
  };
  // More specific news replaces the standard text: a last error or an earlier attempt while
  // pending, the live progress while uploading, and the verdict's label once verified without a
  // match.
  const std::vector<Case> cases{
      {Status::pending, [](VerificationJob &) {}, QStringLiteral("Recorded · waiting to interpret")},
      {Status::pending, [](VerificationJob &j) { j.attemptCount = 1; }, QStringLiteral("Waiting to interpret (retrying)")},
      {Status::pending, [](VerificationJob &j) { j.lastError = QStringLiteral("HTTP 503"); }, QStringLiteral("Retrying soon · HTTP 503")},
      {Status::uploading, [](VerificationJob &) {}, QStringLiteral("Interpreting…")},
      {Status::uploading, [](VerificationJob &j) { j.liveProgress = QStringLiteral("Uploading 1 KB of 2 KB · 1 s"); },
       QStringLiteral("Uploading 1 KB of 2 KB · 1 s")},
      {Status::verified, [](VerificationJob &) {}, QStringLiteral("Interpreted")},
      {Status::verified, [](VerificationJob &j) { j.verdict = VerificationJob::Verdict{std::nullopt, QStringLiteral("No tracked habit"), {}}; },
       QStringLiteral("No tracked habit")},
      {Status::failed, [](VerificationJob &) {}, QStringLiteral("Couldn't interpret — click to retry")},
  };
  for (const Case &c : cases) {
    VerificationJob j = sampleJob();
    j.status = c.status;
    c.change(j);
    EXPECT_EQ(j.statusText(), c.text);
  }
}

TEST(VerificationJobTexts, CostTimeAndDiagnostics) {
  VerificationJob j = sampleJob();
  // Smaller amounts get more decimals, so they don't read as zero: six below 0.0001, four from
  // there up to 0.01, and three from 0.01 on. Zero itself takes six.
  const std::vector<std::pair<double, QString>> costs{
      {0, QStringLiteral("$0.000000")}, {0.000042, QStringLiteral("$0.000042")}, {0.0001, QStringLiteral("$0.0001")},
      {0.0034, QStringLiteral("$0.0034")}, {0.01, QStringLiteral("$0.010")}, {1.5, QStringLiteral("$1.500")}};
  for (const auto &[cost, text] : costs) {
    j.costUSD = cost;
    EXPECT_EQ(j.costText(), text);
  }
  // An unknown cost gives no text, whereas a cost of 0 is shown as an amount.
  j.costUSD.reset();
  EXPECT_FALSE(j.costText());

  EXPECT_TRUE(j.timeRangeText().contains(QStringLiteral(" – "))) << j.timeRangeText().toStdString();
  // With equal start and end, a single time is shown instead of a range.
  j.endedAt = j.recordedAt;
  EXPECT_FALSE(j.timeRangeText().contains(QStringLiteral(" – ")));

  // Neither verdict, model nor cost: no cost line, and the no-steps line.
  QString text = j.diagnosticsText();
  EXPECT_TRUE(text.startsWith(QStringLiteral("Recording ") + platform::json::uuidText(j.id) + QStringLiteral("\nWhen: ")));
  EXPECT_FALSE(text.contains(QStringLiteral("OpenRouter cost")));
  EXPECT_TRUE(text.endsWith(QStringLiteral("\n\nFlow log:\n(no steps recorded — this recording predates the diagnostic log)")));
  // An empty event list has to read the same as an unset one.
  j.events = std::vector<VerificationJob::LogEvent>{};
  EXPECT_EQ(j.diagnosticsText(), text);

  // Once a model is known, a missing cost is stated as not reported instead of being left out.
  j.model = QStringLiteral("fake/grader-1");
  // Only the prompt count is set for now; the Tokens line needs both counts and appears after
  // completionTokens is filled in below.
  j.promptTokens = 12;
  j.verdict = VerificationJob::Verdict{std::nullopt, QStringLiteral("No tracked habit"), QStringLiteral("Nobody there.")};
  j.appendEvent(QStringLiteral("Queue"), QStringLiteral("Saved 1 frame(s)"), testNow());
  text = j.diagnosticsText();
  EXPECT_TRUE(text.contains(QStringLiteral("\nVerdict: no tracked habit\nReasoning: Nobody there.\nModel: fake/grader-1\n"
                                           "OpenRouter cost: not reported by the grader\n\nFlow log:\n[")))
      << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("Tokens:")));
  // The log line starts with a time in brackets, which isn't compared, and the text ends without a
  // line break.
  EXPECT_TRUE(text.endsWith(QStringLiteral("] Queue: Saved 1 frame(s)")));
  j.completionTokens = 3;
  EXPECT_TRUE(j.diagnosticsText().contains(QStringLiteral("\nTokens: 12 prompt + 3 completion")));
}

// The rows of the pipeline card, by what the flow log says.
TEST(VerificationJobPipeline, RowsByJobState) {
  platform::Clock::setFixed(testNow());
  // Its destructor restores the system clock even when a failed ASSERT leaves the test early, so
  // the fixed time can't reach later tests.
  struct ClockReset {
    ~ClockReset() { platform::Clock::useSystem(); }
  } reset;
  using S = Stage::State;
  auto states = [](const VerificationJob &j) {
    std::vector<S> out;
    for (const Stage &s : j.pipelineStages()) out.push_back(s.state);
    return out;
  };
  // All events get the same time, so the rows have to follow the order of the log and not its
  // timestamps.
  auto event = [](VerificationJob &j, const char *stage, const QString &message) {
    j.appendEvent(QString::fromLatin1(stage), message, testNow());
  };

  VerificationJob fresh = sampleJob();
  auto rows = fresh.pipelineStages();
  // The rows are, in order: recording, frames, upload, server and verdict. The checks below
  // address them by index.
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0].detail, QStringLiteral("Recorded 1m 5s."));
  EXPECT_EQ(rows[1].detail, QStringLiteral("1 frame saved."));
  EXPECT_EQ(rows[2].detail, QStringLiteral("Waiting to send — goes out as soon as this computer is online and signed in."));
  EXPECT_EQ(rows[3].detail, QStringLiteral("Not reached yet."));
  EXPECT_EQ(states(fresh), (std::vector<S>{S::done, S::done, S::waiting, S::waiting, S::waiting}));

  VerificationJob sending = sampleJob();
  // The attempt's message is added to the frames row, below the count of saved frames.
  event(sending, "Attempt", QStringLiteral("Attempt 1 · sending 1 frame(s)"));
  sending.status = Status::uploading;
  // Below 1 the upload row is the one at work. At 1.0, set further down, it counts as done and the
  // work moves to the server row, although the status is still uploading.
  sending.liveUploadFraction = 0.4;
  rows = sending.pipelineStages();
  EXPECT_EQ(rows[1].detail, QStringLiteral("1 frame saved.\nAttempt 1 · sending 1 frame(s)"));
  EXPECT_EQ(rows[2].state, S::working);
  EXPECT_EQ(rows[2].progress, 0.4);
  EXPECT_EQ(rows[2].detail, QStringLiteral("Connecting to the grader…"));
  sending.liveUploadFraction = 1.0;
  EXPECT_EQ(sending.pipelineStages()[3].detail, QStringLiteral("Waiting for the grader…"));
  EXPECT_EQ(states(sending), (std::vector<S>{S::done, S::done, S::done, S::working, S::waiting}));

  VerificationJob verified = sampleJob();
  // The first attempt and its upload failure must leave no trace: rows are built from the latest
  // attempt on, or the upload row would be marked failed here.
  event(verified, "Attempt", QStringLiteral("Attempt 1 · old"));
  event(verified, "Failed", QStringLiteral("old failure (stage: uploading · x)"));
  event(verified, "Attempt", QStringLiteral("Attempt 2 · sending"));
  event(verified, "Upload", QStringLiteral("Sent 10 KB in 20 ms."));
  event(verified, "Response", QStringLiteral("HTTP 200 · 1 KB back"));
  event(verified, "Server", QStringLiteral("Server took 1.5 s:\n✓ grader · 1.4 s · ok"));
  event(verified, "Model", QStringLiteral("m responded"));
  event(verified, "Verdict", QStringLiteral("Parsed as \"Reading\" — ok"));
  event(verified, "Habit", QStringLiteral("Marked \"Reading\" complete."));
  verified.status = Status::verified;
  rows = verified.pipelineStages();
  EXPECT_EQ(states(verified), (std::vector<S>{S::done, S::done, S::done, S::done, S::done}));
  // Model, Verdict and Habit messages share the last row, one per line in log order.
  EXPECT_EQ(rows[4].detail, QStringLiteral("m responded\nParsed as \"Reading\" — ok\nMarked \"Reading\" complete."));

  // A failed server step marks the server row even after HTTP 200.
  event(verified, "Server", QStringLiteral("Server steps:\n✗ grader · 1 ms · boom"));
  EXPECT_EQ(verified.pipelineStages()[3].state, S::failed);

  // An upload that stopped, then a retry scheduled: the note lands on the failed row.
  VerificationJob stalled = sampleJob();
  event(stalled, "Attempt", QStringLiteral("Attempt 1"));
  event(stalled, "Upload", QStringLiteral("Stopped at 1 KB of 9 KB after 3.0 s."));
  event(stalled, "Response", QStringLiteral("No answer. Upload stalled (stage: uploading · lost)"));
  // The stage named in parentheses picks the row that fails, here the upload.
  event(stalled, "Failed", QStringLiteral("Upload stalled (stage: uploading · lost). Will retry automatically in 30 s."));
  // Lies ahead of the fixed clock, so the failed row gains a "Next try at" line.
  stalled.nextRetryAt = testNow().addingTimeInterval(30);
  rows = stalled.pipelineStages();
  EXPECT_EQ(rows[2].state, S::failed);
  EXPECT_TRUE(rows[2].detail.contains(QStringLiteral("\nNext try at "))) << rows[2].detail.toStdString();
  EXPECT_EQ(rows[3].detail, QStringLiteral("Never reached: the upload didn't finish."));
  // Despite the "No answer" response the server row isn't failed, because the request never got
  // there in full.
  EXPECT_EQ(rows[3].state, S::waiting);

  // A resend hides the earlier attempt; a past retry time reads as waiting.
  event(stalled, "Resend", QStringLiteral("Resent by hand"));
  // Five seconds before the fixed clock, so no next try is announced and the upload row reads like
  // that of a new job.
  stalled.nextRetryAt = testNow().addingTimeInterval(-5);
  rows = stalled.pipelineStages();
  EXPECT_EQ(rows[2].detail, QStringLiteral("Waiting to send — goes out as soon as this computer is online and signed in."));

  // A failed job without an attempt shows its last failure on the frames row.
  VerificationJob gone = sampleJob();
  // Without an attempt nothing was sent, so the fault belongs to the frames, and the upload row
  // only says that the job has stopped.
  event(gone, "Failed", QStringLiteral("Found none of the 1 saved frame file(s) on disk; nothing to send."));
  gone.status = Status::failed;
  rows = gone.pipelineStages();
  EXPECT_EQ(rows[1].state, S::failed);
  EXPECT_EQ(rows[2].detail, QStringLiteral("Stopped. Retry it from the button above."));

  // An unknown stage word with nothing else failed lands on the verdict row.
  VerificationJob odd = sampleJob();
  event(odd, "Attempt", QStringLiteral("Attempt 1"));
  // No row answers to this stage word. The failure still has to show somewhere, and the stop note
  // goes to the same row.
  event(odd, "Failed", QStringLiteral("Broke (stage: mystery)"));
  odd.status = Status::failed;
  rows = odd.pipelineStages();
  EXPECT_EQ(rows[4].state, S::failed);
  EXPECT_EQ(rows[4].detail, QStringLiteral("Broke (stage: mystery)\nStopped. Retry it from the button above."));

  // Durations round halves away from zero; a photo takes its note from "Photo".
  VerificationJob photo = sampleJob();
  // Rounds to 60 seconds and reads "1m 0s", while the calendar's session text shortens the same
  // length to "1m".
  photo.endedAt = photo.recordedAt.addingTimeInterval(59.5);
  event(photo, "Photo", QStringLiteral("Took a photo."));
  EXPECT_EQ(photo.pipelineStages()[0].detail, QStringLiteral("Recorded 1m 0s. Took a photo."));
}

}  // namespace
}  // namespace vantry::testing
