// The picture kept between frames. Each frame lists what the trees draw as
// items (one per recorded drawing, one per subtree painted through a layer),
// each with a hash of its drawing, its place and what it is drawn under, and
// compares them with the last frame's: the region to repaint is where items
// appeared, left, changed, moved or swapped order. A scroll view whose offset
// moved by whole pixels moves the pixels it shows; its content is then
// compared by its place in the content, and what it did not move (drawn over
// or under it, other than the window's clear) is repainted where it lies.
#include "platform/ui/Clock.h"
#include "platform/ui/DisplayList.h"
#include "platform/ui/HostRender.h"
#include "platform/ui/InlineFills.h"
#include "platform/ui/RenderDetail.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Shape.h"
#include "platform/ui/WindowImage.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace ui {

using namespace render_detail;

namespace {

struct Item {
  std::uint64_t hash = 0;     // drawing, place and context
  std::uint64_t relHash = 0;  // the same with its scroll view's offset taken out
  QRectF full;                // in window points, clips left out
  QRectF rect;                // what can show of it
  Identity scroller = 0;      // the innermost scroll view moving it
  size_t order = 0;
  bool readsBeneath = false;
  std::optional<QRectF> opaqueFill;  // in window points, when it is one opaque colour
};

struct ScrollRecord {
  QTransform place;  // the scroll view's own, to the window
  QRectF viewport;   // window points it shows content in
  QPointF shift;     // how far its offset moves the content in the window
  size_t order = 0;  // the items before it are drawn beneath it
};

struct Frame {
  std::unordered_map<std::uint64_t, Item> items;
  std::vector<std::uint64_t> order;
  std::unordered_map<Identity, ScrollRecord> scrolls;
  bool volatileDrawing = false;  // transitions or leaving views: repaint all
  // Walked while a scroll animated: the offset it drew lies between, and the
  // scroll's end, reached between frames, asks for no pass.
  bool scrolling = false;
  // Where the items of the nodes that animated and of the layered ones lie in
  // `order` (first, count): a frame in which only animations stepped walks
  // again just the outermost of these above each animating node.
  std::unordered_map<Identity, std::pair<size_t, size_t>> ranges;
  bool ambiguous = false;  // an identity walked twice: ranges cannot be trusted
  std::vector<size_t> beneathReaders;  // orders of the items that read beneath them
  std::unordered_set<Identity> animating;  // the host's animating nodes when walked
  std::uint64_t epoch = 0;                 // the host's drawing epoch when walked
  std::uint64_t walk = 0;                  // this walk's mark on the nodes (Node::drawnWalk)
  const Node *backdrop = nullptr;
  size_t walked = 0;  // nodes visited
};

class Walk {
 public:
  // `changing`: in a frame in which only animations stepped, the subtrees
  // whose figures the last walk found may have moved (SubtreeMemo).
  Walk(Frame &out, const Node *backdrop, const std::unordered_set<Identity> *animating,
       const std::unordered_set<Identity> *changing = nullptr)
      : out_(out), backdrop_(backdrop), animating_(animating), changing_(changing) {}

  struct Context {
    std::uint64_t hash = 0x5eedULL;
    QRectF clip;
    const ShadowSpec *shadow = nullptr;
    Identity scroller = 0;
    QPointF shift;
  };

  void node(Node &n, const QTransform &parent, const Context &ctx) {
    if (n.inactive || n.isMask || out_.volatileDrawing) return;
    ++out_.walked;
    const size_t first = out_.order.size();
    const QRectF outer = std::exchange(drawn_, QRectF());
    const bool layered = visit(n, parent, ctx);
    n.drawnWalk = out_.walk;
    n.drawnBounds = drawn_;
    drawn_ = outer.united(drawn_);
    if (layered || (animating_ && animating_->count(n.id))) {
      if (!out_.ranges.emplace(n.id, std::make_pair(first, out_.order.size() - first)).second) out_.ambiguous = true;
    }
  }

