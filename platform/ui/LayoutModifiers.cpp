/*
 * Implements the layout wrappers: padding, frames, aspect ratio, overlays, safe-area handling and
 * alignment guides. The make functions at the end wrap a view in a modifier. While measuring, a
 * sizing modifier turns the offered size into a proposal for its child and derives its own size
 * from the answer; while placing, it works out a proposal again and gives the child a rectangle in
 * the node's own coordinates. The frame it finds then is set from outside and may differ from the
 * size it reported, so leftover or missing space is handled at placement. Offset changes the
 * drawing transform instead.
 */
#include "platform/ui/LayoutModifiers.h"

#include "platform/ui/HostPrivate.h"
#include "platform/ui/Modifier.h"
#include "platform/ui/NodeEffect.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace layout_detail {

using detail::Modifier;
using detail::TransparentModifier;
using detail::UnaryModifier;

// Finds the first child that is not inactive. The node keeps ownership, and null means there is
// nothing to lay out, which the callers treat as a size of 0 by 0 or as nothing to place.
Node *contentOf(const Node &node) {
  for (auto &c : node.children) {
    if (!c->inactive) return c.get();
  }
  return nullptr;
}

// Takes an inset off one side of a proposal. No offer stays no offer and infinity stays infinite,
// while a finite side stops at zero: 10 less 16 gives 0, not -6.
std::optional<double> shrink(std::optional<double> v, double by) {
  if (!v) return v;
  if (std::isinf(*v)) return v;
  return std::max(0.0, *v - by);
}

// Maps an alignment to its share of the leftover space. Ids 0, 1 and 2 give 0, 0.5 and 1; another
// id is asked for its default line in a box of width 1.
double fractionOf(HorizontalAlignment h) { return h.id == 0 ? 0 : h.id == 2 ? 1 : h.id == 1 ? 0.5 : h.defaultValue(1); }
double fractionOf(VerticalAlignment v) {
  // Baselines are settled first because their ids lie outside 0 to 2: id 4 counts as the bottom,
  // another baseline as the top.
  if (v.isBaseline()) return v.id == 4 ? 1 : 0;
  return v.id == 0 ? 0 : v.id == 2 ? 1 : v.id == 1 ? 0.5 : v.defaultValue(1);
}

// Where a child of `child` size sits in `bounds` for an alignment: both
// alignment lines coincide (the original's rule for frames and overlays).
QPointF alignIn(const Node &child, QSizeF childSize, QSizeF bounds, Alignment a) {
  double x, y;
  if (a.horizontal.id <= 2) {
    // A child 40 wide in 100 has 60 left over: x is 0, 30 or 60. A child 140 wide, centred, gets
    // -20 and sticks out equally on both sides.
    x = (bounds.width() - childSize.width()) * fractionOf(a.horizontal);
  } else {
    // A custom line is matched line to line: with the frame's at 50 and the child's own at 10, x
    // becomes 40.
    x = a.horizontal.defaultValue(bounds.width()) - child.guide(a.horizontal, childSize);
  }
  if (a.vertical.isBaseline() || a.vertical.id > 2) {
    // The child's baseline meets the frame's line for it (the top for a lone child).
    const double line = a.vertical.isBaseline() ? (bounds.height() - childSize.height()) * 0.5 +
                                                      child.guide(a.vertical, childSize)
                                                : a.vertical.defaultValue(bounds.height());
    // For a baseline the guide added into `line` cancels out here, which leaves the child
    // vertically centred: 20 high in 50 gives y = 15. For a custom guide the frame's default line
    // and the child's line meet.
    y = line - child.guide(a.vertical, childSize);
  } else {
    y = (bounds.height() - childSize.height()) * fractionOf(a.vertical);
  }
  return {x, y};
}

// --- padding

