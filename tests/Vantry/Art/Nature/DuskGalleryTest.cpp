// "Nature, ten ways": the gallery's controls and samples through ui::testing,
// and each dusk scene's places, taps and eased toggles.
#include "Art/Nature/DuskScenes.h"
#include "Art/Nature/NatureGalleries.h"

#include "platform/ui/Navigation.h"
#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <functional>
#include <memory>
#include <numbers>

using namespace vantry;

namespace dusk_test {

// A scene over a list the test holds.
struct SceneFixture {
  std::shared_ptr<std::vector<DuskHabit>> habits;
  ui::testing::Harness h;
  SceneFixture(DuskScene scene, std::vector<DuskHabit> list, QSizeF size = {430, 800})
      : habits(std::make_shared<std::vector<DuskHabit>>(std::move(list))),
        h(duskSceneHost(scene, {[l = habits] { return *l; }, [l = habits](const std::vector<DuskHabit> &v) { *l = v; }}),
          size) {
    h.update();
  }
};

std::vector<DuskHabit> withDone(int count, std::initializer_list<int> done) {
  auto list = DuskHabit::samples(count);
  for (DuskHabit &h : list) h.done = std::find(done.begin(), done.end(), int(h.id)) != done.end();
  return list;
}

}  // namespace dusk_test

using namespace dusk_test;

namespace dusk_test {

QString tally(ui::testing::Harness &h) { return h.findAll([](const ui::testing::Element &e) {
                                             return e.text().contains(QStringLiteral(" OF "));
                                           }).back().text(); }

QString countText(ui::testing::Harness &h) { return h.find(QStringLiteral("dusk-count")).text(); }

}  // namespace dusk_test

// The count buttons keep 3...8 habits by id; the chevrons stop at both ends.
TEST(DuskGallery, CountsScenesAndTally) {
  FixedClock clock;
  ui::testing::Harness h(HabitNatureDuskGalleryView{}, {860, 900});
  h.update();
  EXPECT_EQ(countText(h), QStringLiteral("6 HABITS"));
  EXPECT_EQ(tally(h), QStringLiteral("2 OF 6 AGLOW"));
  EXPECT_EQ(h.find(QStringLiteral("dusk-title")).text(), QStringLiteral("FIREFLIES"));
  EXPECT_EQ(h.find(QStringLiteral("dusk-subtitle")).text(), QString::fromUtf8("each habit a firefly — done ones rise and glow"));
  EXPECT_FALSE(h.find(QStringLiteral("dusk-previous")).isEnabled());

  for (int k = 0; k < 4; ++k) h.tap(h.find(QStringLiteral("dusk-fewer")));
  h.update();
  EXPECT_EQ(countText(h), QStringLiteral("3 HABITS"));
  EXPECT_FALSE(h.find(QStringLiteral("dusk-fewer")).isEnabled());
  EXPECT_EQ(tally(h), QStringLiteral("1 OF 3 AGLOW"));
  for (int k = 0; k < 2; ++k) h.tap(h.find(QStringLiteral("dusk-more")));
  h.update();
  // Ids 3 and 4 come back undone; id 1 kept its done.
  EXPECT_EQ(tally(h), QStringLiteral("1 OF 5 AGLOW"));
  for (int k = 0; k < 5; ++k) h.tap(h.find(QStringLiteral("dusk-more")));
  h.update();
  EXPECT_EQ(countText(h), QStringLiteral("8 HABITS"));
  EXPECT_FALSE(h.find(QStringLiteral("dusk-more")).isEnabled());

  QStringList titles;
  for (int k = 0; k < 12; ++k) {
    titles << h.find(QStringLiteral("dusk-title")).text();
    if (h.find(QStringLiteral("dusk-next")).isEnabled()) h.tap(h.find(QStringLiteral("dusk-next")));
    h.update();
  }
  EXPECT_EQ(titles.first(), QStringLiteral("FIREFLIES"));
  EXPECT_EQ(titles[9], QStringLiteral("STEPPING STONES"));
  EXPECT_EQ(titles.last(), QStringLiteral("STEPPING STONES"));
  EXPECT_EQ(titles.removeDuplicates(), 2);
  EXPECT_EQ(tally(h), QStringLiteral("1 OF 8 ACROSS"));
  EXPECT_EQ(h.find(QStringLiteral("dusk-pager")).value(), QStringLiteral("10 of 10"));
  h.tap(h.find(QStringLiteral("dusk-previous")));
  h.update();
  EXPECT_EQ(h.find(QStringLiteral("dusk-title")).text(), QStringLiteral("THE GARDEN BED"));
}

