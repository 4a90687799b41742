#include "Kit/VTTabGlyph.h"

#include "platform/ui/Clock.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

namespace kit_tab_glyph_test {
using namespace vantry;

TEST(VTTabGlyph, OutlinesFillTheirSquare) {
  for (VTTabGlyphKind kind : allTabGlyphKinds) {
    SCOPED_TRACE(int(kind));
    const QRectF box = VTTabGlyph::outline(kind, 25).boundingRect();
    EXPECT_GE(box.left(), -0.5);
    EXPECT_GE(box.top(), -0.5);
    EXPECT_LE(box.right(), 25.5);
    EXPECT_LE(box.bottom(), 25.5);
    EXPECT_GT(box.width() * box.height(), 0.4 * 25 * 25);
  }
}

TEST(VTTabGlyph, RendersEveryKindSelectedAndNot) {
  ui::Views row;
  for (bool selected : {false, true})
    for (VTTabGlyphKind kind : allTabGlyphKinds) {
      VTTabGlyph glyph;
      glyph.kind = kind;
      glyph.isSelected = selected;
      row.push_back(glyph);
    }
  // Eight 25-point glyphs 12 apart and the padding take 304 points.
  ui::testing::Harness h(ui::HStack(ui::VerticalAlignment::center(), 12.0, row).padding(10), {320, 50});
  h.update();
  EXPECT_TRUE(matchesReference(h, "tab-glyphs", {.scale = 2}));
}

}  // namespace kit_tab_glyph_test