class PaddingModifier final : public Modifier<PaddingModifier, UnaryModifier> {
 public:
  PaddingModifier(View content, EdgeInsets insets) : Modifier(std::move(content)), insets_(insets) {}
  ProposedSize inner(const ProposedSize &p) const {
    return {shrink(p.width, insets_.horizontal()), shrink(p.height, insets_.vertical())};
  }
  QSizeF sizeThatFits(Node &node, const ProposedSize &p) const override {
    Node *c = contentOf(node);
    const QSizeF s = c ? c->measure(inner(p)) : QSizeF(0, 0);
    // The insets taken from the offer are added back to the answer. Offered 100 with 8 on both
    // sides, the child sees 84; if it takes 60, the result is 76.
    return {s.width() + insets_.horizontal(), s.height() + insets_.vertical()};
  }
  void placeChildren(Node &node, const ProposedSize &p) const override {
    Node *c = contentOf(node);
    if (!c) return;
    const ProposedSize ip = inner(p);
    const QSizeF s = c->measure(ip);
    const QSizeF b = node.frame.size();
    // The frame can be larger or smaller than the size reported, so the child is centred in what
    // the insets leave. In a frame of 100 with insets 10 and 20, a child of 50 has 20 spare and
    // starts at 10 + 10 = 20.
    const double aw = std::max(0.0, b.width() - insets_.horizontal());
    const double ah = std::max(0.0, b.height() - insets_.vertical());
    c->place(QRectF(QPointF(insets_.leading + (aw - s.width()) / 2, insets_.top + (ah - s.height()) / 2), s), ip);
  }
  std::optional<double> guide(const Node &node, QSizeF size, HorizontalAlignment a) const override {
    Node *c = contentOf(node);
    if (!c) return std::nullopt;
    // `size` is the outer size, while the child answers in its own coordinates. The insets
    // therefore come off before asking and the leading one goes back on after: a line at 30 behind
    // an inset of 8 is reported at 38. Without an explicit guide in the child nothing is reported.
    const QSizeF inner(std::max(0.0, size.width() - insets_.horizontal()), std::max(0.0, size.height() - insets_.vertical()));
    auto v = c->explicitGuide(a, inner);
    return v ? std::optional<double>(*v + insets_.leading) : std::nullopt;
  }
  std::optional<double> guide(const Node &node, QSizeF size, VerticalAlignment a) const override {
    Node *c = contentOf(node);
    if (!c) return std::nullopt;
    const QSizeF inner(std::max(0.0, size.width() - insets_.horizontal()), std::max(0.0, size.height() - insets_.vertical()));
    auto v = c->explicitGuide(a, inner);
    // The same conversion as for the horizontal guide, with the top inset as the shift.
    return v ? std::optional<double>(*v + insets_.top) : std::nullopt;
  }
  QString debugName() const override { return QStringLiteral("Padding"); }

 private:
  EdgeInsets insets_;
};

// --- fixed frame

class FrameModifier final : public Modifier<FrameModifier, UnaryModifier> {
 public:
  FrameModifier(View content, std::optional<double> w, std::optional<double> h, Alignment a)
      : Modifier(std::move(content)), w_(w), h_(h), alignment_(a) {}
  // A fixed side replaces the offer; a side left out passes the parent's offer through.
  ProposedSize childProposal(const ProposedSize &p) const { return {w_ ? w_ : p.width, h_ ? h_ : p.height}; }
  QSizeF sizeThatFits(Node &node, const ProposedSize &p) const override {
    if (w_ && h_) {
      // With both sides fixed the child is measured but has no say in the result: a child 300 wide
      // in a frame of 100 still leaves the frame at 100.
      if (Node *c = contentOf(node)) c->measure(childProposal(p));
      return {*w_, *h_};
    }
    Node *c = contentOf(node);
    const QSizeF s = c ? c->measure(childProposal(p)) : QSizeF(0, 0);
    return {w_ ? *w_ : s.width(), h_ ? *h_ : s.height()};
  }
  void placeChildren(Node &node, const ProposedSize &p) const override {
    Node *c = contentOf(node);
    if (!c) return;
    const ProposedSize cp = childProposal(p);
    const QSizeF s = c->measure(cp);
    // A child larger than the frame is neither scaled nor cut here; the alignment decides on which
    // side it sticks out.
    c->place(QRectF(alignIn(*c, s, node.frame.size(), alignment_), s), cp);
  }
  std::optional<double> guide(const Node &node, QSizeF size, VerticalAlignment a) const override {
    // Only baselines pass through a frame. For other alignments no explicit guide is reported, so
    // a guide set inside does not leak out.
    if (!a.isBaseline()) return std::nullopt;
    Node *c = contentOf(node);
    if (!c) return std::nullopt;
    // The guide is worked out from the size passed in rather than from node.frame, which need not
    // hold that size when the question comes.
    const QSizeF s = c->measure(childProposal(ProposedSize::of(size)));
    auto v = c->explicitGuide(a, s);
    if (!v) return std::nullopt;
    // The child's position is added to its own line: a child at y = 15 with its baseline at 12
    // gives 27.
    return alignIn(*c, s, size, alignment_).y() + *v;
  }
  QString debugName() const override { return QStringLiteral("Frame"); }

 private:
  std::optional<double> w_, h_;
  Alignment alignment_;
};

// --- flexible frame

class FlexFrameModifier final : public Modifier<FlexFrameModifier, UnaryModifier> {
 public:
  FlexFrameModifier(View content, FrameLimits l) : Modifier(std::move(content)), l_(std::move(l)) {}

