// Stacks: a row, a column or layers of views. Stacks offer space to their
// least flexible children first, higher layout priorities before lower ones.
#pragma once

#include "platform/ui/View.h"

#include <initializer_list>
#include <optional>

namespace ui {

// Arranges children in a column. The view holds just an alignment, a spacing and its children, and
// none of them change after construction: the layout methods are const and get a mutable Node, so
// whatever a pass has to remember belongs in the node, not here. HStack follows the same plan with
// the axes swapped.
class VStack final : public Primitive, public Component<VStack> {
 public:
  // The elements of an initializer_list are const, so this form copies the views into children_.
  // The Views overloads take their list by value and move it in.
  VStack(std::initializer_list<View> children) : children_(children) {}
  // Explicit, so a Views list does not silently become a stack.
  explicit VStack(Views children) : children_(std::move(children)) {}
  VStack(HorizontalAlignment alignment, std::initializer_list<View> children)
      : alignment_(alignment), children_(children) {}
  // Passing std::nullopt picks an alignment and leaves the spacing unset, the same state the
  // shorter constructors leave. A number, even 0, counts as a set spacing.
  VStack(HorizontalAlignment alignment, std::optional<double> spacing, std::initializer_list<View> children)
      : alignment_(alignment), spacing_(spacing), children_(children) {}
  VStack(HorizontalAlignment alignment, std::optional<double> spacing, Views children)
      : alignment_(alignment), spacing_(spacing), children_(std::move(children)) {}
  // A leading number is the spacing, and the alignment stays centred: VStack(4, {a, b}) stores 4
  // in spacing_.
  VStack(double spacing, std::initializer_list<View> children) : spacing_(spacing), children_(children) {}
  VStack(double spacing, Views children) : spacing_(spacing), children_(std::move(children)) {}

  void build(Builder &builder, Node &node) const override;
  bool buildsOnlyChildren() const override { return true; }
  QSizeF sizeThatFits(Node &node, const ProposedSize &p) const override;
  void placeChildren(Node &node, const ProposedSize &p) const override;
  // The alignment's type selects the overload. The result is optional, so a caller has to cope
  // with getting no guide.
  std::optional<double> guide(const Node &node, QSizeF size, HorizontalAlignment a) const override;
  std::optional<double> guide(const Node &node, QSizeF size, VerticalAlignment a) const override;
  bool propagatesTraits() const override { return false; }
  QString debugName() const override { return QStringLiteral("VStack"); }

 private:
  HorizontalAlignment alignment_ = HorizontalAlignment::center();
  // Unset and 0 are different states: unset means the caller named no spacing, 0 asks for none.
  // Test for presence, not for zero.
  std::optional<double> spacing_;
  Views children_;
};

// Arranges children in a row, so its cross-axis alignment is a vertical one.
class HStack final : public Primitive, public Component<HStack> {
 public:
  HStack(std::initializer_list<View> children) : children_(children) {}
  explicit HStack(Views children) : children_(std::move(children)) {}
  HStack(VerticalAlignment alignment, std::initializer_list<View> children)
      : alignment_(alignment), children_(children) {}
  // A literal 0 for the spacing converts to an optional that holds 0, not to an empty one. The
  // swipe buttons rely on this to sit edge to edge.
  HStack(VerticalAlignment alignment, std::optional<double> spacing, std::initializer_list<View> children)
      : alignment_(alignment), spacing_(spacing), children_(children) {}
  HStack(VerticalAlignment alignment, std::optional<double> spacing, Views children)
      : alignment_(alignment), spacing_(spacing), children_(std::move(children)) {}
  HStack(double spacing, std::initializer_list<View> children) : spacing_(spacing), children_(children) {}
  HStack(double spacing, Views children) : spacing_(spacing), children_(std::move(children)) {}

  void build(Builder &builder, Node &node) const override;
  bool buildsOnlyChildren() const override { return true; }
  QSizeF sizeThatFits(Node &node, const ProposedSize &p) const override;
  void placeChildren(Node &node, const ProposedSize &p) const override;
  std::optional<double> guide(const Node &node, QSizeF size, HorizontalAlignment a) const override;
  std::optional<double> guide(const Node &node, QSizeF size, VerticalAlignment a) const override;
  bool propagatesTraits() const override { return false; }
  QString debugName() const override { return QStringLiteral("HStack"); }

 private:
  VerticalAlignment alignment_ = VerticalAlignment::center();
  std::optional<double> spacing_;
  Views children_;
};

// Layers, first child at the back. Sized by its highest-priority children.
class ZStack final : public Primitive, public Component<ZStack> {
 public:
  // There is no spacing to pass, since layers share the same area.
  ZStack(std::initializer_list<View> children) : children_(children) {}
  explicit ZStack(Views children) : children_(std::move(children)) {}
  ZStack(Alignment alignment, std::initializer_list<View> children) : alignment_(alignment), children_(children) {}
  ZStack(Alignment alignment, Views children) : alignment_(alignment), children_(std::move(children)) {}

  void build(Builder &builder, Node &node) const override;
  bool buildsOnlyChildren() const override { return true; }
  QSizeF sizeThatFits(Node &node, const ProposedSize &p) const override;
  void placeChildren(Node &node, const ProposedSize &p) const override;
  // Declaring this overload hides the inherited horizontal one for calls made on a ZStack
  // directly. Calls through the base class still reach both.
  std::optional<double> guide(const Node &node, QSizeF size, VerticalAlignment a) const override;
  bool propagatesTraits() const override { return false; }
  QString debugName() const override { return QStringLiteral("ZStack"); }

 private:
  // Covers both axes, since a smaller layer can need placing in either.
  Alignment alignment_ = Alignment::center();
  Views children_;
};

// Flexible space along its stack's axis (both axes outside a stack).
class Spacer final : public Primitive, public Component<Spacer> {
 public:
  Spacer() = default;
  // Explicit, so a bare number among children is not taken for a Spacer. Passing std::nullopt
  // equals the default constructor.
  explicit Spacer(std::optional<double> minLength) : minLength_(minLength) {}
  void build(Builder &builder, Node &node) const override;
  QSizeF sizeThatFits(Node &node, const ProposedSize &p) const override;
  QString debugName() const override { return QStringLiteral("Spacer"); }

 private:
  // Unset means that no minimum was given, which is distinct from a minimum of 0.
  std::optional<double> minLength_;
};

// A thin line across its stack: horizontal in a column, vertical in a row.
class Divider final : public Primitive, public Component<Divider> {
 public:
  // The divider has no fields, so its direction has to come from the node and the proposal.
  QSizeF sizeThatFits(Node &node, const ProposedSize &p) const override;
  // The node is const here, so what drawing needs must be settled during layout.
  void draw(const Node &node, DisplayList &list) const override;
  QString debugName() const override { return QStringLiteral("Divider"); }
};

namespace detail {
// A column for a group that stands where one view is expected.
std::shared_ptr<const Primitive> makeImplicitStack(View multi);
// The platform's spacing between adjacent views in a stack.
inline constexpr double kDefaultSpacing = 8;
}  // namespace detail

}  // namespace ui
