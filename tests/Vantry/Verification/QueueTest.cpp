// The queue: start, enqueue, drain, failure rows and back-off, verdicts and the
// user's actions, against the fake "verify-images".
#include "VerificationTestSupport.h"

#include "Vantry/Recorder/MovieFixture.h"

#include "backend/local/VisionGrading.h"
#include "fakes/models/FakeChatCompletions.h"

#include "platform/core/Paths.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace vantry::testing {
namespace {
using Status = VerificationJob::Status;

QString frameFolderPath(const QUuid &id) { return VerificationJobQueue::framesFolder(id); }

// A movie file of the given size, sparse so it costs no disk.
void makeMovie(const QUuid &id, qint64 size) {
  // mkpath comes before the open because opening a file for writing does not create missing
  // folders; for a folder that already exists it changes nothing.
  QDir().mkpath(frameFolderPath(id));
  QFile f(VerificationJobQueue::originalMoviePath(id));
  // ASSERT_TRUE leaves only this helper, not the calling test, and compiles here because the
  // helper returns void.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  ASSERT_TRUE(f.resize(size));
}

// Fixture for a signed-in user's queue. Most tests call signedInWithQueue(), hand a recording to
// take() and examine the job that comes back after its drain. Replies put into
// server.verifyImagesReplies before that decide how grading ends; with none queued, the fake
// backend in these tests answers with a successful grading. storedFile() and writeStoredFile() go
// around the queue to the JSON file, an object that maps a user id to that user's array of jobs.
class VerificationQueueTest : public QueueTest {
 protected:
  // The log is cleared after the wait, so requests made by signing in and by the first drain do
  // not count towards gradeRequests() in the test that follows.
  const fake::FakeUser &signedInWithQueue() {
    const fake::FakeUser &user = signInAndSync();
    queue().start(user.id);
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and would not
    // compile in a function that returns a reference.
    EXPECT_TRUE(waitForBackgroundWork());
    server.clearLog();
    return user;
  }
  // Queues a 65-second take with `frames` stills against the given habits and waits for its drain.
  VerificationJob take(const std::vector<UserHabit> &habits, int frames = 3,
                       const std::optional<QString> &movie = std::nullopt) {
    std::vector<VerificationJob::Candidate> candidates;
    for (const UserHabit &h : habits) candidates.push_back(candidateFor(h));
    // The recording ends now and began 65 seconds ago, so a take counts as 1m 5s wherever recorded
    // time is added up.
    const platform::Date start = platform::Date::now().addingTimeInterval(-65);
    // This event is handed in by the caller, so it is entry 0 of the job's log and the queue's own
    // lines begin at entry 1.
    std::vector<VerificationJob::LogEvent> events{{start, QStringLiteral("Recording"), QStringLiteral("Saved a 65 s take.")}};
    auto job = queue().enqueue(candidates, start, platform::Date::now(), jpegFrames(frames), movie, events);
    EXPECT_TRUE(job.has_value());
    EXPECT_TRUE(waitForBackgroundWork());
    // The value from enqueue() dates from before the drain, so the job is looked up again by id to
    // get its final state. If enqueue() made no job, a default one is returned and the caller's
    // checks run on that instead of on an empty optional.
    return job ? jobNamed(job->id) : VerificationJob{};
  }
  // A missing file and one that is not a JSON object both come back as an empty object, so a
  // lookup by user id then yields an array of size 0.
  static QJsonObject storedFile() {
    QFile f(platform::Paths::documentPath(QString::fromLatin1(VerificationJobQueue::kFileName)));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(f.readAll()).object();
  }
  // Has to run before queue().start(), which is where the queue reads the file. As in makeMovie, a
  // failed assertion ends only this helper.
  static void writeStoredFile(const QJsonObject &o) {
    QDir().mkpath(platform::Paths::documentsDir());
    QFile f(platform::Paths::documentPath(QString::fromLatin1(VerificationJobQueue::kFileName)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QJsonDocument(o).toJson());
  }
};

// One recording goes from enqueue to credit with a successful grading. The habit has an empty goal
// text, so a single 65-second take is enough to complete it.
TEST_F(VerificationQueueTest, TheWholeRoadCreditsTheHabitAndStartsAPublish) {
  signedInWithQueue();
  const UserHabit stretching = makeHabit(QStringLiteral("Stretching"), VerificationType::video, QString());
  setHabits({stretching});
  const QString moviePath = platform::Paths::documentsDir() + QStringLiteral("/take.mov");
  {
    // The enclosing block closes the file before the take. Written bytes may sit in QFile's buffer
    // until then, and the queue should receive a finished movie that nobody holds open.
    QFile f(moviePath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("movie");
  }
  const VerificationJob job = take({stretching}, 3, moviePath);
  EXPECT_EQ(gradeRequests(), 1);
  EXPECT_EQ(job.status, Status::verified);
  EXPECT_EQ(job.verdict->matchedHabitId, stretching.id);
  EXPECT_EQ(job.model, QStringLiteral("scripted/grader-1"));
  EXPECT_EQ(job.frameFilenames, (std::vector<QString>{"frame_000.jpg", "frame_001.jpg", "frame_002.jpg"}));
  // The progress text belongs to a running attempt and must be gone once the job has an outcome.
  EXPECT_FALSE(job.liveProgress);
  EXPECT_TRUE(stored(stretching).isCompletedToday);
  // The movie changes hands on enqueue: it is gone from the path passed in, and the queue finds it
  // under the job instead.
  EXPECT_FALSE(QFileInfo::exists(moviePath));
  EXPECT_TRUE(queue().hasOriginalMovie(job));
  // "Queue" appears twice because a movie came with the take: the first line reports the saved
  // frames, the second the movie kept for reanalysis.
  EXPECT_EQ(stagesOf(job), (std::vector<QString>{"Recording", "Queue", "Queue", "Attempt", "Upload", "Response", "Server",
                                                 "Model", "Verdict", "Habit"}));
  EXPECT_EQ(job.events->at(1).message,
            QStringLiteral("Saved 3 frame(s) to disk and queued for grading against 1 habit candidate(s)."));
  // Only the start is compared, since the rest of the line goes on with sizes that depend on the
  // encoded frames.
  EXPECT_TRUE(lastMessage(job, QStringLiteral("Attempt")).startsWith(QStringLiteral("Attempt 1 · sending 3 frame(s) (")));
  EXPECT_TRUE(lastMessage(job, QStringLiteral("Model")).startsWith(
      QStringLiteral("scripted/grader-1 responded (OpenRouter cost $0.003400) · 1200+80 tokens:\n{")));
  // The first 25 characters are 7 for Marked and its space, 12 for the quoted name, 1 space and 5
  // for "compl". Cutting there keeps the rest of the line out of the comparison.
  EXPECT_EQ(lastMessage(job, QStringLiteral("Habit")).left(25), QStringLiteral("Marked \"Stretching\" compl"));
  EXPECT_FALSE(DayReportStore::shared().isPublishing);
  // Saved in the user's entry of the file.
  EXPECT_EQ(storedFile().value(job.userId).toArray().size(), 1);
}

// Credit adds up over a day. The earlier recording gives 900 s and the new take 65 s, together 965
// s or 16m 5s, which is short of the 30-minute goal, so the job is verified while the habit stays
// open.
TEST_F(VerificationQueueTest, PartialCreditCountsTheDaysEarlierRecordings) {
  signedInWithQueue();
  const UserHabit reading = makeHabit(QStringLiteral("Reading"), VerificationType::video, QStringLiteral("30 min"));
  setHabits({reading});
  // An earlier verified 15-minute recording of the same habit today.
  VerificationJob earlier = sampleJob(platform::Date::now().addingTimeInterval(-3600));
  // The job has to belong to the signed-in user, because the queue works per user.
  earlier.userId = queue().currentUserId();
  earlier.status = Status::verified;
  // The recording's length comes from recordedAt and endedAt; 900 s is the 15 minutes that the
  // total below relies on.
  earlier.endedAt = earlier.recordedAt.addingTimeInterval(900);
  earlier.verdict = VerificationJob::Verdict{reading.id, QStringLiteral("Reading"), QStringLiteral("ok")};
  // Pushed straight into the list rather than enqueued: the job is already verified, so it needs
  // no frames and causes no grading request.
  queue().jobs.mutate([&](std::vector<VerificationJob> &l) { l.push_back(earlier); });
  const VerificationJob job = take({reading});
  EXPECT_TRUE(lastMessage(job, QStringLiteral("Habit")).contains(QStringLiteral(": 16m 5s of 30 min so far.")))
      << lastMessage(job, QStringLiteral("Habit")).toStdString();
  EXPECT_FALSE(stored(reading).isCompletedToday);
}

// Each row queues the backend's answers for one take and states what the job must look like
// afterwards. The rows show three outcomes: a final refusal fails the job without counting an
// attempt, an unusable answer counts one and sets a retry, and a sign-in or connection problem
// leaves the job pending with nothing counted.
TEST_F(VerificationQueueTest, FailureRowsByAnswer) {
  signedInWithQueue();
  const UserHabit reading = makeHabit(QStringLiteral("Reading"));
  setHabits({reading});
  // Its row queues this reply twice, so that a second try after the first rejection meets the same
  // answer and not the fake backend's successful one.
  const auto rejected = fake::HttpReply::json(401, QJsonObject{{"error", "Invalid JWT"}});
  struct Case {
    const char *name;
    std::vector<fake::HttpReply> replies;
    Status status;
    int attempts;
    // Seconds until the next try; an empty value means the job must have no retry time at all,
    // which is different from a retry that is due now.
    std::optional<double> retryIn;
    // Compared with the end of the message, because the text before it may carry details of the
    // failure.
    QString eventEnd;
  };
  const std::vector<Case> cases{
      {"quota", {fake::HttpReply::json(429, QJsonObject{{"error", "Limit."}})}, Status::failed, 0, std::nullopt,
       QStringLiteral("Limit. This recording was not graded; you can retry it later.")},
      {"refused", {fake::HttpReply::json(500, QJsonObject{{"error", "Bad key."}, {"retryable", false}})}, Status::failed, 0,
       std::nullopt, QStringLiteral("retry it once that's done.")},
      {"unavailable", {fake::HttpReply::empty(503)}, Status::pending, 1, 30.0, QStringLiteral(". Will retry (attempt 1).")},
      {"unreadable", {fake::HttpReply::json(200, QJsonObject{{"model", "m"}})}, Status::pending, 1, 30.0,
       QStringLiteral("The grader sent back something unreadable.. Will retry (attempt 1).")},
      {"rejected twice", {rejected, rejected}, Status::pending, 0, std::nullopt, QStringLiteral("Sign in again in Account.")},
      {"dropped", {fake::HttpReply::dropped(), fake::HttpReply::dropped(), fake::HttpReply::dropped()}, Status::pending, 0, 30.0,
       QStringLiteral(". Will retry automatically in 30 s.")},
  };
  // The jobs of earlier rows stay in the same queue. Those waiting 30 s do not use up a later
  // row's replies, because the clock is not advanced between rows and they are therefore not yet
  // due.
  for (const Case &c : cases) {
    server.verifyImagesReplies = std::deque<fake::HttpReply>(c.replies.begin(), c.replies.end());
    const VerificationJob job = take({reading});
    server.verifyImagesReplies.clear();
    EXPECT_EQ(job.status, c.status) << c.name;
    EXPECT_EQ(job.attemptCount, c.attempts) << c.name;
    EXPECT_EQ(job.nextRetryAt.has_value(), c.retryIn.has_value()) << c.name;
    // The comparison is exact, so it depends on the test clock standing still between the failure
    // and this line.
    if (c.retryIn && job.nextRetryAt) EXPECT_EQ(job.nextRetryAt->timeIntervalSince(platform::Date::now()), *c.retryIn) << c.name;
    EXPECT_TRUE(lastMessage(job, QStringLiteral("Failed")).endsWith(c.eventEnd))
        << c.name << ": " << lastMessage(job, QStringLiteral("Failed")).toStdString();
    // The error is kept for pending jobs too, not just for failed ones.
    EXPECT_TRUE(job.lastError.has_value()) << c.name;
    EXPECT_FALSE(job.liveProgress) << c.name;
  }
}

// The local backend's grading asks a vision model over a real socket: the
// model's verdict reaches the job; without a key the job fails at once with
// the function's own text, never credited.
TEST_F(VerificationQueueTest, TheLocalBackendsGradingAsksTheVisionModel) {
  fake::FakeChatCompletions model;
  ASSERT_TRUE(model.listen());
  QString key = QStringLiteral("local-key");
  // The lambda holds model and key by reference and is asked again when a request is graded. That
  // is why clearing key further down changes the backend's behaviour without installing the
  // grading a second time.
  fake::installVisionGrading(server, [&] {
    return fake::GradingService{model.url(), key, QStringLiteral("vision/model-1"), QStringLiteral("https://vantry.app")};
  });
  const fake::FakeUser &user = signedInWithQueue();
  const UserHabit stretching = makeHabit(QStringLiteral("Stretching"), VerificationType::video, QString());
  const UserHabit reading = makeHabit(QStringLiteral("Reading"), VerificationType::video, QString());
  setHabits({stretching, reading});

  // Habits made on this computer and not synced yet: the job waits, graded by nobody.
  const VerificationJob waiting = take({stretching, reading});
  // The take fails before the model is asked. It counts as an attempt and gets a retry time,
  // because the missing habits may still arrive.
  EXPECT_EQ(waiting.status, Status::pending);
  EXPECT_EQ(waiting.attemptCount, 1);
  EXPECT_TRUE(waiting.nextRetryAt);
  ASSERT_TRUE(waiting.lastError);
  EXPECT_TRUE(waiting.lastError->startsWith("A habit this recording may show has not reached the backend yet"))
      << waiting.lastError->toStdString();
  EXPECT_TRUE(model.completions().empty());

  // Once they have, the same recording is graded.
  for (const UserHabit &h : {stretching, reading})
    server.tables().insert(QStringLiteral("habits"), QJsonObject{{"id", lowerId(h)},
                                                                {"user_id", user.id},
                                                                {"template_name", h.templateName},
                                                                {"verification_method_type", "video"}});
  // The answer names an activity and no habit id; the match to the Reading habit is made from that
  // name. It is queued before retry(), which starts sending.
  model.queueReply(fake::FakeChatCompletions::content(
      R"({"activity": "Reading", "confidence": "high", "evidence": "an open book in every frame", )"
      R"("frames_with_evidence": 3, "reasoning": "A person reads a book."})"));
  // The clock has not moved, so the job's own retry time is still ahead. A retry by hand does not
  // wait for it.
  queue().retry(waiting.id);
  EXPECT_TRUE(waitForBackgroundWork());
  const VerificationJob verified = jobNamed(waiting.id);
  EXPECT_EQ(verified.status, Status::verified);
  ASSERT_TRUE(verified.verdict);
  EXPECT_EQ(verified.verdict->matchedHabitId, reading.id);
  // Fatal on purpose: front() on the next line needs an element. One completion for two gradings
  // also shows that the first take never reached the model.
  ASSERT_EQ(model.completions().size(), 1u);
  const fake::RecordedRequest &asked = model.completions().front();
  EXPECT_EQ(asked.header("authorization"), "Bearer local-key");
  const QJsonObject body = asked.jsonObject();
  EXPECT_EQ(body.value("model").toString(), "vision/model-1");
  const QJsonArray parts = body.value("messages").toArray().first().toObject().value("content").toArray();
  ASSERT_EQ(parts.size(), 4);  // the instructions, then the three frames
  EXPECT_TRUE(parts[0].toObject().value("text").toString().contains(R"("name":"Stretching")"));
  EXPECT_TRUE(parts[1].toObject().value("image_url").toObject().value("url").toString().startsWith("data:image/jpeg;base64,/9j/"));
  // The backend keeps the verdict it gave, naming the habit the app credited from it.
  ASSERT_EQ(server.tables().rows(QStringLiteral("grading_verdicts")).size(), 1u);
  const QJsonObject kept = server.tables().rows(QStringLiteral("grading_verdicts")).front();
  // Compared as UUIDs rather than as text, so letter case or braces in the stored id make no
  // difference.
  EXPECT_EQ(QUuid::fromString(kept.value("matched_habit_id").toString()), reading.id);
  EXPECT_EQ(kept.value("verdict").toObject().value("activity").toString(), QStringLiteral("Reading"));

  // From here the backend has no key. Both logs are cleared with it, so the counts below speak
  // only of the next take.
  key.clear();
  model.clearRequests();
  server.clearLog();
  const VerificationJob refused = take({stretching});
  EXPECT_EQ(refused.status, Status::failed);
  // A refusal that a later try cannot cure is final at once: no attempt is counted and no retry
  // time is set.
  EXPECT_EQ(refused.attemptCount, 0);
  EXPECT_FALSE(refused.nextRetryAt);
  ASSERT_TRUE(refused.lastError);
  EXPECT_TRUE(refused.lastError->contains("Grading is not set up on this local backend")) << refused.lastError->toStdString();
  // The app did send its request; it was the backend that stopped there, without asking the model.
  EXPECT_EQ(gradeRequests(), 1);
  EXPECT_TRUE(model.completions().empty());
  EXPECT_FALSE(stored(stretching).isCompletedToday);
  EXPECT_EQ(server.tables().rows(QStringLiteral("grading_verdicts")).size(), 1u) << "a refusal is no verdict";
}

// Walks a job through its whole retry budget. Pass n of the loop finds it after n counted
// failures, shows that it rests until its time has come, then lets failure n + 1 happen. The sixth
// failure ends the job, and a retry by hand starts over.
TEST_F(VerificationQueueTest, CountedFailuresBackOffThenGiveUp) {
  signedInWithQueue();
  const UserHabit reading = makeHabit(QStringLiteral("Reading"));
  setHabits({reading});
  // Six replies for six sendings: one in take() and one in each of the five loop passes. After
  // that the queue is empty and the retry at the end succeeds.
  for (int i = 0; i < 6; ++i) server.verifyImagesReplies.push_back(fake::HttpReply::empty(502));
  VerificationJob job = take({reading});
  // The wait in seconds after failures 1 to 5: 30 s, 1 min, 5 min, 30 min and 2 h. There is no
  // sixth entry because the sixth failure gives up.
  const double delays[] = {30, 60, 300, 1800, 7200};
  for (int n = 1; n <= 5; ++n) {
    ASSERT_EQ(job.attemptCount, n);
    ASSERT_TRUE(job.nextRetryAt);
    EXPECT_EQ(job.nextRetryAt->timeIntervalSince(platform::Date::now()), delays[n - 1]);
    EXPECT_TRUE(lastMessage(job, QStringLiteral("Failed")).endsWith(QStringLiteral(". Will retry (attempt %1).").arg(n)));
    // Not due yet: a drain sends nothing.
    await(queue().drain());
    // Still n requests: the drain just above found the job not due. After the third failure, for
    // example, the count is 3 until 300 s have passed.
    EXPECT_EQ(gradeRequests(), n);
    // Advancing by exactly the delay is enough, so a job counts as due at the very moment of
    // nextRetryAt and not just after it.
    platform::Clock::advance(delays[n - 1]);
    await(queue().drain());
    // job is a copy and does not follow the queue, so it is fetched again before the next pass
    // checks it.
    job = jobNamed(job.id);
  }
  EXPECT_EQ(job.status, Status::failed);
  EXPECT_EQ(job.attemptCount, 6);
  EXPECT_FALSE(job.nextRetryAt);
  EXPECT_TRUE(lastMessage(job, QStringLiteral("Failed")).endsWith(QStringLiteral(". Gave up after 6 attempt(s).")));
  EXPECT_TRUE(lastMessage(job, QStringLiteral("Attempt")).startsWith(QStringLiteral("Attempt 6 · sending ")));
  EXPECT_EQ(job.pipelineStages()[3].state, VerificationJob::PipelineStage::State::failed);

  // A retry by hand gives a fresh budget and no new log line.
  const size_t lines = job.events->size();
  queue().retry(job.id);
  ASSERT_TRUE(waitForBackgroundWork());
  job = jobNamed(job.id);
  EXPECT_EQ(job.status, Status::verified);
  // Zero rather than 7: the retry reset the count, and the successful sending did not add to it.
  EXPECT_EQ(job.attemptCount, 0);
  EXPECT_EQ(job.events->at(lines).stage, QStringLiteral("Attempt"));
}

TEST_F(VerificationQueueTest, OneDrainAtATimeAndOnlyTheSignedInUsersJobs) {
  const fake::FakeUser &a = signedInWithQueue();
  const UserHabit reading = makeHabit(QStringLiteral("Reading"));
  setHabits({reading});
  // Holds the reply back so the first drain stays in the middle of its request. Waiting for
  // background work before releaseHeld() would therefore not end well; the test waits for the
  // request's arrival instead.
  server.holdPath(verifyPath());
  std::vector<VerificationJob::Candidate> candidates{candidateFor(reading)};
  auto job = queue().enqueue(candidates, platform::Date::now(), std::nullopt, jpegFrames(1), std::nullopt, {});
  ASSERT_TRUE(job);
  ASSERT_TRUE(server.waitForRequests("POST", verifyPath(), 1));
  EXPECT_TRUE(queue().isDraining());
  EXPECT_EQ(jobNamed(job->id).status, Status::uploading);
  // A second drain while the first waits returns at once.
  await(queue().drain());
  server.releaseHeld();
  ASSERT_TRUE(waitForBackgroundWork());
  // Had the second drain taken up the job as well, there would be two requests here.
  EXPECT_EQ(gradeRequests(), 1);
  EXPECT_FALSE(queue().isDraining());

  // A's pending job is never sent with B's token, even before the queue switches.
  server.verifyImagesReplies.push_back(fake::HttpReply::empty(503));
  auto pending = queue().enqueue(candidates, platform::Date::now(), std::nullopt, jpegFrames(1), std::nullopt, {});
  ASSERT_TRUE(waitForBackgroundWork());
  // The 503 set a retry in 30 s. Moving on by 60 s makes the job due, so if nothing is sent below,
  // the reason is the user and not the time.
  platform::Clock::advance(60);
  auth().signOut();
  // Cleared between the two sessions, so a grading request made on or after the second sign-in
  // would show up in the count.
  server.clearLog();
  signIn(QStringLiteral("other@vantry.test"));
  // The queue has not been started for the new user yet, so its list still holds the first user's
  // jobs while the new user's token is active.
  await(queue().drain());
  ASSERT_TRUE(waitForBackgroundWork());
  EXPECT_EQ(gradeRequests(), 0);
  EXPECT_EQ(jobNamed(pending->id).status, Status::pending);
  // Starting for B shows B's (empty) list; A's stays on disk.
  queue().start(auth().currentUserId.get().value_or(QString()));
  ASSERT_TRUE(waitForBackgroundWork());
  EXPECT_TRUE(queue().jobs.get().empty());
  // Both of the first user's jobs are in the file: the verified one and the pending one.
  EXPECT_EQ(storedFile().value(a.id).toArray().size(), 2);
  EXPECT_EQ(gradeRequests(), 0);
}

// Builds a stored file by hand with one job for each rule that start() applies, then starts once
// and checks the outcome of all of them together.
TEST_F(VerificationQueueTest, StartResetsPrunesAndKeepsGoodJobsBesideABadOne) {
  // Not signedInWithQueue(), which would start the queue before the file has been written.
  const fake::FakeUser &user = signInAndSync();
  const platform::Date now = platform::Date::now();
  VerificationJob uploading = sampleJob(now.addingTimeInterval(-600));
  uploading.userId = user.id;
  // A job stored as uploading was cut off in the middle of a request. With its retry time at now,
  // it is due as soon as start() has put it back to pending.
  uploading.status = Status::uploading;
  uploading.liveProgress = QStringLiteral("Uploading");
  uploading.nextRetryAt = now;
  VerificationJob expired = sampleJob(now.addingTimeInterval(-40 * 86400));
  expired.status = Status::verified;
  // Verified and untouched for 31 days: old enough to be pruned together with its frames folder.
  expired.updatedAt = now.addingTimeInterval(-31 * 86400);
  VerificationJob oldPending = sampleJob(now.addingTimeInterval(-40 * 86400));
  // Just as old as the expired job but not finished. It must survive, since age alone does not
  // remove a job that still waits for grading.
  oldPending.updatedAt = expired.updatedAt;
  // An hour ahead, so the start's drain leaves it alone; the jobs with movies get the same, which
  // keeps the expected number of requests at 1.
  oldPending.nextRetryAt = now.addingTimeInterval(3600);
  // Movies: three recent ones of 900 MB and one 8 days old.
  std::vector<VerificationJob> movies;
  for (int i = 0; i < 3; ++i) movies.push_back(sampleJob(now.addingTimeInterval(-3600.0 * (i + 1))));
  movies.push_back(sampleJob(now.addingTimeInterval(-8 * 86400)));
  for (auto &m : movies) m.nextRetryAt = now.addingTimeInterval(3600);
  QDir().mkpath(frameFolderPath(expired.id));
  // The three recent movies come to 2.7 GB. The newest two, 1.8 GB, are kept and the third goes.
  // The fourth is just 10 bytes, so it can only be dropped for its age of 8 days.
  for (size_t i = 0; i < movies.size(); ++i) makeMovie(movies[i].id, i == 3 ? 10 : 900000000);

  // The last object lacks what a job needs. It must be skipped without taking its neighbours
  // along.
  QJsonArray list{uploading.toJson(), expired.toJson(), oldPending.toJson(), QJsonObject{{"id", "broken"}}};
  for (const auto &m : movies) list.append(m.toJson());
  // The other user's entry is deliberately not a readable job either: it has to be carried over
  // untouched, not parsed and written anew.
  writeStoredFile(QJsonObject{{user.id, list}, {QStringLiteral("someone-else"), QJsonArray{QJsonObject{{"x", 1}}}}});
  // The interrupted job needs a still on disk, or the drain would have nothing to send for it.
  ASSERT_TRUE(queue().writeFrames(jpegFrames(1), uploading.id, QStringLiteral("frame")).ok());
  server.verifyImagesReplies.push_back(fake::HttpReply::empty(503));

  queue().start(user.id);
  ASSERT_TRUE(waitForBackgroundWork());
  const auto &jobs = queue().jobs.get();
  // Of the eight entries, the expired and the broken one are gone. Left are the interrupted
  // upload, the old pending job and the four with movies, which stay listed even where the movie
  // itself was removed.
  EXPECT_EQ(jobs.size(), 6u);
  EXPECT_FALSE(QFileInfo::exists(frameFolderPath(expired.id)));
  // Newest first.
  EXPECT_EQ(jobs.front().id, uploading.id);
  // The interrupted upload went back to pending and was sent by the start's drain.
  EXPECT_EQ(gradeRequests(), 1);
  EXPECT_EQ(jobNamed(uploading.id).attemptCount, 1);
  EXPECT_TRUE(queue().hasOriginalMovie(movies[0]));
  EXPECT_TRUE(queue().hasOriginalMovie(movies[1]));
  EXPECT_FALSE(queue().hasOriginalMovie(movies[2]));
  EXPECT_FALSE(queue().hasOriginalMovie(movies[3]));
  // Other users' entries stay as they were.
  EXPECT_EQ(storedFile().value(QStringLiteral("someone-else")).toArray().size(), 1);
}

TEST_F(VerificationQueueTest, AnUnreadableFileIsMovedAsideNotOverwritten) {
  const fake::FakeUser &user = signInAndSync();
  QDir().mkpath(platform::Paths::documentsDir());
  QFile f(platform::Paths::documentPath(QString::fromLatin1(VerificationJobQueue::kFileName)));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("{not json");
  // Closed before the start so the broken text is really on disk when the queue reads it.
  f.close();
  queue().start(user.id);
  ASSERT_TRUE(waitForBackgroundWork());
  EXPECT_TRUE(queue().jobs.get().empty());
  // The name ends in a part that varies, so the file is found by pattern.
  const QStringList aside = QDir(platform::Paths::documentsDir())
                                .entryList({QString::fromLatin1(VerificationJobQueue::kFileName) + QStringLiteral(".unreadable-*")});
  EXPECT_EQ(aside.size(), 1);

  // The guest list: empty id reads and writes the defaults key, never the file.
  queue().start(QString());
  ASSERT_TRUE(waitForBackgroundWork());
  queue().save();
  EXPECT_TRUE(defaults().data(QString::fromLatin1(VerificationJobQueue::kGuestKey)).has_value());
  // Holds for two reasons: the unreadable file was moved away, and neither the empty list nor the
  // guest's save put a new one in its place.
  EXPECT_FALSE(QFileInfo::exists(platform::Paths::documentPath(QString::fromLatin1(VerificationJobQueue::kFileName))));
}

TEST_F(VerificationQueueTest, EnqueueWithoutWritableFramesMakesNoJob) {
  signedInWithQueue();
  // A file where the frames folder should go makes the folder impossible.
  QDir().mkpath(platform::Paths::documentsDir());
  QFile blocker(platform::Paths::documentsDir() + QStringLiteral("/video_verification_frames"));
  // Opening for writing is enough to create the empty file that occupies the folder's name.
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  EXPECT_FALSE(queue().enqueue({}, platform::Date::now(), std::nullopt, jpegFrames(1), std::nullopt, {}));
  // A failed enqueue must not leave a half-made job in the list.
  EXPECT_TRUE(queue().jobs.get().empty());
}

// A free coroutine rather than a coroutine lambda: parameters are copied into the coroutine's own
// frame, while a lambda's captures live in the lambda object and can be gone before it finishes.
// The counter behind calls must outlive the task.
QCoro::Task<platform::Result<std::vector<QByteArray>>> sampledFrames(int count, int *calls) {
  ++*calls;
  co_return jpegFrames(count);
}

// One job is sent three times: by the take, by a resend and by a reanalysis. Around these, two
// requests that cannot be met must leave a log line and nothing else.
TEST_F(VerificationQueueTest, ResendAndReanalysis) {
  signedInWithQueue();
  const UserHabit reading = makeHabit(QStringLiteral("Reading"));
  const UserHabit walking = makeHabit(QStringLiteral("Walking"));
  setHabits({reading});
  const VerificationJob job = take({reading});
  ASSERT_EQ(job.status, Status::verified);

  // Reanalysis without a kept movie only logs why.
  queue().reanalyze(job.id);
  EXPECT_EQ(lastMessage(jobNamed(job.id), QStringLiteral("Reanalyze")),
            QStringLiteral("The original movie is no longer on this device (kept 7 days), so it can't be resampled."));

  // Resend against the habits as they are now.
  setHabits({reading, walking});
  queue().resend(job.id);
  ASSERT_TRUE(waitForBackgroundWork());
  VerificationJob now = jobNamed(job.id);
  EXPECT_EQ(lastMessage(now, QStringLiteral("Resend")),
            QStringLiteral("Resent by hand: 3 saved frame(s) queued for grading again against 2 current habit "
                           "candidate(s). The previous verdict stays until the new one lands."));
  EXPECT_EQ(now.candidates.size(), 2u);
  // The take and the resend. The reanalysis that was turned down above sent nothing.
  EXPECT_EQ(gradeRequests(), 2);

  // A reanalysis of the kept movie: 48 "hires" frames, sent in reanalysis mode.
  makeMovie(job.id, 10);
  int calls = 0;
  // Replaces the sampling step, so the 10-byte file never has to be decoded; it just has to exist
  // for the queue to see a kept movie.
  queue().setReanalysisSamplerForTesting([&calls](const QString &) { return sampledFrames(48, &calls); });
  queue().reanalyze(job.id);
  ASSERT_TRUE(waitForBackgroundWork());
  EXPECT_EQ(calls, 1);
  now = jobNamed(job.id);
  ASSERT_TRUE(now.reanalyzeFrameFilenames);
  EXPECT_EQ(now.reanalyzeFrameFilenames->size(), 48u);
  // Numbering starts at 000, so the 48th frame is 047.
  EXPECT_EQ(now.reanalyzeFrameFilenames->back(), QStringLiteral("hires_047.jpg"));
  // Once a reanalysis has saved its own frames, they take precedence over the three original
  // stills.
  EXPECT_EQ(queue().frameURLs(now).front(), frameFolderPath(job.id) + QStringLiteral("/hires_000.jpg"));
  EXPECT_TRUE(lastMessage(now, QStringLiteral("Reanalyze")).startsWith(QStringLiteral("Resampled the original movie: ")));
  // This is the third sending after two successful ones, so the number in this line counts
  // sendings and not failures.
  EXPECT_TRUE(lastMessage(now, QStringLiteral("Attempt")).startsWith(QStringLiteral("Reanalyze · Attempt 3 · sending 48 frame(s)")));
  const auto sent = server.requests("POST", verifyPath());
  EXPECT_EQ(QJsonDocument::fromJson(sent.back().request.body).object().value(QLatin1String("mode")).toString(),
            QStringLiteral("reanalyze"));
  EXPECT_TRUE(queue().resampling.get().isEmpty());

  // Frames gone: resend only logs why and keeps the verdict.
  QDir(frameFolderPath(job.id)).removeRecursively();
  queue().resend(job.id);
  now = jobNamed(job.id);
  // Checked without waiting: with no frames the request ends inside resend(), and the job keeps
  // its earlier result.
  EXPECT_EQ(now.status, Status::verified);
  EXPECT_EQ(lastMessage(now, QStringLiteral("Resend")),
            QStringLiteral("The recording's frames are no longer on this device, so there is nothing to send again."));
}

// Runs the real sampler on a real movie file, where the test above replaced it, and so covers the
// path from kept movie to the 48 frames in the request.
TEST_F(VerificationQueueTest, ReanalysisResamplesTheKeptMovie) {
  signedInWithQueue();
  const UserHabit reading = makeHabit(QStringLiteral("Reading"));
  setHabits({reading});
  const QString movie = vantry_test::writeNumberedMovie(QStringLiteral("take.mov"), 60, 6);
  ASSERT_FALSE(movie.isEmpty());
  const VerificationJob job = take({reading}, 3, movie);
  ASSERT_TRUE(queue().hasOriginalMovie(job));
  EXPECT_EQ(lastMessage(job, QStringLiteral("Queue")),
            QStringLiteral("Kept the original movie for 7 days so it can be reanalyzed at 48 higher-resolution frames."));
  queue().reanalyze(job.id);
  // The id is in the set as soon as reanalyze() returns, which is what lets the second call below
  // be recognised and ignored.
  EXPECT_TRUE(queue().resampling.get().contains(job.id));
  // A second request while the first samples does nothing.
  queue().reanalyze(job.id);
  // Sampling comes first and sending after it, so the test waits for the id to leave the set and
  // then for the background work.
  ASSERT_TRUE(vantry_test::runUntil([&] { return !queue().resampling.get().contains(job.id); }, 120000));
  ASSERT_TRUE(waitForBackgroundWork());
  const VerificationJob now = jobNamed(job.id);
  ASSERT_TRUE(now.reanalyzeFrameFilenames) << lastMessage(now, QStringLiteral("Reanalyze")).toStdString();
  EXPECT_EQ(now.reanalyzeFrameFilenames->size(), 48u);
  // A single log line proves that the second request was ignored; otherwise there would be two.
  EXPECT_EQ(std::count_if(now.events->begin(), now.events->end(),
                          [](const auto &e) { return e.stage == QLatin1String("Reanalyze"); }),
            1);
  EXPECT_EQ(QJsonDocument::fromJson(server.requests("POST", verifyPath()).back().request.body)
                .object()
                .value(QLatin1String("frames"))
                .toArray()
                .size(),
            48);
}

// While one publish runs, a further one is only noted for later. The running one is imitated by
// setting the flag, and the credit from the take then asks for another.
TEST_F(VerificationQueueTest, OverlappingPublishesCoalesce) {
  signedInWithQueue();
  const UserHabit stretching = makeHabit(QStringLiteral("Stretching"), VerificationType::video, QString());
  setHabits({stretching});
  DayReportStore::shared().isPublishing = true;
  take({stretching});
  EXPECT_TRUE(DayReportStore::shared().publishAgainWhenDone);
  // The store is shared and outlives this test, so both flags are put back or later tests would
  // find a publish that never ends.
  DayReportStore::shared().isPublishing = false;
  DayReportStore::shared().publishAgainWhenDone = false;
}

}  // namespace
}  // namespace vantry::testing
