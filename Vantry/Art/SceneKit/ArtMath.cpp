/*
 * Computes eased levels and clock-face sectors, and paints costly pictures once so that later
 * frames only copy them. A glow goes from its shape through a pixel scale and a hashed key to a
 * blurred sprite, which is then drawn at the wanted strength. Still drawings take a similar path,
 * but the caller supplies the key. Both stores are static, keep the most recently used picture at
 * the front and drop from the back. They hand out references into themselves, so a result should
 * be drawn before another picture is requested.
 */
#include "ArtMath.h"

#include "platform/ui/Blur.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Hashable.h"
#include "platform/ui/Image.h"
#include "platform/ui/Node.h"
#include "platform/ui/DisplayList.h"

#include <QPainter>
#include <QRadialGradient>
#include <QPainterPath>

#include <list>
#include <numbers>
#include <unordered_map>

namespace vantry::art {

double transitionProgress(std::optional<double> startedAt, double now, double duration) {
  if (!startedAt) return 1;
  // Written as a negation so that a NaN duration also ends here, as zero does before it could
  // divide.
  if (!(duration > 0)) return 1;
  return clamp01((now - *startedAt) / duration);
}

// Turning off runs the same curve upside down. A quarter of the way through, smoothstep gives
// about 0.156, so a habit just done is at 0.156 and one just undone at 0.844.
double toggleLevel(bool done, std::optional<double> toggledAt, double now, double duration) {
  const double s = smoothstep(transitionProgress(toggledAt, now, duration));
  return done ? s : 1 - s;
}

double easedValue(double from, double to, std::optional<double> startedAt, double now, double duration) {
  return from + (to - from) * smoothstep(transitionProgress(startedAt, now, duration));
}

double clockAngle(QPointF centre, QPointF p) {
  // Passing x first and y flipped puts 0 straight above and makes angles grow clockwise with y
  // pointing down. The left half comes out negative and is shifted by a full turn: a point
  // straight left gives −π/2, then 3π/2.
  double a = std::atan2(p.x() - centre.x(), centre.y() - p.y());
  if (a < 0) a += 2 * std::numbers::pi;
  return a;
}

int sectorAt(QPointF centre, QPointF p, int count) {
  const int n = std::max(count, 1);
  const int k = int(std::floor(n * clockAngle(centre, p) / (2 * std::numbers::pi)));
  // An angle just under zero can round to a full turn, which makes k equal to n; the remainder
  // brings it back to sector 0.
  return ((k % n) + n) % n;
}

namespace {

// Positions are part of the hash, so the same shape moved elsewhere gets its own sprite. The fill
// rule is included because it can change which parts of an equal outline are filled.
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
  std::uint64_t layers;
  long scale;
  bool operator==(const GlowKey &) const = default;
};
struct GlowKeyHash {
  size_t operator()(const GlowKey &k) const {
    return size_t(ui::mixHash(ui::mixHash(k.shape, k.layers), std::uint64_t(k.scale)));
  }
};

std::uint64_t hashOf(const std::vector<GlowLayer> &layers) {
  std::uint64_t h = 0x6c0ULL;
  for (const GlowLayer &l : layers) {
    // The colour's alpha is hashed too: a layer that changes strength each frame would be blurred
    // anew each time.
    h = ui::mixHash(h, l.color.rgba64());
    h = ui::mixHash(h, std::uint64_t(std::llround(l.radius * 100)));
    h = ui::mixHash(h, std::uint64_t(std::llround(l.offset.x() * 100)) * 31 + std::uint64_t(std::llround(l.offset.y() * 100)));
  }
  return h;
}

// Each layer is made in three steps: the shape as an alpha mask, the mask blurred, then the
// layer's colour cut to the mask. All layers share one area, so they line up when stacked.
GlowSprite makeGlow(const ui::Path &shape, const std::vector<GlowLayer> &layers, double scale) {
  double margin = 1;
  QPointF low, high;
  for (const GlowLayer &l : layers) {
    // Two radii past the edge a glow has fallen below what 8 bits show at
    // the strengths drawn here; the sprite stops there.
    margin = std::max(margin, std::ceil(l.radius * 2) + 1);
    // Both corners start at zero, so offsets can only widen the area. Offsets of 4 down and 2 up
    // give low y −2 and high y 4.
    low = {std::min(low.x(), l.offset.x()), std::min(low.y(), l.offset.y())};
    high = {std::max(high.x(), l.offset.x()), std::max(high.y(), l.offset.y())};
  }
  const QRectF area = shape.boundingRect().adjusted(low.x() - margin, low.y() - margin, high.x() + margin, high.y() + margin);
  const QSize px(std::max(1, int(std::ceil(area.width() * scale))), std::max(1, int(std::ceil(area.height() * scale))));
  // The empty sprite returned here has a null image, which drawSprite skips.
  if (px.width() * px.height() > 16'000'000) return {};
  QImage out(px, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  for (const GlowLayer &l : layers) {
    if (l.color.alpha() == 0) continue;
    QImage alpha(px, QImage::Format_Alpha8);
    alpha.fill(0);
    {
      // The inner scope ends this painter before the blur works on the pixels.
      QPainter p(&alpha);
      p.setRenderHint(QPainter::Antialiasing);
      p.scale(scale, scale);
      // Comes after the scaling, so the shift is in points and puts the area's top left corner on
      // pixel 0, 0.
      p.translate(-area.topLeft() + l.offset);
      p.fillPath(shape.qt(), Qt::black);
    }
    ui::blur::gaussianAlpha(alpha, l.radius * scale);
    QImage tinted(px, QImage::Format_ARGB32_Premultiplied);
    tinted.fill(l.color);
    {
      QPainter p(&tinted);
      // Keeps the solid colour only as far as the blurred mask covers it.
      p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
      p.drawImage(0, 0, alpha);
    }
    QPainter p(&out);
    p.drawImage(0, 0, tinted);
  }
  // Set last, because the painters above work in plain pixels.
  out.setDevicePixelRatio(scale);
  return {out, area};
}

}  // namespace

void drawSprite(ui::GraphicsContext &g, const GlowSprite &sprite, double scale, double opacity) {
  if (!(opacity > 0) || sprite.image.isNull()) return;
  ui::GraphicsContext layer = g;
  // Set on a copy, so the caller's opacity stays as it was.
  layer.opacity = g.opacity * std::min(opacity, 1.0);
  // A blurred sprite shows no pixel steps: it is sampled without smoothing,
  // which costs far less when the drawing turns or scales it.
  layer.draw(ui::Image::fromQImage(sprite.image, scale).resizable().interpolation(ui::ImageInterpolation::none), sprite.rect);
}

double canvasScale(const ui::GraphicsContext &g) {
  // Made at the pixels the canvas lands on: the display's scale times the
  // canvas's own scaling.
  const QTransform t = g.transform();
  // The root of the area scaling: turning leaves it at 1, and the absolute value handles mirrored
  // canvases. The limits below keep a canvas shrunk to almost nothing from asking for an empty
  // image.
  const double own = std::sqrt(std::abs(t.determinant()));
  return std::max(0.25, g.environment().get<ui::DisplayScaleKey>() * std::max(own, 0.05));
}

const GlowSprite &glowSprite(const ui::Path &shape, const std::vector<GlowLayer> &layers, double scale) {
  // Main thread only, like every drawing. A few hundred sprites cover the
  // galleries' petals at their openness steps; the oldest go first, also once
  // they hold more than the budget (large sprites at 2x would otherwise grow
  // the process by tens of megabytes).
  constexpr qsizetype kBudgetBytes = 24 << 20;
  // The most recently used key is at the front. Each map entry holds its place in this list, and
  // splice moves a key without making that place invalid.
  static std::list<GlowKey> order;
  static std::unordered_map<GlowKey, std::pair<GlowSprite, std::list<GlowKey>::iterator>, GlowKeyHash> map;
  static qsizetype bytes = 0;
  const GlowKey key{hashOf(shape.qt()), hashOf(layers), long(std::lround(scale * 100))};
  auto it = map.find(key);
  if (it != map.end()) {
    order.splice(order.begin(), order, it->second.second);
    return it->second.first;
  }
  GlowSprite made = makeGlow(shape, layers, scale);
  // Counted before room is made, but not yet in the list, so the new sprite cannot be dropped. One
  // larger than the whole budget empties the store and stays alone.
  bytes += made.image.sizeInBytes();
  while (!order.empty() && (map.size() >= 600 || bytes > kBudgetBytes)) {
    auto last = map.find(order.back());
    bytes -= last->second.first.image.sizeInBytes();
    map.erase(last);
    order.pop_back();
  }
  order.push_front(key);
  auto &entry = map[key];
  entry.second = order.begin();
  entry.first = std::move(made);
  return entry.first;
}

const GlowSprite &glowSprite(const ui::Path &shape, const QColor &color, double radius, double scale) {
  QColor opaque = color;
  // Strength is applied when the sprite is drawn, so the alpha is taken out of the key and a
  // fading colour reuses one sprite. The colour's own alpha therefore has no effect here.
  opaque.setAlphaF(1);
  return glowSprite(shape, std::vector<GlowLayer>{{opaque, radius, {}}}, scale);
}

void drawGlow(ui::GraphicsContext &g, const ui::Path &shape, const QColor &color, double radius, double opacity) {
  if (!(opacity > 0) || shape.isEmpty()) return;
  const double scale = canvasScale(g);
  drawSprite(g, glowSprite(shape, color, radius, scale), scale, opacity);
}

// The opacity applies to the finished stack as a whole; the strengths of single layers are baked
// into the sprite.
void drawGlows(ui::GraphicsContext &g, const ui::Path &shape, const std::vector<GlowLayer> &layers, double opacity) {
  if (!(opacity > 0) || shape.isEmpty() || std::none_of(layers.begin(), layers.end(), [](const GlowLayer &l) { return l.color.alpha() > 0; }))
    return;
  const double scale = canvasScale(g);
  drawSprite(g, glowSprite(shape, layers, scale), scale, opacity);
}

namespace {

class StillPrimitive final : public ui::Primitive, public ui::Component<StillPrimitive> {
 public:
  std::uint64_t key = 0;
  std::function<void(QPainter &, QSizeF)> paint;
  bool opaque = false;
  QSizeF sizeThatFits(ui::Node &, const ui::ProposedSize &p) const override { return p.replacingUnspecified(); }
  void draw(const ui::Node &node, ui::DisplayList &list) const override {
    const QSizeF size = node.frame.size();
    // Calling an empty std::function would throw, so a drawing without paint shows nothing.
    if (size.isEmpty() || !paint) return;
    ui::GraphicsContext g(list, node.env, size);
    const double scale = canvasScale(g);
    drawStill(g, stillImage(key, size, scale, paint, opaque), scale, QRectF({0, 0}, size));
  }
  QString debugName() const override { return QStringLiteral("StillDrawing"); }
};

}  // namespace

// Paint runs only when no kept image matches. Whatever changes the picture besides size, scale and
// opaque must change the key, or the old image comes back.
const QImage &stillImage(std::uint64_t key, QSizeF size, double scale, const std::function<void(QPainter &, QSizeF)> &paint,
                         bool opaque) {
  struct Entry {
    std::uint64_t key;
    QSizeF size;
    double scale;
    bool opaque;
    QImage image;
  };
  // Main thread only. Petals and pages of the galleries; the oldest go first
  // once the kept images pass 96 MB.
  static std::list<Entry> entries;
  static qint64 bytes = 0;
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    if (it->key == key && it->size == size && it->scale == scale && it->opaque == opaque) {
      if (it != entries.begin()) entries.splice(entries.begin(), entries, it);
      return entries.front().image;
    }
  }
  const QSize px(int(std::ceil(size.width() * scale)), int(std::ceil(size.height() * scale)));
  QImage image;
  // The product is taken in 64 bits so it cannot overflow. An empty or oversized request keeps a
  // null image without calling paint, and drawStill skips it.
  if (!px.isEmpty() && px.width() * qint64(px.height()) <= 40'000'000) {
    // An opaque still has no alpha to blend: each frame copies it.
    image = QImage(px, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    image.fill(opaque ? Qt::black : Qt::transparent);
    // Set before the painter starts, so paint draws in points; makeGlow scales its painter itself
    // instead.
    image.setDevicePixelRatio(scale);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p, size);
  }
  bytes += image.sizeInBytes();
  entries.push_front({key, size, scale, opaque, std::move(image)});
  // The newest image stays even if it alone passes the limit, since the reference returned below
  // points to it.
  while (entries.size() > 1 && bytes > 96'000'000) {
    bytes -= entries.back().image.sizeInBytes();
    entries.pop_back();
  }
  return entries.front().image;
}

