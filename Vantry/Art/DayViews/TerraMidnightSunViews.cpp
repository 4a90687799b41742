/*
 * Draws the hours of a day in two moving pictures: as dots on a turning globe and as the sectors
 * of a turning wheel. Both bodies read the time of day once from `now`, and the picture callback
 * adds t to it to get an angle. That angle goes to functions that return plain lists of marks or
 * sectors and draw nothing themselves; the canvas code then fills them in list order. Hours still
 * to come are left out of the globe but stay on the wheel, short and faint.
 */
#include "TerraMidnightSunViews.h"

#include <QCoreApplication>
#include <cmath>
#include <numbers>

#include "Art/DayViews/DayPicture.h"
#include "Kit/ColorHex.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Path.h"
#include "platform/ui/ShapeStyle.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace vantry {

using namespace dayviews;
using Kind = ProtoHour::Kind;

namespace {
VANTRY_HEX_COLOR(oceanLight, u"#3D6FB4")
VANTRY_HEX_COLOR(oceanDeep, u"#27508C")
VANTRY_HEX_COLOR(landGreen, u"#5D9B6C")

constexpr std::uint64_t terraOceanKey = 0x54657272614f63ULL;
// Has to differ from the ocean's key, because both layers are kept for the same globe.
constexpr std::uint64_t terraShadeKey = 0x54657272615368ULL;

// c is the middle and w and h are full extents: centre (10, 10) with w 4 and h 2 gives the
// rectangle from (8, 9) to (12, 11).
ui::Path globeEllipse(QPointF c, double w, double h) {
  return ui::Path::ellipse(QRectF(c.x() - w / 2, c.y() - h / 2, w, h));
}

ui::View fixedSunSymbol(double size) {
  return ui::Image::system(QStringLiteral("sun.max.fill"))
      .font(ui::Font::system(size))
      .foregroundColor(ui::Color::yellow());
}

// Paints from back to front: ocean, continents, hour dots, night shade, rim. The shade has to come
// after the marks, since it is what darkens those on the left.
void drawGlobe(ui::GraphicsContext &g, QPointF c, double r, const ProtoDay &day,
               const std::vector<Continent> &continents, double spin) {
  const QRectF box(c.x() - r, c.y() - r, 2 * r, 2 * r);
  const ui::Path globe = ui::Path::ellipse(box);
  // The ocean, and the night shade with the rim, never move: kept per size.
  drawKept(g, terraOceanKey, box, [r](ui::GraphicsContext &k) {
    // The kept layer has its own origin at the box's top-left corner, so c plays no part here. The
    // gradient starts at that corner and ends at 2.4 r, about where the far lower-right rim lies
    // (r + √2 r ≈ 2.41 r).
    const QRectF own(0, 0, 2 * r, 2 * r);
    k.fill(ui::Path::ellipse(own),
           ui::ShapeStyle::radial(ui::Gradient{oceanLight(), oceanDeep()}, QPointF(), 0, 2.4 * r));
  });
  // The clip goes on a copy, so that marks reaching past the rim are cut while g stays unclipped
  // for the shade and the rim stroke below.
  ui::GraphicsContext surface = g;
  surface.clip(globe);
  for (const auto &marks : {globeContinents(continents, r, spin), globeDots(day, r, spin)})
    for (const GlobeMark &m : marks)
      surface.fill(globeEllipse(c + m.offset, m.width, m.height), m.color.opacity(m.opacity));
  // One point is added on each side because half of the rim's stroke falls outside the ball. The
  // inset of `own` by (1, 1) makes up for it; change the two together.
  drawKept(g, terraShadeKey, box.adjusted(-1, -1, 1, 1), [r](ui::GraphicsContext &k) {
    const QRectF own(1, 1, 2 * r, 2 * r);
    const ui::Path ball = ui::Path::ellipse(own);
    // Stops run from the left rim to the right one. With r = 100 the shade is gone at 0.56 × 200 =
    // 112, which is 12 points right of the centre, so the right side stays lit.
    const ui::Gradient shade(std::vector<ui::Gradient::Stop>{{ui::Color::black().opacity(0.62), 0},
                                                             {ui::Color::black().opacity(0.45), 0.42},
                                                             {ui::Color::clear(), 0.56}});
    k.fill(ball, ui::ShapeStyle::linear(shade, QPointF(own.left(), own.center().y()),
                                        QPointF(own.right(), own.center().y())));
    k.stroke(ball, ui::ShapeStyle::primary().opacity(0.12), 1);
  });
}
}  // namespace

