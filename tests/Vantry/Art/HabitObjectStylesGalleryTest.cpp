// "The set, twenty ways" hosted on its own: the slots, what each style's render
// receives, the header's limits, the tap reach and the eased change.
#include "Art/HabitGalleries.h"

#include "platform/ui/DisplayList.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace vantry;

namespace styles_gallery_test {

struct RenderCall {
  QPointF origin;
  QRectF bounds;
  double f, t;
};
std::vector<RenderCall> calls;

void recordingRender(ui::GraphicsContext &g, const ObjectArt &art, double f, double t) {
  calls.push_back({g.transform().map(QPointF(0, 0)), art.bounds, f, t});
}

std::vector<RenderCall> drawnCalls(const std::vector<PaperHabit> &habits, QSizeF size, double seconds) {
  calls.clear();
  ui::DisplayList list;
  ui::GraphicsContext g(list, ui::EnvironmentValues(), size);
  const ObjectStyleSpec spec{99, QStringLiteral("recording"), {}, recordingRender};
  HabitObjectStylesGalleryView::drawStylePage(g, size, spec, ringItems(habits, {}, platform::Date::now()), seconds);
  return calls;
}

// The page drawn at scale 1 on white, the objects left out (the recording render draws nothing).
QImage pageImage(const std::vector<PaperHabit> &habits, QSizeF size) {
  ui::DisplayList list;
  ui::GraphicsContext g(list, ui::EnvironmentValues(), size);
  const ObjectStyleSpec spec{99, QStringLiteral("recording"), {}, recordingRender};
  HabitObjectStylesGalleryView::drawStylePage(g, size, spec, ringItems(habits, {}, platform::Date::now()), 0);
  QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  list.replay(painter);
  return image;
}

// The summed darkness of a band of the picture.
double ink(const QImage &image, const QRect &band) {
  double sum = 0;
  for (int y = band.top(); y <= band.bottom(); ++y)
    for (int x = band.left(); x <= band.right(); ++x) sum += 1 - image.pixelColor(x, y).lightnessF();
  return sum;
}

QPointF pageOrigin(const ui::testing::Harness &h) { return h.find(QStringLiteral("styles-gallery-page")).frame().topLeft(); }
QSizeF pageSize(const ui::testing::Harness &h) { return h.find(QStringLiteral("styles-gallery-page")).frame().size(); }

}  // namespace styles_gallery_test

using namespace styles_gallery_test;

TEST(HabitObjectStylesGallery, SlotCentres) {
  EXPECT_TRUE(HabitObjectStylesGalleryView::styleSlotCenters(0, {800, 600}).empty());
  const auto seven = HabitObjectStylesGalleryView::styleSlotCenters(7, {800, 600});
  ASSERT_EQ(seven.size(), 7u);
  EXPECT_EQ(seven[0], QPointF(0.28 * 800, (0.14 + 0.74 * 0.5 / 4) * 600));
  EXPECT_EQ(seven[1], QPointF(0.72 * 800, (0.14 + 0.74 * 0.5 / 4) * 600));
  // An odd count's last row holds one object, in the left column.
  EXPECT_EQ(seven[6], QPointF(0.28 * 800, (0.14 + 0.74 * 3.5 / 4) * 600));
  const auto three = HabitObjectStylesGalleryView::styleSlotCenters(3, {800, 600});
  EXPECT_DOUBLE_EQ(three[2].y(), (0.14 + 0.74 * 1.5 / 2) * 600);
}

// Each habit's render gets its object at the page's icon size, centred on its
// slot, its shown fraction and the frame time.
TEST(HabitObjectStylesGallery, RenderReceivesEachHabit) {
  const QSizeF size(860, 700);
  const std::vector<RenderCall> seven = drawnCalls(PaperHabit::samples(7), size, 123.5);
  ASSERT_EQ(seven.size(), 7u);
  const double fractions[] = {1, 0.5, 0, 0.82, 0, 1, 0};
  const double o = std::min(0.74 * 700 / 4 * 0.3, 0.115 * 860);
  const auto slots = HabitObjectStylesGalleryView::styleSlotCenters(7, size);
  for (int i = 0; i < 7; ++i) {
    EXPECT_DOUBLE_EQ(seven[i].f, fractions[i]) << i;
    EXPECT_EQ(seven[i].origin, slots[i]) << i;
    EXPECT_DOUBLE_EQ(seven[i].t, 123.5);
    EXPECT_EQ(seven[i].bounds, objectArt(HabitObjectKind(i), o)->bounds) << i;
  }
  // Mindfulness (id 7) is the sprig; on a wide short page the height sets o.
  const std::vector<RenderCall> eight = drawnCalls(PaperHabit::samples(8), {860, 400}, 0);
  ASSERT_EQ(eight.size(), 8u);
  const double small = 0.74 * 400 / 4 * 0.3;
  EXPECT_EQ(eight[7].bounds, QRectF(-small, -0.9 * small, 2 * small, 1.7 * small));
  EXPECT_TRUE(drawnCalls({}, size, 0).empty());
}