// A tap toggles through the scene's own target; done flags carry to the next
// scene, which starts settled.
// The scenes' date line is kept between frames: it still follows the clock
// past midnight and a change of locale.
TEST(DuskGallery, DateLineFollowsTheDayAndTheLocale) {
  FixedClock clock;  // Wednesday 15 May 2024, 09:30 UTC
  const QLocale before;
  EXPECT_EQ(todayDateLine(), QStringLiteral("Wednesday, May 15"));
  platform::Clock::advance(14 * 3600);
  EXPECT_EQ(todayDateLine(), QStringLiteral("Wednesday, May 15"));
  platform::Clock::advance(3600);
  EXPECT_EQ(todayDateLine(), QStringLiteral("Thursday, May 16"));
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(todayDateLine(), QStringLiteral("Donnerstag, 16. Mai"));
  QLocale::setDefault(before);
  EXPECT_EQ(todayDateLine(), QStringLiteral("Thursday, May 16"));
}

TEST(DuskGallery, TapTogglesAndANewSceneStartsSettled) {
  FixedClock clock;
  ui::testing::Harness h(HabitNatureDuskGalleryView{}, {860, 900});
  h.update();
  h.tap(h.find(duskTargetIdentifier(0)));
  h.update();
  EXPECT_EQ(tally(h), QStringLiteral("3 OF 6 AGLOW"));
  h.tap(h.find(QStringLiteral("dusk-next")));
  h.advance(0.1);
  EXPECT_EQ(tally(h), QStringLiteral("3 OF 6 IN BLOOM"));
  // The pond knows no toggle: Walk's lotus is open already, as it is 2 s later.
  const QImage now = h.render(1);
  h.advance(2.0);
  ui::testing::Harness later(HabitNatureDuskGalleryView{}, {860, 900});
  later.update();
  later.tap(later.find(duskTargetIdentifier(0)));
  later.tap(later.find(QStringLiteral("dusk-next")));
  later.update();
  EXPECT_LT(differingShare(later.render(1), h.render(1)), 0.001);
  EXPECT_GT(differingShare(now, h.render(1)), 0.0) << "the water moves";
}

// Each scene: the enlarged target takes a tap near its edge, the element
// stands between its poses halfway through the scene's duration, and is
// settled (as a habit done without a tap draws) once it has run.
TEST(DuskScenes, TargetsAndEasedToggles) {
  struct Case {
    DuskScene scene;
    double targetWidth;  // of habit 0 while undone: the element and its margin
  };
  const Case cases[] = {{DuskScene::fireflies, 48}, {DuskScene::pond, 86 + 12},  {DuskScene::ferns, 64},
                        {DuskScene::grove, 64},     {DuskScene::tidepool, 56},   {DuskScene::moths, 51},
                        {DuskScene::orchard, 44},   {DuskScene::mushrooms, 50.84}, {DuskScene::garden, 80},
                        {DuskScene::stones, 90}};
  for (const Case &c : cases) {
    SCOPED_TRACE(duskSceneSpec(c.scene).title.toStdString());
    const double D = duskSceneSpec(c.scene).duration;
    FixedClock clock;
    SceneFixture f(c.scene, withDone(3, {1}));
    const ui::testing::Element target = f.h.find(duskTargetIdentifier(0));
    ASSERT_TRUE(target.exists());
    EXPECT_NEAR(target.frame().width(), c.targetWidth, 0.01);
    f.h.tap(target.center() + QPointF(0.5 * target.frame().width() - 3, 0));
    f.h.update();
    ASSERT_TRUE((*f.habits)[0].done);
    const QImage start = f.h.render(1);

    f.h.advance(0.5 * D, 0.5 * D);
    f.h.update();
    const QImage half = f.h.render(1);
    ui::testing::writeArtifact(f.h.render(2), QStringLiteral("dusk-%1-mid-toggle").arg(int(c.scene)));
    SceneFixture settledHalf(c.scene, *f.habits);  // the same moment, no toggle
    EXPECT_GT(differingShare(half, settledHalf.h.render(1)), 0.0005);

    f.h.advance(0.5 * D, 0.5 * D);
    f.h.update();
    SceneFixture settled(c.scene, *f.habits);
    EXPECT_LT(differingShare(f.h.render(1), settled.h.render(1)), 0.0005);
    EXPECT_GT(differingShare(start, half), 0.0005);
  }
}

TEST(DuskScenes, EmptyListDrawsTheSceneAlone) {
  FixedClock clock;
  for (const DuskSceneSpec &spec : duskScenes()) {
    SceneFixture f(spec.scene, {});
    EXPECT_EQ(tally(f.h), QStringLiteral("0 OF 0 ") + spec.countWord.toUpper());
    EXPECT_FALSE(f.h.find(duskTargetIdentifier(0)).exists());
    EXPECT_FALSE(f.h.render(1).isNull());
  }
}

