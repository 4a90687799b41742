/*
 * Gives a view's content the size it was laid out in, and maps node frames between coordinate
 * spaces. Placing the reader builds its content from a proxy over the node, then measures and
 * places it within the same pass. The proxy's frame queries go through frameIn and transformIn,
 * which find a named space by walking up the ancestors.
 */
#include "platform/ui/GeometryReader.h"

#include "platform/ui/HostPrivate.h"
#include "platform/ui/Modifier.h"

#include <cmath>

namespace ui {

namespace geometry_reader_detail {

class CoordinateSpaceModifier final : public detail::Modifier<CoordinateSpaceModifier, detail::TransparentModifier> {
 public:
  CoordinateSpaceModifier(View content, QString name) : Modifier(std::move(content)), name_(std::move(name)) {}
  void attachTo(Node &node) const override { node.attachments().coordinateSpace = name_; }

 private:
  QString name_;
};

}  // namespace geometry_reader_detail

QTransform transformIn(const Node &node, const CoordinateSpace &space) {
  if (space.kind == CoordinateSpace::Kind::local) return {};
  const QTransform global = node.globalTransform();
  if (space.kind == CoordinateSpace::Kind::global) return global;
  // The search starts at the parent, so a name set on the node itself is not matched, and the
  // nearest ancestor wins.
  for (const Node *n = node.parent; n; n = n->parent) {
    if (n->attach && n->attach->coordinateSpace == space.name) {
      // Node to window, then window to ancestor: with plain offsets, a node at (50, 80) under an
      // ancestor at (20, 30) gives (30, 50).
      return global * n->globalTransform().inverted();
    }
  }
  return global;
}

QRectF frameIn(const Node &node, const CoordinateSpace &space) {
  return transformIn(node, space).mapRect(QRectF(QPointF(0, 0), node.frame.size()));
}

QRectF GeometryProxy::frame(CoordinateSpace space) const {
  if (!node_) return QRectF(QPointF(0, 0), size_);
  return frameIn(*node_, space);
}

QSizeF GeometryReader::sizeThatFits(Node &, const ProposedSize &p) const {
  // Takes everything offered; with nothing offered, the original's 10 x 10.
  return p.replacingUnspecified(QSizeF(10, 10));
}

void GeometryReader::placeChildren(Node &node, const ProposedSize &) const {
  auto &impl = hostOf(node);
  const QSizeF size = node.frame.size();
  // Built again whenever it is placed: the content depends on the size.
  for (auto &c : node.children) impl.release(*c);
  // Must follow the release above, which takes the nodes out of the index and pools their
  // persistent state for the rebuilt nodes to adopt.
  node.children.clear();
  Builder builder(*impl.self);
  const std::optional<Axis> none;
  builder.child(node, View(content_(GeometryProxy(size, node.safeInside, &node))), Builder::slotOf(node.id, 0),
                &none);
  const ProposedSize p = ProposedSize::of(size);
  for (auto &c : node.children) {
    const QSizeF s = c->measure(p);
    c->place(QRectF(QPointF(0, 0), s), p);
  }
}

namespace detail {
View makeCoordinateSpace(View content, QString name) {
  return View(std::make_shared<geometry_reader_detail::CoordinateSpaceModifier>(std::move(content), std::move(name)));
}
}  // namespace detail

}  // namespace ui
