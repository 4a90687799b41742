// Immediate-mode drawing inside a view: the renderer gets a graphics context
// and the canvas size, and is called again whenever the view is rebuilt or
// resized. A context is a value: a copy has its own transform, clip and opacity.
//
//   ui::Canvas([](ui::GraphicsContext &g, QSizeF size) {
//     g.fill(ui::Path::ellipse({{0, 0}, size}), ui::Color::red());
//   })
#pragma once

#include "platform/ui/Path.h"
#include "platform/ui/Shape.h"
#include "platform/ui/ShapeStyle.h"
#include "platform/ui/View.h"

#include <QTransform>

#include <functional>
#include <memory>

class QPainterPath;

namespace ui {

class Text;
class Image;
enum class BlendMode;

class GraphicsContext {
 public:
  GraphicsContext(DisplayList &list, const EnvironmentValues &env, QSizeF size);

  void fill(const Path &path, const ShapeStyle &style, FillStyle fill = {});
  void stroke(const Path &path, const ShapeStyle &style, double lineWidth = 1);
  void stroke(const Path &path, const ShapeStyle &style, const StrokeStyle &stroke);
  // Later drawing is limited to the path (intersected with any earlier clip).
  void clip(const Path &path, FillStyle fill = {});

  void translateBy(double x, double y);
  void rotate(Angle angle);
  void scaleBy(double x, double y);
  void concatenate(const QTransform &t);
  QTransform transform() const { return transform_; }
  void setTransform(const QTransform &t) { transform_ = t; }

  double opacity = 1;
  BlendMode blendMode;

  // Text and images at a point, placed by an anchor of their own bounds.
  void draw(const Text &text, QPointF at, UnitPoint anchor = UnitPoint::center());
  void draw(const Text &text, const QRectF &in);
  void draw(const Image &image, QPointF at, UnitPoint anchor = UnitPoint::center());
  void draw(const Image &image, const QRectF &in);
  // Draws into a group that lands with this context's opacity and blend mode as a whole.
  void drawLayer(const std::function<void(GraphicsContext &)> &body);

  const EnvironmentValues &environment() const { return env_; }
  QSizeF size() const { return size_; }
  DisplayList &displayList() { return *list_; }
  void applyState();

 private:
  DisplayList *list_;
  EnvironmentValues env_;
  QSizeF size_;
  QTransform transform_;
  std::shared_ptr<const QPainterPath> clip_;
};

class Canvas final : public Primitive, public Component<Canvas> {
 public:
  using Renderer = std::function<void(GraphicsContext &, QSizeF)>;
  explicit Canvas(Renderer renderer) : renderer_(std::move(renderer)) {}
  QSizeF sizeThatFits(Node &node, const ProposedSize &p) const override { return p.replacingUnspecified(); }
  void draw(const Node &node, DisplayList &list) const override;
  bool containsPoint(const Node &node, QPointF p) const override { return false; }
  QString debugName() const override { return QStringLiteral("Canvas"); }

 private:
  Renderer renderer_;
};

}  // namespace ui
