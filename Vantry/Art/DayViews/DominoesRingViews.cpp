/*
 * Draws two pictures of a binary day: a row of dominoes and a 24-hour ring. Both bodies copy the
 * day into a GeometryReader callback, which works out positions from the size it is given and
 * stacks the layers in drawing order. The ring's marks all go through BRingView::angleOf() and
 * ringPoint(), so they share one clock. dayPictureBody() then joins the picture with its caption
 * or legend.
 */
#include "DominoesRingViews.h"

#include "DayArtKit.h"
#include "DayViewBits.h"

#include "Kit/ColorHex.h"

#include "platform/ui/GeometryReader.h"
#include "platform/ui/Image.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <cmath>
#include <numbers>

namespace vantry {

using namespace dayart;

namespace {

VANTRY_HEX_COLOR(tileColor, u"C9C6BC")

ui::View pip(bool on, const ui::Color &color) {
  // An unlit pip stays faintly visible, so the place still tells which signal it is: walked above,
  // device below.
  return ui::Circle().fill(on ? ui::ShapeStyle(color) : ui::ShapeStyle::secondary().opacity(0.12)).frame(4, 4);
}

ui::View standingDomino(const BinaryDay::Hour &h) {
  return ui::ZStack({
      ui::RoundedRectangle(2).fill(tileColor()),
      ui::RoundedRectangle(2).stroke(ui::ShapeStyle::primary().opacity(0.35), 1.2),
      ui::VStack(ui::HorizontalAlignment::center(), 4, {pip(h.walked, walkedOrange()), pip(h.device, deviceBlue())}),
  });
}

// With y pointing down, growing degrees turn clockwise and 0 points right. The -90 in angleOf() is
// what brings midnight to the top: hour 0 gives -90, hour 6 gives 0.
QPointF ringPoint(double cx, double cy, double radius, double degrees) {
  const double a = degrees * std::numbers::pi / 180;
  return {cx + radius * std::cos(a), cy + radius * std::sin(a)};
}

}  // namespace

ui::View BDominoesView::body() const {
  const BinaryDay d = day;
  ui::View picture = ui::GeometryReader([d](const ui::GeometryProxy &g) {
    const double w = g.size().width(), ground = 0.58 * g.size().height();
    ui::Views layers{ui::Rectangle().fill(ui::ShapeStyle::secondary().opacity(0.12)).frame(w, 1).position(w / 2, ground + 1)};
    for (const BinaryDay::Hour &h : d.hours) {
      // Hours still to come leave a gap in the row.
      if (!h.elapsed) continue;
      // Centre of the hour's slot: at a width of 480 a slot is 20 wide, so hour 0 sits at 10 and
      // hour 23 at 470.
      const double x = (h.hour + 0.5) * w / 24;
      // Positions are centres, so each piece is raised by half its height, 15 of 30 or 4 of 8, to
      // rest on the ground line. A lying piece is 26 wide; where slots are narrower, neighbours in
      // sleep overlap and look darker.
      if (h.awake) layers.push_back(standingDomino(h).frame(10, 30).position(x, ground - 15));
      else layers.push_back(ui::RoundedRectangle(2).fill(ui::ShapeStyle::secondary().opacity(0.2)).frame(26, 8).position(x, ground - 4));
    }
    // The label is centred 10 to the right of the hour's left edge, which keeps the one for hour 0
    // inside the picture.
    for (int h = 0; h < 24; h += 6)
      layers.push_back(ui::Text(hourLabel(h)).font(roundedFont(9)).foregroundStyle(ui::ShapeStyle::tertiary()).position(h * w / 24 + 10, ground + 20));
    return ui::ZStack(std::move(layers));
  });
  return dayPictureBody(picture, std::nullopt, QStringLiteral("sleep knocked them flat — pips light for walked and device"));
}

ui::View BRingView::body() const {
  const BinaryDay d = day;
  ui::View picture = ui::GeometryReader([d](const ui::GeometryProxy &g) {
    const double w = g.size().width(), h = g.size().height();
    // The 30 leaves room for the icons at r + 18. In a 300 by 400 picture r is 120, so their
    // centres lie at 138, 12 short of the nearest edge.
    const double r = 0.5 * std::min(w, h) - 30, cx = w / 2, cy = h / 2;
    ui::Views layers;
    // A picture too small for a ring keeps only what still has a size: the
    // marks, markers and texts around the centre.
    if (r > 0) {
      layers.push_back(ui::Circle().stroke(ui::ShapeStyle::secondary().opacity(0.12), 3).frame(2 * r, 2 * r).position(cx, cy));
      // A run is a start and a length in hours: start 7 with length 16 goes from 15 to 255
      // degrees.
      for (const auto &[start, length] : d.awakeRuns())
        layers.push_back(BArc{ui::Angle::degrees(angleOf(start)), ui::Angle::degrees(angleOf(start + length)), 0.965, 1.0}
                             .fill(awakeGreen())
                             .frame(2 * r, 2 * r)
                             .position(cx, cy));
    }
    for (const BinaryDay::Hour &x : d.hours) {
      if (!x.walked) continue;
      const QPointF p = ringPoint(cx, cy, r + 10, angleOf(x.hour + 0.5));
      // The capsule is upright before it turns, so it needs 15 degrees per hour without the -90 of
      // angleOf(); that makes it point away from the centre.
      layers.push_back(ui::Capsule(ui::RoundedCornerStyle::continuous)
                           .fill(walkedOrange())
                           .frame(2.5, 8)
                           .rotationEffect(ui::Angle::degrees((x.hour + 0.5) * 15))
                           .position(p.x(), p.y()));
    }
    for (const BinaryDay::Hour &x : d.hours) {
      if (!x.device) continue;
      // Inside the ring, while the walked marks lie outside, so an hour with both shows both.
      const QPointF p = ringPoint(cx, cy, r - 12, angleOf(x.hour + 0.5));
      layers.push_back(ui::Circle().fill(deviceBlue()).frame(5, 5).position(p.x(), p.y()));
    }
    if (d.wakeHour) {
      const QPointF p = ringPoint(cx, cy, r + 18, angleOf(*d.wakeHour));
      layers.push_back(ui::Image::system(QStringLiteral("sunrise.fill")).font(ui::Font::system(12)).foregroundColor(ui::Color::orange()).position(p.x(), p.y()));
    }
    if (d.sleepHour) {
      const QPointF p = ringPoint(cx, cy, r + 18, angleOf(*d.sleepHour));
      layers.push_back(ui::Image::system(QStringLiteral("moon.fill")).font(ui::Font::system(11)).foregroundColor(nightPurple()).position(p.x(), p.y()));
    }
    ui::Views texts;
    if (d.wakeHour) texts.push_back(ui::Text(dayWord("up ") + hourLabel(*d.wakeHour)));
    // A sleepHour of 24 gets no text, but its moon is still drawn above, at the top of the ring
    // where hour 0 is.
    if (d.sleepHour && *d.sleepHour <= 23) texts.push_back(ui::Text(dayWord("down ") + hourLabel(*d.sleepHour)));
    layers.push_back(ui::VStack(ui::HorizontalAlignment::center(), 3, std::move(texts))
                         .font(ui::Font::system(ui::Font::TextStyle::subheadline, ui::Font::Design::rounded).weight(ui::Font::Weight::medium))
                         .foregroundStyle(ui::ShapeStyle::secondary())
                         .position(cx, cy));
    return ui::ZStack(std::move(layers));
  });
  return dayPictureBody(picture, legendRow(binaryLegend(), 14, 2), std::nullopt);
}

}  // namespace vantry
