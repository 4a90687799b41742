// "The objects": the ten layouts, the eight object drawings' steps and done
// marks, the page drawings' texts and limits, and the gallery on screen.
#include "Art/HabitGalleries.h"
#include "Art/IconPageLayouts.h"
#include "Art/IconPageObjects.h"
#include "Art/IconPages.h"

#include "platform/ui/DisplayList.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace vantry;
using namespace vantry::icon_pages;

namespace icon_pages_test {

QImage draw(QSizeF size, const std::function<void(ui::GraphicsContext &)> &paint) {
  ui::DisplayList list;
  ui::GraphicsContext g(list, ui::EnvironmentValues(), size);
  paint(g);
  QImage image(size.toSize() * 2, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(2);
  image.fill(Qt::white);
  QPainter painter(&image);
  list.replay(painter);
  return image;
}

// One object at unit size 40 in the middle of a 160-point square.
QImage object(ObjectDrawing drawing, double f) {
  return draw({160, 160}, [&](ui::GraphicsContext &g) {
    g.translateBy(80, 80);
    drawing(g, 40, f, ui::Color(0.36, 0.42, 0.54));
  });
}

QImage page(const IconPageRender &render, const std::vector<PaperHabit> &habits, QSizeF size = {430, 700}) {
  return draw(size, [&](ui::GraphicsContext &g) { render(g, size, ringItems(habits, {}, platform::Date::now()), 0); });
}

void expectPoints(const std::vector<QPointF> &got, const std::vector<QPointF> &want, double tolerance) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].x(), want[i].x(), tolerance) << "point " << i;
    EXPECT_NEAR(got[i].y(), want[i].y(), tolerance) << "point " << i;
  }
}

QPointF iconPageOrigin(const ui::testing::Harness &h) { return h.find(QStringLiteral("icon-pages-page")).frame().topLeft(); }
QSizeF iconPageSize(const ui::testing::Harness &h) { return h.find(QStringLiteral("icon-pages-page")).frame().size(); }

}  // namespace icon_pages_test

using namespace icon_pages_test;

TEST(IconPages, LayoutPoints) {
  for (const IconPageSpec &spec : iconPageSpecs()) EXPECT_TRUE(spec.layout({400, 600}, 0).empty()) << spec.id;

  expectPoints(ringLayout({400, 600}, 4), {{294.75, 187.25}, {294.75, 376.75}, {105.25, 376.75}, {105.25, 187.25}}, 0.005);
  expectPoints(shelvesLayout({600, 1000}, 5), {{100, 295}, {300, 295}, {500, 295}, {150, 615}, {450, 615}}, 1e-9);

  struct Hash {
    double k, seed, want;
  } hashes[] = {{0, 71.3, 0.1931}, {1, 71.3, 0.0147}, {0, 73.9, 0.5025}, {1, 73.9, 0.3334}, {0, 83.3, 0.2611}, {0, 85.9, 0.7236}};
  for (const Hash &h : hashes) EXPECT_NEAR(jitter(h.k, h.seed), h.want, 5e-5) << h.k << ", " << h.seed;
  const std::vector<QPointF> meadow = meadowLayout({400, 700}, 7);
  expectPoints({meadow[0], meadow[1]}, {{102.82, 173.34}, {252.82, 167.42}}, 0.01);
  EXPECT_EQ(meadowLayout({400, 700}, 7), meadow) << "the same on every call";

  // Day clock: 13:00 just left of straight down; positions from 7 on share 6:30.
  const std::vector<QPointF> clock = dayClockLayout({400, 600}, 8);
  EXPECT_LT(clock[3].x(), 200);
  EXPECT_GT(clock[3].x(), 160);
  EXPECT_GT(clock[3].y(), 282 + 120);
  EXPECT_EQ(dayClockLayout({400, 600}, 9)[8], clock[7]);

  // The crescent's first habit is lowest; on a page too low for the arc the
  // ends are pinned at 0.12 h and 0.88 h.
  const std::vector<QPointF> arc = crescentLayout({400, 900}, 8);
  EXPECT_GT(arc.front().y(), arc.back().y());
  const std::vector<QPointF> pinned = crescentLayout({1000, 400}, 8);
  EXPECT_DOUBLE_EQ(pinned.front().y(), 0.88 * 400);
  EXPECT_DOUBLE_EQ(pinned.back().y(), 0.12 * 400);
  EXPECT_GT(pinned[3].y(), 0.12 * 400);

  // Shelves: one to three shelves; past eight habits only eight places.
  EXPECT_EQ(shelfCounts(3), std::vector<int>{3});
  EXPECT_EQ(shelfCounts(7), (std::vector<int>{3, 2, 2}));
  EXPECT_EQ(shelvesLayout({400, 600}, 9).size(), 8u);
}