  // Drawing the trees add beside the nodes' (focus ring, tooltip).
  void extra(std::uint64_t key, const QRectF &area, const QRectF &window) {
    Context ctx;
    ctx.clip = window;
    add(key, display_detail::hashRect(area), QTransform(), area, ctx, false, std::nullopt);
  }

  // The transform and context the walk gives `target` (below one of the
  // roots, walked with `top`), or nothing when the walk stops above it.
  static std::optional<std::pair<QTransform, Context>> reach(Node &target, const Context &top) {
    std::vector<Node *> chain;
    for (Node *a = target.parent; a; a = a->parent) chain.push_back(a);
    QTransform t;
    Context ctx = top;
    const Node *child = &target;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      Node &a = **it;
      child = std::next(it) == chain.rend() ? &target : *std::next(it);
      if (a.inactive || a.isMask || !a.ghosts.empty() || (a.persistent && a.persistent->transitionTrack)) return std::nullopt;
      const Primitive *prim = shownPrimitive(a);
      const NodeEffect e = effectOf(a, prim);
      if (e.hidden || e.opacity <= 0 || isLayered(e)) return std::nullopt;
      const QSizeF size = shownSize(a);
      t = a.localTransform() * t;
      Context inner = within(a, e, size, t, ctx);
      if (dynamic_cast<const ScrollView *>(prim) && !child->pinned) inner = scrolledIn(a, e, t, inner);
      ctx = inner;
    }
    return std::make_pair(t, ctx);
  }

 private:
  // The context a node's own drawing gets (its effects and falling shadow).
  static Context drawnIn(const NodeEffect &e, QSizeF size, const Context &ctx) {
    Context inner = ctx;
    inner.hash = mixHash(ctx.hash, effectHash(e, size));
    if (e.shadow && !e.compositingGroup) {
      inner.shadow = &*e.shadow;
      inner.hash = mixHash(inner.hash, shadowHash(inner.shadow));
    }
    return inner;
  }
  // The context its children get: its drawing's, clipped by it.
  static Context within(const Node &, const NodeEffect &e, QSizeF size, const QTransform &t, const Context &ctx) {
    Context inner = drawnIn(e, size, ctx);
    if (e.clipToBounds || e.clipShape) {
      const QRectF bounds = t.mapRect(e.clipShape ? clipPathOf(e, size).boundingRect() : QRectF(QPointF(0, 0), size));
      inner.clip = inner.clip.intersected(bounds);
    }
    return inner;
  }
  // The context of a scroll view's content (its pinned children keep `inner`).
  static Context scrolledIn(const Node &n, const NodeEffect &e, const QTransform &t, const Context &inner) {
    Context content = inner;
    content.scroller = n.id;
    content.shift = t.map(-e.contentOffset) - t.map(QPointF());
    return content;
  }

