// Shapes: a path for a rectangle. A shape is a view too (it takes the space
// it is offered and fills with the foreground style); fill and stroke make
// styled shape views; trim, inset, rotation, offset and scale make new shapes.
//
//   struct Wedge : ui::ShapeOf<Wedge> {
//     ui::Path path(const QRectF &r) const override { ... }
//   };
#pragma once

#include "platform/ui/Path.h"
#include "platform/ui/ShapeStyle.h"
#include "platform/ui/View.h"

#include <memory>
#include <vector>

namespace ui {

enum class LineCap { butt, round, square };
enum class LineJoin { miter, round, bevel };

// Lengths here are in the shape's own units. makePen converts dashes and phase to the multiples of
// the pen width that Qt expects.
struct StrokeStyle {
  double lineWidth = 1;
  LineCap cap = LineCap::butt;
  LineJoin join = LineJoin::miter;
  // Matters for miter joins only, and is halved on the way to Qt.
  double miterLimit = 10;
  // Alternating dash and gap lengths. Empty gives a solid line, and then dashPhase has no effect.
  std::vector<double> dash{};
  double dashPhase = 0;
  bool operator==(const StrokeStyle &) const = default;
};

struct FillStyle {
  // Used for both drawing and hit testing of a filled view, so a hole that is not painted is not
  // hit either.
  bool evenOdd = false;
  bool antialiased = true;
  bool operator==(const FillStyle &) const = default;
};

// The geometry of a shape, independent of how it is drawn.
class Shape {
 public:
  virtual ~Shape() = default;
  // Asked for again at each draw and hit test, so the same rectangle must give the same outline,
  // or clicks would not match what is seen.
  virtual Path path(const QRectF &rect) const = 0;
  // Shapes take what they are offered (10 x 10 when nothing is).
  virtual QSizeF shapeSize(const ProposedSize &p) const { return p.replacingUnspecified(); }
  // The shape drawn inside a rectangle shrunk by `amount` on each side.
  virtual Path insetPath(const QRectF &rect, double amount) const {
    // Each side moves in, so the size drops by twice the amount: 100 wide with an amount of 10
    // leaves 80. A shape whose inset outline is not simply its path in a smaller rectangle
    // overrides this.
    return path(rect.adjusted(amount, amount, -amount, -amount));
  }
  // Appends the values that can be animated, and must not clear what is already there, since
  // wrappers and views put their own values first. The default shape has none.
  virtual void shapeAnimatableData(std::vector<double> &) const {}
  // Builds a copy from values in the order in which shapeAnimatableData wrote them. No length is
  // passed, so an override may read only as many as it wrote. Null means nothing to animate, and
  // wrappers then keep the shape they have.
  virtual std::shared_ptr<const Shape> withShapeAnimatableData(const double *) const { return nullptr; }
  virtual int shapeAnimatableCount() const { return 0; }
};

class AnyShape;
class ShapeView;

// Fill, stroke and shape modifiers of every shape type.
template <class Self>
class ShapeModifiers {
 public:
  // Gives a View, not a shape, so trim, inset and the other shape modifiers have to come before it
  // in a chain.
  View fill(const ShapeStyle &style = ShapeStyle::foreground(), FillStyle fill = {}) const;
  View stroke(const ShapeStyle &style, double lineWidth = 1) const;
  View stroke(const ShapeStyle &style, const StrokeStyle &stroke) const;
  View stroke(double lineWidth) const;
  // A stroke kept inside the shape's frame.
  View strokeBorder(const ShapeStyle &style, double lineWidth = 1) const;
  View strokeBorder(const ShapeStyle &style, const StrokeStyle &stroke) const;

  // The shape modifiers return AnyShape, which has these same modifiers, so they can be chained.
  // Each one wraps the result of those before it: a rotation followed by an offset turns first and
  // then moves.
  AnyShape trim(double from, double to) const;
  AnyShape inset(double amount) const;
  AnyShape rotation(Angle angle, UnitPoint anchor = UnitPoint::center()) const;
  AnyShape offsetShape(double dx, double dy) const;
  AnyShape scale(double sx, double sy, UnitPoint anchor = UnitPoint::center()) const;

