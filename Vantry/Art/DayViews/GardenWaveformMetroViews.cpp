/*
 * Turns one day's hours into three pictures: swaying plants, a bar waveform and a three-row metro
 * map. Free functions do the geometry first, taking the day and, where needed, the picture size
 * and time, and return plain structs. Each body() copies the day into its drawing closure, calls
 * its function there once the size is known, and paints the result. Some proportions, such as the
 * ground height and the metro track width, are worked out in both the geometry and the painting
 * code, so the two must change together.
 */
#include "GardenWaveformMetroViews.h"

#include <algorithm>
#include <cmath>

#include "Art/DayViews/DayPicture.h"
#include "Kit/ColorHex.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Path.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace vantry {

using namespace dayviews;
using Kind = ProtoHour::Kind;

namespace {
VANTRY_HEX_COLOR(gardenStemGreen, u"#7CA982")
VANTRY_HEX_COLOR(stationPaper, u"C9C6BC")

constexpr double metroLeft = 66;
// Rows sit at 0.32, 0.50 and 0.68 of the height, so a 200-high picture has them at y 64, 100 and
// 136. Geometry and painting both call this, which keeps the rails under their stations.
double metroRowY(int line, double height) { return (0.32 + 0.18 * line) * height; }

// Half the shorter side as radius gives round ends to horizontal runs and upright connectors
// alike.
ui::Path metroCapsule(const QRectF &r) {
  return ui::Path::roundedRect(r, std::min(r.width(), r.height()) / 2);
}
}  // namespace

std::vector<Plant> gardenPlants(const ProtoDay &day, QSizeF size, double t) {
  const double ground = 0.82 * size.height();
  std::vector<Plant> out;
  for (const ProtoHour &h : day.hours) {
    const Kind kind = h.kind(day);
    if (kind == Kind::future) continue;
    const double x = (h.hour + 0.5) * size.width() / 24;
    // A waking hour of intensity 0.5 gets a stem of 78, while a sleeping one stays a 6-high sprout
    // whatever its intensity.
    const double stem = kind == Kind::asleep ? 6 : h.intensity() * 120 + 18;
    // Sway grows with the stem but stops at 5, which a stem reaches at about 83. Adding the hour
    // to the phase keeps neighbours from leaning in step.
    const double sway = std::min(0.06 * stem, 5.0) * std::sin(0.8 * t + h.hour);
    out.push_back({h.hour,
                   {x, ground},
                   {x + sway, ground - stem},
                   kind == Kind::asleep ? std::nullopt : std::optional<double>(h.intensity() * 13 + 7),
                   kindColorIn(h, day)});
  }
  return out;
}

// One bar per hour, future hours included, so the row keeps its spacing as the day goes on.
// Sleeping and future hours have fixed heights of 7 and 4, both below the 12 that a waking hour of
// zero intensity gets.
std::vector<WaveBar> waveformBars(const ProtoDay &day) {
  std::vector<WaveBar> out;
  for (const ProtoHour &h : day.hours) {
    const Kind kind = h.kind(day);
    const ui::Color c = kindColorIn(h, day);
    if (kind == Kind::asleep)
      out.push_back({7, c.opacity(0.95)});
    else if (kind == Kind::future)
      out.push_back({4, c.opacity(0.3)});
    else
      out.push_back({h.intensity() * 130 + 12, c.opacity(0.95)});
  }
  return out;
}

MetroScene metroScene(const ProtoDay &day, QSizeF size) {
  // The 74 taken off is the 66 left of the track, where the lane names go, plus 8 on the right.
  // MetroView repeats this figure for its rails and hour labels.
  const double track = size.width() - 74;
  const auto x = [&](double h) { return metroLeft + track * h / 24; };
  MetroScene scene;
  for (int line = 0; line < 3; ++line) {
    const auto test = activityLanes()[size_t(line)].test;
    const double y = metroRowY(line, size.height());
    for (const auto &[start, length] : day.runs(test)) {
      const double span = length * track / 24;
      // With a track of 144 a one-hour run spans 6 and is widened to 8, reaching 1 past each end,
      // so it stays centred under its station.
      const double w = std::max(span, 8.0);  // centred on the unclamped span
      scene.runs.push_back({line, QRectF(x(start) + span / 2 - w / 2, y - 2.5, w, 5)});
    }
    for (const ProtoHour &h : day.hours)
      if (test(h)) scene.stations.push_back({line, {x(h.hour + 0.5), y}});
  }
  for (const ProtoHour &h : day.hours) {
    std::vector<int> lines;
    for (int line = 0; line < 3; ++line)
      if (activityLanes()[size_t(line)].test(h)) lines.push_back(line);
    if (lines.size() < 2) continue;
    const double top = metroRowY(lines.front(), size.height()),
                 bottom = metroRowY(lines.back(), size.height());
    scene.connectors.push_back({h.hour, QRectF(x(h.hour + 0.5) - 1.5, top, 3, bottom - top)});
  }
  return scene;
}

