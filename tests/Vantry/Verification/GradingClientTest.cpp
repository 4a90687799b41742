// The grading client against the fake "verify-images": every outcome.
#include "VerificationTestSupport.h"

#include "Verification/SharedVerificationClient.h"

#include <gtest/gtest.h>

namespace vantry::testing {
namespace {
using Kind = SharedVerificationError::Kind;
using Classification = OpenRouterClient::VideoClassification;

// Sends JPEG frames through SharedVerificationClient::grade to the fake server and checks the
// outcome, which holds either a classification or an error with a kind and a text. A test signs in
// first, queues the server's answers, calls grade, and then looks at the outcome, the logged
// requests and the steps noted by the UploadTracker. Without a sign-in no request leaves at all.
// The last test needs no server: it feeds hand-made snapshots to the tracker's text functions.
class GradingClientTest : public QueueTest {
 protected:
  // Waits for the asynchronous call to finish, so callers can check the outcome and the server's
  // log straight away. The tracker is optional and passed only where a test reads the steps.
  SharedVerificationClient::Outcome grade(int frames = 3, bool reanalysis = false,
                                          std::shared_ptr<UploadTracker> tracker = {}) {
    const UserHabit reading = makeHabit(QStringLiteral("Reading"));
    return await(SharedVerificationClient::grade(jpegFrames(frames), {candidateFor(reading)}, reanalysis, tracker));
  }
  // A body that isn't a JSON object gives an empty object, so the checks on its values fail
  // instead of crashing.
  static QJsonObject sentBody(const fake::LoggedRequest &r) { return QJsonDocument::fromJson(r.request.body).object(); }
};

TEST_F(GradingClientTest, FailuresByAnswer) {
  // Has to come before the loop, or the rows would end as notSignedIn without reaching the server.
  signIn();
  struct Case {
    const char *name;
    fake::HttpReply reply;
    Kind kind;
    QString description;
  };
  // The status picks the kind: 429 is the quota; 408, 502, 503 and 504 are unavailable, unless a
  // 503 says it isn't retryable; other statuses here are failed, even 201 with a good reply. A 200
  // still needs a non-empty reply text. The description uses the server's error or a standard
  // sentence, followed by the HTTP status, with stage and upstream status added when given; the
  // quota texts stand without a status.
  const std::vector<Case> cases{
      {"429 with text", fake::HttpReply::json(429, QJsonObject{{"error", "Daily limit reached."}}), Kind::quotaExhausted,
       QStringLiteral("Daily limit reached.")},
      {"429 bare", fake::HttpReply::empty(429), Kind::quotaExhausted, QStringLiteral("You've used all of today's verifications.")},
      {"503 not retryable", fake::HttpReply::json(503, QJsonObject{{"error", "Bad key."}, {"retryable", false}}), Kind::notRetryable,
       QStringLiteral("Bad key. (HTTP 503)")},
      {"503 retryable", fake::HttpReply::json(503, QJsonObject{{"retryable", true}}), Kind::unavailable,
       QStringLiteral("verify-images failed. (HTTP 503)")},
      {"502 upstream", fake::HttpReply::json(502, QJsonObject{{"error", "E"}, {"stage", "grader"}, {"upstreamStatus", 429}}),
       Kind::unavailable, QStringLiteral("E (stage: grader · HTTP 502 · upstream 429)")},
      {"408", fake::HttpReply::empty(408), Kind::unavailable, QStringLiteral("verify-images failed. (HTTP 408)")},
      {"504", fake::HttpReply::empty(504), Kind::unavailable, QStringLiteral("verify-images failed. (HTTP 504)")},
      {"500", fake::HttpReply::json(500, QJsonObject{{"error", "boom"}}), Kind::failed, QStringLiteral("boom (HTTP 500)")},
      {"403", fake::HttpReply::empty(403), Kind::failed, QStringLiteral("verify-images failed. (HTTP 403)")},
      {"200 without reply", fake::HttpReply::json(200, QJsonObject{{"model", "m"}}), Kind::invalidResponse,
       QStringLiteral("The grader sent back something unreadable.")},
      {"200 empty reply", fake::HttpReply::json(200, QJsonObject{{"reply", ""}}), Kind::invalidResponse,
       QStringLiteral("The grader sent back something unreadable.")},
      {"200 array", fake::HttpReply::json(200, QJsonArray{1}), Kind::invalidResponse,
       QStringLiteral("The grader sent back something unreadable.")},
      {"201 is no success", fake::HttpReply::json(201, graderReply(QStringLiteral("reading"))), Kind::failed,
       QStringLiteral("verify-images failed. (HTTP 201)")},
  };
  for (const Case &c : cases) {
    // One answer is queued for one call, so a second request inside grade would no longer get the
    // row's answer.
    server.verifyImagesReplies.push_back(c.reply);
    // A new tracker for each row, so a status left by an earlier row can't satisfy the last check.
    auto tracker = std::make_shared<UploadTracker>();
    const auto outcome = grade(3, false, tracker);
    // Guards the std::get below, which throws when the outcome holds the other type.
    ASSERT_TRUE(std::holds_alternative<SharedVerificationError>(outcome)) << c.name;
    const auto &error = std::get<SharedVerificationError>(outcome);
    EXPECT_EQ(error.kind, c.kind) << c.name;
    EXPECT_EQ(error.localizedDescription(), c.description) << c.name;
    // Every answer is recorded, body or not.
    EXPECT_TRUE(tracker->snapshot().httpStatus.has_value()) << c.name;
  }
}

TEST_F(GradingClientTest, SuccessCarriesTheGradersBookkeeping) {
  signIn();
  QJsonObject full = graderReply(QStringLiteral("reading"));
  full.insert(QStringLiteral("serverMs"), 1500);
  // The second entry has no stage and is dropped, so the server text expected below lists the
  // grader step alone.
  full.insert(QStringLiteral("trace"), QJsonArray{QJsonObject{{"stage", "grader"}, {"ms", 1500}}, QJsonObject{{"ms", 3}}});
  server.verifyImagesReplies.push_back(fake::HttpReply::json(200, full));
  auto tracker = std::make_shared<UploadTracker>();
  auto outcome = grade(30, false, tracker);
  ASSERT_TRUE(std::holds_alternative<Classification>(outcome));
  const auto &result = std::get<Classification>(outcome);
  EXPECT_TRUE(result.verdict.isMatch());
  EXPECT_EQ(result.model, QStringLiteral("fake/grader-1"));
  EXPECT_EQ(result.costUSD, 0.0034);
  EXPECT_EQ(result.promptTokens, 1200);
  EXPECT_EQ(result.completionTokens, 80);
  // Only the first 24 of 30 frames go out, in video-session mode, with the token.
  const auto sent = server.requests("POST", verifyPath());
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sentBody(sent[0]).value(QLatin1String("frames")).toArray().size(), 24);
  EXPECT_EQ(sentBody(sent[0]).value(QLatin1String("mode")).toString(), QStringLiteral("video_session"));
  EXPECT_FALSE(sent[0].userId.isEmpty());
  // Three rows are expected: upload, response and server. The size check comes before they are
  // read by index.
  const auto trace = UploadTracker::stepTrace(tracker->snapshot());
  ASSERT_EQ(trace.size(), 3u);
  EXPECT_TRUE(trace[1].second.startsWith(QStringLiteral("HTTP 200 · ")));
  EXPECT_EQ(trace[2].second, QStringLiteral("Server took 1.5 s:\n✓ grader · 1.5 s · "));
  EXPECT_EQ(UploadTracker::uploadFraction(tracker->snapshot()), 1.0);

