// The Time tab's loads against the fake backend: what the caches give at once,
// the order of the reads, the cached device days when offline, nothing asked
// while signed out, and nothing applied once the tab went away.
#include "Planning/TimeLoad.h"

#include "Vantry/Backend/BackendTestSupport.h"

#include "Habits/HabitController.h"
#include "Habits/VerificationType.h"
#include "Health/DeviceDaySleep.h"
#include "Planning/MonthLoad.h"
#include "platform/core/Calendar.h"
#include "support/DeviceDays.h"

#include "PlanningTestSupport.h"

namespace vantry {
namespace time_load_test {

using planning_test::habit;
using planning_test::uuid;
using platform::Date;
namespace Cal = platform::Calendar;

// Checks the two ways the Time tab gets its evidence: timeEvidenceFromCaches, which answers at
// once, and loadTimeEvidence, which reads from the server and leaves its rows in the caches for
// the next opening. Both return segments and a table per day from the span's start to the end of
// the current month, with credits indexed like the segments. The signed-in user, the shared
// controller's habits and the fixed clock decide the outcome, so a test sets them before either
// call. A sleep habit needs the activity type and a readable window to ask for device days.
UserHabit sleepHabit(int n, const QString &window) {
  UserHabit sleep = habit(n, "Sleep");
  sleep.verificationMethod.type = VerificationType::activity;
  sleep.configValue = window;
  return sleep;
}

class TimeLoadTest : public testing::BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    HabitController::resetSharedForTesting();
    // Fixed for all the tests, since the span, the day tables and isFuture are worked out from
    // now.
    platform::Clock::setFixed(*Cal::date(2026, 4, 15, 12));
  }
  void TearDown() override {
    HabitController::resetSharedForTesting();
    BackendTest::TearDown();
  }
  // Adds a verified record for the user. The timestamp is UTC text, and the id is written in upper
  // case, as in the month load's tests.
  void addRecord(const QString &userId, int habitNumber, const char *at) {
    server.tables().insert(QStringLiteral("verification_records"),
                           QJsonObject{{"id", newUuid()},
                                       {"user_id", userId},
                                       {"habit_id", uuid(habitNumber).toString(QUuid::WithoutBraces).toUpper()},
                                       {"timestamp", at},
                                       {"is_verified", true}});
  }
  // Busy 08:00-22:00 UTC on the first fourteen days of April, quiet at night.
  static std::vector<DeviceDayRow> aprilRows() {
    std::vector<DeviceDayRow> rows;
    // The rows end on the 14th, the day before the fixed today, so today has no device data.
    for (int d = 1; d <= 14; ++d)
      rows.push_back(testing_support::busyDeviceDay(QStringLiteral("2026-04-%1").arg(d, 2, 10, QLatin1Char('0')), 32, 88));
    return rows;
  }
  // Written out as a date because members are initialised before SetUp fixes the clock; twelve
  // months before April 2026 is April 2025.
  const Date spanStart = *Cal::date(2025, 4, 1);
};

TEST_F(TimeLoadTest, SpanStartsTwelveMonthsBeforeThisMonth) {
  EXPECT_EQ(timeSpanStart(Date::now()), spanStart);
  // Taken from the first of the month, so the last minute of January 31 still leads to January 1 a
  // year earlier.
  EXPECT_EQ(timeSpanStart(*Cal::date(2026, 1, 31, 23, 59)), *Cal::date(2025, 1, 1));
}

TEST_F(TimeLoadTest, SignedOutAsksNothingAndReadsNoCache) {
  HabitController::shared().habits = std::vector<UserHabit>{habit(1, "Walk")};
  const CachedTimeEvidence cached = timeEvidenceFromCaches(spanStart);
  EXPECT_FALSE(cached.hasRecords);
  // The habits come from the controller, so the wedges and day tables exist even when no user and
  // no records do.
  ASSERT_EQ(cached.evidence.segments->size(), 1u);
  // 365 days from April 2025 through March 2026 and all 30 of April 2026, so the tables run past
  // today to the month's end.
  EXPECT_EQ(cached.evidence.days->size(), 365u + 30u) << "April 2025 through April 2026";
  EXPECT_FALSE(await(loadTimeEvidence({}, spanStart)));
  EXPECT_TRUE(waitForBackgroundWork());
  EXPECT_TRUE(server.log().empty());
}

