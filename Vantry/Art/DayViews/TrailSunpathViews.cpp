/*
 * Lays out a day of yes/no hours as a wavy footpath and as suns and moons around a horizon. Both
 * bodies wait for the size from a geometry reader, then push views into a list that becomes a
 * stack, so later entries lie on top. The path and the tick rows place hours by the clock, whereas
 * the suns and moons are merely counted and spread evenly along their arcs. Two static functions
 * hold the point formulas, and parts of the bodies repeat their constants, so these have to be
 * changed together.
 */
#include "TrailSunpathViews.h"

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

VANTRY_HEX_COLOR(trailBrown, u"#A98F6E")

ui::View sunpathText(const QString &text, const ui::ShapeStyle &style, double x, double y) {
  return ui::Text(text).font(roundedFont(9)).foregroundStyle(style).position(x, y);
}

// The platform's symbols for a tent and for shoe prints draw other objects,
// so these two are drawn here, about as big as a symbol of `size` points.
ui::View campTent(double size, const ui::Color &color, QPointF p) {
  ui::Path tent;
  // The outline climbs to the peak, comes down, then cuts back up to 0.45 h to leave a door. At
  // size 13 the tent is 14.3 × 10.4.
  const double w = 1.1 * size, h = 0.8 * size;
  tent.move({0, h});
  tent.addLine({w / 2, 0});
  tent.addLine({w, h});
  tent.addLine({0.62 * w, h});
  tent.addLine({w / 2, 0.45 * h});
  tent.addLine({0.38 * w, h});
  tent.closeSubpath();
  return ui::PathShape(tent).fill(color).frame(w, h).position(p.x(), p.y());
}

ui::View footprints(double size, const ui::Color &color, QPointF p) {
  ui::Path prints;
  // One unit is 1 point at size 9. A long ellipse with a short one below it makes a print; the
  // left print sits 3 units lower, as in a stride, and both fill 7.5 × 10 units.
  const double u = size / 9;
  prints.addEllipse({0, 3 * u, 3 * u, 5 * u});
  prints.addEllipse({0.3 * u, 8.4 * u, 2.4 * u, 1.6 * u});
  prints.addEllipse({4.5 * u, 0, 3 * u, 5 * u});
  prints.addEllipse({4.8 * u, 5.4 * u, 2.4 * u, 1.6 * u});
  return ui::PathShape(prints).fill(color).frame(7.5 * u, 10 * u).position(p.x(), p.y());
}

ui::View sunpathTick(const ui::Color &color, double x, double y) {
  return ui::Capsule(ui::RoundedCornerStyle::continuous).fill(color).frame(2.5, 7).position(x, y);
}

}  // namespace

QPointF BTrailView::trailPoint(double s, double dy, double w, double h) {
  // Keeps 14 points free at both ends: s = 0 gives x = 14 and s = 24 gives w − 14. The wave swings
  // 0.16 h around mid-height and repeats about every 11.4 hours; a negative dy raises the point.
  return {(w - 28) * s / 24 + 14, 0.5 * h + 0.16 * h * std::sin(0.55 * s) + dy};
}

ui::View BTrailView::body() const {
  const BinaryDay d = day;
  ui::View picture = ui::GeometryReader([d](const ui::GeometryProxy &g) {
    const double w = g.size().width(), h = g.size().height();
    auto at = [w, h](double s, double dy) { return trailPoint(s, dy, w, h); };
    ui::Views layers;
    for (const BinaryDay::Hour &x : d.hours) {
      // Hours still to come draw no path, so it stops where the day has got to.
      if (!x.elapsed) continue;
      ui::Path piece;
      piece.move(at(x.hour, 0));
      // Six ten-minute chords follow the curve. The last ends at hour + 1, where the next hour's
      // piece starts, so the path has no breaks.
      for (int i = 1; i <= 6; ++i) piece.addLine(at(x.hour + i / 6.0, 0));
      const ui::StrokeStyle style = x.awake ? ui::StrokeStyle{.lineWidth = 2.5}
                                            : ui::StrokeStyle{.lineWidth = 1.5, .dash = {2, 5}};
      layers.push_back(ui::PathShape(piece).stroke(trailBrown().opacity(x.awake ? 0.9 : 0.35), style));
    }
    // One tent for a whole run of sleep, over its middle: a run from 0 lasting 7 hours puts it at
    // 3.5.
    for (const auto &[start, length] : d.sleepRuns())
      layers.push_back(campTent(13, nightPurple().opacity(0.8), at(start + 0.5 * length, -14)));
    for (const BinaryDay::Hour &x : d.hours)
      if (x.awake && x.walked) layers.push_back(footprints(9, walkedOrange(), at(x.hour + 0.5, -11)));
    // The glow hangs 11 below the path and the footprints 11 above, so an hour with both shows
    // both.
    for (const BinaryDay::Hour &x : d.hours) {
      if (!(x.awake && x.device)) continue;
      const QPointF p = at(x.hour + 0.5, 11);
      layers.push_back(ui::Circle().fill(deviceBlue()).frame(6, 6).shadow(deviceBlue().opacity(0.8), 3).position(p.x(), p.y()));
    }
    // Placed at the start of the waking hour, not at its middle like the marks above.
    if (d.wakeHour) layers.push_back(symbolAt(QStringLiteral("sunrise.fill"), 13, ui::Color::orange(), at(*d.wakeHour, -16)));
    layers.push_back(sunpathText(QStringLiteral("12a"), ui::ShapeStyle::tertiary(), 18, 0.5 * h + 16));
    // 13.2 is 0.55 × 24, the wave's phase at the right end in `trailPoint`, so the label follows
    // the path's end. At the left end the wave is 0 and needs no term.
    layers.push_back(sunpathText(QStringLiteral("11p"), ui::ShapeStyle::tertiary(), w - 18, 0.5 * h + 0.16 * h * std::sin(13.2) + 16));
    return ui::ZStack(std::move(layers));
  });
  return dayPictureBody(picture, std::nullopt, QStringLiteral("the trail fades while you camp — prints where you walked, a glow where a screen was on"));
}

