// The day as spikes growing from a tiny planet under the sun of the present
// hour, as a skyline of one building per hour, and as a heart-monitor trace.
#pragma once

#include <QPointF>
#include <QSizeF>
#include <optional>
#include <vector>

#include "Art/ProtoDay.h"
#include "platform/core/Date.h"
#include "platform/ui/Color.h"
#include "platform/ui/View.h"

namespace vantry {

struct PlanetSpike {
  int hour = 0;
  double length = 0;
  double degrees = 0;  // clockwise from straight up
  ui::Color color;     // with its opacity
};
// Future hours grow nothing.
std::vector<PlanetSpike> planetSpikes(const ProtoDay &day);
// The sun's turn from straight up, clockwise, at `secondsIntoDay`.
double planetSunDegrees(double secondsIntoDay);

struct SkylineBuilding {
  double height = 0;
  ui::Color color;  // with its opacity
};
// 24 buildings, one per hour, future ones as stubs.
std::vector<SkylineBuilding> skylineBuildings(const ProtoDay &day);

// The heart-monitor trace of a W × H picture: from the left baseline through a
// beat per hour with data and some fullness, to the end of the begun hours.
std::vector<QPointF> pulseTrace(const ProtoDay &day, QSizeF size);

struct LittlePlanetView : ui::Component<LittlePlanetView> {
  ProtoDay day;
  platform::Date now;  // the present moment the picture marks
  ui::View body() const;
};

struct SkylineView : ui::Component<SkylineView> {
  ProtoDay day;
  ui::View body() const;
};

struct PulseView : ui::Component<PulseView> {
  ProtoDay day;
  std::optional<double> fixedTime;  // a still at this t instead of the timeline
  platform::Date now;               // the present moment the picture marks
  ui::View body() const;
};

}  // namespace vantry
