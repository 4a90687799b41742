// The ten calendar day glyphs: one sample day drawn as a small square picture
// of side `size`. All but the icons glyph draw into a canvas that fills the
// frame they are given.
#pragma once

#include "Art/CalDayGlyphModel.h"
#include "Art/DayMarkRaster.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/View.h"

#include <typeinfo>

namespace vantry {

// A glyph drawn by its own `draw`, kept as a raster per sample, size and scale
// (a calendar shows the same few days over and over).
template <class Self>
struct CalCanvasGlyph : ui::Component<Self> {
  CalDaySample sample;
  double size = 44;

  ui::View body() const {
    return cachedDayMark(calDayGlyphKey(typeid(Self).name(), sample, size),
                         [self = static_cast<const Self &>(*this)](ui::GraphicsContext &g, QSizeF canvas) {
                           self.draw(g, canvas);
                         });
  }
};

// A flower on a stem, one petal per hit habit.
struct BloomGlyph : CalCanvasGlyph<BloomGlyph> {
  void draw(ui::GraphicsContext &g, QSizeF canvas) const;
};
// Three hills that rise with the day; a sun above the front one when complete.
struct HillsGlyph : CalCanvasGlyph<HillsGlyph> {
  void draw(ui::GraphicsContext &g, QSizeF canvas) const;
};
// A glass that fills from the bottom.
struct LiquidGlyph : CalCanvasGlyph<LiquidGlyph> {
  void draw(ui::GraphicsContext &g, QSizeF canvas) const;
};
// A moon whose lit part grows with the day.
struct PlanetGlyph : CalCanvasGlyph<PlanetGlyph> {
  void draw(ui::GraphicsContext &g, QSizeF canvas) const;
};
// A storm cloud that clears to sun.
struct RainGlyph : CalCanvasGlyph<RainGlyph> {
  void draw(ui::GraphicsContext &g, QSizeF canvas) const;
  // How many rain streaks a day at weather amount m shows (none from 0.85).
  static int streakCount(double m);
};
// A progress ring around the day number.
struct RingGlyph : CalCanvasGlyph<RingGlyph> {
  void draw(ui::GraphicsContext &g, QSizeF canvas) const;
};
// A candle that burns down while its flame grows.
struct FlameGlyph : CalCanvasGlyph<FlameGlyph> {
  void draw(ui::GraphicsContext &g, QSizeF canvas) const;
};
// A bay whose water line rises.
struct TideGlyph : CalCanvasGlyph<TideGlyph> {
  void draw(ui::GraphicsContext &g, QSizeF canvas) const;
};
// A fruit that ripens, with a leaf once past half.
struct FruitGlyph : CalCanvasGlyph<FruitGlyph> {
  void draw(ui::GraphicsContext &g, QSizeF canvas) const;
};

// The habits' symbols on a circle around the day number (titled "Icons").
struct StarsGlyph : ui::Component<StarsGlyph> {
  CalDaySample sample;
  double size = 44;

  // The credits the symbols show: the habits', or the day's progress alone.
  static std::vector<double> credits(const CalDaySample &sample);
  // The symbol names: the habits', or the first of the sample list.
  static std::vector<QString> iconNames(const CalDaySample &sample);
  // How many symbols are shown (at most eight).
  static int iconCount(const CalDaySample &sample);
  // The symbol colour of habit i at credit k.
  static ui::Color iconColor(const CalDaySample &sample, int i, double k);
  struct Ring {
    double radius;  // fractions of the glyph's side
    double symbolSize;
    bool operator==(const Ring &) const = default;
  };
  static Ring ring(int count);

  ui::View body() const;
};

}  // namespace vantry
