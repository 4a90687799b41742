/*
 * Lays out grids and fitting alternatives as primitives, and composes disclosure groups and tab
 * views from other views. Grid sizes and places its children from the same measuring routine,
 * which works out column widths before line heights because heights depend on the widths.
 * ViewThatFits likewise repeats its choice when placing. The two composed views keep their state
 * in the context or in a caller's binding, and their taps, keys, drags and accessibility actions
 * write to that state, from which the next body() is built.
 */
#include "platform/ui/Containers.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Builder.h"
#include "platform/ui/Button.h"
#include "platform/ui/GeometryReader.h"
#include "platform/ui/Image.h"
#include "platform/ui/Modifier.h"
#include "platform/ui/Picker.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <QKeyEvent>

#include <algorithm>
#include <cmath>

namespace ui {

namespace grid_detail {

// Gives the share of the spare space that goes before the view: 0 puts it at the start, 1 at the
// end. An id outside the built-in ones asks the alignment for its own value over a length of 1.
double fraction(HorizontalAlignment h) { return h.id == 0 ? 0.0 : h.id == 2 ? 1.0 : h.id == 1 ? 0.5 : h.defaultValue(1.0); }
// Ids 3 and 4 count as the start and the end here, the same as 0 and 2.
double fraction(VerticalAlignment v) { return v.id == 0 || v.id == 3 ? 0.0 : v.id == 2 || v.id == 4 ? 1.0 : v.id == 1 ? 0.5 : v.defaultValue(1.0); }

// The pointers are borrowed from the node tree and serve one layout pass; measure() collects them
// anew on each call.
struct Line {
  Node *node = nullptr;
  std::vector<Node *> cells;  // empty for a view that spans the grid
  bool isRow = false;
};

// The widths and heights exclude spacing, while size includes the gaps between columns and between
// lines.
struct Metrics {
  std::vector<Line> lines;
  std::vector<double> widths;   // per column
  std::vector<double> heights;  // per line
  double hSpacing = 0, vSpacing = 0;
  QSizeF size;
};

// Works in three steps: collect the lines, settle the column widths against the offered width,
// then measure each line's height at those widths. Both sizing and placing call it, so they follow
// the same rules. A missing spacing falls back to the default, while an explicit 0 is kept.
Metrics measure(Node &node, const ProposedSize &p, std::optional<double> hs, std::optional<double> vs) {
  Metrics m;
  m.hSpacing = hs.value_or(detail::kDefaultSpacing);
  m.vSpacing = vs.value_or(detail::kDefaultSpacing);
  size_t columns = 0;
  for (Node *k : node.layoutChildren()) {
    // A child counts as a row only when its own primitive is a GridRow. Any other child has no
    // cells and so adds no columns.
    Line l{k, {}, dynamic_cast<const GridRow *>(k->prim.get()) != nullptr};
    if (l.isRow) l.cells = k->layoutChildren();
    // Rows may have different numbers of cells; the longest sets the column count and shorter ones
    // leave their last columns blank.
    columns = std::max(columns, l.cells.size());
    m.lines.push_back(std::move(l));
  }
  // Columns start at their widest ideal cell; flexible ones share what the offer leaves.
  m.widths.assign(columns, 0.0);
  std::vector<bool> flexible(columns, false);
  for (auto &l : m.lines) {
    for (size_t c = 0; c < l.cells.size(); ++c) {
      // Leaving the width unspecified asks for the ideal width, and the column keeps the largest
      // answer.
      m.widths[c] = std::max(m.widths[c], l.cells[c]->measure({std::nullopt, p.height}).width());
      // Offering unlimited width shows whether the cell can grow. The half-point margin keeps
      // rounding differences from marking a column as flexible.
      if (l.cells[c]->measure({infinity, p.height}).width() > m.widths[c] + 0.5) flexible[c] = true;
    }
  }
  const double gaps = columns > 1 ? m.hSpacing * double(columns - 1) : 0.0;
  double total = gaps;
  for (double w : m.widths) total += w;
  // With no width offered, or an infinite one, there is nothing to share out and the columns stay
  // at their ideal widths.
  if (p.width && std::isfinite(*p.width)) {
    const auto nFlex = size_t(std::count(flexible.begin(), flexible.end(), true));
    if (nFlex > 0 && *p.width > total) {
      // Example: ideal widths 60 and 100 with a gap of 12 total 172. Offered 300 with only the
      // second column flexible, that column gains 128 and becomes 228. Without a flexible column
      // the grid stays narrower than the offer.
      const double extra = (*p.width - total) / double(nFlex);
      for (size_t c = 0; c < columns; ++c)
        if (flexible[c]) m.widths[c] += extra;
    } else if (*p.width < total && total > gaps) {
      // Too narrow: every column gives up space in proportion to its width.
      const double scale = std::max(0.0, *p.width - gaps) / (total - gaps);
      // Gaps keep their size: with columns 60 and 100, a gap of 12 and an offer of 92, the scale
      // is 80 / 160, giving 30 and 50. An offer smaller than the gaps brings the columns to 0
      // rather than below it.
      for (double &w : m.widths) w *= scale;
    }
  }
  double width = gaps;
  for (double w : m.widths) width += w;
  double height = 0;
  for (auto &l : m.lines) {
    double h = 0;
    if (l.isRow) {
      // Height is asked for at the final column width, since a cell such as wrapped text gets
      // taller as its column narrows.
      for (size_t c = 0; c < l.cells.size(); ++c) h = std::max(h, l.cells[c]->measure({m.widths[c], std::nullopt}).height());
    } else {
      // A spanning view is offered the combined column width and cannot widen the grid. When there
      // are no rows with cells, it gets the original offer and the widest such view sets the
      // width.
      const QSizeF s = l.node->measure({columns ? width : p.width, std::nullopt});
      h = s.height();
      if (!columns) width = std::max(width, s.width());
    }
    m.heights.push_back(h);
    height += h;
  }
  if (m.lines.size() > 1) height += m.vSpacing * double(m.lines.size() - 1);
  m.size = QSizeF(width, height);
  return m;
}

}  // namespace grid_detail

// --- GridRow

void GridRow::build(Builder &builder, Node &node) const { builder.children(node, cells_, Axis::horizontal); }

QSizeF GridRow::sizeThatFits(Node &node, const ProposedSize &p) const {
  // Outside a grid a row lays out as a one-row grid.
  return grid_detail::measure(node, p, std::nullopt, std::nullopt).size;
}

void GridRow::placeChildren(Node &, const ProposedSize &) const {}  // the grid places the cells

// --- Grid

void Grid::build(Builder &builder, Node &node) const { builder.children(node, rows_, Axis::vertical); }

QSizeF Grid::sizeThatFits(Node &node, const ProposedSize &p) const {
  return grid_detail::measure(node, p, hSpacing_, vSpacing_).size;
}

void Grid::placeChildren(Node &node, const ProposedSize &p) const {
  (void)p;
  // Measures again against the frame actually granted, which may differ from the proposal, so the
  // columns fill or shrink to that frame.
  const auto m = grid_detail::measure(node, ProposedSize::of(node.frame.size()), hSpacing_, vSpacing_);
  const double width = node.frame.width();
  double y = 0;
  for (size_t i = 0; i < m.lines.size(); ++i) {
    const auto &l = m.lines[i];
    const double h = m.heights[i];
    if (!l.isRow) {
      const ProposedSize offer{width, std::nullopt};
      const QSizeF s = l.node->measure(offer);
      const double x = (width - s.width()) * grid_detail::fraction(alignment_.horizontal);
      l.node->place(QRectF(x, y + (h - s.height()) * grid_detail::fraction(alignment_.vertical), s.width(), s.height()), offer);
    } else {
      // The row's node covers the whole line, and its cells are then placed in the row's own
      // coordinates. That is why their y starts from 0 and does not include the running y.
      l.node->place(QRectF(0, y, width, h), ProposedSize{width, h});
      // The static_cast relies on isRow, which measure() sets from a dynamic_cast. A row's own
      // alignment wins over the grid's.
      const VerticalAlignment va = static_cast<const GridRow *>(l.node->prim.get())->alignment().value_or(alignment_.vertical);
      double x = 0;
      for (size_t c = 0; c < l.cells.size(); ++c) {
        // This has to be the same offer measure() used for the line height, or a cell could come
        // out taller than its line.
        const ProposedSize offer{m.widths[c], std::nullopt};
        const QSizeF s = l.cells[c]->measure(offer);
        // A 40 wide cell in a 100 wide column leaves 60 spare; centred, it starts 30 into the
        // column.
        l.cells[c]->place(QRectF(x + (m.widths[c] - s.width()) * grid_detail::fraction(alignment_.horizontal),
                                 (h - s.height()) * grid_detail::fraction(va), s.width(), s.height()),
                          offer);
        x += m.widths[c] + m.hSpacing;
      }
    }
    y += h + m.vSpacing;
  }
}

// --- ViewThatFits

namespace fits_detail {

// Empty views are left out so that one cannot be chosen as an alternative or serve as the last
// resort.
std::vector<Node *> candidates(const Node &node) {
  std::vector<Node *> out;
  for (auto &c : node.children)
    if (!c->isEmptyView()) out.push_back(c.get());
  return out;
}

// Earlier children are preferred. Offered a width of 200, children with ideal widths 260, 180 and
// 90 yield the second. Null means there is no candidate at all.
Node *choose(const Node &node, const ProposedSize &p, Axes axes) {
  const auto kids = candidates(node);
  if (kids.empty()) return nullptr;
  for (Node *k : kids) {
    // The ideal size along the constrained axes, the offer along the others.
    const ProposedSize ideal{axes.horizontal ? std::nullopt : p.width, axes.vertical ? std::nullopt : p.height};
    const QSizeF s = k->measure(ideal);
    // An axis passes when it is not constrained or has no offered size. The 0.01 margin absorbs
    // rounding.
    const bool fitsW = !axes.horizontal || !p.width || s.width() <= *p.width + 0.01;
    const bool fitsH = !axes.vertical || !p.height || s.height() <= *p.height + 0.01;
    if (fitsW && fitsH) return k;
  }
  return kids.back();
}

}  // namespace fits_detail

void ViewThatFits::build(Builder &builder, Node &node) const {
  const std::optional<Axis> none;
  // Every alternative is built, since choose() can only measure children that have nodes. The slot
  // follows the child's index.
  for (size_t i = 0; i < children_.size(); ++i) builder.child(node, children_[i], Builder::slotOf(node.id, i), &none);
}

QSizeF ViewThatFits::sizeThatFits(Node &node, const ProposedSize &p) const {
  Node *k = fits_detail::choose(node, p, axes_);
  // The choice is made on ideal sizes, but the reported size is the chosen child's answer to the
  // real offer.
  return k ? k->measure(p) : QSizeF(0, 0);
}

void ViewThatFits::placeChildren(Node &node, const ProposedSize &p) const {
  Node *chosen = fits_detail::choose(node, p, axes_);
  for (Node *k : fits_detail::candidates(node)) {
    // Set on every candidate in each pass, so a child switched off earlier becomes active again
    // when it is chosen.
    k->inactive = k != chosen;
    if (k == chosen) k->place(QRectF(QPointF(0, 0), node.frame.size()), p);
  }
}

// --- DisclosureGroup

DisclosureGroup::DisclosureGroup(const QString &title, Views content)
    : label_(Text(title)), content_(std::move(content)) {}

DisclosureGroup::DisclosureGroup(const QString &title, Binding<bool> isExpanded, Views content)
    : label_(Text(title)), isExpanded_(std::move(isExpanded)), content_(std::move(content)) {}

View DisclosureGroup::body(Context &ctx) const {
  // This state is requested even when a caller's binding exists; it is then left unused.
  auto own = ctx.state(false);
  const Binding<bool> expanded = isExpanded_ ? *isExpanded_ : own.binding();
  const bool open = expanded.get();
  // Reads the value when it runs instead of using open, which belongs to this pass. Two toggles
  // before a rebuild therefore cancel out.
  auto toggle = [expanded] { withAnimation(Animation::easeInOut(0.2), [&] { expanded.set(!expanded.get()); }); };
  // Tap, accessibility action and space key all run the same toggle. The rectangular content shape
  // lets the blank stretch made by the spacer take taps as well.
  View header = HStack(VerticalAlignment::center(), 6.0,
                       {Image::system(QStringLiteral("chevron.right"))
                            .font(Font::system(10, Font::Weight::bold))
                            .foregroundStyle(ShapeStyle::secondary())
                            .rotationEffect(Angle::degrees(open ? 90 : 0))
                            .frame(12, 12),
                        label_, Spacer(0)})
                    .contentShape(Rectangle())
                    .onTapGesture(toggle)
                    .accessibilityElement(AccessibilityChildren::combine)
                    .accessibilityAddTraits(AccessibilityTrait::button)
                    .accessibilityValue(open ? QStringLiteral("expanded") : QStringLiteral("collapsed"))
                    .accessibilityAction(open ? QStringLiteral("Collapse") : QStringLiteral("Expand"), toggle)
                    .focusable()
                    .onKeyPress(Qt::Key_Space, [toggle] {
                      toggle();
                      return true;
                    });
  return VStack(HorizontalAlignment::leading(), 6.0,
                {header, when(open, [&] { return VStack(HorizontalAlignment::leading(), 6.0, content_).padding(Edge::leading, 18); })});
}

// --- TabView

namespace tabview_detail {

struct Page {
  View view;
  AnyHashable tag;
};

std::vector<Page> pagesOf(const Views &views) {
  std::vector<Page> out;
  // An untagged page gets its position among all pages, not among the untagged ones: after one
  // tagged page, an untagged second page has tag 1.
  for (auto &e : Builder::expandTagged(views)) out.push_back({e.view, e.tag ? *e.tag : AnyHashable(int(out.size()))});
  return out;
}

View dots(size_t count, size_t current, std::function<void(size_t)> select) {
  Views items;
  for (size_t i = 0; i < count; ++i) {
    // The padding around the 7 point dot makes a 13 point square to tap.
    items.push_back(Circle()
                        .fill(Color::primary().opacity(i == current ? 0.85 : 0.25))
                        .frame(7, 7)
                        .padding(3)
                        .contentShape(Rectangle())
                        .onTapGesture([select, i] { select(i); }));
  }
  return HStack(VerticalAlignment::center(), 2.0, items)
      .padding(EdgeInsets(4, 6, 4, 6))
      .background(Capsule().fill(Color::black().opacity(0.06)))
      .accessibilityElement(AccessibilityChildren::ignore)
      .accessibilityLabel(QStringLiteral("Page %1 of %2").arg(current + 1).arg(count))
      .accessibilityAddTraits(AccessibilityTrait::adjustable)
      .accessibilityAdjustableAction([select, current, count](int by) {
        // Signed arithmetic is needed because stepping back from page 0 gives -1, which size_t
        // would wrap to a huge index. Steps past either end do nothing.
        const long next = long(current) + by;
        if (next >= 0 && next < long(count)) select(size_t(next));
      });
}

// A page's entry in the tab bar; changes nothing about the page itself.
class TabItemModifier final : public detail::Modifier<TabItemModifier, detail::TransparentModifier> {
 public:
  TabItemModifier(View content, View label) : Modifier(std::move(content)), label_(std::move(label)) {}
  const View &label() const { return label_; }