const std::vector<Continent> &terraContinents() {
  // The values are lon, lat, w, h. The table is built once and lives until the program ends, so
  // the returned reference stays valid.
  static const std::vector<Continent> table = {{0.4, -0.25, 0.52, 0.34},
                                               {1.7, 0.18, 0.42, 0.3},
                                               {2.9, -0.05, 0.58, 0.4},
                                               {4.1, 0.34, 0.34, 0.22},
                                               {5.2, -0.38, 0.38, 0.26}};
  return table;
}

// An angle of 0 faces the viewer and positive angles lie to the right. Spin goes through sine and
// cosine alone, so it may grow past a full turn without being wrapped.
std::vector<GlobeMark> globeContinents(const std::vector<Continent> &continents, double radius, double spin) {
  std::vector<GlobeMark> out;
  for (const Continent &land : continents) {
    const double theta = spin + land.lon;
    if (std::cos(theta) <= 0.05) continue;  // at the limb it would be a sliver
    // Land narrows as it turns away, but its height stays. With radius 100 and w 0.52, it is 52
    // wide at 0°, and at 60° it is 52 × 0.65 ≈ 34 wide and 62 right of the centre.
    out.push_back({-1,
                   {0.72 * radius * std::sin(theta), land.lat * radius},
                   land.w * radius * (0.3 + 0.7 * std::cos(theta)),
                   land.h * radius,
                   landGreen(),
                   0.9});
  }
  return out;
}

std::vector<GlobeMark> globeDots(const ProtoDay &day, double radius, double spin) {
  std::vector<GlobeMark> out;
  for (const ProtoHour &h : day.hours) {
    const double theta = h.hour / 24.0 * 2 * std::numbers::pi + spin;
    // Drops the far half of the globe, edge included, and the hours that haven't come yet.
    if (std::cos(theta) <= 0 || h.kind(day) == Kind::future) continue;
    // Diameter in points, not scaled with the globe: 4 at intensity 0, 12 at intensity 1.
    const double d = h.intensity() * 8 + 4;
    // The hour modulo 5 spreads the dots over five rows around the equator, so neighbouring hours
    // don't share one: hour 7 sits on it, hour 9 is 0.22 radii below.
    out.push_back({h.hour,
                   {0.92 * radius * std::sin(theta), ((h.hour % 5) - 2) * 0.11 * radius},
                   d,
                   d,
                   kindColorIn(h, day),
                   std::sin(theta) > 0 ? 1.0 : 0.35});
  }
  return out;
}

std::vector<WheelSector> midnightSunSectors(const ProtoDay &day, double rotation) {
  std::vector<WheelSector> out;
  for (const ProtoHour &h : day.hours) {
    const bool future = h.kind(day) == Kind::future;
    // Each hour has 15° less 1° at both ends, leaving 2° gaps; at rotation 0, hour 0 runs from
    // −89° to −76°, just right of the top. The floor of 0.12 takes a quiet past hour out to 0.656,
    // so it still stands out beyond a future one at 0.62.
    out.push_back({h.hour, rotation + 15 * h.hour - 90 + 1, rotation + 15 * (h.hour + 1) - 90 - 1, 0.56,
                   future ? 0.62 : 0.62 + 0.3 * std::max(h.intensity(), 0.12), kindColorIn(h, day),
                   future ? 0.35 : 1.0});
  }
  return out;
}

