/*
 * Draws a day's hours in two animated pictures, a fish tank and a vine. Each view hands a copy of
 * its day to a drawing closure, which is called with the size and a time t. Both drawings give
 * every hour a column of 1/24 of the width and compute all motion from the hour and t, keeping no
 * state between frames, so the same t gives the same picture.
 */
#include "AquariumVineViews.h"

#include "Art/SceneKit/ArtMath.h"
#include "DayArtKit.h"
#include "DayPicture.h"
#include "Kit/ColorHex.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"

#include <cmath>

namespace vantry {
namespace {

using dayart::awakeGreen;
using dayart::deviceBlue;
using dayart::walkedOrange;

VANTRY_HEX_COLOR(waterTop, u"#153A52")
VANTRY_HEX_COLOR(waterBottom, u"#0C2436")
VANTRY_HEX_COLOR(sand, u"#C9B58B")
VANTRY_HEX_COLOR(fishOrange, u"#F0A35E")
VANTRY_HEX_COLOR(stem, u"#5D8A63")


// The fishes' tail: pointing right, its base the whole left edge.
ui::Path tail(const QRectF &r) {
  ui::Path p;
  p.move({r.right(), r.center().y()});
  p.addLine(r.topLeft());
  p.addLine(r.bottomLeft());
  p.closeSubpath();
  return p;
}

void drawAquarium(ui::GraphicsContext &g, QSizeF size, const BinaryDay &day, double t) {
  const double W = size.width(), H = size.height(), F = H - 16;
  const ui::Path tank = ui::Path::roundedRect({{0, 0}, size}, 22);
  // Clipping a copy leaves g unclipped, so the outline stroked at the end keeps the half of its
  // line that falls outside the tank.
  ui::GraphicsContext in = g;
  in.clip(tank);
  in.fill(tank, ui::LinearGradient({waterTop(), waterBottom()}, ui::UnitPoint::top(), ui::UnitPoint::bottom()));
  in.fill(dayart::capsulePath({0, F, W, 8}), sand().opacity(0.5));
  for (const BinaryDay::Hour &hour : day.hours) {
    if (!hour.elapsed) continue;
    const double h = hour.hour, x = (h + 0.5) * W / 24;
    if (hour.walked)
      for (int i = 0; i < 2; ++i) {
        const double height = 22 - 6 * i, cx = x + (i == 0 ? -2.25 : 2.25);
        ui::GraphicsContext blade = in;
        // The blade is drawn upwards from the origin, so it sways about its foot. The 22-high
        // blade stands at F - 1, the 16-high one at F - 4.
        blade.translateBy(cx, F - 12 + height / 2);  // the middle of its bottom edge
        blade.rotate(ui::Angle::degrees(9 * std::sin(0.8 * t + h + i)));
        blade.fill(dayart::capsulePath({-1.25, -height, 2.5, height}), dayart::leafGreen().opacity(0.85));
      }
    if (hour.device) {
      const double s = dayart::hourJitter(hour.hour);
      for (int i = 0; i < 3; ++i) {
        // f runs from 0 to 1 and wraps, with the three bubbles about a third of a cycle apart. A
        // bubble starts at the sand line F and rises to y = 24, since F - (H - 40) is 24 at any
        // height.
        const double f = std::fmod(s / 96 + (0.33 * i + 0.22 * t), 1.0);
        in.fill(dayart::circlePath({x + 3 * std::sin(9 * f), F - (H - 40) * f}, 3.5), ui::Color::white().opacity(0.4));
      }
    }
    if (hour.awake) {
      const double xf = x + 5 * std::sin(0.6 * t + h);
      // A jitter of 48 puts the fish at 0.45 H, give or take the 4 of its bobbing.
      const double yf = (dayart::hourJitter(hour.hour, 523645) / 96.0 * 0.5 + 0.2) * H + 4 * std::sin(2 * h + 0.9 * t);
      // The tail goes first and its tip ends at xf - 2.5, under the body that begins at xf - 4.5,
      // so no gap shows.
      in.fill(tail({xf - 8.5, yf - 3.5, 6, 7}), fishOrange());
      in.fill(ui::Path::ellipse({xf - 4.5, yf - 4, 13, 8}), fishOrange());
      in.fill(dayart::circlePath({xf + 2 + 3.5, yf - 1}, 1.6), ui::Color::black().opacity(0.5));
    }
  }
  g.stroke(tank, ui::Color::primary().opacity(0.12), 1);
}

void drawVine(ui::GraphicsContext &g, QSizeF size, const BinaryDay &day, double t) {
  const double W = size.width(), M = 0.52 * size.height();
  // Stem and leaves share this curve, so changing it moves both. Neighbouring segments meet
  // because each ends at the y(h + 1) where the next begins.
  const auto y = [M](double u) { return M + 16 * std::sin(0.8 * u); };
  for (const BinaryDay::Hour &hour : day.hours) {
    if (!hour.elapsed) continue;
    const double h = hour.hour, x0 = h * W / 24, x1 = (h + 1) * W / 24;
    ui::Path seg;
    seg.move({x0, y(h)});
    seg.addQuadCurve({x1, y(h + 1)}, {(x0 + x1) / 2, y(h + 0.5)});
    if (hour.awake) g.stroke(seg, stem().opacity(0.9), 2);
    else g.stroke(seg, stem().opacity(0.25), ui::StrokeStyle{.lineWidth = 1.4, .dash = {2, 4}});
  }
  // A second pass, so that leaves and flowers lie over the whole stem. Unlike in the tank, walking
  // and device use show here only in awake hours.
  for (const BinaryDay::Hour &hour : day.hours) {
    if (!hour.awake) continue;
    const double h = hour.hour, x = (h + 0.5) * W / 24, yv = y(h + 0.5);
    // Even hours put the leaf above the vine and odd ones below. At hour 8, side is -1: the leaf
    // sits at yv - 8, a flower opposite at yv + 11, and a device light beyond the leaf at yv - 16.
    const double side = hour.hour % 2 == 0 ? -1 : 1;
    ui::GraphicsContext leaf = g;
    leaf.translateBy(x, yv + 8 * side);
    leaf.rotate(ui::Angle::degrees(5 * std::sin(t + h) - 36 * side));
    leaf.fill(ui::Path::ellipse({-5, -2.5, 10, 5}), awakeGreen());
    if (hour.walked) {
      const QPointF c(x, yv - 11 * side);
      for (int i = 0; i < 5; ++i) {
        // Each petal starts from a fresh copy of g, so its angle is 72 * i alone and does not add
        // to the previous petal's turn.
        ui::GraphicsContext petal = g;
        petal.translateBy(c.x(), c.y());
        petal.rotate(ui::Angle::degrees(72 * i));
        petal.fill(dayart::circlePath({0, -4}, 5), walkedOrange().opacity(0.9));
      }
      g.fill(dayart::circlePath(c, 3.5), ui::Color::white());
    }
    if (hour.device) {
      const ui::Path light = dayart::circlePath({x + 6, yv + 16 * side}, 6);
      art::drawGlow(g, light, ui::toQColor(deviceBlue(), ui::ColorScheme::light), 4, 0.9);
      g.fill(light, deviceBlue());
    }
  }
}


}  // namespace

ui::View BAquariumView::body() const {
  const BinaryDay d = day;
  return dayart::dayPictureBody(
      dayviews::animatedCanvas(fixedTime, [d](ui::GraphicsContext &g, QSizeF s, double t) { drawAquarium(g, s, d, t); }),
      std::nullopt, QStringLiteral("a fish per awake hour — seaweed where you walked, bubbles where a screen was on"));
}

ui::View BVineView::body() const {
  const BinaryDay d = day;
  // A picture rather than a bare canvas, because the hour row is a view of its own, laid over the
  // vine at 90% of the height.
  return dayart::dayPictureBody(
      dayviews::animatedPicture(fixedTime,
                                [d](QSizeF s, double t) {
                                  return ui::View(ui::ZStack(
                                      {ui::Canvas([d, t](ui::GraphicsContext &g, QSizeF size) { drawVine(g, size, d, t); }),
                                       dayviews::quarterHourRow()
                                           .padding(ui::Edges::horizontal(), 4)
                                           .frame(s.width(), std::nullopt)
                                           .position(s.width() / 2, 0.9 * s.height())}));
                                }),
      std::nullopt, QStringLiteral("the vine goes dormant while you sleep"));
}

}  // namespace vantry
