// One calendar day glyph of a chosen style, with an outline around today.
#pragma once

#include "Art/CalDayGlyphModel.h"

#include "platform/ui/View.h"

namespace vantry {

struct CalDayGlyph : ui::Component<CalDayGlyph> {
  CalDayGlyphStyle style = CalDayGlyphStyle::bloom;
  CalDaySample sample;
  double size = 44;
  bool showsTodayRing = true;

  ui::View body() const;
};

// The glyph view of a style for a sample, at its natural frame.
ui::View calDayGlyphView(CalDayGlyphStyle style, const CalDaySample &sample, double size);

}  // namespace vantry