  // An answer with nothing but a reply is still a success, and "none" is a valid classification
  // without a match. Model falls back to "shared", the frame count to 0, and the cost stays unset.
  server.verifyImagesReplies.push_back(fake::HttpReply::json(200, QJsonObject{{"reply", "none"}}));
  // Reanalysis doubles the limit on frames, so 48 of 50 go out instead of 24.
  outcome = grade(50, true);
  ASSERT_TRUE(std::holds_alternative<Classification>(outcome));
  EXPECT_EQ(std::get<Classification>(outcome).model, QStringLiteral("shared"));
  EXPECT_EQ(std::get<Classification>(outcome).frameCount, 0);
  EXPECT_FALSE(std::get<Classification>(outcome).costUSD);
  // Takes the last request, because the first call's is still in the log.
  EXPECT_EQ(sentBody(server.requests("POST", verifyPath()).back()).value(QLatin1String("frames")).toArray().size(), 48);
}

TEST_F(GradingClientTest, TwoRejectionsMakeExactlyTwoRequests) {
  signIn();
  const auto rejected = fake::HttpReply::json(401, QJsonObject{{"error", "Invalid JWT"}});
  // The first rejection makes the client refresh the sign-in and send again; the second ends the
  // call. A third request would show that it keeps trying with a sign-in the server refuses.
  server.verifyImagesReplies = {rejected, rejected};
  const auto outcome = grade();
  ASSERT_TRUE(std::holds_alternative<SharedVerificationError>(outcome));
  const auto &error = std::get<SharedVerificationError>(outcome);
  EXPECT_EQ(error.kind, Kind::notSignedIn);
  EXPECT_EQ(error.localizedDescription(),
            QStringLiteral("Sign in to verify recordings. Refreshed the sign-in, but verify-images still rejected it: "
                           "Invalid JWT (HTTP 401) Sign in again in Account."));
  EXPECT_EQ(gradeRequests(), 2);

  // One rejection, then a renewed token goes through.
  server.clearLog();
  // Only one rejection is queued, so the resend gets the fake server's standard answer.
  server.verifyImagesReplies = {rejected};
  EXPECT_TRUE(std::holds_alternative<Classification>(grade()));
  EXPECT_EQ(gradeRequests(), 2);
}

TEST_F(GradingClientTest, WithoutSignInNothingIsSent) {
  const auto outcome = grade();
  ASSERT_TRUE(std::holds_alternative<SharedVerificationError>(outcome));
  // Same kind as after two rejections; the text tells the two cases apart, here that there was no
  // saved sign-in to refresh.
  EXPECT_EQ(std::get<SharedVerificationError>(outcome).kind, Kind::notSignedIn);
  EXPECT_EQ(std::get<SharedVerificationError>(outcome).text,
            QStringLiteral("This computer has no saved sign-in, so there's nothing to refresh. Sign in again in Account."));
  EXPECT_EQ(gradeRequests(), 0);
}

TEST_F(GradingClientTest, ADroppedConnectionIsNoAnswerWithTheTransportSentence) {
  signIn();
  // The drop is scripted kDropTimes times rather than once, so that the call ends without an
  // answer.
  server.scriptFailure("POST", verifyPath(), fake::HttpReply::dropped(), fake::FakeBackend::kDropTimes);
  auto tracker = std::make_shared<UploadTracker>();
  const auto outcome = grade(1, false, tracker);
  ASSERT_TRUE(std::holds_alternative<SharedVerificationError>(outcome));
  const auto &error = std::get<SharedVerificationError>(outcome);
  EXPECT_EQ(error.kind, Kind::noAnswer);
  // One frame is sent so that the singular form is checked.
  EXPECT_TRUE(error.text.contains(QStringLiteral("(1 frame)"))) << error.text.toStdString();
  EXPECT_TRUE(error.text.contains(QStringLiteral("(stage: "))) << error.text.toStdString();
  const auto trace = UploadTracker::stepTrace(tracker->snapshot());
  ASSERT_FALSE(trace.empty());
  // A missing answer still gets a Response row, opening with "No answer. ". The job's pipeline
  // tests log messages of the same form.
  EXPECT_EQ(trace.back().first, QStringLiteral("Response"));
  EXPECT_TRUE(trace.back().second.startsWith(QStringLiteral("No answer. ")));
  server.clearScriptedFailures();
}

TEST(UploadTrackerTexts, ProgressAndTraceLines) {
  UploadTracker::Snapshot s;
  // A fixed start and an explicit "now" make the elapsed times exact and independent of the real
  // clock.
  s.startedAt = platform::Date::fromReferenceSeconds(1000);
  const platform::Date later = s.startedAt.addingTimeInterval(3.5);
  // The progress line drops the fraction, so 3.5 seconds shows as 3, while the step trace below
  // keeps it.
  EXPECT_EQ(UploadTracker::progressText(s, later), QStringLiteral("Connecting to the grader… 3 s"));
  // The total is still 0 here, and the fraction must be 0 rather than the result of dividing by
  // it.
  EXPECT_EQ(UploadTracker::uploadFraction(s), 0.0);
  s.total = 300000;
  s.sent = 120000;
  // A KB is 1024 bytes: 120000 / 1024 is about 117.2 and 300000 / 1024 about 293.0.
  EXPECT_EQ(UploadTracker::progressText(s, later), QStringLiteral("Uploading 117 KB of 293 KB · 3 s"));
  EXPECT_DOUBLE_EQ(UploadTracker::uploadFraction(s), 0.4);
  EXPECT_EQ(UploadTracker::stepTrace(s, later).front().second, QStringLiteral("Stopped at 117 KB of 293 KB after 3.5 s."));
  // From here the upload counts as finished whatever the byte counter says: sent is still 120000
  // of 300000, yet the fraction is 1 and the row reports the full 293 KB.
  s.uploadedAt = s.startedAt;
  EXPECT_EQ(UploadTracker::uploadFraction(s), 1.0);
  EXPECT_EQ(UploadTracker::stepTrace(s, later).front().second, QStringLiteral("Sent 293 KB in 0 ms."));
  s.answeredAt = later;
  EXPECT_EQ(UploadTracker::stepTrace(s, later).back().second,
            QStringLiteral("The answer carried no step timings (an older server, or a gateway error before the function ran)."));
  // Steps are read from an array only; a lone object gives none.
  EXPECT_EQ(UploadTracker::parseTrace(QJsonObject{{"stage", "x"}}).size(), 0u);
  // The entry without a stage is left out, and "ok": false is kept on the other.
  const auto steps = UploadTracker::parseTrace(QJsonArray{QJsonObject{{"stage", "a"}, {"ms", 999}, {"ok", false}}, QJsonObject{}});
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_FALSE(steps[0].ok);
}

}  // namespace
}  // namespace vantry::testing
