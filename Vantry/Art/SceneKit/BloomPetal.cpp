#include "BloomPetal.h"

#include "ArtMath.h"
#include "TodayPalette.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/EffectModifiers.h"
#include "platform/ui/Hashable.h"
#include "platform/ui/Node.h"

#include <cmath>

namespace vantry {

ui::Path BloomPetalShape::path(const QRectF &rect) const {
  const double p = std::isnan(openness) ? 1.0 : std::clamp(openness, 0.0, 1.0);
  const double spread = (0.36 * p + 0.14) * rect.width();
  const double tipY = rect.top() + (1 - p) * 0.1 * rect.height();
  const double len = rect.bottom() - tipY;
  const double cx = rect.center().x();
  const double inner = (0.5 * p + 0.5) * spread;
  const double maxY = rect.bottom();
  ui::Path path;
  path.move({cx, maxY});
  path.addCurve({cx, tipY}, {cx - inner, maxY - 0.16 * len}, {cx - spread, tipY + 0.34 * len});
  path.addCurve({cx, maxY}, {cx + spread, tipY + 0.34 * len}, {cx + inner, maxY - 0.16 * len});
  path.closeSubpath();
  return path;
}

std::shared_ptr<const ui::Shape> BloomPetalShape::withShapeAnimatableData(const double *v) const {
  return std::make_shared<BloomPetalShape>(v[0]);
}

ui::Path BloomVeinShape::path(const QRectF &rect) const {
  const double midX = rect.center().x();
  ui::Path path;
  path.move({midX, rect.bottom() - 0.04 * rect.height()});
  path.addQuadCurve({midX, rect.top() + (0.42 - 0.2 * openness) * rect.height()},
                    {midX + 0.03 * rect.width(), rect.center().y()});
  return path;
}

std::shared_ptr<const ui::Shape> BloomVeinShape::withShapeAnimatableData(const double *v) const {
  return std::make_shared<BloomVeinShape>(v[0]);
}

namespace {

ui::Color mix(const ui::Color &a, const ui::Color &b, double t) {
  const ui::Color::Rgba x = a.components(), y = b.components();
  auto lerp = [t](double u, double v) { return u + (v - u) * t; };
  return ui::Color(lerp(x.r, y.r), lerp(x.g, y.g), lerp(x.b, y.b), lerp(x.a, y.a));
}
double lerp(double a, double b, double t) { return a + (b - a) * t; }

QColor qcolor(const ui::Color &c) {
  const ui::Color::Rgba v = c.components();
  return QColor::fromRgbF(float(v.r), float(v.g), float(v.b));
}

// A day petal's contact shadow and, when done, its gold glow, in steps of a
// tenth of `lit` so a toggle's frames share kept sprites.
std::vector<art::GlowLayer> dayPetalGlows(double lit) {
  const double q = std::round(std::clamp(lit, 0.0, 1.0) * 10) / 10;
  QColor ink = qcolor(todayInk()), gold = qcolor(todayGold());
  ink.setAlphaF(float(lerp(0.06, 0.2, q)));
  gold.setAlphaF(float(0.3 * q));
  return {{ink, 3, {0, 2}}, {gold, 10, {}}};
}

// The glows blur the outline: an openness step of a twentieth cannot show
// through them, and keeps a spring's frames on a few kept sprites.
ui::Path glowOutline(const QRectF &rect, double openness) {
  const double p = std::isnan(openness) ? 1.0 : std::clamp(openness, 0.0, 1.0);
  return BloomPetalShape(std::round(p * 20) / 20).path(rect);
}

const ui::StrokeStyle &petalStroke(double width) {
  static const ui::StrokeStyle thin{0.8, ui::LineCap::butt, ui::LineJoin::miter, 10};
  static const ui::StrokeStyle one{1.0, ui::LineCap::butt, ui::LineJoin::miter, 10};
  return width < 0.9 ? thin : one;
}

// The petal is drawn here rather than as a stack of shape views: its glows
// come from kept sprites (the shadow of a changing group would be blurred
// again on every frame), and its openness and its done look (`lit`, 0...1)
// are the values an animated toggle moves.
enum class PetalLook { night, day };

class PetalDrawing final : public ui::Primitive, public ui::Component<PetalDrawing> {
 public:
  PetalLook look = PetalLook::night;
  double hue = 0;    // night
  ui::Color tint;    // day
  double openness = 1;
  double lit = 0;
  double shimmer = 0;
  double glowBoost = 1;
  bool drawsGlows = true;