TEST_F(TimeLoadTest, ReadsRecordsThenFilterThenDeviceDays) {
  const fake::FakeUser &me = signIn();
  HabitController::shared().habits =
      std::vector<UserHabit>{habit(1, "Walk"), sleepHabit(2, "22:30-07:00"), habit(3, "Healthy tech")};
  addRecord(me.id, 1, "2026-04-05T12:00:00Z");
  const auto loaded = await(loadTimeEvidence({}, spanStart));
  ASSERT_TRUE(loaded);
  // Unlike the month's load, this one does not begin with habit_entries.
  EXPECT_EQ(paths(), (std::vector<QString>{"/rest/v1/verification_records", "/rest/v1/rpc/filter_status_history",
                                           "/rest/v1/rpc/filter_device_statuses", "/rest/v1/device_days"}));
  const std::map<QString, QString> query = queryOf(server.log().back());
  // The night that ends on the morning of April 1 began on March 31, hence the extra day. The
  // upper bound is today, not the end of the month.
  EXPECT_EQ(query.at("and"), "(day.gte.2025-03-31,day.lte.2026-04-15)") << "from the day before the span";
  ASSERT_EQ(loaded->segments->size(), 3u);
  EXPECT_TRUE((*loaded->segments)[0].isSleep);
  EXPECT_TRUE((*loaded->segments)[2].isFilter);
  const TimeDayTables &days = *loaded->days;
  // Index 1 is the walk, since the sleep habit moves ahead of it.
  EXPECT_EQ(days.at(*Cal::date(2026, 4, 5)).credits[1], 1.0) << "the walk was verified on the 5th";
  EXPECT_EQ(days.at(*Cal::date(2026, 4, 6)).credits[1], 0.0);
  EXPECT_TRUE(days.at(*Cal::date(2026, 4, 30)).isFuture);
}

TEST_F(TimeLoadTest, WithoutFilterOrSleepHabitOnlyRecordsAreRead) {
  signIn();
  // The text "late-early" holds no times, so this sleep habit has no window.
  HabitController::shared().habits = std::vector<UserHabit>{habit(1, "Walk"), sleepHabit(2, "late-early")};
  ASSERT_TRUE(await(loadTimeEvidence({}, spanStart)));
  EXPECT_EQ(paths(), std::vector<QString>{"/rest/v1/verification_records"})
      << "a sleep habit without a window needs no device days";
}

// Offline, the device days come from the calendar's cache, as the records do
// from theirs; without a cached row the sleep habit falls back to its records.
TEST_F(TimeLoadTest, OfflineSleepComesFromTheCachedDeviceDays) {
  const fake::FakeUser &me = signIn();
  const UserHabit sleep = sleepHabit(2, "22:30-07:00");
  HabitController::shared().habits = std::vector<UserHabit>{sleep};
  const std::vector<DeviceDayRow> rows = aprilRows();
  const Date now = Date::now();
  const SleepEvidence expected = sleepEvidence(rows, {"22:30", "07:00"}, spanStart, now);
  // With no credits or reads the comparisons further down would pass without checking anything.
  ASSERT_FALSE(expected.credits.empty());
  ASSERT_FALSE(expected.reads.empty());

  // The drop covers a single request, so it is set again before the second load.
  server.dropNext("GET", QStringLiteral("/rest/v1/device_days"));
  // This load must come before the rows are saved, as it shows the result with neither server nor
  // cache: the load still succeeds, but no day has a sleep read.
  const auto uncached = await(loadTimeEvidence({}, spanStart));
  ASSERT_TRUE(uncached);
  for (const auto &[day, table] : *uncached->days) EXPECT_FALSE(table.sleepRead) << Cal::dayKey(day).toStdString();

  RemoteDataCache::shared().saveList(rows, QStringLiteral("device_days_calendar"), me.id,
                                     [](const DeviceDayRow &r) { return r.toJson(); });
  server.dropNext("GET", QStringLiteral("/rest/v1/device_days"));
  const auto loaded = await(loadTimeEvidence({}, spanStart));
  server.clearScriptedFailures();
  ASSERT_TRUE(loaded);
  for (const auto &[day, credit] : expected.credits) {
    // Tables exist for days after today, but those take no credit, so they are not compared.
    if (day > now) continue;
    const TimeDayTable &table = loaded->days->at(day);
    EXPECT_EQ(table.credits.at(0), credit) << Cal::dayKey(day).toStdString();
    const auto read = expected.reads.find(day);
    // A day can have a credit without a read; its table must then hold none, not a default one.
    EXPECT_EQ(table.sleepRead, read == expected.reads.end() ? std::nullopt : std::optional(read->second));
  }
  // The same cache opens the tab before anything is fetched.
  const CachedTimeEvidence cached = timeEvidenceFromCaches(spanStart);
  // Compares the tables themselves, so each day and field must be the same from the cache as from
  // the load.
  EXPECT_EQ(*cached.evidence.days, *loaded->days);
}

