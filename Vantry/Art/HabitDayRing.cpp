/*
 * Draws a day's wedges as coloured arcs around its number and builds the byte keys under which
 * such drawings are cached. Wedges become plain arcs first, then draw strokes them over a pale
 * track, and body wraps this in a cached raster. The key functions also serve other day marks, so
 * a key must include whatever changes the picture.
 */
#include "HabitDayRing.h"

#include "Art/DayMarkRaster.h"
#include "Art/DayMarkShapes.h"

#include "platform/ui/Font.h"
#include "platform/ui/Shape.h"
#include "platform/ui/Text.h"

#include <algorithm>

namespace vantry {
namespace {

ui::StrokeStyle ringStroke(double width) { return ui::StrokeStyle{.lineWidth = width}; }

}  // namespace

std::vector<HabitDayRing::Arc> HabitDayRing::arcs(const HabitWedges &wedges) {
  std::vector<Arc> out;
  if (wedges.empty()) return out;
  const double step = 360.0 / double(wedges.size());
  for (size_t i = 0; i < wedges.size(); ++i) {
    const auto &[color, fill] = wedges[i];
    // Shifted by -90 to start at the top. With four wedges the first runs from -90 to 0 and the
    // last ends at 270.
    const double start = double(i) * step - 90;
    const double end = double(i + 1) * step - 90;
    switch (fill.kind) {
      case HabitWedgeFill::Kind::empty: out.push_back({start, end, color.opacity(0.16)}); break;
      case HabitWedgeFill::Kind::partial: out.push_back({start, end, color.opacity(0.34)}); break;
      case HabitWedgeFill::Kind::done: out.push_back({start, end, color}); break;
      case HabitWedgeFill::Kind::level: {
        const double f = std::clamp(fill.share, 0.0, 1.0);
        // The solid part comes first: a share of 0.25 in a wedge from -90 to 0 splits at -67.5. At
        // share 0 or 1 one side has no length and is skipped.
        const double split = start + (end - start) * f;
        if (split > start) out.push_back({start, split, color});
        if (end > split) {
          const bool red = fill.remainder == HabitWedgeFill::Remainder::offRed;
          out.push_back({split, end, red ? offRedColor() : color.opacity(0.16)});
        }
        break;
      }
    }
  }
  return out;
}

void HabitDayRing::draw(ui::GraphicsContext &g, QSizeF canvas) const {
  const double w = canvas.width(), h = canvas.height(), s = size;
  const QPointF c(w / 2, h / 2);
  const double lineWidth = 0.16 * s;
  const double r0 = std::min(w, h) / 2;
  // Keeps the stroke inside the canvas: at size 40 the line is 6.4 wide and the radius 15.6, so
  // its outer edge is at 18.8 of 20.
  const double radius = r0 - lineWidth / 2 - 0.03 * s;

  // The track goes under the wedges and shows through the faint ones. On a future day it is the
  // whole ring.
  g.stroke(markDot(c, radius), dayMarkPalette().pale.opacity(isFuture ? 0.18 : 0.32), ringStroke(lineWidth));

  if (!isFuture) {
    for (const Arc &arc : arcs(wedges)) {
      ui::Path p;
      p.addArc(c, radius, ui::Angle::degrees(arc.from), ui::Angle::degrees(arc.to), false);
      g.stroke(p, arc.color, ringStroke(lineWidth));
    }
  }

  if (isToday && showsTodayOutline) {
    g.stroke(markDot(c, r0 - 0.02 * s), dayMarkPalette().deepInk.opacity(0.55), ringStroke(std::max(0.03 * s, 1.0)));
  }

  const auto weight = isToday ? ui::Font::Weight::bold : ui::Font::Weight::medium;
  g.draw(ui::Text(QString::number(dayNumber))
             .font(ui::Font::system(0.26 * s, weight, ui::Font::Design::rounded))
             .foregroundColor(isFuture ? dayMarkPalette().pale : dayMarkPalette().ink),
         c, ui::UnitPoint::center());
}

void appendKeyNumbers(QByteArray &key, std::initializer_list<double> numbers) {
  key.append(reinterpret_cast<const char *>(numbers.begin()), qsizetype(numbers.size() * sizeof(double)));
}

void appendWedgesKey(QByteArray &key, const HabitWedges &wedges) {
  // Room for the count, 11 numbers per wedge and the 5 that the ring's body adds, so the key grows
  // once. Four wedges take 50 doubles.
  key.reserve(key.size() + qsizetype((1 + wedges.size() * 11 + 5) * sizeof(double)));
  appendKeyNumbers(key, {double(wedges.size())});
  for (const auto &[color, fill] : wedges) {
    // Both schemes are resolved, so colours that differ only in dark mode still get separate keys.
    const ui::Color::Rgba l = color.resolve(ui::ColorScheme::light), d = color.resolve(ui::ColorScheme::dark);
    appendKeyNumbers(key, {l.r, l.g, l.b, l.a, d.r, d.g, d.b, d.a, double(fill.kind), fill.share, double(fill.remainder)});
  }
}

ui::View HabitDayRing::body() const {
  QByteArray key("ring");
  appendWedgesKey(key, wedges);
  // A new field that changes the drawing must be added here, or two different rings would share
  // one key.
  appendKeyNumbers(key, {double(dayNumber), double(isFuture), double(isToday), double(showsTodayOutline), size});
  return cachedDayMark(std::move(key), [ring = *this](ui::GraphicsContext &g, QSizeF canvas) { ring.draw(g, canvas); })
      .frame(size, size);
}

}  // namespace vantry
