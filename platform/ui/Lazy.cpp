#include "platform/ui/Lazy.h"

#include "platform/ui/Clock.h"
#include "platform/ui/ForEach.h"
#include "platform/ui/HostPrivate.h"
#include "platform/ui/Modifier.h"
#include "platform/ui/NodeEffect.h"
#include "platform/ui/ScrollState.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Stack.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace ui {

std::vector<ResolvedTrack> resolveGridTracks(const std::vector<GridItem> &items, double available) {
  std::vector<ResolvedTrack> out;
  if (items.empty()) return out;
  const bool known = std::isfinite(available);
  double fixedSum = 0, spacingSum = 0;
  int nonFixed = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].kind == GridItem::Kind::fixed) fixedSum += items[i].minimum;
    else ++nonFixed;
    if (i + 1 < items.size()) spacingSum += items[i].spacing.value_or(detail::kDefaultSpacing);
  }
  const double remaining = known ? std::max(0.0, available - fixedSum - spacingSum) : 0;
  double slot = nonFixed ? remaining / nonFixed : 0;
  // Flexible items held back by their maximum leave their share to the others.
  {
    int open = 0;
    double spare = 0;
    for (auto &it : items) {
      if (it.kind != GridItem::Kind::flexible) continue;
      if (slot > it.maximum) spare += slot - it.maximum;
      else ++open;
    }
    int others = open;
    for (auto &it : items) {
      if (it.kind == GridItem::Kind::adaptive) ++others;
    }
    if (others > 0 && spare > 0) slot += spare / others;
  }
  double x = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    const GridItem &it = items[i];
    const double sp = it.spacing.value_or(detail::kDefaultSpacing);
    auto add = [&](double len) {
      out.push_back({x, len, it.alignment});
      x += len;
    };
    switch (it.kind) {
      case GridItem::Kind::fixed: add(it.minimum); break;
      case GridItem::Kind::flexible: add(known ? std::clamp(slot, it.minimum, std::max(it.minimum, it.maximum)) : it.minimum); break;
      case GridItem::Kind::adaptive: {
        const int count = known ? std::max(1, int(std::floor((slot + sp) / (it.minimum + sp)))) : 1;
        const double each = known ? std::clamp((slot - sp * (count - 1)) / count, it.minimum, std::max(it.minimum, it.maximum))
                                  : it.minimum;
        for (int k = 0; k < count; ++k) {
          add(each);
          if (k + 1 < count) x += sp;
        }
        break;
      }
    }
    if (i + 1 < items.size()) x += sp;
  }
  return out;
}

