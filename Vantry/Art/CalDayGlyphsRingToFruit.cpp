// The glyphs ring, flame, icons (stars), tide and fruit.
#include "CalDayGlyphs.h"

#include "Art/DayMarkShapes.h"
#include "Art/SceneKit/ArtMath.h"
#include "Kit/ColorHex.h"

#include "platform/ui/Font.h"
#include "platform/ui/ForEach.h"
#include "platform/ui/Image.h"
#include "platform/ui/Shape.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vantry {

// The day number sits inside the ring until the day is complete with the filter on; then a check
// mark takes its place and the number moves to the bottom label. Either way it is drawn once.
void RingGlyph::draw(ui::GraphicsContext &g, QSizeF canvas) const {
  const DayMarkPalette &pal = dayMarkPalette();
  const double w = canvas.width(), h = canvas.height(), s = size;
  const QPointF c(0.5 * w, 0.42 * h);
  const double r = 0.24 * s;
  const ui::StrokeStyle line{.lineWidth = 0.07 * s, .cap = ui::LineCap::round};
  // The full pale track goes down first, in the same stroke as the arc that covers it.
  g.stroke(markDot(c, r), pal.pale.opacity(sample.isFuture ? 0.25 : 0.4), line);

  const bool complete = sample.isComplete();
  const double fill = sample.isFuture ? 0 : sample.progress;
  if (fill > 0.01) {
    ui::Path arc;
    // Starts at the top, -90 degrees, and a quarter done ends at 0. The round caps add half a line
    // width at both ends, so the ring already looks closed from about 95%, before its colour turns
    // gold at 99.5%.
    arc.addArc(c, r, ui::Angle::degrees(-90), ui::Angle::degrees(fill * 360 - 90), false);
    g.stroke(arc, sample.filterOff ? pal.red : complete ? pal.gold : pal.sage, line);
  }
  if (sample.isFuture || !complete || sample.filterOff) {
    const auto weight = sample.isToday ? ui::Font::Weight::bold : ui::Font::Weight::medium;
    g.draw(ui::Text(QString::number(sample.dayNumber))
               .font(ui::Font::system(0.22 * s, weight, ui::Font::Design::rounded))
               .foregroundColor(sample.isFuture ? pal.pale : pal.ink),
           c, ui::UnitPoint::center());
    // Leaves before the check mark and the bottom label, which would show the number a second
    // time.
    return;
  }
  ui::Path check;
  check.move({c.x() - 0.35 * r, c.y() + 0.02 * r});
  check.addLine({c.x() - 0.08 * r, c.y() + 0.28 * r});
  check.addLine({c.x() + 0.38 * r, c.y() - 0.28 * r});
  g.stroke(check, pal.deepInk.opacity(0.85),
           ui::StrokeStyle{.lineWidth = 0.045 * s, .cap = ui::LineCap::round, .join = ui::LineJoin::round});
  drawGlyphDayLabel(g, sample, canvas, s);
}

