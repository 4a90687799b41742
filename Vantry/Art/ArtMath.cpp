/*
 * Timing, angle and glow helpers for the drawn scenes. The timing functions turn a start time and
 * a clock reading into an eased level, and the angle functions map a point to a clockwise sector.
 * drawGlow works out the pixel scale, takes a blurred, tinted sprite from glowSprite and draws it
 * at the wanted opacity. glowSprite keeps the sprites in a cache shared by its callers, so an
 * unchanged shape is blurred once and reused while it stays there.
 */
#include "ArtMath.h"

#include "platform/ui/Blur.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Hashable.h"
#include "platform/ui/Image.h"

#include <QPainter>
#include <QPainterPath>

#include <list>
#include <numbers>
#include <unordered_map>

namespace vantry::art {

// No start time, or a duration that is zero, negative or NaN, counts as finished, which also
// avoids the division. Started at 10 with duration 0.5, the progress at 10.25 is 0.5.
double transitionProgress(std::optional<double> startedAt, double now, double duration) {
  if (!startedAt) return 1;
  if (!(duration > 0)) return 1;
  return clamp01((now - *startedAt) / duration);
}

double toggleLevel(bool done, std::optional<double> toggledAt, double now, double duration) {
  const double s = smoothstep(transitionProgress(toggledAt, now, duration));
  return done ? s : 1 - s;
}

double easedValue(double from, double to, std::optional<double> startedAt, double now, double duration) {
  return from + (to - from) * smoothstep(transitionProgress(startedAt, now, duration));
}

// Zero points up and angles grow clockwise, with y running down: a point straight right gives
// pi/2, one straight left gives -pi/2 and is lifted to 3pi/2.
double clockAngle(QPointF centre, QPointF p) {
  double a = std::atan2(p.x() - centre.x(), centre.y() - p.y());
  if (a < 0) a += 2 * std::numbers::pi;
  return a;
}

int sectorAt(QPointF centre, QPointF p, int count) {
  const int n = std::max(count, 1);
  const int k = int(std::floor(n * clockAngle(centre, p) / (2 * std::numbers::pi)));
  // An angle just short of a full turn can round up to k == n; the wrap brings it back to sector
  // 0.
  return ((k % n) + n) % n;
}

namespace {

std::uint64_t hashOf(const QPainterPath &path) {
  std::uint64_t h = 0x9107ULL;
  for (int i = 0; i < path.elementCount(); ++i) {
    const QPainterPath::Element e = path.elementAt(i);
    // A thousandth of a point is below anything a glow could show.
    h = ui::mixHash(h, std::uint64_t(e.type));
    h = ui::mixHash(h, std::uint64_t(std::llround(e.x * 1000)));
    h = ui::mixHash(h, std::uint64_t(std::llround(e.y * 1000)));
  }
  return ui::mixHash(h, std::uint64_t(path.fillRule()));
}

struct GlowKey {
  std::uint64_t shape;
  QRgb color;
  long radius;
  long scale;
  bool operator==(const GlowKey &) const = default;
};
struct GlowKeyHash {
  size_t operator()(const GlowKey &k) const {
    return size_t(ui::mixHash(ui::mixHash(k.shape, k.color), std::uint64_t(k.radius) * 131 + std::uint64_t(k.scale)));
  }
};

GlowSprite makeGlow(const ui::Path &shape, const QColor &color, double radius, double scale) {
  // Room for the blur to fade out before the sprite's edge: a radius of 4 adds 13 points on each
  // side.
  const double margin = std::ceil(radius * 3) + 1;
  const QRectF area = shape.boundingRect().adjusted(-margin, -margin, margin, margin);
  const QSize px(std::max(1, int(std::ceil(area.width() * scale))), std::max(1, int(std::ceil(area.height() * scale))));
  // An oversized glow yields a null image, which drawGlow skips.
  if (px.width() * px.height() > 16'000'000) return {};
  QImage alpha(px, QImage::Format_Alpha8);
  alpha.fill(0);
  {
    QPainter p(&alpha);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    p.translate(-area.topLeft());
    p.fillPath(shape.qt(), Qt::black);
  }
  ui::blur::gaussianAlpha(alpha, radius * scale);
  QImage tinted(px, QImage::Format_ARGB32_Premultiplied);
  // The colour's own alpha is dropped, matching the cache key, which holds only its RGB. Strength
  // is applied when the sprite is drawn.
  QColor opaque = color;
  opaque.setAlphaF(1);
  tinted.fill(opaque);
  {
    QPainter p(&tinted);
    // Keeps the flat colour only as far as the blurred alpha covers it.
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.drawImage(0, 0, alpha);
  }
  tinted.setDevicePixelRatio(scale);
  return {tinted, area};
}

}  // namespace

const GlowSprite &glowSprite(const ui::Path &shape, const QColor &color, double radius, double scale) {
  // Main thread only, like every drawing. A few hundred sprites cover the
  // galleries' petals at their openness steps; the oldest go first.
  static std::list<GlowKey> order;
  static std::unordered_map<GlowKey, std::pair<GlowSprite, std::list<GlowKey>::iterator>, GlowKeyHash> map;
  // Radius and scale are keyed in hundredths, so tiny differences share a sprite.
  const GlowKey key{hashOf(shape.qt()), color.rgb(), long(std::lround(radius * 100)), long(std::lround(scale * 100))};
  auto it = map.find(key);
  if (it != map.end()) {
    // A hit moves the key to the front, so the back holds the least recently used one. Splicing
    // keeps the stored iterator valid.
    order.splice(order.begin(), order, it->second.second);
    return it->second.first;
  }
  if (map.size() >= 600) {
    // The map entry goes first, while the key at the back of the list still exists. The returned
    // reference therefore holds only until a later call evicts its entry.
    map.erase(order.back());
    order.pop_back();
  }
  order.push_front(key);
  auto &entry = map[key];
  entry.second = order.begin();
  entry.first = makeGlow(shape, color, radius, scale);
  return entry.first;
}

void drawGlow(ui::GraphicsContext &g, const ui::Path &shape, const QColor &color, double radius, double opacity) {
  if (!(opacity > 0) || shape.isEmpty()) return;
  // The sprite is made at the pixels the canvas lands on: the display's scale
  // times the canvas's own scaling.
  const QTransform t = g.transform();
  // The square root of the area scaling: a canvas scaled by 2 both ways has determinant 4, so own
  // is 2, and on a display of scale 2 the sprite is made at 4.
  const double own = std::sqrt(std::abs(t.determinant()));
  const double scale = std::max(0.25, g.environment().get<ui::DisplayScaleKey>() * std::max(own, 0.05));
  const GlowSprite &sprite = glowSprite(shape, color, radius, scale);
  if (sprite.image.isNull()) return;
  // The opacity is changed on a copy, leaving the caller's context as it was.
  ui::GraphicsContext layer = g;
  layer.opacity = g.opacity * std::min(opacity, 1.0);
  layer.draw(ui::Image::fromQImage(sprite.image, scale).resizable(), sprite.rect);
}

}  // namespace vantry::art
