// Lazy stacks and grids build only the children that are in view (plus a
// margin) when they sit in a scroll view along their axis; elsewhere they
// build everything. Unbuilt rows count with the average measured length.
#pragma once

#include "platform/ui/View.h"

#include <initializer_list>
#include <optional>
#include <vector>

namespace ui {

// One column (vertical grid) or row (horizontal grid) description.
struct GridItem {
  enum class Kind { fixed, flexible, adaptive };
  Kind kind = Kind::flexible;
  double minimum = 10;
  double maximum = infinity;
  std::optional<double> spacing;
  std::optional<Alignment> alignment;

  static GridItem fixed(double size, std::optional<double> spacing = std::nullopt) {
    return {Kind::fixed, size, size, spacing, std::nullopt};
  }
  static GridItem flexible(double minimum = 10, double maximum = infinity, std::optional<double> spacing = std::nullopt) {
    return {Kind::flexible, minimum, maximum, spacing, std::nullopt};
  }
  static GridItem adaptive(double minimum, double maximum = infinity, std::optional<double> spacing = std::nullopt) {
    return {Kind::adaptive, minimum, maximum, spacing, std::nullopt};
  }
  GridItem aligned(Alignment a) const {
    GridItem g = *this;
    g.alignment = a;
    return g;
  }
};

// What stays in view while its section scrolls past: the section's header
// (a `Section` directly in the stack) sticks to the top until the section's
// end pushes it away.
struct PinnedScrollableViews {
  bool sectionHeaders = false;
  static constexpr PinnedScrollableViews none() { return {}; }
  static constexpr PinnedScrollableViews headers() { return {true}; }
};
// Set for the direct children of a lazy stack that pins its section headers.
struct PinnedSectionHeadersKey {
  using Value = bool;
  static Value defaultValue() { return false; }
};
namespace detail {
// The header's drawing follows the scroll position while its section is partly scrolled away.
View makePinnedHeader(View header);
}

// Column (or row) origins and lengths for an available length.
struct ResolvedTrack {
  double offset = 0;
  double length = 0;
  std::optional<Alignment> alignment;
};
std::vector<ResolvedTrack> resolveGridTracks(const std::vector<GridItem> &items, double available);

class LazyContainer : public Primitive {
 public:
  struct Config {
    Axis axis = Axis::vertical;
    bool grid = false;
    std::vector<GridItem> tracks;   // grids: columns (vertical) or rows (horizontal)
    Alignment alignment = Alignment::center();
    std::optional<double> spacing;  // between rows (stack: between children)
    PinnedScrollableViews pinned;
  };
  LazyContainer(Config config, Views children) : config_(std::move(config)), children_(std::move(children)) {}

  void build(Builder &builder, Node &node) const override;
  QSizeF sizeThatFits(Node &node, const ProposedSize &p) const override;
  void placeChildren(Node &node, const ProposedSize &p) const override;
  bool propagatesTraits() const override { return false; }
  const Config &config() const { return config_; }

 private:
  Config config_;
  Views children_;
};

class LazyVStack final : public LazyContainer, public Component<LazyVStack> {
 public:
  LazyVStack(std::initializer_list<View> children) : LazyContainer(makeConfig({}, {}), Views(children)) {}
  explicit LazyVStack(Views children) : LazyContainer(makeConfig({}, {}), std::move(children)) {}
  LazyVStack(HorizontalAlignment alignment, std::optional<double> spacing, Views children)
      : LazyContainer(makeConfig(alignment, spacing), std::move(children)) {}
  LazyVStack(HorizontalAlignment alignment, std::optional<double> spacing, PinnedScrollableViews pinned, Views children)
      : LazyContainer(makeConfig(alignment, spacing, pinned), std::move(children)) {}
  QString debugName() const override { return QStringLiteral("LazyVStack"); }

 private:
  static Config makeConfig(std::optional<HorizontalAlignment> a, std::optional<double> spacing,
                           PinnedScrollableViews pinned = {}) {
    Config c;
    c.axis = Axis::vertical;
    c.alignment = {a.value_or(HorizontalAlignment::center()), VerticalAlignment::center()};
    c.spacing = spacing;
    c.pinned = pinned;
    return c;
  }
};

class LazyHStack final : public LazyContainer, public Component<LazyHStack> {
 public:
  LazyHStack(std::initializer_list<View> children) : LazyContainer(makeConfig({}, {}), Views(children)) {}
  explicit LazyHStack(Views children) : LazyContainer(makeConfig({}, {}), std::move(children)) {}
  LazyHStack(VerticalAlignment alignment, std::optional<double> spacing, Views children)
      : LazyContainer(makeConfig(alignment, spacing), std::move(children)) {}
  QString debugName() const override { return QStringLiteral("LazyHStack"); }

 private:
  static Config makeConfig(std::optional<VerticalAlignment> a, std::optional<double> spacing) {
    Config c;
    c.axis = Axis::horizontal;
    c.alignment = {HorizontalAlignment::center(), a.value_or(VerticalAlignment::center())};
    c.spacing = spacing;
    return c;
  }
};

class LazyVGrid final : public LazyContainer, public Component<LazyVGrid> {
 public:
  LazyVGrid(std::vector<GridItem> columns, Views children)
      : LazyContainer(makeConfig(std::move(columns), HorizontalAlignment::center(), std::nullopt), std::move(children)) {}
  LazyVGrid(std::vector<GridItem> columns, HorizontalAlignment alignment, std::optional<double> spacing,
            Views children)
      : LazyContainer(makeConfig(std::move(columns), alignment, spacing), std::move(children)) {}
  QString debugName() const override { return QStringLiteral("LazyVGrid"); }

 private:
  static Config makeConfig(std::vector<GridItem> cols, HorizontalAlignment a, std::optional<double> spacing) {
    Config c;
    c.axis = Axis::vertical;
    c.grid = true;
    c.tracks = std::move(cols);
    c.alignment = {a, VerticalAlignment::center()};
    c.spacing = spacing;
    return c;
  }
};

class LazyHGrid final : public LazyContainer, public Component<LazyHGrid> {
 public:
  LazyHGrid(std::vector<GridItem> rows, Views children)
      : LazyContainer(makeConfig(std::move(rows), VerticalAlignment::center(), std::nullopt), std::move(children)) {}
  LazyHGrid(std::vector<GridItem> rows, VerticalAlignment alignment, std::optional<double> spacing, Views children)
      : LazyContainer(makeConfig(std::move(rows), alignment, spacing), std::move(children)) {}
  QString debugName() const override { return QStringLiteral("LazyHGrid"); }

 private:
  static Config makeConfig(std::vector<GridItem> rows, VerticalAlignment a, std::optional<double> spacing) {
    Config c;
    c.axis = Axis::horizontal;
    c.grid = true;
    c.tracks = std::move(rows);
    c.alignment = {HorizontalAlignment::center(), a};
    c.spacing = spacing;
    return c;
  }
};

}  // namespace ui
