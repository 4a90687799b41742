#include "Art/SceneKit/ArtMath.h"

#include <gtest/gtest.h>

#include <numbers>

using namespace vantry;

TEST(ArtMath, HashIsTheFractionalPartOfTheScaledSineInDouble) {
  // fract keeps negative products in 0...1.
  EXPECT_DOUBLE_EQ(art::fract(-0.25), 0.75);
  struct Row {
    double x;
    double expected;
  };
  for (const Row &r : std::vector<Row>{
           {0, 0},
           {1, 0.8414709848078965 * 43758.5453 - std::floor(0.8414709848078965 * 43758.5453)},
           {-1, -0.8414709848078965 * 43758.5453 - std::floor(-0.8414709848078965 * 43758.5453)},
       }) {
    EXPECT_NEAR(art::hash(r.x), r.expected, 1e-9) << r.x;
    EXPECT_GE(art::hash(r.x), 0);
    EXPECT_LT(art::hash(r.x), 1);
  }
  // The scene hash feeds 127.1 s + 311.7 k.
  EXPECT_DOUBLE_EQ(art::hash2(2, 1.7), art::hash(127.1 * 2 + 311.7 * 1.7));
}

TEST(ArtMath, EasingAndToggleLevels) {
  EXPECT_DOUBLE_EQ(art::smoothstep(-1), 0);
  EXPECT_DOUBLE_EQ(art::smoothstep(0.5), 0.5);
  EXPECT_DOUBLE_EQ(art::smoothstep(0.25), 0.15625);
  EXPECT_DOUBLE_EQ(art::smoothstep(2), 1);
  // Without a recorded toggle the habit rests at its final level.
  EXPECT_DOUBLE_EQ(art::toggleLevel(true, std::nullopt, 100, 2.2), 1);
  EXPECT_DOUBLE_EQ(art::toggleLevel(false, std::nullopt, 100, 2.2), 0);
  // Half way through a 2.2 s toggle both directions show half; before it, the old level.
  EXPECT_NEAR(art::toggleLevel(true, 10.0, 11.1, 2.2), 0.5, 1e-12);
  EXPECT_NEAR(art::toggleLevel(false, 10.0, 11.1, 2.2), 0.5, 1e-12);
  EXPECT_DOUBLE_EQ(art::toggleLevel(true, 10.0, 9.0, 2.2), 0);
  EXPECT_DOUBLE_EQ(art::toggleLevel(false, 10.0, 30.0, 2.2), 0);
  EXPECT_NEAR(art::easedValue(0.2, 0.6, 0.0, 0.8, 1.6), 0.4, 1e-12);
  EXPECT_DOUBLE_EQ(art::easedValue(0.2, 0.6, std::nullopt, 0.8, 1.6), 0.6);
}

TEST(ArtMath, ClockPointsAndSectors) {
  const QPointF c(100, 100);
  const QPointF top = art::clockPoint(c, 50, 0);
  EXPECT_NEAR(top.x(), 100, 1e-9);
  EXPECT_NEAR(top.y(), 50, 1e-9);
  const QPointF three = art::clockPoint(c, 50, std::numbers::pi / 2);
  EXPECT_NEAR(three.x(), 150, 1e-9);
  EXPECT_NEAR(three.y(), 100, 1e-9);

  struct Row {
    QPointF p;
    int count;
    int sector;
  };
  for (const Row &r : std::vector<Row>{
           {{101, 0}, 4, 0},      // just clockwise of 12
           {{99, 0}, 4, 3},       // just anticlockwise of 12: the last sector
           {{200, 101}, 4, 1},    // just below 3 o'clock
           {{100, 300}, 4, 2},    // 6 o'clock starts sector 2
           {{0, 99}, 4, 3},       // just above 9 o'clock
           {{150, 50}, 8, 1},     // 45° is the start of the second of eight
           {{0, 0}, 0, 0},        // no sectors counts as one
           {{100, 100}, 3, 0},    // the centre itself: angle 0
       }) {
    EXPECT_EQ(art::sectorAt(c, r.p, r.count), r.sector) << r.p.x() << "," << r.p.y() << " of " << r.count;
  }
}

TEST(ArtMath, ResizingKeepsTheStateOfMembersWithTheSameId) {
  struct Item {
    int id;
    bool done;
    bool operator==(const Item &) const = default;
  };
  const std::vector<Item> current = {{0, true}, {1, false}, {2, true}};
  // New members start undone whatever their sample default; kept ones keep theirs.
  const std::vector<Item> grown = art::resizeKeepingDone(current, {{0, false}, {1, true}, {2, false}, {3, true}});
  EXPECT_EQ(grown, (std::vector<Item>{{0, true}, {1, false}, {2, true}, {3, false}}));
  const std::vector<Item> shrunk = art::resizeKeepingDone(current, {{0, false}, {1, true}});
  EXPECT_EQ(shrunk, (std::vector<Item>{{0, true}, {1, false}}));
}

TEST(ArtMath, GlowSpritesAreMadeOncePerShapeColourRadiusAndScale) {
  ui::Path petal = ui::Path::ellipse({0, 0, 20, 30});
  const art::GlowSprite &a = art::glowSprite(petal, QColor(255, 0, 0), 6, 2);
  // The glow reaches two radii past the shape, at the asked scale.
  EXPECT_LE(a.rect.left(), -12);
  EXPECT_GE(a.rect.right(), 32);
  EXPECT_DOUBLE_EQ(a.image.devicePixelRatio(), 2);
  // Its colour is the tint at the blurred shape's coverage: full red inside.
  const QColor centre = a.image.pixelColor(int((10 - a.rect.left()) * 2), int((15 - a.rect.top()) * 2));
  EXPECT_EQ(centre.red(), 255);
  EXPECT_EQ(centre.green(), 0);
  EXPECT_GT(centre.alpha(), 200);
  // The same shape again (even a copy), and another opacity of the same
  // colour, reuse the image; another radius makes another.
  const ui::Path copy = ui::Path::ellipse({0, 0, 20, 30});
  QColor fainter(255, 0, 0);
  fainter.setAlphaF(0.3);
  EXPECT_EQ(art::glowSprite(copy, fainter, 6, 2).image.cacheKey(), a.image.cacheKey());
  EXPECT_NE(art::glowSprite(copy, QColor(255, 0, 0), 8, 2).image.cacheKey(), a.image.cacheKey());
}
