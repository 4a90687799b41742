// Hit testing and input routing.
#include "platform/ui/HostPrivate.h"
#include "platform/ui/NodeEffect.h"

namespace ui {

namespace input_detail {

// Innermost first: the nodes under a window point whose bounds contain it.
void nodesAt(Node &n, QPointF windowPos, std::vector<Node *> &out) {
  if (n.inactive) return;
  const QTransform toLocal = n.globalTransform().inverted();
  const QPointF local = toLocal.map(windowPos);
  const bool inside = n.bounds().contains(local);
  bool clips = false;
  if (n.prim && n.prim->hasEffect()) {
    NodeEffect e;
    n.prim->effect(n, e);
    clips = e.clipToBounds || e.clipShape;
  }
  if (clips && !inside) return;
  for (auto it = n.children.rbegin(); it != n.children.rend(); ++it) nodesAt(**it, windowPos, out);
  if (inside) out.push_back(&n);
}

}  // namespace input_detail

void Host::wheel(QPointF pos, QPointF delta, int, bool ended) {
  std::vector<Node *> under;
  for (auto it = d_->layers.rbegin(); it != d_->layers.rend(); ++it) {
    if (it->root) input_detail::nodesAt(*it->root, pos, under);
    if (!under.empty() && it->modal) break;
  }
  if (under.empty() && d_->root) input_detail::nodesAt(*d_->root, pos, under);
  for (Node *n : under) {
    if (n->prim && n->prim->wheel(*n, delta, ended)) return;
  }
}

}  // namespace ui
