// Containers beyond stacks: a grid of rows whose columns line up, a choice
// among alternatives by what fits, a section that folds away, and pages
// that swipe sideways.
//
//   ui::Grid(ui::Alignment::leading(), 12, 6, {
//       ui::GridRow({ui::Text("Name"), ui::Text(name)}),
//       ui::Divider(),                       // a plain view spans every column
//       ui::GridRow({ui::Text("Streak"), ui::Text(streak)}),
//   })
#pragma once

#include "platform/ui/State.h"
#include "platform/ui/View.h"

#include <initializer_list>
#include <optional>

namespace ui {

// One row of a Grid: each child takes the next column.
class GridRow final : public Primitive, public Component<GridRow> {
 public:
  GridRow(std::initializer_list<View> cells) : cells_(cells) {}
  explicit GridRow(Views cells, std::optional<VerticalAlignment> alignment = std::nullopt)
      : alignment_(alignment), cells_(std::move(cells)) {}
  GridRow(VerticalAlignment alignment, std::initializer_list<View> cells) : alignment_(alignment), cells_(cells) {}

  void build(Builder &builder, Node &node) const override;
  QSizeF sizeThatFits(Node &node, const ProposedSize &p) const override;
  void placeChildren(Node &node, const ProposedSize &p) const override;
  bool propagatesTraits() const override { return false; }
  QString debugName() const override { return QStringLiteral("GridRow"); }
  std::optional<VerticalAlignment> alignment() const { return alignment_; }

 private:
  std::optional<VerticalAlignment> alignment_;
  Views cells_;
};

// Rows whose cells line up in columns as wide as their widest cell; columns
// whose cells can grow share the width left over. Views that are not rows
// span the whole grid.
class Grid final : public Primitive, public Component<Grid> {
 public:
  Grid(std::initializer_list<View> rows) : rows_(rows) {}
  explicit Grid(Views rows) : rows_(std::move(rows)) {}
  Grid(Alignment alignment, std::optional<double> horizontalSpacing, std::optional<double> verticalSpacing,
       Views rows)
      : alignment_(alignment), hSpacing_(horizontalSpacing), vSpacing_(verticalSpacing), rows_(std::move(rows)) {}

  void build(Builder &builder, Node &node) const override;
  QSizeF sizeThatFits(Node &node, const ProposedSize &p) const override;
  void placeChildren(Node &node, const ProposedSize &p) const override;
  bool propagatesTraits() const override { return false; }
  QString debugName() const override { return QStringLiteral("Grid"); }

 private:
  Alignment alignment_ = Alignment::center();
  std::optional<double> hSpacing_, vSpacing_;
  Views rows_;
};

// The first child whose ideal size fits the offer along `axes` (the last
// child when none does). Only the chosen one is drawn and hit.
class ViewThatFits final : public Primitive, public Component<ViewThatFits> {
 public:
  ViewThatFits(std::initializer_list<View> children) : children_(children) {}
  ViewThatFits(Axes axes, Views children) : axes_(axes), children_(std::move(children)) {}

  void build(Builder &builder, Node &node) const override;
  QSizeF sizeThatFits(Node &node, const ProposedSize &p) const override;
  void placeChildren(Node &node, const ProposedSize &p) const override;
  bool propagatesTraits() const override { return false; }
  QString debugName() const override { return QStringLiteral("ViewThatFits"); }

 private:
  Axes axes_ = Axes::both();
  Views children_;
};

// A label with a disclosure chevron; the content shows while expanded.
class DisclosureGroup final : public Component<DisclosureGroup> {
 public:
  DisclosureGroup(const QString &title, Views content);
  DisclosureGroup(const QString &title, Binding<bool> isExpanded, Views content);
  DisclosureGroup(View label, std::optional<Binding<bool>> isExpanded, Views content)
      : label_(std::move(label)), isExpanded_(std::move(isExpanded)), content_(std::move(content)) {}
  View body(Context &ctx) const;

 private:
  View label_;
  std::optional<Binding<bool>> isExpanded_;  // none: the group keeps its own state
  Views content_;
};

// page: one page in view, moved by dragging; tabBar: the pages' `.tabItem`s as a
// row of tabs on the top edge of a box that shows the chosen page.
enum class TabViewStyle { page, tabBar };
enum class PageIndexDisplay { automatic, always, never };

// Pages side by side, one in view: a horizontal drag, the page dots and the
// left/right arrow keys (while it has focus) move between them. The selection
// is the tag of the page in view (`.tag(value)`), or its index when pages
// carry no tag. With TabViewStyle::tabBar the tabs choose the page instead, and
// every page stays built (its state lives on) while another is shown.
class TabView final : public Component<TabView> {
 public:
  explicit TabView(Views pages, PageIndexDisplay indexDisplay = PageIndexDisplay::automatic)
      : pages_(std::move(pages)), indexDisplay_(indexDisplay) {}
  TabView(Binding<AnyHashable> selection, Views pages, PageIndexDisplay indexDisplay = PageIndexDisplay::automatic)
      : selection_(std::move(selection)), pages_(std::move(pages)), indexDisplay_(indexDisplay) {}
  template <class T>
  TabView(Binding<T> selection, Views pages, PageIndexDisplay indexDisplay = PageIndexDisplay::automatic)
      : TabView(erase(selection), std::move(pages), indexDisplay) {}
  TabView(Binding<AnyHashable> selection, Views pages, TabViewStyle style)
      : selection_(std::move(selection)), pages_(std::move(pages)), style_(style) {}
  template <class T>
  TabView(Binding<T> selection, Views pages, TabViewStyle style) : TabView(erase(selection), std::move(pages), style) {}
  View body(Context &ctx) const;

 private:
  template <class T>
  static Binding<AnyHashable> erase(Binding<T> selection) {
    return Binding<AnyHashable>([selection] { return AnyHashable(selection.get()); },
                                [selection](const AnyHashable &v) {
                                  if (const T *t = v.template as<T>()) selection.set(*t);
                                });
  }
  std::optional<Binding<AnyHashable>> selection_;
  Views pages_;
  PageIndexDisplay indexDisplay_ = PageIndexDisplay::automatic;
  TabViewStyle style_ = TabViewStyle::page;
};

}  // namespace ui
