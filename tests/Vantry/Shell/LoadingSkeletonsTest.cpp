#include "Habits/HabitController.h"
#include "Kit/HomeGrid.h"
#include "Kit/FriendPeriodRowSkeleton.h"
#include "Kit/HabitGridSkeleton.h"
#include "Shell/HabitsRestoringView.h"
#include "Kit/SkeletonBlob.h"
#include "Kit/VTPalette.h"

#include "platform/core/UserDefaults.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kit_skeletons_test {
using namespace vantry;

TEST(HomeGrid, ColumnSettingsClampAndPickMetrics) {
  struct Row {
    const char *name;
    int stored;
    bool hideLabels;
    HomeGrid expected;
  };
  const std::vector<Row> rows = {
      {"zero is one column", 0, false, {1, true, 168, 120, 17, 42}},
      {"negative is one column", -3, false, {1, true, 168, 120, 17, 42}},
      {"two", 2, false, {2, true, 148, 100, 17, 42}},
      {"three, labels hidden", 3, true, {3, false, 116, 78, 15, 38}},
      {"nine is four", 9, false, {4, true, 84, 58, 12, 30}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(HomeGrid::make(row.stored, row.hideLabels), row.expected);
  }
  platform::UserDefaults::standard().remove(QStringLiteral("habits.gridColumns"));
  platform::UserDefaults::standard().remove(QStringLiteral("habits.hideLabels"));
  EXPECT_EQ(HomeGrid::fromUserDefaults(), HomeGrid::make(2, false)) << "defaults when never set";
  platform::UserDefaults::standard().set(QStringLiteral("habits.gridColumns"), 3);
  platform::UserDefaults::standard().set(QStringLiteral("habits.hideLabels"), true);
  EXPECT_EQ(HomeGrid::fromUserDefaults(), HomeGrid::make(3, true));
  platform::UserDefaults::standard().remove(QStringLiteral("habits.gridColumns"));
  platform::UserDefaults::standard().remove(QStringLiteral("habits.hideLabels"));
}

TEST(SkeletonBlob, PulseIsARaisedCosineThatLeadsByIndex) {
  const double t = 1715779800.25;
  for (int i = 0; i < 50; ++i) {
    const double o = SkeletonBlob::opacity(i % 7, t + i * 0.037);
    EXPECT_GE(o, 0.07 - 1e-12);
    EXPECT_LE(o, 0.13 + 1e-12);
  }
  // A blob one index higher is 0.12 s ahead.
  EXPECT_NEAR(SkeletonBlob::opacity(4, t), SkeletonBlob::opacity(3, t + 0.12), 1e-7);
  EXPECT_NEAR(SkeletonBlob::phase(0, 0.0), 0.0, 1e-12);
  EXPECT_NEAR(SkeletonBlob::phase(0, 0.8), 1.0, 1e-12);
  EXPECT_NEAR(SkeletonBlob::phase(0, 1.6), 0.0, 1e-9);
  EXPECT_NEAR(SkeletonBlob::opacity(5, t), SkeletonBlob::opacity(5, t + 1.6), 1e-7) << "period 1.6 s";
}

TEST(SkeletonBlob, ReduceMotionDrawsASteadyFill) {
  platform::Clock::setFixed(platform::Date::fromUnixSeconds(1600000000.0));
  ui::testing::Harness h(SkeletonBlob(ui::Rectangle(), 0).frame(40, 40), {40, 40});
  h.host().setReduceMotion(true);
  h.update();
  const QImage a = h.render(1);
  h.advance(0.5);
  const QImage b = h.render(1);
  EXPECT_EQ(a, b);
  // Ink at 10 % over the white window.
  const QColor c = a.pixelColor(20, 20);
  EXPECT_NEAR(c.red(), 255 - 0.1 * (255 - 0x24), 1.5);

  h.host().setReduceMotion(false);
  h.update();
  const QImage c1 = h.render(1);
  const auto expectedRed = [] {
    return 255 - SkeletonBlob::opacity(0, platform::Date::now().timeIntervalSince1970()) * (255 - 0x24);
  };
  EXPECT_NEAR(c1.pixelColor(20, 20).red(), expectedRed(), 1.5);
  h.advance(0.4);
  EXPECT_NEAR(h.render(1).pixelColor(20, 20).red(), expectedRed(), 1.5) << "animated again, from the clock";
  EXPECT_NE(h.render(1), c1);
  platform::Clock::useSystem();
}

TEST(HabitGridSkeleton, CellHeights) {
  EXPECT_EQ(HabitGridSkeleton::cellHeight(HomeGrid::make(2, false)), 100 + 6 + 4 + 42);
  EXPECT_EQ(HabitGridSkeleton::cellHeight(HomeGrid::make(2, true)), 100 + 6);
  EXPECT_EQ(HabitGridSkeleton::cellHeight(HomeGrid::make(1, false)), 120 + 6) << "the list layout has no label row";
}

TEST(HabitGridSkeleton, ShortLastRowKeepsFullRowPositions) {
  const FixedClock clock;  // the blobs pulse with the clock
  const HomeGrid grid = HomeGrid::make(3, false);
  ui::testing::Harness h(ui::VStack({HabitGridSkeleton(7, grid), ui::Spacer()}), {420, 700});
  h.update();
  const auto skeleton = h.find("habits-skeleton");
  ASSERT_TRUE(skeleton);
  EXPECT_EQ(skeleton.label(), "Loading your habits");
  EXPECT_DOUBLE_EQ(skeleton.frame().width(), 420);
  // Three rows of cell height, 18 apart.
  EXPECT_NEAR(skeleton.frame().height(), 3 * HabitGridSkeleton::cellHeight(grid) + 2 * 18, 0.5);
  EXPECT_TRUE(matchesReference(h, "skeleton-grid-3"));
}

TEST(HabitGridSkeleton, CountZeroDrawsOneCell) {
  const HomeGrid grid = HomeGrid::make(2, false);
  ui::testing::Harness h(ui::VStack({HabitGridSkeleton(0, grid), ui::Spacer()}), {400, 400});
  h.update();
  EXPECT_NEAR(h.find("habits-skeleton").frame().height(), HabitGridSkeleton::cellHeight(grid), 0.5);
  ui::testing::Harness negative(ui::VStack({HabitGridSkeleton(-4, grid), ui::Spacer()}), {400, 400});
  negative.update();
  EXPECT_NEAR(negative.find("habits-skeleton").frame().height(), HabitGridSkeleton::cellHeight(grid), 0.5);
}

TEST(HabitGridSkeleton, ListLayoutRendering) {
  const FixedClock clock;
  ui::testing::Harness h(ui::VStack({HabitGridSkeleton(3, HomeGrid::make(1, false)), ui::Spacer()}), {420, 500});
  h.update();
  EXPECT_NEAR(h.find("habits-skeleton").frame().height(), 3 * 126 + 2 * 18, 0.5);
  EXPECT_TRUE(matchesReference(h, "skeleton-list"));
}

TEST(FriendPeriodRowSkeleton, MetricsAndLabels) {
  struct Row {
    const char *name;
    int setting;
    int columns;
    double side, height;
  };
  const std::vector<Row> rows = {{"one clamps to two", 1, 2, 100.8, 112},
                                 {"three", 3, 3, 77.4, 86},
                                 {"six clamps to four", 6, 4, 57.6, 64}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const auto m = FriendPeriodRowSkeleton::metrics(row.setting);
    EXPECT_EQ(m.columns, row.columns);
    EXPECT_DOUBLE_EQ(m.iconSide, row.side);
    EXPECT_DOUBLE_EQ(m.cellHeight, row.height);
  }
  EXPECT_EQ(FriendPeriodRowSkeleton::accessibilityLabel(QStringLiteral("Maya")), "Loading Maya\u2019s habits");
  EXPECT_EQ(FriendPeriodRowSkeleton::accessibilityLabel(std::nullopt), "Loading friends");
}

TEST(FriendPeriodRowSkeleton, NameReplacesThePlaceholderLine) {
  const FixedClock clock;
  ui::testing::Harness h(ui::VStack(ui::HorizontalAlignment::leading(), 22.0,
                                    {FriendPeriodRowSkeleton(QStringLiteral("Maya"), 0),
                                     FriendPeriodRowSkeleton(std::nullopt, 1), ui::Spacer()})
                             .padding(20),
                         {420, 500});
  h.update();
  const auto rows = h.findAllIdentified("friends-skeleton-row");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].label(), "Loading Maya\u2019s habits");
  EXPECT_EQ(rows[1].label(), "Loading friends");
  EXPECT_TRUE(h.findText("Maya"));
  EXPECT_NEAR(rows[0].frame().width(), 380, 0.5);
  EXPECT_TRUE(matchesReference(h, "skeleton-friends"));
}

