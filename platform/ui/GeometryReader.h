// A view whose content is built from the space it is given. It takes all the
// space offered and places its content at its top-leading corner.
#pragma once

#include "platform/ui/View.h"

#include <QRectF>

#include <functional>

namespace ui {

class GeometryProxy {
 public:
  GeometryProxy() = default;
  GeometryProxy(QSizeF size, EdgeInsets safe, const Node *node) : size_(size), safe_(safe), node_(node) {}
  QSizeF size() const { return size_; }
  EdgeInsets safeAreaInsets() const { return safe_; }
  // This view's frame in a coordinate space (the window, itself, or a named ancestor).
  QRectF frame(CoordinateSpace space = CoordinateSpace::global()) const;

 private:
  QSizeF size_;
  EdgeInsets safe_;
  const Node *node_ = nullptr;
};

class GeometryReader final : public Primitive, public Component<GeometryReader> {
 public:
  explicit GeometryReader(std::function<View(const GeometryProxy &)> content) : content_(std::move(content)) {}
  QSizeF sizeThatFits(Node &node, const ProposedSize &p) const override;
  void placeChildren(Node &node, const ProposedSize &p) const override;
  QString debugName() const override { return QStringLiteral("GeometryReader"); }

 private:
  std::function<View(const GeometryProxy &)> content_;
};

// The frame of `node` in a coordinate space (used by proxies and gestures).
QRectF frameIn(const Node &node, const CoordinateSpace &space);
QTransform transformIn(const Node &node, const CoordinateSpace &space);

namespace detail {
View makeCoordinateSpace(View content, QString name);
}

}  // namespace ui
