// The object art builders: each object's parts and bounds, drawn to scale by
// its unit, and the kind map.
#include "Art/ObjectArt.h"

#include <QPainterPath>
#include <QStringList>

#include <cmath>

#include <gtest/gtest.h>

using namespace vantry;

namespace object_art_test {

// Flattens fills, then strokes, into one list in path order, so two results of the same builder
// can be compared index by index. Curve control points are elements too, which makes the bounds
// check on this list stricter than one on the visible outline.
std::vector<QPointF> pointsOf(const ObjectArt &art) {
  std::vector<QPointF> out;
  for (const auto *list : {&art.fills, &art.strokes})
    for (const ui::Path &p : *list)
      for (int i = 0; i < p.qt().elementCount(); ++i) out.emplace_back(p.qt().elementAt(i).x, p.qt().elementAt(i).y);
  return out;
}

// A table row's path: "M x y", "L x y", "Q x y cx cy" (to x y with control
// cx cy) and "Z", as the table writes them.
ui::Path tablePath(const char *steps) {
  ui::Path p;
  const QStringList words = QString::fromLatin1(steps).split(QLatin1Char(' '), Qt::SkipEmptyParts);
  // Each operator must be followed by all its numbers, because the words are read by index with no
  // length check.
  const auto at = [&](int i) { return words[i].toDouble(); };
  // The header has no increment: each branch moves i past its own operator and numbers, so "M 0.52
  // -0.15 L 0.98 0" is read at i = 0 and then i = 3. A word that is not M, L or Q closes the
  // subpath.
  for (int i = 0; i < words.size();) {
    const QString op = words[i];
    if (op == QLatin1String("M")) p.move({at(i + 1), at(i + 2)}), i += 3;
    else if (op == QLatin1String("L")) p.addLine({at(i + 1), at(i + 2)}), i += 3;
    else if (op == QLatin1String("Q")) p.addQuadCurve({at(i + 1), at(i + 2)}, {at(i + 3), at(i + 4)}), i += 5;
    else p.closeSubpath(), i += 1;
  }
  return p;
}
ui::Path line(double x0, double y0, double x1, double y1) {
  ui::Path p;
  p.move({x0, y0});
  p.addLine({x1, y1});
  return p;
}
ui::Path rounded(double x, double y, double w, double h, double r) { return ui::Path::roundedRect({x, y, w, h}, r); }

// Same elements at the same points.
::testing::AssertionResult samePath(const ui::Path &got, const ui::Path &want) {
  const QPainterPath &a = got.qt(), &b = want.qt();
  // Compared first because the loop below indexes both paths with one counter.
  if (a.elementCount() != b.elementCount())
    return ::testing::AssertionFailure() << a.elementCount() << " elements, the table has " << b.elementCount();
  for (int i = 0; i < a.elementCount(); ++i) {
    const auto &x = a.elementAt(i), &y = b.elementAt(i);
    // The type check tells a line from a curve through the same point. The comparison is of stored
    // elements, not of shapes, so the same outline started from another corner fails. The 1e-9
    // absorbs rounding in the builders' products.
    if (x.type != y.type || std::abs(x.x - y.x) > 1e-9 || std::abs(x.y - y.y) > 1e-9)
      return ::testing::AssertionFailure() << "element " << i << " at (" << x.x << ", " << x.y << "), the table's at ("
                                           << y.x << ", " << y.y << ")";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace object_art_test

// Works in two passes: the first checks counts, bounds and proportional scaling for each builder,
// the second pins each path at unit 1. Together they fix the geometry at other units without a
// table for each.
TEST(ObjectArt, PartsBoundsAndScale) {
  using object_art_test::pointsOf;
  struct Row {
    const char *name;
    ObjectArt (*build)(double);
    size_t fills, strokes;
    QRectF bounds;  // at s = 1
  };
  // Rectangles are x, y, width, height, so the shoe's runs from y = -1 to 0.7. The bounds may
  // leave a margin round the parts: the shoe's lowest part ends at 0.44 + 0.2 = 0.64.
  const std::vector<Row> rows = {
      {"shoe", shoeArt, 2, 2, {-1, -1, 2, 1.7}},
      {"bed", bedArt, 2, 3, {-1.05, -0.65, 2.1, 1.25}},
      {"sneaker", sneakerArt, 2, 3, {-1.05, -0.45, 2.1, 1}},
      {"phone", phoneArt, 1, 3, {-0.55, -0.95, 1.1, 1.9}},
      {"pencil", pencilArt, 3, 3, {-1.1, -0.45, 2.2, 0.9}},
      {"book", bookArt, 2, 5, {-1, -0.6, 2, 1.25}},
      {"toothbrush", toothbrushArt, 3, 3, {-1.05, -0.55, 2.1, 0.85}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    // Unit 1 gives the table's own numbers, 10 exposes anything that does not scale, and 0 is the
    // degenerate size.
    const ObjectArt one = r.build(1), ten = r.build(10), none = r.build(0);
    EXPECT_EQ(one.fills.size(), r.fills);
    EXPECT_EQ(one.strokes.size(), r.strokes);
    EXPECT_EQ(one.bounds, r.bounds);
    // QRectF compares with a tolerance, so rounding in products such as -0.65 * 10 does not fail
    // this.
    EXPECT_EQ(ten.bounds, QRectF(r.bounds.x() * 10, r.bounds.y() * 10, r.bounds.width() * 10, r.bounds.height() * 10));
    // Every point scales with the unit, and lies inside the bounds.
    const auto a = pointsOf(one), b = pointsOf(ten);
    // Has to stop the test on a mismatch, since the loop indexes b by a's size.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_NEAR(b[i].x(), 10 * a[i].x(), 1e-9);
      EXPECT_NEAR(b[i].y(), 10 * a[i].y(), 1e-9);
      // The rectangle is widened by 1e-9 on each side so that a point lying on the edge is not
      // lost to rounding.
      EXPECT_TRUE(one.bounds.adjusted(-1e-9, -1e-9, 1e-9, 1e-9).contains(a[i])) << a[i].x() << ", " << a[i].y();
    }
    // An offset or size that is not multiplied by the unit would leave a point away from zero
    // here.
    for (const QPointF &p : pointsOf(none)) EXPECT_EQ(p, QPointF(0, 0)) << "s = 0 collapses onto the centre";
    EXPECT_TRUE(none.bounds.isEmpty());
  }
  // A point of the table: the book's right page is the left one mirrored.
  const ObjectArt book = bookArt(1);
  // Element 0 is the path's starting move, at the top of the line where the two pages meet.
  EXPECT_EQ(book.fills[1].qt().elementAt(0), QPointF(0, -0.42));
  EXPECT_NEAR(book.fills[1].boundingRect().right(), 0.95, 1e-9);
  EXPECT_NEAR(book.fills[0].boundingRect().left(), -0.95, 1e-9);
  // The toothbrush's tufts stand at quarters of the bristle block.
  EXPECT_NEAR(toothbrushArt(1).strokes[1].boundingRect().x(), 0.65, 1e-9);

  // Every part of every object, point by point, as the table draws it at s = 1.
  using object_art_test::line;
  using object_art_test::rounded;
  using object_art_test::tablePath;
  // The expected lists follow the builder's own order, because parts are matched by index. A part
  // moved to another place in its list fails even if the picture looks the same.
  struct Table {
    const char *name;
    ObjectArt art;
    std::vector<ui::Path> fills, strokes;
  };
  // Some numbers depend on each other. The toothbrush's tufts are at 0.34 + 0.62 × 1/4, 1/2 and
  // 3/4, which gives 0.495, 0.65 and 0.805. The bed's legs start at y = 0.36, where the wide part
  // above them ends (0.02 + 0.34).
  const Table tables[] = {
      {"shoe",
       shoeArt(1),
       {tablePath("M -0.5 -0.95 L 0.1 -0.95 L 0.1 -0.1 Q 0.95 0.26 0.6 -0.04 L 0.95 0.42 L -0.5 0.42 Z"),
        rounded(-0.58, 0.44, 1.58, 0.2, 0.08)},
       {line(-0.4, -0.68, 0, -0.68), line(-0.4, -0.42, 0, -0.42)}},
      {"bed",
       bedArt(1),
       {rounded(-1.02, -0.6, 0.16, 0.98, 0.08), rounded(-0.86, 0.02, 1.84, 0.34, 0.1)},
       {line(-0.78, 0.36, -0.78, 0.58), line(0.84, 0.36, 0.84, 0.58), rounded(-0.78, -0.18, 0.42, 0.2, 0.09)}},
      {"sneaker",
       sneakerArt(1),
       {tablePath("M -0.96 0.3 L -0.96 -0.1 Q -0.3 -0.36 -0.85 -0.38 Q 0.96 0.3 0.45 -0.02 Z"),
        rounded(-1, 0.3, 2, 0.2, 0.1)},
       {line(-0.26, -0.29, -0.02, -0.11), line(0.02, -0.19, 0.26, -0.01), line(0.3, -0.09, 0.54, 0.09)}},
      {"phone",
       phoneArt(1),
       {rounded(-0.5, -0.9, 1, 1.8, 0.17)},
       {rounded(-0.4, -0.72, 0.8, 1.36, 0.08), line(-0.12, -0.81, 0.12, -0.81),
        ui::Path::ellipse({-0.035, 0.76, 0.07, 0.07})}},
      {"pencil",
       pencilArt(1),
       {ui::Path(QRectF(-0.92, -0.15, 1.44, 0.3)), tablePath("M 0.52 -0.15 L 0.98 0 L 0.52 0.15 Z"),
        rounded(-1.06, -0.15, 0.14, 0.3, 0.04)},
       {line(-0.9, -0.05, 0.52, -0.05), line(-0.9, 0.05, 0.52, 0.05), tablePath("M 0.84 -0.05 L 0.98 0 L 0.84 0.05")}},
      {"book",
       bookArt(1),
       {tablePath("M 0 -0.42 Q -0.95 -0.28 -0.45 -0.54 L -0.95 0.42 Q 0 0.56 -0.45 0.52 Z"),
        tablePath("M 0 -0.42 Q 0.95 -0.28 0.45 -0.54 L 0.95 0.42 Q 0 0.56 0.45 0.52 Z")},
       {line(0, -0.42, 0, 0.56), line(-0.76, -0.1, -0.14, -0.1), line(-0.76, 0.16, -0.14, 0.16),
        line(0.14, -0.1, 0.76, -0.1), line(0.14, 0.16, 0.76, 0.16)}},
      {"toothbrush",
       toothbrushArt(1),
       {rounded(-1.02, -0.05, 1.36, 0.18, 0.09), rounded(0.3, -0.04, 0.72, 0.16, 0.08),
        rounded(0.34, -0.32, 0.62, 0.27, 0.04)},
       {line(0.495, -0.3, 0.495, -0.08), line(0.65, -0.3, 0.65, -0.08), line(0.805, -0.3, 0.805, -0.08)}},
  };
  for (const Table &t : tables) {
    SCOPED_TRACE(t.name);
    // Equal counts are required before the loops below index both lists.
    ASSERT_EQ(t.art.fills.size(), t.fills.size());
    ASSERT_EQ(t.art.strokes.size(), t.strokes.size());
    for (size_t i = 0; i < t.fills.size(); ++i) EXPECT_TRUE(object_art_test::samePath(t.art.fills[i], t.fills[i])) << "fill " << i + 1;
    for (size_t i = 0; i < t.strokes.size(); ++i)
      EXPECT_TRUE(object_art_test::samePath(t.art.strokes[i], t.strokes[i])) << "stroke " << i + 1;
  }
}

TEST(ObjectArt, KindMap) {
  using K = HabitObjectKind;
  // The bounds serve as each drawing's fingerprint: all seven rectangles differ, so a kind mapped
  // to the wrong builder is caught without comparing paths.
  const std::vector<std::pair<K, QRectF>> drawn = {
      {K::walk, shoeArt(2).bounds},        {K::sleep, bedArt(2).bounds},    {K::exercise, sneakerArt(2).bounds},
      {K::techUse, phoneArt(2).bounds},    {K::writing, pencilArt(2).bounds}, {K::reading, bookArt(2).bounds},
      {K::brushTeeth, toothbrushArt(2).bounds}};
  for (const auto &[kind, bounds] : drawn) {
    const std::optional<ObjectArt> art = objectArt(kind, 2);
    // Must stop the test when there is no drawing, because the next line dereferences the
    // optional.
    ASSERT_TRUE(art) << HabitObjectKinds::rawValue(kind).toStdString();
    EXPECT_EQ(art->bounds, bounds);
  }
  // These kinds have no drawing of their own, and the map says so with an empty optional instead
  // of a substitute.
  for (K kind : {K::mindfulness, K::mealPrep, K::water, K::protein, K::supplements, K::other})
    EXPECT_FALSE(objectArt(kind, 2)) << HabitObjectKinds::rawValue(kind).toStdString();
}
