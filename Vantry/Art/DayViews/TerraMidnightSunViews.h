// The day around a small spinning globe lit from the right, and as a wheel of
// twenty-four sectors turning under a fixed sun.
#pragma once

#include <QPointF>
#include <optional>
#include <vector>

#include "Art/ProtoDay.h"
#include "platform/core/Date.h"
#include "platform/ui/Color.h"
#include "platform/ui/View.h"

namespace vantry {

struct Continent {
  double lon = 0;       // radians around the globe
  double lat = 0;       // centre's vertical offset, fraction of the radius (negative is up)
  double w = 0, h = 0;  // fractions of the radius
};
// The five land masses the gallery gives the globe.
const std::vector<Continent> &terraContinents();

struct GlobeMark {
  int hour = -1;   // −1 for a continent
  QPointF offset;  // from the globe's centre
  double width = 0, height = 0;
  ui::Color color;
  double opacity = 1;
};
// What the near side of a globe of radius R shows at spin φ: the continents
// facing us, then the hour dots facing us (brighter on the sunny half).
std::vector<GlobeMark> globeContinents(const std::vector<Continent> &continents, double radius, double spin);
std::vector<GlobeMark> globeDots(const ProtoDay &day, double radius, double spin);

struct WheelSector {
  int hour = 0;
  double startDegrees = 0, endDegrees = 0;
  double inner = 0, outer = 0;  // fractions of the wheel's half side
  ui::Color color;
  double opacity = 1;
};
std::vector<WheelSector> midnightSunSectors(const ProtoDay &day, double rotationDegrees);

struct TerraView : ui::Component<TerraView> {
  ProtoDay day;
  std::vector<Continent> continents;
  std::optional<double> fixedTime;  // a still at this t instead of the timeline
  platform::Date now;               // the present moment the picture marks
  ui::View body() const;
};

struct MidnightSunView : ui::Component<MidnightSunView> {
  ProtoDay day;
  std::optional<double> fixedTime;  // a still at this t instead of the timeline
  platform::Date now;               // the present moment the picture marks
  ui::View body() const;
};

}  // namespace vantry
