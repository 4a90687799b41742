/*
 * Records drawing calls into a display list, under a transform, clip, opacity and blend mode that
 * the context keeps itself. The drawing methods push that state to the list before they add a
 * shape, text or image, so a change between two calls affects the later one alone. Canvas::draw()
 * builds a fresh context for the node's frame size and hands it to the renderer.
 */
#include "platform/ui/Canvas.h"

#include "platform/ui/DisplayList.h"
#include "platform/ui/EffectModifiers.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextEngine.h"
#include "platform/ui/Node.h"
#include "platform/ui/Paint.h"

#include <QPainterPath>

namespace ui {

GraphicsContext::GraphicsContext(DisplayList &list, const EnvironmentValues &env, QSizeF size)
    : blendMode(BlendMode::normal), list_(&list), env_(env), size_(size) {}

// Contexts that draw into one list share its current state. Setting the whole state before drawing
// keeps what a copy or an inner layer left there out of this context's shapes.
void GraphicsContext::applyState() {
  DisplayList::State s;
  s.transform = transform_;
  s.clip = clip_;
  s.opacity = opacity;
  s.mode = compositionOf(blendMode);
  list_->setState(s);
}

void GraphicsContext::fill(const Path &path, const ShapeStyle &style, FillStyle fill) {
  applyState();
  QPainterPath p = path.qt();
  p.setFillRule(fill.evenOdd ? Qt::OddEvenFill : Qt::WindingFill);
  list_->fillPath(p, resolveBrush(style, env_, path.boundingRect()), fill.antialiased);
}

void GraphicsContext::stroke(const Path &path, const ShapeStyle &style, double lineWidth) {
  StrokeStyle s;
  s.lineWidth = lineWidth;
  stroke(path, style, s);
}

void GraphicsContext::stroke(const Path &path, const ShapeStyle &style, const StrokeStyle &stroke) {
  if (stroke.lineWidth <= 0) return;
  applyState();
  list_->strokePath(path.qt(), makePen(resolveBrush(style, env_, path.boundingRect()), stroke));
}

void GraphicsContext::clip(const Path &path, FillStyle fill) {
  // The clip is stored already mapped through the transform of this moment, so a later
  // translateBy() or scaleBy() leaves it where it is.
  QPainterPath p = transform_.map(path.qt());
  p.setFillRule(fill.evenOdd ? Qt::OddEvenFill : Qt::WindingFill);
  clip_ = std::make_shared<const QPainterPath>(clip_ ? clip_->intersected(p) : p);
}

// The new step goes on the left, so points meet it first: translateBy(10, 0) followed by
// scaleBy(2, 2) sends (1, 0) to (12, 0).
void GraphicsContext::translateBy(double x, double y) { transform_ = QTransform::fromTranslate(x, y) * transform_; }
void GraphicsContext::rotate(Angle angle) {
  QTransform r;
  r.rotateRadians(angle.radians);
  transform_ = r * transform_;
}
void GraphicsContext::scaleBy(double x, double y) { transform_ = QTransform::fromScale(x, y) * transform_; }
void GraphicsContext::concatenate(const QTransform &t) { transform_ = t * transform_; }

void GraphicsContext::drawLayer(const std::function<void(GraphicsContext &)> &body) {
  applyState();
  list_->beginLayer(opacity, compositionOf(blendMode));
  // The inner context starts at full opacity and normal blending, because the layer applies this
  // context's values once, to the finished group.
  GraphicsContext inner(*list_, env_, size_);
  inner.transform_ = transform_;
  inner.clip_ = clip_;
  body(inner);
  list_->setState(DisplayList::State{});
  list_->endLayer();
}

void GraphicsContext::draw(const Text &text, QPointF at, UnitPoint anchor) {
  auto spec = text.specFor(env_);
  auto lines = layoutText(*spec, std::nullopt, std::nullopt);
  const QSizeF s = lines->size;
  draw(text, QRectF(at - QPointF(anchor.x * s.width(), anchor.y * s.height()), s));
}

void GraphicsContext::draw(const Text &text, const QRectF &in) {
  applyState();
  auto spec = text.specFor(env_);
  auto lines = layoutText(*spec, in.width(), std::nullopt);
  drawText(*spec, *lines, in, env_, *list_);
}

void GraphicsContext::draw(const Image &image, QPointF at, UnitPoint anchor) {
  const QSizeF s = image.naturalSize(env_);
  draw(image, QRectF(at - QPointF(anchor.x * s.width(), anchor.y * s.height()), s));
}

void GraphicsContext::draw(const Image &image, const QRectF &in) {
  applyState();
  image.drawInto(*list_, in, env_);
}

void Canvas::draw(const Node &node, DisplayList &list) const {
  if (!renderer_) return;
  GraphicsContext g(list, node.env, node.frame.size());
  renderer_(g, node.frame.size());
}

}  // namespace ui
