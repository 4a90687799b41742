// "On parchment II" on screen: the first screen, the count and scene limits,
// the names the bloom writes itself, and a detail-page change easing in.
#include "Art/Parchment/ParchmentGalleries.h"
#include "Art/SceneKit/NameRing.h"

#include "platform/ui/Navigation.h"
#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

using namespace vantry;

namespace ring_gallery_test {

QRectF picture(const ui::testing::Harness &h) { return h.find(QStringLiteral("ring-scaffold")).frame(); }

void press(ui::testing::Harness &h, const char *control, int times = 1) {
  for (int i = 0; i < times; ++i) h.tap(h.find(QStringLiteral("ring-gallery-") + QLatin1String(control)));
  h.update();
}

QString text(const ui::testing::Harness &h, const char *id) {
  return h.find(QStringLiteral("ring-gallery-") + QLatin1String(id)).text();
}

}  // namespace ring_gallery_test

using namespace ring_gallery_test;

TEST(HabitNatureRingGallery, FirstScreenAndLimits) {
  FixedClock clock;
  ui::testing::Harness h(ui::NavigationStack(HabitNatureRingGalleryView{}), {860, 900});
  h.update();
  EXPECT_EQ(text(h, "title"), QStringLiteral("The bloom gauge"));
  EXPECT_EQ(text(h, "subtitle"), QString::fromUtf8("one flower — each petal fills to its fraction"));
  EXPECT_EQ(text(h, "count"), QStringLiteral("7 habits"));
  EXPECT_FALSE(h.find(QStringLiteral("ring-gallery-previous")).isEnabled());
  EXPECT_TRUE(h.find(QStringLiteral("ring-gallery-fewer")).isEnabled());
  EXPECT_TRUE(h.find(QStringLiteral("ring-gallery-more")).isEnabled());
  EXPECT_EQ(h.find(QStringLiteral("ring-gallery-pager")).value(), QStringLiteral("1 of 20"));
  EXPECT_TRUE(h.findText(QString::fromUtf8("Today 47% · 2 of 7 complete")).exists());
  EXPECT_TRUE(matchesReference(h, "ring-gallery-bloom", {.scale = 2}));

  press(h, "next");
  h.advance(0.5);  // the dots spring to the new scene
  EXPECT_EQ(text(h, "title"), QStringLiteral("The moons"));
  EXPECT_EQ(h.find(QStringLiteral("ring-gallery-pager")).value(), QStringLiteral("2 of 20"));
  EXPECT_TRUE(matchesReference(h, "ring-gallery-moons", {.scale = 2}));

  press(h, "fewer", 4);
  EXPECT_EQ(text(h, "count"), QStringLiteral("3 habits"));
  EXPECT_FALSE(h.find(QStringLiteral("ring-gallery-fewer")).isEnabled());
  press(h, "more", 5);
  EXPECT_EQ(text(h, "count"), QStringLiteral("8 habits"));
  EXPECT_FALSE(h.find(QStringLiteral("ring-gallery-more")).isEnabled());

  press(h, "next", 17);
  EXPECT_EQ(text(h, "title"), QStringLiteral("The tide wells"));
  EXPECT_TRUE(h.find(QStringLiteral("ring-gallery-next")).isEnabled());
  press(h, "next");
  EXPECT_EQ(text(h, "title"), QStringLiteral("The trellis"));
  EXPECT_FALSE(h.find(QStringLiteral("ring-gallery-next")).isEnabled());
  EXPECT_EQ(text(h, "count"), QStringLiteral("8 habits")) << "stepping keeps the habits";
}

// The bloom writes its names round the flower, just outside the ring; the leaf
// gauge, whose leaves stay well inside the ring, has the scaffold write them
// under the ring points instead, leaving the bloom's places bare.
TEST(HabitNatureRingGallery, BloomWritesItsOwnNames) {
  FixedClock clock;
  ui::testing::Harness h(ui::NavigationStack(HabitNatureRingGalleryView{}), {860, 900});
  h.update();
  const QRectF area = picture(h);
  // Walk's name on the bloom: 0.98 R + 26 out from the centre, right of 12 o'clock.
  const PaperGeom geom = PaperGeom::forCanvas(area.size());
  const QPointF walk = area.topLeft() + nameRingPoint(geom.c, 0.98 * geom.R + 26, ringAngle(0, 7), 0, geom.size, kRingLabelBounds);
  const QRect label = QRectF(walk - QPointF(22, 8), QSizeF(44, 16)).toAlignedRect();
  // Pixels dark enough to be lettering (the parchment itself is far lighter).
  const auto letters = [&](const QImage &image) {
    int dark = 0;
    for (int y = label.top(); y <= label.bottom(); ++y)
      for (int x = label.left(); x <= label.right(); ++x) {
        const QColor c = image.pixelColor(x, y);
        dark += c.alpha() == 255 && c.lightnessF() < 0.45;
      }
    return dark;
  };
  const int onBloom = letters(h.render(1));
  press(h, "next", 11);
  h.advance(0.5);  // the dots spring to the new scene
  ASSERT_EQ(text(h, "title"), QStringLiteral("The leaf gauge"));
  EXPECT_GT(onBloom, 20) << "the bloom's name for Walk";
  const QImage leaves = h.render(1);
  EXPECT_EQ(leaves.pixelColor(label.center()).alpha(), 255) << "the parchment is drawn there";
  EXPECT_EQ(letters(leaves), 0) << "no name there on the leaf gauge";
}

// A tap in Walk's sector opens its page; marking it not done there empties its
// element over 1.6 s once back on the ring.
TEST(HabitNatureRingGallery, DetailChangeEasesOnTheRing) {
  FixedClock clock;
  ui::testing::Harness h(ui::NavigationStack(HabitNatureRingGalleryView{}), {860, 900});
  h.update();
  press(h, "next");  // the moons: Walk's moon is full
  const QRectF area = picture(h);
  const PaperGeom geom = PaperGeom::forCanvas(area.size());
  const QPointF moon = area.topLeft() + ringPoint(geom, 0, 7);
  const double s = ringElementSize(geom.R, 7);
  const QRect disc = QRectF(moon - QPointF(s, s), QSizeF(2 * s, 2 * s)).toAlignedRect();
  const auto pixels = [&] { return h.render(1).copy(disc); };
  const QImage before = pixels();
  h.tap(area.topLeft() + geom.c + QPointF(20, -200));  // far out, still Walk's sector
  h.update();
  ASSERT_TRUE(h.findText(QStringLiteral("Mark not done")).exists());
  h.tap(h.findText(QStringLiteral("Mark not done")));
  h.update();
  h.tap(h.findLabel(QStringLiteral("Back")));
  h.advance(0.8);
  const QImage midway = pixels();
  h.advance(0.9);
  const QImage after = pixels();
  h.advance(1.0);
  EXPECT_NE(midway, before);
  EXPECT_NE(midway, after);
  EXPECT_EQ(pixels(), after) << "settled after 1.6 s";
  EXPECT_TRUE(h.findText(QString::fromUtf8("Today 33% · 1 of 7 complete")).exists()) << "the caption moves at once";
}