  // Walks one node; true when it is drawn through a layer (its subtree is one item).
  bool visit(Node &n, const QTransform &parent, const Context &ctx) {
    if (!n.ghosts.empty() || (n.persistent && n.persistent->transitionTrack)) {
      out_.volatileDrawing = true;
      return false;
    }
    const Primitive *prim = shownPrimitive(n);
    const NodeEffect e = effectOf(n, prim);
    if (e.hidden || e.opacity <= 0) return false;
    const QSizeF size = shownSize(n);
    const QTransform t = n.localTransform() * parent;
    const Context drawn = drawnIn(e, size, ctx);
    if (isLayered(e)) {
      const double spread = std::max(e.blur, e.shadow ? e.shadow->radius : 0.0) * 3 + 2;
      const SubtreeMemo memo{out_.walk, changing_};
      const std::uint64_t subtree = subtreeHash(n, &memo);
      QRectF local = visualBounds(n, &memo);
      if (e.clipShape) local = local.intersected(QRectF(QPointF(0, 0), size));
      QRectF area = t.mapRect(local).adjusted(-spread, -spread, spread, spread);
      // The shadow the whole casts falls beside it (its offset as painted and as turned).
      if (e.shadow && e.compositingGroup) {
        for (const QPointF by : {e.shadow->offset, t.map(e.shadow->offset) - t.map(QPointF())}) area = area.united(area.translated(by));
      }
      add(n.id ^ 0x1a7e4ULL, mixHash(subtree, drawn.hash), t, area, ctx, false, std::nullopt);
      return true;
    }
    const DisplayList &list = displayOf(n, prim, size);
    if (!list.empty() && &n != backdrop_) {
      std::optional<QRectF> fill = list.opaqueFill();
      if (fill && (t.type() > QTransform::TxScale || drawn.shadow)) fill.reset();
      if (fill) fill = t.mapRect(*fill).intersected(ctx.clip);
      add(n.id, mixHash(list.contentHash(), drawn.hash), t, t.mapRect(drawnArea(list, drawn.shadow)), ctx, list.readsBeneath(), fill);
    }
    const Context inner = within(n, e, size, t, ctx);
    const bool scrolls = dynamic_cast<const ScrollView *>(prim) != nullptr;
    Context content = inner;
    if (scrolls) {
      content = scrolledIn(n, e, t, inner);
      out_.scrolls[n.id] = {t, inner.clip, content.shift, out_.order.size()};
    }
    if (n.children.size() == 1) {
      Node *c = n.children.front().get();
      node(*c, t, scrolls && !c->pinned ? content : inner);
      return false;
    }
    std::vector<Node *> order;
    order.reserve(n.children.size());
    for (auto &c : n.children) order.push_back(c.get());
    std::stable_sort(order.begin(), order.end(), [](const Node *a, const Node *b) { return a->traits.zIndex < b->traits.zIndex; });
    for (Node *c : order) node(*c, t, scrolls && !c->pinned ? content : inner);
    return false;
  }

  void add(std::uint64_t key, std::uint64_t hash, const QTransform &t, const QRectF &full, const Context &ctx, bool beneath,
           std::optional<QRectF> opaqueFill) {
    Item item;
    item.hash = mixHash(hash, display_detail::hashTransform(t));
    item.relHash = mixHash(hash, display_detail::hashTransform(t * QTransform::fromTranslate(-ctx.shift.x(), -ctx.shift.y())));
    item.full = full;
    item.rect = full.intersected(ctx.clip);
    item.scroller = ctx.scroller;
    item.order = out_.order.size();
    item.readsBeneath = beneath;
    item.opaqueFill = opaqueFill;
    if (item.rect.isEmpty()) return;
    // An identity met twice in one frame (it should not be) still gets an item of its own.
    while (out_.items.count(key)) key = mixHash(key, 0xd0b1eULL);
    if (beneath) out_.beneathReaders.push_back(item.order);
    drawn_ = drawn_.united(item.rect);
    out_.items.emplace(key, item);
    out_.order.push_back(key);
  }

  Frame &out_;
  const Node *backdrop_;
  const std::unordered_set<Identity> *animating_;
  const std::unordered_set<Identity> *changing_;
  QRectF drawn_;  // what the node being walked draws so far
};

// A mark no other walk of any kept frame used.
std::uint64_t newWalk() {
  static std::uint64_t last = 0;
  return ++last;
}

// Moves the pixels of `area` by `by`, as a scroll does (what leaves the area
// is lost), except those landing in `skipped`, which are painted over anyway.
void movePixels(QImage &image, const QRect &area, QPoint by, const QRegion &skipped) {
  const QRect whole = area.intersected(area.translated(by));
  if (whole.isEmpty()) return;
  const QRegion to = QRegion(whole).subtracted(skipped);
  const int bytes = image.depth() / 8;
  // The region's rectangles run top to bottom, left to right: moving down (or
  // right along the same rows), they are copied last first, so no source is overwritten before it is read.
  const auto move = [&](const QRect &r) {
    const qsizetype rowLength = qsizetype(r.width()) * bytes;
    const auto row = [&](int y) {
      std::memmove(image.scanLine(y) + r.left() * bytes, image.constScanLine(y - by.y()) + (r.left() - by.x()) * bytes,
                   size_t(rowLength));
    };
    if (by.y() > 0) {
      for (int y = r.bottom(); y >= r.top(); --y) row(y);
    } else {
      for (int y = r.top(); y <= r.bottom(); ++y) row(y);
    }
  };
  if (by.y() > 0 || (by.y() == 0 && by.x() > 0)) {
    std::for_each(std::make_reverse_iterator(to.end()), std::make_reverse_iterator(to.begin()), move);
  } else {
    std::for_each(to.begin(), to.end(), move);
  }
}

