/*
 * Turns shape geometry into drawing, hit testing and animation. Trim, inset and transform wrap a
 * base shape and rework its outline, so they can be nested in any order. Styled views first
 * resolve their style against the node's environment, then draw with the resolved colour or a
 * brush. Animation flattens a shape into a list of doubles and rebuilds it from such a list, so
 * the writing and reading methods of a type must agree on order and count. The outlines of some
 * built-in shapes come last.
 */
#include "platform/ui/Shape.h"

#include "platform/ui/DisplayList.h"
#include "platform/ui/Node.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Shapes.h"

#include <QPainterPath>
#include <QPen>
#include <QTransform>

#include <cmath>

namespace ui {

namespace shape_detail {

// Trims after the base has made its outline, so an inset moves the whole outline first and the
// trim then cuts the moved one.
class TrimmedShape final : public Shape {
 public:
  TrimmedShape(std::shared_ptr<const Shape> base, double from, double to) : base_(std::move(base)), from_(from), to_(to) {}
  Path path(const QRectF &r) const override { return base_->path(r).trimmed(from_, to_); }
  QSizeF shapeSize(const ProposedSize &p) const override { return base_->shapeSize(p); }
  Path insetPath(const QRectF &r, double amount) const override {
    return base_->insetPath(r, amount).trimmed(from_, to_);
  }
  // A wrapper writes its own values first and its base's after them. The reader below therefore
  // hands the base a pointer past its own two.
  void shapeAnimatableData(std::vector<double> &out) const override {
    out.push_back(from_);
    out.push_back(to_);
    base_->shapeAnimatableData(out);
  }
  std::shared_ptr<const Shape> withShapeAnimatableData(const double *v) const override {
    // Null means the base has nothing to animate, so the present base is shared unchanged.
    auto base = base_->withShapeAnimatableData(v + 2);
    return std::make_shared<TrimmedShape>(base ? base : base_, v[0], v[1]);
  }

 private:
  std::shared_ptr<const Shape> base_;
  double from_, to_;
};

class InsetShape final : public Shape {
 public:
  InsetShape(std::shared_ptr<const Shape> base, double amount) : base_(std::move(base)), amount_(amount) {}
  Path path(const QRectF &r) const override { return base_->insetPath(r, amount_); }
  QSizeF shapeSize(const ProposedSize &p) const override { return base_->shapeSize(p); }
  // Insets add up: a shape inset by 3 and given a border 4 wide asks its base for 3 + 2 = 5.
  Path insetPath(const QRectF &r, double amount) const override { return base_->insetPath(r, amount_ + amount); }
  void shapeAnimatableData(std::vector<double> &out) const override {
    out.push_back(amount_);
    base_->shapeAnimatableData(out);
  }
  std::shared_ptr<const Shape> withShapeAnimatableData(const double *v) const override {
    auto base = base_->withShapeAnimatableData(v + 1);
    return std::make_shared<InsetShape>(base ? base : base_, v[0]);
  }

 private:
  std::shared_ptr<const Shape> base_;
  double amount_;
};

class TransformedShape final : public Shape {
 public:
  TransformedShape(std::shared_ptr<const Shape> base, Angle rotation, QPointF offset, QSizeF scale, UnitPoint anchor)
      : base_(std::move(base)), rotation_(rotation), offset_(offset), scale_(scale), anchor_(anchor) {}
  // Qt applies the last call to a point first: the anchor moves to the origin, then scale,
  // rotation, and the way back plus the offset. With anchor (50, 50), scale 2, no rotation and
  // offset (10, 0), the point (60, 50) becomes (10, 0), then (20, 0), then (80, 50).
  QTransform transform(const QRectF &r) const {
    const QPointF a = anchor_.in(r);
    QTransform t;
    t.translate(a.x() + offset_.x(), a.y() + offset_.y());
    t.rotateRadians(rotation_.radians);
    t.scale(scale_.width(), scale_.height());
    t.translate(-a.x(), -a.y());
    return t;
  }
  Path path(const QRectF &r) const override { return base_->path(r).transformed(transform(r)); }
  // Layout sees the size of the untransformed base, so a moved, turned or enlarged outline can
  // reach outside the frame.
  QSizeF shapeSize(const ProposedSize &p) const override { return base_->shapeSize(p); }
  Path insetPath(const QRectF &r, double amount) const override {
    // The transform is taken from the full rectangle, so the anchor stays put whatever the inset.
    // The inset comes before the scale: 3 at scale 2 shows as 6.
    return base_->insetPath(r, amount).transformed(transform(r));
  }
  void shapeAnimatableData(std::vector<double> &out) const override {
    // Five values, matched by v[0] to v[4] below and the step of 5 to the base's values. The
    // anchor is not animated and is carried over as it is.
    out.insert(out.end(), {rotation_.radians, offset_.x(), offset_.y(), scale_.width(), scale_.height()});
    base_->shapeAnimatableData(out);
  }
  std::shared_ptr<const Shape> withShapeAnimatableData(const double *v) const override {
    auto base = base_->withShapeAnimatableData(v + 5);
    return std::make_shared<TransformedShape>(base ? base : base_, Angle::ofRadians(v[0]), QPointF(v[1], v[2]),
                                              QSizeF(v[3], v[4]), anchor_);
  }

