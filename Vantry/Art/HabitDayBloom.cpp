#include "HabitDayBloom.h"

#include "Kit/ColorHex.h"

#include "platform/core/Log.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Font.h"
#include "platform/ui/Text.h"

#include <algorithm>
#include <cmath>

namespace vantry {
namespace day_bloom_detail {

// The part of a wedge's arc painted in its colour; the rest is its faint track.
double filledShare(const HabitWedgeFill &fill) {
  switch (fill.kind) {
    case HabitWedgeFill::Kind::done: return 1;
    case HabitWedgeFill::Kind::partial: return 0.5;
    case HabitWedgeFill::Kind::level: return std::clamp(fill.share, 0.0, 1.0);
    case HabitWedgeFill::Kind::empty: return 0;
  }
  return 0;
}

// The part of the ring between two angles, filled rather than stroked: one
// fill per part, and no track painted under a filled part.
ui::Path sector(QPointF centre, double inner, double outer, double fromDegrees, double toDegrees) {
  ui::Path p;
  p.addArc(centre, outer, ui::Angle::degrees(fromDegrees), ui::Angle::degrees(toDegrees), false);
  p.addArc(centre, inner, ui::Angle::degrees(toDegrees), ui::Angle::degrees(fromDegrees), true);
  p.closeSubpath();
  return p;
}

}  // namespace day_bloom_detail

ui::View HabitDayBloom::body() const {
  static const bool told = (platform::notBuiltYet("HabitDayBloom"), true);
  (void)told;
  namespace d = day_bloom_detail;
  const double w = size;
  const double h = height.value_or(size);
  const auto list = wedges;
  const bool future = isFuture;
  const bool today = isToday;
  const int number = dayNumber;
  return ui::Canvas([list, future, today, number, w](ui::GraphicsContext &g, QSizeF canvas) {
           const double radius = w * 0.3;
           const double lineWidth = std::max(2.0, w * 0.1);
           const QPointF centre(canvas.width() / 2, canvas.height() / 2 - w * 0.18);
           if (today) {
             const QRectF frame(QPointF(1, 1), canvas - QSizeF(2, 2));
             g.stroke(ui::Path::roundedRect(frame, w * 0.2), colorFromHex(u"#4A5540").opacity(0.55), 1.5);
           }
           const double inner = radius - lineWidth / 2;
           const double outer = radius + lineWidth / 2;
           const double gap = list.size() > 1 ? 6 : 0;
           const double step = list.empty() ? 360 : 360.0 / double(list.size());
           for (size_t i = 0; i < list.size(); ++i) {
             const auto &[color, fill] = list[i];
             const double from = -90 + double(i) * step + gap / 2;
             const double span = step - gap;
             const double share = d::filledShare(fill);
             const double split = from + span * share;
             if (share > 0) g.fill(d::sector(centre, inner, outer, from, split), color);
             if (share >= 1) continue;
             const bool offRed =
                 fill.kind == HabitWedgeFill::Kind::level && fill.remainder == HabitWedgeFill::Remainder::offRed;
             g.fill(d::sector(centre, inner, outer, split, from + span), offRed ? offRedColor() : color.opacity(0.16));
           }
           const ui::Text label = ui::Text(QString::number(number))
                                      .font(ui::Font::system(std::max(8.0, w * 0.2), ui::Font::Weight::medium))
                                      .foregroundColor(colorFromHex(future ? u"#A9A290" : u"#6F6A58"));
           g.draw(label, QPointF(canvas.width() / 2, centre.y() + radius + lineWidth / 2 + w * 0.2),
                  ui::UnitPoint::center());
         })
      .frame(w, h);
}

}  // namespace vantry