  QSizeF sizeThatFits(ui::Node &, const ui::ProposedSize &p) const override { return p.replacingUnspecified(); }
  void draw(const ui::Node &node, ui::DisplayList &list) const override {
    ui::GraphicsContext g(list, node.env, node.frame.size());
    paint(g, node.frame.size(), node.env);
  }
  // The petal in a frame of `size` at the context's origin.
  void paint(ui::GraphicsContext &g, QSizeF size, const ui::EnvironmentValues &env) const {
    const QRectF rect({0, 0}, size);
    // The petal's body changes only with its openness and look, so it is
    // painted once per state (in steps a petal cannot show) and copied. Glows
    // that keep their strength go into the same copy: a day petal's, and the
    // faint halo of a closed night bud. A done night petal's glows pulse and
    // its shimmer moves: those are drawn each frame.
    const double o = std::isnan(openness) ? 1.0 : std::round(std::clamp(openness, 0.0, 1.0) * 100) / 100;
    const double l = std::round(std::clamp(lit, 0.0, 1.0) * 20) / 20;
    const bool night = look == PetalLook::night;
    const bool bakedGlows = drawsGlows && (!night || l < 0.5);
    // A baked glow follows the glow boost in tenths (a bud's halo off by half a
    // hundredth of opacity at most), so a pulsing boost keeps to a few kept copies.
    const double bakedBoost = std::round(std::max(glowBoost, 0.0) * 10) / 10;
    if (drawsGlows && !bakedGlows) drawGlows(g, rect, o, l, glowBoost);
    const double scale = art::canvasScale(g);
    // A copy large enough for the kit's quicker blit of turned images keeps
    // two points of clear edge, which that blit needs (with one, the mitred
    // tip's smoothing still reached the edge and the copy went to Qt); a small
    // one (a garden head's petal) stays as tight as it was.
    const double clearEdge = size.width() * size.height() * scale * scale >= 64 * 64 ? 2 : 0;
    const double margin = bakedGlows ? (night ? 7 : 24) : clearEdge;
    std::uint64_t key = ui::mixHash(std::uint64_t(look) * 2 + (bakedGlows ? 1 : 0), std::uint64_t(std::llround(o * 100)));
    key = ui::mixHash(key, std::uint64_t(std::llround(l * 20)));
    key = ui::mixHash(key, night ? std::uint64_t(std::llround(hue * 1e6)) : colorKey(tint));
    if (bakedGlows && night) key = ui::mixHash(key, std::uint64_t(std::llround(bakedBoost * 10)));
    const PetalDrawing body = withState(o, l);
    // A tight copy still keeps a point above the tip: its stroke reaches past
    // the frame's top, where a copy cut flush showed the tip flattened.
    const KeptArea kept = keptArea(rect, o, margin, margin < 1 ? 1 : 0, scale);
    const QRectF &area = kept.area;
    art::drawStill(g, art::stillImage(key, area.size(), scale, env, [&](ui::GraphicsContext &c) {
      c.translateBy(kept.origin.x(), kept.origin.y());
      if (bakedGlows) body.drawGlows(c, rect, o, l, bakedBoost);
      if (night) body.drawNightBody(c, rect);
      else body.drawDayBody(c, rect);
    }), scale, area);
    if (night) drawShimmer(g, rect, o, l);
  }
  void animatableData(std::vector<double> &out) const override {
    out.push_back(openness);
    out.push_back(lit);
  }
  std::shared_ptr<const ui::Primitive> withAnimatableData(const double *v) const override {
    auto copy = std::make_shared<PetalDrawing>(*this);
    copy->openness = v[0];
    copy->lit = v[1];
    return copy;
  }
  QString debugName() const override { return QStringLiteral("BloomPetal"); }

