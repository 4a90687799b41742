#include "Kit/VTSwipeRow.h"

#include "platform/ui/Button.h"
#include "platform/ui/Color.h"
#include "platform/ui/InputModifiers.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"
#include "platform/ui/Text.h"
#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

#include <map>

namespace kit_swipe_row_test {
using namespace vantry;

constexpr double kReveal = 90;
constexpr double kOverpull = 30;
constexpr double kWidth = 400;
constexpr double kRowHeight = 64;

struct SwipeCounters {
  int actionsA = 0, actionsB = 0, contentButtonTaps = 0;
  std::optional<QString> open;
  ui::Binding<std::optional<QString>> binding;
};

// A list of two rows sharing one open-row binding.
struct SwipeList : ui::Component<SwipeList> {
  std::shared_ptr<SwipeCounters> c;
  ui::View body(ui::Context &ctx) const {
    const ui::State<std::optional<QString>> open = ctx.state(std::optional<QString>());
    auto counters = c;
    counters->open = *open;
    counters->binding = open.binding();
    auto row = [&](const QString &id, int *actions) {
      return VTSwipeRow(
          id, open.binding(), QStringLiteral("Delete"), QStringLiteral("trash"), ui::Color::red(),
          [actions] { ++*actions; },
          [id, counters] {
            return ui::HStack({ui::Text(QStringLiteral("Row ") + id).accessibilityIdentifier(QStringLiteral("text-") + id),
                               ui::Spacer(),
                               ui::Button([counters] { ++counters->contentButtonTaps; }, ui::Text("Open"))
                                   .accessibilityIdentifier(QStringLiteral("open-") + id)})
                .padding(ui::Edges::horizontal(), 16)
                .frame(std::nullopt, kRowHeight);
          },
          kReveal, kOverpull);
    };
    return ui::VStack(ui::HorizontalAlignment::center(), 0.0,
                      {row(QStringLiteral("a"), &counters->actionsA), row(QStringLiteral("b"), &counters->actionsB),
                       ui::Spacer()});
  }
};

class SwipeRowTest : public ::testing::Test {
 protected:
  SwipeRowTest() : h(SwipeList{{}, c}, {kWidth, 300}) {}
  // How far row `id`'s content sits from its resting place.
  double shift(const QString &id) { return h.find(QStringLiteral("text-") + id).frame().left() - 16; }
  QPointF rowPoint(int row, double x) const { return {x, kRowHeight * row + kRowHeight / 2}; }
  void settle() { h.advance(1); }
  void dragRow(int row, double dx, double dy = 0, double seconds = 0.25, double fromX = 300) {
    h.drag(rowPoint(row, fromX), rowPoint(row, fromX) + QPointF(dx, dy), 8, seconds);
    settle();
  }

