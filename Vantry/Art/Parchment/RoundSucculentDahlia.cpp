// The succulent rosette and the dahlia: petals standing on the flower's centre,
// each turned into place, with their blurred shadows kept as sprites. A
// shadow's outline and strength move in twentieths of a toggle, so an easing
// whorl blurs twenty times rather than every frame; the petals themselves
// move smoothly.
#include "RoundSceneKit.h"

#include "Art/SceneKit/BloomPetal.h"

#include <algorithm>
#include <cmath>

namespace vantry {

namespace {

double whorlLength(int i, double R) { return R * std::pow(0.76, i); }
double twentieths(double g) { return std::round(art::clamp01(g) * 20) / 20; }

// Shadows this soft change by less than 8 bits show across a point: kept at
// a pixel a point, a sprite is drawn unsmoothed (most of a frame is turning
// these sprites into place) without showing steps, and a whorl's sprites stay
// kept through a toggle. At half a pixel a point the steps show.
constexpr double kShadowScale = 1.0;

void softShadow(ui::GraphicsContext &g, const ui::Path &shape, const QColor &colour, double radius, double opacity) {
  if (!(opacity > 0)) return;
  art::drawSprite(g, art::glowSprite(shape, colour, radius, kShadowScale), kShadowScale, opacity);
}

QColor qcolorOf(const ui::Color &c, double alpha = 1) {
  const ui::Color::Rgba v = c.components();
  return QColor::fromRgbF(float(v.r), float(v.g), float(v.b), float(alpha));
}

// A petal of `openness` standing on the origin, `width` wide and `height` tall, tip up.
ui::Path standingPetal(double openness, double width, double height) {
  return BloomPetalShape(openness).path(QRectF(-width / 2, -height, width, height));
}

const ui::StrokeStyle &thinStroke(double width) {
  static const ui::StrokeStyle leaf{0.9, ui::LineCap::butt, ui::LineJoin::miter, 10, {}};
  static const ui::StrokeStyle petal{0.7, ui::LineCap::butt, ui::LineJoin::miter, 10, {}};
  return width > 0.8 ? leaf : petal;
}

}  // namespace

void drawRoundSucculent(ui::GraphicsContext &g, const RoundFrame &f) {
  using namespace parchment;
  const ui::Color base = hex("44523E").opacity(0.9);
  for (int i = 0; i < int(f.habits.size()); ++i) {
    const DuskHabit &h = f.habits[size_t(i)];
    const double gp = f.progress(h), s = whorlLength(i, f.R);
    const double beta = 30.0 * (i % 2) + 26.0 * i, sway = 0.6 * std::sin(0.8 * i + 0.5 * f.t);
    const double swell = 1 + 0.05 * gp;
    const ui::Path leaf = standingPetal(0.55 + 0.4 * gp, 0.44 * s * swell, s * swell);
    // A leaf's drop shadow and glow are one kept sprite: a leaf lays one
    // turned picture under its fill, not two. Its outline, offset and glow
    // strength move in twentieths of a toggle (the glow a level of 255 or
    // two a step at its brightest).
    const double q = twentieths(gp), qSwell = 1 + 0.05 * q;
    std::vector<art::GlowLayer> layers{{QColor::fromRgbF(0, 0, 0, 0.45f), 5, QPointF(0, 2 * qSwell)}};
    if (q > 0) layers.push_back({qcolorOf(h.tint, 0.25 * q), 10, {}});
    const art::GlowSprite &shadow =
        art::glowSprite(standingPetal(0.55 + 0.4 * q, 0.44 * s * qSwell, s * qSwell), layers, kShadowScale);
    const ui::ShapeStyle flush = ui::ShapeStyle::linear(ui::Gradient({base, h.tint.opacity(0.22 + 0.58 * gp)}),
                                                        QPointF(0, 0), QPointF(0, -s * swell));
    for (int k = 0; k < 6; ++k) {
      ui::GraphicsContext leafContext = g;
      leafContext.translateBy(f.c.x(), f.c.y());
      leafContext.rotate(ui::Angle::degrees(60.0 * k + beta + sway));
      art::drawSprite(leafContext, shadow, kShadowScale);
      leafContext.fill(leaf, flush);
      leafContext.stroke(leaf, h.tint.opacity(0.2 + 0.45 * gp), thinStroke(0.9));
    }
  }
}

std::optional<int> pickRoundSucculent(QPointF tap, const RoundFrame &f) {
  const int count = int(f.habits.size());
  if (count == 0) return std::nullopt;
  const double d = std::hypot(tap.x() - f.c.x(), tap.y() - f.c.y());
  for (int i = 0; i < count; ++i) {
    const double outer = whorlLength(i, f.R), inner = i + 1 < count ? whorlLength(i + 1, f.R) : 0;
    if (inner < d && d <= outer) return i;
  }
  return count - 1;
}

QPointF roundSucculentLabel(int i, const RoundFrame &f) {
  return {f.c.x(), std::max(f.c.y() - whorlLength(i, f.R) + 16, 28.0)};
}

namespace {

double dahliaRing(int i, double R) { return R * std::pow(0.78, i); }
double dahliaInner(int i, int count, double R) { return i + 1 < count ? dahliaRing(i + 1, R) : 0.1 * R; }

}  // namespace

void drawRoundDahlia(ui::GraphicsContext &g, const RoundFrame &f) {
  using namespace parchment;
  int done = 0;
  for (int i = 0; i < int(f.habits.size()); ++i) {
    const DuskHabit &h = f.habits[size_t(i)];
    done += h.done ? 1 : 0;
    const double o = f.progress(h), rho = dahliaRing(i, f.R);
    const int m = std::max(15 - 2 * i, 6);
    const double sway = 0.8 * std::sin(0.9 * i + 0.55 * f.t);
    const double width = 0.74 * 2 * pi * rho / m, height = 0.46 * rho;
    // The petal's tip touches the ring; its base points at the centre.
    const ui::Path petal = standingPetal(0.8 * o + 0.2, width, height).offsetBy(0, -(rho - height));
    // A petal's glow keeps its strength in the sprite, so it is laid down
    // whole rather than faded as it is blended.
    const double q = twentieths(o);
    const art::GlowSprite &glow =
        art::glowSprite(standingPetal(0.8 * q + 0.2, width, height).offsetBy(0, -(rho - height)),
                        {{qcolorOf(h.tint, 0.2 * q), 12, {}}}, kShadowScale);
    const ui::ShapeStyle fill = ui::ShapeStyle::linear(
        ui::Gradient({h.tint.opacity(0.58 * o + 0.22), h.tint.opacity(0.52 * o + 0.14)}), QPointF(0, -(rho - height)),
        QPointF(0, -rho));
    for (int k = 0; k < m; ++k) {
      ui::GraphicsContext c = g;
      c.translateBy(f.c.x(), f.c.y());
      c.rotate(ui::Angle::degrees(((i % 2) * 0.5 + k) / m * 360 + sway));
      if (q > 0) art::drawSprite(c, glow, kShadowScale);
      c.fill(petal, fill);
      c.stroke(petal, h.tint.opacity(0.48 * o + 0.22), thinStroke(0.7));
    }
  }
  const double d = double(done) / f.n();
  const ui::Path disc = circle(f.c, 28);
  softShadow(g, disc, qcolorOf(hex("E9CC7E")), 14, 0.25 * d);
  g.fill(disc, ui::ShapeStyle::radial(ui::Gradient({hex("E9CC7E").opacity(0.5 * d + 0.5), hex("8A6A2C").opacity(0.6)}),
                                      f.c, 1, 30));
}

std::optional<int> pickRoundDahlia(QPointF tap, const RoundFrame &f) {
  const int count = int(f.habits.size());
  if (count == 0) return std::nullopt;
  const double delta = std::hypot(tap.x() - f.c.x(), tap.y() - f.c.y());
  for (int i = 0; i < count; ++i)
    if (dahliaInner(i, count, f.R) < delta && delta <= dahliaRing(i, f.R)) return i;
  if (delta <= 1.05 * f.R) return 0;
  return std::nullopt;
}

QPointF roundDahliaLabel(int i, const RoundFrame &f) {
  const int count = int(f.habits.size());
  const double mu = (dahliaRing(i, f.R) + dahliaInner(i, count, f.R)) / 2;
  return {std::max(f.c.x() - 0.7071 * mu, 36.0), std::min(f.c.y() + 0.7071 * mu, f.h() - 26)};
}

}  // namespace vantry