ui::View GardenView::body() const {
  const ProtoDay d = day;
  return captioned(
      animatedPicture(
          fixedTime,
          [d](QSizeF size, double t) {
            const double ground = 0.82 * size.height();
            // The canvas closure has its own size parameter, hiding the outer one, so the ground
            // is computed again inside. The outer value places the hour labels 16 below the same
            // ground.
            ui::View plants = ui::Canvas([d, t](ui::GraphicsContext &g, QSizeF size) {
              const double ground = 0.82 * size.height();
              g.fill(ui::Path::roundedRect(QRectF(0, ground - 0.5, size.width(), 1), 0),
                     ui::ShapeStyle::secondary().opacity(0.15));
              for (const Plant &p : gardenPlants(d, size, t)) {
                ui::Path stem;
                stem.move(p.base);
                // The control point stands straight above the foot at 55% of the stem's height, so
                // the stem leaves the ground upright and bends only towards the swayed tip.
                stem.addQuadCurve(p.tip, {p.base.x(), p.base.y() - 0.55 * (p.base.y() - p.tip.y())});
                g.stroke(stem, gardenStemGreen().opacity(0.8), 1.5);
                // Sleeping hours carry no flower, so they stop at the bare stem; the others get
                // the bloom and then a pale centre over it.
                if (!p.flower) continue;
                g.fill(dayart::circlePath(p.tip, *p.flower), p.color);
                g.fill(dayart::circlePath(p.tip, 3), ui::Color::white(1, 0.55));
              }
            });
            return ui::ZStack({plants, quarterHourRow()
                                           .padding(ui::Edges::horizontal(), 4)
                                           .position(size.width() / 2, ground + 16)});
          }),
      QStringLiteral("each hour grows as tall as it was lived"));
}

ui::View WaveformView::body() const {
  const ProtoDay d = day;
  return captioned(
      sizedPicture([d](QSizeF size) {
        ui::Views bars;
        for (const WaveBar &b : waveformBars(d))
          bars.push_back(ui::Capsule().fill(b.color).frame(std::nullopt, b.height));
        // Centre alignment spreads each bar equally above and below the middle, which makes the
        // mirrored look without a second set of bars. The thin line comes first in the stack so
        // that the bars cover it.
        return ui::ZStack(
                   {
                       ui::Rectangle().fill(ui::ShapeStyle::secondary().opacity(0.12)).frame(std::nullopt, 1),
                       ui::HStack(ui::VerticalAlignment::center(), 5, std::move(bars)).frameMaxWidth(),
                   })
            .frame(std::nullopt, size.height());
      }).padding(ui::Edges::horizontal(), 6),
      QStringLiteral("your day, played back"));
}

ui::View MetroView::body() const {
  const ProtoDay d = day;
  return captioned(
      ui::Canvas([d](ui::GraphicsContext &g, QSizeF size) {
        const MetroScene scene = metroScene(d, size);
        const double track = size.width() - 74;
        // Connectors go down first so that the rails and stations of each line cover their ends.
        for (const auto &c : scene.connectors)
          g.fill(metroCapsule(c.rect), ui::ShapeStyle::secondary().opacity(0.3));
        for (int line = 0; line < 3; ++line) {
          const ActivityLane &lane = activityLanes()[size_t(line)];
          const double y = metroRowY(line, size.height());
          g.fill(metroCapsule(QRectF(metroLeft, y - 2.5, track, 5)), lane.color.opacity(0.12));
          g.draw(ui::Text(lane.name)
                     .font(ui::Font::system(10, ui::Font::Weight::regular, ui::Font::Design::rounded))
                     .foregroundColor(lane.color),
                 QPointF(30, y));
          for (const auto &r : scene.runs)
            if (r.line == line) g.fill(metroCapsule(r.rect), lane.color);
          // Stations follow the runs because their filled discs must hide the coloured bar
          // beneath, leaving a ring in the lane's colour.
          for (const auto &s : scene.stations) {
            if (s.line != line) continue;
            g.fill(dayart::circlePath(s.at, 9), stationPaper());
            g.stroke(dayart::circlePath(s.at, 9), lane.color, 2);
          }
        }
        // Labels stand on the hour boundaries 0, 6, 12 and 18, while stations sit half an hour
        // further right, at the middle of their hour.
        for (int h = 0; h < 24; h += 6)
          g.draw(hourText(h, 9), QPointF(metroLeft + track * h / 24, 0.86 * size.height()));
      }),
      QStringLiteral("stations where the signal stopped by"));
}

}  // namespace vantry
