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
#include <limits>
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

// The elements of a ForEach whose views are made only when their rows are
// built: a long list costs a key per element when it changes, not a view.
struct DeferredSegment {
  std::shared_ptr<const ForEach::Source> source;
  std::vector<std::shared_ptr<const detail::ContentModifier>> wrappers;  // outer first
  std::shared_ptr<const void> data;  // the ForEach's data identity, held so it stays unique
  Identity slot = 0;
  size_t first = 0;
  size_t count = 0;
  // Elements wrapped in a group of one view (as the first is): the row is that view.
  bool unwrap = false;
};

// The elements, kept across passes: a pass rewrites only what changed, so a
// list whose data is the same as last time costs nothing per element.
struct LazyPass {
  std::vector<ExpandedChild> items;  // a deferred element has no view
  std::vector<int> segmentOf;        // per item: its deferred segment, or -1
  std::vector<DeferredSegment> segments;
  uint64_t generation = 0;           // moves whenever an element's identity or key changes
  std::unordered_map<size_t, Node *> built;

  // What a built row's view was made from: a row of the next pass made
  // alike keeps the subtree built then. Held, so nothing compared is freed.
  struct Origin {
    std::shared_ptr<const Primitive> view;  // an element not deferred: its view
    std::shared_ptr<const ForEach::Source> source;
    int element = 0;
    std::vector<std::shared_ptr<const detail::ContentModifier>> wrappers;
    bool unwrap = false;
  };
  std::unordered_map<Identity, Origin> lastOrigins, origins;  // the last pass's rows, this pass's
  std::uint64_t originsPass = 0;

  // Records where the row of `index` comes from; true when it is made as last pass's was.
  bool madeAsLastPass(size_t index) {
    const ExpandedChild &e = items[index];
    Origin now;
    const int s = segmentOf[index];
    if (s < 0) {
      now.view = e.view.primitive();
    } else {
      const DeferredSegment &d = segments[size_t(s)];
      now.source = d.source;
      now.element = int(index - d.first);
      now.wrappers = d.wrappers;
      now.unwrap = d.unwrap;
    }
    bool same = false;
    if (auto it = lastOrigins.find(e.id); it != lastOrigins.end()) {
      const Origin &was = it->second;
      if (now.view) {
        same = now.view == was.view;  // views are immutable values: the same object is the same view
      } else {
        same = was.source && now.unwrap == was.unwrap && now.wrappers == was.wrappers &&
               now.source->sameRow(now.element, *was.source, was.element);
      }
    }
    origins[e.id] = std::move(now);
    return same;
  }
};

// Writes one pass's elements over the last pass's, in order.
class ItemWriter {
 public:
  explicit ItemWriter(LazyPass &pass) : pass_(pass), previous_(std::move(pass.segments)) { pass.segments.clear(); }

  void put(ExpandedChild e) {
    if (at_ < pass_.items.size()) {
      ExpandedChild &old = pass_.items[at_];
      if (old.id != e.id || pass_.segmentOf[at_] != -1 || !(old.key == e.key)) changed_ = true;
      old = std::move(e);
      pass_.segmentOf[at_] = -1;
    } else {
      pass_.items.push_back(std::move(e));
      pass_.segmentOf.push_back(-1);
      changed_ = true;
    }
    ++at_;
  }

  void putSegment(DeferredSegment segment) {
    const int index = int(pass_.segments.size());
    segment.first = at_;
    segment.count = size_t(std::max(0, segment.source->count()));
    const size_t n = segment.count;
    const DeferredSegment *before = nullptr;
    for (const auto &s : previous_)
      if (s.first == at_) before = &s;
    // The same data, or the very source of last pass (immutable): the same keys.
    const bool sameData = before && ((segment.data && before->data == segment.data) || segment.source == before->source);
    const bool same = sameData && before->slot == segment.slot && before->count == n && at_ + n <= pass_.items.size();
    if (same) {
      if (pass_.segmentOf[at_] != index) std::fill_n(pass_.segmentOf.begin() + qsizetype(at_), n, index);
    } else {
      changed_ = true;
      if (pass_.items.size() < at_ + n) {
        pass_.items.resize(at_ + n);
        pass_.segmentOf.resize(at_ + n);
      }
      for (size_t i = 0; i < n; ++i) {
        AnyHashable key = segment.source->key(int(i));
        const Identity id = ForEach::elementSlot(segment.slot, key);
        pass_.items[at_ + i] = {View(), id, std::move(key)};
        pass_.segmentOf[at_ + i] = index;
      }
    }
    pass_.segments.push_back(std::move(segment));
    at_ += n;
  }