 private:
  PetalDrawing withState(double o, double l) const {
    PetalDrawing copy = *this;
    copy.openness = o;
    copy.lit = l;
    return copy;
  }

  // The kept copy covers the petal's outline with its strokes and glow margin:
  // a closed petal is far narrower than its frame, and the clear pixels beside
  // it would be sampled every frame. It takes whole columns of the frame's
  // copy, so every pixel lands where it would in the whole copy.
  struct KeptArea {
    QRectF area;  // where the copy lands
    QPointF origin;  // where the petal's frame starts in the copy
  };
  static KeptArea keptArea(const QRectF &rect, double o, double margin, double above, double scale) {
    const QRectF full = rect.adjusted(-margin, -margin - above, margin, margin);
    const double columns = std::ceil(full.width() * scale);
    const double step = full.width() / columns;  // points a column
    const double edge = margin + 1;  // the outline's stroke and its smoothing
    const QRectF ink = BloomPetalShape(o).path(rect).boundingRect().adjusted(-edge, 0, edge, 0);
    const double first = std::clamp(std::floor((ink.left() - full.left()) / step), 0.0, columns);
    const double last = std::clamp(std::ceil((ink.right() - full.left()) / step), first, columns);
    // A hair under the columns' width, so the copy is made with exactly that many.
    const double width = (last - first) * step - 1e-7 / scale;
    return {QRectF(full.left() + first * step, full.top(), width, full.height()), QPointF(margin - first / scale, margin + above)};
  }

  static std::uint64_t colorKey(const ui::Color &c) {
    const ui::Color::Rgba v = c.components();
    return (std::uint64_t(std::llround(v.r * 1023)) << 30) | (std::uint64_t(std::llround(v.g * 1023)) << 20) |
           (std::uint64_t(std::llround(v.b * 1023)) << 10) | std::uint64_t(std::llround(v.a * 1023));
  }

  void drawGlows(ui::GraphicsContext &g, const QRectF &rect, double o, double l, double boost) const {
    if (look == PetalLook::night) art::drawGlows(g, glowOutline(rect, o), bloomPetalGlows(BloomHue{hue}, l), boost);
    else art::drawGlows(g, glowOutline(rect, o), dayPetalGlows(l));
  }

  // A light band sweeping across a done night petal, added on top.
  void drawShimmer(ui::GraphicsContext &g, const QRectF &rect, double o, double l) const {
    if (!(l > 0)) return;
    const double s = std::isnan(shimmer) ? 0.02 : std::clamp(shimmer, 0.02, 0.98);
    const ui::Color clear = ui::Color::white().opacity(0);
    const ui::Gradient band(std::vector<ui::Gradient::Stop>{{clear, 0},
                                                            {clear, std::max(s - 0.2, 0.0)},
                                                            {ui::Color::white().opacity(0.3 * l), s},
                                                            {clear, std::min(s + 0.2, 1.0)},
                                                            {clear, 1}});
    ui::GraphicsContext light = g;
    light.blendMode = ui::BlendMode::plusLighter;
    light.fill(BloomPetalShape(o).path(rect), ui::ShapeStyle::linear(band, rect.bottomLeft(), rect.topRight()));
  }

  void drawNightBody(ui::GraphicsContext &g, const QRectF &rect) const {
    const BloomHue h{hue};
    const double l = lit;
    const ui::Path outline = BloomPetalShape(openness).path(rect);
    const ui::Color base = mix(h.dimBase(), h.brightBase(), l);
    const ui::Color top = mix(h.dimTop(), h.brightTop(), l);
    g.fill(outline, ui::ShapeStyle::linear(ui::Gradient{base, top}, QPointF(rect.center().x(), rect.bottom()),
                                           QPointF(rect.center().x(), rect.top())));
    fillHighlight(g, rect, outline, lerp(0.06, 0.3, l));
    g.stroke(BloomVeinShape(openness).path(rect), ui::Color::white().opacity(lerp(0.08, 0.22, l)), petalStroke(1));
    g.stroke(outline, mix(h.dimTop().opacity(0.45), h.brightTop().opacity(0.9), l), petalStroke(0.8));
  }