// Names go from ink at 0.5 to 0.85 just above 0.01; on a short page the name
// line stops 40 points above the bottom edge.
TEST(HabitObjectStylesGallery, NameInkAndShortPage) {
  const QSizeF size(860, 300);
  const auto withWalkAt = [&](double f) {
    std::vector<PaperHabit> habits = PaperHabit::samples(3);
    habits[0].fraction = f;
    return pageImage(habits, size);
  };
  // Walk's slot (row 0 of 2): y = 0.325 × 300, o = 33.3; its name 1.55 o + 14 lower.
  const double o = 0.74 * 300 / 2 * 0.3, walkY = (0.14 + 0.74 * 0.25) * 300;
  const QRect walkName(int(0.28 * 860 - 40), int(walkY + 1.55 * o + 14 - 8), 80, 16);
  EXPECT_DOUBLE_EQ(ink(withWalkAt(0.01), walkName), ink(withWalkAt(0), walkName));
  EXPECT_GT(ink(withWalkAt(0.0101), walkName), ink(withWalkAt(0.01), walkName) * 1.3);
  // Exercise's slot (row 1) would put its name at 274; it sits at 300 − 40.
  const QImage page = withWalkAt(0);
  const int x = int(0.28 * 860 - 40);
  EXPECT_GT(ink(page, QRect(x, 253, 80, 14)), 5);
  EXPECT_EQ(ink(page, QRect(x, 268, 80, 14)), 0);
}

// The page follows the habit count and the day (its date line).
TEST(HabitObjectStylesGallery, PageFollowsCountAndDay) {
  const QSizeF size(860, 700);
  std::optional<FixedClock> clock(std::in_place);
  const QImage three = pageImage(PaperHabit::samples(3), size);
  EXPECT_NE(pageImage(PaperHabit::samples(4), size), three);
  clock.reset();
  FixedClock nextDay(platform::Date::fromUnixSeconds(1715765400 + 86400));
  EXPECT_NE(pageImage(PaperHabit::samples(3), size), three);
}