  // Drops what the last pass had beyond this one's elements; true when any element changed.
  bool finish() {
    if (at_ != pass_.items.size()) {
      changed_ = true;
      pass_.items.erase(pass_.items.begin() + qsizetype(at_), pass_.items.end());
      pass_.segmentOf.resize(at_);
    }
    return changed_;
  }

 private:
  LazyPass &pass_;
  std::vector<DeferredSegment> previous_;
  size_t at_ = 0;
  bool changed_ = false;
};

// Like Builder::expandOne, but a ForEach (bare or under transparent modifiers)
// whose elements are single views leaves its views unmade.
void expandDeferred(const View &view, Identity slot, ItemWriter &out,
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
    expandDeferred(*p->transparentContent(), slot, out, std::move(wrappers));
    return;
  }
  const auto &source = each ? each->source() : nullptr;
  // Rows made of several views stay rows of their own, as when built eagerly.
  const View first = source && source->count() > 0 ? source->view(0) : View();
  bool unwrap = false;
  if (source && coreOf(first) && coreOf(first)->isMulti()) {
    // A group of one view stays one row: its views are made when built.
    std::vector<ExpandedChild> made;
    Builder::expandOne(first, slot, made);
    unwrap = made.size() == 1;
  }
  if (!source || (coreOf(first) && coreOf(first)->isMulti() && !unwrap)) {
    std::vector<ExpandedChild> made;
    Builder::expandOne(view, slot, made);
    for (auto &e : made) {
      for (auto it = wrappers.rbegin(); it != wrappers.rend(); ++it) e.view = View((*it)->withContent(std::move(e.view)));
      out.put(std::move(e));
    }
    return;
  }
  out.putSegment({source, std::move(wrappers), each->dataIdentity(), slot, 0, 0, unwrap});
}

// An element's views as one row: the view of a group of one, or the views of
// a larger group stacked along the container (an element unlike the first).
View unwrapped(View v, const LazyContainer::Config &cfg) {
  const Primitive *q = v.primitive().get();
  if (!q || !q->isMulti()) return v;
  std::vector<ExpandedChild> made;
  Builder::expandOne(v, 0, made);
  if (made.size() == 1) return std::move(made[0].view);
  Views views;
  for (auto &e : made) views.push_back(std::move(e.view));
  if (cfg.axis == Axis::vertical) return VStack(cfg.alignment.horizontal, cfg.spacing, std::move(views));
  return HStack(cfg.alignment.vertical, cfg.spacing, std::move(views));
}

// The view of an element, made now if it was deferred.
View rowView(const LazyPass &pass, size_t index, const LazyContainer::Config &cfg) {
  const int segment = pass.segmentOf[index];
  if (segment < 0) return pass.items[index].view;
  const DeferredSegment &d = pass.segments[size_t(segment)];
  View v = d.source->view(int(index - d.first));
  if (d.unwrap) v = unwrapped(std::move(v), cfg);
  for (auto it = d.wrappers.rbegin(); it != d.wrappers.rend(); ++it) v = View((*it)->withContent(std::move(v)));
  return v;
}

// Across passes: measured row lengths, by the identity of the row's first
// element, and the average of them that an unmeasured row counts with.
struct LazyMeasures {
  std::unordered_map<Identity, double> rowLength;
  std::optional<double> average;  // none when a length changed since it was taken

  double estimate() {
    if (!average) {
      double sum = 0;
      for (auto &[k, v] : rowLength) sum += v;
      average = rowLength.empty() ? 0 : sum / double(rowLength.size());
    }
    return *average;
  }
  void set(Identity row, double length) {
    auto [it, added] = rowLength.try_emplace(row, length);
    if (!added && it->second == length) return;
    it->second = length;
    average.reset();
  }
};

