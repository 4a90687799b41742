// The day as a record (a groove per hour), as two shelves of candles burned
// down by the busy hours, and as piano-roll notes in four lanes.
#pragma once

#include <QRectF>
#include <QSizeF>
#include <optional>
#include <utility>
#include <vector>

#include "Art/ProtoDay.h"
#include "platform/ui/Color.h"
#include "platform/ui/View.h"

namespace vantry {

struct VinylGroove {
  int hour = 0;
  double radius = 0;  // of the stroke's middle
  double width = 0;
  ui::Color color;
};
// The grooves of a record of side `side` that have a width; a record too small
// for grooves (side 68 or less) has none.
std::vector<VinylGroove> vinylGrooves(const ProtoDay &day, double side);

struct Candle {
  int hour = 0;
  double bodyHeight = 0;
  ui::Color bodyColor;
  std::optional<double> flameSize;  // only an active hour carries a flame
  double flameScale = 1;            // the flicker, about the flame's foot
};
// The candle of hour h (0–23), read by position: an hour the day does not hold
// is one without data.
Candle candleOf(const ProtoDay &day, int hour, double t);

struct PianoNote {
  int lane = 0;  // Walk, Phone, Computer, Habit
  QRectF rect;
};
// The notes of a W × H piano roll, lane by lane.
std::vector<PianoNote> pianoNotes(const ProtoDay &day, QSizeF size);

struct VinylView : ui::Component<VinylView> {
  ProtoDay day;
  std::optional<double> fixedTime;  // a still at this t instead of the timeline
  ui::View body() const;
};

struct CandlesView : ui::Component<CandlesView> {
  ProtoDay day;
  std::optional<double> fixedTime;  // a still at this t instead of the timeline
  ui::View body() const;
};

struct PianoRollView : ui::Component<PianoRollView> {
  ProtoDay day;
  ui::View body() const;
};

}  // namespace vantry
