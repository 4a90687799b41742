// The built-in shapes, and a shape made from a path function.
#pragma once

#include "platform/ui/Shape.h"

#include <functional>

namespace ui {

class Rectangle final : public ShapeOf<Rectangle> {
 public:
  Path path(const QRectF &r) const override { return Path(r); }
  QString debugName() const override { return QStringLiteral("Rectangle"); }
};

class RoundedRectangle final : public ShapeOf<RoundedRectangle> {
 public:
  explicit RoundedRectangle(double cornerRadius, RoundedCornerStyle style = RoundedCornerStyle::continuous)
      : corner_(cornerRadius, cornerRadius), style_(style) {}
  RoundedRectangle(QSizeF cornerSize, RoundedCornerStyle style = RoundedCornerStyle::continuous)
      : corner_(cornerSize), style_(style) {}
  Path path(const QRectF &r) const override { return Path::roundedRect(r, corner_, style_); }
  // A radius of 10 inset by 4 becomes 6, and an inset beyond the radius gives square corners
  // instead of a negative size. A negative amount grows both the rectangle and the radius.
  Path insetPath(const QRectF &r, double amount) const override {
    // An inset rounded rectangle keeps concentric corners.
    const QSizeF c(std::max(0.0, corner_.width() - amount), std::max(0.0, corner_.height() - amount));
    return Path::roundedRect(r.adjusted(amount, amount, -amount, -amount), c, style_);
  }
  // Appends width, then height; withShapeAnimatableData reads v[0] and v[1] in that same order, so
  // the two have to change together.
  void shapeAnimatableData(std::vector<double> &out) const override {
    out.push_back(corner_.width());
    out.push_back(corner_.height());
  }
  // Needs at least two values at v. Returns a new shape and leaves this one untouched; the corner
  // style is carried over, not animated.
  std::shared_ptr<const Shape> withShapeAnimatableData(const double *v) const override {
    return std::make_shared<RoundedRectangle>(QSizeF(v[0], v[1]), style_);
  }
  QString debugName() const override { return QStringLiteral("RoundedRectangle"); }

 private:
  QSizeF corner_;
  RoundedCornerStyle style_;
};

// Corners rounded separately (top-leading, bottom-leading, bottom-trailing, top-trailing).
class UnevenRoundedRectangle final : public ShapeOf<UnevenRoundedRectangle> {
 public:
  // All four radii are doubles, so arguments passed in the wrong order still compile.
  UnevenRoundedRectangle(double topLeading, double bottomLeading, double bottomTrailing, double topTrailing)
      : tl_(topLeading), bl_(bottomLeading), br_(bottomTrailing), tr_(topTrailing) {}
  Path path(const QRectF &r) const override;
  QString debugName() const override { return QStringLiteral("UnevenRoundedRectangle"); }

 private:
  double tl_, bl_, br_, tr_;
};

// The largest circle centred in the frame.
class Circle final : public ShapeOf<Circle> {
 public:
  Path path(const QRectF &r) const override;
  QString debugName() const override { return QStringLiteral("Circle"); }
};

class Ellipse final : public ShapeOf<Ellipse> {
 public:
  // Stretches to the whole rectangle, where Circle keeps equal axes.
  Path path(const QRectF &r) const override { return Path::ellipse(r); }
  QString debugName() const override { return QStringLiteral("Ellipse"); }
};

// A rounded rectangle whose corner radius is half its shorter side.
class Capsule final : public ShapeOf<Capsule> {
 public:
  // Defaults to circular corners, unlike RoundedRectangle, whose default is continuous.
  explicit Capsule(RoundedCornerStyle style = RoundedCornerStyle::circular) : style_(style) {}
  Path path(const QRectF &r) const override;
  QString debugName() const override { return QStringLiteral("Capsule"); }

 private:
  RoundedCornerStyle style_;
};

// A shape from a function of the frame.
class PathShape final : public ShapeOf<PathShape> {
 public:
  // The function runs on each path() call, so its cost recurs. It must not be empty: calling an
  // empty std::function throws.
  explicit PathShape(std::function<Path(const QRectF &)> make) : make_(std::move(make)) {}
  // Returns the captured copy whatever rectangle is passed, so a fixed path neither moves nor
  // scales with its frame.
  explicit PathShape(Path fixed) : make_([fixed](const QRectF &) { return fixed; }) {}
  Path path(const QRectF &r) const override { return make_(r); }
  QString debugName() const override { return QStringLiteral("Path"); }

 private:
  std::function<Path(const QRectF &)> make_;
};

}  // namespace ui
