// The fifty's thirty own drawings: what each keeps with no habits, the edge
// cases of their Parts, and that no two of them draw alike.
#include "Art/Nature/FiftyDraw.h"
#include "Art/Nature/FiftyGallery.h"
#include "Art/SceneKit/PaperPalette.h"

#include "platform/ui/DisplayList.h"
#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"

#include <QDir>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

using namespace vantry;

namespace fifty_scenes_test {

constexpr double kScale = 2;
const QSizeF kCanvas(430, 420);

QColor qt(const ui::Color &c) {
  const ui::Color::Rgba v = c.components();
  return QColor::fromRgbF(float(v.r), float(v.g), float(v.b), float(v.a));
}

std::vector<RingItem> itemsAt(int count, std::optional<double> fraction = std::nullopt) {
  std::vector<RingItem> items = ringItems(PaperHabit::samples(count), {}, platform::Date::now());
  if (count == 0) items.clear();
  if (fraction)
    for (RingItem &item : items) item.fraction = *fraction;
  return items;
}

// One drawing on a stone canvas at scale 2.
QImage drawn(RingDrawing draw, const std::vector<RingItem> &items, double t = 0, QSizeF size = kCanvas) {
  QImage image((size * kScale).toSize(), QImage::Format_ARGB32_Premultiplied);
  image.fill(qt(PaperPalette::backdrop()));
  ui::DisplayList list;
  ui::GraphicsContext g(list, ui::EnvironmentValues(), size);
  draw(g, PaperGeom::forCanvas(size), items, t);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(kScale, kScale);
  list.replay(painter);
  return image;
}

QImage blank() {
  QImage image((kCanvas * kScale).toSize(), QImage::Format_ARGB32_Premultiplied);
  image.fill(qt(PaperPalette::backdrop()));
  return image;
}

// The colour at a point given in points.
QColor at(const QImage &image, QPointF p) { return image.pixelColor(int(p.x() * kScale), int(p.y() * kScale)); }
int distance(const QColor &a, const QColor &b) {
  return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}
bool isPaper(const QColor &c) { return distance(c, qt(PaperPalette::backdrop())) <= 3; }
// Somewhere in the square of side 2r about p something is drawn.
bool inkedNear(const QImage &image, QPointF p, double r = 2) {
  for (double y = p.y() - r; y <= p.y() + r; y += 0.5)
    for (double x = p.x() - r; x <= p.x() + r; x += 0.5)
      if (!isPaper(at(image, {x, y}))) return true;
  return false;
}
bool tinted(const QColor &c, const ui::Color &tint) { return distance(c, qt(tint)) < 60 && !isPaper(c); }

QPointF along(QPointF p, double d, double a) { return {p.x() + d * std::sin(a), p.y() - d * std::cos(a)}; }

struct Drawing {
  const char *name;
  RingDrawing draw;
  bool drawsWithNoHabits;  // its fixed parts
};
const std::vector<Drawing> &ownDrawings() {
  using namespace FiftyDraw;
  static const std::vector<Drawing> all{
      {"wreath", wreath, true},         {"laurel", laurel, false},       {"dewWeb", dewWeb, true},
      {"daisies", daisies, false},      {"flightLoops", flightLoops, false}, {"floretDisc", floretDisc, true},
      {"stillRings", stillRings, false}, {"peapods", peapods, false},    {"vine", vine, false},
      {"walnuts", walnuts, false},      {"sunbeams", sunbeams, true},    {"cattails", cattails, false},
      {"berryTwigs", berryTwigs, false}, {"plumes", plumes, false},      {"croziers", croziers, false},
      {"clover", clover, true},         {"wheatEars", wheatEars, false}, {"blossoms", blossoms, false},
      {"toadstools", toadstools, false}, {"zenStones", zenStones, true}, {"starAnise", starAnise, false},
      {"wrens", wrens, false},          {"poppyPod", poppyPod, true},    {"crown", crown, true},
      {"silverStar", silverStar, false}, {"dandelion", dandelion, true}, {"samaras", samaras, false},
      {"starfish", starfish, false},    {"streams", streams, false},     {"cocoons", cocoons, false},
  };
  return all;
}

// The tests stay in the namespace: a unity build joins test files.

// With no habits only the drawings with fixed parts (a stem, a disc, the
// date) draw anything; the others leave the paper bare.
TEST(FiftyScenes, NoHabitsKeepOnlyFixedParts) {
  FixedClock clock;
  ASSERT_EQ(ownDrawings().size(), 30u);
  const QImage bare = blank();
  for (const Drawing &d : ownDrawings()) EXPECT_EQ(drawn(d.draw, {}) != bare, d.drawsWithNoHabits) << d.name;
}

// The wreath keeps one small leaf and today's date; the dew web two spokes
// (3 and 9 o'clock) and six rings, nothing straight up past the rings' sag.
TEST(FiftyScenes, WreathAndDewWebWithNoHabits) {
  FixedClock clock;
  const PaperGeom geom = PaperGeom::forCanvas(kCanvas);
  const QImage wreath = drawn(FiftyDraw::wreath, {});
  const QPointF leafBase = along(geom.c, 0.94 * geom.R, 0);
  EXPECT_TRUE(inkedNear(wreath, along(leafBase, 0.08 * geom.R, 0.45)));
  EXPECT_FALSE(inkedNear(wreath, along(geom.c, 0.94 * geom.R, M_PI), 4)) << "one leaf only";
  EXPECT_TRUE(inkedNear(wreath, geom.c + QPointF(0, -4), 6)) << "the day";
  FixedClock nextDay(platform::Date::fromUnixSeconds(1715765400 + 86400));
  EXPECT_NE(drawn(FiftyDraw::wreath, {}), wreath) << "the date follows the day";

  const QImage web = drawn(FiftyDraw::dewWeb, {});
  EXPECT_TRUE(inkedNear(web, geom.c + QPointF(0.55 * geom.R, 0), 1));
  EXPECT_TRUE(inkedNear(web, geom.c - QPointF(0.55 * geom.R, 0), 1));
  EXPECT_FALSE(inkedNear(web, geom.c - QPointF(0, 0.55 * geom.R), 3));
  // Each ring sags through straight below the centre at 0.475 of its radius.
  for (int r = 1; r <= 6; ++r) {
    const double rho = (0.18 + 0.82 * r / 6) * geom.R;
    EXPECT_TRUE(inkedNear(web, geom.c + QPointF(0, 0.475 * rho), 1)) << r;
  }
}

// The swift loop's bird: at fraction 0 a dark bird at 12 o'clock of its loop
// and no arc; at a quarter the tinted arc runs to 3 o'clock.
TEST(FiftyScenes, LoopBirdFromZero) {
  const PaperGeom geom = PaperGeom::forCanvas(kCanvas);
  const std::vector<RingItem> three = itemsAt(3, 0);
  const QPointF anchor = along(geom.c, geom.R, 0.5 / 3 * 2 * M_PI);
  const double b = std::min(2 * M_PI * geom.R / 3 * 0.3, 0.3 * geom.R);
  const ui::Color &walk = three[0].habit.tint;
  const QImage still = drawn(FiftyDraw::flightLoops, three);
  const QColor bird = at(still, anchor + QPointF(0, -b));
  EXPECT_LT(bird.lightness(), qt(PaperPalette::backdrop()).lightness() - 40) << "a dark bird at 12";
  EXPECT_FALSE(tinted(at(still, along(anchor, b, M_PI / 4)), walk)) << "no arc";
  // The flap runs at fraction 0 too, at the amplitude of 0.2.
  EXPECT_NE(drawn(FiftyDraw::flightLoops, three, 0.1), drawn(FiftyDraw::flightLoops, three, 0.3));

  std::vector<RingItem> quarter = three;
  quarter[0].fraction = 0.25;
  const QImage flown = drawn(FiftyDraw::flightLoops, quarter);
  EXPECT_TRUE(tinted(at(flown, along(anchor, b, M_PI / 4)), walk));
  EXPECT_FALSE(tinted(at(flown, along(anchor, b, 3 * M_PI / 4)), walk));
}

// Thresholds the Parts fix: one full dew drop at 0.2, a second only past
// 0.21; the laurel's first leaf full at 0.5, the second still bare.
TEST(FiftyScenes, DropAndLeafThresholds) {
  const PaperGeom geom = PaperGeom::forCanvas(kCanvas);
  const auto walkAt = [](double f) {
    std::vector<RingItem> items = itemsAt(3, 0);
    items[0].fraction = f;
    return items;
  };
  const double theta = 0.5 / 3 * 2 * M_PI;
  const auto drop = [&](int k) { return along(geom.c, (0.3 + 0.19 * k) * geom.R, theta); };
  const ui::Color &walk = walkAt(0)[0].habit.tint;
  // Drops show against the bare web: the first full at 0.2, the second not yet.
  const QImage none = drawn(FiftyDraw::dewWeb, walkAt(0)), fifth = drawn(FiftyDraw::dewWeb, walkAt(0.2));
  EXPECT_GT(distance(at(fifth, drop(0) + QPointF(1.5, 1.5)), at(none, drop(0) + QPointF(1.5, 1.5))), 30);
  EXPECT_FALSE(inkedNear(fifth, drop(1), 1.5) && !inkedNear(none, drop(1), 1.5));
  EXPECT_EQ(drawn(FiftyDraw::dewWeb, walkAt(0.2039)), fifth) << "share 0.0195 shows no drop";
  EXPECT_NE(drawn(FiftyDraw::dewWeb, walkAt(0.21)), fifth) << "share 0.05 does";

  const QImage half = drawn(FiftyDraw::laurel, walkAt(0.5));
  const double a = theta + M_PI / 2 - 0.42;
  const QPointF firstLeaf = along(along(geom.c, geom.R, theta - 0.11), 0.3 * geom.R, a);
  const QPointF secondLeaf = along(along(geom.c, geom.R, theta + 0.13), 0.2 * geom.R, a + 0.26);
  EXPECT_TRUE(tinted(at(half, firstLeaf + QPointF(0, 2)), walk) || tinted(at(half, firstLeaf), walk));
  EXPECT_TRUE(isPaper(at(half, secondLeaf)) || !tinted(at(half, secondLeaf), walk));
}

// Each drawing is the same for the same inputs, changes with the habit count,
// and no two of the thirty look alike: at least 0.5 % of the canvas apart
// (the sparsest, the sunbeams, ink about 3 % of it).
TEST(FiftyScenes, EachItsOwnPicture) {
  std::vector<QImage> eight;
  for (const Drawing &d : ownDrawings()) {
    SCOPED_TRACE(d.name);
    const std::vector<RingItem> items = itemsAt(8);
    eight.push_back(drawn(d.draw, items, 12.5));
    EXPECT_EQ(drawn(d.draw, items, 12.5), eight.back());
    EXPECT_GT(differingShare(drawn(d.draw, itemsAt(3), 12.5), eight.back()), 0.002);
  }
  for (std::size_t i = 0; i < eight.size(); ++i)
    for (std::size_t j = i + 1; j < eight.size(); ++j)
      EXPECT_GT(differingShare(eight[i], eight[j]), 0.005) << ownDrawings()[i].name << " / " << ownDrawings()[j].name;
}

// Every row of the fifty as its cell draws it, with three and eight habits
// settled and mid-change, into sheets to look at.
TEST(FiftyScenes, AllRowsRendered) {
  FixedClock clock;
  const platform::Date now = platform::Date::now();
  const QSizeF cell(430, 420);
  // Rows first...first + 9 in two lines of five.
  const auto sheet = [&](int count, bool midChange, int first) {
    QImage image(QSize(int(5 * cell.width()), int(2 * cell.height())), QImage::Format_ARGB32_Premultiplied);
    image.fill(qt(PaperPalette::backdrop()));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int k = 0; k < 10; ++k) {
      const FiftyScene &scene = FiftyScene::all()[std::size_t(first - 1 + k)];
      FiftyCell c{{}, scene, PaperHabit::samples(count), {}, ui::Binding<std::optional<PaperHabit>>::constant(std::nullopt)};
      if (midChange)  // every habit halfway from the other end
        for (PaperHabit &h : c.habits) c.transitions[h.id] = {1 - h.fraction, now.addingTimeInterval(-0.8)};
      ui::DisplayList list;
      ui::GraphicsContext g(list, ui::EnvironmentValues(), cell);
      c.drawLabels(g, cell, now);
      painter.save();
      painter.translate(k % 5 * cell.width(), k / 5 * cell.height());
      painter.setClipRect(QRectF(QPointF(), cell));
      list.replay(painter);
      painter.restore();
      EXPECT_FALSE(list.empty()) << scene.id;
    }
    return image;
  };
  for (int first = 1; first <= 41; first += 10) {
    const QImage three = sheet(3, false, first), eight = sheet(8, false, first), moving = sheet(8, true, first);
    EXPECT_GT(differingShare(three, eight), 0.01) << first;
    EXPECT_GT(differingShare(eight, moving), 0.01) << first;
    const QString rows = QStringLiteral("rows-%1-%2").arg(first, 2, 10, QLatin1Char('0')).arg(first + 9);
    ui::testing::writeArtifact(three, QStringLiteral("fifty-3-") + rows);
    ui::testing::writeArtifact(eight, QStringLiteral("fifty-8-") + rows);
    ui::testing::writeArtifact(moving, QStringLiteral("fifty-8-mid-change-") + rows);
  }
}

}  // namespace fifty_scenes_test
