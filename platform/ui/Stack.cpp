/*
 * Lays out children in rows, columns and layers, and supplies the spacing and dividing views used
 * between them. Rows and columns share one algorithm written in terms of a main and a cross axis:
 * allocate decides each child's proposal and size, guides line the children up across, and the
 * results give either the stack's size or the children's positions. Layers have their own
 * allocation, in which the highest layout priority determines the size. Nothing is cached here
 * between sizing, placing and guide queries; each repeats the allocation, so they agree only if
 * measuring a child with the same proposal gives the same size.
 */
#include "platform/ui/Stack.h"

#include "platform/ui/Builder.h"
#include "platform/ui/DisplayList.h"
#include "platform/ui/Node.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace ui {

namespace stack_detail {

double mainOf(QSizeF s, Axis a) { return a == Axis::horizontal ? s.width() : s.height(); }
double crossOf(QSizeF s, Axis a) { return a == Axis::horizontal ? s.height() : s.width(); }
QSizeF makeSize(Axis a, double main, double cross) {
  return a == Axis::horizontal ? QSizeF(main, cross) : QSizeF(cross, main);
}
// A nullopt length leaves that axis unspecified.
ProposedSize makeProposal(Axis a, std::optional<double> main, std::optional<double> cross) {
  return a == Axis::horizontal ? ProposedSize{main, cross} : ProposedSize{cross, main};
}

// The three vectors run in parallel by child index, in layout order and not in the order space was
// handed out. The node pointers are borrowed.
struct Allocation {
  std::vector<Node *> kids;
  std::vector<QSizeF> sizes;
  std::vector<ProposedSize> proposals;
  double spacingTotal = 0;
};

// The stack algorithm: space goes to the least flexible children first,
// higher priorities before lower ones; lower priorities keep their minimum.
Allocation allocate(Node &node, const ProposedSize &p, Axis axis, double spacing) {
  Allocation a;
  a.kids = node.layoutChildren();
  const size_t n = a.kids.size();
  a.sizes.resize(n);
  a.proposals.resize(n);
  // Spacing goes between children, so n children have n - 1 gaps and one or none has no gap.
  a.spacingTotal = n > 1 ? spacing * double(n - 1) : 0;
  const std::optional<double> pm = p.along(axis);
  const std::optional<double> pc = p.along(axis == Axis::horizontal ? Axis::vertical : Axis::horizontal);
  // With no main length to share out, each child is measured without a limit on that axis, and
  // priorities play no part.
  if (!pm) {
    for (size_t i = 0; i < n; ++i) {
      a.proposals[i] = makeProposal(axis, std::nullopt, pc);
      a.sizes[i] = a.kids[i]->measure(a.proposals[i]);
    }
    return a;
  }
  struct Item {
    size_t index;
    double priority;
    double minMain;
    double flex;
  };
  std::vector<Item> items;
  items.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    Node *k = a.kids[i];
    // Probing with 0 and with infinity finds the shortest and longest the child will be; the
    // difference is its flexibility.
    const double lo = mainOf(k->measure(makeProposal(axis, 0.0, pc)), axis);
    const double hi = mainOf(k->measure(makeProposal(axis, infinity, pc)), axis);
    double flex = hi - lo;
    // Infinity minus infinity is NaN, which would break the ordering the sort below relies on, so
    // such a child counts as fully flexible.
    if (std::isnan(flex)) flex = infinity;
    items.push_back({i, k->traits.layoutPriority, lo, flex});
  }
  std::vector<double> priorities;
  for (auto &it : items) priorities.push_back(it.priority);
  std::sort(priorities.begin(), priorities.end(), std::greater<>());
  // std::unique removes only neighbouring duplicates, so it depends on the sort just before.
  priorities.erase(std::unique(priorities.begin(), priorities.end()), priorities.end());