struct Move {
  Identity scroller;
  QRect area;  // pixels, whole ones of the viewport
  QRect edge;  // the viewport's pixels with the ones it shares at its edges
  QPoint by;   // pixels
  QPointF byPoints;
  size_t order;  // where the scroll view's drawing starts
};

}  // namespace

struct RetainedFrame::Impl {
  QImage image;
  QRegion drawn;
  Frame last;
  QColor clear;
  bool valid = false;    // `last` and the picture hold the last frame
  bool painted = false;  // a frame was painted (with `clear`)

  QRect pixels(const QRectF &r) const {
    const double s = image.devicePixelRatio();
    return QRectF(r.x() * s, r.y() * s, r.width() * s, r.height() * s).toAlignedRect().intersected(image.rect());
  }

  // The scroll views whose content can move as pixels this frame.
  std::vector<Move> moves(const Frame &now) const {
    const double s = image.devicePixelRatio();
    std::vector<Move> out;
    for (const auto &[id, rec] : now.scrolls) {
      const auto it = last.scrolls.find(id);
      if (it == last.scrolls.end() || it->second.place != rec.place || it->second.viewport != rec.viewport) continue;
      const QPointF d = rec.shift - it->second.shift;
      const QPointF px = d * s;
      if (d.isNull() || std::abs(px.x() - std::round(px.x())) > 1e-6 || std::abs(px.y() - std::round(px.y())) > 1e-6) continue;
      // Only whole pixels move: the viewport's edge pixels it shares with its surroundings are painted.
      const QRectF v(rec.viewport.x() * s, rec.viewport.y() * s, rec.viewport.width() * s, rec.viewport.height() * s);
      const QRect inside(QPoint(int(std::ceil(v.left())), int(std::ceil(v.top()))),
                         QPoint(int(std::floor(v.right())) - 1, int(std::floor(v.bottom())) - 1));
      const QPoint by(int(std::lround(px.x())), int(std::lround(px.y())));
      if (inside.width() <= std::abs(by.x()) || inside.height() <= std::abs(by.y())) continue;
      out.push_back({id, inside.intersected(image.rect()), pixels(rec.viewport), by, d, rec.order});
    }
    // Nested or overlapping scroll views that moved together repaint instead.
    std::vector<Move> kept;
    for (const Move &m : out) {
      if (std::none_of(out.begin(), out.end(), [&](const Move &o) { return &o != &m && o.area.intersects(m.area); })) kept.push_back(m);
    }
    return kept;
  }

  // Where an item's pixels from the last frame are after the moves.
  QRegion ghost(const QRectF &r, const std::vector<Move> &moves) const {
    QRegion g(pixels(r));
    for (const Move &m : moves) {
      const QRegion inside = g.intersected(m.area);
      if (inside.isEmpty()) continue;
      g = g.subtracted(m.area).united(inside.translated(m.by).intersected(m.area));
    }
    return g;
  }

