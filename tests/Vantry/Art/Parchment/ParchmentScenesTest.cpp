// The twenty parchment scenes: their own hit tests and label anchors from the
// numbers that define them, the name ring's placement, and every scene drawn
// with three and eight habits, settled and mid-toggle, no two alike.
#include "Art/Parchment/PaperScenes.h"

#include "Art/SceneKit/PaperKit.h"

#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace vantry;

namespace {

constexpr double kPaperPi = std::numbers::pi;

NatureFrame paperFrameOf(QSizeF size, int count) {
  NatureFrame f;
  f.size = size;
  const NatureGeometry g = paperGeometry(size);
  f.c = g.c;
  f.R = g.R;
  f.habits = paperGallerySamples(count);
  f.habits.resize(size_t(count));  // the samples hold at least three
  f.date = platform::Clock::now();
  f.t = sceneSeconds(f.date);
  return f;
}

QPointF paperPolar(const NatureFrame &f, double r, double a) { return polarPoint(f.c, r, a); }

// One scene drawn over the parchment ground; `midToggle` dates every habit's
// toggle half the scene's ease ago.
QImage renderPaperScene(PaperScene scene, int count, bool midToggle, QSizeF size = {600, 600}) {
  NatureFrame f = paperFrameOf(size, count);
  const PaperSceneSpec &spec = paperSceneSpec(scene);
  if (midToggle)
    for (const DuskHabit &h : f.habits) f.anim.toggledAt[h.id] = f.date.addingTimeInterval(-spec.duration / 2);
  ui::testing::Harness h(ui::ZStack({PaperBackground{}, ui::Canvas([f, spec](ui::GraphicsContext &g, QSizeF) {
                                                            if (spec.still) spec.still(g, f);
                                                            spec.draw(g, f);
                                                          })}),
                         size);
  const QImage image = h.render(1);
  h.writeArtifact(QStringLiteral("%1-%2%3").arg(int(scene)).arg(count).arg(midToggle ? "-mid" : ""), 1);
  return image;
}

}  // namespace

TEST(ParchmentScenes, NameRingPointsAndMargins) {
  // Six habits on 400 × 300: c (200, 141), R 87; the first name at 30°, 116.58 out.
  const NatureFrame f = paperFrameOf({400, 300}, 6);
  EXPECT_DOUBLE_EQ(f.c.y(), 141);
  EXPECT_DOUBLE_EQ(f.R, 87);
  const QPointF first = paperNamePoint(0, f, 1.34);
  EXPECT_NEAR(first.x(), 258.29, 0.01);
  EXPECT_NEAR(first.y(), 40.04, 0.01);
  // A name past the left side or the bottom is held at 34 and h − 26.
  const QPointF far = paperNamePoint(4, f, 3.0);  // 270°: off the left edge
  EXPECT_DOUBLE_EQ(far.x(), 34);
  const QPointF low = paperNamePoint(2, f, 3.0);  // 150°: below the bottom
  EXPECT_DOUBLE_EQ(low.y(), 300 - 26);
}

TEST(ParchmentScenes, RipplesPickTheNearestRingWithin44Points) {
  const NatureFrame f = paperFrameOf({600, 600}, 4);
  const double R = f.R;
  const auto ring = [&](int i) { return (0.3 + 0.82 * (i + 1) / 4) * R; };
  EXPECT_EQ(resolvePaperRipples(paperPolar(f, ring(2) + 3, 1.0), f), 2);
  // Exactly between rings 0 and 1: the inner, earlier habit.
  EXPECT_EQ(resolvePaperRipples(paperPolar(f, (ring(0) + ring(1)) / 2, 4.0), f), 0);
  EXPECT_EQ(resolvePaperRipples(paperPolar(f, ring(3) + 43.9, 2.0), f), 3);
  EXPECT_EQ(resolvePaperRipples(paperPolar(f, ring(3) + 44, 2.0), f), std::nullopt);
  NatureFrame none = f;
  none.habits.clear();
  EXPECT_EQ(resolvePaperRipples(f.c, none), std::nullopt);
  // Its names sit on each ring's upper right.
  const QPointF label = paperRipplesLabel(0, f);
  EXPECT_NEAR(label.x() - f.c.x(), 0.7071 * ring(0), 1e-9);
  EXPECT_NEAR(f.c.y() - label.y(), 0.7071 * ring(0), 1e-9);
}