  void drawDayBody(ui::GraphicsContext &g, const QRectF &rect) const {
    const double l = lit;
    const ui::Path outline = BloomPetalShape(openness).path(rect);
    const ui::Color base = mix(tint.opacity(0.24), tint, l);
    const ui::Color top = mix(tint.opacity(0.16), tint.opacity(0.78), l);
    g.fill(outline, ui::ShapeStyle::linear(ui::Gradient{base, top}, QPointF(rect.center().x(), rect.bottom()),
                                           QPointF(rect.center().x(), rect.top())));
    fillHighlight(g, rect, outline, lerp(0.05, 0.22, l));
    g.stroke(BloomVeinShape(openness).path(rect), mix(tint.opacity(0.35), ui::Color::white().opacity(0.3), l),
             petalStroke(1));
    g.stroke(outline, mix(tint.opacity(0.45), tint.opacity(0.9), l), petalStroke(l >= 0.5 ? 1.0 : 0.8));
  }

  // White light from a point a third down the petal, fading out over 90 points.
  static void fillHighlight(ui::GraphicsContext &g, const QRectF &rect, const ui::Path &outline, double opacity) {
    const QPointF centre(rect.left() + 0.5 * rect.width(), rect.top() + 0.3 * rect.height());
    g.fill(outline, ui::ShapeStyle::radial(ui::Gradient{ui::Color::white().opacity(opacity), ui::Color::white().opacity(0)},
                                           centre, 0, 90));
  }
};

}  // namespace

std::vector<art::GlowLayer> bloomPetalGlows(BloomHue hue, double lit) {
  // Steps of a tenth keep a toggle's frames on a few kept sprites.
  const double l = std::round(std::clamp(lit, 0.0, 1.0) * 10) / 10;
  QColor close = qcolor(hue.glow()), wide = close;
  close.setAlphaF(float(lerp(0.1, 0.85, l)));
  wide.setAlphaF(float(0.45 * l));
  return {{wide, 30, {}}, {close, l >= 0.5 ? 14.0 : 3.0, {}}};
}

ui::View BloomPetalView::body() const {
  PetalDrawing d;
  d.look = PetalLook::night;
  d.hue = hue.hue;
  d.openness = openness;
  d.lit = done ? 1 : 0;
  d.shimmer = shimmer;
  d.glowBoost = glowBoost;
  return d;
}

ui::View DayPetalView::body() const {
  PetalDrawing d;
  d.look = PetalLook::day;
  d.tint = tint;
  d.openness = openness;
  d.lit = done ? 1 : 0;
  d.drawsGlows = drawsGlows;
  return d;
}

namespace {

// The five petals of a head as one outline, in the head's own square of side
// 2.3 S, at the openness o and petal height f × S the head shows.
ui::Path headOutline(double S, double o, double f) {
  const QPointF c(1.15 * S, 1.15 * S);
  const QRectF petal(c.x() - 0.17 * S, c.y() - f * S, 0.34 * S, f * S);
  const ui::Path one = BloomPetalShape(o).path(petal);
  ui::Path all;
  for (int k = 0; k < 5; ++k) {
    QTransform turn;
    turn.translate(c.x(), c.y());  // petals turn about the head's centre, their base
    turn.rotate((k - 2) * 72 * o);
    turn.translate(-c.x(), -c.y());
    all.addPath(one.transformed(turn));
  }
  return all;
}

class HeadGlowDrawing final : public ui::Primitive, public ui::Component<HeadGlowDrawing> {
 public:
  FlowerHeadGlow::Look look = FlowerHeadGlow::Look::night;
  double hue = 0;
  ui::Color tint;
  double size = 40;
  double lit = 0;