TEST(DuskScenes, PlacesFromTheirNumbers) {
  const QSizeF size(400, 800);
  // Pond: one habit in the lower row, the second in the upper; pads stop at 86.
  EXPECT_GE(dusk::padAnchor(0, 1, size).y(), 0.55 * 800);
  EXPECT_LE(dusk::padAnchor(0, 1, size).y(), 0.65 * 800);
  EXPECT_NEAR(dusk::padAnchor(0, 1, size).x(), 200, 10);
  EXPECT_LT(dusk::padAnchor(1, 2, size).y(), 0.45 * 800);
  EXPECT_EQ(dusk::padSize(3, {2000, 800}), 86);
  EXPECT_EQ(dusk::padSize(8, size), 45);
  // Moths, orchard and stones along their curves.
  EXPECT_NEAR(dusk::boughPoint(0.5, size).x(), 0.515 * 400, 1e-9);
  EXPECT_NEAR(dusk::boughPoint(0.5, size).y(), 0.3875 * 800, 1e-9);
  EXPECT_EQ(dusk::boughPoint(0, size), QPointF(-10, 240));
  EXPECT_NEAR(dusk::fruitAnchor(0, 0, 1, size).x(), dusk::branchPoint(0.5, size).x(), 1e-9);
  EXPECT_NEAR(dusk::stonePosition(0, 1, size).x(), 200, 1e-9);
  EXPECT_NEAR(dusk::stonePosition(0, 1, size).y(), 0.50125 * 800, 1e-9);
  EXPECT_DOUBLE_EQ(dusk::stoneScale(7, 8), 0.69375);
  EXPECT_DOUBLE_EQ(dusk::stoneScale(0, 8), 1);
  // The grove's sun: inside the hill with nothing done, high with all done.
  EXPECT_NEAR(dusk::sunCentre(size, 0).y(), dusk::hillY(0.76 * 400, size) + 10, 1e-9);
  EXPECT_NEAR(dusk::sunCentre(size, 1).y(), 0.16 * 800, 1e-9);
  EXPECT_NEAR(dusk::sunCentre(size, 7).y(), 0.16 * 800, 1e-9);
  // The tide pool: one anemone on the left side of the ring.
  const QPointF a = dusk::anemoneCentre(0, 0, 1, size);
  EXPECT_LT(a.x(), 200);
  // Fireflies: one habit rests near the middle, within 15 % of the width.
  EXPECT_NEAR(dusk::fireflyRest(3, 0, 1, size).x(), 200, 0.15 * 400);
  EXPECT_EQ(dusk::fireflyRest(3, 0, 1, size).y(), 760);
}

TEST(DuskScenes, FrondsCurlAndGrowLeaflets) {
  const QSizeF size(400, 800);
  struct Case {
    double unroll;
    int segments;
    std::size_t pairs;
    int last;
  };
  for (const Case c : {Case{1, 56, 14, 53}, Case{0.3, 56, 9, 38}, Case{0.5, 56, 14, 53}, Case{0, 56, 0, 0},
                       Case{1, 16, 0, 0}})
  {
    const auto pairs = dusk::frondLeafletSegments(c.unroll, c.segments);
    EXPECT_EQ(pairs.size(), c.pairs) << c.unroll << " " << c.segments;
    if (!pairs.empty()) EXPECT_EQ(pairs.back(), c.last);
  }
  EXPECT_EQ(dusk::frondPoints(0, 0, 1, size, 0, 1, 0).size(), 1u);
  // Curled, the heading turns about 10.3 radians; unrolled it stays nearly straight.
  const auto turn = [&](double U) {
    const auto P = dusk::frondPoints(2, 0, 1, size, 0, U, 56);
    double total = 0;
    for (std::size_t k = 2; k < P.size(); ++k) {
      const QPointF a = P[k - 1] - P[k - 2], b = P[k] - P[k - 1];
      total += std::atan2(a.x() * b.y() - a.y() * b.x(), a.x() * b.x() + a.y() * b.y());
    }
    return total;
  };
  EXPECT_NEAR(std::abs(turn(0)), 10.3, 0.2);
  EXPECT_LT(std::abs(turn(1)), 0.5);
}

