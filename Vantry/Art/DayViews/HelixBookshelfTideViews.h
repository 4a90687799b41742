// The day as a turning double helix of movement and phone, as a shelf of one
// book spine per hour, and as a tide line with the sunrise and moon marks.
#pragma once

#include <QPointF>
#include <QSizeF>
#include <optional>
#include <vector>

#include "Art/ProtoDay.h"
#include "platform/ui/Color.h"
#include "platform/ui/View.h"

namespace vantry {

// A strand of the helix with phase ψ in a W × H picture: 118 points.
std::vector<QPointF> helixStrand(QSizeF size, double phase);

struct HelixMarks {
  int hour = 0;
  QPointF movement, phone;                 // the beads, each on its strand
  bool walked = false, phoneUsed = false;  // big coloured beads; both give a rung
};
std::vector<HelixMarks> helixMarks(const ProtoDay &day, QSizeF size, double t);

struct Spine {
  double height = 0;
  ui::Color color;  // with its opacity
};
std::vector<Spine> bookSpines(const ProtoDay &day);

// The tide's points, one per begun hour, never on the baseline.
std::vector<QPointF> tidePoints(const ProtoDay &day, QSizeF size);

struct HelixView : ui::Component<HelixView> {
  ProtoDay day;
  std::optional<double> fixedTime;  // a still at this t instead of the timeline
  ui::View body() const;
};

struct BookshelfView : ui::Component<BookshelfView> {
  ProtoDay day;
  ui::View body() const;
};

struct TideView : ui::Component<TideView> {
  ProtoDay day;
  ui::View body() const;
};

}  // namespace vantry