namespace lazy_detail {

// An element of a ForEach whose view is made only when its row is built:
// a long list costs a key per element and frame, not a view.
struct DeferredRow {
  std::shared_ptr<const ForEach::Source> source;
  int index = 0;
  std::vector<std::shared_ptr<const detail::ContentModifier>> wrappers;  // outer first
};

// Per pass: the elements and the nodes built for them so far.
struct LazyPass {
  std::vector<ExpandedChild> items;
  std::vector<DeferredRow> deferred;  // per item; no source when the view is in `items`
  std::unordered_map<size_t, Node *> built;
  std::vector<double> crossSizes;  // per item, when built
};

// Like Builder::expandOne, but a ForEach (bare or under transparent modifiers)
// whose elements are single views leaves its views unmade.
void expandDeferred(const View &view, Identity slot, LazyPass &pass,
                    std::vector<std::shared_ptr<const detail::ContentModifier>> wrappers = {}) {
  // The multi-view under transparent modifiers, if any.
  const auto coreOf = [](const View &v) {
    const Primitive *q = v.primitive().get();
    while (q && !q->isMulti() && q->transparentContent()) q = q->transparentContent()->primitive().get();
    return q;
  };
  const Primitive *p = view.primitive().get();
  const auto *each = dynamic_cast<const ForEach *>(coreOf(view));
  if (each && p != each) {
    if (auto wrapper = std::dynamic_pointer_cast<const detail::ContentModifier>(view.primitive())) {
      wrappers.push_back(std::move(wrapper));
    }
    expandDeferred(*p->transparentContent(), slot, pass, std::move(wrappers));
    return;
  }
  const auto &source = each ? each->source() : nullptr;
  // Rows made of several views stay rows of their own, as when built eagerly.
  const View first = source && source->count() > 0 ? source->view(0) : View();
  if (!source || (coreOf(first) && coreOf(first)->isMulti())) {
    std::vector<ExpandedChild> out;
    Builder::expandOne(view, slot, out);
    for (auto &e : out) {
      for (auto it = wrappers.rbegin(); it != wrappers.rend(); ++it) e.view = View((*it)->withContent(std::move(e.view)));
      pass.items.push_back(std::move(e));
      pass.deferred.emplace_back();
    }
    return;
  }
  const int n = source->count();
  for (int i = 0; i < n; ++i) {
    AnyHashable key = source->key(i);
    const Identity id = ForEach::elementSlot(slot, key);
    pass.items.push_back({View(), id, std::move(key)});
    pass.deferred.push_back({source, i, wrappers});
  }
}

// The view of an element, made now if it was deferred.
View rowView(const LazyPass &pass, size_t index) {
  const DeferredRow &d = pass.deferred[index];
  if (!d.source) return pass.items[index].view;
  View v = d.source->view(d.index);
  for (auto it = d.wrappers.rbegin(); it != d.wrappers.rend(); ++it) v = View((*it)->withContent(std::move(v)));
  return v;
}

// Across passes: measured row lengths, by the identity of the row's first element.
struct LazyMeasures {
  std::unordered_map<Identity, double> rowLength;
};

double mainOf(QSizeF s, Axis a) { return a == Axis::vertical ? s.height() : s.width(); }
double crossOf(QSizeF s, Axis a) { return a == Axis::vertical ? s.width() : s.height(); }
std::optional<double> crossProposal(const ProposedSize &p, Axis a) { return a == Axis::vertical ? p.width : p.height; }
ProposedSize itemProposal(Axis a, std::optional<double> cross) {
  return a == Axis::vertical ? ProposedSize{cross, std::nullopt} : ProposedSize{std::nullopt, cross};
}

double fractionH(HorizontalAlignment h) { return h.id == 0 ? 0 : h.id == 2 ? 1 : 0.5; }
double fractionV(VerticalAlignment v) { return v.id == 0 || v.isBaseline() ? 0 : v.id == 2 ? 1 : 0.5; }

struct Geometry {
  std::vector<ResolvedTrack> tracks;
  size_t columns = 1;
  size_t rows = 0;
  double crossLength = 0;
  bool crossKnown = false;
};

class LazyEngine {
 public:
  LazyEngine(const LazyContainer::Config &cfg, Node &node) : cfg_(cfg), node_(node) {
    pass_ = &node.persistent->extra<LazyPass>();
    measures_ = &node.persistent->extra<LazyMeasures>();
  }

  Geometry geometry(std::optional<double> cross) const {
    Geometry g;
    g.crossKnown = cross && std::isfinite(*cross);
    g.crossLength = g.crossKnown ? *cross : 0;
    if (cfg_.grid) {
      g.tracks = resolveGridTracks(cfg_.tracks, g.crossKnown ? *cross : infinity);
      g.columns = std::max<size_t>(1, g.tracks.size());
    } else {
      g.tracks = {ResolvedTrack{0, g.crossLength, std::nullopt}};
      g.columns = 1;
    }
    g.rows = (pass_->items.size() + g.columns - 1) / g.columns;
    return g;
  }

  double spacing() const { return cfg_.spacing.value_or(detail::kDefaultSpacing); }

  Node *build(size_t index) {
    auto it = pass_->built.find(index);
    if (it != pass_->built.end()) return it->second;
    auto &impl = hostOf(node_);
    Builder builder(*impl.self);
    const ExpandedChild &e = pass_->items[index];
    const std::optional<Axis> none;
    Node *n = builder.child(node_, rowView(*pass_, index), e.id, &none, &e.key);
    n->lazyOwner = node_.id;
    pass_->built[index] = n;
    return n;
  }

