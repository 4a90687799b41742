/*
 * Turns a day sample and a style into a view. A switch builds the glyph struct for the style,
 * handing each one the same sample and size. The component then stacks that glyph over a faint
 * outline for today, both centred in one square frame.
 */
#include "CalDayGlyph.h"

#include "Art/CalDayGlyphs.h"
#include "Art/DayMarkShapes.h"

#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"

namespace vantry {

ui::View calDayGlyphView(CalDayGlyphStyle style, const CalDaySample &sample, double size) {
  switch (style) {
    case CalDayGlyphStyle::bloom: return BloomGlyph{{{}, sample, size}};
    case CalDayGlyphStyle::hills: return HillsGlyph{{{}, sample, size}};
    case CalDayGlyphStyle::liquid: return LiquidGlyph{{{}, sample, size}};
    case CalDayGlyphStyle::planet: return PlanetGlyph{{{}, sample, size}};
    case CalDayGlyphStyle::rain: return RainGlyph{{{}, sample, size}};
    case CalDayGlyphStyle::ring: return RingGlyph{{{}, sample, size}};
    case CalDayGlyphStyle::flame: return FlameGlyph{{{}, sample, size}};
    // One brace level fewer than its neighbours: this glyph holds sample and size itself, while
    // the others inherit them from a shared base.
    case CalDayGlyphStyle::stars: return StarsGlyph{{}, sample, size};
    case CalDayGlyphStyle::tide: return TideGlyph{{{}, sample, size}};
    case CalDayGlyphStyle::fruit: return FruitGlyph{{{}, sample, size}};
  }
  return ui::EmptyView();
}

ui::View CalDayGlyph::body() const {
  const ui::View outline = ui::when(showsTodayRing && sample.isToday, [&] {
    return ui::View(ui::RoundedRectangle(0.18 * size)
                        .stroke(dayMarkPalette().deepInk.opacity(0.28), 1)
                        .frame(0.96 * size, 0.96 * size));
  });
  return ui::ZStack({outline, calDayGlyphView(style, sample, size)}).frame(size, size);
}

}  // namespace vantry
