// The ring pictures: where elements, names and tap sectors fall, the twenty
// scene drawings at their thresholds, and the scaffold's names, taps and caption.
#include "Art/Parchment/RingScaffold.h"
#include "Art/Parchment/RingScenes.h"
#include "Art/SceneKit/NameRing.h"

#include "platform/ui/DisplayList.h"
#include "support/ReferenceImages.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace vantry;

namespace ring_scenes_test {

constexpr double kDegree = std::numbers::pi / 180;

QImage paint(QSizeF size, const std::function<void(ui::GraphicsContext &)> &draw) {
  ui::DisplayList list;
  ui::GraphicsContext g(list, ui::EnvironmentValues(), size);
  draw(g);
  QImage image(size.toSize() * 2, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(2);
  image.fill(Qt::white);
  QPainter painter(&image);
  list.replay(painter);
  return image;
}

std::vector<RingItem> itemsAt(std::vector<PaperHabit> habits, double f) {
  std::vector<RingItem> items;
  for (int i = 0; i < int(habits.size()); ++i) items.push_back({habits[std::size_t(i)], f, i});
  return items;
}

// One scene drawn on a 300-point square at time t.
QImage scene(RingScene which, const std::vector<RingItem> &items, double t = 0, QSizeF size = {300, 300}) {
  return paint(size, [&](ui::GraphicsContext &g) { ringScene(which).draw(g, PaperGeom::forCanvas(size), items, t); });
}

// One Exercise element (a simple habit) at fraction f.
QImage single(RingScene which, double f) { return scene(which, itemsAt({PaperHabit::samples(3)[2]}, f)); }

// The box holding every pixel darker than the paper, in points.
QRectF inkBox(const QImage &image) {
  int left = image.width(), right = -1, top = image.height(), bottom = -1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y).lightnessF() < 0.8) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  if (right < 0) return {};
  return QRectF(left / 2.0, top / 2.0, (right - left + 1) / 2.0, (bottom - top + 1) / 2.0);
}

}  // namespace ring_scenes_test

using namespace ring_scenes_test;

TEST(RingGeometry, CentreRadiusElementSizeAndAngles) {
  const PaperGeom geom = PaperGeom::forCanvas({400, 500});
  EXPECT_EQ(geom.c, QPointF(200, 235));
  EXPECT_DOUBLE_EQ(geom.R, 116);
  const std::pair<int, double> sizes[] = {{0, 34.8}, {1, 34.8}, {6, 34.8}, {7, 31.24}, {8, 27.33}};
  for (const auto &[n, s] : sizes) EXPECT_NEAR(ringElementSize(geom.R, n), s, 0.005) << n;
  // Seven habits from just right of 12 o'clock, clockwise; one habit sits straight below.
  const double seven[] = {25.71, 77.14, 128.57, 180, 231.43, 282.86, 334.29};
  for (int i = 0; i < 7; ++i) EXPECT_NEAR(ringAngle(i, 7) / kDegree, seven[i], 0.005) << i;
  const QPointF below = ringPoint(geom, 0, 1);
  EXPECT_NEAR(below.x(), 200, 1e-9);
  EXPECT_NEAR(below.y(), 235 + 116, 1e-9);
}

TEST(RingGeometry, SectorTaps) {
  const PaperGeom geom = PaperGeom::forCanvas({400, 500});
  const auto at = [&](double degrees, double r = 100) { return art::clockPoint(geom.c, r, degrees * kDegree); };
  struct Case {
    QPointF tap;
    int count;
    std::optional<int> habit;
  };
  const Case cases[] = {
      {at(0), 3, 0},          // straight above
      {at(90), 3, 0},         // 3 o'clock lies in 0°-120°
      {at(180), 3, 1},        // 6 o'clock in 120°-240°
      {at(90, 400), 3, 0},    // far outside the ring
      {geom.c, 3, 0},         // the centre itself
      {at(35), 10, 0},
      {at(37), 10, 1},
      {at(350), 10, 9},
      {at(360 - 1e-9), 3, 2},  // just under a full turn stays in the last sector
      {at(90), 0, std::nullopt},
  };
  for (const Case &c : cases) EXPECT_EQ(ringSectorAt(geom, c.tap, c.count), c.habit) << c.tap.x() << "," << c.tap.y();
}