 private:
  // The cast holds only if Self itself derives from ShapeModifiers<Self>, as ShapeOf and AnyShape
  // arrange.
  const Self &self_() const { return static_cast<const Self &>(*this); }
};

// Base of shape views: a shape that is also a primitive.
class ShapePrimitive : public Primitive, public Shape {
 public:
  QSizeF sizeThatFits(Node &node, const ProposedSize &p) const override { return shapeSize(p); }
  void draw(const Node &node, DisplayList &list) const override;
  bool containsPoint(const Node &node, QPointF p) const override;
  // Passes the primitive's animation on to the shape, so a custom shape overrides only the shape
  // versions of these methods.
  void animatableData(std::vector<double> &out) const override { shapeAnimatableData(out); }
  std::shared_ptr<const Primitive> withAnimatableData(const double *v) const override;
};

// Gives a custom shape its view and modifier sides. The modifiers copy the shape into shared
// storage, so Self must be copyable.
template <class Self>
class ShapeOf : public ShapePrimitive, public Component<Self>, public ShapeModifiers<Self> {
 public:
  using ShapeModifiers<Self>::fill;
};

// A type-erased shape (also a view).
class AnyShape final : public ShapePrimitive, public Component<AnyShape>, public ShapeModifiers<AnyShape> {
 public:
  // AnyShape itself is excluded so that copying one uses the copy constructor and shares its shape
  // instead of wrapping it once more.
  template <class T>
    requires std::derived_from<T, Shape> && (!std::same_as<T, AnyShape>)
  AnyShape(const T &shape) : shape_(std::make_shared<T>(shape)) {}  // NOLINT: implicit
  // The pointer must not be null, since the methods below use it without a check.
  explicit AnyShape(std::shared_ptr<const Shape> shape) : shape_(std::move(shape)) {}
  Path path(const QRectF &rect) const override { return shape_->path(rect); }
  QSizeF shapeSize(const ProposedSize &p) const override { return shape_->shapeSize(p); }
  // Forwarded rather than left to the default, so that the wrapped shape's own way of insetting is
  // kept.
  Path insetPath(const QRectF &rect, double amount) const override { return shape_->insetPath(rect, amount); }
  void shapeAnimatableData(std::vector<double> &out) const override { shape_->shapeAnimatableData(out); }
  std::shared_ptr<const Shape> withShapeAnimatableData(const double *v) const override;
  const std::shared_ptr<const Shape> &shape() const { return shape_; }
  QString debugName() const override { return QStringLiteral("AnyShape"); }

 private:
  std::shared_ptr<const Shape> shape_;
};

// A shape with a fill or a stroke.
class ShapeView final : public Primitive {
 public:
  // A stroke is centred on the outline and reaches half its width beyond it, while strokeBorder
  // first moves the outline in by that half.
  enum class Mode { fill, stroke, strokeBorder };
  ShapeView(std::shared_ptr<const Shape> shape, Mode mode, ShapeStyle style, StrokeStyle stroke = {}, FillStyle fill = {})
      : shape_(std::move(shape)), mode_(mode), style_(std::move(style)), stroke_(std::move(stroke)), fill_(fill) {}
  // The line width plays no part in layout, so a plain stroke can draw outside the frame it is
  // given.
  QSizeF sizeThatFits(Node &node, const ProposedSize &p) const override { return shape_->shapeSize(p); }
  std::shared_ptr<const Primitive> resolved(const Node &node) const override;
  void draw(const Node &node, DisplayList &list) const override;
  bool containsPoint(const Node &node, QPointF p) const override;
  void animatableData(std::vector<double> &out) const override;
  std::shared_ptr<const Primitive> withAnimatableData(const double *v) const override;
  QString debugName() const override { return QStringLiteral("ShapeView"); }
  // Used by both draw and containsPoint, which keeps the clickable area in line with the border's
  // inset.
  Path outline(const QRectF &rect) const;

