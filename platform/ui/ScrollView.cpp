#include "platform/ui/ScrollView.h"

#include "platform/ui/Clock.h"
#include "platform/ui/DisplayList.h"
#include "platform/ui/HostPrivate.h"
#include "platform/ui/Modifier.h"
#include "platform/ui/NodeEffect.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Refreshable.h"
#include "platform/ui/ScrollState.h"

#include <cmath>

namespace ui {

namespace scroll_detail {

constexpr double kIndicatorThickness = 3;
constexpr double kIndicatorInset = 2;
// Each new layout measures the rows the last one brought into view; a few settle any thread.
constexpr int kLayoutRetries = 4;

// The scroll bar drawn over the content; not moved by the scroll offset.
class ScrollIndicator final : public Primitive {
 public:
  QSizeF sizeThatFits(Node &, const ProposedSize &p) const override { return p.replacingUnspecified({0, 0}); }
  void draw(const Node &node, DisplayList &list) const override {
    const Node *sv = node.parent;
    if (!sv || !sv->persistent) return;
    const ScrollState *st = sv->persistent->findExtra<ScrollState>();
    if (!st) return;
    const QPointF off = st->shownOffset(clock::now());
    const QSizeF vp = st->viewport;
    const QColor color(0, 0, 0, 70);
    if (st->axes.vertical && st->contentSize.height() > vp.height() + 0.5 && vp.height() > 0) {
      const double track = vp.height() - 2 * kIndicatorInset;
      const double len = std::max(24.0, track * vp.height() / st->contentSize.height());
      const double maxOff = st->contentSize.height() - vp.height();
      const double y = kIndicatorInset + (track - len) * std::clamp(off.y() / maxOff, 0.0, 1.0);
      QPainterPath path;
      path.addRoundedRect(QRectF(vp.width() - kIndicatorThickness - kIndicatorInset, y, kIndicatorThickness, len),
                          kIndicatorThickness / 2, kIndicatorThickness / 2);
      list.fillPath(path, color);
    }
    if (st->axes.horizontal && st->contentSize.width() > vp.width() + 0.5 && vp.width() > 0) {
      const double track = vp.width() - 2 * kIndicatorInset;
      const double len = std::max(24.0, track * vp.width() / st->contentSize.width());
      const double maxOff = st->contentSize.width() - vp.width();
      const double x = kIndicatorInset + (track - len) * std::clamp(off.x() / maxOff, 0.0, 1.0);
      QPainterPath path;
      path.addRoundedRect(QRectF(x, vp.height() - kIndicatorThickness - kIndicatorInset, len, kIndicatorThickness),
                          kIndicatorThickness / 2, kIndicatorThickness / 2);
      list.fillPath(path, color);
    }
  }
  QString debugName() const override { return QStringLiteral("ScrollIndicator"); }
};

class ScrollOptionModifier final : public detail::Modifier<ScrollOptionModifier, detail::TransparentModifier> {
 public:
  ScrollOptionModifier(View content, std::function<void(ScrollOptions &)> edit)
      : Modifier(std::move(content)), edit_(std::move(edit)) {}
  void applyTransparent(TransparentScope &scope) const override {
    ScrollOptions o = scope.env.get<ScrollOptionsKey>();
    edit_(o);
    scope.env.set<ScrollOptionsKey>(o);
  }

