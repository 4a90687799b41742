// The month calendar's load against the fake backend: the order of its reads,
// the records it credits, and nothing at all without a signed-in user.
#include "Planning/MonthLoad.h"

#include "Vantry/Backend/BackendTestSupport.h"

#include "Habits/HabitCompletionHistory.h"
#include "Habits/HabitController.h"
#include "Habits/HabitEntryLog.h"
#include "Habits/VerificationType.h"
#include "Health/DeviceDaySleep.h"
#include "platform/core/Calendar.h"
#include "support/DeviceDays.h"

#include "PlanningTestSupport.h"

namespace vantry {
namespace {

using planning_test::habit;
using planning_test::uuid;

// Runs loadMonthEvidence against the fake server and checks two things: which paths it requested,
// in order, and the segments and month models it returns. The load takes its habits from the
// shared HabitController and its idea of today from the platform clock, so a test sets both before
// awaiting it. A segment's position is also its index in each day's credits. An empty result
// stands for a load that has nothing to apply, whether nobody is signed in or its token was
// cancelled.
class MonthLoadTest : public testing::BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    // The shared controller and history outlive a test, so habits assigned by one test would
    // otherwise still be there in the next.
    HabitController::resetSharedForTesting();
    HabitCompletionHistory::resetSharedForTesting();
  }
  void TearDown() override {
    HabitController::resetSharedForTesting();
    HabitCompletionHistory::resetSharedForTesting();
    BackendTest::TearDown();
  }
};

TEST_F(MonthLoadTest, SignedOutLoadsNothing) {
  const platform::Date april = *platform::Calendar::date(2026, 4, 1);
  EXPECT_FALSE(await(loadMonthEvidence({}, {april}, april)));
  // The log is read once background work has ended, so a request started late would still be seen.
  EXPECT_TRUE(waitForBackgroundWork());
  EXPECT_TRUE(server.log().empty());
}

TEST_F(MonthLoadTest, ReadsInOrderAndCreditsVerifiedDays) {
  const fake::FakeUser &me = signIn();
  HabitEntryLog::shared().loadForUser(me.id);
  UserHabit sleep = habit(2, "Sleep");
  sleep.verificationMethod.type = VerificationType::activity;
  sleep.configValue = QStringLiteral("22:30-07:00");
  // The list order is not the segment order: sleep moves to index 0, the walk to 1 and the filter
  // habit to 2, which is why the walk's credit is read from credits[1] below.
  HabitController::shared().habits = std::vector<UserHabit>{habit(1, "Walk"), sleep, habit(3, "Healthy tech")};
  // The row holds the habit id in upper case, while segment record keys are lower case, so the
  // credit on the 5th also depends on the two being matched across case.
  server.tables().insert(QStringLiteral("verification_records"),
                         QJsonObject{{"id", newUuid()}, {"user_id", me.id}, {"habit_id", uuid(1).toString(QUuid::WithoutBraces).toUpper()},
                                     {"timestamp", "2026-04-05T12:00:00Z"}, {"is_verified", true}});
  platform::Clock::setFixed(*platform::Calendar::date(2026, 4, 15, 12));
  const platform::Date april = *platform::Calendar::date(2026, 4, 1);
  const auto loaded = await(loadMonthEvidence({}, {april}, april));
  ASSERT_TRUE(loaded);
  EXPECT_EQ(paths(), (std::vector<QString>{"/rest/v1/habit_entries", "/rest/v1/verification_records",
                                           "/rest/v1/rpc/filter_status_history",
                                           "/rest/v1/rpc/filter_device_statuses", "/rest/v1/device_days"}));
  ASSERT_EQ(loaded->segments.size(), 3u);
  EXPECT_TRUE(loaded->segments[0].isSleep);
  EXPECT_TRUE(loaded->segments[2].isFilter);
  ASSERT_EQ(loaded->monthModels.size(), 1u);
  const MonthModel &model = loaded->monthModels[0];
  ASSERT_EQ(model.days.size(), 30u);
  EXPECT_EQ(model.days[4].credits[1], 1.0) << "the walk was verified on the 5th";
  EXPECT_EQ(model.days[5].credits[1], 0.0);
  // Today is the 15th at noon, so days 1 to 15 count, today included, and the 15 days after it do
  // not.
  EXPECT_EQ(model.daysCounted, 15);
}

// The device days cannot be fetched: the rows cached under the calendar's key
// give the sleep wedge its credits.
TEST_F(MonthLoadTest, SleepCreditsFromCachedDeviceDays) {
  const fake::FakeUser &me = signIn();
  HabitEntryLog::shared().loadForUser(me.id);
  UserHabit sleep = habit(2, "Sleep");
  sleep.verificationMethod.type = VerificationType::activity;
  sleep.configValue = QStringLiteral("22:30-07:00");
  HabitController::shared().habits = std::vector<UserHabit>{sleep};
  std::vector<DeviceDayRow> rows;
  // The last two arguments are quarter-hour slots: 32 / 4 = 8 gives 08:00 and 88 / 4 = 22 gives
  // 22:00.
  for (int d = 1; d <= 14; ++d)  // busy 08:00-22:00 every day, quiet at night
    rows.push_back(testing_support::busyDeviceDay(QStringLiteral("2026-04-%1").arg(d, 2, 10, QLatin1Char('0')), 32, 88));
  RemoteDataCache::shared().saveList(rows, QStringLiteral("device_days_calendar"), me.id,
                                     [](const DeviceDayRow &r) { return r.toJson(); });
  server.dropNext("GET", QStringLiteral("/rest/v1/device_days"));
  platform::Clock::setFixed(*platform::Calendar::date(2026, 4, 15, 12));
  const platform::Date april = *platform::Calendar::date(2026, 4, 1);
  const auto loaded = await(loadMonthEvidence({}, {april}, april));
  server.clearScriptedFailures();
  ASSERT_TRUE(loaded);
  const platform::Date now = platform::Date::now();
  // The expected credits come from the same sleep functions over the same rows, so this checks
  // that the cached rows reach the model, not the sleep arithmetic itself.
  const auto expected = mergeSleepCredits(sleepCreditsFromDeviceDays(rows, "22:30", "07:00", april, now),
                                          sleepDayReads(rows, "22:30", "07:00", april, now));
  ASSERT_FALSE(expected.empty());
  const MonthModel &model = loaded->monthModels.at(0);
  for (const auto &[day, credit] : expected) {
    const int index = platform::Calendar::daysBetween(april, day);
    // Index 0 is April 1 and 14 is today. A credit dated outside that range has no counted day to
    // compare with.
    if (index < 0 || index >= 15) continue;
    EXPECT_EQ(model.days[index].credits.at(0), credit) << index;
  }
  EXPECT_GT(*model.percent, 0.0);
}

TEST_F(MonthLoadTest, ACancelledLoadAppliesNothing) {
  HabitEntryLog::shared().loadForUser(signIn().id);
  HabitController::shared().habits = std::vector<UserHabit>{habit(1, "Walk")};
  const platform::CancellationToken token;
  // Cancelled before the load starts, yet one request is still expected: the token takes effect
  // after the first read, not ahead of it.
  token.cancel();
  const platform::Date april = *platform::Calendar::date(2026, 4, 1);
  EXPECT_FALSE(await(loadMonthEvidence(token, {april}, april)));
  EXPECT_TRUE(waitForBackgroundWork());
  EXPECT_EQ(paths(), std::vector<QString>{"/rest/v1/habit_entries"}) << "stops after its first read";
}

}  // namespace
}  // namespace vantry
