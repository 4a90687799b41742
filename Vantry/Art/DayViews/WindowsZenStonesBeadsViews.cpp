/*
 * Draws the yes/no hours of a day as a building's windows, as piles of stones and as beads on a
 * thread. The building looks its hours up by position and shows 24 windows even for a short day;
 * the other two walk the list and place what they find by its hour number. Only the building
 * moves, through the time t that reaches windowFill. The bodies hand their finished picture and
 * caption to dayPictureBody.
 */
#include "WindowsZenStonesBeadsViews.h"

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

VANTRY_HEX_COLOR(buildingGrey, u"#2B2F3A")
VANTRY_HEX_COLOR(darkWindow, u"#1A1D26")
VANTRY_HEX_COLOR(litWindow, u"#F3D08A")
VANTRY_HEX_COLOR(stoneGrey, u"#8E8E93")

ui::View stonesGround(double w, double y) {
  return ui::Rectangle().fill(ui::ShapeStyle::secondary().opacity(0.12)).frame(w, 1).position(w / 2, y);
}

// The index must not be negative, since only the upper end is checked here; buildingBlock passes 0
// to 23. The walking figure needs an hour both awake and walked, so a sleeping hour's window stays
// empty.
ui::View buildingWindow(const BinaryDay &day, int index, double t) {
  const bool figure = index < int(day.hours.size()) && day.hours[index].awake && day.hours[index].walked;
  return ui::ZStack({
      ui::RoundedRectangle(3).fill(BWindowsView::windowFill(day, index, t)).frame(34, 26),
      ui::when(figure, [] {
        return walkingFigure(11, buildingGrey());
      }),
  });
}

// Hours read like text, six to a row: row 2, column 3 is position 15. Fixed measures make the
// block 295 × 163 points whatever the width of the page.
ui::View buildingBlock(const BinaryDay &day, double t) {
  ui::Views rows;
  for (int r = 0; r < 4; ++r) {
    ui::Views cols;
    for (int c = 0; c < 6; ++c) cols.push_back(buildingWindow(day, 6 * r + c, t));
    rows.push_back(ui::HStack(ui::VerticalAlignment::center(), 11, std::move(cols)));
  }
  return ui::VStack(ui::HorizontalAlignment::center(), 9, std::move(rows))
      .padding(ui::EdgeInsets(16, 18, 16, 18))
      .background(ui::RoundedRectangle(10).fill(buildingGrey()));
}

// A 5-point square turned into a diamond about 7 points across. It is turned before it is placed,
// so it pivots on its own centre.
ui::View beadCharm(const ui::Color &color, QPointF at) {
  return ui::RoundedRectangle(1.5).fill(color).frame(5, 5).rotationEffect(ui::Angle::degrees(45)).position(at.x(), at.y());
}

}  // namespace

ui::Color BWindowsView::windowFill(const BinaryDay &day, int index, double t) {
  // The order of the tests matters: a missing or future hour ends here before its record is read,
  // and sleep is tested before the device, so a sleeping hour stays dark even with a device flag.
  if (index < 0 || index >= int(day.hours.size()) || !day.hours[index].elapsed) return ui::Color::white().opacity(0.05);
  const BinaryDay::Hour &h = day.hours[index];
  if (!h.awake) return darkWindow();
  // Opacity swings between 0.35 and 0.75, with a phase per hour that keeps screens out of step: at
  // t 0, hour 10 stands at about 0.73 and hour 11 at about 0.55.
  if (h.device) return deviceBlue().opacity(0.55 + 0.2 * std::sin(2.0 * h.hour + 7 * t));
  return litWindow().opacity(0.9);
}

ui::View BWindowsView::body() const {
  const BinaryDay d = day;
  ui::View picture = animatedPicture(fixedTime, [d](double t) {
    // No spacing between the parts, so the building rests directly on the ground line.
    return ui::VStack(ui::HorizontalAlignment::center(), 0,
                      {
                          ui::Color::clear()
                              .frame(std::nullopt, 26)
                              .frameMaxWidth()
                              .overlay(ui::Image::system(QStringLiteral("moon.stars.fill"))
                                           .font(ui::Font::system(16))
                                           .foregroundColor(nightPurple().opacity(0.8))
                                           .padding(ui::Edge::trailing, 30),
                                       ui::Alignment::topTrailing()),
                          buildingBlock(d, t),
                          ui::Rectangle()
                              .fill(ui::ShapeStyle::secondary().opacity(0.25))
                              .frame(std::nullopt, 1.5)
                              .padding(ui::Edges::horizontal(), 4),
                      })
        .padding(ui::Edges::horizontal(), 26)
        .frameMaxHeight();
  });
  return dayPictureBody(picture, std::nullopt,
                     QStringLiteral("a lit window is an awake hour — blue flicker means a screen, a figure means you walked"));
}

