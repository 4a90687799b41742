// The clay object drawings' shared pieces: the leaf outline's points, the
// stepped levels, and the drawings at no progress and at full progress.
#include "Art/ClayObjectDrawings.h"
#include "Art/HabitObjectKindColor.h"
#include "Art/LeafPath.h"
#include "Art/SceneKit/PaperPalette.h"

#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"

#include <QPainterPath>

#include <gtest/gtest.h>

#include <numbers>

using namespace vantry;

namespace {

// Lists every path element in order, control points included: a move adds one point and a cubic
// curve three, its two controls and its end.
std::vector<QPointF> points(const ui::Path &p) {
  std::vector<QPointF> out;
  const QPainterPath &q = p.qt();
  for (int i = 0; i < q.elementCount(); ++i) out.emplace_back(q.elementAt(i).x, q.elementAt(i).y);
  return out;
}

// Compares only the leading points, so the path may carry extra elements after the expected ones,
// such as a closing line.
void expectPoints(const std::vector<QPointF> &got, const std::vector<QPointF> &want) {
  ASSERT_GE(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(got[i].x(), want[i].x(), 1e-9) << "point " << i;
    EXPECT_NEAR(got[i].y(), want[i].y(), 1e-9) << "point " << i;
  }
}

}  // namespace

TEST(LeafPath, ControlPointsEitherSideOfTheHeading) {
  // Qt keeps a quadratic curve as a cubic: its controls lie 2/3 of the way to the quadratic control.
  const auto cubic = [](QPointF from, QPointF control, QPointF to) {
    return std::vector<QPointF>{from + 2.0 / 3 * (control - from), to + 2.0 / 3 * (control - to), to};
  };
  struct Row {
    double x, y, angle, length, width;
    QPointF tip, c1, c2;
  };
  // Angle 0 points up and grows clockwise, with y running down. Controls sit 0.45 of the length
  // along the heading and width * length to either side: from (10, 20) heading right with length
  // 10 and width 0.3, that is 4.5 along and 3 across, giving (14.5, 17) and (14.5, 23).
  const std::vector<Row> rows = {
      {0, 0, 0, 1, 0.26, {0, -1}, {-0.26, -0.45}, {0.26, -0.45}},          // straight up
      {10, 20, std::numbers::pi / 2, 10, 0.3, {20, 20}, {14.5, 17}, {14.5, 23}},  // to the right
      {0, 0, 0, 1, -0.2, {0, -1}, {0.2, -0.45}, {-0.2, -0.45}},            // a negative width swaps sides
  };
  for (const Row &r : rows) {
    const QPointF base(r.x, r.y);
    std::vector<QPointF> want{base};
    for (const QPointF &p : cubic(base, r.c1, r.tip)) want.push_back(p);
    for (const QPointF &p : cubic(r.tip, r.c2, base)) want.push_back(p);
    expectPoints(points(leafPath(r.x, r.y, r.angle, r.length, r.width)), want);
  }
  for (const QPointF &p : points(leafPath(3, 4, 1, 0, 0.3))) EXPECT_EQ(p, QPointF(3, 4)) << "length 0: all at the base";
}

TEST(ClayObjectDrawings, StepLevels) {
  struct Row {
    int i, n;
    double c, tone, dark, level;
  };
  const double g3 = 0.22 + 0.78 * 0.3;  // 0.454
  // Step i's own progress is e = c * n - i, so at c = 0.3 with four steps the first has 1.2 and is
  // done, the second 0.2, and the third is below zero. A step not yet in progress gets the dark
  // level, a finished one 1.
  const std::vector<Row> rows = {
      {0, 4, 0.3, g3, 0.18, 1.0},   // done
      {1, 4, 0.3, g3, 0.18, 0.48},  // e = 0.2: the larger of 0.454 and 0.48
      {2, 4, 0.3, g3, 0.18, 0.18},  // not begun
      {0, 4, 0.005, 0.2239, 0.16, 0.16},  // e = 0.02 is not yet in progress
      {3, 4, 1.0, 1.0, 0.16, 1.0},
  };
  for (const Row &r : rows) EXPECT_NEAR(clayStepLevel(r.i, r.n, r.c, r.tone, r.dark), r.level, 1e-9) << r.i << " at " << r.c;
  EXPECT_DOUBLE_EQ((ClayPen{ui::Color(), 5}.lineWidth()), 0.7) << "never thinner than 0.7 points";
  // In proportion to the size, 0.028 of it: 100 gives 2.8, while 5 would give 0.14 and meets the
  // floor instead.
  EXPECT_DOUBLE_EQ((ClayPen{ui::Color(), 100}.lineWidth()), 2.8);
}

TEST(ClayObjectDrawings, EveryDrawingAtNoFullAndPartProgress) {
  ui::Views rows;
  for (double c : {0.0, 0.3, 1.0}) {
    ui::Views row;
    for (HabitObjectKind kind : HabitObjectKinds::allCases) {
      if (kind == HabitObjectKind::other) continue;
      const ui::Color color = habitObjectKindColor(kind);
      // The canvas may run this after the loop has moved on, so kind, colour and progress are
      // captured by value.
      row.push_back(ui::Canvas([kind, color, c](ui::GraphicsContext &g, QSizeF size) {
                      drawClayObject(g, size, kind, color, c);
                    }).frame(64, 64));
    }
    rows.push_back(ui::HStack(ui::VerticalAlignment::center(), 4.0, std::move(row)));
  }
  // Three 64-point rows, two 4-point gaps and 8 points of padding on each side need 216 of the 224
  // points. The width has room for eleven columns, so more kinds than that need a wider window.
  ui::testing::Harness h(
      ui::VStack(ui::HorizontalAlignment::leading(), 4.0, std::move(rows)).padding(8).background(ui::View(paperPage())),
      {800, 224});
  h.update();
  EXPECT_TRUE(matchesReference(h, "clay-object-drawings"));
}