TEST(RingGeometry, NamesHeldOffTheEdges) {
  const QSizeF size(400, 500);
  // The first of seven names under its element: s + 18 below the ring point.
  const QPointF first = nameRingPoint({200, 235}, 116, ringAngle(0, 7), 31.24 + 18, size, kRingLabelBounds);
  EXPECT_NEAR(first.x(), 200 + 116 * std::sin(ringAngle(0, 7)), 1e-9);
  EXPECT_NEAR(first.y(), 235 - 116 * std::cos(ringAngle(0, 7)) + 49.24, 1e-9);
  struct Case {
    QPointF p;
    LabelBounds bounds;
    QPointF want;
  };
  const Case cases[] = {
      {{10, 10}, kRingLabelBounds, {44, 34}},       {{399, 499}, kRingLabelBounds, {356, 450}},
      {{10, 499}, kPaperLabelBounds, {34, 474}},    {{399, 5}, kRoundLabelBounds, {366, 30}},
      {{200, 499}, kRoundLabelBounds, {200, 476}},  {{120, 300}, kRingLabelBounds, {120, 300}},
  };
  for (const Case &c : cases) EXPECT_EQ(clampLabelPoint(c.p, size, c.bounds), c.want) << c.p.x() << "," << c.p.y();
  // A picture narrower than both margins puts the name at the upper bound.
  EXPECT_EQ(clampLabelPoint({50, 50}, {60, 60}, kRingLabelBounds), QPointF(16, 10));
}

// The scaffold writes each name where the ring rule puts it, also when the rule
// would put it off the picture.
TEST(RingScaffold, LabelsUnderTheirElements) {
  const QSizeF size(400, 500);
  PaperHabit exercise = PaperHabit::samples(3)[2];  // simple, nothing done: no mark under the name
  RingScaffold scaffold;
  scaffold.habits = {exercise};
  const QRectF one = inkBox(paint(size, [&](ui::GraphicsContext &g) { scaffold.drawFrame(g, size, platform::Date::now()); }));
  // One habit sits straight below: its name 34.8 + 18 under the ring point, clear of the bottom.
  EXPECT_NEAR(one.center().x(), 200, 2);
  EXPECT_NEAR(one.center().y(), std::min(235 + 116 + 52.8, 450.0), 4);

  const QSizeF flat(400, 300);
  const QRectF low = inkBox(paint(flat, [&](ui::GraphicsContext &g) { scaffold.drawFrame(g, flat, platform::Date::now()); }));
  EXPECT_NEAR(low.center().y(), 300 - 50, 4) << "held 50 points above the bottom";
}

TEST(RingScaffold, TapSelectsTheSectorsHabit) {
  std::optional<PaperHabit> selected;
  RingScaffold scaffold;
  scaffold.selected = {[&] { return selected; }, [&](const std::optional<PaperHabit> &h) { selected = h; }};
  scaffold.habits = PaperHabit::samples(3);
  const QSizeF size(400, 500);
  const std::pair<QPointF, qint64> taps[] = {{{200, 20}, 0}, {{390, 235}, 0}, {{200, 490}, 1}, {{10, 235}, 2}};
  for (const auto &[p, id] : taps) {
    selected.reset();
    scaffold.handleTap(p, size);
    ASSERT_TRUE(selected.has_value()) << p.x() << "," << p.y();
    EXPECT_EQ(selected->id, id);
  }
  selected.reset();
  scaffold.habits.clear();
  scaffold.handleTap({200, 20}, size);
  EXPECT_FALSE(selected.has_value()) << "no habits, no selection";
}

TEST(RingScaffold, CaptionFromStoredFractions) {
  std::vector<PaperHabit> habits = PaperHabit::samples(3);
  habits[0].fraction = 1, habits[1].fraction = 0.5, habits[2].fraction = 0.999;
  EXPECT_EQ(ringFurnitureCaption(habits), QString::fromUtf8("Today 83% · 2 of 3 complete"));
  habits[2].fraction = 0.9989;
  EXPECT_EQ(ringFurnitureCaption(habits), QString::fromUtf8("Today 83% · 1 of 3 complete"));
  EXPECT_EQ(ringFurnitureCaption({}), QString::fromUtf8("Today 0% · 0 of 0 complete"));
}

