/*
 * Checks the step goal page: the arithmetic of its two buttons and, in a harness, how buttons,
 * chips and Start Habit share one goal value. Buttons move the goal by a hundred, and a chip is
 * marked only while the goal equals its number. Confirmed goals are collected through onComplete.
 */
#include "TutorialTestSupport.h"

#include "Habits/Screens/StepGoalView.h"

#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

#include <memory>

namespace vantry::testing {
namespace {

using StepGoalTest = TutorialTest;

TEST_F(StepGoalTest, TheGoalMovesInHundredsWithinItsBounds) {
  struct Case {
    qint64 from, fewer, more;
  };
  // At either end the goal stays put: fewer than 100 is still 100, more than 10000 still 10000.
  for (const Case c : std::vector<Case>{{100, 100, 200}, {200, 100, 300}, {9900, 9800, 10000}, {10000, 9900, 10000}}) {
    SCOPED_TRACE(c.from);
    EXPECT_EQ(StepGoalView::fewer(c.from), c.fewer);
    EXPECT_EQ(StepGoalView::more(c.from), c.more);
  }
}

TEST_F(StepGoalTest, ButtonsChipsAndStart) {
  auto goals = std::make_shared<std::vector<qint64>>();
  StepGoalView view;
  view.templ.color = QStringLiteral("#3D6C44");
  view.onComplete = [goals](qint64 g) { goals->push_back(g); };
  ui::testing::Harness h(view, {430, 900});
  const auto value = [&h] { return h.find("step-goal-value").label(); };
  // The large value can read "500" just like a chip, so the label alone is not enough and the
  // selected trait must be set too.
  const auto chipSelected = [&h](const char *text) {
    const QString label = QString::fromLatin1(text);
    return !h.findAll([&label](const ui::testing::Element &e) {
               return e.label() == label && (e.traits() & std::uint32_t(ui::AccessibilityTrait::selected)) != 0;
             }).empty();
  };

  EXPECT_EQ(value(), QStringLiteral("500"));
  EXPECT_TRUE(chipSelected("500"));
  EXPECT_TRUE(matchesReference(h, "step-goal"));
  h.writeArtifact("step-goal", 2);

  h.tap(h.findLabel("More steps"));
  EXPECT_EQ(value(), QStringLiteral("600"));
  EXPECT_FALSE(chipSelected("200") || chipSelected("500") || chipSelected("1000"));

  h.tap(h.findLabel("1000"));
  EXPECT_TRUE(chipSelected("1000"));
  // The buttons count on from the chip's value.
  h.tap(h.findLabel("Fewer steps"));
  EXPECT_EQ(value(), QStringLiteral("900"));
  EXPECT_FALSE(chipSelected("1000"));

  // Start Habit hands the goal over each time; the page stays.
  h.tap(h.findLabel("Start Habit"));
  h.tap(h.findLabel("Start Habit"));
  EXPECT_EQ(*goals, (std::vector<qint64>{900, 900}));
  EXPECT_TRUE(h.find("step-goal-value").exists());
}

}  // namespace
}  // namespace vantry::testing
