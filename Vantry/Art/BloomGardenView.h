// The night garden: each habit a lantern-flower on its own curved stem along
// the bottom of a starry night; a tap on a flower toggles its habit.
#pragma once

#include "BloomNight.h"

#include "platform/ui/Canvas.h"

#include <QPointF>

namespace vantry {

// Where a habit's stem runs and how big its flower is, in points of the view.
struct BloomStemGeometry {
  QPointF base, control, head;
  double size = 40;  // the flower head's size unit S
};

struct BloomGardenView : ui::Component<BloomGardenView> {
  ui::Binding<std::vector<BloomHabit>> habits;
  ui::View body() const;
  ui::View frame(QSizeF size, double t) const;

  // The stems, the flower heads and the labels all take their geometry from
  // here, for one size (the view's), so they stay joined.
  static BloomStemGeometry stemGeometry(const BloomHabit &habit, const std::vector<BloomHabit> &list, double width,
                                        double height, double t);
};

// The stem of the habit with `id` at `index` of `count` across a width and
// height at time t, its head swaying `sway` points: the night garden's and the
// meadow's rule.
BloomStemGeometry bloomStemGeometry(int id, int index, int count, double width, double height, double t,
                                    double sway);

// Draws a stem from its base to its head, stroked with a gradient from `low`
// to `high`, and its one leaf (placed and sided by the habit's id) in `leaf`.
void drawBloomStem(ui::GraphicsContext &g, const BloomStemGeometry &stem, int id, const ui::Color &low,
                   const ui::Color &high, const ui::Color &leaf);

// The point of a quadratic curve at u (0...1).
QPointF bloomQuadPoint(QPointF from, QPointF control, QPointF to, double u);

}  // namespace vantry
