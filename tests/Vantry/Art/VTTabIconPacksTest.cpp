/*
 * Checks the tab icon packs on three levels: the shapes a pack returns, single glyphs drawn to
 * pixels, and the gallery page while it is tapped. The ink checks draw one glyph on a 100-point
 * canvas and read it at unit coordinates, so each expectation names a spot in the glyph. The
 * overall look is compared with reference images, while the gallery test tells a lit tab from an
 * unlit one by how much of its frame is green. The gallery's taps change the state that later
 * checks read, so their order matters.
 */
#include "Art/HabitGalleries.h"
#include "Art/VTTabIconPacks.h"

#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

namespace art_tab_icon_packs_test {
using namespace vantry;

TEST(VTTabIconPack, PixelPacksFillTheirCellsAndALeafWithoutLengthIsEmpty) {
  struct Row {
    VTTabGlyphKind kind;
    std::size_t cells;
  };
  for (const Row &row : std::vector<Row>{{VTTabGlyphKind::habits, 53},
                                         {VTTabGlyphKind::record, 31},
                                         {VTTabGlyphKind::friends, 22},
                                         {VTTabGlyphKind::account, 37}}) {
    SCOPED_TRACE(int(row.kind));
    EXPECT_EQ(VTTabIconPack::pixelDrawing(row.kind).fills.size(), row.cells);
  }
  // Both points are the same, so the leaf has no length although its last argument is 0.2. The
  // area is what gets checked, so a box that is flat in one direction passes as well as an empty
  // one.
  const QRectF leaf = VTTabIconPack::leaf({0.3, 0.3}, {0.3, 0.3}, 0.2).boundingRect();
  EXPECT_DOUBLE_EQ(leaf.width() * leaf.height(), 0);
  EXPECT_EQ(VTTabIconPack::all().size(), 10u);
}

// Black ink (0…255) over the harness's white page at a unit point of a 100-point glyph.
int inkAt(const QImage &img, double x, double y) { return 255 - img.pixelColor(int(x * 100), int(y * 100)).red(); }

QImage drawn(const VTGlyphDrawing &d) {
  // Black is the only colour given and the render is at scale 1, so a point is a pixel: inkAt at
  // 0.5 reads pixel 50.
  ui::testing::Harness h(VTGlyphCanvas(d, {ui::Color::black()}, false), {100, 100});
  h.update();
  return h.render(1);
}

TEST(VTTabIconPack, NestedFillsCutAndRefillUnderEvenOdd) {
  // Under even-odd each nested outline flips the fill: inside one it is filled, inside two it is
  // empty, inside three it is filled again.
  const QImage knockout = drawn(VTTabIconPack::knockoutDrawing(VTTabGlyphKind::record));
  EXPECT_EQ(inkAt(knockout, 0.5, 0.1), 255) << "the squircle";
  EXPECT_EQ(inkAt(knockout, 0.3, 0.5), 0) << "the eye is a hole in it";
  EXPECT_EQ(inkAt(knockout, 0.5, 0.5), 255) << "and the pupil is filled again";

  const QImage duotone = drawn(VTTabIconPack::duotoneDrawing(VTTabGlyphKind::record));
  // 0.34 of full ink is 0.34 × 255 = 86.7; the tolerance of 3 leaves room for rounding in the
  // blend.
  EXPECT_NEAR(inkAt(duotone, 0.3, 0.5), 87, 3) << "a wash at 0.34 over the eye";
  EXPECT_EQ(inkAt(duotone, 0.5, 0.5), 0) << "the pupil left clear";
  EXPECT_EQ(inkAt(duotone, 0.06, 0.5), 255) << "the eye's outline";

  const QImage cutPaper = drawn(VTTabIconPack::cutPaperDrawing(VTTabGlyphKind::account));
  EXPECT_EQ(inkAt(cutPaper, 0.5, 0.92), 0) << "the ring's gap, straight down";
  EXPECT_EQ(inkAt(cutPaper, 0.5, 0.08), 255) << "the ring outlined at the top";
  EXPECT_EQ(inkAt(cutPaper, 0.92, 0.5), 255);
}

TEST(VTTabIconPack, EveryPackDrawsEveryKindLitAndNot) {
  FixedClock clock;
  ui::Views rows;
  for (const VTTabIconPack &pack : VTTabIconPack::all()) {
    ui::Views glyphs;
    for (bool lit : {false, true})
      for (const auto &tab : VTTabIconPack::tabTitles()) glyphs.push_back(VTTabPackGlyph(pack, tab.kind, lit, 30));
    // One row for each pack, its unlit glyphs first and then the lit ones.
    rows.push_back(ui::HStack(ui::VerticalAlignment::center(), 10.0, std::move(glyphs)));
  }
  ui::testing::Harness h(ui::VStack(ui::HorizontalAlignment::center(), 8.0, std::move(rows)).padding(10), {340, 400});
  h.update();
  EXPECT_TRUE(matchesReference(h, "tab-pack-glyphs", {.scale = 2}));
}

// Share of a frame's pixels that are clearly green: the lit tab's palette.
double greenShare(const QImage &img, const QRectF &frame) {
  int green = 0, all = 0;
  // The frame is in points and the image is rendered at scale 2, so the bounds are doubled; an
  // image at another scale would be sampled in the wrong place.
  for (int y = int(frame.top() * 2); y < int(frame.bottom() * 2); ++y)
    for (int x = int(frame.left() * 2); x < int(frame.right() * 2); ++x, ++all) {
      const QColor c = img.pixelColor(x, y);
      // The margin of 25 keeps out greys and soft edges: (200, 210, 200) does not count, (60, 120,
      // 80) does.
      if (c.green() > c.red() + 25) ++green;
    }
  // A frame without pixels gives 0, which reads as unlit, instead of a division by zero.
  return all ? double(green) / all : 0;
}

TEST(VTTabIconPacksGallery, ATapLightsThatTabInItsPackOnly) {
  FixedClock clock;
  ui::testing::Harness h(VTTabIconPacksGalleryView{}, {390, 844});
  h.update();
  for (const VTTabIconPack &pack : VTTabIconPack::all())
    EXPECT_TRUE(h.find("tab-pack-" + pack.id)) << pack.id.toStdString();
  EXPECT_TRUE(matchesReference(h, "tab-icon-packs", {.scale = 2}));

  // Renders afresh on each call, so it sees the state after the latest tap. A 60 × 50 point frame
  // has 12,000 pixels at scale 2, and more than 240 of them must be green.
  const auto lit = [&](const char *label) {
    const auto button = h.findLabel(QString::fromUtf8(label));
    EXPECT_TRUE(button) << label;
    return greenShare(h.render(2), button.frame()) > 0.02;
  };
  EXPECT_TRUE(lit("Habits, 1 · What ships today")) << "no entry lights Habits";
  EXPECT_TRUE(lit("Habits, 3 · Duotone garden"));
  EXPECT_FALSE(lit("Friends, 3 · Duotone garden"));
  // The second round taps a tab that is already lit: it must stay lit, not toggle off.
  for (int i = 0; i < 2; ++i) {
    h.tap(h.findLabel(QString::fromUtf8("Friends, 3 · Duotone garden")));
    h.advance(0.5);
    EXPECT_TRUE(lit("Friends, 3 · Duotone garden"));
    EXPECT_FALSE(lit("Habits, 3 · Duotone garden"));
    EXPECT_TRUE(lit("Habits, 2 · Monoline garden")) << "other packs keep theirs";
    EXPECT_TRUE(lit("Habits, 1 · What ships today"));
  }
}

}  // namespace art_tab_icon_packs_test
