/*
 * Stores paint styles as plain values and turns them into Qt brushes on request. The factories
 * just record a kind with its parameters; resolveBrush later combines these with the colour
 * scheme, foreground style and tint found in the environment and with the bounds being filled. One
 * style value can therefore give different brushes in different places, and a brush has to be
 * resolved again when one of those inputs changes. The gradient views wrap such a style and paint
 * their whole frame with the resolved brush.
 */
#include "platform/ui/ShapeStyle.h"

#include "platform/ui/DisplayList.h"
#include "platform/ui/Node.h"
#include "platform/ui/Paint.h"

#include <QConicalGradient>
#include <QLinearGradient>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace ui {

// Three colours land at 0, 0.5 and 1. A lone colour takes location 0, which avoids dividing by n -
// 1 = 0, and an empty list leaves no stops.
Gradient::Gradient(const std::vector<Color> &colors) {
  const size_t n = colors.size();
  for (size_t i = 0; i < n; ++i) stops.push_back({colors[i], n > 1 ? double(i) / double(n - 1) : 0.0});
}

ShapeStyle::ShapeStyle(const Color &color) : kind_(Kind::color), color_(color) {}
ShapeStyle::ShapeStyle(const LinearGradient &g) : ShapeStyle(g.style()) {}
ShapeStyle::ShapeStyle(const RadialGradient &g) : ShapeStyle(g.style()) {}
ShapeStyle::ShapeStyle(const AngularGradient &g) : ShapeStyle(g.style()) {}

// The level is kept as given; resolveBrush clamps it to 0..3 before it indexes the opacity table.
ShapeStyle ShapeStyle::hierarchical(int level) {
  ShapeStyle s;
  s.kind_ = Kind::hierarchical;
  s.level_ = level;
  return s;
}

ShapeStyle ShapeStyle::tint() {
  ShapeStyle s;
  s.kind_ = Kind::tint;
  return s;
}

ShapeStyle ShapeStyle::material(Material m) {
  ShapeStyle s;
  s.kind_ = Kind::material;
  s.material_ = m;
  return s;
}

// Setting absolute makes resolveBrush take pa and pb as they are and ignore the filled bounds.
ShapeStyle ShapeStyle::linear(const Gradient &g, QPointF start, QPointF end) {
  ShapeStyle s;
  s.kind_ = Kind::linear;
  s.gradient_ = g;
  s.geometry_.absolute = true;
  s.geometry_.pa = start;
  s.geometry_.pb = end;
  return s;
}

ShapeStyle ShapeStyle::radial(const Gradient &g, QPointF center, double startRadius, double endRadius) {
  ShapeStyle s;
  s.kind_ = Kind::radial;
  s.gradient_ = g;
  s.geometry_.absolute = true;
  s.geometry_.pa = center;
  s.geometry_.r0 = startRadius;
  s.geometry_.r1 = endRadius;
  return s;
}

ShapeStyle ShapeStyle::linear(const Gradient &g, UnitPoint start, UnitPoint end) {
  ShapeStyle s;
  s.kind_ = Kind::linear;
  s.gradient_ = g;
  s.geometry_.a = start;
  s.geometry_.b = end;
  return s;
}

// Only the centre follows the bounds; both radii stay plain lengths and don't scale with the
// shape.
ShapeStyle ShapeStyle::radial(const Gradient &g, UnitPoint center, double startRadius, double endRadius) {
  ShapeStyle s;
  s.kind_ = Kind::radial;
  s.gradient_ = g;
  s.geometry_.a = center;
  s.geometry_.r0 = startRadius;
  s.geometry_.r1 = endRadius;
  return s;
}

ShapeStyle ShapeStyle::angular(const Gradient &g, UnitPoint center, Angle start, Angle end) {
  ShapeStyle s;
  s.kind_ = Kind::angular;
  s.gradient_ = g;
  s.geometry_.a = center;
  s.geometry_.start = start;
  s.geometry_.end = end;
  return s;
}

// Factors multiply, so 0.5 applied twice gives 0.25, and the clamp means a later call can't make a
// style more opaque again.
ShapeStyle ShapeStyle::opacity(double factor) const {
  ShapeStyle s = *this;
  s.opacity_ *= std::clamp(factor, 0.0, 1.0);
  return s;
}

