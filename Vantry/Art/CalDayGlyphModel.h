// What the ten calendar day glyphs share: the sample day they draw, the style
// that picks one of them, and the day-number label most of them end with.
#pragma once

#include "platform/ui/Canvas.h"
#include "platform/ui/Color.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace vantry {

struct CalDaySample {
  QString id;
  int dayNumber = 1;
  double progress = 0;               // share of the day's goals met, 0...1
  std::vector<double> habitCredits;  // 0...1 each; 0.5 and up counts as hit
  std::vector<ui::Color> habitColors;
  std::vector<QString> habitIcons;   // symbol names
  bool isFuture = false;
  bool isToday = false;
  bool filterOff = false;

  // A day whose progress is spread over `habitCount` habits in order, each
  // covering an equal slice; the progress is limited to 0...1.
  static CalDaySample make(int dayNumber, int habitCount, bool filterOff, bool isFuture, bool isToday, double progress);

  bool isComplete() const { return progress >= 0.995; }
  bool operator==(const CalDaySample &) const = default;
};

enum class CalDayGlyphStyle { bloom, hills, liquid, planet, rain, ring, flame, stars, tide, fruit };

inline constexpr std::array<CalDayGlyphStyle, 10> allCalDayGlyphStyles = {
    CalDayGlyphStyle::bloom, CalDayGlyphStyle::hills, CalDayGlyphStyle::liquid, CalDayGlyphStyle::planet,
    CalDayGlyphStyle::rain,  CalDayGlyphStyle::ring,  CalDayGlyphStyle::flame,  CalDayGlyphStyle::stars,
    CalDayGlyphStyle::tide,  CalDayGlyphStyle::fruit};

// The style of a raw value 0...9; none outside.
std::optional<CalDayGlyphStyle> calDayGlyphStyle(int raw);
QString calDayGlyphTitle(CalDayGlyphStyle style);
QString calDayGlyphCaption(CalDayGlyphStyle style);

// The sample habits' colours and symbol names, in the order habits take them.
const std::vector<ui::Color> &calDayHabitPalette();
const std::vector<QString> &calDayHabitSymbols();


// The key of a glyph's kept raster: its kind, everything of the sample a
// drawing reads, and the size.
QByteArray calDayGlyphKey(const char *kind, const CalDaySample &sample, double size);

// The day number centred on (x, y), sized for a glyph of side `size`.
void drawGlyphDayNumber(ui::GraphicsContext &g, const CalDaySample &sample, double x, double y, double size);
// The label where most glyphs end: centred at (0.5 w, 0.92 h) of the canvas.
void drawGlyphDayLabel(ui::GraphicsContext &g, const CalDaySample &sample, QSizeF canvas, double size);
// Its point size: 0.18 of the glyph, at least 9.
double glyphDayNumberPoints(double size);
// The dot most glyphs draw on a future day, centred on `at`.
void drawGlyphFutureMarker(ui::GraphicsContext &g, QPointF at);

}  // namespace vantry