  double available = *pm - a.spacingTotal;
  for (double prio : priorities) {
    std::vector<Item> group;
    // Holds back the minimum lengths of lower-priority children. With 200 available and a lower
    // child needing at least 40, the higher group shares 160.
    double reservedBelow = 0;
    for (auto &it : items) {
      if (it.priority == prio) group.push_back(it);
      else if (it.priority < prio) reservedBelow += it.minMain;
    }
    // Rigid children come first so that what they leave unused reaches the flexible ones; equal
    // flexibility keeps child order.
    std::stable_sort(group.begin(), group.end(), [](const Item &x, const Item &y) { return x.flex < y.flex; });
    double groupAvail = available - reservedBelow;
    size_t remaining = group.size();
    double used = 0;
    for (auto &it : group) {
      // An equal share of what is left, worked out anew for each child. Of 300 among three, a
      // child fixed at 50 is offered 100, and the other two then get 250 / 2 = 125 each. Children
      // that overrun can push the rest below zero, which is offered as 0.
      const double share = std::max(0.0, groupAvail) / double(remaining);
      a.proposals[it.index] = makeProposal(axis, share, pc);
      a.sizes[it.index] = a.kids[it.index]->measure(a.proposals[it.index]);
      const double m = mainOf(a.sizes[it.index], axis);
      groupAvail -= m;
      used += m;
      --remaining;
    }
    // The next lower priority gets what this group really used deducted, not what it was offered.
    available -= used;
  }
  return a;
}

// Where the alignment line sits in each child (cross axis).
template <class AlignT>
std::vector<double> crossGuides(const Allocation &a, Axis axis, AlignT alignment) {
  std::vector<double> g(a.kids.size());
  for (size_t i = 0; i < a.kids.size(); ++i) g[i] = a.kids[i]->guide(alignment, a.sizes[i]);
  (void)axis;
  return g;
}

// The span of the children across the stack, measured from the shared alignment line at 0.
struct Extent {
  double lo = 0, hi = 0;
};

// Heights 20 and 30 with guides 15 and 10 give lo = -15 and hi = 20, an extent of 35, which is
// more than either child. No children gives zero, not the infinite starting values.
Extent crossExtent(const Allocation &a, Axis axis, const std::vector<double> &g) {
  if (a.kids.empty()) return {};
  Extent e{infinity, -infinity};
  for (size_t i = 0; i < a.kids.size(); ++i) {
    e.lo = std::min(e.lo, -g[i]);
    e.hi = std::max(e.hi, crossOf(a.sizes[i], axis) - g[i]);
  }
  return e;
}

double mainTotal(const Allocation &a, Axis axis) {
  double m = a.spacingTotal;
  for (auto &s : a.sizes) m += mainOf(s, axis);
  return m;
}

// The share of spare cross space placed before the content: 0, 0.5 or 1 for the built-in ids. A
// custom alignment is evaluated on a length of 1, which yields its fraction directly.
double alignmentFraction(HorizontalAlignment h) {
  return h.id == 0 ? 0.0 : h.id == 2 ? 1.0 : h.id == 1 ? 0.5 : h.defaultValue(1.0);
}
// A baseline has no fraction of its own: id 4 counts as the far edge, other baselines as the near
// edge.
double alignmentFraction(VerticalAlignment v) {
  if (v.id == 0 || v.isBaseline()) return v.id == 4 ? 1.0 : 0.0;
  return v.id == 2 ? 1.0 : v.id == 1 ? 0.5 : v.defaultValue(1.0);
}

template <class AlignT>
QSizeF stackSize(Node &node, const ProposedSize &p, Axis axis, double spacing, AlignT alignment) {
  const Allocation a = allocate(node, p, axis, spacing);
  const auto g = crossGuides(a, axis, alignment);
  const Extent e = crossExtent(a, axis, g);
  return makeSize(axis, mainTotal(a, axis), e.hi - e.lo);
}

