// The night-sky bloom: the petal's exact outline, the samples and toggles, the
// radial bloom's petal taps, the garden's geometry and the gallery's controls.
#include "Art/BloomGardenView.h"
#include "Art/BloomRadialView.h"
#include "Art/HabitGalleries.h"
#include "Art/SceneKit/ArtMath.h"
#include "Art/SceneKit/BloomPetal.h"

#include "support/ReferenceImages.h"

#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"

#include <QPainterPath>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>

using namespace vantry;

namespace {

std::vector<QPointF> pointsOf(const ui::Path &path) {
  std::vector<QPointF> out;
  for (int i = 0; i < path.qt().elementCount(); ++i) out.emplace_back(path.qt().elementAt(i).x, path.qt().elementAt(i).y);
  return out;
}

void expectPoints(const std::vector<QPointF> &actual, const std::vector<QPointF> &expected, const std::string &what) {
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (size_t i = 0; i < actual.size(); ++i) {
    EXPECT_NEAR(actual[i].x(), expected[i].x(), 1e-9) << what << " point " << i;
    EXPECT_NEAR(actual[i].y(), expected[i].y(), 1e-9) << what << " point " << i;
  }
}

// A drawing bound to a list its own state keeps; `seen` follows every write.
template <class Habit, class Drawing>
struct Bound : ui::Component<Bound<Habit, Drawing>> {
  std::vector<Habit> initial;
  std::shared_ptr<std::vector<Habit>> seen;
  ui::View body(ui::Context &ctx) const {
    auto habits = ctx.state(initial);
    *seen = *habits;
    return Drawing{{}, habits.binding()};
  }
};

// A point of a radial petal's own frame, where the window shows it: the frame
// is lifted above the flower's centre, turned about it and scaled with the breath.
QPointF radialPoint(QPointF local, QSizeF petal, double lift, QPointF centre, double degrees, double breathe) {
  const QPointF inFlower(local.x() - petal.width() / 2, local.y() - petal.height() / 2 - lift);
  const double a = degrees * std::numbers::pi / 180;
  const QPointF turned(inFlower.x() * std::cos(a) - inFlower.y() * std::sin(a),
                       inFlower.x() * std::sin(a) + inFlower.y() * std::cos(a));
  return centre + breathe * turned;
}

}  // namespace

TEST(BloomPetal, OutlinePointsFollowTheOpenness) {
  const QRectF r(0, 0, 100, 140);
  const std::vector<QPointF> open = {{50, 140}, {0, 117.6}, {0, 47.6},    {50, 0},
                                     {100, 47.6}, {100, 117.6}, {50, 140}};
  const std::vector<QPointF> closed = {{50, 140}, {43, 119.84}, {36, 56.84},  {50, 14},
                                       {64, 56.84}, {57, 119.84}, {50, 140}};
  struct Row {
    double openness;
    const std::vector<QPointF> &points;
  };
  for (const Row &row : std::vector<Row>{{1, open},
                                         {1.7, open},
                                         {std::numeric_limits<double>::quiet_NaN(), open},
                                         {0, closed},
                                         {-0.5, closed}}) {
    // Move, two cubic curves (control, control, end each) and the close back to the base.
    std::vector<QPointF> pts = pointsOf(BloomPetalShape(row.openness).path(r));
    ASSERT_GE(pts.size(), 7u);
    pts.resize(7);
    expectPoints(pts, row.points, "openness " + std::to_string(row.openness));
  }
  // Moved rectangles move the outline with them.
  const std::vector<QPointF> moved = pointsOf(BloomPetalShape(1).path(r.translated(10, 20)));
  EXPECT_NEAR(moved[3].x(), 60, 1e-9);
  EXPECT_NEAR(moved[3].y(), 20, 1e-9);
}

TEST(BloomPetal, VeinAndDegenerateRectangles) {
  // The vein is one quadratic curve, kept as the cubic with the same points.
  const std::vector<QPointF> vein = pointsOf(BloomVeinShape(1).path(QRectF(0, 0, 100, 140)));
  const QPointF from(50, 134.4), control(53, 70), to(50, 30.8);
  expectPoints(vein, {from, from + 2.0 / 3 * (control - from), to + 2.0 / 3 * (control - to), to}, "vein");
  // The vein takes the openness as given: at 0 it ends 0.42 of the height down.
  EXPECT_NEAR(pointsOf(BloomVeinShape(0).path(QRectF(0, 0, 100, 140))).back().y(), 58.8, 1e-9);

  for (const QPointF &p : pointsOf(BloomPetalShape(0.7).path(QRectF(0, 30, 100, 0)))) EXPECT_DOUBLE_EQ(p.y(), 30);
  for (const QPointF &p : pointsOf(BloomPetalShape(0.7).path(QRectF(20, 0, 0, 100)))) EXPECT_DOUBLE_EQ(p.x(), 20);
}

