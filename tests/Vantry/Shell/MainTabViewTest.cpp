#include "Developer/QAUITour.h"
#include "Habits/HabitController.h"
#include "Shell/MainTabView.h"
#include "Kit/RecorderLaunchRequest.h"
#include "Kit/TabSelectionRequest.h"

#include "platform/ui/Testing.h"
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
  const FixedClock clock;
  ui::testing::Harness h(MainTabView{}, {860, 900});
  h.advance(1);
  EXPECT_TRUE(matchesReference(h, "main-tab-view"));
}
