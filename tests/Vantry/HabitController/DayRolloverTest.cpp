// A new day reopens yesterday's completions and drops stale water; due
// pending edits land, are saved and pushed, and re-check supplement habits.
#include "HabitControllerTestSupport.h"

#include "Habits/HabitPendingEditRules.h"

#include "platform/core/SystemTimeNotices.h"

namespace vantry::testing {
namespace {

class DayRolloverTest : public ControllerTest {
 protected:
  static platform::Date now() { return platform::Date::now(); }
};

TEST_F(DayRolloverTest, ResetReopensEarlierCompletionsAndDropsOldWater) {
  const platform::Date yesterday = now().addingTimeInterval(-86400);
  struct Row {
    const char *name;
    std::function<void(UserHabit &)> setup;
    bool completedAfter;
    std::optional<qint64> waterAfter;
  };
  const std::vector<Row> rows{
      {"completed yesterday", [&](UserHabit &h) { h.isCompletedToday = true; h.lastCompletedDate = yesterday; h.streak = 4; }, false, std::nullopt},
      {"flagged without a date", [](UserHabit &h) { h.isCompletedToday = true; }, false, std::nullopt},
      {"completed today", [&](UserHabit &h) { h.isCompletedToday = true; h.lastCompletedDate = now(); }, true, std::nullopt},
      {"water stamped yesterday", [&](UserHabit &h) { h.verificationMethods = {method(VerificationType::water)}; h.todayWaterMilliliters = 900; h.todayWaterAt = yesterday; }, false, std::nullopt},
      {"water without a stamp", [](UserHabit &h) { h.verificationMethods = {method(VerificationType::water)}; h.todayWaterMilliliters = 900; }, false, std::nullopt},
      {"water stamped today", [&](UserHabit &h) { h.verificationMethods = {method(VerificationType::water)}; h.todayWaterMilliliters = 900; h.todayWaterAt = now(); }, false, 900},
      {"water amount on a habit not proven by water", [&](UserHabit &h) { h.todayWaterMilliliters = 900; h.todayWaterAt = yesterday; }, false, 900},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    UserHabit h = makeHabit(QStringLiteral("Reading"));
    row.setup(h);
    controller().habits.set({h});
    controller().resetForNewDay();
    const UserHabit after = stored(h);
    EXPECT_EQ(after.isCompletedToday, row.completedAfter);
    EXPECT_EQ(after.todayWaterMilliliters, row.waterAfter);
    EXPECT_EQ(after.streak, h.streak);
    EXPECT_EQ(after.lastCompletedDate, h.lastCompletedDate);
  }
}

TEST_F(DayRolloverTest, ReopenedHabitsArePushedButClearedWaterIsOnlySaved) {
  const fake::FakeUser &user = signInAndSync();
  UserHabit reopened = makeHabit(QStringLiteral("Reading"));
  reopened.isCompletedToday = true;
  reopened.lastCompletedDate = now().addingTimeInterval(-86400);
  UserHabit water = makeHabit(QStringLiteral("Drink Water"), VerificationType::water, QStringLiteral("2 L"));
  water.todayWaterMilliliters = 500;
  water.todayWaterAt = now().addingTimeInterval(-86400);
  controller().habits.set({reopened, water});
  ASSERT_TRUE(waitForBackgroundWork());
  server.clearLog();

  controller().resetForNewDay();
  ASSERT_TRUE(server.waitForRequests("PATCH", QStringLiteral("/rest/v1/habits"), 1));
  ASSERT_TRUE(waitForBackgroundWork());
  EXPECT_EQ(patches(), 1);
  EXPECT_EQ(server.requests("PATCH", QStringLiteral("/rest/v1/habits"))[0].request.queryValue(QStringLiteral("id")),
            QStringLiteral("eq.") + platform::json::uuidText(*reopened.id));
  const auto saved = LocalHabitStore::shared().load(user.id);
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_FALSE(saved[0].isCompletedToday);
  EXPECT_FALSE(saved[1].todayWaterMilliliters);

  // Only water cleared: saved, nothing pushed.
  server.clearLog();
  water.todayWaterMilliliters = 700;
  controller().habits.set({water});
  controller().resetForNewDay();
  ASSERT_TRUE(waitForBackgroundWork());
  EXPECT_EQ(patches(), 0);
  EXPECT_FALSE(LocalHabitStore::shared().load(user.id)[0].todayWaterMilliliters);
}

TEST_F(DayRolloverTest, CalendarDayChangeRunsTheReset) {
  UserHabit h = makeHabit(QStringLiteral("Reading"));
  h.isCompletedToday = true;
  h.lastCompletedDate = now();
  setHabits({h});
  platform::Clock::advance(86400);
  platform::SystemTimeNotices::shared().post(platform::SystemTimeNotices::Kind::DayChanged);
  EXPECT_FALSE(stored(h).isCompletedToday);
}

TEST_F(DayRolloverTest, DueEditsLandAndArePushedInOneTaskInListOrder) {
  signInAndSync();
  UserHabit reading = makeHabit(QStringLiteral("Reading"), VerificationType::video, QStringLiteral("30 min"));
  reading.meditationMinutes = 30;
  UserHabit writing = makeHabit(QStringLiteral("Writing"), VerificationType::video, QStringLiteral("30 min"));
  writing.meditationMinutes = 30;
  // Delays already in their normal form, so only the due edits count as changes.
  reading.editDelay = writing.editDelay = EditDelay{60, std::nullopt, std::nullopt};
  ASSERT_TRUE(requestGoalChange(reading, HabitGoal{QStringLiteral("20 min"), 20, std::nullopt}, now()));
  ASSERT_TRUE(requestGoalChange(writing, HabitGoal{QStringLiteral("15 min"), 15, std::nullopt}, now()));
  setHabits({reading, writing});
  ASSERT_TRUE(waitForBackgroundWork());
  server.clearLog();

  EXPECT_FALSE(controller().applyDueChanges(now().addingTimeInterval(59)));
  ASSERT_TRUE(waitForBackgroundWork());
  EXPECT_EQ(patches(), 0);

  EXPECT_TRUE(controller().applyDueChanges(now().addingTimeInterval(60)));
  EXPECT_EQ(stored(reading).configValue, QStringLiteral("20 min"));
  EXPECT_EQ(stored(writing).meditationMinutes, 15);
  ASSERT_TRUE(server.waitForRequests("PATCH", QStringLiteral("/rest/v1/habits"), 2));
  const auto pushed = server.requests("PATCH", QStringLiteral("/rest/v1/habits"));
  EXPECT_EQ(pushed[0].request.jsonObject().value(QStringLiteral("template_name")).toString(), QStringLiteral("Reading"));
  EXPECT_EQ(pushed[1].request.jsonObject().value(QStringLiteral("template_name")).toString(), QStringLiteral("Writing"));
}

TEST_F(DayRolloverTest, ALandedListThatIsAllTakenCompletesTheSupplementHabit) {
  HabitCelebrationCenter::shared();
  platform::Clock::advance(10);
  UserHabit h = makeHabit(QStringLiteral("Supplements"), VerificationType::manual, QStringLiteral("A, B, C, D, E"));
  h.supplementsTaken = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
  h.supplementsTakenDay = now();
  ASSERT_TRUE(requestGoalChange(h, HabitGoal{QStringLiteral("A, B, C"), std::nullopt, std::nullopt}, now()));
  setHabits({h});
  ASSERT_FALSE(stored(h).isCompletedToday);

  ASSERT_TRUE(controller().applyDueChanges(now().addingTimeInterval(60)));
  const UserHabit after = stored(h);
  EXPECT_EQ(after.configValue, QStringLiteral("A, B, C"));
  EXPECT_TRUE(after.isCompletedToday);
  ASSERT_TRUE(after.verificationAttempts);
  EXPECT_EQ(after.verificationAttempts->back().reason, QStringLiteral("Checked off every supplement on the list."));
  EXPECT_EQ(after.verificationAttempts->back().source, VerificationAttemptSource::manualCheckOff);
}

}  // namespace
}  // namespace vantry::testing
