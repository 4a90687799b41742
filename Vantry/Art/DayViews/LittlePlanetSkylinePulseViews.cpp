/*
 * Shows a day as spikes around a small planet, as a row of buildings and as a pulse line with a
 * beating dot. Free functions derive lengths, angles, heights and points from the hours, and the
 * drawing helpers and bodies paint them. The planet and pulse views also read the present time,
 * for the sun's angle and the dot's place. In the pulse view the parts that stay the same between
 * frames are drawn through drawKept, and just the dot is painted anew with t.
 */
#include "LittlePlanetSkylinePulseViews.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Art/DayViews/DayPicture.h"
#include "Kit/ColorHex.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/GeometryReader.h"
#include "platform/ui/Image.h"
#include "platform/ui/Path.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace vantry {

using namespace dayviews;
using Kind = ProtoHour::Kind;

namespace {
VANTRY_HEX_COLOR(planetLight, u"#8FA6C4")
VANTRY_HEX_COLOR(planetDeep, u"#5F7899")
VANTRY_HEX_COLOR(pulseRed, u"#E4484D")

constexpr double planetRadius = 58;

void drawPlanet(ui::GraphicsContext &g, QPointF c, const ProtoDay &day) {
  const double r = planetRadius;
  for (const PlanetSpike &s : planetSpikes(day)) {
    // Each spike gets its own copy of the context, so its shift and rotation start afresh instead
    // of adding to those of the spike before.
    ui::GraphicsContext spike = g;
    spike.translateBy(c.x(), c.y());
    spike.rotate(ui::Angle::degrees(s.degrees));
    // Negative y points away from the planet once the centre is the origin. The spike starts 2
    // outside the surface, so a sleeping hour reaches from 60 to 67 and one of intensity 1 from 60
    // to 134.
    spike.fill(ui::Path::roundedRect(QRectF(-2.5, -(r + 2 + s.length), 5, s.length), 2.5), s.color);
  }
  const QRectF box(c.x() - r, c.y() - r, 2 * r, 2 * r);
  g.fill(ui::Path::ellipse(box),
         ui::ShapeStyle::radial(ui::Gradient{planetLight(), planetDeep()}, box.topLeft(), 4, 2 * r));
  g.fill(dayart::circlePath(c + QPointF(-14, 8), 22), ui::Color::black().opacity(0.1));
  g.fill(dayart::circlePath(c + QPointF(18, -16), 12), ui::Color::black().opacity(0.08));
}

ui::View skylineBuildingView(const SkylineBuilding &b, double width) {
  return ui::UnevenRoundedRectangle(3, 0, 0, 3).fill(b.color).frame(width, b.height);
}

constexpr std::uint64_t pulseStillKey = 0x50756c73652d3234ULL;

// The result is kept and reused between frames, so it may depend on the day and size only;
// something that moved with t would freeze here.
void drawPulseStill(ui::GraphicsContext &g, const ProtoDay &day, QSizeF size) {
  const double w = size.width(), h = size.height();
  // The grid includes 24 and so marks the right edge, while the labels below stop at 18.
  for (int i = 0; i <= 24; i += 6)
    g.fill(ui::Path::roundedRect(QRectF(i * w / 24 - 0.5, 0, 1, h), 0),
           ui::ShapeStyle::secondary().opacity(0.07));
  ui::Path trace;
  // The trace has at least its starting point, even for a day without data, which makes front()
  // valid.
  const std::vector<QPointF> points = pulseTrace(day, size);
  trace.move(points.front());
  for (size_t i = 1; i < points.size(); ++i) trace.addLine(points[i]);
  g.stroke(trace, pulseRed(),
           ui::StrokeStyle{.lineWidth = 1.8, .cap = ui::LineCap::butt, .join = ui::LineJoin::round});
  for (int i = 0; i < 24; i += 6) g.draw(hourText(i, 9), QPointF(i * w / 24 + 10, h - 8));
}
}  // namespace

std::vector<PlanetSpike> planetSpikes(const ProtoDay &day) {
  std::vector<PlanetSpike> out;
  for (const ProtoHour &h : day.hours) {
    const Kind kind = h.kind(day);
    if (kind == Kind::future) continue;
    const bool asleep = kind == Kind::asleep;
    // Fifteen degrees per hour, aimed at the hour's middle: hour 0 lies at 7.5 degrees just right
    // of the top, hour 6 at 97.5.
    out.push_back({h.hour, asleep ? 7.0 : h.intensity() * 62 + 12, (h.hour + 0.5) * 15,
                   kindColorIn(h, day).opacity(asleep ? 0.4 : 0.95)});
  }
  return out;
}

// Midnight is 0 degrees and 06:00, 21600 seconds, is 90. At 06:30 this gives 97.5, the angle of
// the spike for hour 6, so the sun stands over the current hour.
double planetSunDegrees(double secondsIntoDay) { return secondsIntoDay / 86400 * 360; }