// The environment reaches the drawing but not the lookup, so a key must also tell apart
// environments that draw differently.
const QImage &stillImage(std::uint64_t key, QSizeF size, double scale, const ui::EnvironmentValues &env,
                         const std::function<void(ui::GraphicsContext &)> &draw) {
  return stillImage(
      key, size, scale,
      [&](QPainter &p, QSizeF s) {
        ui::DisplayList list;
        ui::GraphicsContext g(list, env, s);
        draw(g);
        list.replay(p);
      },
      false);
}

void drawStill(ui::GraphicsContext &g, const QImage &image, double scale, const QRectF &rect) {
  if (image.isNull()) return;
  g.draw(ui::Image::fromQImage(image, scale).resizable(), rect);
}

ui::View StillDrawing::body() const {
  StillPrimitive p;
  p.key = key;
  p.paint = paint;
  p.opaque = opaque;
  return p;
}

ui::View glowingPage(const GlowingPage &g) {
  return StillDrawing{{},
                      g.key,
                      [g](QPainter &p, QSizeF size) {
                        const QRectF all({0, 0}, size);
                        const ui::Color::Rgba page = g.page.components(), glow = g.glow.components();
                        p.fillRect(all, QColor::fromRgbF(float(page.r), float(page.g), float(page.b)));
                        const QPointF c(0.5 * size.width(), g.glowY * size.height());
                        // Both circles share a centre: the glow is at full strength inside
                        // focalRadius and fades out by radius.
                        QRadialGradient gradient(c, g.radius, c, g.focalRadius);
                        gradient.setColorAt(0, QColor::fromRgbF(float(glow.r), float(glow.g), float(glow.b),
                                                                float(g.glowOpacity)));
                        gradient.setColorAt(1, QColor::fromRgbF(float(glow.r), float(glow.g), float(glow.b), 0));
                        p.fillRect(all, gradient);
                      },
                      true}
      .ignoresSafeArea();
}

}  // namespace vantry::art