  std::optional<double> itemCross(const Geometry &g, size_t column, const ProposedSize &p) const {
    if (cfg_.grid) return g.tracks[column].length;
    return crossProposal(p, cfg_.axis);
  }

  // Builds and measures a row; returns its length along the axis.
  double measureRow(const Geometry &g, size_t row, const ProposedSize &p) {
    double len = 0;
    for (size_t c = 0; c < g.columns; ++c) {
      const size_t i = row * g.columns + c;
      if (i >= pass_->items.size()) break;
      Node *n = build(i);
      len = std::max(len, mainOf(n->measure(itemProposal(cfg_.axis, itemCross(g, c, p))), cfg_.axis));
    }
    measures_->rowLength[rowKey(g, row)] = len;
    return len;
  }

  Identity rowKey(const Geometry &g, size_t row) const { return pass_->items[row * g.columns].id; }

  bool rowBuilt(const Geometry &g, size_t row) const { return pass_->built.count(row * g.columns) > 0; }

  double estimate() const {
    if (measures_->rowLength.empty()) return 0;
    double sum = 0;
    for (auto &[k, v] : measures_->rowLength) sum += v;
    return sum / double(measures_->rowLength.size());
  }

  // `unmeasured`: the length an unmeasured row counts with (the estimate, taken once per layout).
  double rowLength(const Geometry &g, size_t row, const ProposedSize &p, bool measureIfBuilt, double unmeasured) {
    if (measureIfBuilt && rowBuilt(g, row)) return measureRow(g, row, p);
    auto it = measures_->rowLength.find(rowKey(g, row));
    return it != measures_->rowLength.end() ? it->second : unmeasured;
  }

  // The span of this container (along its axis) that a scroll view shows,
  // or none when every element should be built.
  std::optional<std::pair<double, double>> window(bool placed) const {
    Node *sv = node_.parent ? enclosingScrollView(*node_.parent, cfg_.axis) : nullptr;
    if (!sv) return std::nullopt;
    const auto &st = sv->persistent->extra<ScrollState>();
    const QSizeF vp = sv->containerSize.value_or(st.viewport);
    const double viewLen = cfg_.axis == Axis::vertical ? vp.height() : vp.width();
    const double overscan = std::max(64.0, viewLen * 0.5);
    if (!placed) return std::make_pair(-overscan, viewLen + overscan);
    QPointF origin;
    for (const Node *n = &node_; n && n != sv; n = n->parent) origin += n->frame.topLeft();
    const QPointF shown = st.shownOffset(clock::now());
    const double o = cfg_.axis == Axis::vertical ? origin.y() : origin.x();
    const double a = cfg_.axis == Axis::vertical ? std::min(shown.y(), st.offset.y()) : std::min(shown.x(), st.offset.x());
    const double b = cfg_.axis == Axis::vertical ? std::max(shown.y(), st.offset.y()) : std::max(shown.x(), st.offset.x());
    return std::make_pair(a - o - overscan, b + viewLen - o + overscan);
  }

  // Row starts for the current knowledge; builds rows inside `win` (all rows without one).
  std::vector<double> layoutRows(const Geometry &g, const ProposedSize &p, std::optional<std::pair<double, double>> win) {
    std::vector<double> starts(g.rows + 1, 0);
    if (win && measures_->rowLength.empty() && g.rows > 0) measureRow(g, 0, p);
    // Averaging every measured row per unmeasured row would be quadratic in a long list.
    const double unmeasured = estimate();
    double y = 0;
    for (size_t r = 0; r < g.rows; ++r) {
      starts[r] = y;
      double len = rowLength(g, r, p, true, unmeasured);
      const bool inside = !win || (y + len >= win->first && y <= win->second);
      if (inside && !rowBuilt(g, r)) len = measureRow(g, r, p);
      y += len + (r + 1 < g.rows ? spacing() : 0);
    }
    starts[g.rows] = y;
    return starts;
  }