TEST(RingScenes, TableInSceneOrder) {
  const auto &table = ringSceneTable();
  for (int raw = 0; raw < kRingSceneCount; ++raw) {
    EXPECT_EQ(int(table[std::size_t(raw)].scene), raw);
    EXPECT_EQ(ringSceneAt(raw), RingScene(raw));
  }
  EXPECT_EQ(ringSceneAt(-1), std::nullopt);
  EXPECT_EQ(ringSceneAt(20), std::nullopt);
  EXPECT_STREQ(ringScene(RingScene::eggs).title, "The hatchlings");
  EXPECT_EQ(ringScene(RingScene::trellis).draw, &ring_scenes::drawRingTrellis);
}

// Every scene shows the day: nothing done and all done differ, the same call
// twice draws the same, and with no habits only the bloom draws (its centre).
TEST(RingScenes, EachSceneDrawsItsHabits) {
  const QImage blank = paint({300, 300}, [](ui::GraphicsContext &) {});
  for (const RingSceneEntry &entry : ringSceneTable()) {
    const auto habits = PaperHabit::samples(5);
    EXPECT_NE(scene(entry.scene, itemsAt(habits, 0), 3), scene(entry.scene, itemsAt(habits, 1), 3)) << entry.title;
    EXPECT_EQ(scene(entry.scene, itemsAt(habits, 0.6), 3), scene(entry.scene, itemsAt(habits, 0.6), 3)) << entry.title;
    EXPECT_EQ(scene(entry.scene, {}) == blank, entry.scene != RingScene::bloom) << entry.title;
  }
}

// Where a scene's Part says nothing more shows, two fractions draw alike; just
// past its threshold the picture changes.
TEST(RingScenes, Thresholds) {
  struct Case {
    RingScene scene;
    double same, as, differs;  // `same` draws like `as`; `differs` does not
  };
  const Case cases[] = {
      {RingScene::moons, 0, 0.01, 0.011},         // only the outline up to 0.01
      {RingScene::moons, 0.99, 1, 0.7},           // the full disc from 0.99
      {RingScene::butterflies, 0.5, 0.504, 0.52},  // the right wing stays ink until 2f − 1 passes 0.01
      {RingScene::honeycomb, 0.02, 0.03, 0.1},    // honey hides under the cell until about 0.067
      {RingScene::grapes, 0.5, 0.503, 0.51},      // berry 3 shows past b = 0.02
      {RingScene::lotus, 0.5, 0.503, 0.51},
      {RingScene::sprouts, 0, 0.04, 0.05},        // mound and seed until 0.05
      {RingScene::acorns, 0, 0.01, 0.02},
      {RingScene::slices, 0, 0.01, 0.02},
      {RingScene::leaves, 0, 0.01, 0.02},
      {RingScene::shells, 0, 0.02, 0.03},         // the dashed guide alone
      {RingScene::eggs, 0.1, 0.19, 0.2},          // the first crack at 0.2
      {RingScene::eggs, 0.96, 0.979, 0.98},       // the beak at 0.98
      {RingScene::cairns, 0.25, 0.254, 0.26},
      {RingScene::tides, 0.015, 0.02, 0.01},      // the rim turns above 0.01, water starts above 0.02
      {RingScene::trellis, 0, 0.02, 0.03},
  };
  for (const Case &c : cases) {
    const QImage reference = single(c.scene, c.as);
    EXPECT_EQ(single(c.scene, c.same), reference) << ringScene(c.scene).title << " at " << c.same;
    EXPECT_NE(single(c.scene, c.differs), reference) << ringScene(c.scene).title << " at " << c.differs;
  }
}