// The candle's foot stays at b while its top t sinks, and flame and wick are placed from t, so
// they follow the wax down. A future day is a pale, full-height candle without a flame.
void FlameGlyph::draw(ui::GraphicsContext &g, QSizeF canvas) const {
  const DayMarkPalette &pal = dayMarkPalette();
  static const ui::Color wax = colorFromHex(u"#F3E6C8");
  static const ui::Color fire = colorFromHex(u"#F5A623");
  const double w = canvas.width(), h = canvas.height(), s = size;
  const double cx = 0.5 * w, b = 0.72 * h;
  const double level = sample.isFuture ? 0 : sample.progress;

  // For a side of 100 the candle is 22 tall at the start, 18 at half and 14 when done.
  const double hc = (0.22 - 0.08 * level) * s, wc = 0.14 * s, t = b - hc;
  g.fill(ui::Path::roundedRect(QRectF(cx - wc / 2, t, wc, hc), 2), sample.isFuture ? pal.pale.opacity(0.3) : wax.opacity(0.9));
  if (level > 0.05) {
    const double fh = (0.12 + 0.28 * level) * s, fw = (0.1 + 0.08 * level) * s;
    ui::Path flame;
    // The outline runs from the tip down the left side to the candle top and back up the right,
    // with mirrored control points. Changing one side means changing its partner, or the flame
    // leans.
    flame.move({cx, t - fh});
    flame.addQuadCurve({cx - 0.5 * fw, t - 0.25 * fh}, {cx - 0.6 * fw, t - 0.65 * fh});
    flame.addQuadCurve({cx, t}, {cx - 0.15 * fw, t - 0.1 * fh});
    flame.addQuadCurve({cx + 0.5 * fw, t - 0.25 * fh}, {cx + 0.15 * fw, t - 0.1 * fh});
    flame.addQuadCurve({cx, t - fh}, {cx + 0.6 * fw, t - 0.65 * fh});
    g.fill(flame, (sample.filterOff ? pal.red : fire).opacity(0.9));

    // The pale core is 0.45 of the flame's height and ends 2 above the wax.
    const double ih = 0.45 * fh;
    ui::Path inner;
    inner.move({cx, t - ih});
    inner.addQuadCurve({cx, t - 2}, {cx - 0.15 * fw, t - 0.5 * ih});
    inner.addQuadCurve({cx, t - ih}, {cx + 0.15 * fw, t - 0.5 * ih});
    g.fill(inner, ui::Color::white().opacity(0.55));
  }
  // The glow's centre is fixed, which works because it appears only when the day is complete: the
  // flame then spans 0.14 to 0.54 of the side above the foot, with its middle at 0.34, next to the
  // 0.35 used here.
  if (!sample.isFuture && sample.isComplete() && !sample.filterOff) g.fill(markDot({cx, b - 0.35 * s}, 0.2 * s), pal.gold.opacity(0.28));
  ui::Path wick;
  wick.move({cx, t});
  wick.addLine({cx, t - 0.04 * s});
  g.stroke(wick, pal.ink.opacity(0.6), 1);
  drawGlyphDayLabel(g, sample, canvas, s);
}

// Without habit credits the day's progress stands as a single credit, so the list is never empty.
std::vector<double> StarsGlyph::credits(const CalDaySample &sample) {
  if (!sample.habitCredits.empty()) return sample.habitCredits;
  return {sample.progress};
}

// The sample list is cut to the number of credits, at most eight, or to six names when there are
// no credits.
std::vector<QString> StarsGlyph::iconNames(const CalDaySample &sample) {
  if (!sample.habitIcons.empty()) return sample.habitIcons;
  const auto &all = calDayHabitSymbols();
  const size_t m = sample.habitCredits.empty() ? 6 : std::min<size_t>(sample.habitCredits.size(), 8);
  return {all.begin(), all.begin() + std::min(m, all.size())};
}

// The shortest list wins, so any index below the count is valid for both credits and names. With
// no habit credits that means one symbol, although six names are on offer. The count is at least
// 1, which the angle division in body needs.
int StarsGlyph::iconCount(const CalDaySample &sample) {
  return int(std::min({credits(sample).size(), iconNames(sample).size(), size_t(8)}));
}

// Below 0.05 a symbol is pale whatever its habit's colour. From there it fades in, 0.37 opacity at
// credit 0.2, and jumps from about 0.475 to the full colour at 0.5. Habits without a colour of
// their own use sage.
ui::Color StarsGlyph::iconColor(const CalDaySample &sample, int i, double k) {
  const DayMarkPalette &pal = dayMarkPalette();
  if (k < 0.05) return pal.pale.opacity(0.4);
  const ui::Color habit = size_t(i) < sample.habitColors.size() ? sample.habitColors[size_t(i)] : pal.sage;
  return k >= 0.5 ? habit : habit.opacity(0.3 + 0.35 * k);
}

// More symbols get smaller and, from seven on, move outward: for a side of 44, four are 7.5 units
// high at radius 14.1, eight are 5.7 at radius 15.
StarsGlyph::Ring StarsGlyph::ring(int count) {
  if (count <= 4) return {0.32, 0.17};
  if (count <= 6) return {0.32, 0.15};
  return {0.34, 0.13};
}