TEST(BloomPetal, ShapesAnimateTheirOpenness) {
  // An animation moves the openness alone: the shape it rebuilds at a value
  // between two states draws that openness's outline and vein.
  const QRectF r(0, 0, 100, 140);
  std::vector<double> data;
  BloomPetalShape(0.22).shapeAnimatableData(data);
  BloomVeinShape(0.22).shapeAnimatableData(data);
  EXPECT_EQ(data, (std::vector<double>{0.22, 0.22}));
  const double halfway = 0.61;
  const auto petal = BloomPetalShape(0.22).withShapeAnimatableData(&halfway);
  const auto vein = BloomVeinShape(0.22).withShapeAnimatableData(&halfway);
  expectPoints(pointsOf(petal->path(r)), pointsOf(BloomPetalShape(0.61).path(r)), "petal");
  expectPoints(pointsOf(vein->path(r)), pointsOf(BloomVeinShape(0.61).path(r)), "vein");
}

TEST(BloomPetal, HueColours) {
  const BloomHue h{0.6};
  const ui::Color::Rgba glow = h.glow().components();
  EXPECT_NEAR(glow.r, 0.22, 1e-9);
  EXPECT_NEAR(glow.g, 1 - 0.78 * 0.6, 1e-9);
  EXPECT_NEAR(glow.b, 1, 1e-9);
  const ui::Color::Rgba dimBase = h.dimBase().components();
  EXPECT_NEAR(dimBase.b, 0.28, 1e-9);
  EXPECT_NEAR(dimBase.r, 0.28 * (1 - 0.46), 1e-9);
}

// A closed petal's faint halo, like a done one's glow, is the glow boost
// times its opacity: fainter with a smaller boost, none at 0.
TEST(BloomPetal, AClosedPetalsHaloFollowsTheGlowBoost) {
  const QRectF petal(30, 20, 40, 80);
  const auto haloAt = [&](double boost) {
    ui::testing::Harness h(ui::ZStack({ui::View(ui::Color::black()),
                                       ui::View(BloomPetalView{{}, BloomHue{0.55}, 0.3, false, 0.5, boost})
                                           .frame(petal.width(), petal.height())}),
                           {100, 120});
    h.update();
    const QImage img = h.render(2);
    // The light outside the petal and its outline's smoothing: the halo alone.
    const QRectF body = BloomPetalShape(0.3).path(petal).boundingRect().adjusted(-1.5, -1.5, 1.5, 1.5);
    double sum = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (!body.contains(QPointF(x + 0.5, y + 0.5) / 2)) sum += qGreen(img.pixel(x, y)) + qBlue(img.pixel(x, y));
    return sum;
  };
  // Fainter with every step down (the halo's few levels of light do not halve exactly).
  const double full = haloAt(1), most = haloAt(0.8), half = haloAt(0.5), none = haloAt(0);
  EXPECT_GT(full, 2000) << "a closed petal keeps a halo";
  EXPECT_LT(most, full);
  EXPECT_LT(half, 0.8 * most);
  EXPECT_GT(half, 0.1 * full);
  EXPECT_EQ(none, 0) << "a glow boost of 0 removes it";
}

