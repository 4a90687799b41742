// Building blocks of the day's ring dial: the ring shape that is also its hit
// area, and a label written along a circle.
#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/Shape.h"
#include "platform/ui/View.h"

#include <QPointF>
#include <QString>

namespace vantry {

// The ring between two radii about the rectangle's centre. The hole runs the
// other way round, so the ring is the same under either fill rule (hit testing
// uses the winding rule).
class RingBand final : public ui::ShapeOf<RingBand> {
 public:
  RingBand(double inner, double outer) : inner_(inner), outer_(outer) {}
  ui::Path path(const QRectF &rect) const override;
  QString debugName() const override { return QStringLiteral("RingBand"); }

 private:
  double inner_;
  double outer_;
};

// A text along a circle, its middle at `centerHour` of the 24-hour dial. On the
// lower half it runs the other way, so it reads upright from left to right.
struct ArcGoalLabel : ui::Component<ArcGoalLabel> {
  QString text;
  QPointF center;
  double radius = 0;
  double centerHour = 0;
  ui::Color color;
  double fontSize = 12;

  struct Glyph {
    QString character;
    QPointF position;  // the glyph's centre
    double rotation = 0;  // radians, about its centre
  };
  // The glyphs' places for given character widths.
  static std::vector<Glyph> layout(const std::vector<QString> &characters, const std::vector<double> &widths,
                                   QPointF center, double radius, double centerHour);

  ui::View body() const;
};

}  // namespace vantry