// Repeats the allocation for the same proposal and reads the node's frame, which must therefore be
// set before this runs.
template <class AlignT>
void stackPlace(Node &node, const ProposedSize &p, Axis axis, double spacing, AlignT alignment) {
  const Allocation a = allocate(node, p, axis, spacing);
  const auto g = crossGuides(a, axis, alignment);
  const Extent e = crossExtent(a, axis, g);
  const double boundsCross = crossOf(node.frame.size(), axis);
  // The frame may be larger than the content across the stack; the alignment decides how much of
  // the difference goes in front.
  const double offset = (boundsCross - (e.hi - e.lo)) * alignmentFraction(alignment);
  double cursor = 0;
  for (size_t i = 0; i < a.kids.size(); ++i) {
    const double m = mainOf(a.sizes[i], axis);
    // Puts each child's guide on the same line. With heights 20 and 30, guides 15 and 10 and no
    // spare space, the children start at 0 and 5, and both guides fall at 15.
    const double c = offset - e.lo - g[i];
    const QPointF origin = axis == Axis::horizontal ? QPointF(cursor, c) : QPointF(c, cursor);
    a.kids[i]->place(QRectF(origin, a.sizes[i]), a.proposals[i]);
    cursor += m + spacing;
  }
}

// The stack's own guide for its alignment: the common line of its children,
// when one of them sets that guide explicitly (else the default applies).
template <class AlignT>
std::optional<double> stackOwnGuide(const Node &node, QSizeF size, Axis axis, double spacing, AlignT alignment) {
  // Measuring needs a mutable node, though this query is const to its callers.
  Node &n = const_cast<Node &>(node);
  const Allocation a = allocate(n, ProposedSize::of(size), axis, spacing);
  bool anyExplicit = false;
  // Stops at the first explicit guide, since one is enough for the common line to apply.
  for (size_t i = 0; i < a.kids.size() && !anyExplicit; ++i) anyExplicit = a.kids[i]->explicitGuide(alignment, a.sizes[i]).has_value();
  if (!anyExplicit) return std::nullopt;
  const auto g = crossGuides(a, axis, alignment);
  const Extent e = crossExtent(a, axis, g);
  const double offset = (crossOf(size, axis) - (e.hi - e.lo)) * alignmentFraction(alignment);
  // The line sits at 0 within the extent, so its distance from the stack's edge is the offset plus
  // the part reaching before it.
  return offset - e.lo;
}

// Baselines along the main axis: the first (or last) child's, moved to where it sits.
std::optional<double> stackBaseline(const Node &node, QSizeF size, Axis axis, double spacing,
                                    VerticalAlignment which) {
  Node &n = const_cast<Node &>(node);
  const Allocation a = allocate(n, ProposedSize::of(size), axis, spacing);
  if (a.kids.empty()) return std::nullopt;
  if (axis == Axis::vertical) {
    const bool first = which.id == 3;
    const size_t i = first ? 0 : a.kids.size() - 1;
    double y = 0;
    // Adds up the heights and gaps ahead of the chosen child. With heights 20 and 30 and spacing
    // 8, the last child starts at 28, so its baseline at 22 becomes 50 in the stack.
    for (size_t k = 0; k < i; ++k) y += a.sizes[k].height() + spacing;
    auto b = a.kids[i]->explicitGuide(which, a.sizes[i]);
    // A child without an explicit baseline uses its bottom edge.
    return y + (b ? *b : a.sizes[i].height());
  }
  return std::nullopt;
}

}  // namespace stack_detail

// --- VStack

void VStack::build(Builder &builder, Node &node) const { builder.children(node, children_, Axis::vertical); }

QSizeF VStack::sizeThatFits(Node &node, const ProposedSize &p) const {
  return stack_detail::stackSize(node, p, Axis::vertical, spacing_.value_or(detail::kDefaultSpacing), alignment_);
}

void VStack::placeChildren(Node &node, const ProposedSize &p) const {
  stack_detail::stackPlace(node, p, Axis::vertical, spacing_.value_or(detail::kDefaultSpacing), alignment_);
}