TEST(BloomNight, SamplesNoiseAndCounts) {
  struct Row {
    int asked;
    std::vector<QString> names;
    std::vector<int> done;
  };
  for (const Row &row : std::vector<Row>{
           {0, {"Sleep", "Read", "Move"}, {1}},
           {2, {"Sleep", "Read", "Move"}, {1}},
           {3, {"Sleep", "Read", "Move"}, {1}},
           {5, {"Sleep", "Read", "Move", "Meditate", "Write"}, {1, 4}},
           {9, {"Sleep", "Read", "Move", "Meditate", "Write", "Teeth", "Water", "Walk"}, {1, 4}},
           {100, {"Sleep", "Read", "Move", "Meditate", "Write", "Teeth", "Water", "Walk"}, {1, 4}},
       }) {
    const std::vector<BloomHabit> s = BloomHabit::samples(row.asked);
    ASSERT_EQ(s.size(), row.names.size()) << row.asked;
    for (size_t i = 0; i < s.size(); ++i) {
      EXPECT_EQ(s[i].id, int(i));
      EXPECT_EQ(s[i].name, row.names[i]);
      EXPECT_EQ(s[i].done, std::find(row.done.begin(), row.done.end(), int(i)) != row.done.end()) << row.asked << " " << i;
    }
  }
  EXPECT_DOUBLE_EQ(BloomHabit::samples(8)[7].hue.hue, 0.48);

  EXPECT_DOUBLE_EQ(bloomNoise(127.1, 342.87), art::hash(127.1 + 342.87));
  EXPECT_FALSE(bloomVariantFromRaw(2).has_value());
  EXPECT_EQ(bloomVariantFromRaw(1), BloomVariant::garden);

  // From six with Read and Write done, two fewer then two more: Write comes back undone.
  std::vector<BloomHabit> list = BloomHabit::samples(6);
  list = bloomHabitsWithCount(list, 5);
  list = bloomHabitsWithCount(list, 4);
  list = bloomHabitsWithCount(list, 5);
  list = bloomHabitsWithCount(list, 6);
  ASSERT_EQ(list.size(), 6u);
  EXPECT_TRUE(list[1].done);
  EXPECT_FALSE(list[4].done);
  EXPECT_EQ(bloomHabitsWithCount(list, 20).size(), 8u);
}

TEST(BloomNight, ToggleFlipsTheFirstMatchOnlyAndIgnoresUnknownIds) {
  std::vector<BloomHabit> list = BloomHabit::samples(4);
  list.push_back(list[0]);  // a second habit with id 0
  int writes = 0;
  const ui::Binding<std::vector<BloomHabit>> binding([&] { return list; },
                                                     [&](const std::vector<BloomHabit> &v) { list = v, ++writes; });
  const std::vector<BloomHabit> before = list;
  toggleBloomHabit(0, binding, 1.7, 0.72);
  EXPECT_TRUE(list[0].done);
  EXPECT_FALSE(list[4].done);
  toggleBloomHabit(0, binding, 1.7, 0.72);
  EXPECT_EQ(list, before);
  toggleBloomHabit(42, binding, 1.7, 0.72);
  EXPECT_EQ(writes, 2);
}

TEST(BloomNight, StarsKeepTheirPlacesAndOnlyTwinkle) {
  auto starsAt = [](double t, int count) {
    // White stars: drawn on black to be seen.
    ui::testing::Harness h(ui::ZStack({ui::Color::black(), BloomStarsView{{}, t, count}}), {300, 200});
    return h.render(1);
  };
  // How much a drawing lights a pixel of the black window.
  auto light = [](const QImage &img, QPoint p) { return qGray(img.pixel(p)); };
  const QImage early = starsAt(0, 46), later = starsAt(1.3, 46);
  std::vector<QPoint> cores;  // the stars' well-lit middles at t = 0
  for (int y = 0; y < early.height(); ++y)
    for (int x = 0; x < early.width(); ++x)
      if (light(early, {x, y}) > 30) cores.emplace_back(x, y);
  ASSERT_GT(cores.size(), 10u);
  // Later the same places shine, at other brightnesses; stars stay in the
  // upper 80 % (their discs reach below by a radius at most).
  int brighter = 0;
  for (const QPoint &p : cores) {
    EXPECT_GT(light(later, p), 0) << p.x() << "," << p.y();
    if (light(later, p) != light(early, p)) ++brighter;
    EXPECT_LT(p.y(), 0.8 * 200 + 4);
  }
  EXPECT_GT(brighter, 0);
  // No count below 1 draws any.
  const QImage none = starsAt(0, -3);
  for (int y = 0; y < none.height(); ++y)
    for (int x = 0; x < none.width(); ++x) ASSERT_EQ(light(none, {x, y}), 0);
}

TEST(BloomNight, CaptionIsUpperCase) {
  ui::testing::Harness h(BloomWhisper{{}, QStringLiteral("Read"), 10, 0.45}, {200, 60});
  EXPECT_TRUE(h.findText(QStringLiteral("READ")).node());
}

TEST(BloomRadial, HeartFigures) {
  struct Row {
    int done, count;
    const char *text;
  };
  for (const Row &r : std::vector<Row>{{2, 6, "33"}, {1, 3, "33"}, {3, 3, "100"}, {0, 3, "0"}, {0, 0, "0"},
                                       {1, 8, "13"}, {3, 8, "38"}}) {
    EXPECT_EQ(bloomPercentText(r.done, r.count), QString::fromLatin1(r.text)) << r.done << " of " << r.count;
  }
}

