// "The packs" hosted on its own: the first screen, the count and pack limits,
// the slots, the cross-fade between a pack's two drawings, taps and the ease
// of a change made on the detail page.
#include "Art/HabitGalleries.h"
#include "Art/IconPageScaffold.h"

#include "platform/ui/Navigation.h"
#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

#include <QPainter>

using namespace vantry;

namespace packs_gallery_test {

ui::View hosted() { return ui::NavigationStack(HabitObjectPacksGalleryView{}); }

void press(ui::testing::Harness &h, const QString &id, int times = 1) {
  for (int i = 0; i < times; ++i) {
    h.tap(h.find(id));
    h.update();
  }
}

// Which drawings a frame shows: the plain one marks left of the slot, the
// done one right of it.
void markPlain(ui::GraphicsContext &g, int, int, double, double) {
  g.fill(ui::Path(QRectF(-10, -4, 8, 8)), ui::Color(0, 0, 1));
}
void markDone(ui::GraphicsContext &g, int, int, double, double) {
  g.fill(ui::Path(QRectF(2, -4, 8, 8)), ui::Color(0, 0, 1));
}

// The page at fraction v for four habits becoming done, or its looks drawn as themselves
// (plain faded out, done faded in and grown), cut to the slots' squares.
QImage packSlots(const ObjectPackSpec &pack, double v, bool asThemselves) {
  const QSizeF size(430, 450);
  std::vector<RingItem> items;
  for (PaperHabit habit : PaperHabit::samples(4)) {
    habit.fraction = 1;  // on its way there
    items.push_back({habit, v, int(items.size())});
  }
  const std::vector<QPointF> slots = HabitObjectPacksGalleryView::packSlotCenters(4, size.width(), size.height());
  const double s = std::min(0.74 * size.height() / 2 * 0.27, 0.105 * size.width());
  ui::testing::Harness h(ui::Canvas([&](ui::GraphicsContext &g, QSizeF) {
    if (!asThemselves) return HabitObjectPacksGalleryView::drawPage(g, size, pack, items, 0);
    for (const RingItem &item : items) {
      ui::GraphicsContext plain = g, done = g;
      plain.translateBy(slots[std::size_t(item.index)].x(), slots[std::size_t(item.index)].y());
      done = plain;
      plain.opacity *= 1 - v;
      pack.style.plain(plain, int(item.habit.id), pack.variant, s, 0);
      done.opacity *= v;
      done.scaleBy(0.9 + 0.1 * v, 0.9 + 0.1 * v);
      pack.style.done(done, int(item.habit.id), pack.variant, s, 0);
    }
  }), size);
  h.update();
  const QImage page = h.render(2);
  QImage cut(page.size(), QImage::Format_RGB32);
  cut.fill(Qt::white);
  QPainter p(&cut);
  for (const QPointF &slot : slots) {
    const QRect square = QRectF(2 * (slot - QPointF(1.6 * s, 1.6 * s)), QSizeF(6.4 * s, 6.4 * s)).toRect();
    p.drawImage(square.topLeft(), page, square);
  }
  return cut;
}

}  // namespace packs_gallery_test

using namespace packs_gallery_test;

TEST(HabitObjectPacksGallery, FirstScreenAndLimits) {
  FixedClock clock;
  ui::testing::Harness h(hosted(), {860, 900});
  h.update();
  EXPECT_TRUE(h.findText(QString::fromUtf8("01 · MONOLINE")).exists());
  EXPECT_TRUE(h.findText(QStringLiteral("clean even-weight line; done doubles its stroke")).exists());
  EXPECT_TRUE(h.findText(QStringLiteral("7 habits")).exists());
  EXPECT_FALSE(h.find(QStringLiteral("packs-previous")).isEnabled());
  EXPECT_TRUE(matchesReference(h, "packs-gallery-first", {.scale = 2}));

  press(h, QStringLiteral("packs-fewer"), 4);
  EXPECT_TRUE(h.findText(QStringLiteral("3 habits")).exists());
  EXPECT_FALSE(h.find(QStringLiteral("packs-fewer")).isEnabled());
  press(h, QStringLiteral("packs-more"), 6);
  EXPECT_TRUE(h.findText(QStringLiteral("8 habits")).exists());
  EXPECT_FALSE(h.find(QStringLiteral("packs-more")).isEnabled());

  press(h, QStringLiteral("packs-next"), 11);
  EXPECT_TRUE(h.findText(QString::fromUtf8("12 · PIXEL")).exists());
  h.advance(1);  // the pager's spring settles
  EXPECT_TRUE(matchesReference(h, "packs-gallery-pixel-eight", {.scale = 2}));
  press(h, QStringLiteral("packs-next"), 20);
  EXPECT_TRUE(h.findText(QString::fromUtf8("30 · THE MINIATURE")).exists());
  EXPECT_FALSE(h.find(QStringLiteral("packs-next")).isEnabled());
  EXPECT_TRUE(h.find(QStringLiteral("packs-previous")).isEnabled());
}