  QRegion damage(const Frame &now, const std::vector<Move> &moves) const {
    // What changed, each piece with the drawing order it changed at: a backdrop
    // reads only what is drawn before it. Pieces of order 0 count as beneath all.
    std::vector<std::pair<QRegion, size_t>> pieces;
    auto movedBy = [&](const Item &i) -> const Move * {
      for (const Move &m : moves) {
        if (m.scroller == i.scroller) return &m;
      }
      return nullptr;
    };
    // What a move did to an item it did not carry. One colour filling the
    // whole area beneath the scroll view moves unseen. Drawn beneath the
    // scroll view, only its pixels inside the moved area, and where they went,
    // are painted again; drawn over it, the whole item is (false).
    auto undisturbed = [&](const Item &o, const Item &n) {
      const QRect p = pixels(o.rect);
      const double s = image.devicePixelRatio();
      for (const Move &m : moves) {
        if (!m.area.intersects(p)) continue;
        const QRectF area(m.area.x() / s, m.area.y() / s, m.area.width() / s, m.area.height() / s);
        if (n.opaqueFill && n.order < m.order && n.opaqueFill->contains(area)) continue;
        if (o.order >= m.order || n.order >= m.order) return false;
        const QRect inside = p.intersected(m.area);
        pieces.emplace_back(QRegion(inside).united(QRegion(inside.translated(m.by).intersected(m.area))), m.order);
      }
      return true;
    };
    auto near = [](const QRectF &a, const QRectF &b) {
      return std::abs(a.left() - b.left()) < 1e-6 && std::abs(a.top() - b.top()) < 1e-6 &&
             std::abs(a.right() - b.right()) < 1e-6 && std::abs(a.bottom() - b.bottom()) < 1e-6;
    };
    size_t latest = 0;
    bool any = false;
    for (const std::uint64_t key : now.order) {
      const Item &n = now.items.at(key);
      const auto it = last.items.find(key);
      if (it == last.items.end()) {
        pieces.emplace_back(pixels(n.rect), 0);
        continue;
      }
      const Item &o = it->second;
      bool same;
      const Move *m = o.scroller == n.scroller ? movedBy(n) : nullptr;
      if (m) {
        same = n.relHash == o.relHash && near(o.full.translated(m->byPoints), n.full) && m->area.contains(pixels(o.rect)) &&
               m->area.contains(pixels(n.rect));
      } else {
        same = n.hash == o.hash && near(o.rect, n.rect) && undisturbed(o, n);
      }
      // Drawn in another order than before: where it lies, the overlap changes.
      if (any && o.order < latest) same = false;
      if (o.order > latest || !any) latest = o.order;
      any = true;
      if (!same) pieces.emplace_back(ghost(o.rect, moves).united(pixels(n.rect)), 0);
    }
    for (const auto &[key, o] : last.items) {
      if (!now.items.count(key)) pieces.emplace_back(ghost(o.rect, moves), 0);
    }
    for (const Move &m : moves) {
      // The strip that came into view, and the pixels the viewport covers in part (they did not move).
      pieces.emplace_back(QRegion(m.area).subtracted(QRegion(m.area.translated(m.by))).united(QRegion(m.edge).subtracted(QRegion(m.area))),
                          m.order);
    }
    // A blurred backdrop reads the pixels around it: repainted when what is drawn beneath it changes.
    for (int pass = 0; pass < 2; ++pass) {
      for (const std::uint64_t key : now.order) {
        const Item &n = now.items.at(key);
        if (!n.readsBeneath) continue;
        const QRect p = pixels(n.rect);
        if (std::any_of(pieces.begin(), pieces.end(), [&](const auto &c) { return c.second < n.order && c.first.intersects(p); }))
          pieces.emplace_back(p, 0);
      }
    }
    QRegion d;
    for (const auto &c : pieces) d += c.first;
    return d;
  }