  // Limits one side of the offer for the child. Without an offer the ideal length stands in,
  // unclamped, and may itself be missing. Otherwise the minimum is applied before the maximum: 500
  // with limits 100 and 300 becomes 300.
  static std::optional<double> clampProposal(std::optional<double> p, std::optional<double> ideal,
                                             std::optional<double> mn, std::optional<double> mx) {
    if (!p) return ideal;
    double v = *p;
    if (mn && *mn > v) v = *mn;
    if (mx && *mx < v) v = *mx;
    return v;
  }
  // Picks the frame's own length from the child's answer and the clamped offer. A minimum lets the
  // frame shrink to the offer, and a maximum lets it grow to the offer. With neither, the frame
  // takes the child's length.
  static double resolve(double child, std::optional<double> proposed, std::optional<double> mn,
                        std::optional<double> mx) {
    // With neither an offer nor an ideal there is nothing to grow towards, so the child's length
    // is just held within the limits. An infinite maximum does not stretch the frame here.
    if (!proposed) {
      double v = child;
      if (mx) v = std::min(v, *mx);
      if (mn) v = std::max(v, *mn);
      return v;
    }
    double v = child;
    // A child of 120 with an offer of 80 and a minimum of 60 yields 80; with an offer of 40,
    // childProposal has already raised the offer to 60 and the result is 60.
    if (mn) v = std::max(*mn, std::min(v, *proposed));
    // A child of 50 offered 200 with a maximum of 300 yields 200. This is how an infinite maximum
    // fills the space offered.
    if (mx) v = std::min(*mx, std::max(v, *proposed));
    return v;
  }
  ProposedSize childProposal(const ProposedSize &p) const {
    return {clampProposal(p.width, l_.idealWidth, l_.minWidth, l_.maxWidth),
            clampProposal(p.height, l_.idealHeight, l_.minHeight, l_.maxHeight)};
  }
  QSizeF sizeThatFits(Node &node, const ProposedSize &p) const override {
    const ProposedSize cp = childProposal(p);
    Node *c = contentOf(node);
    const QSizeF s = c ? c->measure(cp) : QSizeF(0, 0);
    // The clamped proposal is passed on, not the raw one, so an ideal length counts as an offer:
    // with no offer, ideal 200, maximum 300 and a child of 50, the width is 200.
    return {resolve(s.width(), cp.width, l_.minWidth, l_.maxWidth),
            resolve(s.height(), cp.height, l_.minHeight, l_.maxHeight)};
  }
  void placeChildren(Node &node, const ProposedSize &p) const override {
    Node *c = contentOf(node);
    if (!c) return;
    // The child is offered the frame's own size, clamped to its limits.
    ProposedSize cp = childProposal(ProposedSize::of(node.frame.size()));
    // Without an offer or limits the width came from the child, so the child gets the measuring
    // proposal again, the ideal or none. Offering it the frame's width instead could make it lay
    // itself out differently from how it was measured.
    if (!p.width && !l_.minWidth && !l_.maxWidth) cp.width = childProposal(p).width;
    if (!p.height && !l_.minHeight && !l_.maxHeight) cp.height = childProposal(p).height;
    const QSizeF s = c->measure(cp);
    c->place(QRectF(alignIn(*c, s, node.frame.size(), l_.alignment), s), cp);
  }
  std::optional<double> guide(const Node &node, QSizeF size, VerticalAlignment a) const override {
    if (!a.isBaseline()) return std::nullopt;
    Node *c = contentOf(node);
    if (!c) return std::nullopt;
    const QSizeF s = c->measure(childProposal(ProposedSize::of(size)));
    auto v = c->explicitGuide(a, s);
    if (!v) return std::nullopt;
    return alignIn(*c, s, size, l_.alignment).y() + *v;
  }
  QString debugName() const override { return QStringLiteral("FlexFrame"); }

 private:
  FrameLimits l_;
};

// --- fixed size

class FixedSizeModifier final : public Modifier<FixedSizeModifier, UnaryModifier> {
 public:
  FixedSizeModifier(View content, bool h, bool v) : Modifier(std::move(content)), h_(h), v_(v) {}
  ProposedSize inner(const ProposedSize &p) const {
    // A side without a value asks the child for its ideal length there, however little room the
    // parent offers.
    return {h_ ? std::nullopt : p.width, v_ ? std::nullopt : p.height};
  }
  QSizeF sizeThatFits(Node &node, const ProposedSize &p) const override {
    Node *c = contentOf(node);
    return c ? c->measure(inner(p)) : QSizeF(0, 0);
  }
  void placeChildren(Node &node, const ProposedSize &p) const override {
    Node *c = contentOf(node);
    if (!c) return;
    const QSizeF s = c->measure(inner(p));
    const QSizeF b = node.frame.size();
    // The child keeps its size even in a smaller frame and overflows evenly: 300 wide in 200
    // starts at -50.
    c->place(QRectF(QPointF((b.width() - s.width()) / 2, (b.height() - s.height()) / 2), s), inner(p));
  }
  QString debugName() const override { return QStringLiteral("FixedSize"); }

 private:
  bool h_, v_;
};

// --- aspect ratio

