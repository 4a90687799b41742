// The ten round scenes: their pickers and label rules from the numbers that
// define them, the sunflower with no habits, the swifts' blend the shorter way
// round and the trail's arcs each way, and every scene drawn with three and
// eight habits, settled and mid-toggle, no two alike.
#include "Art/Parchment/RoundScenes.h"

#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace vantry;

namespace {

constexpr double kRoundPi = std::numbers::pi;

NatureFrame roundFrameOf(QSizeF size, int count, double R) {
  NatureFrame f;
  f.size = size;
  f.c = {size.width() / 2, size.height() / 2};
  f.R = R;
  f.habits = DuskHabit::samples(count);
  f.habits.resize(size_t(count));  // the samples hold at least three
  f.date = platform::Clock::now();
  f.t = sceneSeconds(f.date);
  return f;
}

QPointF roundPolar(const NatureFrame &f, double r, double degrees) { return polarPoint(f.c, r, degrees * kRoundPi / 180); }

// One scene as the round gallery shows it: the view over a list of `count` samples.
struct RoundHost : ui::Component<RoundHost> {
  RoundScene scene = RoundScene::web;
  int count = 6;
  ui::View body(ui::Context &ctx) const {
    auto habits = ctx.state(DuskHabit::samples(count));
    return RoundSceneView{{}, scene, habits.binding(), {}, {}};
  }
};

}  // namespace

TEST(RoundScenes, RingsPickByBandAndLabelOnTheDiagonal) {
  // 400 × 300: M = 256, core 25.6, four bands 57.6 wide.
  const NatureFrame nf = roundFrameOf({400, 300}, 4, std::hypot(400.0, 300.0) / 2 + 6);
  const RoundFrame f(nf, 2.0);
  struct Case {
    double distance;
    std::optional<int> habit;
  };
  for (const Case c : {Case{20, std::nullopt}, Case{30, 0}, Case{100, 1}, Case{300, 3}})
    EXPECT_EQ(pickRoundRings(roundPolar(f, c.distance, 200), f), c.habit) << c.distance;
  const QPointF label = roundRingsLabel(0, f);
  EXPECT_NEAR(label.x(), 200 + 38.47, 0.01);
  EXPECT_NEAR(label.y(), 150 - 38.47, 0.01);
}

TEST(RoundScenes, SunflowerFloretsPickTheirHabitAndNoHabitsDrawOnlyTheHead) {
  FixedClock clock;
  // 400 × 500: R = 0.46 × min(400, 310) = 142.6; floret k belongs to habit k mod 4.
  const NatureFrame nf = roundFrameOf({400, 500}, 4, 0.46 * 310);
  const RoundFrame f(nf, 2.4);
  const auto floret = [&](int k) { return polarPoint(f.c, std::sqrt(k / 120.0) * f.R, k * 2.399963); };
  EXPECT_NEAR(std::hypot(floret(30).x() - 200, floret(30).y() - 250), 71.3, 1e-9);
  EXPECT_EQ(pickRoundSunflower(floret(33), f), 1);
  EXPECT_EQ(pickRoundSunflower(floret(58) + QPointF(0.5, 0), f), 2);
  EXPECT_EQ(pickRoundSunflower(QPointF(5, 5), f), std::nullopt);  // far from every floret
  // No habits: the disc and leaves alone, and a tap does nothing.
  const RoundFrame empty(roundFrameOf({400, 500}, 0, 0.46 * 310), 2.4);
  EXPECT_EQ(pickRoundSunflower(f.c, empty), std::nullopt);
  ui::testing::Harness h(ui::Canvas([empty](ui::GraphicsContext &g, QSizeF) { drawRoundSunflower(g, empty); }), {400, 500});
  const QImage bare = h.render(1);
  ui::testing::Harness withHabits(ui::Canvas([f](ui::GraphicsContext &g, QSizeF) { drawRoundSunflower(g, f); }), {400, 500});
  EXPECT_GT(differingShare(bare, withHabits.render(1)), 0.001);
}

