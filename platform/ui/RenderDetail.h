// What painting shares with the picture kept between frames (RetainedFrame).
// Internal.
#pragma once

#include "platform/ui/HostPrivate.h"
#include "platform/ui/NodeEffect.h"

#include <QRectF>

#include <optional>
#include <unordered_set>
#include <utility>

class QPainter;

namespace ui {

class DisplayList;
class Primitive;

namespace render_detail {

struct PaintContext {
  const ShadowSpec *shadow = nullptr;
  double now = 0;
  const Node *backdrop = nullptr;  // its drawing became the window's clear
  // In window points: drawing wholly outside it is skipped (the rest is clipped).
  const QRectF *cull = nullptr;
  // The kept frame's walk whose figures the nodes carry (Node::drawnWalk), or 0.
  std::uint64_t walk = 0;
};

const Primitive *shownPrimitive(const Node &n);
QSizeF shownSize(const Node &n);
NodeEffect effectOf(const Node &n, const Primitive *prim);
const DisplayList &displayOf(Node &n, const Primitive *prim, QSizeF size);
// A kept frame's walk keeps each subtree's hash and visual bounds on its
// nodes. What follows in the same frame takes them again, and so does the
// next frame in which only animations stepped, except for the subtrees that
// hold a node whose shown values may have moved (`changing`: those and their
// ancestors). Without `changing`, all is found anew and kept.
struct SubtreeMemo {
  std::uint64_t walk = 0;
  const std::unordered_set<Identity> *changing = nullptr;
  bool reuses(const Node &n, std::uint64_t stamp) const { return stamp == walk && changing && !changing->count(n.id); }
};
QRectF visualBounds(Node &n, const SubtreeMemo *memo = nullptr);
// The area a recorded drawing may touch, its falling shadow included.
QRectF drawnArea(const DisplayList &list, const ShadowSpec *shadow);
// Whether painting the node needs its subtree's finished pixels first.
bool isLayered(const NodeEffect &e);
QPainterPath clipPathOf(const NodeEffect &e, QSizeF size);
// Hashes equal for equal drawing: a node's effects, a shadow, and all a
// subtree draws in its own coordinates.
std::uint64_t effectHash(const NodeEffect &e, QSizeF size);
std::uint64_t shadowHash(const ShadowSpec *s);
std::uint64_t subtreeHash(Node &n, const SubtreeMemo *memo = nullptr);
// The opaque fill over the whole viewport that can stand for the clear: its
// node (not drawn again) and colour. An opaque image over the viewport, drawn
// as it is, makes the clear needless: no node and an invalid colour.
std::optional<std::pair<const Node *, QColor>> findBackdrop(Node &root, const QRectF &viewport);
// Where the tooltip shows, in window points, when one does.
std::optional<QRectF> tooltipArea(Host::Impl &impl);
std::optional<QRectF> focusRingArea(Host::Impl &impl);
void paintTrees(QPainter &painter, Host::Impl &impl, const PaintContext &ctx);

}  // namespace render_detail
}  // namespace ui