 private:
  View label_;
};

// The tab item set on a page, also under modifiers applied after it (`.tag`).
std::optional<View> tabItemOf(const View &view) {
  // Walks from the outermost modifier inwards and stops at the first primitive that is not a
  // content modifier. If several tab items are set, the outermost one wins.
  for (const Primitive *p = view.primitive().get(); p;) {
    if (auto *t = dynamic_cast<const TabItemModifier *>(p)) return t->label();
    auto *m = dynamic_cast<const detail::ContentModifier *>(p);
    if (!m) return std::nullopt;
    p = m->content().primitive().get();
  }
  return std::nullopt;
}

// The tabs straddle the top edge of a box holding the chosen page; the others
// stay built but hidden, so their state survives.
View tabBar(const std::vector<Page> &pages, const Binding<AnyHashable> &selection, size_t current) {
  constexpr double kHalfBar = 13;  // half a regular segmented control's height
  Views stack, tabs;
  for (size_t i = 0; i < pages.size(); ++i) {
    // The same modifiers on every page, so choosing one keeps each page's identity.
    const bool on = i == current;
    stack.push_back(pages[i].view.frameMax().opacity(on ? 1 : 0).allowsHitTesting(on).accessibilityHidden(!on));
    // The added tag is the page's index, as the picker below selects by int; the page's own tag is
    // not used here. A page without a tab item is named by its position, starting from 1.
    tabs.push_back(tabItemOf(pages[i].view).value_or(Text(QStringLiteral("Tab %1").arg(i + 1))).tag(int(i)));
  }
  // Tabs by index: the tab shown is chosen even when the selection matches no page yet.
  std::vector<AnyHashable> tags;
  for (const auto &p : pages) tags.push_back(p.tag);
  // Reading gives the index worked out for this pass; writing translates back. With page tags "a"
  // and "b", picking the second tab sets the selection to "b".
  const Binding<int> shown([current] { return int(current); }, [selection, tags](const int &i) { selection.set(tags[size_t(i)]); });
  View bar = Picker<int>(QString(), shown, tabs).pickerStyle(PickerStyle::segmented).fixedSize();
  // The box starts 13 below the bar's top, so its edge runs through the bar's middle. The extra 13
  // in the top padding clears the bar's lower half and leaves the page 12 below it, matching the
  // other sides.
  View box = ZStack(stack)
                 .padding(EdgeInsets(kHalfBar + 12, 12, 12, 12))
                 .frameMax()
                 .background(RoundedRectangle(6).fill(Color::black().opacity(0.03)))
                 .overlay(RoundedRectangle(6).strokeBorder(Color::black().opacity(0.1), 1));
  return ZStack(Alignment::top(), {box.padding(Edge::top, kHalfBar), bar});
}

}  // namespace tabview_detail

namespace detail {
// Wraps the content so that tabItemOf() can later find the label.
View makeTabItem(View content, View label) {
  return View(std::make_shared<tabview_detail::TabItemModifier>(std::move(content), std::move(label)));
}
}  // namespace detail

View TabView::body(Context &ctx) const {
  auto ownTag = ctx.state(AnyHashable());
  auto drag = ctx.state(0.0);
  const auto pages = tabview_detail::pagesOf(pages_);
  if (pages.empty()) return View();
  const Binding<AnyHashable> selection = selection_ ? *selection_ : ownTag.binding();
  // Stays at the first page when the selection matches no tag.
  size_t current = 0;
  const AnyHashable chosen = selection.get();
  for (size_t i = 0; i < pages.size(); ++i)
    if (pages[i].tag == chosen) current = i;
  // The tab bar takes no part in dragging, page dots or arrow keys, so indexDisplay_ has no effect
  // in this style.
  if (style_ == TabViewStyle::tabBar) return tabview_detail::tabBar(pages, selection, current);
  std::vector<AnyHashable> tags;
  for (const auto &p : pages) tags.push_back(p.tag);
  auto select = [selection, tags, drag](size_t i) {
    withAnimation(Animation::easeOut(0.25), [&] {
      // Clearing the drag and changing the page belong in one animation, so the strip slides from
      // where the finger left it. With 300 wide pages, a drag of -100 from page 0 moves the strip
      // from -100 to -300.
      drag = 0.0;
      selection.set(tags[std::min(i, tags.size() - 1)]);
    });
  };
  auto step = [select, selection, tags](int by) {
    // From the page chosen now (an earlier key may have moved it since this pass).
    const auto at = std::find(tags.begin(), tags.end(), selection.get());
    // A selection that matches no tag counts as page 0, as it does for current. The result tells
    // the key handler whether the page moved, and it is false at either end.
    const long next = long(at == tags.end() ? 0 : at - tags.begin()) + by;
    if (next < 0 || next >= long(tags.size())) return false;
    select(size_t(next));
    return true;
  };
  const double offset = *drag;
  View strip = GeometryReader([pages, current, offset](const GeometryProxy &g) {
    const double w = g.size().width();
    Views row;
    for (const auto &p : pages) row.push_back(p.view.frame(w, g.size().height()));
    // All pages sit in one strip that is shifted sideways. With three 300 wide pages, page 1
    // showing and a drag of -40, the strip is 900 wide and offset by -340.
    return HStack(VerticalAlignment::top(), 0.0, row)
        .frame(w * double(pages.size()), g.size().height(), Alignment::leading())
        .offset(-w * double(current) + offset, 0);
  });
  const size_t n = pages.size();
  View paged = strip.clipped()
                   .contentShape(Rectangle())
                   .gesture(DragGesture(12)
                                .onChanged([drag, current, n](const DragValue &v) {
                                  // Resists past the first and last page.
                                  double dx = v.translation.x();
                                  // On the first page a pull of 100 to the right shows as 30.
                                  if ((current == 0 && dx > 0) || (current + 1 == n && dx < 0)) dx *= 0.3;
                                  drag = dx;
                                })
                                .onEnded([select, drag, current, n](const DragValue &v) {
                                  // Uses the predicted end of the drag, so a short quick flick can
                                  // turn the page. It must pass 60 points, and one drag moves by
                                  // one page at most.
                                  const double moved = v.predictedEndTranslation.x();
                                  size_t next = current;
                                  if (moved < -60 && current + 1 < n) next = current + 1;
                                  if (moved > 60 && current > 0) next = current - 1;
                                  // Called even when the page stays the same, because select()
                                  // also animates the strip back to rest.
                                  select(next);
                                  drag = 0.0;
                                }))
                   .focusable()
                   .accessibilityElement(AccessibilityChildren::contain)
                   .accessibilityLabel(QStringLiteral("Pages"))
                   .onKeyPress(Qt::Key_Left, [step] { return step(-1); })
                   .onKeyPress(Qt::Key_Right, [step] { return step(1); });
  // In automatic mode a single page shows no dots, while always shows them even then.
  const bool showDots = indexDisplay_ == PageIndexDisplay::always ||
                        (indexDisplay_ == PageIndexDisplay::automatic && pages.size() > 1);
  if (!showDots) return paged;
  return paged.overlay(tabview_detail::dots(pages.size(), current, select).padding(Edge::bottom, 8), Alignment::bottom());
}

}  // namespace ui
