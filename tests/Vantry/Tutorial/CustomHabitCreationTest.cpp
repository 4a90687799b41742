/*
 * Checks the page that creates a custom habit, first through its static rules for names, the
 * submit button and the stored goal text, then by typing and tapping in a harness. Both harness
 * tests take their view from Flow, which counts the finish callbacks, and read the result back
 * from the controller's habit list. One route adds the habit on the first submit; the other leads
 * through the step goal page and adds it only there.
 */
#include "TutorialTestSupport.h"

#include "Habits/Screens/CustomHabitCreationView.h"

#include "platform/ui/Navigation.h"
#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

#include <memory>

namespace vantry::testing {
namespace {

using CustomHabitTest = TutorialTest;

TEST_F(CustomHabitTest, NamesDescriptionsAndWaterAmounts) {
  const std::vector<UserHabit> habits = {makeHabit(QStringLiteral("Read")), makeHabit(QStringLiteral("Walk "))};
  struct Rule {
    const char *name;
    const char *description;
    bool duplicate;
    bool disabled;
  };
  // The typed name is trimmed and compared without case, so "  read  " meets "Read". The stored
  // name is taken as it is: "Walk" does not meet "Walk " with its trailing space. A blank name or
  // a blank description disables the button too.
  for (const Rule &r : std::vector<Rule>{{"  read  ", "20 pages", true, true},
                                         {"Walk", "a lap", false, false},
                                         {"Stretch", "   ", false, true},
                                         {"   ", "ten minutes", false, true},
                                         {" Stretch ", "ten minutes", false, false}}) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(CustomHabitCreationView::nameIsDuplicate(r.name, habits), r.duplicate);
    EXPECT_EQ(CustomHabitCreationView::isCreateDisabled(r.name, r.description, habits), r.disabled);
  }
  struct Water {
    const char *name;
    const char *description;
    const char *config;
  };
  // Only a water habit's amount is turned into litres: 500 ml gives 0.5 L, and 1234 ml comes out
  // with two decimals. Text that is no volume stays as typed, and under "Tea time" the amount is
  // merely trimmed.
  for (const Water &w : std::vector<Water>{{"Drink water", "2 l", "2 L"},
                                           {"Drink water", "500 ml", "0.5 L"},
                                           {"Hydrate", "1234 ml", "1.23 L"},
                                           {"Drink water", "8 glasses", "8 glasses"},
                                           {"Tea time", " 500 ml ", "500 ml"}}) {
    SCOPED_TRACE(w.description);
    EXPECT_EQ(CustomHabitCreationView::configValueFor(w.name, w.description), QString::fromUtf8(w.config));
  }
}

struct Flow {
  // Shared, because the callback travels with the view and must raise the same count the test
  // reads.
  std::shared_ptr<int> finished = std::make_shared<int>(0);
  CustomHabitCreationView view() const {
    const std::shared_ptr<int> count = finished;
    return CustomHabitCreationView{{}, [count] { ++*count; }};
  }
};

TEST_F(CustomHabitTest, CameraHabitIsAddedAtOnce) {
  setHabits({makeHabit(QStringLiteral("Read"))});
  const Flow flow;
  ui::testing::Harness h(ui::NavigationStack(flow.view()), {430, 1400});
  h.advance(0.5);
  EXPECT_FALSE(h.find("custom-submit").isEnabled());
  h.tap(h.find("custom-name"));
  h.type("  READ ");
  h.advance(0.1);
  EXPECT_TRUE(h.find("custom-duplicate").exists());
  // Selects the whole field, so the next text replaces the duplicate name instead of being added
  // to it.
  h.key(Qt::Key_A, Qt::ControlModifier);
  h.type(" Stretch ");
  h.tap(h.find("custom-description"));
  h.type("Ten minutes of stretching");
  h.advance(0.3);
  EXPECT_FALSE(h.find("custom-duplicate").exists());
  EXPECT_EQ(h.find("custom-submit").label(), QStringLiteral("Create Habit"));
  EXPECT_TRUE(matchesReference(h, "custom-habit"));
  h.writeArtifact("custom-habit", 2);

  h.tap(h.find("custom-submit"));
  EXPECT_EQ(*flow.finished, 1);
  ASSERT_EQ(controller().habits().size(), 2u);
  const auto &list = controller().habits();
  // Looked up by name, since the list's order is not the point here; the match also shows that "
  // Stretch " was stored trimmed.
  const auto added = std::find_if(list.begin(), list.end(), [](const UserHabit &u) { return u.templateName == "Stretch"; });
  ASSERT_NE(added, list.end());
  EXPECT_EQ(added->configValue, QStringLiteral("Ten minutes of stretching"));
  EXPECT_EQ(added->verificationMethods.size(), 1u);
  EXPECT_EQ(added->verificationMethod.type, VerificationType::video);
}

TEST_F(CustomHabitTest, StepHabitFinishesOnceThroughThePicker) {
  const Flow flow;
  ui::testing::Harness h(ui::NavigationStack(flow.view()), {430, 1400});
  h.advance(0.5);
  h.tap(h.find("custom-name"));
  h.type("Walk the dog");
  h.tap(h.find("custom-description"));
  h.type("Around the park");
  h.tap(h.find("method-Walk X steps"));
  h.advance(0.2);
  EXPECT_EQ(h.find("custom-submit").label(), QStringLiteral("Next"));
  h.tap(h.find("custom-submit"));
  h.advance(1);
  ASSERT_TRUE(h.find("step-goal-value").exists());
  // Next has only opened the goal page; leaving it there would add nothing.
  EXPECT_TRUE(controller().habits().empty());

  // Two presses of Start Habit: one habit, one finish.
  const ui::testing::Element start = h.findLabel("Start Habit");
  h.tap(start);
  h.tap(start);
  h.advance(1);
  EXPECT_EQ(*flow.finished, 1);
  ASSERT_EQ(controller().habits().size(), 1u);
  const UserHabit &added = controller().habits().front();
  // The picker was not touched, so this is its starting value.
  EXPECT_EQ(added.stepGoal, 500);
  ASSERT_EQ(added.verificationMethods.size(), 1u);
  EXPECT_EQ(added.verificationMethods.front().name, QStringLiteral("Walk X steps"));
}

}  // namespace
}  // namespace vantry::testing