TEST(IconPages, ObjectsFillByStepsAndMarkDone) {
  const ObjectDrawing drawings[] = {drawWalkObject,    drawSleepObject,   drawExerciseObject,   drawTechUseObject,
                                    drawWritingObject, drawReadingObject, drawBrushTeethObject, drawMindfulnessObject};
  for (ObjectDrawing d : drawings) {
    SCOPED_TRACE(std::find(std::begin(drawings), std::end(drawings), d) - std::begin(drawings));
    EXPECT_NE(object(d, 0), object(d, 0.3)) << "the first step shows";
    EXPECT_NE(object(d, 0.3), object(d, 0.5));
    EXPECT_NE(object(d, 0.979), object(d, 0.98)) << "the done mark";
    EXPECT_EQ(object(d, -0.5), object(d, -0.5)) << "nothing kept between calls";
  }
  // The shield moves in quarters, from f = 0.125 on.
  EXPECT_EQ(object(drawTechUseObject, 0), object(drawTechUseObject, 0.124));
  EXPECT_NE(object(drawTechUseObject, 0.124), object(drawTechUseObject, 0.125));
  EXPECT_EQ(object(drawTechUseObject, 0.4), object(drawTechUseObject, 0.6));
  // The blanket keeps its own threshold on f: 0.02 still the pending line.
  EXPECT_EQ(object(drawSleepObject, 0), object(drawSleepObject, 0.02));
  EXPECT_NE(object(drawSleepObject, 0.02), object(drawSleepObject, 0.021));

  EXPECT_DOUBLE_EQ(stepLevel(0.3, 1), 0.2);
  EXPECT_DOUBLE_EQ(stepLevel(0.3, 2), 0);
  EXPECT_DOUBLE_EQ(stepLevel(2, 0), 1);
  // Habit ids pick the drawing: 7 and anything later is the lotus.
  EXPECT_EQ(objectDrawingForHabit(0), ObjectDrawing(drawWalkObject));
  EXPECT_EQ(objectDrawingForHabit(6), ObjectDrawing(drawBrushTeethObject));
  EXPECT_EQ(objectDrawingForHabit(7), ObjectDrawing(drawMindfulnessObject));
  EXPECT_EQ(objectDrawingForHabit(42), ObjectDrawing(drawMindfulnessObject));
}

TEST(IconPages, CaptionTallyAndTheFullShelves) {
  EXPECT_EQ(pageTallyText(ringItems(PaperHabit::samples(7), {}, platform::Date::now())), QString::fromUtf8("Today 47% · 2 of 7"));
  EXPECT_EQ(pageTallyText({}), QString::fromUtf8("Today 0% · 0 of 0"));
  const std::pair<double, int> tallies[] = {{0.12, 0}, {0.125, 1}, {0.5, 2}, {0.82, 3}, {1, 4}, {-0.3, 0}};
  for (const auto &[f, strokes] : tallies) EXPECT_EQ(ledgerTallyCount(f), strokes) << f;

  // Nine habits on the shelves: the eight with places are drawn, the ninth is
  // left out; only the caption's count differs from eight.
  std::vector<PaperHabit> nine = PaperHabit::samples(8);
  nine.push_back(nine[2]);
  nine.back().id = 8;
  const QSizeF size(430, 700);
  const QRect above(0, 0, 860, 2 * (700 - 40));
  EXPECT_EQ(page(drawShelvesPage, nine, size).copy(above), page(drawShelvesPage, PaperHabit::samples(8), size).copy(above));

  // Every page draws its furniture and date line without habits, and changes with them.
  FixedClock clock;
  for (const IconPageSpec &spec : iconPageSpecs()) {
    const QImage none = page(spec.render, {});
    EXPECT_NE(none, page(spec.render, PaperHabit::samples(3))) << spec.id;
    EXPECT_NE(page(spec.render, PaperHabit::samples(3)), page(spec.render, PaperHabit::samples(4))) << spec.id;
    ui::testing::writeArtifact(page(spec.render, PaperHabit::samples(8)), QStringLiteral("page-%1").arg(spec.id));  // to look at
  }
}

