// The nature scene host and its shared arithmetic: the samples and their
// resize, the toggle and its eased level, the edge distance, the wobbly
// outline, the label limits and the tap catcher's sector pick.
#include "Art/SceneKit/NatureScene.h"

#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

#include <memory>
#include <numbers>

using namespace vantry;

namespace {

std::vector<qint64> doneIds(const std::vector<DuskHabit> &habits) {
  std::vector<qint64> out;
  for (const DuskHabit &h : habits)
    if (h.done) out.push_back(h.id);
  return out;
}

}  // namespace

TEST(NatureScene, SamplesAndResizeById) {
  struct Case {
    int count;
    std::size_t size;
  };
  for (const Case c : {Case{0, 3}, Case{3, 3}, Case{6, 6}, Case{9, 8}, Case{100, 8}}) {
    const auto s = DuskHabit::samples(c.count);
    ASSERT_EQ(s.size(), c.size) << c.count;
    for (std::size_t i = 0; i < s.size(); ++i) EXPECT_EQ(s[i].id, qint64(i));
    EXPECT_EQ(doneIds(s), (s.size() > 4 ? std::vector<qint64>{1, 4} : std::vector<qint64>{1}));
  }
  EXPECT_EQ(DuskHabit::samples(8)[7].name, QStringLiteral("Teeth"));

  // Down to three and back to five: ids 3 and 4 come back undone, id 1 keeps its state.
  auto list = DuskHabit::samples(6);
  list[0].done = true;
  list = resizeDuskHabits(list, 3);
  EXPECT_EQ(doneIds(list), (std::vector<qint64>{0, 1}));
  list = resizeDuskHabits(list, 5);
  EXPECT_EQ(doneIds(list), (std::vector<qint64>{0, 1}));
  EXPECT_EQ(resizeDuskHabits(list, 42).size(), 8u);
}

TEST(NatureScene, ToggleRecordsTheMomentAndLevelEases) {
  FixedClock clock;
  std::vector<DuskHabit> habits = DuskHabit::samples(3);
  DuskAnim anim;
  const ui::Binding<std::vector<DuskHabit>> hb{[&] { return habits; }, [&](const std::vector<DuskHabit> &v) { habits = v; }};
  const ui::Binding<DuskAnim> ab{[&] { return anim; }, [&](const DuskAnim &v) { anim = v; }};

  toggleDuskHabit(77, hb, ab);  // unknown: nothing changes
  EXPECT_EQ(habits, DuskHabit::samples(3));
  EXPECT_TRUE(anim.toggledAt.empty());

  const DuskHabit before = habits[0];
  EXPECT_DOUBLE_EQ(duskToggleLevel(habits[1], anim, platform::Clock::now(), 2.2), 1);  // done, never tapped
  EXPECT_DOUBLE_EQ(duskToggleLevel(before, anim, platform::Clock::now(), 2.2), 0);
  toggleDuskHabit(0, hb, ab);
  ASSERT_TRUE(habits[0].done);
  const platform::Date at = anim.toggledAt.at(0);
  struct Case {
    double after, level;
  };
  for (const Case c : {Case{-1, 0}, Case{0, 0}, Case{1.1, 0.5}, Case{2.2, 1}, Case{9, 1}})
    EXPECT_NEAR(duskToggleLevel(habits[0], anim, at.addingTimeInterval(c.after), 2.2), c.level, 1e-6) << c.after;
  // Toggled back at once: the level restarts from the far pose and falls.
  platform::Clock::advance(0.5);
  toggleDuskHabit(0, hb, ab);
  EXPECT_FALSE(habits[0].done);
  EXPECT_DOUBLE_EQ(duskToggleLevel(habits[0], anim, platform::Clock::now(), 2.2), 1);
  EXPECT_NEAR(duskToggleLevel(habits[0], anim, platform::Clock::now().addingTimeInterval(1.1), 2.2), 0.5, 1e-6);
}

TEST(NatureScene, GeometryHelpers) {
  const QPointF c(200, 150);
  struct Case {
    double angle, distance;
  };
  for (const Case k : {Case{0, 150}, Case{std::numbers::pi / 2, 200}, Case{std::numbers::pi / 4, 212.132034},
                       Case{std::numbers::pi, 150}, Case{3 * std::numbers::pi / 2, 200}})
    EXPECT_NEAR(roundEdgeDistance(c, k.angle, 400, 300), k.distance, 1e-5) << k.angle;
  EXPECT_DOUBLE_EQ(roundEdgeDistance({0, 0}, 0.3, 0, 0), 0);  // no room at all

  // The wobble: 48 segments closing where they started, within 1 ± 1.6 A of the radius.
  const ui::Path round = paperWobblePath(c, 50, 50, 3, 0.1);
  const QRectF box = round.boundingRect();
  EXPECT_GT(box.width(), 2 * 50 * 0.84);
  EXPECT_LT(box.width(), 2 * 50 * 1.16);
  EXPECT_NE(paperWobblePath(c, 50, 50, 4, 0.1).boundingRect(), box);  // the seed shapes it
  EXPECT_EQ(paperWobblePath(c, 50, 50, 3, 0).boundingRect().toRect(), QRect(150, 100, 100, 100));

  const QSizeF size(400, 300);
  EXPECT_EQ(clampLabelPoint({10, -5}, size), QPointF(34, 30));
  EXPECT_EQ(clampLabelPoint({398, 295}, size), QPointF(366, 274));
  EXPECT_EQ(clampLabelPoint({398, 295}, size, {44, 34, 50}), QPointF(356, 250));
  EXPECT_EQ(clampLabelPoint({258.29, 40.04}, size), QPointF(258.29, 40.04));
  // Narrower than both margins: the upper bound wins.
  EXPECT_EQ(clampLabelPoint({10, 10}, QSizeF(40, 40)), QPointF(6, 14));
}

