// A dial with one ray per hour, and the 24 hours as small glasses of liquid
// on a shelf.
#pragma once

#include "Art/ProtoDay.h"

#include "platform/ui/Color.h"
#include "platform/ui/Path.h"
#include "platform/ui/View.h"

#include <optional>
#include <vector>

namespace vantry {

struct RaysView : ui::Component<RaysView> {
  ProtoDay day;
  // Hour `index`'s ray: outer radius fraction and opacity; none for an hour
  // without data.
  struct Ray {
    double outer = 0;
    double opacity = 1;
  };
  static std::optional<Ray> rayOf(const ProtoDay &day, int index);
  ui::View body() const;
};

// The liquid's surface: two waves 3 points high over a level (flat at 0.02
// or below), drawn in a w × h glass.
struct LiquidWave {
  double level = 0;
  double phase = 0;
  ui::Path path(double w, double h) const;
};

// One glass of liquid at time t: a level of 0...1 in a colour, bubbles
// bobbing in it. The shelf never shows chips, so this glass has none.
struct LiquidGlass : ui::Component<LiquidGlass> {
  double level = 0;
  ui::Color color;
  double cornerRadius = 12;
  double t = 0;

  struct Bubble {
    double x = 0;      // fraction of the width
    double depth = 0;  // fraction of the liquid's height, from the bottom
    double size = 0;
    double speed = 0;  // radians a second
    double phase = 0;
  };
  // Two to seven bubbles: more for a fuller glass.
  static std::vector<Bubble> bubbles(double level);
  ui::View body() const;
};

struct GlassShelfView : ui::Component<GlassShelfView> {
  ProtoDay day;
  int cols = 4;
  std::optional<double> fixedTime;  // a still at this t instead of the UI clock

  // The level and colour of hour `index`'s glass: empty and grey without data,
  // at least 6 % full otherwise.
  static std::pair<double, ui::Color> glassOf(const ProtoDay &day, int index);
  ui::View body() const;
};

}  // namespace vantry