// No two pages draw the same habits alike.
TEST(IconPages, NoTwoPagesLookAlike) {
  FixedClock clock;
  std::vector<QImage> pictures;
  for (const IconPageSpec &spec : iconPageSpecs()) pictures.push_back(page(spec.render, PaperHabit::samples(7), {860, 760}));
  for (size_t i = 0; i < pictures.size(); ++i)
    for (size_t j = i + 1; j < pictures.size(); ++j)
      EXPECT_GT(differingShare(pictures[i], pictures[j]), 0.01) << "pages " << i + 1 << " and " << j + 1;
}

// The first screen, the limits of the controls, and pages 1, 4 and 8 as drawn.
TEST(IconPages, GalleryPagesAndLimits) {
  FixedClock clock;
  ui::testing::Harness h(ui::NavigationStack(HabitIconPagesGalleryView{}), {860, 900});
  h.update();
  EXPECT_EQ(h.find(QStringLiteral("icon-pages-title")).text(), QStringLiteral("THE RING"));
  EXPECT_EQ(h.find(QStringLiteral("icon-pages-count")).text(), QStringLiteral("7 habits"));
  EXPECT_FALSE(h.find(QStringLiteral("icon-pages-previous")).isEnabled());
  EXPECT_TRUE(matchesReference(h, "icon-pages-1-ring", {.scale = 2}));
  for (int i = 0; i < 3; ++i) h.tap(h.find(QStringLiteral("icon-pages-next")));
  h.advance(0.5);  // the page dots spring to the new page
  EXPECT_EQ(h.find(QStringLiteral("icon-pages-subtitle")).text(), QStringLiteral("the objects at rest on three thin shelves"));
  EXPECT_TRUE(matchesReference(h, "icon-pages-4-shelves", {.scale = 2}));
  h.tap(h.find(QStringLiteral("icon-pages-more")));
  for (int i = 0; i < 4; ++i) h.tap(h.find(QStringLiteral("icon-pages-next")));
  h.advance(0.5);
  EXPECT_EQ(h.find(QStringLiteral("icon-pages-title")).text(), QStringLiteral("THE DAY CLOCK"));
  EXPECT_FALSE(h.find(QStringLiteral("icon-pages-more")).isEnabled());
  EXPECT_TRUE(matchesReference(h, "icon-pages-8-day-clock", {.scale = 2}));
  for (int i = 0; i < 5; ++i) h.tap(h.find(QStringLiteral("icon-pages-next")));
  h.update();
  EXPECT_EQ(h.find(QStringLiteral("icon-pages-title")).text(), QStringLiteral("THE MARGIN"));
  EXPECT_FALSE(h.find(QStringLiteral("icon-pages-next")).isEnabled());
  for (int i = 0; i < 6; ++i) h.tap(h.find(QStringLiteral("icon-pages-fewer")));
  h.update();
  EXPECT_EQ(h.find(QStringLiteral("icon-pages-count")).text(), QStringLiteral("3 habits"));
  EXPECT_FALSE(h.find(QStringLiteral("icon-pages-fewer")).isEnabled());
}

// A tap 94 points from the nearest object opens it; 95 points does nothing.
TEST(IconPages, TapReach) {
  for (const double away : {94.0, 95.0}) {
    ui::testing::Harness h(ui::NavigationStack(HabitIconPagesGalleryView{}), {860, 900});
    h.update();
    const std::vector<QPointF> ring = ringLayout(iconPageSize(h), 7);
    // Exercise (id 2, not done) at the ring's lower right; the tap lies to its right.
    h.tap(iconPageOrigin(h) + ring[2] + QPointF(away, 0));
    h.update();
    EXPECT_EQ(h.findText(QStringLiteral("Mark done")).exists(), away < 95) << away;
  }
}

// Marking Exercise done on its detail page eases it in on the page over 1.6 s.
TEST(IconPages, DetailChangeEasesOnThePage) {
  FixedClock clock;
  ui::testing::Harness h(ui::NavigationStack(HabitIconPagesGalleryView{}), {860, 900});
  h.update();
  const QPointF at = ringLayout(iconPageSize(h), 7)[2];
  const QRect area = QRectF(iconPageOrigin(h) + at - QPointF(70, 70), QSizeF(140, 140)).toAlignedRect();
  const auto pixels = [&] { return h.render(1).copy(area); };
  const QImage before = pixels();
  h.tap(iconPageOrigin(h) + at);
  h.update();
  h.tap(h.findText(QStringLiteral("Mark done")));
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
}
