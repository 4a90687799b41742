// Painting: each node's recorded drawing is replayed with QPainter, with the
// node's effects applied; effects that need the finished image of a subtree
// (blur, masks, smooth clips, blend modes, colour filters, groups) paint it
// into a layer first. Shadows fall per drawn shape, as in the original,
// unless a compositing group gathers them; blurred shadow images are cached.
#include "platform/ui/Blur.h"
#include "platform/ui/Clock.h"
#include "platform/ui/Color.h"
#include "platform/ui/DisplayList.h"
#include "platform/ui/HostPrivate.h"
#include "platform/ui/HostRender.h"
#include "platform/ui/InlineFills.h"
#include "platform/ui/Input.h"
#include "platform/ui/KeptPictures.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextEngine.h"
#include "platform/ui/NodeEffect.h"
#include "platform/ui/Paint.h"
#include "platform/ui/RenderDetail.h"
#include "platform/ui/Shape.h"
#include "platform/ui/ShapeSprites.h"
#include "platform/ui/Transition.h"

#include <QPainter>
#include <QPaintDevice>

#include <algorithm>
#include <cmath>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace ui {

namespace render_detail {

const Primitive *shownPrimitive(const Node &n) {
  if (n.persistent && n.persistent->valueTrack && n.persistent->shownPrim) return n.persistent->shownPrim.get();
  return n.prim.get();
}

QSizeF shownSize(const Node &n) {
  if (n.persistent && n.persistent->frameTrack) return n.persistent->shownFrame.size();
  return n.frame.size();
}

NodeEffect effectOf(const Node &n, const Primitive *prim) {
  NodeEffect e;
  if (prim && prim->hasEffect()) prim->effect(n, e);
  return e;
}

// The node's drawing for its shown size and values, recorded when they change.
const DisplayList &displayOf(Node &n, const Primitive *prim, QSizeF size) {
  if (!n.display || n.displayPrim != prim || n.displaySize != size) {
    // A list nobody else holds (this node's last one, or the one its identity
    // had in the last pass) is recorded into again: no new storage per frame.
    if (n.display && n.display.use_count() == 1) n.display->clear();
    else n.display = std::make_shared<DisplayList>();
    if (prim) {
      // Primitives draw for the node's frame; while it animates, the shown one.
      const QRectF saved = n.frame;
      n.frame.setSize(size);
      prim->draw(n, *n.display);
      n.frame = saved;
    }
    n.displayPrim = prim;
    n.displaySize = size;
  }
  return *n.display;
}

// --- blurred shadow images, shared by every host

struct ShadowKey {
  std::uint64_t content;
  std::uint64_t color;
  long radius;
  long scale;
  bool operator==(const ShadowKey &) const = default;
};
struct ShadowKeyHash {
  size_t operator()(const ShadowKey &k) const {
    return size_t(mixHash(mixHash(k.content, k.color), std::uint64_t(k.radius) * 131 + std::uint64_t(k.scale)));
  }
};
struct ShadowImage {
  QImage image;  // tinted, with its device pixel ratio
  QPointF origin;
};

class ShadowCache {
 public:
  const ShadowImage &get(const DisplayList &list, const ShadowSpec &s, double scale) {
    const ShadowKey key{list.contentHash(), s.color.rgba64(), long(std::lround(s.radius * 100)), long(std::lround(scale * 100))};
    auto it = map_.find(key);
    if (it != map_.end()) {
      order_.splice(order_.begin(), order_, it->second.second);
      return it->second.first;
    }
    if (map_.size() >= 400) {
      map_.erase(order_.back());
      order_.pop_back();
    }
    order_.push_front(key);
    auto &entry = map_[key];
    entry.second = order_.begin();
    entry.first = make(list, s, scale);
    return entry.first;
  }

