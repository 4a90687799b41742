#include "ShellHomeTest.h"

#include "Developer/QAUITour.h"
#include "Habits/HabitController.h"
#include "Shell/MainTabView.h"
#include "Kit/RecorderLaunchRequest.h"
#include "Kit/TabSelectionRequest.h"

#include "platform/ui/Testing.h"
#include "support/ClayStills.h"
#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

using namespace vantry;

namespace {
class MainTabViewTest : public ::testing::Test {
 protected:
  MainTabViewTest() {
    TabSelectionRequest::resetSharedForTesting();
    RecorderLaunchRequest::resetSharedForTesting();
    QAUITour::resetSharedForTesting();
    HabitController::shared().habits = {};
  }
  void SetUp() override { ASSERT_TRUE(vantry_test::loadAllClayStills()); }
};
}  // namespace

TEST_F(MainTabViewTest, RecordSelectsHabitsAndAsksForTheRecorderWithTheReturnTab) {
  struct Row {
    const char *name;
    int from;
    std::optional<int> returnTab;
  };
  for (const Row &row : std::vector<Row>{{"from friends", 1, 1}, {"from habits", 0, std::nullopt}, {"from account", 4, 4}}) {
    SCOPED_TRACE(row.name);
    RecorderLaunchRequest::resetSharedForTesting();
    int selection = row.from;
    const ui::Binding<int> base([&] { return selection; }, [&](const int &v) { selection = v; });
    MainTabView::selectTab(8, base);
    EXPECT_EQ(selection, 0);
    EXPECT_TRUE(RecorderLaunchRequest::shared().isPending());
    EXPECT_EQ(RecorderLaunchRequest::shared().returnTab(), row.returnTab);
    EXPECT_EQ(RecorderLaunchRequest::shared().requestCount(), 1);
    MainTabView::selectTab(3, base);  // a number no tab carries is still written
    EXPECT_EQ(selection, 3);
  }
}

TEST_F(MainTabViewTest, TabRequestsAndTheTabBarMoveTheSelection) {
  ui::testing::Harness h(MainTabView{}, {860, 900});
  h.update();
  ASSERT_TRUE(h.find("tab-friends").exists());
  EXPECT_FALSE(h.find("tab-habits").isHidden());

  TabSelectionRequest::shared().select(1);
  h.update();
  h.update();
  // The Friends page is the visible one now; the hidden Habits page (its
  // onboarding list) still exists.
  ASSERT_TRUE(h.find("friends-contracts-card").exists());
  EXPECT_FALSE(h.find("friends-contracts-card").isHidden());
  EXPECT_GE(h.findAllIdentified(QStringLiteral("habit-selection")).size(), 1u);
  for (const auto &e : h.findAllIdentified(QStringLiteral("habit-selection"))) EXPECT_TRUE(e.isHidden());

  TabSelectionRequest::shared().select(8);  // a request for Record opens the recorder like the item
  h.update();
  h.update();
  EXPECT_EQ(RecorderLaunchRequest::shared().requestCount(), 1);
  EXPECT_EQ(RecorderLaunchRequest::shared().returnTab(), 1);
}

TEST_F(MainTabViewTest, WhileTheTourRunsRequestsMoveTheToursSelection) {
  QAUITour::shared().isRunning = true;
  ui::testing::Harness h(MainTabView{}, {860, 900});
  h.update();
  TabSelectionRequest::shared().select(4);
  h.update();
  h.update();
  EXPECT_EQ(QAUITour::shared().selectedTab(), 4);
  QAUITour::shared().isRunning = false;
}

TEST_F(MainTabViewTest, RendersTheContainer) {
  // The template list shows its clay icons once their stills have landed.
  ASSERT_TRUE(vantry_test::loadAllClayStills());
  const FixedClock clock;
  ui::testing::Harness h(MainTabView{}, {860, 900});
  h.advance(1);
  EXPECT_TRUE(matchesReference(h, "main-tab-view"));
}

namespace {
using vantry::testing::makeHabit;

using MainTabViewHomeTest = vantry::testing::ShellHomeTest;
}  // namespace