ui::View StarsGlyph::body() const {
  const DayMarkPalette &pal = dayMarkPalette();
  const double s = size;
  const std::vector<double> k = credits(sample);
  const std::vector<QString> names = iconNames(sample);
  const int n = iconCount(sample);
  const Ring layout = ring(n);

  ui::View bottom = ui::when(!sample.isFuture && sample.isComplete() && !sample.filterOff, [&] {
    return ui::View(ui::Circle().fill(pal.gold.opacity(0.22)).frame(0.78 * s, 0.78 * s));
  });
  ui::View middle;
  if (sample.isFuture) {
    middle = ui::Circle().fill(pal.pale.opacity(0.55)).frame(4, 4);
  } else {
    // Copied to a local so that the by-value lambda holds the sample itself; naming the member
    // would capture only the this pointer.
    const CalDaySample day = sample;
    middle = ui::ZStack({ui::ForEach::range(0, n, [=](int i) {
      // The circle is centred on (0, 0) because the result is used as an offset from the symbol's
      // resting place in the middle of the stack.
      const QPointF at = art::clockPoint({0, 0}, layout.radius * s, 2 * std::numbers::pi * i / n);
      const QString &name = names[size_t(i)];
      // A name the symbol set lacks is looked up as an ordinary image instead.
      const ui::Image image = ui::symbols::has(name) ? ui::Image::system(name) : ui::Image(name);
      return ui::View(image.font(ui::Font::system(layout.symbolSize * s,
                                                  k[size_t(i)] >= 0.5 ? ui::Font::Weight::semibold : ui::Font::Weight::regular))
                          .foregroundColor(iconColor(day, i, k[size_t(i)]))
                          .offset(at.x(), at.y()));
    })});
  }
  const ui::View number = ui::Text(QString::number(sample.dayNumber))
                              .font(ui::Font::system(std::max(0.28 * s, 10.0),
                                                     sample.isToday ? ui::Font::Weight::bold : ui::Font::Weight::semibold,
                                                     ui::Font::Design::rounded))
                              .foregroundColor(sample.isFuture ? pal.pale : pal.deepInk)
                              .lineLimit(1)
                              .minimumScaleFactor(0.7);
  return ui::ZStack({bottom, middle, number}).frame(s, s);
}

// The water is a closed shape under a wavy line, clipped to the bay because its straight corners
// would stick out of the rounded ones.
void TideGlyph::draw(ui::GraphicsContext &g, QSizeF canvas) const {
  const DayMarkPalette &pal = dayMarkPalette();
  static const ui::Color shallow = colorFromHex(u"#E8F0F2");
  static const ui::Color sea = colorFromHex(u"#26A69A");
  const double w = canvas.width(), h = canvas.height(), s = size;
  const QRectF bayRect(0.14 * w, 0.14 * h, 0.72 * w, 0.58 * h);
  const ui::Path bay = ui::Path::roundedRect(bayRect, 0.12 * s);
  g.fill(bay, shallow.opacity(0.55));

  const double level = sample.isFuture ? 0 : sample.progress;
  if (level > 0.01) {
    // y grows downward, so the level is subtracted from the bottom: on a canvas 100 high the bay
    // spans 14 to 72, and half done puts the line at 43.
    const double y0 = bayRect.bottom() - level * bayRect.height();
    ui::Path water;
    water.move({bayRect.left(), bayRect.bottom()});
    water.addLine({bayRect.left(), y0});
    // Nine points make the wave, at most 0.02 of the side above or below the line. The first has
    // sine 0 and meets the left wall exactly at y0.
    for (int k = 0; k <= 8; ++k)
      water.addLine({bayRect.left() + bayRect.width() * k / 8, y0 + 0.02 * s * std::sin(0.9 * k)});
    water.addLine({bayRect.right(), bayRect.bottom()});
    water.closeSubpath();
    ui::GraphicsContext inside = g;
    inside.clip(bay);
    inside.fill(water, (sample.filterOff ? pal.red : sea).opacity(0.75));
  }
  if (sample.isFuture || !sample.isComplete() || sample.filterOff) {
    g.stroke(bay, pal.deepInk.opacity(sample.isFuture ? 0.1 : 0.18), 1);
    if (sample.isFuture) drawGlyphFutureMarker(g, bayRect.center());
  } else {
    // Three glints just below the bay's top edge, so they lie on the water, which is that high
    // only on a complete day.
    for (double f : {0.3, 0.5, 0.7}) {
      g.fill(ui::Path::ellipse(QRectF(bayRect.left() + bayRect.width() * f - 1.5, bayRect.top() + 0.08 * bayRect.height(), 3, 3)),
             ui::Color::white().opacity(0.85));
    }
    g.stroke(bay, pal.gold.opacity(0.7), 1.5);
  }
  drawGlyphDayLabel(g, sample, canvas, s);
}