 private:
  static ShadowImage make(const DisplayList &list, const ShadowSpec &s, double scale) {
    const double sigma = s.radius;
    const double margin = std::ceil(sigma * 3) + 1;
    const QRectF area = list.bounds().adjusted(-margin, -margin, margin, margin);
    const QSize px(std::max(1, int(std::ceil(area.width() * scale))), std::max(1, int(std::ceil(area.height() * scale))));
    if (px.width() * px.height() > 16'000'000) return {};
    QImage shape(px, QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
      QPainter p(&shape);
      p.setRenderHint(QPainter::Antialiasing);
      p.scale(scale, scale);
      p.translate(-area.topLeft());
      list.replay(p);
    }
    QImage alpha = shape.convertToFormat(QImage::Format_Alpha8);
    blur::gaussianAlpha(alpha, sigma * scale);
    QImage tinted(px, QImage::Format_ARGB32_Premultiplied);
    tinted.fill(s.color);
    {
      QPainter p(&tinted);
      p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
      p.drawImage(0, 0, alpha);
    }
    tinted.setDevicePixelRatio(scale);
    return {tinted, area.topLeft()};
  }
  std::list<ShadowKey> order_;
  std::unordered_map<ShadowKey, std::pair<ShadowImage, std::list<ShadowKey>::iterator>, ShadowKeyHash> map_;
};

ShadowCache &shadowCache() {
  static ShadowCache cache;
  return cache;
}

double deviceScale(const QPainter &p) {
  const QTransform &t = p.worldTransform();
  const double s = std::sqrt(std::abs(t.determinant()));
  const double dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
  return std::max(0.05, s * dpr);
}

void drawShadow(QPainter &p, const DisplayList &list, const ShadowSpec &s) {
  if (s.color.alpha() == 0 || list.empty()) return;
  const double scale = deviceScale(p);
  const ShadowImage &img = shadowCache().get(list, s, scale);
  if (img.image.isNull()) return;
  p.save();
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(img.origin + s.offset, img.image);
  p.restore();
}

// --- transitions

void applyTransition(QPainter &p, const Transition &t, double presence, QSizeF size) {
  const double q = std::clamp(presence, 0.0, 1.0);
  const double opacity = t.opacity + (1 - t.opacity) * q;
  if (opacity < 1) p.setOpacity(p.opacity() * opacity);
  QPointF shift = t.offset * (1 - q);
  if (t.moveEdge) {
    switch (*t.moveEdge) {
      case Edge::top: shift += QPointF(0, -size.height() * (1 - q)); break;
      case Edge::bottom: shift += QPointF(0, size.height() * (1 - q)); break;
      case Edge::leading: shift += QPointF(-size.width() * (1 - q), 0); break;
      case Edge::trailing: shift += QPointF(size.width() * (1 - q), 0); break;
    }
  }
  if (!shift.isNull()) p.translate(shift);
  if (t.scale != 1) {
    const double s = t.scale + (1 - t.scale) * q;
    const QPointF a = t.scaleAnchor.in(size);
    p.translate(a);
    p.scale(s, s);
    p.translate(-a);
  }
}

const Transition &defaultTransition() {
  static const Transition t = Transition::fade();
  return t;
}

void paintNode(QPainter &p, Node &n, const PaintContext &ctx, const Transition *transition = nullptr,
               double presence = 1);

void paintChild(QPainter &p, Node &c, const PaintContext &ctx) {
  const auto &tt = c.persistent ? c.persistent->transitionTrack : std::nullopt;
  if (tt) {
    const Transition &t = c.traits.transition ? c.traits.transition->forInsertion() : defaultTransition();
    paintNode(p, c, ctx, &t, tt->animation.progress(ctx.now - tt->start));
  } else {
    paintNode(p, c, ctx);
  }
}

void paintChildren(QPainter &p, Node &n, const PaintContext &ctx) {
  // Most children share one z-index and nothing leaves: tree order, nothing to sort.
  if (n.ghosts.empty() && std::all_of(n.children.begin(), n.children.end(), [&n](const auto &c) {
        return c->traits.zIndex == n.children.front()->traits.zIndex;
      })) {
    for (auto &c : n.children) {
      if (!c->inactive && !c->isMask) paintChild(p, *c, ctx);
    }
    return;
  }
  std::vector<Node *> order;
  order.reserve(n.children.size() + n.ghosts.size());
  for (auto &c : n.children) {
    if (!c->inactive && !c->isMask) order.push_back(c.get());
  }
  std::stable_sort(order.begin(), order.end(),
                   [](const Node *a, const Node *b) { return a->traits.zIndex < b->traits.zIndex; });
  if (n.ghosts.empty()) {
    for (Node *c : order) paintChild(p, *c, ctx);
    return;
  }
  // Leaving children keep their place in the drawing order while they fade.
  size_t ci = 0;
  std::vector<Node::Ghost *> ghosts;
  for (auto &g : n.ghosts) ghosts.push_back(&g);
  std::stable_sort(ghosts.begin(), ghosts.end(), [](auto *a, auto *b) { return a->index < b->index; });
  size_t gi = 0;
  size_t position = 0;
  while (ci < order.size() || gi < ghosts.size()) {
    if (gi < ghosts.size() && (ghosts[gi]->index <= position || ci >= order.size())) {
      Node::Ghost &g = *ghosts[gi++];
      const Transition &t = g.node->traits.transition ? g.node->traits.transition->forRemoval() : defaultTransition();
      paintNode(p, *g.node, ctx, &t, 1 - g.animation.progress(ctx.now - g.start));
      continue;
    }
    ++position;
    paintChild(p, *order[ci++], ctx);
  }
}

QRectF drawnArea(const DisplayList &list, const ShadowSpec *shadow) {
  QRectF r = list.bounds();
  if (shadow) {
    const double m = std::ceil(shadow->radius * 3) + 1;
    r = r.united(r.translated(shadow->offset).adjusted(-m, -m, m, m));
  }
  // Antialiased edges reach a pixel beyond.
  return r.adjusted(-1, -1, 1, 1);
}

bool isLayered(const NodeEffect &e) {
  return e.blur > 0 || e.blendMode || !e.colorFilter.isIdentity() || e.mask || (e.clipShape && e.clipAntialiased) ||
         e.compositingGroup;
}

void paintContent(QPainter &p, Node &n, const Primitive *prim, QSizeF size, const PaintContext &ctx) {
  const DisplayList &list = displayOf(n, prim, size);
  if (!list.empty() && &n != ctx.backdrop &&
      (!ctx.cull || p.worldTransform().mapRect(drawnArea(list, ctx.shadow)).intersects(*ctx.cull))) {
    if (ctx.shadow) drawShadow(p, list, *ctx.shadow);
    list.replay(p, ctx.cull);
  }
  paintChildren(p, n, ctx);
}

QPainterPath clipPathOf(const NodeEffect &e, QSizeF size) {
  QPainterPath path = e.clipShape->path(QRectF(QPointF(0, 0), size)).qt();
  path.setFillRule(e.clipEvenOdd ? Qt::OddEvenFill : Qt::WindingFill);
  return path;
}

namespace {
std::uint64_t hashDouble(double v) { return std::hash<double>()(v); }
}  // namespace

std::uint64_t effectHash(const NodeEffect &e, QSizeF size) {
  std::uint64_t h = mixHash(hashDouble(e.opacity), std::uint64_t(e.clipToBounds) | std::uint64_t(e.clipAntialiased) << 1 |
                                                       std::uint64_t(e.clipEvenOdd) << 2 | std::uint64_t(e.compositingGroup) << 3 |
                                                       std::uint64_t(e.blurOpaque) << 4);
  if (e.clipToBounds || e.clipShape) h = mixHash(h, hashDouble(size.width()) ^ (hashDouble(size.height()) << 1));
  if (e.clipShape) h = mixHash(h, display_detail::hashPath(clipPathOf(e, size)));
  h = mixHash(h, shadowHash(e.shadow ? &*e.shadow : nullptr));
  h = mixHash(h, hashDouble(e.blur));
  h = mixHash(h, e.blendMode ? std::uint64_t(*e.blendMode) + 1 : 0);
  const ColorFilter &f = e.colorFilter;
  h = mixHash(h, hashDouble(f.saturation) ^ hashDouble(f.brightness) << 1 ^ hashDouble(f.contrast) << 2 ^ hashDouble(f.grayscale) << 3);
  if (f.multiply) h = mixHash(h, f.multiply->rgba64());
  return h;
}

std::uint64_t shadowHash(const ShadowSpec *s) {
  if (!s) return 0;
  return mixHash(s->color.rgba64(), hashDouble(s->radius) ^ hashDouble(s->offset.x()) ^ (hashDouble(s->offset.y()) << 1));
}

namespace {
std::uint64_t hashOfSubtree(Node &n, const SubtreeMemo *memo) {
  // Views coming or going draw by the clock: never the same twice.
  static std::uint64_t moving = 0;
  if (!n.ghosts.empty() || (n.persistent && n.persistent->transitionTrack)) return mixHash(0x6057ULL, ++moving);
  if (n.inactive) return 0x1a;
  const Primitive *prim = shownPrimitive(n);
  const NodeEffect e = effectOf(n, prim);
  if (e.hidden || e.opacity <= 0) return 0x41;
  const QSizeF size = shownSize(n);
  std::uint64_t h = mixHash(effectHash(e, size), displayOf(n, prim, size).contentHash());
  h = mixHash(h, std::uint64_t(n.isMask));
  for (auto &c : n.children) {
    h = mixHash(h, mixHash(subtreeHash(*c, memo), display_detail::hashTransform(c->localTransform())));
    h = mixHash(h, hashDouble(c->traits.zIndex));
  }
  return h;
}
}  // namespace

std::uint64_t subtreeHash(Node &n, const SubtreeMemo *memo) {
  if (memo && memo->reuses(n, n.hashWalk)) return n.hashMemo;
  const std::uint64_t h = hashOfSubtree(n, memo);
  if (memo && memo->walk) {
    n.hashWalk = memo->walk;
    n.hashMemo = h;
  }
  return h;
}


bool opaquePixels(const QImage &premultiplied) {
  for (int y = 0; y < premultiplied.height(); ++y) {
    const auto *line = reinterpret_cast<const QRgb *>(premultiplied.constScanLine(y));
    QRgb all = 0xff000000u;
    for (int x = 0; x < premultiplied.width(); ++x) all &= line[x];
    if (qAlpha(all) != 255) return false;
  }
  return true;
}

// A subtree's finished layer: its pixels and the shadow the whole casts.
struct LayerPicture {
  QImage layer;
  QImage shadow;
  QPointF shadowOffset;  // from the layer's origin, in points
  size_t bytes() const { return size_t(layer.sizeInBytes() + shadow.sizeInBytes()); }
};

// Layers of drawing groups, kept while their drawing and their place on the
// pixel grid stay the same, within a budget of their own.
using RasterCache = KeptPictures<LayerPicture>;

RasterCache &rasterCache() {
  static RasterCache cache(64u << 20);
  return cache;
}

// Paints the subtree into an image, applies the effects that need its
// pixels, and lays the image down with the node's blend mode.
void paintLayered(QPainter &p, Node &n, const Primitive *prim, QSizeF size, const NodeEffect &e, PaintContext ctx) {
  const double dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
  const double spread = std::max(e.blur, e.shadow && e.compositingGroup ? e.shadow->radius : 0.0) * 3 + 2;
  // The kept frame's walk found the subtree's figures a moment ago.
  static const std::unordered_set<Identity> none;
  const SubtreeMemo walked{ctx.walk, &none};
  QRectF local = visualBounds(n, ctx.walk ? &walked : nullptr);
  if (e.clipShape) local = local.intersected(QRectF(QPointF(0, 0), size));
  QRectF device = p.worldTransform().mapRect(local);
  const QRectF viewport(QPointF(0, 0), QSizeF(p.device()->width(), p.device()->height()) / dpr);
  device = device.intersected(viewport.adjusted(-spread, -spread, spread, spread));
  // Only what reaches the part being painted (the layer's painter is not in
  // window points); a kept layer is made whole.
  if (ctx.cull && !e.keepRaster) device = device.intersected(ctx.cull->adjusted(-spread, -spread, spread, spread));
  ctx.cull = nullptr;
  QRectF layerArea;
  if (e.shadow && e.compositingGroup) {
    device = device.adjusted(-spread + std::min(0.0, e.shadow->offset.x()), -spread + std::min(0.0, e.shadow->offset.y()),
                             spread + std::max(0.0, e.shadow->offset.x()), spread + std::max(0.0, e.shadow->offset.y()));
  } else if (e.blur > 0) {
    device = device.adjusted(-spread, -spread, spread, spread);
  }
  if (device.isEmpty()) return;
  const QRect pixels(QPoint(int(std::floor(device.x() * dpr)), int(std::floor(device.y() * dpr))),
                     QPoint(int(std::ceil(device.right() * dpr)) - 1, int(std::ceil(device.bottom() * dpr)) - 1));
  if (pixels.width() <= 0 || pixels.height() <= 0 || double(pixels.width()) * pixels.height() > 40e6) return;
  const QPointF origin(pixels.x() / dpr, pixels.y() / dpr);
  const QTransform toLayer = p.worldTransform() * QTransform::fromTranslate(-origin.x(), -origin.y());
  // Drawing beyond the layer's pixels is lost: what lies wholly outside is skipped.
  layerArea = QRectF(QPointF(0, 0), QSizeF(pixels.size()) / dpr);
  ctx.cull = &layerArea;

  auto make = [&] {
    LayerPicture picture;
    QImage &layer = picture.layer;
    layer = QImage(pixels.size(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(dpr);
    layer.fill(Qt::transparent);
    {
      QPainter lp(&layer);
      lp.setRenderHints(p.renderHints());
      lp.setWorldTransform(toLayer);
      if (e.compositingGroup) ctx.shadow = nullptr;
      paintContent(lp, n, prim, size, ctx);
      if (e.clipShape && e.clipAntialiased) {
        // A smooth clip: keep only what lies inside the shape, edges blended.
        lp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        lp.setRenderHint(QPainter::Antialiasing);
        lp.setOpacity(1);
        QImage keep(layer.size(), QImage::Format_ARGB32_Premultiplied);
        keep.setDevicePixelRatio(dpr);
        keep.fill(Qt::transparent);
        {
          QPainter kp(&keep);
          kp.setRenderHint(QPainter::Antialiasing);
          kp.setWorldTransform(toLayer);
          kp.fillPath(clipPathOf(e, size), Qt::black);
        }
        lp.resetTransform();
        lp.drawImage(0, 0, keep);
      }
      if (e.mask) {
        QImage mask(layer.size(), QImage::Format_ARGB32_Premultiplied);
        mask.setDevicePixelRatio(dpr);
        mask.fill(Qt::transparent);
        {
          QPainter mp(&mask);
          mp.setRenderHints(p.renderHints());
          mp.setWorldTransform(toLayer);
          Node &m = const_cast<Node &>(*e.mask);
          m.isMask = false;
          PaintContext mctx;
          mctx.now = ctx.now;
          paintNode(mp, m, mctx);
          m.isMask = true;
        }
        lp.resetTransform();
        lp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        lp.setOpacity(1);
        lp.drawImage(0, 0, mask);
      }
    }
    blur::applyColorFilter(layer, e.colorFilter);
    if (e.blur > 0) blur::gaussian(layer, e.blur * dpr);
    // A layer opaque to its edges (a row over its own background) is laid
    // down as a copy of its lines rather than blended pixel by pixel.
    if (e.keepRaster && opaquePixels(layer)) layer.reinterpretAsFormat(QImage::Format_RGB32);

    if (e.shadow && e.compositingGroup && e.shadow->color.alpha() > 0) {
      QImage alpha = layer.convertToFormat(QImage::Format_Alpha8);
      blur::gaussianAlpha(alpha, e.shadow->radius * dpr);
      QImage &tinted = picture.shadow;
      tinted = QImage(layer.size(), QImage::Format_ARGB32_Premultiplied);
      tinted.fill(e.shadow->color);
      {
        QPainter tp(&tinted);
        tp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        tp.drawImage(0, 0, alpha);
      }
      tinted.setDevicePixelRatio(dpr);
      picture.shadowOffset = QTransform(p.worldTransform()).map(e.shadow->offset) -
                             QTransform(p.worldTransform()).map(QPointF());
    }
    return picture;
  };

  LayerPicture picture;
  if (e.keepRaster) {
    // The same drawing, at the same scale and the same place between pixels, makes the same layer.
    const QTransform &t = toLayer;
    std::uint64_t key = mixHash(subtreeHash(n, ctx.walk ? &walked : nullptr), display_detail::hashRect(QRectF(t.m11(), t.m12(), t.m21(), t.m22())));
    key = mixHash(key, std::uint64_t(std::llround(t.dx() * dpr * 1024)) ^ (std::uint64_t(std::llround(t.dy() * dpr * 1024)) << 32));
    key = mixHash(key, std::uint64_t(pixels.width()) ^ std::uint64_t(pixels.height()) << 24 ^ std::uint64_t(std::llround(dpr * 100)) << 48);
    key = mixHash(key, std::uint64_t(p.renderHints()));
    if (auto kept = rasterCache().find(key)) {
      picture = std::move(*kept);
    } else {
      picture = make();
      rasterCache().put(key, picture);
    }
  } else {
    picture = make();
  }

  p.save();
  p.resetTransform();
  if (!picture.shadow.isNull()) p.drawImage(origin + picture.shadowOffset, picture.shadow);
  if (e.blendMode) p.setCompositionMode(*e.blendMode);
  p.drawImage(origin, picture.layer);
  p.restore();
}

void paintNode(QPainter &p, Node &n, const PaintContext &ctx, const Transition *transition, double presence) {
  if (n.inactive || n.isMask) return;
  // Nothing the subtree draws reaches the region painted: as the walk found
  // it, or (inside a layer, under no falling shadow) by its bounds.
  if (ctx.cull && ctx.walk) {
    if (n.drawnWalk == ctx.walk) {
      if (!n.drawnBounds.intersects(*ctx.cull)) return;
    } else if (n.boundsWalk == ctx.walk && !ctx.shadow &&
               !(n.localTransform() * p.worldTransform()).mapRect(n.boundsMemo).adjusted(-1, -1, 1, 1).intersects(*ctx.cull)) {
      return;
    }
  }
  const Primitive *prim = shownPrimitive(n);
  const NodeEffect e = effectOf(n, prim);
  // Fully transparent: nothing of it could show (a face turned away, a fade's end).
  if (e.hidden || e.opacity <= 0) return;
  const QSizeF size = shownSize(n);
  const bool layered = isLayered(e);
  PaintContext child = ctx;
  if (e.shadow && !e.compositingGroup) child.shadow = &*e.shadow;
  if (!transition && !layered && e.opacity >= 1 && !e.clipToBounds && !e.clipShape && p.opacity() > 0.001) {
    // Only the transform changes, and what paints below restores all else:
    // no saved painter state per node.
    const QTransform outer = p.worldTransform();
    p.setWorldTransform(n.localTransform() * outer);
    paintContent(p, n, prim, size, child);
    p.setWorldTransform(outer);
    return;
  }
  p.save();
  p.setWorldTransform(n.localTransform() * p.worldTransform());
  if (transition) applyTransition(p, *transition, presence, size);
  if (e.opacity < 1) p.setOpacity(p.opacity() * e.opacity);
  if (p.opacity() <= 0.001) {
    p.restore();
    return;
  }
  // A rectangle turned on the pixel grid clips as a path does.
  std::optional<shape_sprites::PathClip> pathClip;
  if ((e.clipToBounds && p.deviceTransform().type() > QTransform::TxScale) || (e.clipShape && !e.clipAntialiased)) pathClip.emplace();
  if (e.clipToBounds) p.setClipRect(QRectF(QPointF(0, 0), size), Qt::IntersectClip);
  if (e.clipShape && !e.clipAntialiased) p.setClipPath(clipPathOf(e, size), Qt::IntersectClip);
  if (layered) paintLayered(p, n, prim, size, e, child);
  else paintContent(p, n, prim, size, child);
  p.restore();
}

QRectF visualBounds(Node &n, const SubtreeMemo *memo) {
  if (memo && memo->reuses(n, n.boundsWalk)) return n.boundsMemo;
  const Primitive *prim = shownPrimitive(n);
  const QSizeF size = shownSize(n);
  QRectF r(QPointF(0, 0), size);
  const DisplayList &list = displayOf(n, prim, size);
  if (!list.empty()) r = r.united(list.bounds());
  for (auto &c : n.children) {
    if (c->inactive || c->isMask) continue;
    const QRectF cb = c->localTransform().mapRect(visualBounds(*c, memo));
    r = r.united(cb);
  }
  const NodeEffect e = effectOf(n, prim);
  if (e.shadow) {
    const double m = e.shadow->radius * 3 + 1;
    r = r.united(r.translated(e.shadow->offset).adjusted(-m, -m, m, m));
  }
  if (e.blur > 0) r = r.adjusted(-e.blur * 3, -e.blur * 3, e.blur * 3, e.blur * 3);
  if (e.clipToBounds) r = r.intersected(QRectF(QPointF(0, 0), size));
  if (memo && memo->walk) {
    n.boundsWalk = memo->walk;
    n.boundsMemo = r;
  }
  return r;
}

// The first thing the tree draws, when it is an opaque solid fill over the
// whole viewport reached through plain moves (a colour, or a rectangle filled
// with one): the node and its colour. An opaque image there (a sky kept as a
// picture) or a gradient between opaque stops covers every pixel itself: no
// node and no colour.
std::optional<std::pair<const Node *, QColor>> findBackdrop(Node &root, const QRectF &viewport) {
  QTransform toWindow;
  for (Node *n = &root; n;) {
    if (n->inactive || n->isMask || !n->ghosts.empty()) return std::nullopt;
    if (n->persistent && (n->persistent->frameTrack || n->persistent->valueTrack || n->persistent->transitionTrack))
      return std::nullopt;
    const Primitive *prim = shownPrimitive(*n);
    const NodeEffect e = effectOf(*n, prim);
    if (e.hidden || e.opacity < 1 || e.clipToBounds || e.clipShape || e.shadow || e.blur > 0 || e.blendMode ||
        !e.colorFilter.isIdentity() || e.compositingGroup || e.mask)
      return std::nullopt;
    toWindow = n->localTransform() * toWindow;
    if (toWindow.type() > QTransform::TxTranslate) return std::nullopt;
    const QSizeF size = shownSize(*n);
    // A colour draws one fill of its bounds (Color::draw).
    if (const auto *color = dynamic_cast<const Color *>(prim)) {
      const QColor c = toQColor(color->resolve(ColorScheme::light));
      if (c.alpha() != 255 || !toWindow.mapRect(QRectF(QPointF(0, 0), size)).contains(viewport)) return std::nullopt;
      return std::make_pair(static_cast<const Node *>(n), c);
    }
    // So does a shape filled with one opaque colour (a page's background).
    if (const DisplayList &list = displayOf(*n, prim, size); !list.empty()) {
      // Covering whole points, it covers every pixel the clear would.
      if (const std::optional<QRectF> image = list.opaqueImage()) {
        if (!toWindow.mapRect(*image).contains(QRectF(viewport.toAlignedRect()))) return std::nullopt;
        return std::make_pair(static_cast<const Node *>(nullptr), QColor());
      }
      QColor c;
      if (const std::optional<QRectF> fill = list.opaqueFill(&c))
        return toWindow.mapRect(*fill).contains(viewport) ? std::optional(std::make_pair(static_cast<const Node *>(n), c))
                                                          : std::nullopt;
      // A gradient between opaque stops (a page's backdrop) leaves nothing of the clear.
      const std::optional<QRectF> cover = list.opaqueCover();
      if (!cover || !toWindow.mapRect(*cover).contains(viewport)) return std::nullopt;
      return std::make_pair(static_cast<const Node *>(nullptr), QColor());
    }
    // Down to the child drawn first.
    Node *first = nullptr;
    for (auto &c : n->children) {
      if (c->inactive || c->isMask) continue;
      if (!first || c->traits.zIndex < first->traits.zIndex) first = c.get();
    }
    n = first;
  }
  return std::nullopt;
}

}  // namespace render_detail

namespace render_detail {

// The tooltip of the view the pointer rests on, near the pointer.
struct TooltipLayout {
  std::shared_ptr<const TextSpec> spec;
  std::shared_ptr<const TextLines> lines;
  QPointF at;
  QSizeF box;
};

std::optional<TooltipLayout> tooltipLayout(Host::Impl &impl) {
  const InputState &in = *impl.input;
  if (!in.tooltipShown || in.tooltipText.isEmpty() || !impl.find(in.tooltipNode)) return std::nullopt;
  EnvironmentValues env = impl.baseEnv;
  const Text text = Text(in.tooltipText).font(Font::callout());
  TooltipLayout t;
  t.spec = text.specFor(env);
  t.lines = layoutText(*t.spec, 280.0, std::nullopt);
  t.box = t.lines->size + QSizeF(12, 6);
  t.at = in.tooltipAt + QPointF(4, 20);
  t.at.setX(std::clamp(t.at.x(), 4.0, std::max(4.0, impl.size.width() - t.box.width() - 4)));
  if (t.at.y() + t.box.height() > impl.size.height() - 4) t.at.setY(in.tooltipAt.y() - t.box.height() - 8);
  return t;
}

std::optional<QRectF> tooltipArea(Host::Impl &impl) {
  const auto t = tooltipLayout(impl);
  if (!t) return std::nullopt;
  return QRectF(t->at, t->box).adjusted(-2, -2, 2, 2);
}

void paintTooltip(QPainter &painter, Host::Impl &impl) {
  const auto t = tooltipLayout(impl);
  if (!t) return;
  const auto &[spec, lines, at, box] = *t;
  EnvironmentValues env = impl.baseEnv;
  DisplayList list;
  QPainterPath bubble;
  bubble.addRoundedRect(QRectF(at, box), 5, 5);
  list.fillPath(bubble, QColor(250, 250, 250));
  list.strokePath(bubble, QPen(QColor(0, 0, 0, 50), 0.5));
  drawText(*spec, *lines, QRectF(at + QPointF(6, 3), lines->size), env, list);
  list.replay(painter);
}

// The keyboard's focus ring, drawn with the tree that holds the focused view so
// that a sheet above covers it: an accent outline with a light halo, which
// shows on dark and light backgrounds alike.
const Node *focusRingNode(Host::Impl &impl) {
  const InputState &in = *impl.input;
  if (!in.focusVisible) return nullptr;
  const Node *n = impl.find(in.focused);
  return n && !isInactive(n) ? n : nullptr;
}

QRectF focusRingRect(const Node &n) {
  const QSizeF size = (n.persistent && n.persistent->frameTrack) ? n.persistent->shownFrame.size() : n.frame.size();
  return QRectF(QPointF(0, 0), size).adjusted(-3, -3, 3, 3);
}

QRectF windowFrame(const Node &n) { return n.globalTransform().mapRect(QRectF(QPointF(0, 0), n.frame.size())); }

const ShapeView *filledShape(const Node &n) {
  return n.inactive ? nullptr : dynamic_cast<const ShapeView *>(n.prim.get());
}

// The shape a control is drawn on: a pill button's capsule, a field's rounded
// card. The ring follows it rather than the text inside. It is the control's
// own shape (the same frame, a few levels down) or the background an enclosing
// modifier gives it (a few levels up, no more than a padding's width around it,
// and beside it room for one accessory button: a password's reveal, a clear).
const Node *controlShape(const Node &control) {
  const QRectF own = windowFrame(control);
  auto sameFrame = [&](const QRectF &r) {
    return std::abs(r.left() - own.left()) < 1 && std::abs(r.top() - own.top()) < 1 &&
           std::abs(r.right() - own.right()) < 1 && std::abs(r.bottom() - own.bottom()) < 1;
  };
  std::function<const Node *(const Node &, int)> inside = [&](const Node &n, int depth) -> const Node * {
    for (const auto &c : n.children) {
      if (filledShape(*c) && sameFrame(windowFrame(*c))) return c.get();
      if (depth > 0) {
        if (const Node *s = inside(*c, depth - 1)) return s;
      }
    }
    return nullptr;
  };
  if (const Node *s = inside(control, 3)) return s;
  constexpr double kMostAround = 24;
  constexpr double kMostBeside = kMostAround + 44;
  int level = 0;
  for (const Node *a = control.parent; a && level < 4; a = a->parent, ++level) {
    for (const auto &c : a->children) {
      if (!filledShape(*c)) continue;
      const QRectF r = windowFrame(*c);
      const double left = own.left() - r.left(), right = r.right() - own.right();
      if (r.contains(own) && std::min(left, right) <= kMostAround && std::max(left, right) <= kMostBeside &&
          own.top() - r.top() <= kMostAround && r.bottom() - own.bottom() <= kMostAround)
        return c.get();
    }
  }
  return nullptr;
}

// The ring's outline in the coordinates of the node it is drawn with.
struct RingOutline {
  const Node *node;
  QPainterPath path;
};

RingOutline focusRingOutline(const Node &focused) {
  if (const Node *s = controlShape(focused)) {
    const QRectF r = QRectF(QPointF(0, 0), s->frame.size()).adjusted(-3, -3, 3, 3);
    QPainterPath path = filledShape(*s)->outline(r).qt();
    if (!path.isEmpty()) return {s, path};
  }
  const QRectF ring = focusRingRect(focused);
  const double radius = std::min(8.0, std::min(ring.width(), ring.height()) / 2);
  QPainterPath path;
  path.addRoundedRect(ring, radius, radius);
  return {&focused, path};
}

std::optional<QRectF> focusRingArea(Host::Impl &impl) {
  const Node *n = focusRingNode(impl);
  if (!n) return std::nullopt;
  const RingOutline ring = focusRingOutline(*n);
  return ring.node->globalTransform().mapRect(ring.path.boundingRect()).adjusted(-4, -4, 4, 4);
}

void paintFocusRing(QPainter &painter, Host::Impl &impl, const Node &treeRoot) {
  const Node *n = focusRingNode(impl);
  if (!n) return;
  const Node *top = n;
  while (top->parent) top = top->parent;
  if (top != &treeRoot) return;
  const RingOutline ring = focusRingOutline(*n);
  painter.save();
  painter.setTransform(ring.node->globalTransform(), true);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(QColor(255, 255, 255, 200), 4.5));
  painter.drawPath(ring.path);
  const Color::Rgba accent = Color::accentColor().components();
  painter.setPen(QPen(QColor::fromRgbF(float(accent.r), float(accent.g), float(accent.b)), 2.5));
  painter.drawPath(ring.path);
  painter.restore();
}

}  // namespace render_detail

namespace render_detail {

void paintTrees(QPainter &painter, Host::Impl &impl, const PaintContext &ctx) {
  const InlineFills fillsHere;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  if (impl.root) {
    paintNode(painter, *impl.root, ctx);
    paintFocusRing(painter, impl, *impl.root);
  }
  for (auto &l : impl.layers) {
    if (!l.root) continue;
    paintNode(painter, *l.root, ctx);
    paintFocusRing(painter, impl, *l.root);
  }
  paintTooltip(painter, impl);
  painter.restore();
}

}  // namespace render_detail

void Host::render(QPainter &painter) {
  const double now = clock::now();
  d_->captureShown(now);
  render_detail::PaintContext ctx;
  ctx.now = now;
  render_detail::paintTrees(painter, *d_, ctx);
}

void renderCleared(Host &host, QPainter &painter, const QColor &clear) {
  Host::Impl &impl = host.impl();
  const double now = clock::now();
  impl.captureShown(now);
  render_detail::PaintContext ctx;
  ctx.now = now;
  QColor color = clear;
  bool covered = false;
  const QPaintDevice *device = painter.device();
  const double dpr = device ? device->devicePixelRatioF() : 1.0;
  // Images report pixels and windows points, so the larger reading covers both.
  const QSizeF reported = device ? QSizeF(device->width(), device->height()) / dpr : impl.size;
  const QRectF viewport(0, 0, std::max(reported.width(), impl.size.width()),
                        std::max(reported.height(), impl.size.height()));
  if (impl.root && painter.worldTransform().isIdentity() && painter.opacity() >= 1 && !painter.hasClipping()) {
    if (auto backdrop = render_detail::findBackdrop(*impl.root, viewport)) {
      ctx.backdrop = backdrop->first;
      color = backdrop->second;
      covered = !color.isValid();
    }
  }
  // On the calling thread: the frame's glyph runs belong to the thread that
  // laid them out, and Qt's font engines may not be used from another.
  if (!covered) {
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(viewport, color);
    painter.restore();
  }
  render_detail::paintTrees(painter, impl, ctx);
}

}  // namespace ui