TEST(BloomRadial, TappingABudInsideItsWiderOutlineTogglesItAndTheHeartDoesNothing) {
  FixedClock clock;
  auto seen = std::make_shared<std::vector<BloomHabit>>();
  ui::testing::Harness h(Bound<BloomHabit, BloomRadialView>{{}, BloomHabit::samples(6), seen}, {600, 400});
  h.advance(0.1);  // the geometry reader lays the drawing out for its size
  // 600 x 400: m = 400, petals 94 x 134, the flower's centre at (300, 184).
  const double t = platform::Date::now().timeIntervalSinceReferenceDate();
  const double breathe = 1 + 0.015 * std::sin(0.75 * t);
  const QSizeF petal(94, 134);
  const double lift = 0.5 * 134 + 0.045 * 400;
  const QPointF centre(300, 184);
  // "Move" (id 2, closed) stands at 120°: a point its bud leaves empty but its
  // outline at openness 0.6 covers.
  const int i = 2;
  const double degrees = 120 + 1.4 * std::sin(1.31 * i + 0.55 * t);
  const QRectF frame({0, 0}, petal);
  // The band between the bud's edge and the wider outline's, at 45 % of the height.
  double inner = -1, outer = -1;
  for (double x = 47; x > 0; x -= 0.25) {
    const QPointF p(x, 0.45 * 134);
    const bool inBand = BloomPetalShape(0.6).path(frame).contains(p) && !BloomPetalShape(0.22).path(frame).contains(p);
    if (inBand && inner < 0) inner = x;
    if (inBand) outer = x;
  }
  ASSERT_GT(inner - outer, 4);
  const QPointF local(0.5 * (inner + outer), 0.45 * 134);
  // Just outside the wider outline, nothing; inside it, the bud opens (and
  // from then on takes taps in its open outline).
  h.tap(radialPoint({outer - 3, local.y()}, petal, lift, centre, degrees, breathe));
  h.advance(0.1);
  ASSERT_EQ(seen->size(), 6u);
  EXPECT_FALSE((*seen)[2].done);
  h.tap(radialPoint(local, petal, lift, centre, degrees, breathe));
  h.advance(0.1);
  EXPECT_TRUE((*seen)[2].done);
  // The heart takes no taps, and neither do the petals' bases beneath it.
  const std::vector<BloomHabit> before = *seen;
  h.tap(centre);
  h.advance(0.1);
  EXPECT_EQ(*seen, before);
}

TEST(BloomGarden, StemGeometryFollowsTheSizeAndTheHabitsId) {
  const std::vector<BloomHabit> six = BloomHabit::samples(6);
  for (const BloomHabit &b : six) {
    const BloomStemGeometry s = BloomGardenView::stemGeometry(b, six, 900, 600, 0);
    EXPECT_DOUBLE_EQ(s.size, 74);  // 0.85 × 150 limited to 74
    EXPECT_DOUBLE_EQ(s.base.y(), 576);
    EXPECT_NEAR(s.base.x(), 150 * (b.id + 0.5), 150 / 8.0);
    // Even positions stand 0.07 of the height taller.
    const double stem = (0.3 + 0.2 * bloomNoise(b.id * 127.1, 1028.61)) * 600 + (b.id % 2 == 0 ? 42 : 0);
    EXPECT_NEAR(s.base.y() - s.head.y(), stem, 1e-9);
  }
  const std::vector<BloomHabit> eight = BloomHabit::samples(8);
  EXPECT_DOUBLE_EQ(BloomGardenView::stemGeometry(eight[0], eight, 300, 600, 0).size, 40);  // 31.9 limited to 40
  // A habit keeps its height when the count changes; its place follows its position.
  const BloomStemGeometry inSix = BloomGardenView::stemGeometry(six[3], six, 900, 600, 0);
  const BloomStemGeometry inEight = BloomGardenView::stemGeometry(eight[3], eight, 900, 600, 0);
  EXPECT_NEAR(inSix.base.y() - inSix.head.y(), inEight.base.y() - inEight.head.y(), 1e-9);
  EXPECT_NE(inSix.base.x(), inEight.base.x());
  // A done habit sways 5 points at the head, an undone one 3.
  BloomHabit undone = six[1];
  undone.done = false;
  std::vector<BloomHabit> flipped = six;
  flipped[1] = undone;
  const double t = 1.3;
  const double sway = std::sin(1.7 + 0.5 * t);
  const QPointF doneHead = BloomGardenView::stemGeometry(six[1], six, 900, 600, t).head;
  const QPointF undoneHead = BloomGardenView::stemGeometry(undone, flipped, 900, 600, t).head;
  EXPECT_NEAR(doneHead.x() - undoneHead.x(), 2 * sway, 1e-9);
}