ui::View BZenStonesView::body() const {
  const BinaryDay d = day;
  ui::View picture = ui::GeometryReader([d](const ui::GeometryProxy &g) {
    const double w = g.size().width(), ground = 0.62 * g.size().height();
    ui::Views layers{stonesGround(w, ground + 5)};
    for (const BinaryDay::Hour &h : d.hours) {
      if (!h.elapsed) continue;
      // Each hour is centred in its 24th of the width: at width 240, hour 9 stands at x 95.
      const double x = (h.hour + 0.5) * w / 24;
      // A sleeping hour is just a flat outline; the continue skips its walked and device flags.
      if (!h.awake) {
        layers.push_back(ui::Ellipse().stroke(ui::ShapeStyle::secondary().opacity(0.3), 1).frame(12, 3.5).position(x, ground));
        continue;
      }
      layers.push_back(ui::Ellipse().fill(stoneGrey()).frame(13, 6).position(x, ground));
      if (h.walked) layers.push_back(ui::Ellipse().fill(walkedOrange()).frame(9, 5).position(x, ground - 6.5));
      // The blue pebble rests on whatever lies below it: 13 above the ground over a walked stone,
      // whose top is at 9, or 7.5 over the bare grey stone, whose top is at 3.
      if (h.device)
        layers.push_back(ui::Circle()
                             .fill(deviceBlue())
                             .frame(5, 5)
                             .shadow(deviceBlue().opacity(0.8), 3)
                             .position(x, ground - (h.walked ? 13 : 7.5)));
    }
    layers.push_back(hourTickLabels(w, ground + 22));
    return ui::ZStack(std::move(layers));
  });
  return dayPictureBody(picture, std::nullopt, QStringLiteral("stones stack while you're up; sleep is raked sand"));
}

// A point on a quadratic curve, with the same ends and control point as the thread in body; change
// both together or the beads leave the line. The control point is midway across, so beads are
// evenly spaced in x: 8.5 points apart at width 240. The thread sags to half the height, halfway
// to the control point.
QPointF BBeadsView::beadPoint(int hour, double w, double h) {
  const QPointF p0(18, 0.38 * h), p1(w - 18, 0.38 * h), c(w / 2, 0.62 * h);
  const double s = (hour + 0.5) / 24;
  return (1 - s) * (1 - s) * p0 + 2 * (1 - s) * s * c + s * s * p1;
}

ui::View BBeadsView::body() const {
  const BinaryDay d = day;
  ui::View picture = ui::GeometryReader([d](const ui::GeometryProxy &g) {
    const double w = g.size().width(), h = g.size().height();
    ui::Path thread;
    thread.move({18, 0.38 * h});
    thread.addQuadCurve({w - 18, 0.38 * h}, {w / 2, 0.62 * h});
    ui::Views layers{ui::PathShape(thread).stroke(ui::ShapeStyle::secondary().opacity(0.3), 1)};
    for (const BinaryDay::Hour &x : d.hours) {
      const QPointF p = beadPoint(x.hour, w, h);
      // A future hour is tested first and gets a hollow ring whatever its awake flag says.
      ui::View bead = !x.elapsed ? ui::Circle().stroke(ui::ShapeStyle::secondary().opacity(0.2), 1).frame(8, 8)
                      : x.awake  ? ui::Circle().fill(awakeGreen()).frame(11, 11)
                                 : ui::Circle().fill(nightPurple().opacity(0.7)).frame(6, 6);
      layers.push_back(bead.position(p.x(), p.y()));
      if (x.walked) layers.push_back(beadCharm(walkedOrange(), p + QPointF(-4, 14)));
      // Beside a walked charm the device charm hangs 7 points lower, so the pair is staggered;
      // alone it takes the usual 14.
      if (x.device) layers.push_back(beadCharm(deviceBlue(), p + QPointF(4, x.walked ? 21 : 14)));
    }
    return ui::ZStack(std::move(layers));
  });
  return dayPictureBody(picture, std::nullopt, QStringLiteral("big beads are awake hours — charms hang where things happened"));
}

}  // namespace vantry