TEST_F(MainTabViewHomeTest, RecordOverAHabitsPushedPageShowsTheRecorderAndClosingItShowsThatPageAgain) {
  const UserHabit reading = makeHabit(QStringLiteral("Reading"));
  setHabits({reading});
  ui::testing::Harness h(MainTabView{}, {860, 900});
  h.advance(1.0);
  HabitOpenRequest::shared().request(*reading.id);
  h.advance(0.5);
  const QString habitPageText = QStringLiteral("How long do you want to read each day?");
  ASSERT_TRUE(h.findText(habitPageText).exists()) << "the habit's page is pushed on the Habits tab";

  h.tap(h.find("tab-record"));
  h.advance(0.5);
  ASSERT_TRUE(h.find("recorder-consent-accept").exists()) << "a first visit asks for consent";
  h.tap(h.find("recorder-consent-accept"));
  h.advance(0.5);
  EXPECT_FALSE(h.find("recorder-consent-accept").exists());
  EXPECT_TRUE(h.find("recorder-history").exists()) << "the recorder lies above the habit's page";
  EXPECT_FALSE(h.find("recorder-history").isHidden());
  EXPECT_FALSE(h.findText(habitPageText).exists());
  EXPECT_FALSE(h.find("nav-back").exists()) << "no floating back button over the recorder's history button";

  h.tap(h.find("recorder-close"));
  h.advance(0.5);
  EXPECT_FALSE(h.find("recorder-history").exists());
  EXPECT_TRUE(h.findText(habitPageText).exists()) << "the Habits tab shows what was there";
  EXPECT_TRUE(h.find("nav-back").exists());
}

// A click on the tab already shown goes back to its first page, whichever way
// the page above was pushed; the tutorial, started from Account, starts on the
// habits grid even with a habit left open, so its first tap target is there.
TEST_F(MainTabViewHomeTest, TheShownTabGoesBackToItsFirstPageAndTheTutorialStartsThere) {
  const UserHabit reading = makeHabit(QStringLiteral("Reading"));
  setHabits({reading});
  ui::testing::Harness h(MainTabView{}, {860, 900});
  h.advance(1.0);
  const QString habitPageText = QStringLiteral("How long do you want to read each day?");

  HabitOpenRequest::shared().request(*reading.id);
  h.advance(0.5);
  ASSERT_TRUE(h.findText(habitPageText).exists());
  h.tap(h.find("tab-habits"));
  h.advance(0.5);
  EXPECT_FALSE(h.findText(habitPageText).exists()) << "the habit's page left";
  EXPECT_FALSE(h.find("nav-back").exists());

  h.tap(h.find("tab-friends"));
  h.advance(0.5);
  h.tap(h.find("friends-add"));
  h.advance(0.5);
  ASSERT_TRUE(h.find("friends-add-email").exists());
  h.tap(h.find("tab-friends"));
  h.advance(0.5);
  EXPECT_FALSE(h.find("friends-add-email").exists()) << "Add Friend left";
  EXPECT_FALSE(h.find("friends-add").isHidden()) << "the Friends page shows";

  h.tap(h.find("tab-habits"));
  h.advance(0.3);
  HabitOpenRequest::shared().request(*reading.id);
  h.advance(0.5);
  ASSERT_TRUE(h.findText(habitPageText).exists());
  h.tap(h.find("tab-account"));
  h.advance(0.5);
  h.tap(h.find("btn-tutorial"));
  h.advance(0.5);
  TutorialController &tour = TutorialController::shared();
  ASSERT_TRUE(tour.isRunning());
  EXPECT_FALSE(h.findText(habitPageText).exists()) << "the tour starts on the habits grid";
  while (tour.currentStep() && tour.currentStep()->id != QStringLiteral("open-habit")) tour.next();
  ASSERT_TRUE(tour.currentStep());
  h.advance(0.3);
  ASSERT_TRUE(tour.currentAnchorFrame()) << "the spotlight has its habit";
  h.tap(tour.currentAnchorFrame()->center());
  h.advance(0.5);
  EXPECT_TRUE(h.findText(habitPageText).exists()) << "the tap opened the habit";
  ASSERT_TRUE(tour.currentStep());
  EXPECT_EQ(tour.currentStep()->id, QStringLiteral("habit-page"));
  tour.finish();
}