  // A frame in which only running animations stepped: no pass ran and nothing
  // asked for a frame since the last one, so every drawing but those of the
  // animating nodes is as it was (their effects and recorded drawings read no
  // clock; transitions, leaving views and animated scrolls take a whole walk).
  // The outermost animating or layered node above each animating one is
  // walked again and its items replace the last frame's in place. Nothing
  // when that cannot stand for a whole walk (the items came out otherwise).
  std::optional<QRegion> stepAnimations(Host::Impl &impl, const Walk::Context &top) {
    if (last.ambiguous) return std::nullopt;
    for (const Identity id : impl.animatingNodes) {
      if (!last.animating.count(id)) return std::nullopt;
    }
    std::vector<Node *> walkAgain;
    std::unordered_set<Identity> changing;
    for (const Identity id : last.animating) {
      Node *x = impl.find(id);
      if (!x) return std::nullopt;
      Node *outer = nullptr;
      for (Node *a = x; a; a = a->parent) {
        if (last.ranges.count(a->id)) outer = a;
        changing.insert(a->id);
      }
      // Not reached by the last walk, nor by this one: above it, something
      // that did not change stops the walk.
      if (outer && std::find(walkAgain.begin(), walkAgain.end(), outer) == walkAgain.end()) walkAgain.push_back(outer);
    }
    struct Replaced {
      size_t first;
      Frame sub;
    };
    std::vector<Replaced> done;
    size_t walked = 0;
    for (Node *r : walkAgain) {
      const auto [first, count] = last.ranges.at(r->id);
      const auto reached = Walk::reach(*r, top);
      if (!reached) return std::nullopt;
      Replaced rep{first, {}};
      rep.sub.walk = last.walk;
      Walk walk(rep.sub, last.backdrop, &impl.animatingNodes, &changing);
      walk.node(*r, reached->first, reached->second);
      walked += rep.sub.walked;
      if (rep.sub.volatileDrawing || rep.sub.ambiguous || !rep.sub.scrolls.empty() || rep.sub.order.size() != count) return std::nullopt;
      for (size_t i = 0; i < count; ++i) {
        const std::uint64_t key = rep.sub.order[i];
        if (key != last.order[first + i] || rep.sub.items.at(key).readsBeneath != last.items.at(key).readsBeneath)
          return std::nullopt;
      }
      done.push_back(std::move(rep));
    }
    // The same items in the same order: only what they draw may differ.
    std::vector<std::pair<QRegion, size_t>> pieces;
    for (Replaced &rep : done) {
      for (size_t i = 0; i < rep.sub.order.size(); ++i) {
        Item n = rep.sub.items.at(rep.sub.order[i]);
        Item &o = last.items.at(rep.sub.order[i]);
        n.order = rep.first + i;
        const bool same = n.hash == o.hash && std::abs(o.rect.left() - n.rect.left()) < 1e-6 &&
                          std::abs(o.rect.top() - n.rect.top()) < 1e-6 && std::abs(o.rect.right() - n.rect.right()) < 1e-6 &&
                          std::abs(o.rect.bottom() - n.rect.bottom()) < 1e-6;
        if (!same) pieces.emplace_back(QRegion(pixels(o.rect)).united(pixels(n.rect)), 0);
        o = n;
      }
      for (const auto &[id, range] : rep.sub.ranges) last.ranges[id] = {range.first + rep.first, range.second};
    }
    for (Node *r : walkAgain) {
      for (Node *a = r->parent; a; a = a->parent) a->drawnBounds = a->drawnBounds.united(r->drawnBounds);
    }
    for (int pass = 0; pass < 2; ++pass) {
      for (const size_t order : last.beneathReaders) {
        const Item &n = last.items.at(last.order[order]);
        const QRect p = pixels(n.rect);
        if (std::any_of(pieces.begin(), pieces.end(), [&](const auto &c) { return c.second < n.order && c.first.intersects(p); }))
          pieces.emplace_back(p, 0);
      }
    }
    last.animating = impl.animatingNodes;
    last.walked = walked;
    QRegion d;
    for (const auto &c : pieces) d += c.first;
    return d;
  }
};

RetainedFrame::RetainedFrame() : d_(std::make_unique<Impl>()) {}
RetainedFrame::~RetainedFrame() = default;

const QImage &RetainedFrame::image() const { return d_->image; }
QRegion RetainedFrame::drawn() const { return d_->drawn; }
void RetainedFrame::invalidate() { d_->valid = false; }
size_t RetainedFrame::walkedNodes() const { return d_->last.walked; }

