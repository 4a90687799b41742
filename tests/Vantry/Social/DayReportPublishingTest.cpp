// Publishing the user's recent days against the fake backend on a fixed clock:
// one upsert per pass of only the days that changed, the 32-day window, a
// failed upload resent, coalesced triggers, withdrawn days and sign-out.
#include "SocialTestHabits.h"
#include "Vantry/Backend/BackendTestSupport.h"

#include "Habits/HabitCompletionDay.h"
#include "Habits/HabitController.h"
#include "Social/DayReportBuilder.h"
#include "Social/DayReportStore.h"
#include "Verification/VerificationJobQueue.h"

#include "filter-model/src/DeviceDayRow.h"
#include "platform/core/Calendar.h"
#include "platform/core/DocumentStore.h"
#include "support/DeviceDays.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace vantry::testing {
namespace {

// Follows recordings from the verification queue through DayReportStore to the day_reports table,
// and separately checks the function that builds the reports. A pass compares the days it builds
// with `published`, the record of what the server already has, then upserts the changed days and
// deletes those that became empty. That record is also kept in a file per user, which is what a
// restart reads, so a test calls loadForUser before it publishes. Tests change the queue or the
// habits between passes and judge the result by the logged requests, the table rows, the record
// and the file.
const QString kReports = QStringLiteral("/rest/v1/day_reports");

class DayReportPublishingTest : public BackendTest {
 protected:
  QString me;
  platform::Date today;  // its start
  // Shared by the recordings of a test, so their reports differ by day and not by habit.
  QUuid habit = QUuid::createUuid();

  // The stores are reset before the sign-in so that they start without an earlier test's user.
  // `today` is taken after the clock is pinned, because dayKey and recording count back from it.
  void SetUp() override {
    BackendTest::SetUp();
    resetStores();
    me = signIn().id;
    platform::Clock::setFixed(*platform::Calendar::date(2026, 3, 20, 15, 0));
    today = platform::Calendar::startOfDay(platform::Date::now());
    HabitController::shared().habits.set({});
  }
  // Detached passes may still be using the stores and the server, so they have to finish before
  // either is torn down.
  void TearDown() override {
    EXPECT_TRUE(waitForBackgroundWork());
    resetStores();
    BackendTest::TearDown();
  }
  static void resetStores() {
    DayReportStore::resetSharedForTesting();
    VerificationJobQueue::resetSharedForTesting();
    HabitController::resetSharedForTesting();
  }
  static DayReportStore &store() { return DayReportStore::shared(); }

  // A graded recording of the habit, `daysAgo` days before today at 09:00.
  VerificationJob recording(int daysAgo) const {
    // 09:00 lies before the pinned 15:00, so even today's recording is in the past.
    VerificationJob job;
    job.recordedAt = platform::Calendar::addingDays(today, -daysAgo).addingTimeInterval(9 * 3600);
    job.endedAt = job.recordedAt.addingTimeInterval(120);
    job.status = VerificationJob::Status::verified;
    job.verdict = VerificationJob::Verdict{habit, QStringLiteral("Reading"), {}};
    return job;
  }
  // With today at 2026-03-20, dayKey(31) is 2026-02-17. Keys in this form sort as text in calendar
  // order, which the expected lists below rely on.
  QString dayKey(int daysAgo) const { return dayKeyString(platform::Calendar::addingDays(today, -daysAgo)); }
  // Replaces the whole queue; leaving a recording out of the new list is how tests withdraw it.
  static void setJobs(std::vector<VerificationJob> jobs) { VerificationJobQueue::shared().jobs.set(std::move(jobs)); }

