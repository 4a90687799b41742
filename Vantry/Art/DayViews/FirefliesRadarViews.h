// The active hours as glowing points that move by themselves: fireflies
// drifting over a dark panel, and blips on a radar screen under a turning beam.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <optional>
#include <vector>

#include "Art/ProtoDay.h"
#include "platform/ui/Color.h"
#include "platform/ui/View.h"

namespace vantry {

struct Firefly {
  int hour = 0;
  QPointF at;  // drawn centre, drift included
  double diameter = 0;
  ui::Color color;
  double opacity = 1;  // flicker
};
// One firefly per active hour with data, in hour order, over a W × H panel at t.
std::vector<Firefly> fireflies(const ProtoDay &day, QSizeF size, double t);

struct RadarBlip {
  int hour = 0;
  QPointF at;  // in the area's coordinates
  double diameter = 0;
  ui::Color color;
};
struct RadarScene {
  QRectF square;                  // the screen, inside the 26-point padding
  std::vector<double> ringRadii;  // range rings with a size, inner first
  double sweepDegrees = 0;        // the beam's turn, clockwise
  std::vector<RadarBlip> blips;
};
RadarScene radarScene(const ProtoDay &day, QSizeF size, double t);

struct FirefliesView : ui::Component<FirefliesView> {
  ProtoDay day;
  std::optional<double> fixedTime;  // a still at this t instead of the timeline
  ui::View body() const;
};

struct RadarView : ui::Component<RadarView> {
  ProtoDay day;
  std::optional<double> fixedTime;  // a still at this t instead of the timeline
  ui::View body() const;
};

}  // namespace vantry