TEST(NatureScene, SectorPick) {
  NatureFrame f;
  f.c = {200, 150};
  f.habits = DuskHabit::samples(5);
  const auto at = [&](double degrees) { return polarPoint(f.c, 80, degrees * std::numbers::pi / 180); };
  struct Case {
    double degrees;
    bool centred;
    qint64 id;
  };
  for (const Case k : {Case{35, true, 0}, Case{37, true, 1}, Case{350, true, 0}, Case{0, false, 0},
                       Case{359.99, false, 4}, Case{71, false, 0}, Case{73, false, 1}})
    EXPECT_EQ(NatureScene::sectorPick(at(k.degrees), f, k.centred), k.id) << k.degrees << " " << k.centred;
  f.habits.clear();
  EXPECT_FALSE(NatureScene::sectorPick(at(10), f, true));
}

TEST(NatureScene, HostTogglesThroughTargetsAndCatcher) {
  FixedClock clock;
  auto habits = std::make_shared<std::vector<DuskHabit>>(DuskHabit::samples(4));
  const ui::Binding<std::vector<DuskHabit>> binding{[habits] { return *habits; },
                                                    [habits](const std::vector<DuskHabit> &v) { *habits = v; }};
  auto drawn = std::make_shared<std::vector<double>>();
  NatureScene scene;
  scene.habits = binding;
  scene.background = DuskBackground{{}, ui::Color::black(), ui::Color::black()};
  scene.draw = [drawn](ui::GraphicsContext &, const NatureFrame &f) { drawn->push_back(f.level(f.habits[0], 2)); };
  scene.pick = [](QPointF p, const NatureFrame &f) { return NatureScene::sectorPick(p, f, false); };
  scene.furniture = [](const std::vector<DuskHabit> &list) { return ui::View(DuskFurniture{{}, list, QStringLiteral("aglow")}); };
  ui::testing::Harness h(scene, {400, 300});
  h.update();
  (void)h.render(1);
  ASSERT_FALSE(drawn->empty());
  EXPECT_DOUBLE_EQ(drawn->back(), 0);
  EXPECT_TRUE(h.findText(QStringLiteral("1 OF 4 AGLOW")).exists());

  h.tap(QPointF(230, 60));  // just right of 12 o'clock: habit 0, through the furniture
  h.update();
  EXPECT_TRUE((*habits)[0].done);
  EXPECT_TRUE(h.findText(QStringLiteral("2 OF 4 AGLOW")).exists());
  h.advance(1.0);
  h.update();
  (void)h.render(1);
  EXPECT_NEAR(drawn->back(), 0.5, 0.03);  // within a frame of halfway
  h.advance(1.5);
  (void)h.render(1);
  EXPECT_DOUBLE_EQ(drawn->back(), 1);
}

// A still is kept only where it inks and copied back to those very pixels: a
// scene with its stone and twig as a still draws as the same scene drawing them
// each frame, at either density, wherever the shapes fall between pixels.
TEST(NatureScene, StillLandsOnThePixelsItsDrawingWould) {
  FixedClock clock;
  const auto ink = [](ui::GraphicsContext &g, const NatureFrame &f) {
    g.fill(ui::Path::ellipse(QRectF(f.c + QPointF(-30.3, 20.6), QSizeF(13.7, 9.1))), ui::Color::black().opacity(0.6));
    ui::Path twig;
    twig.move(f.c + QPointF(40.25, -50.5));
    twig.addQuadCurve(f.c + QPointF(90.6, 10.1), f.c + QPointF(80, -40));
    g.stroke(twig, ui::Color::black().opacity(0.8), 2.2);
  };
  enum class Ink { none, eachFrame, kept };
  for (const double scale : {1.0, 2.0}) {
    const auto picture = [&](Ink how) {
      NatureScene scene;
      scene.habits = ui::Binding<std::vector<DuskHabit>>::constant(DuskHabit::samples(3));
      scene.background = ui::Color::white();
      scene.stillKey = 0x7E57ULL;
      if (how == Ink::kept) scene.drawStill = ink;
      if (how == Ink::eachFrame) scene.draw = ink;
      ui::testing::Harness h(scene, {401, 303});
      h.host().setDisplayScale(scale);
      return h.render(scale);
    };
    const QImage kept = picture(Ink::kept);
    EXPECT_EQ(differingShare(picture(Ink::eachFrame), kept), 0) << scale;
    EXPECT_GT(differingShare(picture(Ink::none), kept), 0.001) << scale;
  }
}