  // The days of the rows a logged upsert sent.
  static std::vector<QString> sentDays(const fake::LoggedRequest &r) {
    std::vector<QString> days;
    for (const QJsonValue &row : QJsonDocument::fromJson(r.request.body).array())
      days.push_back(row.toObject().value("day").toString());
    return days;
  }
  // Days now in the backend's table, sorted so that comparisons don't depend on the order of
  // insertion.
  std::vector<QString> rowDays() {
    std::vector<QString> days;
    for (const QJsonObject &row : server.tables().rows(QStringLiteral("day_reports")))
      days.push_back(row.value("day").toString());
    std::sort(days.begin(), days.end());
    return days;
  }
  // Reads the file from disk rather than the store's memory, so a test sees what a restart would.
  // The outer keys are user ids, the inner ones days.
  static QJsonObject storeFile() {
    return platform::DocumentStore::readJson(DayReportStore::storeFilePath(), platform::store_limits::dayReports).document.object();
  }
};

TEST_F(DayReportPublishingTest, SendsTheWindowsChangedDaysOnceInOneUpsert) {
  // Recordings at 0, 31 and 32 days back put one on each side of the window's far edge.
  setJobs({recording(0), recording(31), recording(32)});
  store().loadForUser(me);
  await(store().publishNow());

  const auto posts = server.requests("POST", kReports);
  ASSERT_EQ(posts.size(), 1u);
  // merge-duplicates turns the POST into an upsert, so a day sent again updates its row instead of
  // failing on the existing id.
  EXPECT_EQ(posts[0].request.header("prefer"), "resolution=merge-duplicates,return=minimal");
  // Today and the 31 days before it; the 32nd is out of the window.
  EXPECT_EQ(sentDays(posts[0]), (std::vector<QString>{dayKey(31), dayKey(0)}));
  EXPECT_EQ(rowDays(), (std::vector<QString>{dayKey(31), dayKey(0)}));
  // The row id follows from user and day, which lets a later pass address the same row to replace
  // or delete it.
  for (const QJsonObject &row : server.tables().rows(QStringLiteral("day_reports")))
    EXPECT_EQ(row.value("id").toString(), dayReportRowId(me, row.value("day").toString()));
  EXPECT_EQ(store().published.size(), 2u);
  EXPECT_EQ(storeFile().value(me).toObject().keys(), (QStringList{dayKey(31), dayKey(0)}));
  const auto stamped = store().lastPublishedAt.get();
  ASSERT_TRUE(stamped);

  // Nothing new: nothing sent, written or stamped.
  platform::Clock::advance(60);
  // The clock has moved on by a minute, so a needless new stamp would differ from the first.
  await(store().publishNow());
  EXPECT_EQ(server.count("POST", kReports), 1);
  EXPECT_EQ(store().lastPublishedAt.get(), stamped);

  // A restart with the same record sends nothing either.
  DayReportStore::resetSharedForTesting();
  // The reset drops the record in memory; the days count as already sent because loadForUser reads
  // them back from the file.
  store().loadForUser(me);
  await(store().publishNow());
  EXPECT_EQ(server.count("POST", kReports), 1);
}

TEST_F(DayReportPublishingTest, AFailedUploadIsSentAgainByTheNextPass) {
  setJobs({recording(1)});
  store().loadForUser(me);
  // One failure is scripted, so the first pass gets the 503 and the second gets through.
  server.scriptFailure("POST", kReports, fake::HttpReply::json(503, QJsonObject{{"message", "busy"}}));
  await(store().publishNow());
  EXPECT_EQ(server.count("POST", kReports), 1);
  // The day enters neither the record nor the file until the server has accepted it. Recording it
  // earlier would make the next pass take it for sent and leave it out.
  EXPECT_TRUE(store().published.empty());
  EXPECT_FALSE(store().lastPublishedAt.get());
  EXPECT_FALSE(QFile::exists(DayReportStore::storeFilePath()));

  await(store().publishNow());
  const auto posts = server.requests("POST", kReports);
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(sentDays(posts[1]), (std::vector<QString>{dayKey(1)}));
  EXPECT_EQ(rowDays(), (std::vector<QString>{dayKey(1)}));
  EXPECT_TRUE(store().lastPublishedAt.get());
}

TEST_F(DayReportPublishingTest, TriggersDuringAPassAddExactlyOneMorePass) {
  const VerificationJob earlier = recording(2);
  setJobs({earlier});
  store().loadForUser(me);
  server.holdPath(kReports);
  // Detached, because the held request keeps this pass from ending and an await here would never
  // return.
  platform::detach(store().publishNow());
  ASSERT_TRUE(server.waitForRequests("POST", kReports, 1));
  setJobs({earlier, recording(0)});
  // Three triggers during the pass set one flag rather than queue three passes. The pass that
  // follows reads the queue anew and so picks up the recording added meanwhile.
  for (int i = 0; i < 3; ++i) platform::detach(store().publishNow());
  EXPECT_TRUE(store().publishAgainWhenDone);
  server.releaseHeld();
  ASSERT_TRUE(waitForBackgroundWork());

  const auto posts = server.requests("POST", kReports);
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(sentDays(posts[1]), (std::vector<QString>{dayKey(0)}));  // only what changed
  // Both flags must be down at the end: one left up would make a later trigger wait for a pass
  // that isn't running, or add a pass nobody asked for.
  EXPECT_FALSE(store().isPublishing);
  EXPECT_FALSE(store().publishAgainWhenDone);
}

TEST_F(DayReportPublishingTest, ScheduledPublishesRunTenSecondsLaterEach) {
  const VerificationJob earlier = recording(3);
  setJobs({earlier});
  store().loadForUser(me);
  // The calls at 0 s and 5 s each get their own run, at 10 s and 15 s; the second neither replaces
  // nor delays the first.
  store().schedulePublish();
  platform::Clock::advance(5);
  store().schedulePublish();
  platform::Clock::advance(4.9);
  // At 9.9 s posted events are delivered first, so a publish that started too early would have its
  // chance to show in the count.
  ASSERT_TRUE(vantry_test::deliverPostedEvents());
  EXPECT_EQ(server.count("POST", kReports), 0);
  platform::Clock::advance(0.1);
  ASSERT_TRUE(server.waitForAnswers("POST", kReports, 1));
  // Changed between the two runs, because the second would otherwise find nothing new and send no
  // request to wait for.
  setJobs({earlier, recording(0)});
  platform::Clock::advance(5);
  ASSERT_TRUE(server.waitForAnswers("POST", kReports, 2));
  EXPECT_EQ(sentDays(server.requests("POST", kReports)[1]), (std::vector<QString>{dayKey(0)}));
}

TEST_F(DayReportPublishingTest, ADayThatBecameEmptyIsWithdrawn) {
  const VerificationJob kept = recording(0);
  setJobs({kept, recording(4)});
  store().loadForUser(me);
  await(store().publishNow());
  ASSERT_EQ(rowDays().size(), 2u);

  // The recording of four days ago is withdrawn from the queue.
  setJobs({kept});
  await(store().publishNow());
  const auto deletes = server.requests("DELETE", kReports);
  ASSERT_EQ(deletes.size(), 1u);
  // Deletion goes by row id, which is worked out from the user and the day without asking the
  // server first.
  EXPECT_EQ(queryOf(deletes[0]).at("id"), QStringLiteral("in.(%1)").arg(dayReportRowId(me, dayKey(4))));
  EXPECT_EQ(server.count("POST", kReports), 1);  // today did not change
  EXPECT_EQ(rowDays(), (std::vector<QString>{dayKey(0)}));
  EXPECT_EQ(store().published.count(dayKey(4)), 0u);
  EXPECT_EQ(storeFile().value(me).toObject().keys(), (QStringList{dayKey(0)}));

  // A refused delete keeps the day in the record, and the next pass tries again.
  setJobs({});
  server.scriptFailure("DELETE", kReports, fake::HttpReply::json(500, QJsonObject{{"message", "down"}}));
  await(store().publishNow());
  // The record is what tells a pass that the server still holds this row. Were the day dropped on
  // a refused delete, no later pass would know to remove it.
  EXPECT_EQ(store().published.count(dayKey(0)), 1u);
  await(store().publishNow());
  // One delete for the day four days back, one refused for today, and one that succeeded.
  EXPECT_EQ(server.count("DELETE", kReports), 3);
  EXPECT_TRUE(rowDays().empty());
  EXPECT_TRUE(store().published.empty());
}

TEST_F(DayReportPublishingTest, UnreadSleepEvidenceWithdrawsNothing) {
  setJobs({recording(0)});
  store().loadForUser(me);
  await(store().publishNow());
  // A sleep habit whose device days can be neither fetched nor read from the cache.
  HabitController::shared().habits.set({socialSleepHabit(QStringLiteral("22:30-07:00"))});
  server.scriptFailure("GET", QStringLiteral("/rest/v1/device_days"),
                       fake::HttpReply::json(500, QJsonObject{{"message", "down"}}), 10);
  setJobs({});
  await(store().publishNow());
  // Shows that the pass did look for the evidence, so the absence of a DELETE isn't due to a pass
  // that did nothing.
  EXPECT_GE(server.count("GET", QStringLiteral("/rest/v1/device_days")), 1);
  EXPECT_EQ(server.count("DELETE", kReports), 0);
  EXPECT_EQ(store().published.size(), 1u);
}

TEST_F(DayReportPublishingTest, CachedDeviceDaysGiveLastNightsSleep) {
  HabitController::shared().habits.set({socialSleepHabit(QStringLiteral("23:00-07:00"))});
  // Busy until 22:30 yesterday and from 07:30 today; the fetch fails, the cache answers.
  using testing_support::busyDeviceDay;
  // The numbers are quarters of an hour: 90 is 22:30 and 30 is 07:30, the edges of the quiet
  // stretch between the two busy ones.
  RemoteDataCache::shared().saveList(
      std::vector<DeviceDayRow>{busyDeviceDay(dayKey(1), 72, 90), busyDeviceDay(dayKey(0), 30, 40)},
      QStringLiteral("device_days_calendar"), me, [](const DeviceDayRow &r) { return r.toJson(); });
  server.scriptFailure("GET", QStringLiteral("/rest/v1/device_days"),
                       fake::HttpReply::json(500, QJsonObject{{"message", "down"}}), 10);
  store().loadForUser(me);
  await(store().publishNow());
  const auto rows = server.tables().rows(QStringLiteral("day_reports"));
  // The night began yesterday but belongs to the day of waking, so yesterday gets no row.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].value("day").toString(), dayKey(0));
  const auto asleep = platform::Iso8601::parseEither(rows[0].value("sleep_start").toString());
  const auto woke = platform::Iso8601::parseEither(rows[0].value("wake_at").toString());
  // The times come from the device's activity, not from the habit's 23:00-07:00: the quiet stretch
  // starts half an hour before the planned night and ends half an hour after it.
  EXPECT_EQ(asleep, platform::Calendar::addingDays(today, -1).addingTimeInterval(22.5 * 3600));
  EXPECT_EQ(woke, today.addingTimeInterval(7.5 * 3600));
}

TEST_F(DayReportPublishingTest, ForgettingAUserDropsOnlyTheirRecord) {
  const QString other = newUuid();
  DayReport theirs{other, dayKey(1), {}, {}, {}, {}, 250};
  // Written before the user is loaded, to show that a publish adds its own entry to the file and
  // keeps the other user's.
  store().writeStoreFile({{other, {{theirs.day, theirs}}}});
  setJobs({recording(0)});
  store().loadForUser(me);
  await(store().publishNow());
  ASSERT_EQ(storeFile().keys().size(), 2);

  store().forgetUser(other);
  EXPECT_EQ(storeFile().keys(), QStringList{me});
  EXPECT_EQ(store().published.size(), 1u);

  store().forgetUser(me);
  EXPECT_TRUE(storeFile().isEmpty());
  EXPECT_TRUE(store().published.empty());
  // The user stays set although the record is gone. That is why the loadForUser below reads
  // nothing, and the empty record makes today count as unsent, giving the second POST.
  EXPECT_EQ(store().userId, me);
  // The same user is not read again, and every day goes out anew.
  store().loadForUser(me);
  await(store().publishNow());
  EXPECT_EQ(server.count("POST", kReports), 2);
}

TEST_F(DayReportPublishingTest, SignOutForgetsTheUser) {
  setJobs({recording(0)});
  store().loadForUser(me);
  await(store().publishNow());
  // No forgetUser call is needed here, and nothing is awaited afterwards: the record is gone from
  // file and memory by the time signOut returns.
  auth().signOut();
  EXPECT_FALSE(storeFile().contains(me));
  EXPECT_TRUE(store().published.empty());
}

TEST_F(DayReportPublishingTest, LoadingAUserReadsTheirRecordOnce) {
  DayReport mine{me, dayKey(2), {}, {}, {}, {}, 0};
  const QString other = newUuid();
  store().writeStoreFile({{me, {{mine.day, mine}}}});
  store().loadForUser(me);
  EXPECT_EQ(store().published.size(), 1u);
  // Emptying the file behind the store's back tells the two cases apart: a second read would leave
  // no record, while the kept one still has its day.
  store().writeStoreFile({});
  store().loadForUser(me);  // the same user: not read again
  EXPECT_EQ(store().published.size(), 1u);
  // A change of user replaces the record, so one user's days can't pass for already sent under
  // another.
  store().loadForUser(other);
  EXPECT_TRUE(store().published.empty());
  // Without a user a pass does nothing.
  store().loadForUser(QString());
  await(store().publishNow());
  EXPECT_FALSE(store().isPublishing);
  EXPECT_EQ(server.count("POST", kReports), 0);
}

TEST(DayReportBuilderTest, OneReportPerDayWithAnything) {
  const platform::Date day = *platform::Calendar::date(2024, 3, 7);
  const platform::Date next = platform::Calendar::addingDays(day, 1);
  const QUuid habit = QUuid::createUuid();
  VerificationJob job;
  // Differs from the id given to buildDayReports on purpose: the reports carry the caller's id,
  // not the job's.
  job.userId = QStringLiteral("someone-else");
  job.recordedAt = next.addingTimeInterval(8 * 3600);
  job.endedAt = job.recordedAt.addingTimeInterval(60);
  job.status = VerificationJob::Status::verified;
  job.verdict = VerificationJob::Verdict{habit, QStringLiteral("Run"), {}};
  // Asleep from 23:00 on 6 March to 07:00 on 7 March. The same pair is used for both nights below,
  // since the key, not the times, decides which report a night goes into.
  const platform::Date asleep = day.addingTimeInterval(-3600), woke = day.addingTimeInterval(7 * 3600);
  // Passed in with the later nap first, to show that the report puts naps in order of time.
  const DayNap late{next.addingTimeInterval(15 * 3600), next.addingTimeInterval(16 * 3600)};
  const DayNap early{next.addingTimeInterval(13 * 3600), next.addingTimeInterval(14 * 3600)};

  // With no input there are no reports, rather than an empty one for some day.
  EXPECT_TRUE(buildDayReports(QStringLiteral("u"), {}, {}, {}, {}, {}).empty());
  const auto reports =
      buildDayReports(QStringLiteral("u"), {job}, {{habit.toString(QUuid::WithoutBraces), QStringLiteral("Run")}},
                      {{day, {asleep, woke}}, {next, {asleep, woke}}},
                      {{next, {late, early}}, {platform::Calendar::addingDays(day, 5), {}}},
                      {{platform::Calendar::addingDays(day, -1), -5}});
  // 6, 7 and 8 March. The 12th has an entry with no naps in it and gets no report, while the water
  // entry of -5 on the 6th still makes one, with the amount raised to 0.
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports[0].day, QStringLiteral("2024-03-06"));  // water only, never below 0
  EXPECT_EQ(reports[0].waterMilliliters, 0);
  EXPECT_EQ(reports[1].day, QStringLiteral("2024-03-07"));  // a night only
  EXPECT_TRUE(reports[1].recordings.empty());
  EXPECT_EQ(reports[1].wakeAt, woke);
  EXPECT_EQ(reports[2].day, QStringLiteral("2024-03-08"));  // recording, night and naps together
  ASSERT_EQ(reports[2].recordings.size(), 1u);
  EXPECT_EQ(reports[2].sleepStart, asleep);
  EXPECT_EQ(reports[2].naps, (std::vector<DayNap>{early, late}));
  for (const DayReport &r : reports) EXPECT_EQ(r.userId, QStringLiteral("u"));
}

}  // namespace
}  // namespace vantry::testing