TEST(ParchmentScenes, NestEggsMoveOutAtSixAndPickWithin70Points) {
  for (const auto &[count, ringFactor] : {std::pair{5, 0.34}, std::pair{6, 0.42}}) {
    const NatureFrame f = paperFrameOf({600, 600}, count);
    const QPointF egg1 = paperPolar(f, ringFactor * f.R, 2 * kPaperPi * 1.5 / count);
    EXPECT_EQ(resolvePaperNest(egg1 + QPointF(2, 1), f), 1) << count;
  }
  const NatureFrame f = paperFrameOf({600, 600}, 6);
  // Far from every egg: nothing.
  EXPECT_EQ(resolvePaperNest(QPointF(5, 5), f), std::nullopt);
}

TEST(ParchmentScenes, ShellPicksAlongTheSpiral) {
  const NatureFrame f = paperFrameOf({600, 600}, 4);
  const double turns = 19.477874452256717;
  const auto spiral = [&](double phi) { return paperPolar(f, 1.04 * f.R * std::pow(0.4, (turns - phi) / (2 * kPaperPi)), phi); };
  // Habit 0 owns the outer quarter of the spiral, habit 3 the inner one.
  EXPECT_EQ(resolvePaperShell(spiral(0.9 * turns), f), 0);
  EXPECT_EQ(resolvePaperShell(spiral(0.6 * turns), f), 1);
  EXPECT_EQ(resolvePaperShell(f.c, f), 3);  // the very centre: the last habit
  EXPECT_EQ(resolvePaperShell(QPointF(2, 2), f), std::nullopt);
  NatureFrame none = f;
  none.habits.clear();
  EXPECT_EQ(resolvePaperShell(f.c, none), std::nullopt);
  // The name 22 points beyond the spiral at its stretch's middle.
  const double mid = 0.875 * turns;
  const QPointF expected = paperPolar(f, 1.04 * f.R * std::pow(0.4, (turns - mid) / (2 * kPaperPi)) + 22, mid);
  EXPECT_NEAR(paperShellLabel(0, f).x(), expected.x(), 1e-9);
  EXPECT_NEAR(paperShellLabel(0, f).y(), expected.y(), 1e-9);
}

TEST(ParchmentScenes, FairyRingNamesSitUnderEachMushroom) {
  const NatureFrame f = paperFrameOf({600, 600}, 2);  // at 90° and 270°: one base line
  const QPointF a = paperFairyRingLabel(0, f), b = paperFairyRingLabel(1, f);
  EXPECT_NEAR(a.y(), b.y(), 1e-9);
  EXPECT_NEAR(a.y(), f.c.y() + 16, 1e-9);
  EXPECT_NEAR(a.x(), f.c.x() + 1.05 * f.R, 1e-9);
}

TEST(ParchmentScenes, EverySceneDrawsItsHabitsAndNoTwoAlike) {
  FixedClock clock;
  std::vector<QImage> settled;
  for (int raw = 0; raw < kPaperSceneCount; ++raw) {
    const PaperScene scene = *paperSceneFromRaw(raw);
    const QImage three = renderPaperScene(scene, 3, false);
    const QImage eight = renderPaperScene(scene, 8, false);
    const QImage mid = renderPaperScene(scene, 8, true);
    EXPECT_GT(differingShare(three, eight), 0.002) << raw << ": the count shows";
    EXPECT_GT(differingShare(eight, mid), 0.001) << raw << ": a toggle in progress shows";
    settled.push_back(eight);
  }
  for (size_t a = 0; a < settled.size(); ++a)
    for (size_t b = a + 1; b < settled.size(); ++b)
      EXPECT_GT(differingShare(settled[a], settled[b]), 0.004) << a << " and " << b;
}
