// The object art builders: each object's parts and bounds, drawn to scale by
// its unit, and the kind map.
#include "Art/ObjectArt.h"

#include <QPainterPath>

#include <gtest/gtest.h>

using namespace vantry;

namespace object_art_test {

std::vector<QPointF> pointsOf(const ObjectArt &art) {
  std::vector<QPointF> out;
  for (const auto *list : {&art.fills, &art.strokes})
    for (const ui::Path &p : *list)
      for (int i = 0; i < p.qt().elementCount(); ++i) out.emplace_back(p.qt().elementAt(i).x, p.qt().elementAt(i).y);
  return out;
}

}  // namespace object_art_test

TEST(ObjectArt, PartsBoundsAndScale) {
  using object_art_test::pointsOf;
  struct Row {
    const char *name;
    ObjectArt (*build)(double);
    size_t fills, strokes;
    QRectF bounds;  // at s = 1
  };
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
    const ObjectArt one = r.build(1), ten = r.build(10), none = r.build(0);
    EXPECT_EQ(one.fills.size(), r.fills);
    EXPECT_EQ(one.strokes.size(), r.strokes);
    EXPECT_EQ(one.bounds, r.bounds);
    EXPECT_EQ(ten.bounds, QRectF(r.bounds.x() * 10, r.bounds.y() * 10, r.bounds.width() * 10, r.bounds.height() * 10));
    // Every point scales with the unit, and lies inside the bounds.
    const auto a = pointsOf(one), b = pointsOf(ten);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_NEAR(b[i].x(), 10 * a[i].x(), 1e-9);
      EXPECT_NEAR(b[i].y(), 10 * a[i].y(), 1e-9);
      EXPECT_TRUE(one.bounds.adjusted(-1e-9, -1e-9, 1e-9, 1e-9).contains(a[i])) << a[i].x() << ", " << a[i].y();
    }
    for (const QPointF &p : pointsOf(none)) EXPECT_EQ(p, QPointF(0, 0)) << "s = 0 collapses onto the centre";
    EXPECT_TRUE(none.bounds.isEmpty());
  }
  // A point of the table: the book's right page is the left one mirrored.
  const ObjectArt book = bookArt(1);
  EXPECT_EQ(book.fills[1].qt().elementAt(0), QPointF(0, -0.42));
  EXPECT_NEAR(book.fills[1].boundingRect().right(), 0.95, 1e-9);
  EXPECT_NEAR(book.fills[0].boundingRect().left(), -0.95, 1e-9);
  // The toothbrush's tufts stand at quarters of the bristle block.
  EXPECT_NEAR(toothbrushArt(1).strokes[1].boundingRect().x(), 0.65, 1e-9);
}

TEST(ObjectArt, KindMap) {
  using K = HabitObjectKind;
  const std::vector<std::pair<K, QRectF>> drawn = {
      {K::walk, shoeArt(2).bounds},        {K::sleep, bedArt(2).bounds},    {K::exercise, sneakerArt(2).bounds},
      {K::techUse, phoneArt(2).bounds},    {K::writing, pencilArt(2).bounds}, {K::reading, bookArt(2).bounds},
      {K::brushTeeth, toothbrushArt(2).bounds}};
  for (const auto &[kind, bounds] : drawn) {
    const std::optional<ObjectArt> art = objectArt(kind, 2);
    ASSERT_TRUE(art) << HabitObjectKinds::rawValue(kind).toStdString();
    EXPECT_EQ(art->bounds, bounds);
  }
  for (K kind : {K::mindfulness, K::mealPrep, K::water, K::protein, K::supplements, K::other})
    EXPECT_FALSE(objectArt(kind, 2)) << HabitObjectKinds::rawValue(kind).toStdString();
}
