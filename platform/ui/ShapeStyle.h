// What fills or strokes a shape: a colour, a gradient, a material, or a
// style resolved from the environment (the foreground style and its
// secondary levels, the tint). Gradients are also views that fill their space.
#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/View.h"

#include <memory>
#include <vector>

namespace ui {

struct Gradient {
  struct Stop {
    Color color;
    double location = 0;
  };
  std::vector<Stop> stops;
  Gradient() = default;
  Gradient(std::initializer_list<Color> colors) : Gradient(std::vector<Color>(colors)) {}
  explicit Gradient(const std::vector<Color> &colors);  // evenly spaced
  explicit Gradient(std::vector<Stop> stops) : stops(std::move(stops)) {}
};

enum class Material { ultraThin, thin, regular, thick, ultraThick, bar };

class LinearGradient;
class RadialGradient;
class AngularGradient;

class ShapeStyle {
 public:
  enum class Kind { foreground, color, linear, radial, angular, hierarchical, tint, material };

  ShapeStyle() = default;  // the foreground style
  ShapeStyle(const Color &color);  // NOLINT: implicit like the original
  ShapeStyle(const LinearGradient &g);  // NOLINT
  ShapeStyle(const RadialGradient &g);  // NOLINT
  ShapeStyle(const AngularGradient &g);  // NOLINT

  static ShapeStyle foreground() { return {}; }
  static ShapeStyle primary() { return hierarchical(0); }
  static ShapeStyle secondary() { return hierarchical(1); }
  static ShapeStyle tertiary() { return hierarchical(2); }
  static ShapeStyle quaternary() { return hierarchical(3); }
  static ShapeStyle tint();
  static ShapeStyle material(Material m);
  // Gradients in absolute coordinates (for Canvas drawing).
  static ShapeStyle linear(const Gradient &g, QPointF start, QPointF end);
  static ShapeStyle radial(const Gradient &g, QPointF center, double startRadius, double endRadius);
  // Gradients over the filled shape's bounds.
  static ShapeStyle linear(const Gradient &g, UnitPoint start, UnitPoint end);
  static ShapeStyle radial(const Gradient &g, UnitPoint center, double startRadius, double endRadius);
  static ShapeStyle angular(const Gradient &g, UnitPoint center, Angle start, Angle end);

  ShapeStyle opacity(double factor) const;
  Kind kind() const { return kind_; }
  const Color &color() const { return color_; }
  const Gradient &gradient() const { return gradient_; }
  bool operator==(const ShapeStyle &o) const;

  // Framework side: geometry of gradients.
  struct Geometry {
    UnitPoint a, b;             // linear start/end or centre (unit points)
    QPointF pa, pb;             // the same in absolute points
    bool absolute = false;
    double r0 = 0, r1 = 0;      // radial radii
    Angle start, end;           // angular
  };
  const Geometry &geometry() const { return geometry_; }
  int level() const { return level_; }
  Material materialKind() const { return material_; }
  double opacityFactor() const { return opacity_; }

 private:
  static ShapeStyle hierarchical(int level);
  Kind kind_ = Kind::foreground;
  Color color_;
  Gradient gradient_;
  Geometry geometry_;
  int level_ = 0;
  Material material_ = Material::regular;
  double opacity_ = 1;
};

// A gradient as a view: fills the space it is offered.
class GradientView : public Primitive {
 public:
  explicit GradientView(ShapeStyle style) : style_(std::move(style)) {}
  QSizeF sizeThatFits(Node &node, const ProposedSize &p) const override;
  void draw(const Node &node, DisplayList &list) const override;
  bool containsPoint(const Node &node, QPointF p) const override;
  const ShapeStyle &style() const { return style_; }

 protected:
  ShapeStyle style_;
};

class LinearGradient final : public GradientView, public Component<LinearGradient> {
 public:
  LinearGradient(const Gradient &g, UnitPoint start, UnitPoint end);
  LinearGradient(std::initializer_list<Color> colors, UnitPoint start, UnitPoint end)
      : LinearGradient(Gradient(colors), start, end) {}
  QString debugName() const override { return QStringLiteral("LinearGradient"); }
};

class RadialGradient final : public GradientView, public Component<RadialGradient> {
 public:
  RadialGradient(const Gradient &g, UnitPoint center, double startRadius, double endRadius);
  QString debugName() const override { return QStringLiteral("RadialGradient"); }
};

// Colours swept around a centre, clockwise from `start` (0 points to the trailing side).
class AngularGradient final : public GradientView, public Component<AngularGradient> {
 public:
  AngularGradient(const Gradient &g, UnitPoint center, Angle start = Angle(), Angle end = Angle::degrees(360));
  QString debugName() const override { return QStringLiteral("AngularGradient"); }
};

// The foreground style (text, shapes and symbols without a style of their own).
struct ForegroundStyleKey {
  using Value = std::optional<ShapeStyle>;
  static Value defaultValue() { return std::nullopt; }
};
struct TintKey {
  using Value = std::optional<Color>;
  static Value defaultValue() { return std::nullopt; }
};

}  // namespace ui
