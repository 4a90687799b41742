// The glyphs bloom, hills, liquid, planet and rain.
#include "CalDayGlyphs.h"

#include "Art/DayMarkShapes.h"
#include "Kit/ColorHex.h"

#include "platform/ui/Shape.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vantry {
// Painted from back to front: stem, leaves, golden disc, petals, heart. A future day stops early
// with just the dot and the label.
void BloomGlyph::draw(ui::GraphicsContext &g, QSizeF canvas) const {
  const DayMarkPalette &pal = dayMarkPalette();
  const double w = canvas.width(), h = canvas.height(), s = size;
  const QPointF c(0.5 * w, 0.38 * h);
  if (sample.isFuture) {
    drawGlyphFutureMarker(g, c);
    drawGlyphDayLabel(g, sample, canvas, s);
    return;
  }
  const auto &credits = sample.habitCredits;
  const auto &colors = sample.habitColors;
  // The longer list sets the number of petal places, and the minimum of 1 keeps the angle division
  // valid when both are empty. Ten credits with eight colours make ten places, the last two in the
  // fallback colour; places beyond the credits count as missed.
  const size_t n = std::max({credits.size(), colors.size(), size_t(1)});

  ui::Path stem;
  stem.move({c.x(), 0.54 * h});
  stem.addQuadCurve(c, {c.x() + 0.02 * s, (0.54 * h + c.y()) / 2});
  g.stroke(stem, pal.sage.opacity(0.85), ui::StrokeStyle{.lineWidth = std::max(0.022 * s, 1.0), .cap = ui::LineCap::round});

  if (sample.progress > 0.08) {
    g.fill(markLeaf({c.x() - 0.10 * s, c.y() + 0.14 * s}, 0.07 * s, -1), pal.leaf.opacity(0.9));
    g.fill(markLeaf({c.x() + 0.11 * s, c.y() + 0.11 * s}, 0.065 * s, 1), pal.leaf.opacity(0.9));
  }
  const double R = 0.48 * s;
  const bool golden = sample.isComplete() && !sample.filterOff;
  if (golden) g.fill(markDot(c, 1.15 * R), pal.gold.opacity(0.35));

  static const ui::Color pastColors = colorFromHex(u"#E85D4C");
  // With the filter off, the last credited habit shows the day's red petal.
  const size_t redIndex = credits.empty() ? size_t(-1) : credits.size() - 1;
  for (size_t i = 0; i < n; ++i) {
    const double credit = i < credits.size() ? credits[i] : 0;
    // Tested before the miss check, so the red petal appears even when that habit's credit is 0.
    const bool red = sample.filterOff && i == redIndex;
    if (!red && credit < 0.5) continue;  // a missed habit leaves a gap
    // The angle depends on the habit's place and not on how many were hit, so petals stay put as
    // others appear. Five places lie 72 degrees apart.
    const double angle = 2 * std::numbers::pi * double(i) / double(n);
    const ui::Color color = red ? pal.red : i < colors.size() ? colors[i] : pastColors;
    g.fill(markPetal(c, R, angle), color.opacity(0.92));
  }
  // Drawn after the petals, which share its centre and would otherwise cover it.
  if (golden) g.fill(markDot(c, 0.16 * R), pal.heart);
  drawGlyphDayLabel(g, sample, canvas, s);
}

// The hills are painted in array order, so the last one is the front hill. With the filter off all
// three take the same red.
void HillsGlyph::draw(ui::GraphicsContext &g, QSizeF canvas) const {
  const DayMarkPalette &pal = dayMarkPalette();
  const double w = canvas.width(), h = canvas.height(), s = size;
  const double ground = 0.78 * h;
  // A future day and a day with no progress both get 0.06, which leaves low mounds.
  const double level = std::max(sample.isFuture ? 0.0 : sample.progress, 0.06);  // never flat
  struct Hill {
    double x, width, height;
    ui::Color fill;
  };
  const Hill hills[] = {{0.28 * w, 0.55 * w, 0.55, pal.sage.opacity(0.35)},
                        {0.55 * w, 0.62 * w, 0.72, pal.sage.opacity(0.55)},
                        {0.72 * w, 0.48 * w, 0.48, pal.leaf.opacity(0.75)}};
  for (const Hill &hill : hills) {
    ui::Path p;
    p.move({hill.x - hill.width / 2, ground + 2});
    // The control point is not the crest: a quadratic curve rises only about halfway to it. On a
    // canvas 100 high at full level, the front hill's control point is 48 above the ground and its
    // crest about 23. The feet go 2 below the ground line so that hill and line meet.
    p.addQuadCurve({hill.x + hill.width / 2, ground + 2}, {hill.x, ground - hill.height * h * level});
    p.closeSubpath();
    g.fill(p, sample.filterOff ? pal.red.opacity(0.55) : hill.fill);
  }
  if (sample.isFuture) {
    drawGlyphFutureMarker(g, {0.5 * w, ground - 6});
  } else if (sample.isComplete() && !sample.filterOff) {
    // Shares the front hill's x and control height plus 0.12 of the side. For a side and canvas of
    // 100 the sun's centre is 60 above the ground, well clear of the crest near 23.
    g.fill(markDot({0.72 * w, ground - 0.48 * h * sample.progress - 0.12 * s}, 0.08 * s), pal.gold);
  }
  ui::Path line;
  line.move({2, ground});
  line.addLine({w - 2, ground});
  g.stroke(line, pal.ink.opacity(0.25), 1);
  drawGlyphDayLabel(g, sample, canvas, s);
}

