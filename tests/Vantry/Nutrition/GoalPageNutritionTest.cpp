// What the habit goal page shows of nutrition: a diet habit's meals today from
// the diet log, and a supplement habit's checklist whose add row opens the picker.
#include "NutritionTestSupport.h"

#include "Habits/Screens/HabitGoalVerificationPage.h"

#include "platform/ui/Navigation.h"

#include <gtest/gtest.h>

using namespace vantry;
using namespace vantry::testing;

namespace {

// Opens the goal page for one habit and checks the nutrition part it shows for that habit. The
// diet line follows the meal store while the page is open, and the supplement rows write back to
// the stored habit. The habit has to be set before the page is built, since the page is given only
// its id.
class GoalPageNutritionTest : public NutritionTest {
 protected:
  // The navigation stack gives the page somewhere to push the diet log and the picker.
  static ui::View page(const std::optional<QUuid> &id) {
    return ui::NavigationStack(HabitGoalVerificationPage{{}, id, std::nullopt, false, {}, std::nullopt});
  }
};

TEST_F(GoalPageNutritionTest, ADietHabitReadsTodaysMealsFromTheLog) {
  const UserHabit diet = makeHabit(QStringLiteral("Diet"), VerificationType::manual, QStringLiteral("Log my meals"));
  setHabits({diet});
  ui::testing::Harness h(page(diet.id), QSizeF(430, 932));
  h.advance(0.5);
  EXPECT_EQ(textOf(h, QStringLiteral("habit-diet-today")), QStringLiteral("Nothing logged yet"));

  // Nobody is signed in, so the meals go to the guest list. This one is 86400 seconds, a full day,
  // old, and its 900 kcal must stay out of the line: 420 first, then 420 + 300 = 720.
  store().addMeal(meal(QStringLiteral("Yesterday"), testNow().addingTimeInterval(-86400), 900), QString());
  store().addMeal(meal(QStringLiteral("Salad"), testNow(), 420), QString());
  h.advance(0.2);
  EXPECT_EQ(textOf(h, QStringLiteral("habit-diet-today")), QStringLiteral("1 meal, 420 kcal today"));
  store().addMeal(meal(QStringLiteral("Soup"), testNow(), 300), QString());
  h.advance(0.2);
  EXPECT_EQ(textOf(h, QStringLiteral("habit-diet-today")), QStringLiteral("2 meals, 720 kcal today"));

  h.tap(h.find(QStringLiteral("habit-diet-log")));
  // Lets the push finish before the new page is searched.
  h.advance(1);
  EXPECT_TRUE(h.find(QStringLiteral("diet-save")));
}

TEST_F(GoalPageNutritionTest, ASupplementHabitShowsItsChecklistAndTheAddRowOpensThePicker) {
  const UserHabit pills = makeHabit(QStringLiteral("Supplements"), VerificationType::manual, QStringLiteral("Zinc, Iron"));
  setHabits({pills});
  ui::testing::Harness h(page(pills.id), QSizeF(430, 932));
  h.advance(0.5);
  ASSERT_TRUE(h.find(QStringLiteral("supplement-row-Zinc")));
  h.tap(h.find(QStringLiteral("supplement-row-Zinc")));
  // Read from the stored habit and not from the row, so the tap must have been saved.
  EXPECT_EQ(stored(pills).supplementsTakenToday(), std::vector<QString>{QStringLiteral("Zinc")});

  h.tap(h.find(QStringLiteral("supplement-add")));
  h.advance(1);
  // Creatine isn't among the habit's own Zinc and Iron, so finding it shows that the picker is
  // open.
  EXPECT_TRUE(h.find(QStringLiteral("supplement-option-Creatine")));
}

}  // namespace
