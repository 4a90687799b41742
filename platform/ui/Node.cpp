/*
 * Lays out a tree of nodes and maps the result to window coordinates. A parent measures a child
 * through a small cache, then places it, which fixes its frame and safe area bands before its
 * primitive places the children in turn. Alignment guides come from overrides first, then the
 * primitive, then the alignment's default. The transforms at the end walk up the parent chain,
 * either as drawn in mid-animation or as laid out.
 */
#include "platform/ui/Node.h"

#include "platform/ui/NodeEffect.h"
#include "platform/ui/ScrollState.h"

#include <algorithm>
#include <cmath>

namespace ui {

Node::~Node() = default;

Attachments &Node::attachments() {
  if (!attach) attach = std::make_unique<Attachments>();
  return *attach;
}

namespace node_detail {
double sanitizeLength(double v) {
  // NaN needs its own test because v < 0 is false for it. Infinity passes through here; place()
  // turns an infinite width or height into 0.
  if (std::isnan(v) || v < 0) return 0;
  return v;
}
}  // namespace node_detail

QSizeF Node::measure(const ProposedSize &p) {
  for (int i = 0; i < cacheCount_; ++i) {
    if (cache_[i].proposal == p) return cache_[i].size;
  }
  QSizeF s = prim ? prim->sizeThatFits(*this, p) : QSizeF(0, 0);
  s = QSizeF(node_detail::sanitizeLength(s.width()), node_detail::sanitizeLength(s.height()));
  // The four entries are used as a ring: a fifth distinct proposal overwrites the first one
  // stored.
  cache_[cacheNext_] = {p, s};
  cacheNext_ = (cacheNext_ + 1) % 4;
  if (cacheCount_ < 4) ++cacheCount_;
  return s;
}

void Node::clearMeasurements() {
  // The old entries stay in the array, but lookups stop at cacheCount_, so they can't be found
  // again.
  cacheCount_ = 0;
  cacheNext_ = 0;
}

void Node::clearMeasurementsDeep() {
  clearMeasurements();
  for (auto &c : children) c->clearMeasurementsDeep();
}

void Node::place(QRectF rect, const ProposedSize &p, const EdgeInsets *outside, const EdgeInsets *inside) {
  if (!std::isfinite(rect.width())) rect.setWidth(0);
  if (!std::isfinite(rect.height())) rect.setHeight(0);
  if (!std::isfinite(rect.x())) rect.moveLeft(0);
  if (!std::isfinite(rect.y())) rect.moveTop(0);
  EdgeInsets newOutside = safeOutside, newInside = safeInside;
  if (outside || inside) {
    // Giving just one of the two bands sets the other to zero; it is not taken from the parent.
    newOutside = outside ? *outside : EdgeInsets();
    newInside = inside ? *inside : EdgeInsets();
  } else if (parent) {
    // The unsafe band reaches a child only across the parent's edges it touches.
    const QSizeF ps = parent->frame.size();
    const double eps = 0.5;
    const EdgeInsets &po = parent->safeOutside;
    const EdgeInsets &pi = parent->safeInside;
    newOutside = EdgeInsets(rect.top() <= eps ? po.top : 0, rect.left() <= eps ? po.leading : 0,
                            rect.bottom() >= ps.height() - eps ? po.bottom : 0,
                            rect.right() >= ps.width() - eps ? po.trailing : 0);
    // What is left of the parent's inner band after the gap to the child, at most the child's own
    // size. With a top band of 50, a child at y 20 gets 30 and one at y 60 gets 0.
    newInside = EdgeInsets(std::clamp(pi.top - rect.top(), 0.0, rect.height()),
                           std::clamp(pi.leading - rect.left(), 0.0, rect.width()),
                           std::clamp(pi.bottom - (ps.height() - rect.bottom()), 0.0, rect.height()),
                           std::clamp(pi.trailing - (ps.width() - rect.right()), 0.0, rect.width()));
  }
  // A kept subtree placed as before is still laid out (its bands grown already).
  if (layoutKept && placed && rect == placedRect && p == proposal && ignoresSafeArea.empty() &&
      newOutside == safeOutside && newInside == safeInside)
    return;
  // Everything below is stored before placeChildren runs, since children placed without bands of
  // their own read this node's frame and bands.
  placedRect = rect;
  frame = rect;
  proposal = p;
  placed = true;
  safeOutside = newOutside;
  safeInside = newInside;
  ProposedSize childProposal = p;
  if (!ignoresSafeArea.empty()) {
    // Each ignored edge with an outside band moves the frame out over it, and the band then counts
    // as inside. A rect at y 50, 700 high, with a top band of 50 becomes a frame at y 0, 750 high,
    // and the children are proposed that larger size.
    EdgeInsets grow;
    for (Edge e : {Edge::top, Edge::leading, Edge::bottom, Edge::trailing}) {
      if (ignoresSafeArea.contains(e) && safeOutside[e] > 0) {
        grow[e] = safeOutside[e];
        safeInside[e] += safeOutside[e];
        safeOutside[e] = 0;
      }
    }
    if (grow != EdgeInsets()) {
      frame = QRectF(rect.x() - grow.leading, rect.y() - grow.top, rect.width() + grow.horizontal(),
                     rect.height() + grow.vertical());
      childProposal = ProposedSize::of(frame.size());
    }
  }
  if (prim) prim->placeChildren(*this, childProposal);
}

std::optional<double> Node::explicitGuide(HorizontalAlignment a, QSizeF size) const {
  return explicitGuide(a, size, attach ? attach->guides.size() : 0);
}

std::optional<double> Node::explicitGuide(VerticalAlignment a, QSizeF size) const {
  return explicitGuide(a, size, attach ? attach->guides.size() : 0);
}

std::optional<double> Node::explicitGuide(HorizontalAlignment a, QSizeF size, size_t limit) const {
  if (attach) {
    // Searches backwards from limit, so the override added last wins. A lookup with limit 2 sees
    // only overrides 0 and 1, which lets the closure at index 2 ask for the earlier value without
    // calling itself.
    for (size_t i = std::min(limit, attach->guides.size()); i-- > 0;) {
      const auto &g = attach->guides[i];
      if (g.horizontal && g.id == a.id) return g.compute(size, *this);
    }
  }
  return prim ? prim->guide(*this, size, a) : std::nullopt;
}

std::optional<double> Node::explicitGuide(VerticalAlignment a, QSizeF size, size_t limit) const {
  if (attach) {
    for (size_t i = std::min(limit, attach->guides.size()); i-- > 0;) {
      const auto &g = attach->guides[i];
      if (!g.horizontal && g.id == a.id) return g.compute(size, *this);
    }
  }
  return prim ? prim->guide(*this, size, a) : std::nullopt;
}

double Node::guide(HorizontalAlignment a, QSizeF size) const {
  if (auto v = explicitGuide(a, size)) return *v;
  return a.defaultValue(size.width());
}

double Node::guide(VerticalAlignment a, QSizeF size) const {
  if (auto v = explicitGuide(a, size)) return *v;
  return a.defaultValue(size.height());
}

std::vector<Node *> Node::layoutChildren() const {
  std::vector<Node *> out;
  out.reserve(children.size());
  for (auto &c : children) {
    if (!c->isEmptyView() && !c->inactive) out.push_back(c.get());
  }
  return out;
}

namespace {

// Local -> parent, as drawn now (animated frames and drawing values) or as laid out.
QTransform transformToParent(const Node &n, bool shown) {
  QTransform t;
  const Persistent *ps = n.persistent.get();
  QPointF origin = n.frame.topLeft();
  if (shown && ps && ps->frameTrack) origin = ps->shownFrame.topLeft();
  t.translate(origin.x(), origin.y());
  const Primitive *prim = (shown && ps && ps->valueTrack && ps->shownPrim) ? ps->shownPrim.get() : n.prim.get();
  if (prim && prim->hasEffect()) {
    NodeEffect e;
    prim->effect(n, e);
    // Qt applies the left factor first: the effect acts in the node's own coordinates, then the
    // result moves to its origin in the parent.
    t = e.transform * t;
  }
  const Node *parent = n.parent;
  // The parent's content offset shifts the child the other way: at y 300 with an offset of 120 it
  // lands at y 180. Pinned nodes skip this.
  if (!n.pinned && parent && parent->prim && parent->prim->hasEffect()) {
    NodeEffect pe;
    parent->prim->effect(*parent, pe);
    QPointF offset = pe.contentOffset;
    // Laid out, a scroll view's content sits where its scroll comes to rest.
    if (!shown && parent->persistent)
      if (const ScrollState *st = parent->persistent->findExtra<ScrollState>()) offset = st->offset;
    if (!offset.isNull()) t *= QTransform::fromTranslate(-offset.x(), -offset.y());
  }
  return t;
}

}  // namespace

QTransform Node::localTransform() const { return transformToParent(*this, true); }

QTransform Node::globalTransform() const {
  QTransform t;
  // Goes from this node outwards, so each parent's transform applies after those of the nodes
  // inside it.
  for (const Node *n = this; n; n = n->parent) t *= n->localTransform();
  return t;
}

QRectF Node::globalFrame() const {
  // The size has to come from the same animated frame that localTransform() takes the origin from.
  QSizeF s = (persistent && persistent->frameTrack) ? persistent->shownFrame.size() : frame.size();
  return globalTransform().mapRect(QRectF(QPointF(0, 0), s));
}

QRectF Node::laidOutFrame() const {
  QTransform t;
  for (const Node *n = this; n; n = n->parent) t *= transformToParent(*n, false);
  return t.mapRect(QRectF(QPointF(0, 0), frame.size()));
}

}  // namespace ui