class AspectRatioModifier final : public Modifier<AspectRatioModifier, UnaryModifier> {
 public:
  AspectRatioModifier(View content, std::optional<double> ratio, ContentMode mode)
      : Modifier(std::move(content)), ratio_(ratio), mode_(mode) {}
  // Derives the proposal that has the wanted ratio, width over height. A side counts as known only
  // when it is offered and finite, and the branches run from two known sides down to none.
  ProposedSize inner(Node &node, const ProposedSize &p) const {
    Node *c = contentOf(node);
    double ratio = ratio_.value_or(0);
    // A missing, zero or negative ratio is replaced by that of the child's ideal size: 120 by 80
    // gives 1.5.
    if (!ratio_ || ratio <= 0) {
      const QSizeF ideal = c ? c->measure(ProposedSize::unspecified()) : QSizeF(1, 1);
      ratio = ideal.height() > 0 ? ideal.width() / ideal.height() : 1;
    }
    // An ideal size with zero width would give a ratio of 0 and a division by zero below, so an
    // unusable ratio becomes 1.
    if (ratio <= 0 || !std::isfinite(ratio)) ratio = 1;
    const bool hasW = p.width && std::isfinite(*p.width);
    const bool hasH = p.height && std::isfinite(*p.height);
    if (hasW && hasH) {
      const double w = *p.width, h = *p.height;
      // Tells which side limits a fit. For 300 by 200 and ratio 2, 1.5 is less than 2: fit gives
      // 300 by 150 and fill 400 by 200. With a height of 0 the quotient is infinite or NaN, the
      // test is false and fit gives 0 by 0.
      const bool widthBound = (w / h) < ratio;
      if (mode_ == ContentMode::fit) return widthBound ? ProposedSize{w, w / ratio} : ProposedSize{h * ratio, h};
      return widthBound ? ProposedSize{h * ratio, h} : ProposedSize{w, w / ratio};
    }
    // The other side is missing or infinite here, so the known one settles both: width 300 at
    // ratio 2 gives height 150.
    if (hasW) return {*p.width, *p.width / ratio};
    if (hasH) return {*p.height * ratio, *p.height};
    if (p.width || p.height) return {p.width, p.height};  // infinite: let the child choose
    const QSizeF ideal = c ? c->measure(ProposedSize::unspecified()) : QSizeF(0, 0);
    // With no offer at all, an ideal size of 100 by 80 and a ratio of 2 gives 100 by 50. Without a
    // ratio of its own the child is left to its ideal size.
    if (ratio_ && ideal.height() > 0) {
      // The ideal size reshaped to the ratio, keeping its width.
      return {ideal.width(), ideal.width() / ratio};
    }
    return {};
  }
  QSizeF sizeThatFits(Node &node, const ProposedSize &p) const override {
    Node *c = contentOf(node);
    // The child's answer is the result, so a child that does not follow its proposal keeps its own
    // proportions.
    return c ? c->measure(inner(node, p)) : QSizeF(0, 0);
  }
  void placeChildren(Node &node, const ProposedSize &p) const override {
    Node *c = contentOf(node);
    if (!c) return;
    const ProposedSize ip = inner(node, p);
    const QSizeF s = c->measure(ip);
    const QSizeF b = node.frame.size();
    // A filling child can be larger than the frame and is then centred: 400 wide in 300 starts at
    // -50.
    c->place(QRectF(QPointF((b.width() - s.width()) / 2, (b.height() - s.height()) / 2), s), ip);
  }
  QString debugName() const override { return QStringLiteral("AspectRatio"); }

 private:
  std::optional<double> ratio_;
  ContentMode mode_;
};

// --- offset: moves the drawing (and hit testing), not the layout

class OffsetModifier final : public Modifier<OffsetModifier, UnaryModifier> {
 public:
  OffsetModifier(View content, QPointF offset) : Modifier(std::move(content)), offset_(offset) {}
  bool hasEffect() const override { return true; }
  void effect(const Node &, NodeEffect &e) const override {
    e.transform = QTransform::fromTranslate(offset_.x(), offset_.y());
  }
  // The order x, y is a contract with withAnimatableData, which reads v[0] and v[1] back in the
  // same order.
  void animatableData(std::vector<double> &out) const override {
    out.push_back(offset_.x());
    out.push_back(offset_.y());
  }
  std::shared_ptr<const Primitive> withAnimatableData(const double *v) const override {
    // Interpolated values go into a fresh copy, since the shared primitive is const.
    auto copy = std::make_shared<OffsetModifier>(*this);
    copy->offset_ = QPointF(v[0], v[1]);
    return copy;
  }
  QString debugName() const override { return QStringLiteral("Offset"); }

 private:
  QPointF offset_;
};

// --- position: takes the offered space and centres the child on a point

class PositionModifier final : public Modifier<PositionModifier, UnaryModifier> {
 public:
  PositionModifier(View content, QPointF at) : Modifier(std::move(content)), at_(at) {}
  QSizeF sizeThatFits(Node &node, const ProposedSize &p) const override {
    Node *c = contentOf(node);
    const QSizeF ideal = c ? c->measure(p) : QSizeF(0, 0);
    // A missing or infinite offer cannot serve as a size, so the child's own length is used on
    // that side.
    auto pick = [](std::optional<double> v, double fallback) {
      return v && std::isfinite(*v) ? *v : fallback;
    };
    return {pick(p.width, ideal.width()), pick(p.height, ideal.height())};
  }
  void placeChildren(Node &node, const ProposedSize &p) const override {
    Node *c = contentOf(node);
    if (!c) return;
    const QSizeF s = c->measure(p);
    // The point is in the modifier's coordinates and marks the child's centre: a child of 40 by 20
    // at (100, 50) starts at (80, 40). The frame's size plays no part, so the child may lie
    // outside it.
    c->place(QRectF(QPointF(at_.x() - s.width() / 2, at_.y() - s.height() / 2), s), p);
  }
  QString debugName() const override { return QStringLiteral("Position"); }