// Answers only for the alignment the column itself uses; for others, nullopt leaves the choice to
// the caller.
std::optional<double> VStack::guide(const Node &node, QSizeF size, HorizontalAlignment a) const {
  const double spacing = spacing_.value_or(detail::kDefaultSpacing);
  if (a == alignment_) return stack_detail::stackOwnGuide(node, size, Axis::vertical, spacing, alignment_);
  return std::nullopt;
}

std::optional<double> VStack::guide(const Node &node, QSizeF size, VerticalAlignment a) const {
  if (!a.isBaseline()) return std::nullopt;
  return stack_detail::stackBaseline(node, size, Axis::vertical, spacing_.value_or(detail::kDefaultSpacing), a);
}

// --- HStack

void HStack::build(Builder &builder, Node &node) const { builder.children(node, children_, Axis::horizontal); }

QSizeF HStack::sizeThatFits(Node &node, const ProposedSize &p) const {
  return stack_detail::stackSize(node, p, Axis::horizontal, spacing_.value_or(detail::kDefaultSpacing), alignment_);
}

void HStack::placeChildren(Node &node, const ProposedSize &p) const {
  stack_detail::stackPlace(node, p, Axis::horizontal, spacing_.value_or(detail::kDefaultSpacing), alignment_);
}

std::optional<double> HStack::guide(const Node &, QSizeF, HorizontalAlignment) const { return std::nullopt; }

std::optional<double> HStack::guide(const Node &node, QSizeF size, VerticalAlignment a) const {
  const double spacing = spacing_.value_or(detail::kDefaultSpacing);
  // This test comes first, so a row aligned on a baseline is answered here and the branch below
  // serves rows aligned in another way.
  if (a == alignment_) return stack_detail::stackOwnGuide(node, size, Axis::horizontal, spacing, alignment_);
  if (a.isBaseline()) {
    // A row's baseline is the line its children share on that baseline.
    return stack_detail::stackOwnGuide(node, size, Axis::horizontal, spacing, a);
  }
  return std::nullopt;
}

// --- ZStack

void ZStack::build(Builder &builder, Node &node) const {
  const std::optional<Axis> none;
  builder.children(node, children_, none);
}

namespace stack_detail {

struct ZLayout {
  std::vector<Node *> kids;
  std::vector<QSizeF> sizes;
  std::vector<ProposedSize> proposals;
  double loX = 0, hiX = 0, loY = 0, hiY = 0;
};

// Measures the top-priority layers with the full proposal, then offers the rest the size these
// settled on. With equal priorities, all layers count as top.
ZLayout zAllocate(Node &node, const ProposedSize &p, Alignment al) {
  ZLayout z;
  z.kids = node.layoutChildren();
  const size_t n = z.kids.size();
  z.sizes.resize(n);
  z.proposals.assign(n, p);
  if (n == 0) return z;
  double top = -infinity;
  for (Node *k : z.kids) top = std::max(top, k->traits.layoutPriority);
  // Finds the box around the layers when their guides meet at one point. Restricting it to top
  // layers matters on the first pass, when the others have no measured size yet.
  auto extents = [&](bool onlyTop) {
    double lx = infinity, hx = -infinity, ly = infinity, hy = -infinity;
    for (size_t i = 0; i < n; ++i) {
      if (onlyTop && z.kids[i]->traits.layoutPriority != top) continue;
      const double gx = z.kids[i]->guide(al.horizontal, z.sizes[i]);
      const double gy = z.kids[i]->guide(al.vertical, z.sizes[i]);
      lx = std::min(lx, -gx);
      hx = std::max(hx, z.sizes[i].width() - gx);
      ly = std::min(ly, -gy);
      hy = std::max(hy, z.sizes[i].height() - gy);
    }
    z.loX = lx;
    z.hiX = hx;
    z.loY = ly;
    z.hiY = hy;
  };
  bool mixed = false;
  for (size_t i = 0; i < n; ++i) {
    if (z.kids[i]->traits.layoutPriority == top) z.sizes[i] = z.kids[i]->measure(p);
    else mixed = true;
  }
  if (mixed) {
    // Lower-priority layers are offered the size the top layers chose.
    extents(true);
    const ProposedSize inner{z.hiX - z.loX, z.hiY - z.loY};
    for (size_t i = 0; i < n; ++i) {
      if (z.kids[i]->traits.layoutPriority != top) {
        z.proposals[i] = inner;
        z.sizes[i] = z.kids[i]->measure(inner);
      }
    }
    // Lower-priority layers stay out of the box, so one that is larger than its offer overflows
    // without enlarging the stack.
    extents(true);
  } else {
    extents(false);
  }
  return z;
}

}  // namespace stack_detail

