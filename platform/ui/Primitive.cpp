/*
 * Gives primitives their fallback layout, for those that override nothing. A node takes the size
 * of its first active, non-empty child, then centres each active child in its frame. Alignment
 * guides pass through only when there is exactly one child.
 */
#include "platform/ui/Primitive.h"

#include "platform/ui/Node.h"
#include "platform/ui/View.h"

namespace ui {

Primitive::~Primitive() = default;

void Primitive::expand(std::vector<ExpandedChild> &, Identity) const {}

QSizeF Primitive::sizeThatFits(Node &node, const ProposedSize &proposal) const {
  // A node with content takes its content's size; a leaf without a size is empty.
  for (auto &c : node.children) {
    if (!c->isEmptyView() && !c->inactive) return c->measure(proposal);
  }
  return {0, 0};
}

void Primitive::placeChildren(Node &node, const ProposedSize &proposal) const {
  const QSizeF size = node.frame.size();
  for (auto &c : node.children) {
    if (c->inactive) continue;
    const QSizeF s = c->measure(proposal);
    // An overflowing child gets a negative origin and spills equally on both sides: 140 wide in
    // 100 starts at -20.
    c->place(QRectF(QPointF((size.width() - s.width()) / 2, (size.height() - s.height()) / 2), s), proposal);
  }
}

std::optional<double> Primitive::guide(const Node &node, QSizeF size, HorizontalAlignment a) const {
  if (node.children.size() == 1) return node.children[0]->explicitGuide(a, size);
  return std::nullopt;
}

std::optional<double> Primitive::guide(const Node &node, QSizeF size, VerticalAlignment a) const {
  if (node.children.size() == 1) return node.children[0]->explicitGuide(a, size);
  return std::nullopt;
}

// typeid on the dereferenced object yields the derived class's name.
QString Primitive::debugName() const { return detail::demangledName(typeid(*this)); }

}  // namespace ui