 private:
  QPointF at_;
};

// --- overlay and background

class OverlayModifier final : public Modifier<OverlayModifier, detail::ContentModifier> {
 public:
  OverlayModifier(View content, View secondary, Alignment a, bool background)
      : Modifier(std::move(content)), secondary_(std::move(secondary)), alignment_(a), background_(background) {}
  // Drawing order is build order: a background is built before the content.
  Node *content(const Node &node) const {
    // A lone child counts as the content, whichever mode is set. With two, the index depends on
    // the build order, so this method and secondary() must change together with build().
    if (node.children.size() < 2) return node.children.empty() ? nullptr : node.children.front().get();
    return background_ ? node.children[1].get() : node.children[0].get();
  }
  Node *secondary(const Node &node) const {
    if (node.children.size() < 2) return nullptr;
    return background_ ? node.children[0].get() : node.children[1].get();
  }
  void build(Builder &builder, Node &node) const override {
    // The secondary view is built with an axis argument that holds no value, while the content's
    // call leaves the argument out.
    const std::optional<Axis> none;
    if (background_) {
      // The slots stay 1 for the secondary view and 0 for the content in both branches; only the
      // order of the calls differs. The ids therefore do not depend on the position among the
      // children.
      builder.child(node, secondary_, Builder::slotOf(node.id, 1), &none);
      builder.child(node, content_, Builder::slotOf(node.id, 0));
    } else {
      builder.child(node, content_, Builder::slotOf(node.id, 0));
      builder.child(node, secondary_, Builder::slotOf(node.id, 1), &none);
    }
    // Traits are copied from the content alone, after it is built, so those of the overlay or
    // background do not show on the combined view.
    if (Node *c = content(node)) node.traits = c->traits;
  }
  bool propagatesTraits() const override { return false; }
  QSizeF sizeThatFits(Node &node, const ProposedSize &p) const override {
    Node *c = content(node);
    // The secondary view has no say in the size: a large overlay does not enlarge the content.
    return c ? c->measure(p) : QSizeF(0, 0);
  }
  void placeChildren(Node &node, const ProposedSize &p) const override {
    Node *c = content(node);
    const QSizeF b = node.frame.size();
    if (c) {
      const QSizeF s = c->measure(p);
      c->place(QRectF(QPointF((b.width() - s.width()) / 2, (b.height() - s.height()) / 2), s), p);
    }
    if (Node *o = secondary(node)) {
      // The secondary view is offered the final frame, not the parent's proposal. On 100 by 40, an
      // overlay of 10 by 10 aligned to the bottom trailing corner lands at (90, 30).
      const ProposedSize op = ProposedSize::of(b);
      const QSizeF s = o->measure(op);
      o->place(QRectF(alignIn(*o, s, b, alignment_), s), op);
    }
  }
  std::optional<double> guide(const Node &node, QSizeF size, HorizontalAlignment a) const override {
    Node *c = content(node);
    // The size is passed on unchanged because the content takes up the modifier's own box, so its
    // lines need no shift.
    return c ? c->explicitGuide(a, size) : std::nullopt;
  }
  std::optional<double> guide(const Node &node, QSizeF size, VerticalAlignment a) const override {
    Node *c = content(node);
    return c ? c->explicitGuide(a, size) : std::nullopt;
  }
  QString debugName() const override { return background_ ? QStringLiteral("Background") : QStringLiteral("Overlay"); }

 private:
  View secondary_;
  Alignment alignment_;
  bool background_;
};

// --- safe area

class IgnoresSafeAreaModifier final : public Modifier<IgnoresSafeAreaModifier, TransparentModifier> {
 public:
  IgnoresSafeAreaModifier(View content, Edges edges) : Modifier(std::move(content)), edges_(edges) {}
  // Edges are added to those already on the node, so one such modifier does not cancel another.
  void attachTo(Node &node) const override { node.ignoresSafeArea = node.ignoresSafeArea | edges_; }

 private:
  Edges edges_;
};