QSizeF ZStack::sizeThatFits(Node &node, const ProposedSize &p) const {
  const auto z = stack_detail::zAllocate(node, p, alignment_);
  if (z.kids.empty()) return {0, 0};
  return {z.hiX - z.loX, z.hiY - z.loY};
}

void ZStack::placeChildren(Node &node, const ProposedSize &p) const {
  const auto z = stack_detail::zAllocate(node, p, alignment_);
  const QSizeF b = node.frame.size();
  const double ox = (b.width() - (z.hiX - z.loX)) * stack_detail::alignmentFraction(alignment_.horizontal);
  const double oy = (b.height() - (z.hiY - z.loY)) * stack_detail::alignmentFraction(alignment_.vertical);
  for (size_t i = 0; i < z.kids.size(); ++i) {
    const double gx = z.kids[i]->guide(alignment_.horizontal, z.sizes[i]);
    const double gy = z.kids[i]->guide(alignment_.vertical, z.sizes[i]);
    // For widths 100 and 40 centred in a frame of 100, guides 50 and 20 with loX = -50 put the
    // second layer at 0 + 50 - 20 = 30.
    z.kids[i]->place(QRectF(QPointF(ox - z.loX - gx, oy - z.loY - gy), z.sizes[i]), z.proposals[i]);
  }
}

std::optional<double> ZStack::guide(const Node &node, QSizeF size, VerticalAlignment a) const {
  if (!a.isBaseline()) return std::nullopt;
  for (auto &c : node.children) {
    // The first child that isn't an empty view decides alone; if it has no explicit baseline,
    // later ones aren't asked.
    if (!c->isEmptyView()) return c->explicitGuide(a, size);
  }
  return std::nullopt;
}

// --- Spacer

void Spacer::build(Builder &, Node &node) const {
  node.traits.isSpacer = true;
  node.traits.spacerMinLength = minLength_;
}

QSizeF Spacer::sizeThatFits(Node &node, const ProposedSize &p) const {
  const double min = minLength_.value_or(detail::kDefaultSpacing);
  // Never shorter than the minimum, and otherwise takes all it is offered. In allocate this makes
  // a spacer infinitely flexible, so it is served after rigid children of equal priority.
  auto along = [&](std::optional<double> v) { return v ? std::max(*v, min) : min; };
  if (!node.stackAxis) return {along(p.width), along(p.height)};
  // Zero across the row, so a spacer adds nothing to the row's height.
  if (*node.stackAxis == Axis::horizontal) return {along(p.width), 0};
  return {0, along(p.height)};
}

// --- Divider

QSizeF Divider::sizeThatFits(Node &node, const ProposedSize &p) const {
  // Inside a row the line stands upright, one unit wide; elsewhere it lies flat. An unspecified
  // length gives 0, so a divider doesn't stretch a stack measured without limits.
  if (node.stackAxis && *node.stackAxis == Axis::horizontal) return {1, p.height.value_or(0)};
  return {p.width.value_or(0), 1};
}

void Divider::draw(const Node &node, DisplayList &list) const {
  list.fillRect(QRectF(QPointF(0, 0), node.frame.size()), QColor(0, 0, 0, 26));
}

namespace detail {
// Wraps the view as the only entry of a column with default settings.
std::shared_ptr<const Primitive> makeImplicitStack(View multi) { return std::make_shared<VStack>(Views{multi}); }
}  // namespace detail

}  // namespace ui
