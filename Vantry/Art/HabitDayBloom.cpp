/*
 * Turns a day's habit wedges into a flower and passes it to the raster cache under a key built
 * from its inputs. When drawing, blooms decides which wedges get a petal and isComplete decides on
 * the halo and heart. The two differ on off-red levels: one of any share grows a petal, but it
 * counts as complete only from 0.99.
 */
#include "HabitDayBloom.h"

#include "Art/DayMarkRaster.h"
#include "Art/DayMarkShapes.h"

#include "platform/ui/Font.h"
#include "platform/ui/Shape.h"
#include "platform/ui/Text.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vantry {
namespace {

bool isOffRedLevel(const HabitWedgeFill &fill) {
  return fill.kind == HabitWedgeFill::Kind::level && fill.remainder == HabitWedgeFill::Remainder::offRed;
}

}  // namespace

bool HabitDayBloom::blooms(const HabitWedgeFill &fill) {
  switch (fill.kind) {
    case HabitWedgeFill::Kind::done: return true;
    case HabitWedgeFill::Kind::level: return isOffRedLevel(fill) || fill.share >= 0.99;
    case HabitWedgeFill::Kind::empty:
    case HabitWedgeFill::Kind::partial: return false;
  }
  // Reached only if the kind holds a value outside the four cases.
  return false;
}

bool HabitDayBloom::isComplete(const HabitWedges &wedges) {
  // True for an empty list, since all_of finds nothing to fail; draw handles that case first, so a
  // day without habits gets no halo.
  return std::all_of(wedges.begin(), wedges.end(), [](const auto &wedge) {
    const HabitWedgeFill &f = wedge.second;
    return f.kind == HabitWedgeFill::Kind::done || (f.kind == HabitWedgeFill::Kind::level && f.share >= 0.99);
  });
}

void HabitDayBloom::draw(ui::GraphicsContext &g, QSizeF canvas) const {
  const DayMarkPalette &pal = dayMarkPalette();
  const double w = canvas.width(), h = canvas.height(), s = size;
  // At least 10 above the bottom edge: size 40 gives 4.8 and so uses 10, size 100 gives 12.
  const QPointF numberAt(w / 2, h - std::max(0.12 * s, 10.0));

  if (isToday) {
    // The inset exceeds half the line width, so the outline isn't clipped: at size 40 it is 1.5
    // against 0.56.
    const double e = std::max(0.025 * s, 1.5);
    g.stroke(ui::Path::roundedRect(QRectF(e, e, w - 2 * e, h - 2 * e), 0.18 * s), pal.deepInk.opacity(0.55),
             ui::StrokeStyle{.lineWidth = std::max(0.028 * s, 1.0)});
  }

  const QPointF c(w / 2, 0.38 * s);
  if (isFuture) {
    g.fill(markDot(c, std::max(0.04 * s, 2.0)), pal.pale.opacity(0.55));
  } else {
    ui::Path stem;
    stem.move({w / 2, 0.54 * s});
    // The control point is level with the stem's middle but slightly to the right, which gives a
    // gentle bend.
    stem.addQuadCurve(c, {w / 2 + 0.02 * s, (0.54 * s + 0.38 * s) / 2});
    g.stroke(stem, pal.sage.opacity(0.85),
             ui::StrokeStyle{.lineWidth = std::max(0.022 * s, 1.0), .cap = ui::LineCap::round});

    // No habits draws a faint bud. Habits of which none bloom leave the bare stem.
    if (wedges.empty()) {
      g.fill(ui::Path::ellipse(QRectF(w / 2 - 0.05 * s, 0.38 * s - 0.06 * s, 0.1 * s, 0.12 * s)), pal.sage.opacity(0.4));
    } else if (std::any_of(wedges.begin(), wedges.end(), [](const auto &wd) { return blooms(wd.second); })) {
      g.fill(markLeaf({w / 2 - 0.1 * s, 0.38 * s + 0.14 * s}, 0.07 * s, -1), pal.leaf.opacity(0.9));
      g.fill(markLeaf({w / 2 + 0.11 * s, 0.38 * s + 0.11 * s}, 0.065 * s, 1), pal.leaf.opacity(0.9));

      const double R = 0.48 * s;
      const bool complete = isComplete(wedges);
      // Drawn before the petals so that it lies behind them; the heart comes last to cover their
      // inner ends.
      if (complete) g.fill(markDot(c, 1.15 * R), pal.gold.opacity(0.32));
      const double n = double(wedges.size());
      for (size_t i = 0; i < wedges.size(); ++i) {
        const auto &[color, fill] = wedges[i];
        if (!blooms(fill)) continue;  // its slot stays empty
        // The angle uses the wedge's index and the full count, so a habit keeps its place
        // whichever others bloom: the second of four is always at a quarter turn.
        const ui::Path petal = markPetal(c, R, 2 * std::numbers::pi * double(i) / n);
        g.fill(petal, (isOffRedLevel(fill) ? offRedColor() : color).opacity(0.92));
      }
      if (complete) g.fill(markDot(c, 0.16 * R), pal.heart);
    }
  }

  const auto weight = isToday ? ui::Font::Weight::bold : ui::Font::Weight::medium;
  g.draw(ui::Text(QString::number(dayNumber))
             .font(ui::Font::system(0.22 * s, weight, ui::Font::Design::rounded))
             .foregroundColor(isFuture ? pal.pale : pal.ink),
         numberAt, ui::UnitPoint::center());
}

ui::View HabitDayBloom::body() const {
  const double h = height.value_or(size);
  // The prefix keeps these keys apart from the ring's, which are built from the same wedges.
  QByteArray key("bloom");
  appendWedgesKey(key, wedges);
  appendKeyNumbers(key, {double(dayNumber), double(isFuture), double(isToday), size});
  // The closure holds a copy, so it doesn't depend on this component still existing when it runs.
  return cachedDayMark(std::move(key), [bloom = *this](ui::GraphicsContext &g, QSizeF canvas) { bloom.draw(g, canvas); })
      .frame(size, h);
}

}  // namespace vantry