// Docks a view along one edge and gives the content the remaining space. The content is child 0
// and the inset child 1, built in that order so that the inset is drawn on top. The band the inset
// takes up is passed to the content as unsafe area.
class SafeAreaInsetModifier final : public Modifier<SafeAreaInsetModifier, detail::ContentModifier> {
 public:
  SafeAreaInsetModifier(View content, Edge edge, std::optional<double> spacing, View inset, double fraction)
      : Modifier(std::move(content)), edge_(edge), spacing_(spacing), inset_(std::move(inset)), fraction_(fraction) {}
  void build(Builder &builder, Node &node) const override {
    builder.child(node, content_, Builder::slotOf(node.id, 0));
    const std::optional<Axis> none;
    builder.child(node, inset_, Builder::slotOf(node.id, 1), &none);
  }
  bool vertical() const { return edge_ == Edge::top || edge_ == Edge::bottom; }
  double spacing(Node &node) const {
    Node *i = node.children.size() > 1 ? node.children[1].get() : nullptr;
    // An empty inset drops its spacing too, so the band is zero and the content keeps the whole
    // space.
    if (!i || i->isEmptyView()) return 0;
    return spacing_.value_or(0);
  }
  QSizeF insetSize(Node &node, const ProposedSize &p) const {
    if (node.children.size() < 2 || node.children[1]->isEmptyView()) return {0, 0};
    Node *i = node.children[1].get();
    // The inset is offered the full length of its edge and chooses its own thickness: a bottom bar
    // gets the width and no height.
    return vertical() ? i->measure({p.width, std::nullopt}) : i->measure({std::nullopt, p.height});
  }
  ProposedSize contentProposal(Node &node, const ProposedSize &p) const {
    const QSizeF is = insetSize(node, p);
    // A bar 50 high with a spacing of 8 makes a band of 58, so from an offer of 400 the content
    // gets 342.
    const double band = (vertical() ? is.height() : is.width()) + spacing(node);
    return vertical() ? ProposedSize{p.width, shrink(p.height, band)} : ProposedSize{shrink(p.width, band), p.height};
  }
  QSizeF sizeThatFits(Node &node, const ProposedSize &p) const override {
    const QSizeF is = insetSize(node, p);
    Node *c = node.children.empty() ? nullptr : node.children[0].get();
    const QSizeF cs = c ? c->measure(contentProposal(node, p)) : QSizeF(0, 0);
    const double sp = spacing(node);
    // Along the docking direction the sizes and the spacing add up; across it the larger of the
    // two counts.
    if (vertical()) return {std::max(cs.width(), is.width()), cs.height() + is.height() + sp};
    return {cs.width() + is.width() + sp, std::max(cs.height(), is.height())};
  }
  void placeChildren(Node &node, const ProposedSize &p) const override {
    const QSizeF b = node.frame.size();
    // Placement starts from the actual frame, so the inset is measured again for it and the band
    // may differ from the one found while sizing.
    const ProposedSize bp = ProposedSize::of(b);
    const QSizeF is = insetSize(node, bp);
    const double sp = spacing(node);
    const double band = (vertical() ? is.height() : is.width()) + sp;
    // The content rectangle starts as the whole frame, and the switch moves just the docked edge
    // inwards by the band.
    QRectF contentRect(QPointF(0, 0), b), insetRect;
    switch (edge_) {
      case Edge::top:
        contentRect.setTop(band);
        // The fraction slides the inset along its edge: 0 puts it at the start, 0.5 in the middle
        // and 1 at the end. A bar 60 wide in 100 with 0.5 starts at 20.
        insetRect = QRectF(QPointF((b.width() - is.width()) * fraction_, 0), is);
        break;
      case Edge::bottom:
        contentRect.setBottom(b.height() - band);
        insetRect = QRectF(QPointF((b.width() - is.width()) * fraction_, b.height() - is.height()), is);
        break;
      case Edge::leading:
        contentRect.setLeft(band);
        insetRect = QRectF(QPointF(0, (b.height() - is.height()) * fraction_), is);
        break;
      case Edge::trailing:
        contentRect.setRight(b.width() - band);
        insetRect = QRectF(QPointF(b.width() - is.width(), (b.height() - is.height()) * fraction_), is);
        break;
    }
    if (!node.children.empty()) {
      // The band under the inset is unsafe for the content: content that
      // ignores the safe area reaches under it.
      Node *c = node.children[0].get();
      const ProposedSize cp = ProposedSize::of(contentRect.size());
      const QSizeF cs = c->measure(cp);
      // Content smaller than the remaining space is centred in it, which is why the checks below
      // test where its edges really lie.
      QRectF r(contentRect.topLeft() + QPointF((contentRect.width() - cs.width()) / 2,
                                               (contentRect.height() - cs.height()) / 2),
               cs);
      // Half a point of tolerance keeps rounding in the centring from making a touching edge look
      // detached.
      const double eps = 0.5;
      // The unsafe area beyond the frame is passed on just for edges where the content reaches the
      // frame's edge; elsewhere it is 0.
      EdgeInsets outside(r.top() <= eps ? node.safeOutside.top : 0, r.left() <= eps ? node.safeOutside.leading : 0,
                         r.bottom() >= b.height() - eps ? node.safeOutside.bottom : 0,
                         r.right() >= b.width() - eps ? node.safeOutside.trailing : 0);
      // Unsafe area inside the frame counts as far as it still overlaps the content: with 20 at
      // the top and content starting at 8, 12 remain; starting at 58, none.
      EdgeInsets inside(std::max(0.0, node.safeInside.top - r.top()), std::max(0.0, node.safeInside.leading - r.left()),
                        std::max(0.0, node.safeInside.bottom - (b.height() - r.bottom())),
                        std::max(0.0, node.safeInside.trailing - (b.width() - r.right())));
      // Checks whether the content reaches the band. With a bottom band of 58 in a height of 400,
      // its lower edge must lie at 341.5 or below.
      const bool touches = edge_ == Edge::top      ? r.top() <= band + eps
                           : edge_ == Edge::bottom ? r.bottom() >= b.height() - band - eps
                           : edge_ == Edge::leading ? r.left() <= band + eps
                                                    : r.right() >= b.width() - band - eps;
      // Has to come after `outside` is filled, since it replaces the value for the docked edge. A
      // band of 58 with 34 outside the frame and none inside gives 92, enough to carry the content
      // under the inset and on through the outer area.
      if (touches) outside[edge_] = band + node.safeOutside[edge_] + node.safeInside[edge_];
      c->place(r, cp, &outside, &inside);
    }
    if (node.children.size() > 1) {
      Node *i = node.children[1].get();
      // The proposal is the one insetSize used for this frame, so the inset is placed as it was
      // measured.
      i->place(insetRect, vertical() ? ProposedSize{b.width(), std::nullopt} : ProposedSize{std::nullopt, b.height()});
    }
  }
  QString debugName() const override { return QStringLiteral("SafeAreaInset"); }