QPointF BSunpathView::sunPoint(int k, int n, double w, double h) {
  // The half step keeps suns off the horizon and puts a single one at the top. For the first of
  // four, phi is 22.5°, giving about (0.15 w, 0.43 h). An n of 0 divides by 1 instead.
  const double phi = (k + 0.5) * std::numbers::pi / std::max(n, 1);
  return {0.5 * w - 0.38 * w * std::cos(phi), 0.58 * h - 0.4 * h * std::sin(phi)};
}

ui::View BSunpathView::body() const {
  const BinaryDay d = day;
  ui::View picture = ui::GeometryReader([d](const ui::GeometryProxy &g) {
    const double w = g.size().width(), h = g.size().height();
    // The same fractions as in `sunPoint`; they have to agree or the suns leave the horizon and
    // dashed sky drawn here.
    const double cx = 0.5 * w, horizon = 0.58 * h, rx = 0.38 * w, ry = 0.4 * h;
    int awake = 0, slept = 0;
    for (const BinaryDay::Hour &x : d.hours) {
      // Adds the flags as 0 or 1. An hour that is neither awake nor elapsed counts for nothing.
      awake += x.awake;
      slept += x.elapsed && !x.awake;
    }
    ui::Path sky;
    sky.move({cx - rx, horizon});
    // A quadratic curve rises half as high as its control point, so the crest is 0.8 ry above the
    // horizon.
    sky.addQuadCurve({cx + rx, horizon}, {cx, horizon - 1.6 * ry});
    ui::Views layers{
        ui::Rectangle().fill(ui::ShapeStyle::secondary().opacity(0.2)).frame(w, 1).position(cx, horizon),
        ui::PathShape(sky).stroke(ui::ShapeStyle::secondary().opacity(0.15), ui::StrokeStyle{.lineWidth = 1, .dash = {3, 4}}),
    };
    for (int k = 0; k < awake; ++k)
      layers.push_back(symbolAt(QStringLiteral("sun.max.fill"), 11, ui::Color::yellow(), sunPoint(k, awake, w, h)));
    // Moons run the other way, right to left below the horizon, on a flatter and narrower arc, so
    // the two arcs read as one round.
    for (int k = 0; k < slept; ++k) {
      const double phi = (k + 0.5) * std::numbers::pi / std::max(slept, 1);
      layers.push_back(symbolAt(QStringLiteral("moon.fill"), 9, nightPurple().opacity(0.5),
                                {cx + 0.8 * rx * std::cos(phi), horizon + 0.42 * ry * std::sin(phi)}));
    }
    if (d.wakeHour)
      layers.push_back(sunpathText(dayWord("rose ") + hourLabel(*d.wakeHour), ui::ShapeStyle::secondary(), cx - rx, horizon + 14));
    // A sleep hour of 24 or more gets no label, nor does a missing one.
    if (d.sleepHour && *d.sleepHour < 24)
      layers.push_back(sunpathText(dayWord("set ") + hourLabel(*d.sleepHour), ui::ShapeStyle::secondary(), cx + rx, horizon + 14));
    // Ticks stand at their real clock place, so hour 6 is at 6.5 / 24 ≈ 0.27 w, and don't line up
    // with the suns above. Walked and device have separate rows, 0.08 h apart.
    for (const BinaryDay::Hour &x : d.hours)
      if (x.walked) layers.push_back(sunpathTick(walkedOrange(), w * (x.hour + 0.5) / 24, 0.78 * h));
    for (const BinaryDay::Hour &x : d.hours)
      if (x.device) layers.push_back(sunpathTick(deviceBlue(), w * (x.hour + 0.5) / 24, 0.86 * h));
    return ui::ZStack(std::move(layers));
  });
  return dayPictureBody(picture, legendRow(binaryLegend(), 14, 2), QStringLiteral("your sun crosses the sky only while you're up"));
}

}  // namespace vantry