// Every scene draws differently, and each changes with the count of habits.
TEST(DuskScenes, NoTwoScenesAlike) {
  FixedClock clock;
  std::vector<QImage> renders;
  for (const DuskSceneSpec &spec : duskScenes()) {
    SceneFixture three(spec.scene, withDone(3, {1}));
    SceneFixture eight(spec.scene, withDone(8, {1, 4}));
    renders.push_back(eight.h.render(1));
    EXPECT_GT(differingShare(three.h.render(1), renders.back()), 0.002) << spec.title.toStdString();
    ui::testing::writeArtifact(three.h.render(2), QStringLiteral("dusk-%1-3").arg(int(spec.scene)));
    ui::testing::writeArtifact(eight.h.render(2), QStringLiteral("dusk-%1-8").arg(int(spec.scene)));
  }
  for (std::size_t a = 0; a < renders.size(); ++a)
    for (std::size_t b = a + 1; b < renders.size(); ++b)
      EXPECT_GT(differingShare(renders[a], renders[b]), 0.01) << a << " and " << b;  // dusk: dark pages, a small floor
}

TEST(DuskGallery, ReferencePictures) {
  FixedClock clock;
  ui::testing::Harness h(HabitNatureDuskGalleryView{}, {860, 900});
  h.update();
  EXPECT_TRUE(matchesReference(h, QStringLiteral("dusk-fireflies"), {.scale = 2}));
  h.tap(h.find(QStringLiteral("dusk-next")));
  h.advance(0.5);  // the page dot slides over
  EXPECT_TRUE(matchesReference(h, QStringLiteral("dusk-pond"), {.scale = 2}));
  for (int k = 0; k < 8; ++k) h.tap(h.find(QStringLiteral("dusk-next")));
  h.advance(0.5);
  EXPECT_TRUE(matchesReference(h, QStringLiteral("dusk-stones"), {.scale = 2}));
}

// Where a scene's target grows with its element, the target reads the level:
// halfway through the scene's duration (the UI clock advanced) it is at half.
TEST(DuskScenes, HalfwayTheElementStandsAtHalf) {
  struct Case {
    DuskScene scene;
    std::function<double(QSizeF target, QSizeF page)> level;
  };
  const Case cases[] = {
      {DuskScene::fireflies, [](QSizeF t, QSizeF) { return (0.5 * t.width() - 16 - 8) / 6; }},
      {DuskScene::moths, [](QSizeF t, QSizeF) { return (t.width() - 36 - 15) / 7; }},
      {DuskScene::orchard, [](QSizeF t, QSizeF) { return ((t.width() - 28) / 2 - 8) / 7; }},
      {DuskScene::mushrooms, [](QSizeF t, QSizeF) { return ((t.width() - 20 - 24) / 18 - 0.38) / 0.62; }},
      {DuskScene::garden, [](QSizeF t, QSizeF page) { return (t.height() - 44 - 8) / (0.14 * page.height()); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(duskSceneSpec(c.scene).title.toStdString());
    FixedClock clock;
    SceneFixture f(c.scene, withDone(4, {1}));
    const QSizeF page(430, 800);
    const auto level = [&](qint64 id) { return c.level(f.h.find(duskTargetIdentifier(id)).frame().size(), page); };
    EXPECT_NEAR(level(0), 0, 1e-6);  // undone, never tapped: at rest
    EXPECT_NEAR(level(1), 1, 1e-6);  // done, never tapped: settled, no ease
    f.h.tap(f.h.find(duskTargetIdentifier(0)));
    f.h.tap(f.h.find(duskTargetIdentifier(1)));
    const double D = duskSceneSpec(c.scene).duration;
    f.h.advance(0.5 * D, 0.5 * D);
    f.h.update();
    EXPECT_NEAR(level(0), 0.5, 0.01);
    EXPECT_NEAR(level(1), 0.5, 0.01);
    f.h.advance(0.25 * D, 0.25 * D);
    f.h.update();
    EXPECT_NEAR(level(0), 0.84375, 0.01);  // smoothstep of 3/4
    EXPECT_NEAR(level(1), 0.15625, 0.01);
  }
}

// A second tap within a toggle restarts it from the far pose.
TEST(DuskScenes, SecondTapRestartsFromTheFarPose) {
  FixedClock clock;
  SceneFixture f(DuskScene::fireflies, withDone(3, {}));
  const auto radius = [&] { return 0.5 * f.h.find(duskTargetIdentifier(0)).frame().width() - 16; };
  EXPECT_NEAR(radius(), 8, 1e-6);
  f.h.tap(f.h.find(duskTargetIdentifier(0)));
  f.h.advance(0.5, 0.5);
  f.h.update();
  EXPECT_GT(radius(), 8.3);
  EXPECT_LT(radius(), 11);
  f.h.tap(f.h.find(duskTargetIdentifier(0)));  // undone again: from fully risen
  f.h.update();
  EXPECT_NEAR(radius(), 14, 1e-6);
}
