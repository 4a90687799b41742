// The day as a grid of moons lit as full as each hour was, and poured through
// an hourglass: hours to come as sand above, begun hours as layers below.
#pragma once

#include <optional>
#include <vector>

#include "Art/ProtoDay.h"
#include "platform/ui/Color.h"
#include "platform/ui/Shape.h"
#include "platform/ui/View.h"

namespace vantry {

struct Moon {
  int hour = 0;
  bool future = false;  // drawn as a dashed ring
  ui::Color color;
  double shadowShift = 0;  // the paper disc's shift to the right
};
std::vector<Moon> moons(const ProtoDay &day);

struct HourglassFill {
  double sandHeight = 0;          // in the top bulb
  std::vector<ui::Color> layers;  // begun hours, earliest first, with their opacity
  double grainOffset = 0;         // the falling grain, from the neck's middle
};
HourglassFill hourglassFill(const ProtoDay &day, double t);

struct MoonsView : ui::Component<MoonsView> {
  ProtoDay day;
  ui::View body() const;
};

struct HourglassView : ui::Component<HourglassView> {
  ProtoDay day;
  std::optional<double> fixedTime;  // a still at this t instead of the timeline

  // As wide as the rectangle at the top, 14 points at the bottom.
  struct TopBulb : ui::ShapeOf<TopBulb> {
    ui::Path path(const QRectF &r) const override;
  };
  // The same upside down.
  struct BottomBulb : ui::ShapeOf<BottomBulb> {
    ui::Path path(const QRectF &r) const override;
  };

  ui::View body() const;
};

}  // namespace vantry