  QSizeF sizeThatFits(ui::Node &, const ui::ProposedSize &p) const override { return p.replacingUnspecified(); }
  void draw(const ui::Node &node, ui::DisplayList &list) const override {
    ui::GraphicsContext g(list, node.env, node.frame.size());
    // Steps of a twentieth: the blur hides them, and a toggle reuses sprites.
    const double l = std::round(std::clamp(lit, 0.0, 1.0) * 20) / 20;
    const ui::Path outline = headOutline(size, 0.13 + 0.87 * l, 0.42 + 0.1 * l);
    std::vector<art::GlowLayer> layers;
    if (look == FlowerHeadGlow::Look::night) {
      const BloomHue h{hue};
      layers = bloomPetalGlows(h, l);
      const double boost = 0.6 - 0.1 * l;  // the garden's petals glow at 0.5 done, 0.6 not
      for (art::GlowLayer &layer : layers) layer.color.setAlphaF(float(layer.color.alphaF() * boost));
      QColor shadow = qcolor(h.glow());
      shadow.setAlphaF(float(0.5 * l));
      layers.insert(layers.begin(), {shadow, 24, {}});
    } else {
      layers = dayPetalGlows(l);
      QColor shadow = qcolor(todayGold());
      shadow.setAlphaF(float(0.3 * l));
      layers.insert(layers.begin(), {shadow, 14, {}});
    }
    art::drawGlows(g, outline, layers);
  }
  void animatableData(std::vector<double> &out) const override { out.push_back(lit); }
  std::shared_ptr<const ui::Primitive> withAnimatableData(const double *v) const override {
    auto copy = std::make_shared<HeadGlowDrawing>(*this);
    copy->lit = v[0];
    return copy;
  }
  QString debugName() const override { return QStringLiteral("FlowerHeadGlow"); }
};

// One primitive for a head's five petals: a garden draws forty of them a
// frame, and a view each (with its frame, offset and turn) costs more to
// build and lay out than its kept body costs to copy.
class HeadPetalsDrawing final : public ui::Primitive, public ui::Component<HeadPetalsDrawing> {
 public:
  double hue = 0;
  double size = 40;
  double lit = 0;
  double shimmer = 0;

  QSizeF sizeThatFits(ui::Node &, const ui::ProposedSize &p) const override { return p.replacingUnspecified(); }
  void draw(const ui::Node &node, ui::DisplayList &list) const override {
    ui::GraphicsContext g(list, node.env, node.frame.size());
    // Openness, height and spread follow the toggle's spring together.
    const double o = 0.13 + 0.87 * lit;
    const QSizeF petal(0.34 * size, (0.42 + 0.1 * lit) * size);
    PetalDrawing d;
    d.hue = hue;
    d.openness = o;
    d.lit = lit;
    d.drawsGlows = false;
    for (int k = 0; k < 5; ++k) {
      d.shimmer = art::fract(0.13 * k + shimmer);
      // Each petal stands on the centre, turned about it.
      ui::GraphicsContext pg = g;
      pg.translateBy(0.5 * node.frame.width(), 0.5 * node.frame.height());
      pg.rotate(ui::Angle::degrees((k - 2) * 72 * o));
      pg.translateBy(-0.5 * petal.width(), -petal.height());
      d.paint(pg, petal, node.env);
    }
  }
  void animatableData(std::vector<double> &out) const override { out.push_back(lit); }
  std::shared_ptr<const ui::Primitive> withAnimatableData(const double *v) const override {
    auto copy = std::make_shared<HeadPetalsDrawing>(*this);
    copy->lit = v[0];
    return copy;
  }
  QString debugName() const override { return QStringLiteral("FlowerHeadPetals"); }
};

}  // namespace

ui::View FlowerHeadPetals::body() const {
  HeadPetalsDrawing d;
  d.hue = hue.hue;
  d.size = size;
  d.lit = done ? 1 : 0;
  d.shimmer = shimmer;
  return d;
}

ui::View FlowerHeadGlow::body() const {
  HeadGlowDrawing d;
  d.look = look;
  d.hue = hue.hue;
  d.tint = tint;
  d.size = size;
  d.lit = done ? 1 : 0;
  return d;
}

}  // namespace vantry