TEST(HabitObjectStylesGallery, FirstScreenAndLimits) {
  FixedClock clock;
  ui::testing::Harness h(ui::NavigationStack(HabitObjectStylesGalleryView{}));
  h.update();
  EXPECT_EQ(h.find(QStringLiteral("styles-gallery-title")).text(), QString::fromUtf8("01 · RISING INK"));
  EXPECT_EQ(h.find(QStringLiteral("styles-gallery-count")).text(), QStringLiteral("7 habits"));
  EXPECT_EQ(h.find(QStringLiteral("styles-gallery-pager")).value(), QStringLiteral("1 of 20"));
  EXPECT_FALSE(h.find(QStringLiteral("styles-gallery-previous")).isEnabled());
  EXPECT_TRUE(h.find(QStringLiteral("styles-gallery-next")).isEnabled());
  // Walk and Reading done, Sleep "half", Tech use 82%, the others empty.
  EXPECT_TRUE(matchesReference(h, "object-styles-gallery-first", {.scale = 2}));

  for (int i = 0; i < 4; ++i) h.tap(h.find(QStringLiteral("styles-gallery-fewer")));
  h.update();
  EXPECT_EQ(h.find(QStringLiteral("styles-gallery-count")).text(), QStringLiteral("3 habits"));
  EXPECT_FALSE(h.find(QStringLiteral("styles-gallery-fewer")).isEnabled());
  for (int i = 0; i < 6; ++i) h.tap(h.find(QStringLiteral("styles-gallery-more")));
  h.update();
  EXPECT_EQ(h.find(QStringLiteral("styles-gallery-count")).text(), QStringLiteral("8 habits"));
  EXPECT_FALSE(h.find(QStringLiteral("styles-gallery-more")).isEnabled());

  for (int i = 0; i < 6; ++i) h.tap(h.find(QStringLiteral("styles-gallery-next")));
  h.update();
  EXPECT_EQ(h.find(QStringLiteral("styles-gallery-title")).text(), QString::fromUtf8("07 · THE STIPPLE"));
  EXPECT_EQ(h.find(QStringLiteral("styles-gallery-subtitle")).text(),
            QStringLiteral("dots gather from below until the form is solid"));
  // Eight habits in the stipple, Mindfulness as the three-leaf sprig.
  h.advance(1.0);
  EXPECT_TRUE(matchesReference(h, "object-styles-gallery-stipple-8", {.scale = 2}));
  for (int i = 0; i < 20; ++i) h.tap(h.find(QStringLiteral("styles-gallery-next")));
  h.update();
  EXPECT_EQ(h.find(QStringLiteral("styles-gallery-title")).text(), QString::fromUtf8("20 · THE CHECKMARK"));
  EXPECT_FALSE(h.find(QStringLiteral("styles-gallery-next")).isEnabled());
  EXPECT_TRUE(h.find(QStringLiteral("styles-gallery-previous")).isEnabled());
}

// 109 points from a slot opens its habit, 110 does nothing; exactly between
// two slots the lower index wins.
TEST(HabitObjectStylesGallery, TapReachAndTies) {
  struct Case {
    int slotA, slotB;  // the tap sits between these two (the same for one slot)
    QPointF offset;
    std::optional<QString> opens;  // the detail page's button, or none
  };
  const Case cases[] = {
      {0, 0, {-109, 0}, QStringLiteral("Mark not done")},  // Walk is done
      {0, 0, {-110, 0}, std::nullopt},
      {0, 2, {0, 0}, QStringLiteral("Mark not done")},     // between Walk and Exercise
      {2, 2, {0, 0}, QStringLiteral("Mark done")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.slotA << "/" << c.slotB << " " << c.offset.x());
    ui::testing::Harness h(ui::NavigationStack(HabitObjectStylesGalleryView{}));
    h.update();
    const auto slots = HabitObjectStylesGalleryView::styleSlotCenters(7, pageSize(h));
    const QPointF between = (slots[std::size_t(c.slotA)] + slots[std::size_t(c.slotB)]) / 2;
    h.tap(pageOrigin(h) + between + c.offset);
    h.update();
    if (c.opens) {
      EXPECT_TRUE(h.findText(*c.opens).exists());
    } else {
      EXPECT_FALSE(h.findText(QStringLiteral("Mark not done")).exists());
      EXPECT_TRUE(h.find(QStringLiteral("styles-gallery-page")).exists());
    }
  }
}

// Marking Walk not done on its detail page eases it back over 1.6 s.
TEST(HabitObjectStylesGallery, DetailChangeEasesIn) {
  FixedClock clock;
  ui::testing::Harness h(ui::NavigationStack(HabitObjectStylesGalleryView{}));
  h.update();
  const QRectF walk = [&] {
    const auto slots = HabitObjectStylesGalleryView::styleSlotCenters(7, pageSize(h));
    return QRectF(pageOrigin(h) + slots[0] - QPointF(60, 60), QSizeF(120, 120));
  }();
  const auto walkPixels = [&] { return h.render(1).copy(walk.toAlignedRect()); };
  const QImage done = walkPixels();
  h.tap(pageOrigin(h) + HabitObjectStylesGalleryView::styleSlotCenters(7, pageSize(h))[0]);
  h.update();
  h.tap(h.findText(QStringLiteral("Mark not done")));
  h.update();
  h.tap(h.findLabel(QStringLiteral("Back")));
  h.advance(0.8);
  const QImage midway = walkPixels();
  h.advance(0.9);
  const QImage after = walkPixels();
  h.advance(1.0);
  EXPECT_NE(midway, done);
  EXPECT_NE(midway, after);
  EXPECT_EQ(walkPixels(), after) << "settled after 1.6 s";
}