// Sleeping and future hours have fixed heights of 8 and 3, well under the 26 where waking hours
// start. The jitter term varies equally busy hours by hour number, so they do not form a level
// roofline.
std::vector<SkylineBuilding> skylineBuildings(const ProtoDay &day) {
  std::vector<SkylineBuilding> out;
  for (const ProtoHour &h : day.hours) {
    const Kind kind = h.kind(day);
    const ui::Color c = kindColorIn(h, day);
    if (kind == Kind::asleep)
      out.push_back({8, c.opacity(0.9)});
    else if (kind == Kind::future)
      out.push_back({3, c.opacity(0.3)});
    else
      out.push_back({h.intensity() * 140 + 26 + dayart::hourJitter(h.hour) / 96.0 * 18, c.opacity(0.9)});
  }
  return out;
}

std::vector<QPointF> pulseTrace(const ProtoDay &day, QSizeF size) {
  const double w = size.width(), y0 = 0.52 * size.height(), a0 = 0.34 * size.height();
  std::vector<QPointF> points{{0, y0}};
  int begun = 0;
  for (const ProtoHour &h : day.hours) {
    if (!h.hasData) continue;
    // Counted before the intensity test, so a quiet hour lengthens the flat line although it adds
    // no beat.
    ++begun;
    if (h.intensity() <= 0.02) continue;
    const double x = (h.hour + 0.5) * w / 24, a = h.intensity() * a0;
    // A beat is a rise, a dip of a quarter of its height but at most 9, and a return to the
    // baseline. At 240 by 200 with intensity 0.5, hour 9 gives (88, 104), (92, 70), (96, 112.5)
    // and (100, 104).
    points.insert(points.end(),
                  {{x - 7, y0}, {x - 3, y0 - a}, {x + 1, y0 + std::min(0.25 * a, 9.0)}, {x + 5, y0}});
  }
  // The line stops after as many hours as have data: ten of them end it at 10/24 of the width.
  points.push_back({w * begun / 24, y0});
  return points;
}

ui::View LittlePlanetView::body() const {
  const ProtoDay d = day;
  // Taken before the closure is made, so the picture holds a plain number; this-> is needed
  // because the new local has the same name as the member.
  const double now = secondsIntoDay(this->now);
  return captioned(sizedPicture([d, now](QSizeF size) {
                     const QPointF c(size.width() / 2, size.height() / 2 + 10);
                     const double sun = planetSunDegrees(now) * std::numbers::pi / 180;
                     // The sun circles at 154 from the centre, 20 beyond the tip of a spike of
                     // intensity 1.
                     const double reach = planetRadius + 96;
                     return ui::ZStack({
                         ui::Canvas([d, c](ui::GraphicsContext &g, QSizeF) { drawPlanet(g, c, d); }),
                         ui::Image::system(QStringLiteral("sun.max.fill"))
                             .font(ui::Font::system(16))
                             .foregroundColor(ui::Color::yellow())
                             .position(c.x() + reach * std::sin(sun), c.y() - reach * std::cos(sun)),
                     });
                   }),
                   QStringLiteral("every hour grows from the surface — the sun marks now"));
}

ui::View SkylineView::body() const {
  const ProtoDay d = day;
  return captioned(
      sizedPicture([d](QSizeF size) {
        // The 92 is the 23 gaps of 4 between 24 buildings, and the width is held at zero when the
        // picture is narrower than that.
        const double width = std::max(0.0, (size.width() - 92) / 24);
        ui::Views row;
        for (const SkylineBuilding &b : skylineBuildings(d)) row.push_back(skylineBuildingView(b, width));
        return ui::VStack(
            ui::HorizontalAlignment::center(), 0,
            {
                ui::Spacer(),
                ui::HStack(ui::VerticalAlignment::bottom(), 4, std::move(row)),
                ui::Rectangle().fill(ui::ShapeStyle::primary().opacity(0.15)).frame(std::nullopt, 1),
                quarterHourRow().padding(ui::Edge::top, 4),
            });
      }),
      QStringLiteral("the busier the hour, the taller it stands"));
}

ui::View PulseView::body() const {
  const ProtoDay d = day;
  const double s = secondsIntoDay(now);
  return captioned(animatedCanvas(fixedTime,
                                  [d, s](ui::GraphicsContext &g, QSizeF size, double t) {
                                    const double w = size.width(), h = size.height(), y0 = 0.52 * h;
                                    // Only the present-moment dot moves; the grid, the trace and the
                                    // labels are kept per day and size.
                                    drawKept(
                                        g, dayStillKey(pulseStillKey, d), QRectF(QPointF(), size),
                                        [d, size](ui::GraphicsContext &k) { drawPulseStill(k, d, size); });
                                    // The absolute value gives two swells per sine cycle, so the
                                    // dot goes from 7 to 10.5 across and back about every 1.05
                                    // units of t. It stays on the baseline, at the same 0.52 of
                                    // the height that pulseTrace uses, even where the trace has a
                                    // beat.
                                    const double beat = std::abs(std::sin(3 * t)) * 0.5 + 1;
                                    g.fill(dayart::circlePath({w * s / 86400, y0}, 7 * beat), pulseRed());
                                  }),
                   QStringLiteral("flat where you rested — a beat for every active hour"));
}

}  // namespace vantry
