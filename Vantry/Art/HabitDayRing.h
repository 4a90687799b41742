// One day drawn as a ring of wedges, one per habit, with the day number inside.
#pragma once

#include <initializer_list>

#include "Art/HabitWedgeFill.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/Color.h"
#include "platform/ui/View.h"

#include <QByteArray>

#include <utility>
#include <vector>

namespace vantry {

using HabitWedges = std::vector<std::pair<ui::Color, HabitWedgeFill>>;

struct HabitDayRing : ui::Component<HabitDayRing> {
  HabitWedges wedges;
  int dayNumber = 1;
  bool isFuture = false;
  bool isToday = false;
  bool showsTodayOutline = true;
  double size = 40;

  // One stroke of the ring: degrees from the positive x axis, y down, drawn
  // through increasing angles (clockwise on screen).
  struct Arc {
    double from = 0, to = 0;
    ui::Color color;
    bool operator==(const Arc &) const = default;
  };
  // The strokes of the wedges, in drawing order (none for a future day).
  static std::vector<Arc> arcs(const HabitWedges &wedges);

  void draw(ui::GraphicsContext &g, QSizeF canvas) const;
  ui::View body() const;
};

// Everything of the wedges a drawing depends on, for the raster cache's key.
void appendWedgesKey(QByteArray &key, const HabitWedges &wedges);
// Appends numbers' bytes to a raster key (a stream per key cost more than the rest of a day's build).
void appendKeyNumbers(QByteArray &key, std::initializer_list<double> numbers);

}  // namespace vantry