TEST(HabitsRestoringView, CellCountFollowsTheLastKnownHabitCount) {
  struct Row {
    const char *name;
    std::optional<qint64> known;
    int cells;
  };
  const std::vector<Row> rows = {{"unknown", std::nullopt, 5}, {"none", 0, 2}, {"one", 1, 2}, {"five", 5, 6},
                                 {"eleven", 11, 12},           {"twelve", 12, 13}, {"many", 40, 13}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(HabitsRestoringView::cellCount(row.known), row.cells);
  }
}

TEST(HabitsRestoringView, RedrawsWithTheCountAndCannotScroll) {
  const FixedClock clock;
  HabitController::shared().lastKnownHabitCount.set(std::nullopt);
  {
    ui::testing::Harness h(HabitsRestoringView(), {400, 500});
    h.update();
    const double five = h.find("habits-skeleton").frame().height();
    EXPECT_NEAR(five, 3 * 152 + 2 * 18, 0.5) << "five cells in two columns";
    HabitController::shared().lastKnownHabitCount.set(20);
    h.update();
    const auto grid = h.find("habits-skeleton");
    EXPECT_NEAR(grid.frame().height(), 7 * 152 + 6 * 18, 0.5) << "thirteen cells";
    const double top = grid.frame().top();
    h.scroll(QPointF(200, 250), QPointF(0, -300));
    h.advance(0.5);
    EXPECT_DOUBLE_EQ(h.find("habits-skeleton").frame().top(), top);
    EXPECT_TRUE(matchesReference(h, "skeleton-restoring"));
  }
  HabitController::shared().lastKnownHabitCount.set(std::nullopt);
}

TEST(HabitSkeletonDevScreen, Renders) {
  const FixedClock clock;
  ui::testing::Harness h(HabitSkeletonDevScreen(), {420, 900});
  h.update();
  EXPECT_TRUE(h.findText("5 cells"));
  EXPECT_TRUE(matchesReference(h, "skeleton-dev"));
}

}  // namespace kit_skeletons_test
