/*
 * Turns hours, colours and times into the small views and paths that the day pictures are built
 * from. Nothing here keeps state between calls apart from the palette: paths come from their
 * arguments alone, and motion comes from the t that animatedPicture hands to its callback. DayArc
 * scales its radii to a rectangle and leaves the outline to annularSector, which canvases can also
 * call with absolute radii.
 */
#include "DayArtKit.h"

#include "Kit/ColorHex.h"

#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <algorithm>
#include <cmath>

namespace vantry::dayart {

VANTRY_HEX_COLOR(awakeGreen, u"#7BC47F")
VANTRY_HEX_COLOR(nightPurple, u"#4A0E5C")
VANTRY_HEX_COLOR(walkedOrange, u"#F5A623")
VANTRY_HEX_COLOR(deviceBlue, u"#5A8DEE")
VANTRY_HEX_COLOR(trackGrey, u"#E5E5EA")
VANTRY_HEX_COLOR(leafGreen, u"#3E7A44")

namespace {
VANTRY_HEX_COLOR(habitPurple, u"#AB47BC")
VANTRY_HEX_COLOR(computerPink, u"#EC407A")
VANTRY_HEX_COLOR(backgroundTeal, u"#26A69A")
VANTRY_HEX_COLOR(quietGrey, u"#B0BEC5")
}  // namespace

// The future hour leaves the switch and takes the track grey, as would a value outside the enum.
const ui::Color &kindColor(ProtoHour::Kind kind) {
  using K = ProtoHour::Kind;
  switch (kind) {
    case K::habit: return habitPurple();
    case K::phone: return deviceBlue();
    case K::computer: return computerPink();
    case K::walking: return walkedOrange();
    case K::background: return backgroundTeal();
    case K::quiet: return quietGrey();
    case K::asleep: return nightPurple();
    case K::future: break;
  }
  return trackGrey();
}

// Midnight and noon are answered first because hour % 12 is 0 for both. Hour 17 gives 5 and "5p";
// 24 is not wrapped and would read "0p".
QString hourLabel(int hour) {
  if (hour == 0) return QStringLiteral("12a");
  if (hour == 12) return QStringLiteral("12p");
  return QString::number(hour % 12) + (hour < 12 ? u'a' : u'p');
}

int hourJitter(int hour, long long offset) {
  // In C++ the remainder takes the sign of the dividend, so a negative offset can give a negative
  // r, which the next line lifts by 97. Hour 5 with offset 0 gives 39595 % 97 = 19; hour 0 with
  // offset -100 gives -3, then 94.
  const long long r = (static_cast<long long>(hour) * 7919 + offset) % 97;
  return int(r < 0 ? r + 97 : r);
}

ui::View legendEntry(const ui::Color &color, const QString &label) {
  return ui::HStack(ui::VerticalAlignment::center(), 5.0,
                    {ui::Circle().fill(color).frame(7, 7),
                     ui::Text(label).font(ui::Font::caption2()).foregroundStyle(ui::ShapeStyle::secondary())});
}

ui::Views binaryLegend() {
  return {legendEntry(awakeGreen(), QStringLiteral("Awake")), legendEntry(walkedOrange(), QStringLiteral("Walked")),
          legendEntry(deviceBlue(), QStringLiteral("Device"))};
}

ui::View legendRow(ui::Views entries, double spacing, double topPadding) {
  return ui::HStack(ui::VerticalAlignment::center(), spacing, std::move(entries)).padding(ui::Edge::top, topPadding);
}

ui::View dayPictureBody(ui::View picture, std::optional<ui::View> legend, std::optional<QString> caption) {
  // The identifier goes on the picture alone, before the legend and caption join the stack, so
  // tests measure the drawing area without them.
  ui::Views rows{picture.frameMax().accessibilityIdentifier(QStringLiteral("day-picture"))};
  if (legend) rows.push_back(*legend);
  // Tests presence, not content: an empty string still adds a row.
  if (caption)
    rows.push_back(ui::Text(*caption)
                       .font(ui::Font::caption2())
                       .foregroundStyle(ui::ShapeStyle::secondary())
                       .padding(ui::Edge::top, 6));
  return ui::VStack(ui::HorizontalAlignment::center(), 4.0, std::move(rows));
}

ui::Path circlePath(QPointF centre, double diameter) {
  return ui::Path::ellipse({centre.x() - diameter / 2, centre.y() - diameter / 2, diameter, diameter});
}

ui::Path capsulePath(const QRectF &rect) {
  // Half the shorter side makes the ends full semicircles: a 40 × 10 rectangle gets radius 5.
  return ui::Path::roundedRect(rect, std::min(rect.width(), rect.height()) / 2, ui::RoundedCornerStyle::circular);
}

ui::Path annularSector(QPointF centre, double innerRadius, double outerRadius, ui::Angle start, ui::Angle end) {
  ui::Path p;
  p.addArc(centre, outerRadius, start, end, false);
  // The inner arc runs back from end to start in the opposite direction, so the two arcs form one
  // outline around the band. With the same direction twice the shape would no longer be the
  // sector.
  p.addArc(centre, innerRadius, end, start, true);
  p.closeSubpath();
  return p;
}

ui::Path DayArc::path(const QRectF &rect) const {
  // In a 200 × 100 rectangle the unit is 50, so radii 0.5 and 1 become 25 and 50.
  const double unit = std::min(rect.width(), rect.height()) / 2;
  return annularSector(rect.center(), inner * unit, outer * unit, start, end);
}

ui::View animatedPicture(std::optional<double> fixedTime, const ui::TimelineSchedule &schedule,
                         std::function<ui::View(double t)> picture) {
  // A fixed time of 0 still counts as fixed, since only the optional's presence is tested; the
  // schedule is then ignored.
  if (fixedTime) return picture(*fixedTime);
  return ui::TimelineView(schedule, [picture = std::move(picture)](const ui::TimelineContext &c) {
    return picture(c.date.timeIntervalSinceReferenceDate());
  });
}

ui::View animatedPicture(std::optional<double> fixedTime, std::function<ui::View(double t)> picture) {
  return animatedPicture(fixedTime, ui::TimelineSchedule::animation(), std::move(picture));
}

}  // namespace vantry::dayart