TEST(HabitObjectPacksGallery, SamplesSlotsAndPacks) {
  const auto samples = HabitObjectPacksGalleryView::packSamples(8);
  std::vector<double> fractions;
  for (const PaperHabit &h : samples) fractions.push_back(h.fraction);
  EXPECT_EQ(fractions, (std::vector<double>{1, 0, 0, 1, 0, 1, 0, 0}));  // 0.5 down, 0.82 up
  EXPECT_EQ(HabitObjectPacksGalleryView::packSamples(1).size(), 3u);

  EXPECT_TRUE(HabitObjectPacksGalleryView::packSlotCenters(0, 400, 800).empty());
  const auto seven = HabitObjectPacksGalleryView::packSlotCenters(7, 400, 800);
  ASSERT_EQ(seven.size(), 7u);
  EXPECT_DOUBLE_EQ(seven[6].x(), 0.28 * 400);  // the odd one out sits alone on the left
  EXPECT_DOUBLE_EQ(seven[6].y(), (0.14 + 0.74 * 3.5 / 4) * 800);
  EXPECT_DOUBLE_EQ(seven[1].x(), 0.72 * 400);
  EXPECT_DOUBLE_EQ(seven[1].y(), seven[0].y());

  EXPECT_EQ(HabitObjectPacksGalleryView::packWithId(0).id, 1);
  EXPECT_EQ(HabitObjectPacksGalleryView::packWithId(31).id, 1);
  EXPECT_EQ(HabitObjectPacksGalleryView::packWithId(12).title, QStringLiteral("Pixel"));
}

TEST(HabitObjectPacksGallery, CrossFadeThresholds) {
  ObjectPackSpec marks{1, QStringLiteral("Marks"), {}, 0, {markPlain, markDone}};
  struct Case {
    double v;
    bool plain, done;
  };
  for (const Case &c : std::vector<Case>{{0, true, false}, {0.015, true, false}, {0.0151, true, true}, {0.5, true, true},
                                         {0.9849, true, true}, {0.985, false, true}, {1, false, true}}) {
    ui::testing::Harness h(ui::Canvas([&](ui::GraphicsContext &g, QSizeF size) {
      HabitObjectPacksGalleryView::drawPage(g, size, marks, {{PaperHabit::samples(3)[0], c.v, 0}}, 0);
    }), {400, 600});
    h.update();
    const QImage page = h.render(1);
    const QPointF slot = HabitObjectPacksGalleryView::packSlotCenters(1, 400, 600)[0];
    const QRgb clear = page.pixel(5, int(slot.y()));
    EXPECT_EQ(page.pixel(int(slot.x()) - 6, int(slot.y())) != clear, c.plain) << c.v;
    EXPECT_EQ(page.pixel(int(slot.x()) + 6, int(slot.y())) != clear, c.done) << c.v;
  }
}

// Mid-change each look is laid down from a kept picture of it, faded and
// grown as one: it lands where the look itself would. The picture is
// resampled and fades as one, so edges and overlaps differ a little; a look
// missing or out of place would differ wherever it inks.
TEST(HabitObjectPacksGallery, KeptLooksLandWhereTheLooksWould) {
  for (int id : {6, 9, 12, 15}) {
    const ObjectPackSpec &pack = HabitObjectPacksGalleryView::packWithId(id);
    for (double v : {0.3, 0.8}) {
      const QImage kept = packSlots(pack, v, false), themselves = packSlots(pack, v, true);
      QImage blank(kept.size(), QImage::Format_RGB32);
      blank.fill(Qt::white);
      const double ink = differingShare(themselves, blank);
      EXPECT_GT(ink, 0.005) << id;
      EXPECT_LT(differingShare(kept, themselves), 0.5 * ink) << id << " at " << v;
    }
  }
}

TEST(HabitObjectPacksGallery, TapsOpenTheDetailPageAndChangesEaseIn) {
  FixedClock clock;
  ui::testing::Harness h(hosted(), {860, 900});
  h.update();
  const QRectF page = h.find(QStringLiteral("packs-page")).frame();
  const auto slots = HabitObjectPacksGalleryView::packSlotCenters(7, page.width(), page.height());
  const auto at = [&](int i, double dx) { return page.topLeft() + slots[std::size_t(i)] + QPointF(dx, 0); };
  h.tap(at(2, -110));  // 110 points left of Exercise: nothing
  h.update();
  EXPECT_FALSE(h.findText(QStringLiteral("Mark done")).exists());
  // Exactly between Walk and Exercise below it: the lower index.
  h.tap(page.topLeft() + (slots[0] + slots[2]) / 2);
  h.update();
  EXPECT_TRUE(h.findText(QStringLiteral("Mark not done")).exists());
  press(h, QStringLiteral("nav-back"));
  h.advance(1);

  h.tap(at(2, -109));  // 109 points: Exercise opens
  h.update();
  ASSERT_TRUE(h.findText(QStringLiteral("Mark done")).exists());
  EXPECT_TRUE(h.findText(QStringLiteral("0% today")).exists());
  h.tap(h.findText(QStringLiteral("Mark done")));
  h.update();
  EXPECT_TRUE(h.findText(QStringLiteral("100% today")).exists());
  press(h, QStringLiteral("nav-back"));
  h.advance(0.5);
  // The slot of Exercise while the change eases in, then when it is over.
  const QRect slot = QRectF(at(2, 0) - QPointF(40, 40), QSizeF(80, 80)).toAlignedRect();
  const auto slotImage = [&] {
    const QImage image = h.render(1);
    return image.copy(slot);
  };
  const QImage early = slotImage();
  h.advance(0.5);
  const QImage middle = slotImage();
  h.advance(0.7);
  const QImage settled = slotImage();
  h.advance(1.5);
  const QImage later = slotImage();
  EXPECT_NE(early, middle);
  EXPECT_NE(middle, settled);
  EXPECT_EQ(settled, later);  // 1.6 s after the change nothing moves any more
}