 private:
  std::function<void(ScrollOptions &)> edit_;
};

class ScrollTargetLayoutModifier final : public detail::Modifier<ScrollTargetLayoutModifier, detail::TransparentModifier> {
 public:
  using Modifier::Modifier;
  void attachTo(Node &node) const override { node.attachments().scrollTargetLayout = true; }
};

// Per pass: the options the scroll view was built with.
struct ScrollPassOptions {
  ScrollOptions options;
  bool showsIndicators = true;
  double refreshBand = 0;  // room above the content for a running refresh's spinner
};

Node *contentOf(const Node &sv) {
  for (auto &c : sv.children) {
    if (!c->pinned) return c.get();
  }
  return nullptr;
}

// The refresh spinner: the child after the content that scrolls with it.
Node *refreshSpinnerOf(const Node &sv) {
  const Node *content = contentOf(sv);
  for (auto &c : sv.children) {
    if (!c->pinned && c.get() != content) return c.get();
  }
  return nullptr;
}

// A node's origin inside the scroll view's content (unscrolled) coordinates.
QPointF originInScroll(const Node &node, const Node &sv) {
  QPointF p;
  for (const Node *n = &node; n && n != &sv; n = n->parent) p += n->frame.topLeft();
  return p;
}

void preorderFind(Node &n, const AnyHashable &id, Node *&found) {
  if (found) return;
  if (n.explicitId.hasValue() && n.explicitId == id) {
    found = &n;
    return;
  }
  for (auto &c : n.children) {
    if (!c->inactive) preorderFind(*c, id, found);
  }
}

// The nodes whose ids the position binding reports: the marked target layout's
// children, else the content's own children.
std::vector<Node *> positionTargets(Node &sv) {
  std::vector<Node *> out;
  std::function<bool(Node &)> findMarked = [&](Node &n) -> bool {
    if (n.attach && n.attach->scrollTargetLayout) {
      for (Node *c : n.layoutChildren()) out.push_back(c);
      return true;
    }
    for (auto &c : n.children) {
      if (!c->inactive && !c->pinned && findMarked(*c)) return true;
    }
    return false;
  };
  if (Node *content = contentOf(sv)) {
    if (!findMarked(*content)) {
      Node *n = content;
      while (n && n->layoutChildren().size() == 1 && !n->explicitId.hasValue()) n = n->layoutChildren().front();
      if (n) {
        for (Node *c : n->layoutChildren()) out.push_back(c);
      }
    }
  }
  return out;
}

std::optional<AnyHashable> visibleTargetId(Node &sv, const ScrollState &st) {
  const QRectF visible(st.offset, st.viewport);
  double best = 0;
  std::optional<AnyHashable> id;
  for (Node *c : positionTargets(sv)) {
    if (!c->explicitId.hasValue()) continue;
    const QRectF r(originInScroll(*c, sv), c->frame.size());
    const QRectF seen = r.intersected(visible);
    const double amount = st.axes.horizontal && !st.axes.vertical ? seen.width() : seen.height();
    if (seen.isEmpty() || amount <= best + 0.5) continue;
    best = amount;
    id = c->explicitId;
  }
  return id;
}

void snapToTarget(Host::Impl &impl, Identity svId);
void passWhenSettled(Host::Impl &impl, Identity svId, double at);

// The offset that shows `target` with its leading (top) edge where the content
// begins, just inside the content margins, as far as the content can scroll.
QPointF offsetAligning(Node &sv, const Node &target) {
  const auto &st = sv.persistent->extra<ScrollState>();
  const QPointF o = originInScroll(target, sv);
  QPointF off = st.offset;
  if (st.axes.horizontal) off.setX(o.x() - st.margins.leading);
  if (st.axes.vertical) off.setY(o.y() - st.margins.top);
  return st.clamp(off);
}

}  // namespace scroll_detail

// --- ScrollState

QPointF ScrollState::shownOffset(double now) const {
  if (!animation) return offset;
  const double p = animation->progress(now - animationStart);
  if (animation->isFinished(now - animationStart)) return offset;
  return animationFrom + (offset - animationFrom) * p;
}

bool ScrollState::isAnimating(double now) const {
  return animation && !animation->isFinished(now - animationStart);
}

Node *enclosingScrollView(const Node &node, std::optional<Axis> axis) {
  for (const Node *n = &node; n; n = n->parent) {
    if (auto *sv = dynamic_cast<const ScrollView *>(n->prim.get())) {
      if (!axis || sv->axes().contains(*axis)) return const_cast<Node *>(n);
      return nullptr;
    }
  }
  return nullptr;
}

void setScrollOffset(Node &sv, QPointF offset, std::optional<Animation> animation) {
  auto &st = sv.persistent->extra<ScrollState>();
  const double now = clock::now();
  const QPointF target = st.hasLayout ? st.clamp(offset) : offset;
  if (animation) {
    st.animationFrom = st.shownOffset(now);
    st.animationStart = now;
    st.animation = animation;
    hostOf(sv).scrollAnimations.insert(sv.id);
  } else {
    st.animation.reset();
  }
  st.offset = target;
  // The offset is drawn without a pass: the next frame walks the whole tree.
  ++hostOf(sv).drawingEpoch;
  ++hostOf(sv).scrollEpoch;
}

void scrollToNode(Node &sv, const Node &target, std::optional<UnitPoint> anchor, std::optional<Animation> animation) {
  auto &st = sv.persistent->extra<ScrollState>();
  const QRectF r(scroll_detail::originInScroll(target, sv), target.frame.size());
  const QSizeF vp = st.viewport;
  const EdgeInsets &m = st.margins;
  QPointF off = st.offset;
  // What shows lies inside the margins: a bar inset over the content (a
  // chat's composer) covers what scrolls under it.
  auto axisOffset = [&](double start, double len, double view, double lead, double trail, double current, double a,
                        bool anchored) {
    const double seen = std::max(0.0, view - lead - trail);
    start -= lead;
    if (anchored) return start + len * a - seen * a;
    if (start < current) return start;
    if (start + len > current + seen) return std::min(start, start + len - seen);
    return current;
  };
  if (st.axes.horizontal) {
    off.setX(axisOffset(r.x(), r.width(), vp.width(), m.leading, m.trailing, off.x(), anchor ? anchor->x : 0,
                        anchor.has_value()));
  }
  if (st.axes.vertical) {
    off.setY(axisOffset(r.y(), r.height(), vp.height(), m.top, m.bottom, off.y(), anchor ? anchor->y : 0,
                        anchor.has_value()));
  }
  setScrollOffset(sv, off, animation);
}

// --- ScrollView

void ScrollView::build(Builder &builder, Node &node) const {
  auto &pass = node.persistent->extra<scroll_detail::ScrollPassOptions>();
  pass.options = node.env.get<ScrollOptionsKey>();
  pass.showsIndicators = showsIndicators_ && pass.options.indicators != ScrollIndicatorVisibility::hidden;
  // The options belong to this scroll view, not to scroll views inside it.
  node.env.reset<ScrollOptionsKey>();
  node.ignoresSafeArea = Edges::all();
  node.persistent->extra<ScrollState>().axes = axes_;
  // A running refresh shows its spinner above the content of the outermost vertical scroll view.
  RefreshAction refresh = node.env.get<RefreshActionKey>();
  const bool spinner = axes_.vertical && refresh.isRefreshing && !refresh.indicatorShown;
  pass.refreshBand = spinner ? detail::kRefreshIndicatorBand : 0;
  if (spinner) {
    refresh.indicatorShown = true;
    node.env.set<RefreshActionKey>(refresh);
  }
  const std::optional<Axis> none;
  builder.child(node, content_, Builder::slotOf(node.id, 0), &none);
  if (spinner) {
    builder.child(node, ProgressView().accessibilityLabel(QStringLiteral("Refreshing")), Builder::slotOf(node.id, 2), &none);
  }
  if (pass.showsIndicators) {
    Node *ind = builder.child(node, View(std::make_shared<scroll_detail::ScrollIndicator>()),
                              Builder::slotOf(node.id, 1), &none);
    ind->pinned = true;
  }
}

QSizeF ScrollView::sizeThatFits(Node &node, const ProposedSize &p) const {
  const auto &pass = node.persistent->extra<scroll_detail::ScrollPassOptions>();
  EdgeInsets m = pass.options.contentMargins;
  m.top += pass.refreshBand;
  Node *content = scroll_detail::contentOf(node);
  auto finite = [](std::optional<double> v, double fallback) { return v && std::isfinite(*v) ? *v : fallback; };
  node.containerSize = QSizeF(finite(p.width, hostOf(node).size.width()), finite(p.height, hostOf(node).size.height()));
  const ProposedSize cp{axes_.horizontal ? std::nullopt : std::optional<double>(std::max(0.0, finite(p.width, 0) - m.horizontal())),
                        axes_.vertical ? std::nullopt : std::optional<double>(std::max(0.0, finite(p.height, 0) - m.vertical()))};
  ProposedSize contentProposal = cp;
  if (!axes_.horizontal && !(p.width && std::isfinite(*p.width))) contentProposal.width = p.width;
  if (!axes_.vertical && !(p.height && std::isfinite(*p.height))) contentProposal.height = p.height;
  const QSizeF cs = content ? content->measure(contentProposal) : QSizeF(0, 0);
  return {p.width.value_or(cs.width() + m.horizontal()), p.height.value_or(cs.height() + m.vertical())};
}

void ScrollView::placeChildren(Node &node, const ProposedSize &) const {
  auto &impl = hostOf(node);
  auto &pass = node.persistent->extra<scroll_detail::ScrollPassOptions>();
  auto &st = node.persistent->extra<ScrollState>();
  st.axes = axes_;
  // Whether the content rested at its end, judged by the last layout's sizes
  // (a bar above or below that grew or shrank changes the viewport first).
  std::optional<QPointF> maxBefore = st.maxOffset();
  const QSizeF size = node.frame.size();
  const EdgeInsets o = pass.options.contentMargins;
  const EdgeInsets si = node.safeInside;
  const EdgeInsets m(o.top + si.top + pass.refreshBand, o.leading + si.leading, o.bottom + si.bottom, o.trailing + si.trailing);
  st.margins = m;
  st.viewport = size;
  node.containerSize = QSizeF(std::max(0.0, size.width() - m.horizontal()), std::max(0.0, size.height() - m.vertical()));
  Node *content = scroll_detail::contentOf(node);

  auto layoutContent = [&] {
    st.lazySpans.clear();
    if (!content) {
      st.contentSize = QSizeF(m.horizontal(), m.vertical());
      return;
    }
    const double availW = std::max(0.0, size.width() - m.horizontal());
    const double availH = std::max(0.0, size.height() - m.vertical());
    const ProposedSize cp{axes_.horizontal ? std::nullopt : std::optional<double>(availW),
                          axes_.vertical ? std::nullopt : std::optional<double>(availH)};
    // Content that grows under a view resting at its anchored end (a chat
    // whose rows finish laying out) keeps that end in sight.
    const QPointF oldMax = maxBefore.value_or(st.maxOffset());
    maxBefore.reset();
    const bool restsAtAnchoredEnd = st.hasLayout && pass.options.defaultAnchor && pass.options.defaultAnchor->y >= 1 &&
                                    st.offset.y() >= oldMax.y() - 0.5;
    const QSizeF cs = content->measure(cp);
    const double x = m.leading + (axes_.horizontal ? 0 : (availW - cs.width()) / 2);
    const double y = m.top + (axes_.vertical ? 0 : (availH - cs.height()) / 2);
    st.contentSize = QSizeF(std::max(cs.width() + m.horizontal(), axes_.horizontal ? 0.0 : size.width()),
                            std::max(cs.height() + m.vertical(), axes_.vertical ? 0.0 : size.height()));
    if (!st.hasLayout && pass.options.defaultAnchor) {
      const QPointF mo = st.maxOffset();
      st.offset = QPointF(mo.x() * pass.options.defaultAnchor->x, mo.y() * pass.options.defaultAnchor->y);
    }
    if (restsAtAnchoredEnd) st.offset.setY(st.maxOffset().y());
    st.hasLayout = true;
    st.offset = st.clamp(st.offset);
    const EdgeInsets none;
    content->place(QRectF(QPointF(x, y), cs), cp, &none, &none);
  };
  layoutContent();
  // Lazy rows measured for the first time as they were placed (a long bubble
  // that came into view) change the content's length after it was given: lay it
  // out again until it holds, or the offset resting at the end would fall short
  // of it and show nothing built.
  // The sizes measured on the way down from here to such a container no longer hold.
  const auto forgetOutgrown = [&st, &node] {
    bool any = false;
    for (const ScrollState::LazySpan &s : st.lazySpans) {
      if (!s.outgrewFrame) continue;
      any = true;
      for (Node *n = s.container; n && n != &node; n = n->parent) n->clearMeasurements();
    }
    return any;
  };
  for (int again = 0; again < scroll_detail::kLayoutRetries && forgetOutgrown(); ++again) layoutContent();

  // A scroll request waiting for lazy content that has now been built.
  if (st.pending) {
    Node *target = nullptr;
    scroll_detail::preorderFind(node, st.pending->id, target);
    if (target) {
      scrollToNode(node, *target, st.pending->anchor, st.pending->animation);
      st.pending.reset();
      layoutContent();
    } else if (++st.pending->attempts > 3) {
      st.pending.reset();
    }
  }

  // The position binding: follow outside changes, report the view in sight.
  if (pass.options.position) {
    const Binding<std::optional<AnyHashable>> binding = *pass.options.position;
    const std::optional<AnyHashable> wanted = binding.get();
    if (wanted && !(st.requestedId == wanted) && !(st.reportedId == wanted)) {
      Node *target = nullptr;
      scroll_detail::preorderFind(node, *wanted, target);
      if (target) {
        setScrollOffset(node, scroll_detail::offsetAligning(node, *target), node.animation);
        layoutContent();
      }
    }
    st.requestedId = wanted;
    const auto seen = scroll_detail::visibleTargetId(node, st);
    if (seen && !(seen == wanted) && !st.isAnimating(clock::now())) {
      st.reportedId = seen;
      st.requestedId = seen;
      impl.queued.push_back([binding, seen] { binding.set(seen); });
    } else if (seen) {
      st.reportedId = seen;
    }
  }

  for (auto &c : node.children) {
    if (c->pinned) c->place(QRectF(QPointF(0, 0), size), ProposedSize::of(size));
  }
  if (Node *spinner = scroll_detail::refreshSpinnerOf(node)) {
    const QSizeF s = spinner->measure(ProposedSize());
    const double band = pass.refreshBand;
    const EdgeInsets none;
    spinner->place(QRectF(QPointF((size.width() - s.width()) / 2, m.top - band + (band - s.height()) / 2), s), ProposedSize(),
                   &none, &none);
  }
}

void ScrollView::effect(const Node &node, NodeEffect &e) const {
  const auto *pass = node.persistent->findExtra<scroll_detail::ScrollPassOptions>();
  e.clipToBounds = !(pass && pass->options.clipDisabled);
  if (const auto *st = node.persistent->findExtra<ScrollState>()) e.contentOffset = st->shownOffset(clock::now());
}

bool ScrollView::wheel(Node &node, QPointF delta, bool ended) const {
  auto *pass = node.persistent->findExtra<scroll_detail::ScrollPassOptions>();
  if (pass && pass->options.disabled) return false;
  auto &st = node.persistent->extra<ScrollState>();
  QPointF d = delta;
  // A plain wheel turns a horizontal-only scroll view.
  if (axes_.horizontal && !axes_.vertical && std::abs(d.x()) < 1e-9) d = QPointF(d.y(), 0);
  const QPointF before = st.offset;
  const QPointF after = st.clamp(before - d);
  auto &impl = hostOf(node);
  const bool snapping = pass && pass->options.target != ScrollTargetBehavior::none;
  if ((after - before).manhattanLength() < 1e-9) {
    if (snapping && ended) scroll_detail::snapToTarget(impl, node.id);
    return detail::pullToRefresh(node, d, ended, axes_.vertical && st.offset.y() <= 0.5);
  }
  detail::pullToRefresh(node, d, ended, false);  // moving content ends a pull
  st.animation.reset();
  st.offset = after;
  ++impl.scrollEpoch;
  st.lastWheel = clock::now();
  if (snapping) {
    if (st.snapTimer) clock::cancel(st.snapTimer);
    st.snapTimer = 0;
    const Identity id = node.id;
    Host::Impl *ip = &impl;
    if (ended) {
      scroll_detail::snapToTarget(impl, id);
    } else {
      st.snapTimer = clock::schedule(clock::now() + 0.15, [ip, id] { scroll_detail::snapToTarget(*ip, id); });
    }
  }
  // Lazy content that has not built what now comes into view needs a pass.
  bool needsPass = pass && pass->options.position.has_value();
  const Axis along = axes_.vertical ? Axis::vertical : Axis::horizontal;
  const double v0 = along == Axis::vertical ? st.offset.y() : st.offset.x();
  const double v1 = v0 + (along == Axis::vertical ? st.viewport.height() : st.viewport.width());
  for (const auto &span : st.lazySpans) {
    const double a = std::max(v0, span.start), b = std::min(v1, span.end);
    if (a < b && (a < span.builtFrom - 0.5 || b > span.builtTo + 0.5)) needsPass = true;
  }
  if (needsPass) impl.invalidate();
  else impl.requestFrame();
  return true;
}

namespace scroll_detail {

void snapToTarget(Host::Impl &impl, Identity svId) {
  Node *sv = impl.find(svId);
  if (!sv) return;
  auto *pass = sv->persistent->findExtra<ScrollPassOptions>();
  auto &st = sv->persistent->extra<ScrollState>();
  st.snapTimer = 0;
  if (!pass) return;
  const bool vertical = st.axes.vertical && !st.axes.horizontal;
  const double off = vertical ? st.offset.y() : st.offset.x();
  double target = off;
  if (pass->options.target == ScrollTargetBehavior::paging) {
    const double page = vertical ? st.viewport.height() : st.viewport.width();
    if (page <= 0) return;
    target = std::round(off / page) * page;
  } else {
    // View-aligned: the nearest offset that puts a target view's leading
    // edge on the content margin.
    double best = infinity;
    for (Node *c : positionTargets(*sv)) {
      const QPointF o = offsetAligning(*sv, *c);
      const double edge = vertical ? o.y() : o.x();
      if (std::abs(edge - off) < std::abs(best - off)) best = edge;
    }
    if (std::isfinite(best)) target = best;
  }
  const QPointF next = vertical ? QPointF(st.offset.x(), target) : QPointF(target, st.offset.y());
  if ((next - st.offset).manhattanLength() < 0.5) return;
  const Animation settle = Animation::spring(0.35, 1.0);
  setScrollOffset(*sv, next, settle);
  impl.invalidate();
  // Passes during the settle do not report the target in sight, so the
  // position binding hears of it in a pass once the settle is over.
  if (pass->options.position) passWhenSettled(impl, svId, clock::now() + settle.duration());
}

void passWhenSettled(Host::Impl &impl, Identity svId, double at) {
  Host::Impl *ip = &impl;
  clock::schedule(at, [ip, svId] {
    Node *sv = ip->find(svId);
    if (!sv) return;
    const auto &st = sv->persistent->extra<ScrollState>();
    if (st.isAnimating(clock::now()))
      passWhenSettled(*ip, svId, clock::now() + 1.0 / 60.0);
    else
      ip->invalidate();
  });
}

}  // namespace scroll_detail

// --- reader and proxy

void ScrollViewReader::build(Builder &builder, Node &node) const {
  builder.child(node, View(content_(ScrollViewProxy(node.host, node.id))), Builder::slotOf(node.id, 0));
}

namespace {
bool laidOutThisPass(const Node &n) {
  for (const Node *p = &n; p; p = p->parent) {
    if (p->inactive) return false;
  }
  return n.placed;
}
}  // namespace

void ScrollViewProxy::scrollTo(const AnyHashable &id, std::optional<UnitPoint> anchor) const {
  if (!host_) return;
  auto &impl = host_->impl();
  Node *reader = impl.find(reader_);
  if (!reader) return;
  std::optional<Animation> animation;
  if (const Transaction *t = detail::currentTransaction(); t && !t->disablesAnimations) animation = t->animation;
  Node *target = nullptr;
  scroll_detail::preorderFind(*reader, id, target);
  if (target) {
    if (Node *sv = enclosingScrollView(*target)) {
      if (laidOutThisPass(*sv) && laidOutThisPass(*target)) {
        scrollToNode(*sv, *target, anchor, animation);
      } else {
        // A page kept under a pushed one is not laid out: its frames are not
        // where it will show. The scroll waits for its next layout, unanimated.
        sv->persistent->extra<ScrollState>().pending = ScrollState::Pending{id, anchor, std::nullopt, 0};
      }
      impl.invalidate();
    }
    return;
  }
  // A lazy row that does not exist yet: its container scrolls near it, then exactly.
  std::function<bool(Node &)> findLazy = [&](Node &n) -> bool {
    if (auto *lazy = n.persistent ? n.persistent->findExtra<LazyIndex>() : nullptr) {
      auto estimate = lazy->estimatedStart(id);
      if (estimate) {
        if (Node *sv = enclosingScrollView(n)) {
          auto &st = sv->persistent->extra<ScrollState>();
          const QPointF origin = scroll_detail::originInScroll(n, *sv);
          const bool vertical = lazy->axis == Axis::vertical;
          QPointF off = st.offset;
          if (vertical) off.setY(origin.y() + *estimate);
          else off.setX(origin.x() + *estimate);
          setScrollOffset(*sv, off, std::nullopt);
          st.pending = ScrollState::Pending{id, anchor, animation, 0};
          impl.invalidate();
          return true;
        }
      }
    }
    for (auto &c : n.children) {
      if (findLazy(*c)) return true;
    }
    return false;
  };
  findLazy(*reader);
}

namespace detail {
View makeScrollOption(View content, std::function<void(ScrollOptions &)> edit) {
  return View(std::make_shared<scroll_detail::ScrollOptionModifier>(std::move(content), std::move(edit)));
}
View makeScrollTargetLayout(View content) {
  return View(std::make_shared<scroll_detail::ScrollTargetLayoutModifier>(std::move(content)));
}
}  // namespace detail

}  // namespace ui