void LiquidGlyph::draw(ui::GraphicsContext &g, QSizeF canvas) const {
  const DayMarkPalette &pal = dayMarkPalette();
  static const ui::Color water = colorFromHex(u"#5B9BD5");
  const double w = canvas.width(), h = canvas.height(), s = size;
  const QRectF glassRect(0.28 * w, 0.12 * h, 0.44 * w, 0.62 * h);
  const ui::Path glass = ui::Path::roundedRect(glassRect, 0.08 * s);
  g.fill(glass, ui::Color::white().opacity(0.2));

  const double level = sample.isFuture ? 0 : sample.progress;
  const bool complete = sample.isComplete();
  if (level > 0.01) {
    // Measured up from the glass bottom: on a canvas 100 high the glass is 62 tall, so half done
    // gives 31 of liquid.
    const double H = level * glassRect.height();
    const ui::Color liquid = sample.filterOff ? pal.red : complete ? water : water.opacity(0.85);
    // The clip is set on a copy, so the droplets, ring and outline drawn later through g can still
    // reach beyond the glass.
    ui::GraphicsContext inside = g;
    inside.clip(glass);
    inside.fill(ui::Path::roundedRect(QRectF(glassRect.left(), glassRect.bottom() - H, glassRect.width(), H), 0.04 * s),
                liquid);
    // The surface ellipse starts 0.02 of the side above the liquid and is 0.06 tall, so it
    // straddles the water line.
    inside.fill(ui::Path::ellipse(QRectF(glassRect.left(), glassRect.bottom() - H - 0.02 * s, glassRect.width(), 0.06 * s)),
                liquid.opacity(0.55));
  }
  if (!sample.isFuture && complete && !sample.filterOff) {
    // Three droplets, 0.1 of the side apart, start above the rim.
    for (int k = -1; k <= 1; ++k) {
      g.fill(ui::Path::ellipse(QRectF(glassRect.center().x() + k * 0.1 * s - 2, glassRect.top() - 0.08 * s, 4, 4)),
             water.opacity(0.8));
    }
    g.stroke(ui::Path::ellipse(glassRect.adjusted(-4, -4, 4, 4)), pal.gold.opacity(0.55), 1.5);
  }
  g.stroke(glass, pal.deepInk.opacity(sample.isFuture ? 0.12 : 0.22), 1);
  if (sample.isFuture) drawGlyphFutureMarker(g, glassRect.center());
  drawGlyphDayLabel(g, sample, canvas, s);
}

// The phase comes from sliding a dark disc of the same radius off the lit one, not from computing
// a crescent. The halo goes first so that the disc covers its middle.
void PlanetGlyph::draw(ui::GraphicsContext &g, QSizeF canvas) const {
  const DayMarkPalette &pal = dayMarkPalette();
  static const ui::Color lit = colorFromHex(u"#7B8CDE");
  static const ui::Color night = colorFromHex(u"#2A2F45");
  const double w = canvas.width(), h = canvas.height(), s = size;
  const QPointF c(0.5 * w, 0.42 * h);
  const double r = 0.22 * s;
  const ui::Path disc = markDot(c, r);
  const bool complete = sample.isComplete();
  if (!sample.isFuture && !sample.filterOff && complete) g.fill(markDot(c, 1.55 * r), pal.gold.opacity(0.32));
  if (sample.isFuture) {
    g.fill(disc, pal.pale.opacity(0.25));
    g.stroke(disc, pal.pale.opacity(0.45), ui::StrokeStyle{.lineWidth = 1, .dash = {2, 2}});
    drawGlyphDayLabel(g, sample, canvas, s);
    return;
  }
  g.fill(disc, sample.filterOff ? pal.red.opacity(0.85) : lit.opacity(0.9));
  if (!complete) {
    ui::GraphicsContext inside = g;
    inside.clip(disc);
    // At 0 the shadow covers the whole disc, and at half it has moved 1.05 radii to the right,
    // baring the left side. It clears the disc at 2 radii, about 0.95 progress, so the moon looks
    // full slightly before halo and highlight arrive at 0.995. The clip hides the part that has
    // slid outside.
    inside.fill(markDot({c.x() + sample.progress * 2.1 * r, c.y()}, r), night.opacity(0.72));
  } else if (!sample.filterOff) {
    g.fill(ui::Path::ellipse(QRectF(c.x() - 0.55 * r, c.y() - 0.65 * r, 0.55 * r, 0.4 * r)), ui::Color::white().opacity(0.35));
  }
  g.stroke(disc, pal.deepInk.opacity(0.12), 1);
  drawGlyphDayLabel(g, sample, canvas, s);
}

