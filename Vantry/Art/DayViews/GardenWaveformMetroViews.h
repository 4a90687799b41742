// The day as a garden of swaying plants, as a mirrored sound waveform, and as
// three metro lines with a station at every hour that passed the line's test.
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

struct Plant {
  int hour = 0;
  QPointF base, tip;             // the stem's foot on the ground and its swayed tip
  std::optional<double> flower;  // the flower's diameter; asleep hours have none
  ui::Color color;
};
// One plant per hour that has begun, at t, in a W × H picture.
std::vector<Plant> gardenPlants(const ProtoDay &day, QSizeF size, double t);

struct WaveBar {
  double height = 0;
  ui::Color color;  // with its opacity
};
std::vector<WaveBar> waveformBars(const ProtoDay &day);

struct MetroScene {
  struct Run {
    int line = 0;
    QRectF rect;
  };
  struct Station {
    int line = 0;
    QPointF at;
  };
  struct Connector {
    int hour = 0;
    QRectF rect;
  };
  std::vector<Run> runs;
  std::vector<Station> stations;
  std::vector<Connector> connectors;
};
MetroScene metroScene(const ProtoDay &day, QSizeF size);

struct GardenView : ui::Component<GardenView> {
  ProtoDay day;
  std::optional<double> fixedTime;  // a still at this t instead of the timeline
  ui::View body() const;
};

struct WaveformView : ui::Component<WaveformView> {
  ProtoDay day;
  ui::View body() const;
};

struct MetroView : ui::Component<MetroView> {
  ProtoDay day;
  ui::View body() const;
};

}  // namespace vantry