 private:
  Edge edge_;
  std::optional<double> spacing_;
  View inset_;
  double fraction_;
};

// Takes up the same space as ordinary padding but tells the child that the padded strips are
// unsafe area, so a child that ignores the safe area can draw into them.
class SafeAreaPaddingModifier final : public Modifier<SafeAreaPaddingModifier, UnaryModifier> {
 public:
  SafeAreaPaddingModifier(View content, EdgeInsets insets) : Modifier(std::move(content)), insets_(insets) {}
  ProposedSize inner(const ProposedSize &p) const {
    return {shrink(p.width, insets_.horizontal()), shrink(p.height, insets_.vertical())};
  }
  QSizeF sizeThatFits(Node &node, const ProposedSize &p) const override {
    Node *c = contentOf(node);
    const QSizeF s = c ? c->measure(inner(p)) : QSizeF(0, 0);
    return {s.width() + insets_.horizontal(), s.height() + insets_.vertical()};
  }
  void placeChildren(Node &node, const ProposedSize &p) const override {
    Node *c = contentOf(node);
    if (!c) return;
    const QSizeF s = c->measure(inner(p));
    // The padding is added to what the node already has outside: 34 at the bottom with a padding
    // of 10 gives 44.
    EdgeInsets outside(node.safeOutside.top + insets_.top, node.safeOutside.leading + insets_.leading,
                       node.safeOutside.bottom + insets_.bottom, node.safeOutside.trailing + insets_.trailing);
    const EdgeInsets inside;
    // The child sits at the inset corner without centring, so spare room in a larger frame falls
    // on the trailing and bottom sides.
    c->place(QRectF(QPointF(insets_.leading, insets_.top), s), inner(p), &outside, &inside);
  }

 private:
  EdgeInsets insets_;
};

// --- alignment guides

class AlignmentGuideModifier final : public Modifier<AlignmentGuideModifier, TransparentModifier> {
 public:
  AlignmentGuideModifier(View content, bool horizontal, int id, std::function<double(const ViewDimensions &)> f)
      : Modifier(std::move(content)), horizontal_(horizontal), id_(id), f_(std::move(f)) {}
  void attachTo(Node &node) const override {
    auto &guides = node.attachments().guides;
    // Read before the push, so it is this guide's own position and the number of guides registered
    // earlier: the third one gets 2. The closure hands it on as guideLimit.
    const size_t index = guides.size();
    // The closure holds a copy of the function rather than `this`, so the guide does not depend on
    // the modifier's lifetime.
    auto f = f_;
    guides.push_back({horizontal_, id_, [f, index](QSizeF size, const Node &n) {
                        ViewDimensions d;
                        d.width = size.width();
                        d.height = size.height();
                        // The node is borrowed for the length of this call, so the guide function
                        // must not keep the dimensions' node pointer.
                        d.node = &n;
                        d.guideLimit = index;
                        return f(d);
                      }});
  }

 private:
  bool horizontal_;
  int id_;
  std::function<double(const ViewDimensions &)> f_;
};

// --- container-relative frame

QSizeF containerSizeFor(const Node &node) {
  // The search starts at the parent, so a node that is itself a container is not sized against
  // itself, and the nearest container wins.
  for (const Node *n = node.parent; n; n = n->parent) {
    if (n->containerSize) return *n->containerSize;
  }
  if (node.host) {
    auto &impl = hostOf(node);
    // Without a container the host's area less its safe insets is used: a height of 800 with 20
    // and 34 taken off gives 746.
    return {std::max(0.0, impl.size.width() - impl.safeInsets.horizontal()),
            std::max(0.0, impl.size.height() - impl.safeInsets.vertical())};
  }
  // A node with neither a container nor a host gets 0 by 0, and the length function is then called
  // with 0.
  return {0, 0};
}

