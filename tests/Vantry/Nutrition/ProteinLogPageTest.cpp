// The protein page hosted headless: the goal and its fallbacks, the progress
// fraction, the quick and custom amounts and the failure line a store that
// takes nothing leaves, and a habit's protein left as it was on opening.
#include "NutritionTestSupport.h"

#include "Health/Screens/ProteinLogPage.h"

#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

using namespace vantry;
using namespace vantry::testing;
using vantry_testing::matchesReference;

namespace {

// The exact line expected after both the quick and the custom add.
const QString kFailure = QStringLiteral("Not stored: this computer has no health store.");

class ProteinLogPageTest : public NutritionTest {
 protected:
  // The goal is free text in the habit's config value. The 80 g already logged give the tests a
  // value that would visibly change if the page wrote to the habit.
  static UserHabit proteinHabit(const QString &goal, qint64 today = 80) {
    UserHabit h = makeHabit(QStringLiteral("Eat Protein"), VerificationType::protein, goal);
    h.color = QStringLiteral("4A7C59");
    h.todayProteinGrams = today;
    return h;
  }
};

// A goalText of nullopt means there is no habit at all, which is a different case from a habit
// whose text holds no number.
struct GoalCase {
  const char *name;
  std::optional<QString> goalText;
  QString shown;
};

TEST_F(ProteinLogPageTest, TheGoalComesFromTheProteinHabitOr150) {
  // The fallback of 150 applies when no number can be found. "0.4" does hold a number, so it is
  // kept and cut to its whole part, 0, instead of being replaced by 150.
  const std::vector<GoalCase> cases{{"no protein habit", std::nullopt, QStringLiteral("of 150 g today")},
                                    {"a number and a unit", QStringLiteral("120 g protein"), QStringLiteral("of 120 g today")},
                                    {"no number", QStringLiteral("lots"), QStringLiteral("of 150 g today")},
                                    {"below one", QStringLiteral("0.4"), QStringLiteral("of 0 g today")}};
  for (const GoalCase &c : cases) {
    SCOPED_TRACE(c.name);
    // The habits are set before the page is built, so its first pass already sees this round's
    // goal.
    setHabits(c.goalText ? std::vector<UserHabit>{proteinHabit(*c.goalText)} : std::vector<UserHabit>{});
    ui::testing::Harness h(ProteinLogPage{}, {480, 900});
    EXPECT_TRUE(h.findText(c.shown));
  }
}

TEST_F(ProteinLogPageTest, ProgressIsTheTotalOverTheGoalWithinZeroAndOne) {
  // 90 / 120 gives 0.75, and 200 / 120 would be about 1.67 but is capped at 1. A goal of 0, which
  // the page can reach from "0.4", gives 0 instead of a division by zero, and a missing total
  // counts as nothing eaten.
  EXPECT_DOUBLE_EQ(ProteinLogPage::progressFraction(90, 120), 0.75);
  EXPECT_DOUBLE_EQ(ProteinLogPage::progressFraction(200, 120), 1.0);
  EXPECT_DOUBLE_EQ(ProteinLogPage::progressFraction(50, 0), 0.0);
  EXPECT_DOUBLE_EQ(ProteinLogPage::progressFraction(std::nullopt, 120), 0.0);
}

TEST_F(ProteinLogPageTest, OpeningWithoutAReadingLeavesEveryHabitsProteinAsItWas) {
  const UserHabit habit = proteinHabit(QStringLiteral("120 g"), 80);
  setHabits({habit});
  ui::testing::Harness h(ProteinLogPage{}, {480, 900});
  h.advance(0.1);
  // A missing reading shows as a dash, not as 0, so the user can tell "unknown" from "none".
  EXPECT_EQ(textOf(h, QStringLiteral("protein-today-total")), QStringLiteral("\u2014"));
  // The stored 80 g must survive: taking the missing reading for a zero would wipe protein that
  // was already logged.
  EXPECT_EQ(stored(habit).todayProteinGrams, std::optional<qint64>(80));
  EXPECT_FALSE(stored(habit).isCompletedToday);
}

TEST_F(ProteinLogPageTest, EveryAddEndsWithTheFailureLineAndChangesNothing) {
  const UserHabit habit = proteinHabit(QStringLiteral("120 g"), 80);
  setHabits({habit});
  ui::testing::Harness h(ProteinLogPage{}, {480, 1000});
  // No status line exists until an add has been tried.
  EXPECT_FALSE(h.find(QStringLiteral("protein-log-status")));

  h.tap(h.find(QStringLiteral("protein-add-25")));
  EXPECT_EQ(textOf(h, QStringLiteral("protein-log-status")), kFailure);

  h.tap(h.find(QStringLiteral("protein-another-amount")));
  h.advance(0.3);
  // The custom amount starts at 30 g and moves in steps of 5.
  EXPECT_EQ(textOf(h, QStringLiteral("protein-custom-grams")), QStringLiteral("30"));
  h.tap(h.find(QStringLiteral("protein-custom-minus")));
  EXPECT_EQ(textOf(h, QStringLiteral("protein-custom-grams")), QStringLiteral("25"));
  // Six steps down from 25 pass 20, 15, 10 and 5. The fifth would reach 0 and stops at the lower
  // bound of 1, where the sixth leaves it.
  for (int i = 0; i < 6; ++i) h.tap(h.find(QStringLiteral("protein-custom-minus")));
  EXPECT_EQ(textOf(h, QStringLiteral("protein-custom-grams")), QStringLiteral("1"));
  h.tap(h.find(QStringLiteral("protein-custom-plus")));
  // A step adds 5 to the current value without snapping to multiples of 5, so 1 becomes 6.
  EXPECT_EQ(textOf(h, QStringLiteral("protein-custom-grams")), QStringLiteral("6"));
  // From 6, 58 steps reach 296 and the next stops at the upper bound of 300. The remaining taps
  // must not move it, whereas unbounded steps would end at 356.
  for (int i = 0; i < 70; ++i) h.tap(h.find(QStringLiteral("protein-custom-plus")));
  EXPECT_EQ(textOf(h, QStringLiteral("protein-custom-grams")), QStringLiteral("300"));

  h.tap(h.find(QStringLiteral("protein-add-custom")));
  EXPECT_EQ(textOf(h, QStringLiteral("protein-log-status")), kFailure);
  // A failed add keeps the chosen amount, so the user need not dial it in again.
  EXPECT_EQ(textOf(h, QStringLiteral("protein-custom-grams")), QStringLiteral("300"));
  EXPECT_EQ(textOf(h, QStringLiteral("protein-today-total")), QStringLiteral("\u2014"));
  // Neither failed add may reach the habit, or it would count protein that was never stored.
  EXPECT_EQ(stored(habit).todayProteinGrams, std::optional<qint64>(80));
  h.advance(0.5);
  EXPECT_TRUE(matchesReference(h, "protein-log-failed"));
}

TEST_F(ProteinLogPageTest, WithoutAProteinHabitTheAccentIsTheDefault) {
  setHabits({});
  ui::testing::Harness h(ProteinLogPage{}, {480, 900});
  h.advance(0.1);
  // The accent colour is checked through the picture alone; no other expectation here looks at it.
  EXPECT_TRUE(matchesReference(h, "protein-log-no-habit"));
}

}  // namespace