TEST(RoundScenes, SucculentWhorlsAndDahliaRings) {
  // 400 × 500 with three habits: R = 235; whorls 235, 178.6, 135.7.
  const RoundFrame s(roundFrameOf({400, 500}, 3, 235), 2.2);
  struct Case {
    double distance;
    std::optional<int> habit;
  };
  for (const Case c : {Case{200, 0}, Case{150, 1}, Case{50, 2}, Case{300, 2}, Case{0, 2}})
    EXPECT_EQ(pickRoundSucculent(roundPolar(s, c.distance, 80), s), c.habit) << c.distance;
  EXPECT_NEAR(roundSucculentLabel(0, s).y(), 31, 1e-9);
  EXPECT_NEAR(roundSucculentLabel(1, s).y(), 87.4, 1e-9);
  EXPECT_NEAR(roundSucculentLabel(2, s).y(), 130.3, 0.05);
  const RoundFrame shortView(roundFrameOf({400, 200}, 3, 235), 2.2);
  EXPECT_DOUBLE_EQ(roundSucculentLabel(0, shortView).y(), 28);

  // Dahlia, three habits, R = 100.
  const RoundFrame d(roundFrameOf({400, 300}, 3, 100), 2.2);
  for (const Case c : {Case{90, 0}, Case{70, 1}, Case{30, 2}, Case{5, 0}, Case{104, 0}, Case{106, std::nullopt}})
    EXPECT_EQ(pickRoundDahlia(roundPolar(d, c.distance, 300), d), c.habit) << c.distance;
  const RoundFrame none(roundFrameOf({400, 300}, 0, 100), 2.2);
  EXPECT_EQ(pickRoundDahlia(none.c, none), std::nullopt);
}

TEST(RoundScenes, SwiftsOrbitsPickerAndTheShorterWayRound) {
  const RoundFrame f(roundFrameOf({400, 300}, 3, 100), 2.0);  // orbits 30, 65, 100
  struct Case {
    double distance;
    std::optional<int> habit;
  };
  for (const Case c : {Case{80, 1}, Case{47.5, 0}, Case{145, 2}, Case{147, std::nullopt}})
    EXPECT_EQ(pickRoundSwifts(roundPolar(f, c.distance, 10), f), c.habit) << c.distance;
  EXPECT_DOUBLE_EQ(swiftOrbitRadius(0, 1, 100), 100);
  EXPECT_DOUBLE_EQ(swiftOrbitRadius(1, 5, 100), 47.5);

  // A flying angle that has turned millions of times since 2001: while a
  // toggle runs the bird moves by small steps, never round its orbit.
  const double flying = 0.27 * 8.0e8 + 1.7;
  const auto same = [](double a, double b) { return std::abs(std::remainder(a - b, 2 * kRoundPi)) < 1e-6; };
  EXPECT_TRUE(same(swiftShownAngle(flying, 0), kRoundPi));
  EXPECT_TRUE(same(swiftShownAngle(flying, 1), flying));
  double last = swiftShownAngle(flying, 0);
  for (int k = 1; k <= 60; ++k) {  // 60 frames of a 2 s ease
    const double now = swiftShownAngle(flying, k / 60.0);
    EXPECT_LT(std::abs(std::remainder(now - last, 2 * kRoundPi)), kRoundPi / 60 + 1e-9) << k;
    last = now;
  }
}