class ContainerRelativeFrameModifier final : public Modifier<ContainerRelativeFrameModifier, UnaryModifier> {
 public:
  ContainerRelativeFrameModifier(View content, Axes axes, Alignment a, std::function<double(double, Axis)> length)
      : Modifier(std::move(content)), axes_(axes), alignment_(a), length_(std::move(length)) {}
  // Replaces the offer on the chosen axes with a length derived from the container; the other axis
  // keeps the parent's offer. For a container 600 wide and a function that takes a third, the
  // width is 200. Negative results become 0.
  ProposedSize proposalFor(const Node &node, const ProposedSize &p) const {
    const QSizeF c = containerSizeFor(node);
    ProposedSize out = p;
    if (axes_.horizontal) out.width = std::max(0.0, length_(c.width(), Axis::horizontal));
    if (axes_.vertical) out.height = std::max(0.0, length_(c.height(), Axis::vertical));
    return out;
  }
  QSizeF sizeThatFits(Node &node, const ProposedSize &p) const override {
    node.perPass = true;  // sized against an ancestor's container, not its proposal
    const ProposedSize cp = proposalFor(node, p);
    Node *c = contentOf(node);
    const QSizeF s = c ? c->measure(cp) : QSizeF(0, 0);
    // Reading the optionals is sound because proposalFor has set a value on the chosen axes. The
    // frame takes that length there even when the child answers with another.
    return {axes_.horizontal ? *cp.width : s.width(), axes_.vertical ? *cp.height : s.height()};
  }
  void placeChildren(Node &node, const ProposedSize &p) const override {
    Node *c = contentOf(node);
    if (!c) return;
    const ProposedSize cp = proposalFor(node, p);
    const QSizeF s = c->measure(cp);
    // The child may be smaller or larger than the length it was offered; the alignment settles
    // where it sits in the frame.
    c->place(QRectF(alignIn(*c, s, node.frame.size(), alignment_), s), cp);
  }

 private:
  Axes axes_;
  Alignment alignment_;
  std::function<double(double, Axis)> length_;
};

}  // namespace layout_detail

namespace detail {

View makePadding(View content, EdgeInsets insets) {
  return View(std::make_shared<layout_detail::PaddingModifier>(std::move(content), insets));
}
View makeFrame(View content, std::optional<double> width, std::optional<double> height, Alignment alignment) {
  // FrameModifier reports these values as its size without checking them, so negative lengths are
  // stopped here.
  if (width) width = std::max(0.0, *width);
  if (height) height = std::max(0.0, *height);
  return View(std::make_shared<layout_detail::FrameModifier>(std::move(content), width, height, alignment));
}
View makeFlexFrame(View content, const FrameLimits &limits) {
  FrameLimits l = limits;
  // Limits given out of order are put in order, as the original does.
  if (l.minWidth && l.maxWidth && *l.minWidth > *l.maxWidth) l.maxWidth = l.minWidth;
  // The minimum wins: 200 with a maximum of 100 becomes 200 and 200. The clamping in
  // FlexFrameModifier relies on this order, as it applies the maximum last.
  if (l.minHeight && l.maxHeight && *l.minHeight > *l.maxHeight) l.maxHeight = l.minHeight;
  return View(std::make_shared<layout_detail::FlexFrameModifier>(std::move(content), l));
}
View makeFixedSize(View content, bool horizontal, bool vertical) {
  return View(std::make_shared<layout_detail::FixedSizeModifier>(std::move(content), horizontal, vertical));
}
View makeAspectRatio(View content, std::optional<double> ratio, ContentMode mode) {
  return View(std::make_shared<layout_detail::AspectRatioModifier>(std::move(content), ratio, mode));
}
View makeOffset(View content, QPointF offset) {
  return View(std::make_shared<layout_detail::OffsetModifier>(std::move(content), offset));
}
View makePosition(View content, QPointF position) {
  return View(std::make_shared<layout_detail::PositionModifier>(std::move(content), position));
}
View makeOverlay(View content, View overlay, Alignment alignment, bool background) {
  return View(std::make_shared<layout_detail::OverlayModifier>(std::move(content), std::move(overlay), alignment,
                                                               background));
}
View makeIgnoresSafeArea(View content, Edges edges) {
  return View(std::make_shared<layout_detail::IgnoresSafeAreaModifier>(std::move(content), edges));
}
View makeSafeAreaInset(View content, Edge edge, std::optional<double> spacing, View inset, double alignmentFraction) {
  return View(std::make_shared<layout_detail::SafeAreaInsetModifier>(std::move(content), edge, spacing,
                                                                     std::move(inset), alignmentFraction));
}
View makeSafeAreaPadding(View content, EdgeInsets insets) {
  return View(std::make_shared<layout_detail::SafeAreaPaddingModifier>(std::move(content), insets));
}
View makeAlignmentGuideH(View content, HorizontalAlignment a, std::function<double(const ViewDimensions &)> f) {
  // The flag must go with the id, because horizontal and vertical alignments both use the ids 0 to
  // 2.
  return View(std::make_shared<layout_detail::AlignmentGuideModifier>(std::move(content), true, a.id, std::move(f)));
}
View makeAlignmentGuideV(View content, VerticalAlignment a, std::function<double(const ViewDimensions &)> f) {
  return View(std::make_shared<layout_detail::AlignmentGuideModifier>(std::move(content), false, a.id, std::move(f)));
}
View makeContainerRelativeFrame(View content, Axes axes, Alignment alignment, std::function<double(double, Axis)> length) {
  return View(std::make_shared<layout_detail::ContainerRelativeFrameModifier>(std::move(content), axes, alignment,
                                                                              std::move(length)));
}

}  // namespace detail

}  // namespace ui