// Compares the parameters of all kinds, even those the current kind doesn't use, and compares
// doubles exactly. A field added to ShapeStyle has to be added here too, or styles differing only
// in it would count as equal.
bool ShapeStyle::operator==(const ShapeStyle &o) const {
  if (kind_ != o.kind_ || opacity_ != o.opacity_ || level_ != o.level_ || material_ != o.material_) return false;
  if (!(color_ == o.color_)) return false;
  if (gradient_.stops.size() != o.gradient_.stops.size()) return false;
  for (size_t i = 0; i < gradient_.stops.size(); ++i) {
    if (!(gradient_.stops[i].color == o.gradient_.stops[i].color) ||
        gradient_.stops[i].location != o.gradient_.stops[i].location)
      return false;
  }
  const Geometry &a = geometry_, &b = o.geometry_;
  return a.a == b.a && a.b == b.b && a.pa == b.pa && a.pb == b.pb && a.absolute == b.absolute && a.r0 == b.r0 &&
         a.r1 == b.r1 && a.start == b.start && a.end == b.end;
}

double materialBlurSigma(Material m) {
  // Indexed by enumerator position, so the table must keep the order and length of Material; the
  // alpha table in materialColor is bound in the same way.
  const double sigma[] = {6, 9, 12, 15, 18, 12};
  return sigma[int(m)];
}

// --- gradient views

QSizeF GradientView::sizeThatFits(Node &, const ProposedSize &p) const { return p.replacingUnspecified(); }

void GradientView::draw(const Node &node, DisplayList &list) const {
  const QRectF r(QPointF(0, 0), node.frame.size());
  // The blurred backdrop goes down first because a material's brush is a translucent colour meant
  // to be laid over it.
  if (style_.kind() == ShapeStyle::Kind::material) {
    QPainterPath path;
    path.addRect(r);
    list.fillBackdrop(path, materialBlurSigma(style_.materialKind()));
  }
  list.fillRect(r, resolveBrush(style_, node.env, r));
}

bool GradientView::containsPoint(const Node &node, QPointF p) const { return node.bounds().contains(p); }

LinearGradient::LinearGradient(const Gradient &g, UnitPoint start, UnitPoint end)
    : GradientView(ShapeStyle::linear(g, start, end)) {}

RadialGradient::RadialGradient(const Gradient &g, UnitPoint center, double startRadius, double endRadius)
    : GradientView(ShapeStyle::radial(g, center, startRadius, endRadius)) {}

AngularGradient::AngularGradient(const Gradient &g, UnitPoint center, Angle start, Angle end)
    : GradientView(ShapeStyle::angular(g, center, start, end)) {}

// --- resolution

QColor toQColor(const Color::Rgba &c) {
  // QColor::fromRgbF rejects an alpha outside 0 to 1 and gives an invalid colour, so channels are
  // clamped before the call.
  return QColor::fromRgbF(float(std::clamp(c.r, 0.0, 1.0)), float(std::clamp(c.g, 0.0, 1.0)),
                          float(std::clamp(c.b, 0.0, 1.0)), float(std::clamp(c.a, 0.0, 1.0)));
}

QColor toQColor(const Color &c, ColorScheme scheme) { return toQColor(c.resolve(scheme)); }

