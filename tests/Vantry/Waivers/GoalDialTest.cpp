// The goal dial: its values, snapping, texts, the goal a value stands for,
// where a habit starts on it, and what committing a picked value does.
#include "Vantry/HabitController/HabitControllerTestSupport.h"

#include "Habits/HabitGoalDial.h"
#include "Habits/HabitPendingEditRules.h"

namespace vantry::testing {
namespace {

using K = HabitGoalDial::Kind;
// Shortens the table rows below.
HabitGoalDial dial(K kind) { return HabitGoalDial::of(kind); }

TEST(GoalDial, ValuesAndSnapping) {
  // The counts follow from range and step: water runs from 250 to 8000 ml by 250, which is 32
  // values, and protein from 20 to 400 g by 5, which is 380 / 5 + 1 = 77.
  const std::vector<std::tuple<K, size_t, qint64, qint64>> lists{
      {K::minutes, 120, 1, 120}, {K::daysPerWeek, 7, 1, 7}, {K::water, 32, 250, 8000},
      {K::steps, 100, 100, 10000}, {K::protein, 77, 20, 400}};
  for (const auto &[kind, count, first, last] : lists) {
    const std::vector<qint64> v = dial(kind).values();
    // Stops here on a wrong count, since front and back of an empty list would be undefined.
    ASSERT_EQ(v.size(), count);
    EXPECT_EQ(v.front(), first);
    EXPECT_EQ(v.back(), last);
  }
  // A value halfway between two steps goes to the lower one: 3050 to 3000 and 375 to 250, while
  // 3051 already goes up to 3100. Values outside the range go to its nearest end, so 0 steps
  // becomes 100.
  const std::vector<std::tuple<K, qint64, qint64>> snaps{
      {K::steps, 3050, 3000}, {K::steps, 3051, 3100}, {K::steps, 0, 100},     {K::steps, 99999, 10000},
      {K::water, 375, 250},   {K::protein, 152, 150}, {K::protein, 153, 155}, {K::minutes, 45, 45}};
  for (const auto &[kind, value, snapped] : snaps) EXPECT_EQ(dial(kind).snappedValue(value), snapped) << value;
}

TEST(GoalDial, TextsAndGoals) {
  struct Row {
    HabitGoalDial dial;
    qint64 value;
    const char *valueText, *label;
    HabitGoal goal;
  };
  // The singular is used at exactly one unit, which for water is 1000 ml. The dial shortens 3500
  // steps to "3.5k", but the goal text keeps the full number, since that text is what gets stored.
  // Minutes and steps are also carried as numbers in the goal; the other kinds have their text
  // alone.
  const std::vector<Row> rows{
      {HabitGoalDial::minutes(), 1, "1", "1 minute", {"1 min", 1, std::nullopt}},
      {HabitGoalDial::minutes(), 25, "25", "25 minutes", {"25 min", 25, std::nullopt}},
      {dial(K::daysPerWeek), 1, "1", "1 day a week", {"1 day/week", std::nullopt, std::nullopt}},
      {dial(K::daysPerWeek), 3, "3", "3 days a week", {"3 days/week", std::nullopt, std::nullopt}},
      {dial(K::water), 1000, "1", "1 liter", {"1 L", std::nullopt, std::nullopt}},
      {dial(K::water), 1250, "1.25", "1.25 liters", {"1.25 L", std::nullopt, std::nullopt}},
      {dial(K::water), 2500, "2.5", "2.5 liters", {"2.5 L", std::nullopt, std::nullopt}},
      {dial(K::steps), 800, "800", "800 steps", {"800 steps in 30 min", std::nullopt, 800}},
      {dial(K::steps), 3500, "3.5k", "3.5k steps", {"3500 steps in 30 min", std::nullopt, 3500}},
      {dial(K::protein), 150, "150", "150 grams", {"150 g", std::nullopt, std::nullopt}}};
  for (const Row &r : rows) {
    EXPECT_EQ(r.dial.valueText(r.value), r.valueText) << r.label;
    EXPECT_EQ(r.dial.labelText(r.value), r.label);
    EXPECT_EQ(r.dial.goal(r.value), r.goal) << r.label;
  }
}

TEST(GoalDial, InitialValues) {
  struct Row {
    HabitGoalDial dial;
    QString config;
    std::optional<qint64> minutes, steps;
    qint64 expected;
  };
  // A stored number wins over the text and is then held to the dial's range: 500 minutes opens at
  // 120 and 12000 steps at 10000. Halfway rounds up here, 150 steps to 200, unlike snappedValue.
  // Text that can't be read opens at 2000 ml, 150 g, 3000 steps or 10 minutes. A dial with fixed
  // minutes ignores the habit: minutes(200) gives 200 even though 20 is stored.
  const std::vector<Row> rows{
      {dial(K::water), "3.3 L", {}, {}, 3250},         {dial(K::water), "2 L", {}, {}, 2000},
      {dial(K::water), "64 oz", {}, {}, 2000},         {dial(K::water), "plenty", {}, {}, 2000},
      {dial(K::protein), "152 g", {}, {}, 150},        {dial(K::protein), "153 g", {}, {}, 155},
      {dial(K::protein), "lots", {}, {}, 150},         {dial(K::steps), "x", {}, 12000, 10000},
      {dial(K::steps), "x", {}, 149, 100},             {dial(K::steps), "x", {}, 150, 200},
      {dial(K::steps), "a brisk walk", {}, {}, 3000},  {dial(K::daysPerWeek), "0 days/week", {}, {}, 1},
      {dial(K::daysPerWeek), "1 day/week", {}, {}, 1}, {dial(K::daysPerWeek), "9 days/week", {}, {}, 7},
      {dial(K::daysPerWeek), "4 days/week", {}, {}, 4}, {HabitGoalDial::minutes(), "whenever", {}, {}, 10},
      {HabitGoalDial::minutes(), "x", 500, {}, 120},   {HabitGoalDial::minutes(200), "x", 20, {}, 200}};
  for (const Row &r : rows) {
    UserHabit h = makeHabit(QStringLiteral("Anything"), VerificationType::video, r.config);
    h.meditationMinutes = r.minutes;
    h.stepGoal = r.steps;
    EXPECT_EQ(r.dial.initialValue(h), r.expected) << r.config.toStdString();
  }
}

// Adds nothing to ControllerTest; the tests above need no controller and use plain TEST.
class GoalDialCommit : public ControllerTest {};

TEST_F(GoalDialCommit, TighterLandsLooserWaitsSameOrFixedDoNothing) {
  UserHabit water = makeHabit(QStringLiteral("Drink Water"), VerificationType::water, QStringLiteral("2 L"));
  UserHabit reading = makeHabit(QStringLiteral("Reading"), VerificationType::video, QStringLiteral("30 min"));
  reading.meditationMinutes = 30;
  setHabits({water, reading});
  // The commits below use this dial, so the test stops if the habit would be given another one.
  ASSERT_EQ(HabitGoalDial::forHabit(water, controller()), dial(K::water));
  EXPECT_EQ(HabitGoalDial::forHabit(makeHabit(QStringLiteral("Own habit")), controller()), std::nullopt);

  // The stored habit is fetched anew for each commit, because the one before may have changed its
  // goal or its waiting edits.
  commitDialValue(controller(), stored(water), dial(K::water), 2500);
  EXPECT_EQ(stored(water).configValue, "2.5 L") << "more water lands at once";
  commitDialValue(controller(), stored(water), dial(K::water), 1500);
  EXPECT_EQ(stored(water).configValue, "2.5 L");
  ASSERT_TRUE(pendingEdit(stored(water), HabitPendingEdit::Field::goal));
  EXPECT_EQ(pendingEdit(stored(water), HabitPendingEdit::Field::goal)->goal->configValue, "1.5 L");
  // The whole list of edits is kept for comparison, not just the goal text, so a second edit added
  // beside the first would show.
  const std::vector<HabitPendingEdit> waiting = stored(water).pendingEdits;
  commitDialValue(controller(), stored(water), dial(K::water), 1500);
  EXPECT_EQ(stored(water).pendingEdits, waiting) << "the value already asked for changes nothing";

  // 10 minutes would be a looser goal and would normally wait; with a fixed dial it doesn't even
  // leave a waiting edit.
  commitDialValue(controller(), stored(reading), HabitGoalDial::minutes(30), 10);
  EXPECT_EQ(stored(reading).configValue, "30 min");
  EXPECT_TRUE(stored(reading).pendingEdits.empty()) << "fixed minutes are never committed";
}

}  // namespace
}  // namespace vantry::testing