// Ripening is two layers: a constant green body under a red one whose opacity grows with progress.
void FruitGlyph::draw(ui::GraphicsContext &g, QSizeF canvas) const {
  const DayMarkPalette &pal = dayMarkPalette();
  static const ui::Color unripe = colorFromHex(u"#8FBF6A");
  static const ui::Color ripe = colorFromHex(u"#E85D4C");
  const double w = canvas.width(), h = canvas.height(), s = size;
  const double cx = 0.5 * w, cy = 0.44 * h, R = 0.2 * s;
  const double p = sample.progress;
  if (sample.isFuture) {
    drawGlyphFutureMarker(g, {cx, cy});
    drawGlyphDayLabel(g, sample, canvas, s);
    return;
  }
  if (sample.isComplete() && !sample.filterOff) g.fill(markDot({cx, cy}, 1.5 * R), pal.gold.opacity(0.3));

  ui::Path body;
  // The two lobes overlap by 0.2 R. They share one path so that the translucent fills do not count
  // twice in the overlap.
  body.addEllipse(QRectF(cx - 1.05 * R, cy - 0.85 * R, 1.15 * R, 1.85 * R));
  body.addEllipse(QRectF(cx - 0.1 * R, cy - 0.85 * R, 1.15 * R, 1.85 * R));
  g.fill(body, unripe.opacity(0.7));
  // Runs from 0.15 to 0.9, so an untouched day already has a slight blush and some green remains
  // under a ripe one.
  g.fill(body, (sample.filterOff ? pal.red : ripe).opacity(0.15 + 0.75 * p));

  ui::Path stem;
  stem.move({cx, cy - 0.85 * R});
  stem.addQuadCurve({cx + 0.15 * R, cy - 1.25 * R}, {cx + 0.05 * R, cy - 1.05 * R});
  g.stroke(stem, pal.ink.opacity(0.7), ui::StrokeStyle{.lineWidth = 1.4, .cap = ui::LineCap::round});

  // The leaf appears above 0.45, a little before half, and is already about 0.73 opaque then.
  if (p > 0.45) {
    const QPointF l0(cx + 0.35 * R, cy - 1.1 * R);
    ui::Path leaf;
    leaf.move(l0);
    // One curve goes out to the leaf's tip and the next returns to its base, bending on opposite
    // sides to give it width.
    leaf.addQuadCurve(l0 + QPointF(0.55 * R, -0.15 * R), l0 + QPointF(0.25 * R, -0.45 * R));
    leaf.addQuadCurve(l0, l0 + QPointF(0.3 * R, 0.15 * R));
    leaf.closeSubpath();
    g.fill(leaf, pal.leaf.opacity(0.5 + 0.5 * p));
  }
  // The highlight lies on the left lobe and is painted after both body layers, so the ripening red
  // does not dull it.
  g.fill(ui::Path::ellipse(QRectF(cx - 0.55 * R, cy - 0.35 * R, 0.35 * R, 0.5 * R)), ui::Color::white().opacity(0.25 + 0.2 * p));
  drawGlyphDayLabel(g, sample, canvas, s);
}

}  // namespace vantry