  std::shared_ptr<SwipeCounters> c = std::make_shared<SwipeCounters>();
  ui::testing::Harness h;
};


TEST(VTSwipeRowRules, OffsetClampsAndThresholdUsesTheProjection) {
  EXPECT_EQ(VTSwipeRow::contentOffset(false, 40, kReveal, kOverpull), 0);
  EXPECT_EQ(VTSwipeRow::contentOffset(false, -50, kReveal, kOverpull), -50);
  EXPECT_EQ(VTSwipeRow::contentOffset(true, 0, kReveal, kOverpull), -kReveal);
  EXPECT_EQ(VTSwipeRow::contentOffset(true, -500, kReveal, kOverpull), -(kReveal + kOverpull));
  EXPECT_EQ(VTSwipeRow::contentOffset(true, 200, kReveal, kOverpull), 0);
  EXPECT_FALSE(VTSwipeRow::endsOpen(-20, -25, kReveal));  // -26.25 is not past -30
  EXPECT_TRUE(VTSwipeRow::endsOpen(-20, -45, kReveal));   // -31.25 is
  EXPECT_FALSE(VTSwipeRow::endsOpen(-24, -24, kReveal));  // exactly -30: not less
}

TEST_F(SwipeRowTest, ShortVerticalAndRightwardDragsDoNothing) {
  dragRow(0, -10);
  EXPECT_EQ(shift("a"), 0);
  EXPECT_FALSE(c->open);
  dragRow(0, -30, -60);
  EXPECT_EQ(shift("a"), 0);
  EXPECT_FALSE(c->open);
  dragRow(0, 80, 0, 0.25, 100);
  EXPECT_EQ(shift("a"), 0);
  EXPECT_FALSE(c->open);
}

TEST_F(SwipeRowTest, LeftDragOpensAndFollowsThePointerUpToTheOverpull) {
  h.press(rowPoint(0, 300));
  for (int i = 1; i <= 6; ++i) {
    h.advance(0.02);
    h.move(rowPoint(0, 300 - 10 * i));
  }
  EXPECT_NEAR(shift("a"), -60, 0.5) << "one to one while dragging";
  for (int i = 1; i <= 10; ++i) {
    h.advance(0.02);
    h.move(rowPoint(0, 240 - 20 * i));
  }
  EXPECT_NEAR(shift("a"), -(kReveal + kOverpull), 0.5) << "stopped at the hard limit";
  h.release(rowPoint(0, 40));
  settle();
  EXPECT_EQ(c->open, "a");
  EXPECT_NEAR(shift("a"), -kReveal, 0.5);
  EXPECT_TRUE(matchesReference(h, "swipe-row-open"));
}

TEST_F(SwipeRowTest, VerticalDragOnAnOpenRowKeepsItOpen) {
  dragRow(0, -150);
  ASSERT_EQ(c->open, "a");
  dragRow(0, -20, -60, 0.25, 200);
  EXPECT_EQ(c->open, "a");
  EXPECT_NEAR(shift("a"), -kReveal, 0.5);
}

TEST_F(SwipeRowTest, SlowShortDragClosesAnOpenRowButAQuickFlickOpensAClosedOne) {
  dragRow(0, -150);
  ASSERT_EQ(c->open, "a");
  dragRow(0, -20, 0, 2.0, 200);  // projected about -26: not past a third of 90
  EXPECT_FALSE(c->open);
  EXPECT_NEAR(shift("a"), 0, 0.5);

  dragRow(1, -20, 0, 2.0);  // the same slow drag leaves a closed row closed
  EXPECT_FALSE(c->open);
  dragRow(1, -20, 0, 0.04);  // a flick carries the projection past the threshold
  EXPECT_EQ(c->open, "b");
}

TEST_F(SwipeRowTest, DraggingAnotherRowClosesTheOpenOne) {
  dragRow(0, -150);
  ASSERT_EQ(c->open, "a");
  h.press(rowPoint(1, 300));
  for (int i = 1; i <= 3; ++i) {
    h.advance(0.03);
    h.move(rowPoint(1, 300 - 8 * i));
  }
  EXPECT_FALSE(c->open) << "closed at the first horizontal change";
  settle();
  EXPECT_NEAR(shift("a"), 0, 0.5);
  EXPECT_NEAR(shift("b"), -24, 0.5) << "B drags from its closed position";
  h.release(rowPoint(1, 276));
  settle();
}

TEST_F(SwipeRowTest, TappingAnOpenRowClosesItWithoutReachingItsControls) {
  dragRow(0, -150);
  ASSERT_EQ(c->open, "a");
  h.tap(h.find("open-a"));
  settle();
  EXPECT_EQ(c->contentButtonTaps, 0);
  EXPECT_FALSE(c->open);
  h.tap(h.find("open-a"));
  EXPECT_EQ(c->contentButtonTaps, 1) << "closed rows pass taps to their content";
}

TEST_F(SwipeRowTest, ActionButtonClosesTheRowAndRunsTheActionOnce) {
  dragRow(0, -150);
  ASSERT_EQ(c->open, "a");
  h.tap(rowPoint(0, kWidth - kReveal / 2));
  settle();
  EXPECT_EQ(c->actionsA, 1);
  EXPECT_EQ(c->actionsB, 0);
  EXPECT_FALSE(c->open);
  // Closed: the trailing edge belongs to the content again.
  h.tap(rowPoint(0, kWidth - kReveal / 2));
  EXPECT_EQ(c->actionsA, 1);
}

TEST_F(SwipeRowTest, AccessibilityActionRunsWithoutOpeningOrClosing) {
  // One element per row carries the action (nodes inside it report the same element).
  std::map<double, ui::testing::Element> byTop;
  for (const auto &e : h.findAll([](const ui::testing::Element &e) { return e.actionNames().contains("Delete"); }))
    byTop.emplace(e.frame().top(), e);
  ASSERT_EQ(byTop.size(), 2u);
  std::vector<ui::testing::Element> rows;
  for (auto &[top, e] : byTop) rows.push_back(e);
  EXPECT_TRUE(rows[1].performAction("Delete"));
  EXPECT_EQ(c->actionsB, 1);
  EXPECT_FALSE(c->open);

  dragRow(0, -150);
  EXPECT_TRUE(rows[0].performAction("Delete"));
  EXPECT_EQ(c->actionsA, 1);
  EXPECT_EQ(c->open, "a") << "the row stays open";
  // The button itself is hidden from assistive technologies.
  const auto visibleButtons = h.findAll([](const ui::testing::Element &e) {
    return e.hasTrait(ui::AccessibilityTrait::button) && e.text() == "Delete" && !e.isHidden();
  });
  EXPECT_TRUE(visibleButtons.empty());
}

TEST_F(SwipeRowTest, OnlyARevealedRowMakesItsButtonAndAClosingRowFadesItOut) {
  auto hasButton = [&] {
    return !h.findAll([](const ui::testing::Element &e) { return e.text() == "Delete"; }).empty();
  };
  // The button's red, where it rests at the trailing edge below the label.
  auto buttonRed = [&] {
    const QColor px = h.render(1.0).pixelColor(int(kWidth - 6), int(kRowHeight - 6));
    return px.red() - px.green();
  };
  EXPECT_FALSE(hasButton()) << "closed rows make no button";
  dragRow(0, -150);
  ASSERT_EQ(c->open, "a");
  EXPECT_TRUE(hasButton());
  const int openRed = buttonRed();
  EXPECT_GT(openRed, 150);
  h.tap(h.find("open-a"));
  h.advance(0.05);
  const int fading = buttonRed();
  EXPECT_GT(fading, 10) << "still showing while the row closes";
  EXPECT_LT(fading, openRed);
  settle();
  EXPECT_FALSE(c->open);
  EXPECT_FALSE(hasButton());
  EXPECT_LT(buttonRed(), 10);
}

TEST_F(SwipeRowTest, ListClearingTheBindingClosesTheRow) {
  dragRow(0, -150);
  ASSERT_EQ(c->open, "a");
  c->binding.set(std::nullopt);
  settle();
  EXPECT_NEAR(shift("a"), 0, 0.5);
}

}  // namespace kit_swipe_row_test