  double crossExtent(const Geometry &g, const ProposedSize &p) const {
    if (cfg_.grid) {
      if (g.tracks.empty()) return 0;
      const double total = g.tracks.back().offset + g.tracks.back().length;
      return g.crossKnown ? std::max(total, g.crossLength) : total;
    }
    if (g.crossKnown) return g.crossLength;
    double widest = 0;
    for (auto &[i, n] : pass_->built) {
      widest = std::max(widest, crossOf(n->measure(itemProposal(cfg_.axis, crossProposal(p, cfg_.axis))), cfg_.axis));
    }
    return widest;
  }

  LazyPass &pass() { return *pass_; }

 private:
  const LazyContainer::Config &cfg_;
  Node &node_;
  LazyPass *pass_;
  LazyMeasures *measures_;
};

// A section header that slides down with the scroll position, within its section.
class PinnedHeaderModifier final : public detail::Modifier<PinnedHeaderModifier, detail::UnaryModifier> {
 public:
  using Modifier::Modifier;
  bool hasEffect() const override { return true; }
  void effect(const Node &node, NodeEffect &e) const override {
    const Node *section = node.parent;
    Node *sv = section ? enclosingScrollView(*section, Axis::vertical) : nullptr;
    const ScrollState *st = sv ? sv->persistent->findExtra<ScrollState>() : nullptr;
    if (!st) return;
    double top = 0;
    for (const Node *n = section; n && n != sv; n = n->parent) top += n->frame.top();
    const double shown = st->shownOffset(clock::now()).y();
    const double room = section->frame.height() - node.frame.bottom();
    const double push = std::clamp(shown - top - node.frame.top(), 0.0, std::max(0.0, room));
    if (push > 0) e.transform = QTransform::fromTranslate(0, push);
  }
  QString debugName() const override { return QStringLiteral("PinnedHeader"); }
};

}  // namespace lazy_detail

namespace detail {
View makePinnedHeader(View header) {
  return View(std::make_shared<lazy_detail::PinnedHeaderModifier>(std::move(header))).zIndex(1);
}
}  // namespace detail

void LazyContainer::build(Builder &, Node &node) const {
  node.env.set<PinnedSectionHeadersKey>(config_.pinned.sectionHeaders && config_.axis == Axis::vertical);
  auto &pass = node.persistent->extra<lazy_detail::LazyPass>();
  pass.items.clear();
  pass.deferred.clear();
  pass.built.clear();
  for (size_t i = 0; i < children_.size(); ++i) lazy_detail::expandDeferred(children_[i], Builder::slotOf(node.id, i), pass);
  auto &index = node.persistent->extra<LazyIndex>();
  index.axis = config_.axis;
  index.keys.clear();
  for (auto &e : pass.items) index.keys.push_back(e.key);
}

QSizeF LazyContainer::sizeThatFits(Node &node, const ProposedSize &p) const {
  lazy_detail::LazyEngine engine(config_, node);
  const auto g = engine.geometry(lazy_detail::crossProposal(p, config_.axis));
  const auto starts = engine.layoutRows(g, p, engine.window(false));
  const double main = starts.empty() ? 0 : starts.back();
  const double cross = engine.crossExtent(g, p);
  return config_.axis == Axis::vertical ? QSizeF(cross, main) : QSizeF(main, cross);
}