namespace shape_style_detail {

const double kLevelOpacity[] = {1.0, 0.55, 0.3, 0.15};

Color::Rgba materialColor(Material m, ColorScheme scheme) {
  const double alpha[] = {0.45, 0.6, 0.72, 0.82, 0.9, 0.8};
  const double a = alpha[int(m)];
  return scheme == ColorScheme::dark ? Color::Rgba{0.16, 0.16, 0.17, a} : Color::Rgba{0.97, 0.97, 0.97, a};
}

QGradientStops stopsOf(const Gradient &g, ColorScheme scheme, double opacity) {
  QGradientStops out;
  for (const auto &s : g.stops) {
    Color::Rgba c = s.color.resolve(scheme);
    // A QBrush carries no opacity of its own, so the style's factor is multiplied into the alpha
    // of each stop.
    c.a *= opacity;
    out.append({std::clamp(s.location, 0.0, 1.0), toQColor(c)});
  }
  // Qt expects stops in ascending order; the stable sort keeps stops that share a location in the
  // order they were declared.
  std::stable_sort(out.begin(), out.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
  return out;
}

}  // namespace shape_style_detail

QBrush resolveBrush(const ShapeStyle &style, const EnvironmentValues &env, const QRectF &bounds) {
  using namespace shape_style_detail;  // NOLINT: function scope
  const ColorScheme scheme = env.get<ColorSchemeKey>();
  const double op = style.opacityFactor();
  switch (style.kind()) {
    case ShapeStyle::Kind::color: {
      Color::Rgba c = style.color().resolve(scheme);
      c.a *= op;
      return QBrush(toQColor(c));
    }
    case ShapeStyle::Kind::foreground:
    case ShapeStyle::Kind::hierarchical: {
      const double level = style.kind() == ShapeStyle::Kind::hierarchical ? kLevelOpacity[std::clamp(style.level(), 0, 3)] : 1.0;
      const auto fg = env.get<ForegroundStyleKey>();
      // Recursion is limited to foreground styles that stand for something concrete. A foreground
      // or hierarchical one would lead back to this case, so those fall through to the primary
      // colour below.
      if (fg && fg->kind() != ShapeStyle::Kind::foreground && fg->kind() != ShapeStyle::Kind::hierarchical) {
        // The factors pile up on the foreground's own opacity: a secondary style at opacity 0.5
        // multiplies it by 0.5 * 0.55 = 0.275.
        return resolveBrush(fg->opacity(op * level), env, bounds);
      }
      Color::Rgba c = Color::primary().resolve(scheme);
      // Nested levels multiply, so a secondary style under a secondary foreground has its alpha
      // scaled by 0.55 * 0.55 = 0.3025.
      if (fg && fg->kind() == ShapeStyle::Kind::hierarchical) c.a *= kLevelOpacity[std::clamp(fg->level(), 0, 3)];
      c.a *= op * level;
      return QBrush(toQColor(c));
    }
    case ShapeStyle::Kind::tint: {
      Color::Rgba c = env.get<TintKey>().value_or(Color::accentColor()).resolve(scheme);
      c.a *= op;
      return QBrush(toQColor(c));
    }
    case ShapeStyle::Kind::material: {
      Color::Rgba c = materialColor(style.materialKind(), scheme);
      c.a *= op;
      return QBrush(toQColor(c));
    }
    case ShapeStyle::Kind::linear: {
      const auto &g = style.geometry();
      const QPointF a = g.absolute ? g.pa : g.a.in(bounds);
      const QPointF b = g.absolute ? g.pb : g.b.in(bounds);
      QLinearGradient lg(a, b);
      lg.setStops(stopsOf(style.gradient(), scheme, op));
      return QBrush(lg);
    }
    case ShapeStyle::Kind::radial: {
      const auto &g = style.geometry();
      const QPointF c = g.absolute ? g.pa : g.a.in(bounds);
      // Keeps the radius above zero, since the start radius is divided by it below.
      const double r1 = std::max(g.r1, 1e-3);
      QRadialGradient rg(c, r1);
      QGradientStops stops = stopsOf(style.gradient(), scheme, op);
      // Stops run from startRadius to endRadius.
      const double f0 = std::clamp(g.r0 / r1, 0.0, 1.0);
      // With radii 20 and 100, f0 is 0.2 and a stop at 0.5 moves to 0.2 + 0.5 * 0.8 = 0.6, which
      // is radius 60, halfway between the two.
      for (auto &s : stops) s.first = f0 + s.first * (1 - f0);
      rg.setStops(stops);
      return QBrush(rg);
    }
    case ShapeStyle::Kind::angular: {
      const auto &g = style.geometry();
      const QPointF c = g.absolute ? g.pa : g.a.in(bounds);
      // Qt sweeps counter-clockwise from 3 o'clock; the original sweeps clockwise.
      QConicalGradient cg(c, -g.start.degrees());
      // The share of a full turn that is swept: 90 degrees gives 0.25. An end at or before the
      // start collapses to the tiny minimum.
      const double span = std::clamp((g.end - g.start).degrees() / 360.0, 1e-6, 1.0);
      QGradientStops stops;
      // Mirrors the locations to change direction: over a quarter turn, stop 0 goes to 1.0 and
      // stop 1 to 0.75. That leaves them descending, hence the reverse that follows.
      for (auto &s : stopsOf(style.gradient(), scheme, op)) stops.append({std::clamp(1.0 - s.first * span, 0.0, 1.0), s.second});
      std::reverse(stops.begin(), stops.end());
      // When the sweep is shorter than a turn, the last colour is held over the rest of the
      // circle, from 0 up to 0.75 in the quarter-turn case.
      if (!stops.isEmpty() && stops.first().first > 0) stops.prepend({0.0, stops.first().second});
      cg.setStops(stops);
      return QBrush(cg);
    }
  }
  return QBrush(Qt::black);
}

// The unit square is a placeholder, as plain colours don't depend on the bounds. Gradients give
// nullopt, while a material gives its translucent colour without any sign of the blur.
std::optional<Color::Rgba> solidColor(const ShapeStyle &style, const EnvironmentValues &env) {
  const QBrush b = resolveBrush(style, env, QRectF(0, 0, 1, 1));
  if (b.style() != Qt::SolidPattern) return std::nullopt;
  const QColor c = b.color();
  return Color::Rgba{c.redF(), c.greenF(), c.blueF(), c.alphaF()};
}

}  // namespace ui