TEST(RoundScenes, ArcsFollowTheClockwiseFlagEachWay) {
  // The swifts' trail: from φ − 0.5 to φ; the flag set draws the long way.
  const QPointF c(100, 100);
  ui::Path shortWay, longWay;
  shortWay.addArc(c, 50, ui::Angle::degrees(-90), ui::Angle::degrees(0), false);
  longWay.addArc(c, 50, ui::Angle::degrees(-90), ui::Angle::degrees(0), true);
  const QPointF upperRight = c + QPointF(35.36, -35.36), lowerLeft = c + QPointF(-35.36, 35.36);
  const auto passes = [](const ui::Path &p, QPointF q) {
    const QRectF box = p.boundingRect().adjusted(-0.5, -0.5, 0.5, 0.5);
    return box.contains(q);
  };
  EXPECT_TRUE(passes(shortWay, upperRight));
  EXPECT_FALSE(passes(shortWay, lowerLeft));
  EXPECT_TRUE(passes(longWay, lowerLeft));
}

TEST(RoundScenes, StartAlignedSectorsOfCitrusDandelionAndUrchin) {
  FixedClock clock;
  for (const RoundScene scene : {RoundScene::citrus, RoundScene::dandelion, RoundScene::urchin}) {
    struct Case {
      double degrees;
      int habit;
    };
    for (const Case c : {Case{10, 0}, Case{89, 0}, Case{91, 1}}) {
      ui::testing::Harness h(RoundHost{{}, scene, 4}, {400, 300});
      h.update();
      h.tap(roundPolar(roundFrameOf({400, 300}, 4, 1), 60, c.degrees));
      h.update();
      // One more done habit in the tally (Move starts done).
      const QString tally = c.habit == 1 ? QStringLiteral("0 OF 4") : QStringLiteral("2 OF 4");
      EXPECT_TRUE(h.findAll([&](const ui::testing::Element &e) { return e.text().startsWith(tally); }).empty() == false)
          << int(scene) << " at " << c.degrees << "\n"
          << h.dump().toStdString();
    }
  }
}

// A scene's picture alone (no names or furniture), every habit's toggle dated
// half the scene's ease ago when `mid`.
QImage renderPicture(RoundScene scene, int count, bool mid) {
  const RoundSceneSpec &spec = roundSceneSpec(scene);
  const QSizeF size(600, 600);
  NatureFrame nf = roundFrameOf(size, count, spec.radius(size));
  if (mid)
    for (const DuskHabit &h : nf.habits) nf.anim.toggledAt[h.id] = nf.date.addingTimeInterval(-spec.duration / 2);
  const RoundFrame f(nf, spec.duration);
  const ui::View picture = ui::Canvas([f, draw = spec.draw](ui::GraphicsContext &g, QSizeF) { draw(g, f); });
  ui::testing::Harness h(ui::ZStack({ui::View(ui::Color::black()), picture}), size);
  h.writeArtifact(QStringLiteral("picture-%1-%2%3").arg(int(scene)).arg(count).arg(mid ? "-mid" : ""), 1);
  return h.render(1);
}

TEST(RoundScenes, EverySceneDrawsItsHabitsAndNoTwoAlike) {
  FixedClock clock;
  std::vector<QImage> settled;
  for (int raw = 0; raw < kRoundSceneCount; ++raw) {
    const RoundScene scene = *roundSceneFromRaw(raw);
    const auto render = [&](int count) {
      ui::testing::Harness h(RoundHost{{}, scene, count}, {600, 600});
      h.update();
      const QImage image = h.render(1);
      h.writeArtifact(QStringLiteral("%1-%2").arg(raw).arg(count), 1);
      return image;
    };
    const QImage three = render(3), eight = render(8);
    EXPECT_GT(differingShare(three, eight), 0.002) << raw << ": the count shows";
    EXPECT_GT(differingShare(renderPicture(scene, 8, false), renderPicture(scene, 8, true)), 0.002)
        << raw << ": a toggle in progress shows";
    settled.push_back(eight);
  }
  for (size_t a = 0; a < settled.size(); ++a)
    for (size_t b = a + 1; b < settled.size(); ++b)
      EXPECT_GT(differingShare(settled[a], settled[b]), 0.004) << a << " and " << b;
}