QRegion RetainedFrame::update(Host &host, const QColor &clear, double scale) {
  // Drawings record while the frame is walked and some paint their pictures
  // then (a blurred glow): those fills stay on this thread too.
  const InlineFills fillsHere;
  Host::Impl &impl = host.impl();
  const double now = clock::now();
  impl.captureShown(now);
  const QSize size = (impl.size * scale).toSize();
  if (d_->image.size() != size || d_->image.devicePixelRatio() != scale) {
    d_->image = windowImage(size, QImage::Format_ARGB32_Premultiplied);
    d_->image.setDevicePixelRatio(scale);
    d_->valid = false;
  }
  const QRectF viewport(QPointF(0, 0), impl.size);
  QColor color = clear;
  const Node *backdrop = nullptr;
  bool covered = false;
  if (impl.root) {
    if (auto found = findBackdrop(*impl.root, viewport)) {
      backdrop = found->first;
      color = found->second;
      covered = !color.isValid();
    }
  }

  // A new clear (the scheme turned) repaints every pixel: nothing is compared,
  // so nothing is recorded to compare the next frame with, which repaints all too.
  const bool newClear = d_->painted && color != d_->clear;
  Walk::Context top;
  top.clip = viewport;
  // Only animations stepped since the last frame: those are walked again.
  std::optional<QRegion> stepped;
  if (d_->valid && !newClear && !d_->last.volatileDrawing && !d_->last.scrolling && d_->last.epoch == impl.drawingEpoch &&
      d_->last.backdrop == backdrop && impl.ghostHolders.empty() && impl.scrollAnimations.empty()) {
    stepped = d_->stepAnimations(impl, top);
  }
  Frame frame;
  if (!newClear && !stepped) {
    frame.walk = newWalk();
    Walk walk(frame, backdrop, &impl.animatingNodes);
    if (impl.root) walk.node(*impl.root, QTransform(), top);
    for (auto &l : impl.layers) {
      if (l.root) walk.node(*l.root, QTransform(), top);
    }
    if (auto ring = focusRingArea(impl)) walk.extra(0xf0c05ULL, *ring, viewport);
    if (auto tip = tooltipArea(impl)) walk.extra(0x7001ULL, *tip, viewport);
    frame.animating = impl.animatingNodes;
    frame.scrolling = !impl.scrollAnimations.empty();
    frame.epoch = impl.drawingEpoch;
    frame.backdrop = backdrop;
  }

  QRegion painted;
  std::vector<Move> moves;
  if (stepped) {
    painted = *stepped;
  } else if (!d_->valid || newClear || frame.volatileDrawing || d_->last.volatileDrawing) {
    painted = d_->image.rect();
  } else {
    moves = d_->moves(frame);
    painted = d_->damage(frame, moves);
  }
  if (d_->valid && !newClear && !frame.volatileDrawing && !d_->last.volatileDrawing) {
    // Many small pieces cost more to paint one by one than their bounds together.
    if (painted.rectCount() > 12) painted = painted.boundingRect();
    double area = 0;
    for (const QRect &r : painted) area += double(r.width()) * r.height();
    if (area > 0.6 * size.width() * size.height()) painted = d_->image.rect();
    for (const Move &m : moves) movePixels(d_->image, m.area, m.by, painted);
  }
  if (!painted.isEmpty()) {
    QPainter p(&d_->image);
    PaintContext ctx;
    ctx.now = now;
    ctx.backdrop = backdrop;
    // The walk's figures hold for this paint when it walked every node.
    if (stepped) ctx.walk = d_->last.walk;
    else if (!newClear && !frame.volatileDrawing) ctx.walk = frame.walk;
    for (const QRect &r : painted) {
      const QRectF area(r.x() / scale, r.y() / scale, r.width() / scale, r.height() / scale);
      p.save();
      p.setClipRect(area);
      if (!covered) {
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(area, color);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
      }
      ctx.cull = &area;
      paintTrees(p, impl, ctx);
      p.restore();
    }
  }
  d_->drawn = painted;
  for (const Move &m : moves) painted += QRegion(m.area).intersected(QRegion(m.area.translated(m.by)));
  if (!stepped) d_->last = std::move(frame);
  d_->clear = color;
  d_->valid = !newClear;
  d_->painted = true;
  return painted;
}

}  // namespace ui
