/*
 * Draws the day as dots along a spiral and as a night sky of joined stars. spiralPoints and
 * constellationStars work out the geometry from the picture's size, and the canvas closures in the
 * two bodies paint it, lines first so that dots and stars cover them. Only the sky changes with
 * time, and there t alters nothing but each star's opacity.
 */
#include "SpiralConstellationViews.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "Art/DayViews/DayPicture.h"
#include "Art/SceneKit/ArtMath.h"
#include "Kit/ColorHex.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Path.h"
#include "platform/ui/Text.h"

namespace vantry {

using namespace dayviews;

namespace {
VANTRY_HEX_COLOR(nightSky, u"#0E1428")

ui::Path joinedPoints(const std::vector<QPointF> &points) {
  // The list must not be empty, since front() has no first point to return then. One caller passes
  // 24 points and the other checks for two.
  ui::Path p;
  p.move(points.front());
  for (size_t i = 1; i < points.size(); ++i) p.addLine(points[i]);
  return p;
}
}  // namespace

std::vector<QPointF> spiralPoints(QSizeF size) {
  // The margin of 26 leaves room for the outer dots. The radius grows from 16 to rMax, so the
  // shorter side must exceed 84 points for the spiral to open outward; at 252 it ends at 100.
  const double rMax = 0.5 * std::min(size.width(), size.height()) - 26;
  std::vector<QPointF> points;
  for (int i = 0; i < 24; ++i) {
    const double r = (rMax - 16) * i / 23 + 16;
    // The spiral makes 2.2 turns over 24 steps, or 33 degrees an hour, clockwise from straight up.
    // Hour 23 is thus at 759 degrees, two turns and 39 degrees on.
    const double theta = i / 24.0 * 2.2 * 2 * std::numbers::pi - std::numbers::pi / 2;
    points.emplace_back(size.width() / 2 + r * std::cos(theta), size.height() / 2 + r * std::sin(theta));
  }
  return points;
}

std::vector<Star> constellationStars(const ProtoDay &day, QSizeF size, double t) {
  std::vector<Star> stars;
  // Counts stars rather than hours, so neighbours in the chain twinkle 1.9 radians apart even when
  // hours between them are missing.
  int i = 0;
  for (const ProtoHour *h : litHours(day)) {
    // The height is worked out from the hour and a constant, without t, so a star twinkles in
    // place. Opacity swings between 0.44 and 1.
    const double height = dayart::hourJitter(h->hour, 314187) / 96.0 * 0.55 + 0.2;
    stars.push_back({h->hour,
                     {size.width() * (h->hour + 0.5) / 24, size.height() * height},
                     h->intensity() * 10 + 4,
                     kindColorIn(*h, day),
                     std::sin(1.9 * i + 1.6 * t) * 0.28 + 0.72});
    ++i;
  }
  return stars;
}

ui::View SpiralView::body() const {
  const ProtoDay d = day;
  return captioned(
      ui::Canvas([d](ui::GraphicsContext &g, QSizeF size) {
        const std::vector<QPointF> points = spiralPoints(size);
        g.stroke(joinedPoints(points), ui::ShapeStyle::secondary().opacity(0.15), 1);
        for (const ProtoHour &h : d.hours) {
          // There are only 24 points, so an hour outside 0 to 23 would read past the end.
          if (h.hour < 0 || h.hour > 23) continue;
          const QPointF at = points[size_t(h.hour)];
          if (h.kind(d) == ProtoHour::Kind::future)
            g.fill(dayart::circlePath(at, 3), dayart::trackGrey().opacity(0.35));
          else
            g.fill(dayart::circlePath(at, h.intensity() * 15 + 5), kindColorIn(h, d).opacity(0.95));
        }
        // The label fits between the picture's centre and the dot of hour 0, which sits 16 points
        // above it.
        g.draw(ui::Text(QCoreApplication::translate("DayViews", "12a"))
                   .font(ui::Font::system(9, ui::Font::Weight::regular, ui::Font::Design::rounded))
                   .foregroundStyle(ui::ShapeStyle::tertiary()),
               QPointF(size.width() / 2, size.height() / 2 - 4));
      }),
      QStringLiteral("the day uncoils from midnight, outward"));
}

ui::View ConstellationView::body() const {
  const ProtoDay d = day;
  return captioned(
      animatedCanvas(fixedTime,
                     [d](ui::GraphicsContext &g, QSizeF size, double t) {
                       g.fill(ui::Path::roundedRect(QRectF(QPointF(), size), 24), nightSky());
                       const std::vector<Star> stars = constellationStars(d, size, t);
                       // A line needs two stars, and joinedPoints can't take an empty list on a
                       // day without any.
                       if (stars.size() >= 2) {
                         std::vector<QPointF> points;
                         for (const Star &s : stars) points.push_back(s.at);
                         g.stroke(joinedPoints(points), ui::Color::white(1, 0.22), 1);
                       }
                       for (const Star &s : stars) {
                         // The twinkle is set on a copy, so it dims neither the hour label drawn
                         // through g nor the stars that follow.
                         ui::GraphicsContext star = g;
                         star.opacity = s.opacity;
                         const ui::Path body = dayart::circlePath(s.at, s.diameter);
                         // The glow goes under the star's body. Its colour is resolved for the
                         // light scheme whatever the app's own, as the sky behind it is the same
                         // dark colour in both.
                         art::drawGlow(star, body, ui::toQColor(s.color.opacity(0.9), ui::ColorScheme::light),
                                       6, 1);
                         star.fill(body, s.color);
                         g.draw(hourText(s.hour, 8, ui::Color::white(1, 0.35)), s.at + QPointF(0, 16));
                       }
                     }),
      QStringLiteral("only the hours that mattered make it into the sky"));
}

}  // namespace vantry