 private:
  std::shared_ptr<const Shape> base_;
  Angle rotation_;
  QPointF offset_;
  QSizeF scale_;
  UnitPoint anchor_;
};

}  // namespace shape_detail

void ShapePrimitive::draw(const Node &node, DisplayList &list) const {
  // Drawing and hit testing use the node's own coordinates, with the origin at its top left
  // corner.
  const QRectF r(QPointF(0, 0), node.frame.size());
  list.fillPath(path(r).qt(), resolveBrush(ShapeStyle::foreground(), node.env, r));
}

bool ShapePrimitive::containsPoint(const Node &node, QPointF p) const {
  return path(QRectF(QPointF(0, 0), node.frame.size())).contains(p);
}

std::shared_ptr<const Primitive> ShapePrimitive::withAnimatableData(const double *v) const {
  auto s = withShapeAnimatableData(v);
  // Null tells the caller that this shape has no animated form. Otherwise the new shape is wrapped
  // in AnyShape to make it a primitive again.
  if (!s) return nullptr;
  return std::make_shared<AnyShape>(s);
}

std::shared_ptr<const Shape> AnyShape::withShapeAnimatableData(const double *v) const {
  return shape_->withShapeAnimatableData(v);
}

namespace shape_detail {
Qt::PenCapStyle qtCap(LineCap c) {
  return c == LineCap::round ? Qt::RoundCap : c == LineCap::square ? Qt::SquareCap : Qt::FlatCap;
}
Qt::PenJoinStyle qtJoin(LineJoin j) {
  return j == LineJoin::round ? Qt::RoundJoin : j == LineJoin::bevel ? Qt::BevelJoin : Qt::MiterJoin;
}

}  // namespace shape_detail

QPen makePen(const QBrush &brush, const StrokeStyle &s) {
  QPen pen(brush, s.lineWidth, Qt::SolidLine, shape_detail::qtCap(s.cap), shape_detail::qtJoin(s.join));
  // Qt measures a miter from the join outwards in pen widths, half of the full miter length, so
  // the default limit of 10 becomes 5.
  pen.setMiterLimit(s.miterLimit / 2);
  if (!s.dash.empty() && s.lineWidth > 0) {
    QVector<qreal> pattern;
    // Qt counts dashes in pen widths: a dash of {6, 4} at width 2 becomes {3, 2}. The lower bound
    // keeps a zero entry from becoming an empty dash, and the width check above keeps the division
    // valid.
    for (double d : s.dash) pattern << std::max(1e-3, d / s.lineWidth);
    // Qt needs pairs of dash and gap, so an odd pattern is repeated once: {3} becomes {3, 3}.
    if (pattern.size() % 2) pattern << pattern;
    pen.setDashPattern(pattern);
    pen.setDashOffset(s.dashPhase / s.lineWidth);
  }
  return pen;
}


// --- ShapeView

std::shared_ptr<const Primitive> ShapeView::resolved(const Node &node) const {
  // Works on a copy, since primitives are shared as const.
  auto out = std::make_shared<ShapeView>(*this);
  if (style_.kind() != ShapeStyle::Kind::linear && style_.kind() != ShapeStyle::Kind::radial &&
      style_.kind() != ShapeStyle::Kind::angular) {
    // A plain colour is looked up now so that animation can blend its components. It stays empty
    // when the style doesn't come down to one colour.
    out->solid_ = solidColor(style_, node.env);
    if (!out->solid_) {
      // A gradient foreground style: keep it with the view.
      const auto fg = node.env.get<ForegroundStyleKey>();
      // The opacity set on this view's style is carried over to the gradient that replaces it.
      if (fg) out->style_ = fg->opacity(style_.opacityFactor());
    }
  }
  return out;
}

Path ShapeView::outline(const QRectF &r) const {
  // A stroke is centred on its path, so moving the path in by half the width puts the outer edge
  // on the frame. For a rectangle 100 wide and a width of 4, the path runs from 2 to 98 and the
  // stroke covers 0 to 100.
  if (mode_ == Mode::strokeBorder) return shape_->insetPath(r, stroke_.lineWidth / 2);
  return shape_->path(r);
}

void ShapeView::draw(const Node &node, DisplayList &list) const {
  const QRectF r(QPointF(0, 0), node.frame.size());
  const Path p = outline(r);
  if (p.isEmpty()) return;
  // The resolved colour wins over the style, because during an animation it holds the value in
  // between.
  const QBrush brush = solid_ ? QBrush(toQColor(*solid_)) : resolveBrush(style_, node.env, r);
  if (mode_ == Mode::fill) {
    QPainterPath path = p.qt();
    path.setFillRule(fill_.evenOdd ? Qt::OddEvenFill : Qt::WindingFill);
    // Added to the list before the fill so that the fill lies over the blurred backdrop.
    if (style_.kind() == ShapeStyle::Kind::material) list.fillBackdrop(path, materialBlurSigma(style_.materialKind()));
    list.fillPath(path, brush, fill_.antialiased);
  } else if (stroke_.lineWidth > 0) {
    list.strokePath(p.qt(), makePen(brush, stroke_));
  }
}

bool ShapeView::containsPoint(const Node &node, QPointF p) const {
  const QRectF r(QPointF(0, 0), node.frame.size());
  if (mode_ == Mode::fill) return outline(r).contains(p, fill_.evenOdd);
  // Only the stroked band is hit, so a point inside a hollow outline misses.
  return outline(r).strokedPath(stroke_).contains(p);
}

void ShapeView::animatableData(std::vector<double> &out) const {
  if (solid_) out.insert(out.end(), {solid_->r, solid_->g, solid_->b, solid_->a});
  else out.insert(out.end(), {0, 0, 0, 0});
  out.push_back(stroke_.lineWidth);
  shape_->shapeAnimatableData(out);
}

std::shared_ptr<const Primitive> ShapeView::withAnimatableData(const double *v) const {
  auto out = std::make_shared<ShapeView>(*this);
  // Interpolation can overshoot its ends, so alpha is kept within 0 to 1 and the width below at 0
  // or more. Without a colour the first four values are ignored.
  if (solid_) out->solid_ = Color::Rgba{v[0], v[1], v[2], std::clamp(v[3], 0.0, 1.0)};
  out->stroke_.lineWidth = std::max(0.0, v[4]);
  if (auto s = shape_->withShapeAnimatableData(v + 5)) out->shape_ = s;
  return out;
}

namespace detail {

View makeShapeView(std::shared_ptr<const Shape> shape, ShapeView::Mode mode, const ShapeStyle &style,
                   const StrokeStyle &stroke, FillStyle fill) {
  return View(std::make_shared<ShapeView>(std::move(shape), mode, style, stroke, fill));
}
AnyShape trimShape(std::shared_ptr<const Shape> shape, double from, double to) {
  return AnyShape(std::make_shared<shape_detail::TrimmedShape>(std::move(shape), from, to));
}
AnyShape insetShape(std::shared_ptr<const Shape> shape, double amount) {
  return AnyShape(std::make_shared<shape_detail::InsetShape>(std::move(shape), amount));
}
AnyShape transformShape(std::shared_ptr<const Shape> shape, Angle rotation, QPointF offset, QSizeF scale,
                        UnitPoint anchor) {
  return AnyShape(std::make_shared<shape_detail::TransformedShape>(std::move(shape), rotation, offset, scale, anchor));
}

}  // namespace detail

// --- built-in shapes

Path Circle::path(const QRectF &r) const {
  // The largest circle that fits, centred: in 100 x 60 the diameter is 60 and the circle starts at
  // x = 20.
  const double d = std::min(r.width(), r.height());
  return Path::ellipse(QRectF(r.center().x() - d / 2, r.center().y() - d / 2, d, d));
}

Path Capsule::path(const QRectF &r) const {
  return Path::roundedRect(r, std::min(r.width(), r.height()) / 2, RoundedCornerStyle::circular);
}

Path UnevenRoundedRectangle::path(const QRectF &r) const {
  // No radius may exceed half the shorter side, so two corners never overlap on one edge. In 100 x
  // 40 the limit is 20, and a radius of 30 becomes 20.
  const double limit = std::min(r.width(), r.height()) / 2;
  auto c = [limit](double v) { return std::clamp(v, 0.0, limit); };
  const double tl = c(tl_), bl = c(bl_), br = c(br_), tr = c(tr_);
  QPainterPath p;
  p.moveTo(r.left() + tl, r.top());
  p.lineTo(r.right() - tr, r.top());
  // Runs clockwise from the top edge. Qt's angles grow anticlockwise from three o'clock, so each
  // corner starts at its first edge and sweeps by -90. A zero radius skips the arc and leaves the
  // two edges meeting in a sharp corner.
  if (tr > 0) p.arcTo(QRectF(r.right() - 2 * tr, r.top(), 2 * tr, 2 * tr), 90, -90);
  p.lineTo(r.right(), r.bottom() - br);
  if (br > 0) p.arcTo(QRectF(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
  p.lineTo(r.left() + bl, r.bottom());
  if (bl > 0) p.arcTo(QRectF(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
  p.lineTo(r.left(), r.top() + tl);
  if (tl > 0) p.arcTo(QRectF(r.left(), r.top(), 2 * tl, 2 * tl), 180, -90);
  p.closeSubpath();
  return Path(p);
}

}  // namespace ui