TEST(BloomGarden, FlowersLabelsAndStemsShareOneSizeWhateverTheBottomInset) {
  FixedClock clock;
  auto seen = std::make_shared<std::vector<BloomHabit>>();
  ui::testing::Harness h(Bound<BloomHabit, BloomGardenView>{{}, BloomHabit::samples(6), seen}, {900, 600});
  h.host().setSafeAreaInsets(ui::EdgeInsets(0, 0, 34, 0));
  h.update();
  const double t = platform::Date::now().timeIntervalSinceReferenceDate();
  const QSizeF area(900, 600 - 34);
  for (const BloomHabit &b : *seen) {
    const BloomStemGeometry s = BloomGardenView::stemGeometry(b, *seen, area.width(), area.height(), t);
    const QRectF label = h.findText(b.name.toUpper()).frame();
    EXPECT_NEAR(label.center().x(), s.base.x(), 1) << b.name.toStdString();
    EXPECT_NEAR(label.center().y(), area.height() - 16, 1) << b.name.toStdString();
  }
  // The header counts what is alight.
  EXPECT_TRUE(h.findText(QStringLiteral("2 OF 6 ALIGHT")).node());
  EXPECT_TRUE(matchesReference(h, "night-garden-bottom-inset", {.scale = 2}));

  // A tap well away from a closed bud, inside 1.15 S + 8 of its head, opens it.
  const BloomStemGeometry move = BloomGardenView::stemGeometry((*seen)[2], *seen, area.width(), area.height(), t);
  h.tap(move.head + QPointF(0, 1.15 * move.size + 4));
  h.advance(0.1);
  EXPECT_TRUE((*seen)[2].done);
  h.advance(3);
  EXPECT_TRUE(h.findText(QStringLiteral("3 OF 6 ALIGHT")).node());
}

TEST(BloomRadial, ReferenceAtAFixedTime) {
  FixedClock clock;
  auto seen = std::make_shared<std::vector<BloomHabit>>();
  ui::testing::Harness h(Bound<BloomHabit, BloomRadialView>{{}, BloomHabit::samples(6), seen}, {600, 400});
  h.update();
  EXPECT_TRUE(matchesReference(h, "radial-bloom", {.scale = 2}));
}

TEST(BloomGallery, ControlsCountsAndVariants) {
  FixedClock clock;
  ui::testing::Harness h(HabitBloomGalleryView{}, {860, 900});
  h.update();
  EXPECT_TRUE(h.findText(QStringLiteral("RADIAL BLOOM")).node());
  EXPECT_TRUE(h.findText(QStringLiteral("one flower, petals around a glowing heart")).node());
  EXPECT_TRUE(h.findText(QStringLiteral("6 HABITS")).node());
  EXPECT_TRUE(h.find("bloom-gallery-fewer").isEnabled());
  EXPECT_TRUE(h.find("bloom-gallery-more").isEnabled());
  EXPECT_FALSE(h.find("bloom-gallery-previous").isEnabled());
  EXPECT_TRUE(h.find("bloom-gallery-next").isEnabled());
  EXPECT_TRUE(matchesReference(h, "bloom-gallery", {.scale = 2}));

  // Three fewer: 3 habits and the minus button gives up.
  for (int i = 0; i < 3; ++i) h.tap(h.find("bloom-gallery-fewer"));
  EXPECT_TRUE(h.findText(QStringLiteral("3 HABITS")).node());
  EXPECT_FALSE(h.find("bloom-gallery-fewer").isEnabled());
  for (int i = 0; i < 5; ++i) h.tap(h.find("bloom-gallery-more"));
  EXPECT_TRUE(h.findText(QStringLiteral("8 HABITS")).node());
  EXPECT_FALSE(h.find("bloom-gallery-more").isEnabled());

  // A petal toggled in the radial flower stays toggled in the garden: only Read
  // came back done (Write was removed and added back undone), Sleep makes two.
  h.tap(h.find("bloom-petal-0"));
  h.advance(0.1);
  h.tap(h.find("bloom-gallery-next"));
  EXPECT_TRUE(h.findText(QStringLiteral("NIGHT GARDEN")).node());
  EXPECT_TRUE(h.findText(QStringLiteral("2 OF 8 ALIGHT")).node());
  EXPECT_FALSE(h.find("bloom-gallery-next").isEnabled());
  EXPECT_TRUE(h.find("bloom-gallery-previous").isEnabled());
}
