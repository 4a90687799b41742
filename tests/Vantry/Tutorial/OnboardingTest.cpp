/*
 * Drives the list of habit templates in a harness, as the start of onboarding and as the page that
 * adds a habit, and checks its order, its entrance and what a choice does. Rows are found by the
 * id "template-" plus the template's name, with names taken from the ordered list itself. The last
 * test shows onboarding alone and waits for the intro to start by itself.
 */
#include "TutorialTestSupport.h"

#include "Habits/Screens/AddHabitView.h"
#include "Habits/Screens/HabitSelectionView.h"
#include "Planning/Screens/OnboardingFlow.h"

#include "Habits/HabitKinds.h"

#include "platform/ui/Environment.h"

#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

namespace vantry::testing {
namespace {

using OnboardingTest = TutorialTest;

// The reference points into the shared controller's list, so it holds only while that list is left
// alone. An unknown name throws, which fails the test at once.
const HabitTemplate &templateNamed(const QString &name) {
  for (const HabitTemplate &t : HabitController::shared().templates) {
    if (t.name == name) return t;
  }
  throw std::runtime_error("no such template");
}

TEST_F(OnboardingTest, TemplatesComeInCategoryOrder) {
  std::vector<QString> names;
  for (const HabitTemplate &t : AddHabitView::orderedTemplates()) names.push_back(t.name);
  ASSERT_EQ(names.size(), 12u);
  // The test that adds a habit picks its templates by these two positions.
  EXPECT_TRUE(isTechUseHabitName(names[0]));
  EXPECT_TRUE(isSleepHabitName(names[1]));
  // A template of kind "other" waits for no still.
  HabitTemplate other;
  other.name = QStringLiteral("Juggle");
  EXPECT_TRUE(HabitSelectionView::templateStillNames({other}).empty());
}

TEST_F(OnboardingTest, RowsCascadeInAtTheLatestAfterTheWait) {
  ui::testing::Harness h(OnboardingFlow{}, {430, 900});
  const std::vector<HabitTemplate> list = AddHabitView::orderedTemplates();
  const QString first = QStringLiteral("template-") + list.front().name;
  const QString last = QStringLiteral("template-") + list.back().name;
  ASSERT_TRUE(h.find(first).exists());
  // A point of the first row's card, left of its icon: the page colour while hidden.
  const QPointF probe = h.find(first).frame().topLeft() + QPointF(6, 30);
  // Renders afresh on each call, so one pixel can be compared before and after the clock moves.
  const auto shade = [&h, probe] { return h.render(1).pixelColor(probe.toPoint()).name(); };
  EXPECT_EQ(shade(), QStringLiteral("#c9c6bc"));
  // Every still has landed already, so the entrance starts at once.
  h.advance(0.5);
  EXPECT_EQ(shade(), QStringLiteral("#d6cfb8"));
  // The other rows follow the first one in, so the picture waits until the last has settled.
  h.advance(0.66 + 0.5);
  EXPECT_TRUE(matchesReference(h, "template-list"));
  h.writeArtifact("template-list", 2);
}

TEST_F(OnboardingTest, UsedTemplatesAreDisabledAndAChoiceAddsAndCloses) {
  const HabitTemplate &sleep = templateNamed(AddHabitView::orderedTemplates()[1].name);
  // A habit with the template's name is what marks the template as used.
  UserHabit existing = makeHabit(sleep.name, VerificationType::activity, QStringLiteral("22:30-07:00"));
  setHabits({existing});

  auto closed = std::make_shared<int>(0);
  const ui::View flow =
      ui::View(AddHabitView{}).environment<ui::DismissKey>(ui::DismissAction([closed] { ++*closed; }));
  ui::testing::Harness h(flow, {430, 900});
  h.advance(2);
  const QString usedId = QStringLiteral("template-") + sleep.name;
  EXPECT_FALSE(h.find(usedId).isEnabled());
  // A tap on a disabled row must neither add a habit nor close the page.
  h.tap(h.find(usedId));
  EXPECT_EQ(controller().habits().size(), 1u);
  EXPECT_EQ(*closed, 0);
  EXPECT_TRUE(matchesReference(h, "template-list-used"));
  h.writeArtifact("template-list-used", 2);

  const HabitTemplate chosen = AddHabitView::orderedTemplates()[0];
  h.tap(h.find(QStringLiteral("template-") + chosen.name));
  ASSERT_EQ(controller().habits().size(), 2u);
  EXPECT_EQ(*closed, 1);
  const std::vector<UserHabit> now = controller().habits();
  const auto found = std::find_if(now.begin(), now.end(), [&](const UserHabit &u) { return u.templateName == chosen.name; });
  ASSERT_NE(found, now.end());
  const UserHabit &added = *found;
  EXPECT_EQ(added.templateName, chosen.name);
  // The choice adds the habit at once, with the template's own defaults.
  EXPECT_EQ(added.configValue, chosen.defaultConfigValue());
  EXPECT_EQ(added.verificationMethod.type, chosen.defaultVerificationMethod().type);
}

TEST_F(OnboardingTest, TheIntroStartsFromOnboardingOnce) {
  ui::testing::Harness h(OnboardingFlow{}, {430, 900});
  // Just past the intro's wait; without habits it opens with pick-first and not with welcome.
  h.advance(1.3);
  EXPECT_EQ(currentId(), QStringLiteral("pick-first"));
}

}  // namespace
}  // namespace vantry::testing