// Truncated, with at least one streak: 0 gives 5, 0.5 gives 2, and 0.84 would give 0 but is raised
// to 1.
int RainGlyph::streakCount(double m) {
  if (m >= 0.85) return 0;
  return std::max(int((1 - m) * 5), 1);
}

void RainGlyph::draw(ui::GraphicsContext &g, QSizeF canvas) const {
  const DayMarkPalette &pal = dayMarkPalette();
  static const ui::Color storm = colorFromHex(u"#6B8CAE");
  const double w = canvas.width(), h = canvas.height(), s = size;
  const QPointF c(0.5 * w, 0.32 * h);
  const double m = sample.isFuture ? 0 : sample.progress;
  // The cloud fades from 0.85 to 0.4 at half progress and is skipped from about 0.89, so the rain,
  // gone at 0.85, ends before the cloud does. A future day has a fixed faint cloud.
  const double cloud = sample.isFuture ? 0.2 : std::max(0.85 - 0.9 * m, 0.0);

  if (sample.isFuture || cloud > 0.05) {
    const ui::Color puff = (sample.filterOff ? pal.red : storm).opacity(cloud);
    g.fill(markDot({c.x() - 0.12 * s, c.y()}, 0.12 * s), puff);
    g.fill(markDot({c.x(), c.y() - 0.04 * s}, 0.138 * s), puff);
    g.fill(markDot({c.x() + 0.12 * s, c.y() + 0.02 * s}, 0.114 * s), puff);
  }
  if (!sample.isFuture) {
    const int k = streakCount(m);
    const ui::StrokeStyle streakStroke{.lineWidth = 1.2, .cap = ui::LineCap::round};
    for (int i = 0; i < k; ++i) {
      // k / 2 is integer division: five streaks run from -2 to 2 around the centre, while two take
      // -1 and 0 and sit half a step left. Odd streaks are 3 longer.
      const double x = c.x() + (i - k / 2) * 0.08 * s;
      ui::Path streak;
      streak.move({x, c.y() + 0.14 * s});
      streak.addLine({x - 1, c.y() + 0.22 * s + (i % 2 == 1 ? 3 : 0)});
      g.stroke(streak, storm.opacity(0.55), streakStroke);
    }
  }
  if (m > 0.25) {
    // Rescales 0.25...1 to 0...1, so the sun grows from nothing: at 0.625 it has half its final
    // radius. It is painted over the cloud.
    const double t = std::min((m - 0.25) / 0.75, 1.0);
    const double rho = 0.1 * s * t;
    const QPointF sun(c.x() + 0.08 * s, c.y() - 0.02 * s);
    g.fill(markDot(sun, rho), pal.gold.opacity(0.5 + 0.5 * m));
    if (!sample.isFuture && sample.isComplete() && !sample.filterOff) {
      const ui::StrokeStyle rayStroke{.lineWidth = 1.4, .cap = ui::LineCap::round};
      // Six rays, 60 degrees apart, start at 1.3 sun radii and so leave a gap around the disc.
      for (int j = 0; j < 6; ++j) {
        const double a = 2 * std::numbers::pi * j / 6;
        const QPointF u(std::cos(a), std::sin(a));
        ui::Path ray;
        ray.move(sun + 1.3 * rho * u);
        ray.addLine(sun + 1.85 * rho * u);
        g.stroke(ray, pal.gold.opacity(0.85), rayStroke);
      }
    }
  }
  if (sample.isFuture) drawGlyphFutureMarker(g, c);
  drawGlyphDayLabel(g, sample, canvas, s);
}

}  // namespace vantry