// Half a moon is lit on the right; a sun at 0 hides below its horizon; a
// quarter slice and a quarter ring sweep clockwise from 12 to 3 o'clock.
TEST(RingScenes, ShapesFaceTheRightWay) {
  const PaperGeom geom = PaperGeom::forCanvas({300, 300});
  const QPointF P = ringPoint(geom, 0, 1);
  const double s = ringElementSize(geom.R, 1);
  const QImage half = single(RingScene::moons, 0.5);
  const auto dark = [](const QImage &image, QPointF p) { return image.pixelColor((2 * p).toPoint()).lightnessF() < 0.9; };
  EXPECT_TRUE(dark(half, P + QPointF(0.5 * s, 0)));
  EXPECT_FALSE(dark(half, P - QPointF(0.5 * s, 0)));
  const QRectF sunrise = inkBox(single(RingScene::sunrise, 0));
  EXPECT_GE(sunrise.top(), P.y() - 1) << "nothing above the horizon";

  const QImage slice = single(RingScene::slices, 0.25);
  const auto along = [&](double degrees, double r) { return art::clockPoint(P, r, degrees * kDegree); };
  EXPECT_TRUE(dark(slice, along(30, 0.5 * s)));
  EXPECT_FALSE(dark(slice, along(-30, 0.5 * s)));
  EXPECT_FALSE(dark(slice, along(120, 0.5 * s)));
  // Ring discs at 0.6: rings 0 and 1 whole, ring 2 (0.83 s) an arc of 0.4 of a turn from 12 o'clock.
  const QImage rings = single(RingScene::rings, 0.6);
  EXPECT_TRUE(dark(rings, along(100, 0.83 * s)));
  EXPECT_FALSE(dark(rings, along(-60, 0.83 * s)));
  EXPECT_TRUE(dark(rings, along(-60, 0.66 * s)));
}

// The hatchlings' speckles and the cairns' stones belong to the habit: another
// id draws them differently, the same id always alike.
TEST(RingScenes, PerHabitVariationFollowsTheId) {
  for (RingScene which : {RingScene::eggs, RingScene::cairns}) {
    PaperHabit a = PaperHabit::samples(3)[2], b = a;
    b.id = 5;
    EXPECT_NE(scene(which, itemsAt({a}, 0.6)), scene(which, itemsAt({b}, 0.6))) << ringScene(which).title;
  }
}

// The bloom writes its own names and the mean of the shown fractions.
TEST(RingScenes, BloomCentreAndNames) {
  const auto habits = PaperHabit::samples(3);
  std::vector<RingItem> items = itemsAt(habits, 0);
  items[0].fraction = 1, items[1].fraction = 0.5;
  const QImage fifty = scene(RingScene::bloom, items);
  items[1].fraction = 0.49;  // the mean rounds to 50 again
  EXPECT_NE(fifty, scene(RingScene::bloom, items)) << "the petal's level moved";
  // The single petal points straight down and its name is held 50 points above the bottom.
  const QImage one = scene(RingScene::bloom, itemsAt({habits[2]}, 0), 0, {300, 300});
  const QRectF box = inkBox(one);
  EXPECT_NEAR(box.bottom(), 300 - 50 + 8, 4);
}

// No two ring scenes draw the same habits alike. Contact sheets of every scene
// under the scaffold's names, with three and eight habits settled and eight
// halfway through a change, are written to look at.
TEST(RingScenes, NoTwoScenesLookAlike) {
  FixedClock clock;
  const platform::Date now = platform::Date::now();
  std::vector<QImage> pictures;
  for (const RingSceneEntry &entry : ringSceneTable())
    pictures.push_back(scene(entry.scene, itemsAt(PaperHabit::samples(8), 0.6), 0, {430, 450}));
  for (std::size_t i = 0; i < pictures.size(); ++i)
    for (std::size_t j = i + 1; j < pictures.size(); ++j)
      EXPECT_GT(differingShare(pictures[i], pictures[j]), 0.01) << ringSceneTable()[i].title << " / " << ringSceneTable()[j].title;

  RingTransitions midway;  // every habit 0.8 s into a change from the opposite end
  for (const PaperHabit &h : PaperHabit::samples(8)) midway[h.id] = {1 - h.fraction, now.addingTimeInterval(-0.8)};
  const std::pair<int, RingTransitions> sheets[] = {{3, {}}, {8, {}}, {8, midway}};
  for (const auto &[count, changes] : sheets) {
    const QSizeF cell(430, 450);
    QImage sheet(int(5 * cell.width()), int(4 * cell.height()), QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    for (const RingSceneEntry &entry : ringSceneTable()) {
      const int k = int(entry.scene);
      const RingScaffold scaffold{{}, PaperHabit::samples(count), changes, {}, entry.scene != RingScene::bloom, entry.draw};
      const QImage one = paint(cell, [&](ui::GraphicsContext &g) { scaffold.drawFrame(g, cell, now); });
      painter.drawImage(QRectF(QPointF((k % 5) * cell.width(), (k / 5) * cell.height()), cell), one);
    }
    painter.end();
    ui::testing::writeArtifact(sheet, QStringLiteral("ring-scenes-%1%2").arg(count).arg(changes.empty() ? "" : "-midway"));
  }
}
