// The ideal-day plan built from habits, and the clock-time reader it shares
// with the rest of the app.
#include "Habits/ClockMinutes.h"
#include "Habits/IdealDayPlan.h"

#include "Habits/VerificationType.h"
#include "platform/core/Json.h"

#include "PlanningTestSupport.h"

#include <gtest/gtest.h>

namespace vantry {
namespace {

// The table pins a forgiving split and strict parts. Empty pieces between colons are dropped, so
// "7::30" still gives 7 * 60 + 30 = 450, while "7:30:00" has three pieces and is refused. Signs
// and leading zeros pass if the number lands in 0 to 23 for the hour or 0 to 59 for the minute:
// "-0:30" gives 30, "-1:00" gives nothing. Spaces are not trimmed, and a number too large to read
// is refused.
TEST(ClockMinutes, ReadsOnlyHourAndMinuteTexts) {
  const struct {
    const char *text;
    std::optional<int> minutes;
  } cases[] = {
      {"07:05", 425}, {"7:5", 425},         {"007:05", 425},      {"+7:05", 425},        {"-0:30", 30},
      {"0:00", 0},    {"23:59", 1439},      {"7::30", 450},       {":7:30", 450},        {"7:30:", 450},
      {"24:00", {}},  {"12:60", {}},        {"-1:00", {}},        {"0730", {}},          {"7:30:00", {}},
      {"", {}},       {" 7:30", {}},        {"7:30 ", {}},        {"7.30", {}},          {"+:30", {}},
      {"7:3a", {}},   {"99999999999999999999:00", {}},
  };
  for (const auto &c : cases) EXPECT_EQ(clockMinutes(QString::fromLatin1(c.text)), c.minutes) << c.text;
}

using namespace planning_test;

// The window text is bedtime first, then waking time, and it travels in configValue. The colour is
// set so that a test can see it come back as the plan's sleepColorHex.
UserHabit sleepHabit(int n, const QString &window) {
  UserHabit h = habit(n, QStringLiteral("Sleep"));
  h.verificationMethod.type = VerificationType::activity;
  h.configValue = window;
  h.color = QStringLiteral("#5E5CE6");
  return h;
}

// Block ids are the habit's uuid text. A brushing habit yields two blocks, told apart by the
// suffixes "-am" and "-pm"; other placed habits use the bare text.
QString idText(int n, const char *suffix = "") { return platform::json::uuidText(uuid(n)) + QLatin1String(suffix); }

// The result points into plan.blocks, so it is good only while that plan lives unchanged. It is
// null when no block has the id, which is why callers assert it before reading fields.
const IdealDayBlock *blockWithId(const IdealDayPlan &plan, const QString &id) {
  for (const IdealDayBlock &b : plan.blocks)
    if (b.id == id) return &b;
  return nullptr;
}

// Without a sleep habit the day runs from 07:00 (420) to 22:30 (1350). Work is present even with
// no habits, from 09:00 (540) for 480 minutes.
TEST(IdealDayPlan, EmptyHabitsGiveDefaultsAndOnlyWork) {
  const IdealDayPlan plan({});
  EXPECT_EQ(plan.wakeMinutes, 420);
  EXPECT_EQ(plan.bedMinutes, 1350);
  EXPECT_FALSE(plan.sleepHabitId);
  EXPECT_FALSE(plan.sleepColorHex);
  EXPECT_TRUE(plan.random.empty());
  ASSERT_EQ(plan.blocks.size(), 1u);
  // Aggregate initialisation follows the member order of IdealDayBlock, so reordering members
  // there means reordering these values. The empty second value is the habit id: the block belongs
  // to no habit.
  const IdealDayBlock work{"built-in-work", std::nullopt, "Work", "briefcase.fill", "#8E8E93", 540, 480, "built in"};
  EXPECT_EQ(plan.blocks[0], work);
}

// The first sleep window gives bed 30 and wake 420; the later 21:00 window changes neither. Both
// sleep habits still stay out of the blocks and the random list.
TEST(IdealDayPlan, FirstSleepWindowSetsTimesAndNoWindowHabitIsPlaced) {
  const IdealDayPlan plan({habit(1, "Read"), sleepHabit(2, "00:30-07:00"), sleepHabit(3, "21:00-05:00"),
                           habit(4, "Brush teeth")});
  EXPECT_EQ(plan.wakeMinutes, 420);
  EXPECT_EQ(plan.bedMinutes, 30);
  EXPECT_EQ(plan.sleepHabitId, uuid(2));
  EXPECT_EQ(plan.sleepColorHex, QStringLiteral("#5E5CE6"));
  for (const IdealDayBlock &b : plan.blocks) EXPECT_TRUE(b.habitId != uuid(2) && b.habitId != uuid(3)) << b.id.toStdString();
  ASSERT_EQ(plan.random.size(), 1u);
  EXPECT_EQ(plan.random[0].id, uuid(1));
  EXPECT_FALSE(plan.random[0].durationMinutes);
  // Bedtime after midnight: the before-bed block moves into the next day.
  const IdealDayBlock *am = blockWithId(plan, idText(4, "-am"));
  const IdealDayBlock *pm = blockWithId(plan, idText(4, "-pm"));
  ASSERT_TRUE(am && pm);
  // Ten minutes after waking: 420 + 10. The evening block starts 15 minutes before bed, here 30 +
  // 1440 - 15 = 1455.
  EXPECT_EQ(am->startMinutes, 430);
  EXPECT_EQ(am->note, "after waking");
  EXPECT_EQ(pm->startMinutes, 1455);
  EXPECT_EQ(pm->note, "before bed");
  // Sorting uses the start as stored, not its remainder within the day, so 1455 comes last instead
  // of near midnight's 15.
  EXPECT_EQ(plan.blocks.back().id, idText(4, "-pm"));
}

// Bed gains a day when it is not later than wake, and equality counts too: 07:00-07:00 gives 420 +
// 1440 - 15 = 1845. With bed 1350 after wake 420 there is no shift, giving 1335. bedMinutes itself
// stays unshifted. The habit's name also shows that the tooth match ignores case and finds the
// word inside a longer name.
TEST(IdealDayPlan, BeforeBedShiftFollowsWakeAndBedOrder) {
  const struct {
    const char *window;
    int bed, pm;
  } cases[] = {{"22:30-07:00", 1350, 1335}, {"07:00-07:00", 420, 1845}, {"01:00-09:00", 60, 1485}};
  for (const auto &c : cases) {
    const IdealDayPlan plan({sleepHabit(1, c.window), habit(2, "Floss and TOOTH care")});
    EXPECT_EQ(plan.bedMinutes, c.bed) << c.window;
    const IdealDayBlock *pm = blockWithId(plan, idText(2, "-pm"));
    ASSERT_TRUE(pm) << c.window;
    EXPECT_EQ(pm->startMinutes, c.pm) << c.window;
  }
}

TEST(IdealDayPlan, PlacementChoiceAndKindDefaults) {
  UserHabit screen = habit(3, "Phone break");
  screen.screenTimeConfig = ScreenTimeConfig{};
  screen.screenTimeConfig->dailyLimitSeconds = 5400;
  UserHabit shortScreen = habit(4, "Phone short");
  shortScreen.screenTimeConfig = ScreenTimeConfig{};
  // Seconds are divided by 60 and cut down, so 59 gives a length of 0 and not the 60-minute
  // default that the screen-time habit without a limit receives.
  shortScreen.screenTimeConfig->dailyLimitSeconds = 59;
  UserHabit typed = habit(5, "Limit apps");
  typed.verificationMethod.type = VerificationType::screenTime;
  UserHabit meditate = habit(6, "Meditate");
  meditate.meditationMinutes = 12;
  meditate.meditationTimeOfDay = QStringLiteral("6:45");
  UserHabit stretch = habit(7, "Stretch", QStringLiteral("18:00"));
  stretch.configValue = QStringLiteral("20 min");
  UserHabit bare = habit(8, "Walk", QStringLiteral("19:00"));
  // A number without its unit is not read as a duration, so this block falls back to 30 minutes,
  // while "20 min" gives 20.
  bare.configValue = QStringLiteral("20");
  UserHabit randomWithMinutes = habit(9, "Yoga", QStringLiteral("random"));
  randomWithMinutes.configValue = QStringLiteral("20 min");

  const IdealDayPlan plan({habit(1, "Brush", QStringLiteral("random")), habit(2, "Brush teeth", QStringLiteral("RANDOM")),
                           screen, shortScreen, typed, meditate, stretch, bare, randomWithMinutes,
                           habit(10, "Brush hair", QStringLiteral("24:00")), habit(11, "Teeth", QStringLiteral("7.30")),
                           habit(12, "Tooth", QStringLiteral("07:30 "))});
  // A stored choice of random wins over the brushing default; capitals are no choice.
  ASSERT_EQ(plan.random.size(), 2u);
  EXPECT_EQ(plan.random[0].id, uuid(1));
  EXPECT_EQ(plan.random[1].id, uuid(9));
  EXPECT_EQ(plan.random[1].durationMinutes, 20);
  // "RANDOM", "24:00", "7.30" and "07:30 " are neither the exact word nor a readable time, so
  // these habits get the two brushing blocks as if nothing had been stored.
  for (int n : {2, 10, 11, 12}) {
    EXPECT_TRUE(blockWithId(plan, idText(n, "-am"))) << n;
    EXPECT_TRUE(blockWithId(plan, idText(n, "-pm"))) << n;
  }
  const struct {
    int n, start, length;
    const char *note;
  } blocks[] = {{3, 720, 90, "during work"}, {4, 720, 0, "during work"}, {5, 720, 60, "during work"},
                {6, 405, 12, ""},            {7, 1080, 20, ""},           {8, 1140, 30, ""}};
  for (const auto &b : blocks) {
    const IdealDayBlock *found = blockWithId(plan, idText(b.n));
    ASSERT_TRUE(found) << b.n;
    EXPECT_EQ(found->startMinutes, b.start) << b.n;
    EXPECT_EQ(found->durationMinutes, b.length) << b.n;
    EXPECT_EQ(found->note, QLatin1String(b.note)) << b.n;
    EXPECT_EQ(found->habitId, uuid(b.n));
  }
  for (size_t i = 1; i < plan.blocks.size(); ++i)
    EXPECT_LE(plan.blocks[i - 1].startMinutes, plan.blocks[i].startMinutes);
}

// All starts are 540, as "9:0" reads like "09:00". Names compare by character code, so capitals
// precede small letters: Reading, Work, journal. The two Readings tie completely and keep their
// input order, which needs a stable sort. The habit without an id appears in neither list.
TEST(IdealDayPlan, EqualStartsSortByNameThenKeepOrder) {
  UserHabit noId = habit(9, "Ghost", QStringLiteral("09:00"));
  noId.id.reset();
  const IdealDayPlan plan({habit(1, "journal", QStringLiteral("09:00")), habit(2, "Reading", QStringLiteral("09:00")),
                           habit(3, "Reading", QStringLiteral("9:0")), noId});
  std::vector<QString> ids;
  for (const IdealDayBlock &b : plan.blocks) ids.push_back(b.id);
  EXPECT_EQ(ids, (std::vector<QString>{idText(2), idText(3), "built-in-work", idText(1)}));
  EXPECT_TRUE(plan.random.empty());
  EXPECT_EQ(plan, IdealDayPlan({habit(1, "journal", QStringLiteral("09:00")), habit(2, "Reading", QStringLiteral("09:00")),
                                habit(3, "Reading", QStringLiteral("9:0")), noId}));
}

}  // namespace
}  // namespace vantry
