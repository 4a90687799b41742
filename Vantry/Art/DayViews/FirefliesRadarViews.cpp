/*
 * Draws the active hours as drifting fireflies and as blips on a radar. fireflies() and
 * radarScene() compute positions, sizes and colours from the day, the size and the time t, without
 * painting; the two bodies call them for each frame and paint the result. Since t is the only
 * thing that moves, a fixed time gives a still picture. The radar's face and beam are kept as
 * still images, and only the beam's placement changes between frames.
 */
#include "FirefliesRadarViews.h"

#include <algorithm>
#include <cmath>

#include "Art/DayViews/DayPicture.h"
#include "Art/SceneKit/ArtMath.h"
#include "Kit/ColorHex.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Path.h"
#include "platform/ui/ShapeStyle.h"
#include "platform/ui/Text.h"

namespace vantry {

using namespace dayviews;

namespace {
VANTRY_HEX_COLOR(panelNavy, u"#0B1020")
VANTRY_HEX_COLOR(radarScreen, u"#04180C")
VANTRY_HEX_COLOR(radarGreen, u"#2FBF71")

constexpr std::uint64_t radarBeamKey = 0x52616461722d3336ULL;
// Must differ from the beam's key, since both images are requested from art::stillImage() and the
// key tells them apart.
constexpr std::uint64_t radarFaceKey = 0x52616461722d4643ULL;

}  // namespace

std::vector<Firefly> fireflies(const ProtoDay &day, QSizeF size, double t) {
  const double w = size.width(), h = size.height();
  std::vector<Firefly> out;
  // Counts lit hours, not clock hours, and sets the phase of drift and flicker, so neighbours move
  // out of step. One more lit hour early in the day shifts the phase of those after it.
  int i = 0;
  for (const ProtoHour *hour : litHours(day)) {
    // Takes the hour and a constant but not t, so the resting height stays put from frame to frame
    // and only the sines below move the fly.
    const int s = dayart::hourJitter(hour->hour, 733103);
    const double x0 = w * (hour->hour + 0.5) / 24;
    // An s of 48 gives 0.18 + 0.30, or 96 in a panel 200 high.
    const double y0 = h * (0.18 + 0.6 * s / 96.0);
    // Drift reaches 13 sideways and 10 up or down from the resting point. Opacity swings between
    // 0.3 and 1, so a fly never goes out entirely.
    out.push_back({hour->hour,
                   {x0 + 13 * std::sin(2.1 * i + 0.34 * t), y0 + 10 * std::sin(1.7 * i + 0.5 * t)},
                   5 + 9 * hour->intensity(),
                   kindColorIn(*hour, day),
                   0.65 + 0.35 * std::sin(2.4 * i + 2.2 * t)});
    ++i;
  }
  return out;
}

RadarScene radarScene(const ProtoDay &day, QSizeF size, double t) {
  RadarScene scene;
  // The 52 is 26 of padding on both sides. An area of 300 by 200 gives a side of 148 at (76, 26);
  // a smaller side of 52 or less gives 0, which RadarView::body() takes as nothing to draw.
  const double side = std::max(0.0, std::min(size.width(), size.height()) - 52);
  scene.square = QRectF((size.width() - side) / 2, (size.height() - side) / 2, side, side);
  const double r = side / 2;
  // The rings keep fixed insets, so a small screen loses its inner ones.
  for (double fraction : {0.33, 0.66, 0.98}) {
    // With r = 124 the radii are 40.25, 81.5 and 121.5. With r = 74 the first would be -9.75 and
    // is dropped, leaving 31.5 and 71.5.
    const double radius = r - (1 - fraction) * 125;
    if (radius > 0) scene.ringRadii.push_back(radius);
  }
  // One turn takes 360 / 70, about 5.14 units of t; at t = 6 the 420 degrees become 60.
  scene.sweepDegrees = std::fmod(t * 70, 360.0);
  const QPointF c = scene.square.center();
  for (const ProtoHour *hour : litHours(day)) {
    // The half centres the blip in its hour and the -90 puts midnight at the top, so hour 0 lies
    // at -82.5 degrees, just right of it.
    const double theta = ((hour->hour + 0.5) / 24 * 360 - 90) * M_PI / 180;
    // Intensities from 0 to 1 map to 0.25 r to 0.9 r: stronger hours lie further out, clear of the
    // centre dot and inside the rim.
    const double distance = (0.25 + 0.65 * hour->intensity()) * r;
    scene.blips.push_back({hour->hour,
                           {c.x() + distance * std::cos(theta), c.y() + distance * std::sin(theta)},
                           6 + 6 * hour->intensity(),
                           kindColorIn(*hour, day)});
  }
  return scene;
}

ui::View FirefliesView::body() const {
  const ProtoDay d = day;
  return captioned(
      animatedCanvas(fixedTime,
                     [d](ui::GraphicsContext &g, QSizeF size, double t) {
                       g.fill(ui::Path::roundedRect(QRectF(QPointF(), size), 24), panelNavy());
                       for (const Firefly &f : fireflies(d, size, t)) {
                         const ui::Path body = dayart::circlePath(f.at, f.diameter);
                         // A copy of the context, so the flicker's opacity touches this fly's glow
                         // and body alone. The hour text is drawn through g and stays steady while
                         // it follows the fly.
                         ui::GraphicsContext lit = g;
                         lit.opacity = f.opacity;
                         art::drawGlow(lit, body, ui::toQColor(f.color.opacity(0.95), ui::ColorScheme::light),
                                       9, 1);
                         lit.fill(body, f.color);
                         g.draw(hourText(f.hour, 8, ui::Color::white(1, 0.3)), f.at + QPointF(0, 15));
                       }
                     }),
      QStringLiteral("the hours you lit up, still glowing"));
}

ui::View RadarView::body() const {
  const ProtoDay d = day;
  return captioned(
      animatedCanvas(
          fixedTime,
          [d](ui::GraphicsContext &g, QSizeF size, double t) {
            const RadarScene scene = radarScene(d, size, t);
            const QRectF &sq = scene.square;
            // Stops before still images of zero size are requested.
            if (sq.width() <= 0) return;
            const QPointF c = sq.center();
            // The screen and its rings never move: painted once per size.
            const double scale = art::canvasScale(g);
            const double side = sq.width();
            const std::vector<double> rings = scene.ringRadii;
            // The face is painted in its own coordinates from 0 to side and then placed at sq, so
            // the image does not depend on where the screen lies.
            art::drawStill(g,
                           art::stillImage(radarFaceKey, QSizeF(side, side), scale, g.environment(),
                                           [side, rings](ui::GraphicsContext &f) {
                                             const QPointF mid(side / 2, side / 2);
                                             f.fill(dayart::circlePath(mid, side), radarScreen());
                                             for (double radius : rings)
                                               f.stroke(dayart::circlePath(mid, 2 * radius),
                                                        radarGreen().opacity(0.18), 1);
                                           }),
                           scale, sq);
            // The beam's gradient is painted once per size and turned each frame;
            // its first half-turn is clear, so only the half disc of the second is
            // kept. Turned without smoothing: the gradient barely changes from one
            // pixel to the next, and a smoothed turn of the whole half disc costs
            // about half as much again.
            const QImage &beam = art::stillImage(
                radarBeamKey, QSizeF(side, side / 2), scale, g.environment(), [side](ui::GraphicsContext &b) {
                  // The disc is centred on the image's bottom edge, so its lower half falls
                  // outside. The visible half grows from clear to its strongest green at the end
                  // of the turn, the beam's leading edge.
                  b.fill(dayart::circlePath({side / 2, side / 2}, side),
                         ui::ShapeStyle::angular(
                             ui::Gradient{ui::Color::clear(), ui::Color::clear(), radarGreen().opacity(0.4)},
                             ui::UnitPoint::center(), ui::Angle(), ui::Angle::degrees(360)));
                });
            // Turning a copy leaves g unturned for the blips. Moving to the centre comes first, so
            // that the rotation pivots there; the target rectangle then puts the middle of the
            // image's bottom edge on that pivot.
            ui::GraphicsContext sweep = g;
            sweep.translateBy(c.x(), c.y());
            sweep.rotate(ui::Angle::degrees(scene.sweepDegrees));
            sweep.draw(
                ui::Image::fromQImage(beam, scale).resizable().interpolation(ui::ImageInterpolation::none),
                QRectF(-side / 2, -side / 2, side, side / 2));
            // Drawn after the beam, so it passes beneath the blips. Their points already include
            // the square's offset and need no translation.
            for (const RadarBlip &b : scene.blips) {
              const ui::Path blip = dayart::circlePath(b.at, b.diameter);
              art::drawGlow(g, blip, ui::toQColor(b.color.opacity(0.8), ui::ColorScheme::light), 4, 1);
              g.fill(blip, b.color);
            }
            g.fill(dayart::circlePath(c, 4), radarGreen());
          })
          .accessibilityIdentifier(QStringLiteral("day-radar")),
      QStringLiteral("every ping is an hour that answered"));
}

}  // namespace vantry