TEST_F(TimeLoadTest, FilterCoverageBySplitPlatformAndCachesOpenTheTab) {
  const fake::FakeUser &me = signIn();
  HabitController::shared().habits = std::vector<UserHabit>{habit(1, "Walk"), habit(3, "Healthy tech")};
  addRecord(me.id, 1, "2026-04-05T12:00:00Z");
  const auto event = [&](const char *device, const char *platform, const char *at, bool on) {
    server.tables().insert(QStringLiteral("filter_status_history"),
                           QJsonObject{{"user_id", me.id}, {"device_id", device}, {"platform", platform},
                                       {"at", at}, {"is_on", on}});
  };
  event("mac", "macos", "2026-04-01T00:00:00Z", true);
  event("phone", "ios", "2026-04-01T00:00:00Z", true);
  // The phone is on for 12 of 24 hours, so its coverage is 0.5. With the mac at 1 the filter's
  // credit is (1 + 0.5) / 2 = 0.75.
  event("phone", "ios", "2026-04-05T12:00:00Z", false);
  const auto loaded = await(loadTimeEvidence({}, spanStart));
  ASSERT_TRUE(loaded);
  const TimeDayTable &fifth = loaded->days->at(*Cal::date(2026, 4, 5));
  EXPECT_EQ(fifth.computerCoverage, 1.0);
  EXPECT_EQ(fifth.phoneCoverage, 0.5);
  EXPECT_TRUE(fifth.filterWasOff);
  EXPECT_EQ(fifth.credits, (std::vector<double>{1.0, 0.75})) << "half the day with one of two devices on";
  // The day before, both devices are on throughout, and the walk has no record: 0 for the walk at
  // index 0, 1 for the filter at index 1.
  EXPECT_EQ(loaded->days->at(*Cal::date(2026, 4, 4)).credits, (std::vector<double>{0.0, 1.0}));

  // What that load cached opens the next tab at once.
  const CachedTimeEvidence cached = timeEvidenceFromCaches(spanStart);
  // The load above fills the caches as it goes; this call sends nothing itself and has to find the
  // same credits there.
  EXPECT_TRUE(cached.hasRecords);
  EXPECT_EQ(cached.evidence.days->at(*Cal::date(2026, 4, 5)).credits, fifth.credits);
  EXPECT_EQ(cached.evidence.days->at(*Cal::date(2026, 4, 5)).computerCoverage, 1.0);
}

// The tab went away while a read was on its way: the load stops there and
// gives nothing to apply.
TEST_F(TimeLoadTest, ACancelledLoadStopsAndAppliesNothing) {
  signIn();
  HabitController::shared().habits =
      std::vector<UserHabit>{habit(1, "Walk"), sleepHabit(2, "22:30-07:00"), habit(3, "Healthy tech")};
  const platform::CancellationToken token;
  // Cancelling from within the server's handler places the cancellation in the middle of the
  // second read. The lambda holds a copy of the token, so this relies on copies sharing one
  // cancelled state.
  server.setOverride([token](const fake::LoggedRequest &r) -> std::optional<fake::HttpReply> {
    if (r.request.path.contains(QStringLiteral("filter_status_history"))) token.cancel();
    return std::nullopt;
  });
  EXPECT_FALSE(await(loadTimeEvidence(token, spanStart)));
  server.setOverride({});
  EXPECT_TRUE(waitForBackgroundWork());
  // The request under way is still logged, but the device statuses and device days that would
  // follow it are not asked for.
  EXPECT_EQ(paths(), (std::vector<QString>{"/rest/v1/verification_records", "/rest/v1/rpc/filter_status_history"}));
}

}  // namespace time_load_test
}  // namespace vantry