// The same lengths by row position, and the rows' starts, while the elements
// and the columns stay the same: a frame then reads only the rows it shows.
struct LazyRows {
  uint64_t generation = ~uint64_t(0);
  size_t columns = 0;
  std::vector<double> length;  // NaN: not measured
  std::vector<double> starts;  // one more than rows
  double unmeasured = 0;       // the length unmeasured rows had in `starts`
  size_t validUpTo = 0;        // starts[0 … validUpTo] hold
  uint64_t version = 0;        // moves whenever a start changes
  std::optional<double> placedAt;  // where the container began in its scroll view when last placed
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
    rows_ = &node.persistent->extra<LazyRows>();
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
    // What making the view reads is the row's input too.
    const Builder::LazyRow row{node_.id, pass_->madeAsLastPass(index), impl.readsThisPass.size()};
    Node *n = builder.row(node_, rowView(*pass_, index, cfg_), e.id, e.key, row);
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
    measures_->set(rowKey(g, row), len);
    double &known = rows_->length[row];
    if (!(known == len)) {
      known = len;
      rows_->validUpTo = std::min(rows_->validUpTo, row);
    }
    return len;
  }

  Identity rowKey(const Geometry &g, size_t row) const { return pass_->items[row * g.columns].id; }

  bool rowBuilt(const Geometry &g, size_t row) const { return pass_->built.count(row * g.columns) > 0; }

  // The row lengths by position for these elements and columns.
  void prepareRows(const Geometry &g) {
    LazyRows &r = *rows_;
    if (r.generation == pass_->generation && r.columns == g.columns && r.length.size() == g.rows) return;
    r.generation = pass_->generation;
    r.columns = g.columns;
    r.length.assign(g.rows, std::numeric_limits<double>::quiet_NaN());
    for (size_t row = 0; row < g.rows; ++row) {
      auto it = measures_->rowLength.find(rowKey(g, row));
      if (it != measures_->rowLength.end()) r.length[row] = it->second;
    }
    r.starts.assign(g.rows + 1, 0);
    r.validUpTo = 0;
    ++r.version;
  }

  double knownOr(size_t row, double unmeasured) const {
    const double len = rows_->length[row];
    return std::isnan(len) ? unmeasured : len;
  }

  // Brings the starts up to date from the first one that no longer holds.
  void settleStarts(const Geometry &g, double unmeasured) {
    LazyRows &r = *rows_;
    if (r.unmeasured != unmeasured) {
      r.unmeasured = unmeasured;
      r.validUpTo = 0;
    }
    if (r.validUpTo >= g.rows) return;
    double y = r.starts[r.validUpTo];
    for (size_t row = r.validUpTo; row < g.rows; ++row) {
      r.starts[row] = y;
      y += knownOr(row, unmeasured) + (row + 1 < g.rows ? spacing() : 0);
    }
    r.starts[g.rows] = y;
    r.validUpTo = g.rows;
    ++r.version;
  }

  // Row starts for the current knowledge; builds rows inside `win` (all rows
  // without one). The same starts as walking every row from the first, each
  // built or shown row measured, every other one at its known length or the
  // estimate; only the rows from the window on are walked.
  const std::vector<double> &layoutRows(const Geometry &g, const ProposedSize &p,
                                        std::optional<std::pair<double, double>> win) {
    prepareRows(g);
    if (win && measures_->rowLength.empty() && g.rows > 0) measureRow(g, 0, p);
    // Averaging every measured row per unmeasured row would be quadratic in a long list.
    const double unmeasured = measures_->estimate();
    // Built rows take their length now; each measure stands alone, so the order is free.
    std::vector<size_t> builtRows;
    for (auto &[i, n] : pass_->built)
      if (i % g.columns == 0) builtRows.push_back(i / g.columns);
    for (size_t row : builtRows) measureRow(g, row, p);
    settleStarts(g, unmeasured);
    LazyRows &r = *rows_;
    // The first row that reaches the window: with no negative spacing the
    // rows' ends only grow, so it is found by halving and the walk stops past it.
    const bool ordered = spacing() >= 0;
    size_t from = 0;
    if (win && ordered) {
      size_t lo = 0, hi = g.rows;
      while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (r.starts[mid] + knownOr(mid, unmeasured) >= win->first) hi = mid;
        else lo = mid + 1;
      }
      from = lo;
    }
    // A window past every row (an offset from when the rows were estimated
    // longer) walks none: the end stays where the rows put it, not at zero.
    double y = from < g.rows ? r.starts[from] : r.starts[g.rows];
    size_t row = from;
    bool moved = false;
    for (; row < g.rows; ++row) {
      if (r.starts[row] != y) {
        r.starts[row] = y;
        moved = true;
      }
      if (win && ordered && y > win->second) break;
      double len = knownOr(row, unmeasured);
      const bool inside = !win || (y + len >= win->first && y <= win->second);
      if (inside && !rowBuilt(g, row)) len = measureRow(g, row, p);
      y += len + (row + 1 < g.rows ? spacing() : 0);
    }
    if (row == g.rows && r.starts[g.rows] != y) {
      r.starts[g.rows] = y;
      moved = true;
    }
    // The rows after the walk move with it: the walk set the starts up to the
    // row it stopped at, and the end is among what follows.
    r.validUpTo = moved ? std::min(row, g.rows) : g.rows;
    if (moved) ++r.version;
    settleStarts(g, unmeasured);
    return r.starts;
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
    // While measuring, the container's place is last pass's: a scrolled list
    // then measures the rows it shows, not its first ones as well.
    if (!placed && !rows_->placedAt) return std::make_pair(-overscan, viewLen + overscan);
    double o = 0;
    if (placed) {
      QPointF origin;
      for (const Node *n = &node_; n && n != sv; n = n->parent) origin += n->frame.topLeft();
      o = cfg_.axis == Axis::vertical ? origin.y() : origin.x();
      rows_->placedAt = o;
    } else {
      o = *rows_->placedAt;
    }
    const QPointF shown = st.shownOffset(clock::now());
    const double a = cfg_.axis == Axis::vertical ? std::min(shown.y(), st.offset.y()) : std::min(shown.x(), st.offset.x());
    const double b = cfg_.axis == Axis::vertical ? std::max(shown.y(), st.offset.y()) : std::max(shown.x(), st.offset.x());
    return std::make_pair(a - o - overscan, b + viewLen - o + overscan);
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
  // Moves with every change of the rows' starts (a new list of elements included).
  uint64_t startsVersion() const { return rows_->version; }

 private:
  const LazyContainer::Config &cfg_;
  Node &node_;
  LazyPass *pass_;
  LazyMeasures *measures_;
  LazyRows *rows_;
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
  pass.built.clear();
  // Built again within one pass (under a geometry reader), it still compares with the last pass.
  if (const auto passNumber = hostOf(node).passes; pass.originsPass != passNumber) {
    pass.originsPass = passNumber;
    pass.lastOrigins.swap(pass.origins);
    pass.origins.clear();
  }
  lazy_detail::ItemWriter writer(pass);
  for (size_t i = 0; i < children_.size(); ++i)
    lazy_detail::expandDeferred(children_[i], Builder::slotOf(node.id, i), writer);
  auto &index = node.persistent->extra<LazyIndex>();
  index.axis = config_.axis;
  if (writer.finish() || index.keys.size() != pass.items.size()) {
    ++pass.generation;
    index.keys.clear();
    index.keys.reserve(pass.items.size());
    for (auto &e : pass.items) index.keys.push_back(e.key);
  }
}

QSizeF LazyContainer::sizeThatFits(Node &node, const ProposedSize &p) const {
  lazy_detail::LazyEngine engine(config_, node);
  const auto g = engine.geometry(lazy_detail::crossProposal(p, config_.axis));
  const auto &starts = engine.layoutRows(g, p, engine.window(false));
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
  const auto &starts = engine.layoutRows(g, ProposedSize::of(size), win);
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
  {
    std::unordered_map<const Node *, size_t> order;
    for (auto &[i, n] : pass.built) order.emplace(n, i);
    const auto at = [&order](const std::unique_ptr<Node> &k) {
      auto it = order.find(k.get());
      return it == order.end() ? size_t(0) : it->second;
    };
    std::stable_sort(node.children.begin(), node.children.end(),
                     [&](const auto &x, const auto &y) { return at(x) < at(y); });
  }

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
  if (index.startsVersion != engine.startsVersion() || index.columns != g.columns) {
    index.starts = starts;
    index.columns = g.columns;
    index.startsVersion = engine.startsVersion();
  }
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
    span.outgrewFrame = !starts.empty() && std::abs(starts.back() - mainOf(size, axis)) > 0.5;
    span.container = &node;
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