 private:
  std::shared_ptr<const Shape> shape_;
  Mode mode_;
  ShapeStyle style_;
  StrokeStyle stroke_;
  FillStyle fill_;
  std::optional<Color::Rgba> solid_;  // the resolved colour, when the style is one
};

namespace detail {
View makeShapeView(std::shared_ptr<const Shape> shape, ShapeView::Mode mode, const ShapeStyle &style,
                   const StrokeStyle &stroke, FillStyle fill);
AnyShape trimShape(std::shared_ptr<const Shape> shape, double from, double to);
AnyShape insetShape(std::shared_ptr<const Shape> shape, double amount);
AnyShape transformShape(std::shared_ptr<const Shape> shape, Angle rotation, QPointF offset, QSizeF scale,
                        UnitPoint anchor);
template <class T>
std::shared_ptr<const Shape> shareShape(const T &shape) {
  // An AnyShape hands over the shape it holds, so chained modifiers don't pile up wrappers. Other
  // types are copied, which lets the result outlive the temporary it was made from.
  if constexpr (std::same_as<T, AnyShape>) return shape.shape();
  else return std::make_shared<T>(shape);
}
}  // namespace detail

template <class Self>
View ShapeModifiers<Self>::fill(const ShapeStyle &style, FillStyle fill) const {
  return detail::makeShapeView(detail::shareShape(self_()), ShapeView::Mode::fill, style, {}, fill);
}
template <class Self>
View ShapeModifiers<Self>::stroke(const ShapeStyle &style, double lineWidth) const {
  // The width-only form fills in a default style, so it gets butt caps, miter joins and no dashes.
  StrokeStyle s;
  s.lineWidth = lineWidth;
  return stroke(style, s);
}
template <class Self>
View ShapeModifiers<Self>::stroke(const ShapeStyle &style, const StrokeStyle &stroke) const {
  return detail::makeShapeView(detail::shareShape(self_()), ShapeView::Mode::stroke, style, stroke, {});
}
template <class Self>
View ShapeModifiers<Self>::stroke(double lineWidth) const {
  return stroke(ShapeStyle::foreground(), lineWidth);
}
template <class Self>
View ShapeModifiers<Self>::strokeBorder(const ShapeStyle &style, double lineWidth) const {
  StrokeStyle s;
  s.lineWidth = lineWidth;
  return strokeBorder(style, s);
}
template <class Self>
View ShapeModifiers<Self>::strokeBorder(const ShapeStyle &style, const StrokeStyle &stroke) const {
  return detail::makeShapeView(detail::shareShape(self_()), ShapeView::Mode::strokeBorder, style, stroke, {});
}
template <class Self>
AnyShape ShapeModifiers<Self>::trim(double from, double to) const {
  return detail::trimShape(detail::shareShape(self_()), from, to);
}
template <class Self>
AnyShape ShapeModifiers<Self>::inset(double amount) const {
  // Stacks with other insets: 3 and then 4 moves the outline in by 7. A negative amount makes it
  // larger.
  return detail::insetShape(detail::shareShape(self_()), amount);
}
template <class Self>
AnyShape ShapeModifiers<Self>::rotation(Angle angle, UnitPoint anchor) const {
  // A scale of 1 leaves the size alone. Rotation, offset and scale share one wrapper type, and
  // each modifier sets the other parts to values that change nothing.
  return detail::transformShape(detail::shareShape(self_()), angle, {}, {1, 1}, anchor);
}
template <class Self>
AnyShape ShapeModifiers<Self>::offsetShape(double dx, double dy) const {
  // The anchor makes no difference here: without rotation or scale, moving to it and back cancels
  // out, leaving only the offset.
  return detail::transformShape(detail::shareShape(self_()), Angle(), {dx, dy}, {1, 1}, UnitPoint::center());
}
template <class Self>
AnyShape ShapeModifiers<Self>::scale(double sx, double sy, UnitPoint anchor) const {
  // The anchor is the point that stays in place: with the default centre the outline grows evenly
  // on both sides, and a negative factor mirrors it there.
  return detail::transformShape(detail::shareShape(self_()), Angle(), {}, {sx, sy}, anchor);
}

}  // namespace ui