ui::View TerraView::body() const {
  // The closures hold copies, so they don't depend on this view still being there when a frame is
  // drawn.
  const ProtoDay d = day;
  const std::vector<Continent> lands = continents;
  const double s = secondsIntoDay(now);
  return captioned(animatedPicture(fixedTime,
                                   [d, lands, s](QSizeF size, double t) {
                                     // The time of day sets the starting angle, a full turn per
                                     // day, and t adds 0.12 radians per unit, a turn in about 52.
                                     const double spin = 0.12 * t + s / 86400 * 2 * std::numbers::pi;
                                     // In a 400 × 300 area r is 108 and the globe's centre (200,
                                     // 150), which puts the sun at (352, 96), on the side the
                                     // shade leaves clear.
                                     const double r = 0.36 * std::min(size.width(), size.height());
                                     const QPointF c(size.width() / 2, size.height() / 2);
                                     return ui::ZStack({
                                         ui::Canvas([d, lands, spin, r, c](ui::GraphicsContext &g, QSizeF) {
                                           drawGlobe(g, c, r, d, lands, spin);
                                         }),
                                         fixedSunSymbol(22).position(c.x() + r + 44, c.y() - r / 2),
                                     });
                                   }),
                   QStringLiteral("hours ride the equator — bright ones face the sun"));
}

ui::View MidnightSunView::body() const {
  const ProtoDay d = day;
  const double s = secondsIntoDay(now);
  return captioned(
      animatedPicture(fixedTime,
                      [d, s](QSizeF size, double t) {
                        // Negative, so the wheel turns anticlockwise. At 06:00 and t = 0 it is
                        // −90°, which brings the start of hour 6 to the top, under the sun; t then
                        // moves it on by 2.4° per unit.
                        const double rotation = -2.4 * t - s / 86400 * 360;
                        const QPointF c(size.width() / 2, size.height() / 2);
                        ui::View wheel = ui::Canvas([d, rotation](ui::GraphicsContext &g, QSizeF) {
                          // Has to match the 250 × 250 frame given to the wheel below, as do the
                          // fixed points 125 and 250 further down.
                          const QRectF square(0, 0, 250, 250);
                          // Stays in force for the rest of this canvas, so the shade and the label
                          // are held inside the disc too.
                          g.clip(ui::Path::ellipse(square));
                          for (const WheelSector &s : midnightSunSectors(d, rotation))
                            g.fill(dayart::ArcSeg{ui::Angle::degrees(s.startDegrees),
                                                  ui::Angle::degrees(s.endDegrees), s.inner, s.outer}
                                       .path(square),
                                   s.color.opacity(s.opacity));
                          // A ring of radius 125 − 46 = 79, just outside the future sectors, which
                          // end at 0.62 × 125 = 77.5.
                          g.stroke(ui::Path::ellipse(square.adjusted(46, 46, -46, -46)),
                                   ui::ShapeStyle::secondary().opacity(0.12), 1);
                          // Laid over the sectors to dim them towards the bottom, away from the
                          // sun. The label is drawn afterwards and so keeps its full strength.
                          g.fill(ui::Path::ellipse(square),
                                 ui::ShapeStyle::linear(
                                     ui::Gradient{ui::Color::clear(), ui::Color::black().opacity(0.4)},
                                     QPointF(125, 0), QPointF(125, 250)));
                          g.draw(ui::Text(QCoreApplication::translate("DayViews", "now"))
                                     .font(ui::Font::caption2())
                                     .foregroundStyle(ui::ShapeStyle::secondary()),
                                 QPointF(125, 125 - 104));
                        });
                        // The sun is 150 above the centre, 25 clear of the wheel's rim, and takes
                        // no part in the rotation.
                        return ui::ZStack({
                            fixedSunSymbol(20).position(c.x(), c.y() - 150),
                            wheel.frame(250, 250).position(c.x(), c.y()),
                        });
                      }),
      QStringLiteral("the wheel turns — whatever's under the sun is happening now"));
}

}  // namespace vantry
