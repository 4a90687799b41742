/*
 * Builds lists and forms by turning views into padded rows with thin lines between them.
 * separatedRows does the shared work: outside a form it keeps a suitable ForEach whole, so a lazy
 * stack can make its rows late, and expands other views at once; in a form it expands everything
 * onto one card. Form sets an environment flag that Section reads in its body to choose between
 * the two, while List asks for the plain form directly. Row keys pass through, so identity
 * survives the wrapping.
 */
#include "platform/ui/List.h"

#include "platform/ui/Builder.h"
#include "platform/ui/ForEach.h"
#include "platform/ui/Lazy.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace ui {

namespace list_detail {
// Set to true by Form and read in Section::body; the false default gives a section outside a form
// plain lazy rows instead of a card.
struct GroupedKey {
  using Value = bool;
  static Value defaultValue() { return false; }
};

View separatedRow(const View &view, bool separator) {
  // Only an outermost ListRowBackground is found here. It is taken apart so that the padding goes
  // between row and background; left whole, its own body would paint the background inside the
  // insets.
  const auto *withBackground = dynamic_cast<const detail::CustomPrimitive<ListRowBackground> *>(view.primitive().get());
  View row = (withBackground ? withBackground->value().row : view)
                 .padding(EdgeInsets(7, 12, 7, 12))
                 .frameMaxWidth(infinity, Alignment::leading());
  if (withBackground) row = row.background(withBackground->value().background);
  if (!separator) return row;
  return VStack(HorizontalAlignment::leading(), 0.0,
                {row, Rectangle().fill(Color::black().opacity(0.1)).frame(std::nullopt, 0.5).padding(Edge::leading, 12)});
}

// A ForEach's rows, each made with its separator only when the lazy stack builds it.
struct SeparatedSource final : ForEach::Source {
  std::shared_ptr<const ForEach::Source> rows;
  bool last = false;  // no separator after the final row
  int count() const override { return rows->count(); }
  AnyHashable key(int i) const override { return rows->key(i); }
  View view(int i) const override { return separatedRow(rows->view(i), separated(i)).id(rows->key(i)); }
  // The separator counts as part of the row. When three rows grow to four, the third gains a line,
  // so it must not pass for the same row even though its data is unchanged.
  bool sameRow(int i, const ForEach::Source &other, int j) const override {
    const auto *o = dynamic_cast<const SeparatedSource *>(&other);
    return o && separated(i) == o->separated(j) && rows->sameRow(i, *o->rows, j);
  }
  bool separated(int i) const { return !(last && i + 1 == count()); }
};

// A bare ForEach whose elements are single views can leave its rows unmade.
const ForEach *deferrableRows(const View &view) {
  const auto *each = dynamic_cast<const ForEach *>(view.primitive().get());
  if (!each || each->count() == 0) return nullptr;
  std::vector<ExpandedChild> first;
  // Only the first element is made and expanded, as a sample for the rest. An empty ForEach has no
  // sample and takes the eager path.
  Builder::expandOne(each->source()->view(0), 0, first);
  return first.size() == 1 ? each : nullptr;
}

}  // namespace list_detail

View separatedRows(const Views &rows, bool grouped) {
  std::vector<ExpandedChild> expanded;
  Views out;
  // In a lazy stack a ForEach stays one (its rows made as they are built).
  auto flush = [&](bool endsList) {
    for (size_t i = 0; i < expanded.size(); ++i) {
      View row = list_detail::separatedRow(expanded[i].view, !(endsList && i + 1 == expanded.size()));
      // A row without a key is identified by its position in the output, where a deferred ForEach
      // counts as one entry however many rows it has.
      out.push_back(expanded[i].key.hasValue() ? row.id(expanded[i].key) : row.id(AnyHashable(int(out.size()))));
    }
    expanded.clear();
  };
  for (size_t r = 0; r < rows.size(); ++r) {
    const ForEach *each = grouped ? nullptr : list_detail::deferrableRows(rows[r]);
    if (!each) {
      Builder::expand({rows[r]}, 0, expanded);
      continue;
    }
    // Rows gathered so far must go out before the ForEach to keep the order, and they keep their
    // final separator because more follows.
    flush(false);
    auto separated = std::make_shared<list_detail::SeparatedSource>();
    separated->rows = each->source();
    separated->last = r + 1 == rows.size();
    // The same keys as the rows': a lazy stack meeting the same data keeps them.
    out.push_back(View(ForEach(std::move(separated)).identifiedBy(each->dataIdentity())));
  }
  flush(true);
  if (grouped) {
    return VStack(HorizontalAlignment::leading(), 0.0, out)
        .background(RoundedRectangle(8).fill(Color::white()))
        .overlay(RoundedRectangle(8).strokeBorder(Color::black().opacity(0.08), 0.5));
  }
  return LazyVStack(HorizontalAlignment::leading(), 0.0, out);
}

Section::Section(const QString &header, Views rows, std::optional<QString> footer)
    : header_(Text(header)), rows_(std::move(rows)), footer_(std::move(footer)) {}

View Section::body(Context &ctx) const {
  const bool grouped = ctx.environment<list_detail::GroupedKey>();
  const bool pinned = ctx.environment<PinnedSectionHeadersKey>();
  Views parts;
  if (header_) {
    View header = header_->font(Font::subheadline()).fontWeight(Font::Weight::semibold).foregroundStyle(ShapeStyle::secondary())
                      .padding(EdgeInsets(grouped ? 0 : 10, 12, 0, 12));
    // A pinned header lies over the rows scrolling under it, so it gets the bar material behind it.
    parts.push_back(pinned ? detail::makePinnedHeader(header.background(ShapeStyle::material(Material::bar))) : header);
  }
  // The flag is cleared for the rows, so a section nested among them does not pin its own header.
  parts.push_back(separatedRows(rows_, grouped).environment<PinnedSectionHeadersKey>(false));
  if (footer_) {
    parts.push_back(Text(*footer_).font(Font::footnote()).foregroundStyle(ShapeStyle::secondary()).padding(Edges::horizontal(), 12));
  }
  return VStack(HorizontalAlignment::leading(), 6.0, parts);
}

View List::body(Context &) const {
  return ScrollView(separatedRows(rows_, false)).accessibilityElement(AccessibilityChildren::contain);
}

View Form::body(Context &) const {
  return ScrollView(VStack(HorizontalAlignment::leading(), 18.0, content_).padding(20))
      .environment<list_detail::GroupedKey>(true)
      .accessibilityElement(AccessibilityChildren::contain);
}

}  // namespace ui
