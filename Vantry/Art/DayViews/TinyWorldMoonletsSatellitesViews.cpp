/*
 * Draws a day of yes/no hours around a planet in three still pictures. Each body copies its day
 * into a canvas closure, and a draw function there walks the hours and places them by angle from
 * the canvas centre. The tiny world turns a copy of the context for each hour and draws upright in
 * it, while the other two work out points with `hourAngle` and `onCircle`. The tiny world's sun is
 * a separate symbol laid over the canvas, so its centre has to be kept in step with the planet's.
 */
#include "TinyWorldMoonletsSatellitesViews.h"

#include "Art/SceneKit/ArtMath.h"
#include "DayArtKit.h"
#include "DayPicture.h"
#include "Kit/ColorHex.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Stack.h"

#include <cmath>

namespace vantry {
namespace {

using dayart::awakeGreen;
using dayart::deviceBlue;
using dayart::walkedOrange;

VANTRY_HEX_COLOR(worldPlanetLight, u"#9BB8D3")
VANTRY_HEX_COLOR(worldPlanetDark, u"#6C87A8")
VANTRY_HEX_COLOR(trunkBrown, u"#8B6B4A")
VANTRY_HEX_COLOR(houseSlate, u"#5C6672")
VANTRY_HEX_COLOR(moonletsLight, u"#8FA6C4")
VANTRY_HEX_COLOR(moonletsDark, u"#5F7899")
VANTRY_HEX_COLOR(moonLit, u"#F4E9C8")
VANTRY_HEX_COLOR(moonDark, u"#3A3F52")

// Hour h in the middle of its 15° sector, from straight up, clockwise.
double hourAngle(int hour) { return ((hour + 0.5) / 24 * 360 - 90) * M_PI / 180; }
// The angle is in radians. As y grows downwards, a growing angle runs clockwise.
QPointF onCircle(QPointF c, double r, double angle) { return {c.x() + r * std::cos(angle), c.y() + r * std::sin(angle)}; }


// A planet: its square's top-left corner is the gradient's centre.
void drawPlanet(ui::GraphicsContext &g, QPointF c, double diameter, const ui::Color &light, const ui::Color &dark,
                double startRadius, double endRadius) {
  // With the gradient centred on a corner, the light colour lies at the upper left and darkens
  // towards the lower right.
  g.fill(dayart::circlePath(c, diameter), ui::RadialGradient(ui::Gradient{light, dark}, ui::UnitPoint::topLeading(),
                                                 startRadius, endRadius));
}

// The things standing on the rim for an awake hour, bottom-aligned in a row
// 2 apart whose middle is `distance` above the planet centre (the origin).
void drawHourFigures(ui::GraphicsContext &g, const BinaryDay::Hour &h, double distance) {
  struct Item {
    double width, height;
    int kind;  // 0 tree, 1 house, 2 grass
  };
  std::vector<Item> items;
  // A tree for walking comes first, then a house for a device. Grass stands in when there is
  // neither, so the row is never empty.
  if (h.walked) items.push_back({9, 15, 0});
  if (h.device) items.push_back({9, 8, 1});
  if (!h.walked && !h.device) items.push_back({7.5, 7, 2});
  // Starting at −2 cancels the gap added with the last item: tree and house give −2 + 11 + 11 =
  // 20.
  double width = -2, height = 0;
  for (const Item &i : items) {
    width += i.width + 2;
    height = std::max(height, i.height);
  }
  double x = -width / 2;
  // y is negative upwards from the planet's centre. With distance 69, a row with a tree (15 high)
  // has its foot at −61.5, and a house alone (8 high) at −65.
  const double bottom = -distance + height / 2;
  for (const Item &i : items) {
    const double top = bottom - i.height;
    switch (i.kind) {
      case 0:
        // A crown 9 across on a 2 × 6 trunk fills the 9 × 15 given to the item above.
        g.fill(dayart::circlePath({x + 4.5, top + 4.5}, 9), awakeGreen());
        g.fill(ui::Path(QRectF(x + 3.5, top + 9, 2, 6)), trunkBrown());
        break;
      case 1:
        // The 4 × 3.5 window is centred in the 9 × 8 wall.
        g.fill(ui::Path::roundedRect({x, top, 9, 8}, 1.5), houseSlate());
        g.fill(ui::Path::roundedRect({x + 2.5, top + 2.25, 4, 3.5}, 0.5), ui::Color::yellow());
        break;
      default: {
        // Blades 1.5 wide and 3 apart span 7.5, the item's width; the outer two lean away from the
        // middle one.
        const double heights[3] = {6, 7, 6}, tilts[3] = {-14, 0, 14};
        for (int b = 0; b < 3; ++b) {
          const QPointF mid(x + 0.75 + b * 3, bottom - 3.5);
          // A fresh copy for each blade, or the shifts and tilts would add up from one blade to
          // the next.
          ui::GraphicsContext blade = g;
          blade.translateBy(mid.x(), mid.y());
          blade.rotate(ui::Angle::degrees(tilts[b]));
          blade.fill(dayart::capsulePath({-0.75, -heights[b] / 2, 1.5, heights[b]}), awakeGreen());
        }
      }
    }
    x += i.width + 2;
  }
}

// The planet is painted after the figures, so it covers whatever reaches inside its rim; the two
// dark spots go on top of it.
void drawTinyWorld(ui::GraphicsContext &g, QSizeF size, const BinaryDay &day) {
  const QPointF c(size.width() / 2, size.height() / 2 + 8);
  constexpr double r = 62;
  for (const BinaryDay::Hour &h : day.hours) {
    if (!h.elapsed) continue;
    // Shift first, then turn: after that, straight up in `turned` points away from the planet at
    // this hour. Hour 6 turns by 6.5 × 15 = 97.5°, just below the right-hand side.
    ui::GraphicsContext turned = g;
    turned.translateBy(c.x(), c.y());
    turned.rotate(ui::Angle::degrees((h.hour + 0.5) * 15));
    // An hour asleep gets a faint dot 66 from the centre, 4 outside the rim.
    if (h.awake) drawHourFigures(turned, h, 69);
    else turned.fill(dayart::circlePath({0, -66}, 3), ui::Color::secondary().opacity(0.35));
  }
  drawPlanet(g, c, 2 * r, worldPlanetLight(), worldPlanetDark(), 4, 2 * r);
  g.fill(dayart::circlePath({c.x() - 14, c.y() + 10}, 20), ui::Color::black().opacity(0.08));
  g.fill(dayart::circlePath({c.x() + 17, c.y() - 15}, 11), ui::Color::black().opacity(0.07));
}

void drawMoonlets(ui::GraphicsContext &g, QSizeF size, const BinaryDay &day) {
  // Scales with the shorter side, while the planet, moons and dots keep fixed sizes in points.
  const double R = 0.36 * std::min(size.width(), size.height());
  const QPointF c(size.width() / 2, size.height() / 2);
  g.stroke(dayart::circlePath(c, 2 * R), ui::Color::secondary().opacity(0.1), 1);
  drawPlanet(g, c, 66, moonletsLight(), moonletsDark(), 3, 70);
  for (const BinaryDay::Hour &h : day.hours) {
    const double a = hourAngle(h.hour);
    const QPointF m = onCircle(c, R, a);
    // An hour still to come is a dashed outline, tested first so that it isn't taken for a
    // sleeping one.
    if (!h.elapsed) {
      g.stroke(dayart::circlePath(m, 9), ui::Color::secondary().opacity(0.2), ui::StrokeStyle{.lineWidth = 1, .dash = {2, 2}});
    } else if (h.awake) {
      // The glow goes under the disc. It takes a plain QColor, so the moon's colour is resolved
      // here, for the light scheme whatever the current one is.
      art::drawGlow(g, dayart::circlePath(m, 10), ui::toQColor(moonLit(), ui::ColorScheme::light), 3, 0.8);
      g.fill(dayart::circlePath(m, 10), moonLit());
    } else {
      g.fill(dayart::circlePath(m, 10), moonDark());
      g.fill(dayart::circlePath({m.x() + 1.5, m.y() - 1}, 3), ui::Color::black().opacity(0.25));
    }
    // These dots follow their own flags, outside the branches above. Standing 15 and 24 beyond the
    // orbit, two dots 4 across leave 5 points between them when an hour has both.
    if (h.walked) g.fill(dayart::circlePath(onCircle(c, R + 15, a), 4), walkedOrange());
    if (h.device) g.fill(dayart::circlePath(onCircle(c, R + 24, a), 4), deviceBlue());
  }
}

void drawSatellites(ui::GraphicsContext &g, QSizeF size, const BinaryDay &day) {
  const QPointF c(size.width() / 2, size.height() / 2);
  drawPlanet(g, c, 40, worldPlanetLight(), worldPlanetDark(), 2, 40);
  // The pointer to member lets one loop test a different flag for each ring.
  struct Ring {
    double fraction;
    const ui::Color &color;
    bool BinaryDay::Hour::*flag;
  };
  const Ring rings[3] = {{0.52, awakeGreen(), &BinaryDay::Hour::awake},
                         {0.72, walkedOrange(), &BinaryDay::Hour::walked},
                         {0.92, deviceBlue(), &BinaryDay::Hour::device}};
  for (const Ring &ring : rings) {
    // With a shorter side of 200 the rings have radii 52, 72 and 92.
    const double rho = std::min(size.width(), size.height()) * 0.5 * ring.fraction;
    g.stroke(dayart::circlePath(c, 2 * rho), ring.color.opacity(0.12), 1);
    for (const BinaryDay::Hour &h : day.hours)
      if (h.elapsed && h.*ring.flag) g.fill(dayart::circlePath(onCircle(c, rho, hourAngle(h.hour)), 7), ring.color);
  }
}

ui::View binaryLegendRow() { return dayart::legendRow(dayart::binaryLegend(), 14, 2); }

}  // namespace

ui::View BTinyWorldView::body() const {
  // The part of the day gone by, 0.75 at 18:00; it sets both the sun's place and its own rotation.
  const double f = dayviews::secondsIntoDay(now) / 86400;
  const BinaryDay d = day;
  const ui::View picture = dayviews::sizedPicture([d, f](QSizeF size) {
    // The 8 points down repeat the planet's shift in `drawTinyWorld`; change one without the other
    // and the sun's orbit is off centre.
    const QPointF sun = art::clockPoint({size.width() / 2, size.height() / 2 + 8}, 154, f * 2 * M_PI);
    return ui::View(ui::ZStack({ui::Canvas([d](ui::GraphicsContext &g, QSizeF s) { drawTinyWorld(g, s, d); }),
                                ui::Image::system(QStringLiteral("sun.max.fill"))
                                    .font(ui::Font::system(15))
                                    .foregroundColor(ui::Color::yellow())
                                    .rotationEffect(ui::Angle::degrees(f * 360))
                                    .position(sun.x(), sun.y())}));
  });
  return dayart::dayPictureBody(
      picture, std::nullopt,
      QStringLiteral("a tree where you walked, a lit house where a screen was on, grass where you were simply up"));
}

ui::View BMoonletsView::body() const {
  const BinaryDay d = day;
  return dayart::dayPictureBody(ui::Canvas([d](ui::GraphicsContext &g, QSizeF s) { drawMoonlets(g, s, d); }),
                                binaryLegendRow(),
                                QStringLiteral("lit moons are awake hours; the outer dots say walked / device"));
}

ui::View BSatellitesView::body() const {
  const BinaryDay d = day;
  // Kept square, so the rings fill the space they get. The outer ring leaves 4% of the side at
  // each edge, 8 points of 200, enough for dots of radius 3.5.
  return dayart::dayPictureBody(ui::Canvas([d](ui::GraphicsContext &g, QSizeF s) { drawSatellites(g, s, d); })
                                    .aspectRatio(1, ui::ContentMode::fit)
                                    .padding(26),
                                binaryLegendRow(), QStringLiteral("inner awake, middle walked, outer device — a dot is a yes"));
}

}  // namespace vantry