void LazyContainer::placeChildren(Node &node, const ProposedSize &p) const {
  using namespace lazy_detail;  // NOLINT: function scope
  LazyEngine engine(config_, node);
  const Axis axis = config_.axis;
  const QSizeF size = node.frame.size();
  const double crossLen = crossOf(size, axis);
  const auto g = engine.geometry(crossLen);
  const auto win = engine.window(true);
  const auto starts = engine.layoutRows(g, ProposedSize::of(size), win);
  auto &pass = engine.pass();

  // Elements outside the window built while measuring are parked again.
  auto &impl = hostOf(node);
  std::vector<size_t> drop;
  for (auto &[i, n] : pass.built) {
    const size_t row = i / g.columns;
    const double a = starts[row], b = starts[row + 1];
    if (win && (b < win->first || a > win->second)) drop.push_back(i);
  }
  for (size_t i : drop) {
    Node *n = pass.built[i];
    impl.park(*n, node.id);
    pass.built.erase(i);
    auto &kids = node.children;
    kids.erase(std::remove_if(kids.begin(), kids.end(), [n](const std::unique_ptr<Node> &k) { return k.get() == n; }),
               kids.end());
  }
  // Children in element order, so drawing and hit testing follow it.
  std::sort(node.children.begin(), node.children.end(), [&](const auto &x, const auto &y) {
    size_t ix = 0, iy = 0;
    for (auto &[i, n] : pass.built) {
      if (n == x.get()) ix = i;
      if (n == y.get()) iy = i;
    }
    return ix < iy;
  });

  double gridOffset = 0;
  if (config_.grid && !g.tracks.empty()) {
    const double total = g.tracks.back().offset + g.tracks.back().length;
    const double frac = axis == Axis::vertical ? fractionH(config_.alignment.horizontal) : fractionV(config_.alignment.vertical);
    gridOffset = std::max(0.0, crossLen - total) * frac;
  }
  double builtFrom = infinity, builtTo = -infinity;
  for (auto &[i, n] : pass.built) {
    const size_t row = i / g.columns, col = i % g.columns;
    const double rowStart = starts[row];
    const double rowLen = std::max(0.0, starts[row + 1] - rowStart - (row + 1 < g.rows ? engine.spacing() : 0));
    const auto cross = engine.itemCross(g, col, ProposedSize::of(size));
    const ProposedSize ip = itemProposal(axis, cross);
    const QSizeF s = n->measure(ip);
    const double cellCross = config_.grid ? g.tracks[col].length : crossLen;
    const double cellCrossStart = config_.grid ? gridOffset + g.tracks[col].offset : 0;
    const Alignment al = config_.grid && g.tracks[col].alignment ? *g.tracks[col].alignment : config_.alignment;
    QPointF origin;
    if (axis == Axis::vertical) {
      origin = QPointF(cellCrossStart + (cellCross - s.width()) * fractionH(al.horizontal),
                       rowStart + (rowLen - s.height()) * (config_.grid ? fractionV(al.vertical) : 0.0));
    } else {
      origin = QPointF(rowStart + (rowLen - s.width()) * (config_.grid ? fractionH(al.horizontal) : 0.0),
                       cellCrossStart + (cellCross - s.height()) * fractionV(al.vertical));
    }
    n->place(QRectF(origin, s), ip);
    builtFrom = std::min(builtFrom, rowStart);
    builtTo = std::max(builtTo, rowStart + rowLen);
  }

  // Remember positions for scrolling to elements not built, and tell the
  // scroll view what is built so scrolling past it asks for a pass.
  auto &index = node.persistent->extra<LazyIndex>();
  index.starts.assign(pass.items.size(), 0);
  for (size_t i = 0; i < pass.items.size(); ++i) index.starts[i] = starts[i / g.columns];
  if (Node *sv = node.parent ? enclosingScrollView(*node.parent, axis) : nullptr) {
    QPointF origin;
    for (const Node *n = &node; n && n != sv; n = n->parent) origin += n->frame.topLeft();
    const double o = axis == Axis::vertical ? origin.y() : origin.x();
    auto &st = sv->persistent->extra<ScrollState>();
    ScrollState::LazySpan span;
    span.start = o;
    span.end = o + mainOf(size, axis);
    span.builtFrom = std::isfinite(builtFrom) ? o + builtFrom : o;
    span.builtTo = std::isfinite(builtTo) ? o + builtTo : o;
    if (win) {
      // The margin built beyond what shows counts as covered.
      span.builtFrom = std::min(span.builtFrom, o + std::max(0.0, win->first));
      span.builtTo = std::max(span.builtTo, o + win->second);
      if (pass.built.empty()) span.builtFrom = span.builtTo = o;
    }
    st.lazySpans.push_back(span);
  }
  (void)p;
}

}  // namespace ui
