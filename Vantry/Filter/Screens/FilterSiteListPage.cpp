/*
 * Builds the page for one side, allowed or blocked, of the filter's site list. On each draw body
 * gets the rows of the host's current set from a cache, narrows them by the search text and hands
 * them to a lazy list. Adding, swiping and importing share one path: take the set to change from
 * the host, alter it, and give it to the host's save, which stores it before calling the apply
 * hook. Messages travel through the host's transferAlert binding, which withListTransferAlert
 * shows as an alert around the content it is given.
 */
#include "FilterSiteListPage.h"

#include "Filter/FilterListTransfer.h"
#include "FilterStatusCard.h"

#include "Kit/CentredColumn.h"
#include "Kit/ColorHex.h"
#include "Kit/VTHapticButtonStyle.h"
#include "Kit/VTSwipeRow.h"

#include "platform/core/Date.h"
#include "platform/core/RelativeTime.h"
#include "platform/ui/Button.h"
#include "platform/ui/Context.h"
#include "platform/ui/ForEach.h"
#include "platform/ui/Image.h"
#include "platform/ui/Lazy.h"
#include "platform/ui/Presentation.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TimelineView.h"

#include <memory>

namespace vantry {

namespace site_list_page_detail {
using filter_page::card;
const ui::Color &pending() { return filter_page::amber(); }
const ui::Color &blockedRed() { return filter_page::red(); }
const ui::Color &sideColor(bool allowed) { return allowed ? filter_page::green() : filter_page::red(); }


// The inset is applied first, then the full width, then the background, so the card spans the
// column while its content stays 16 from the sides. Callers choose only the vertical inset.
ui::View cardOf(ui::View content, double vertical) {
  return content.padding(ui::EdgeInsets(vertical, 16, vertical, 16))
      .frameMaxWidth(ui::infinity, ui::Alignment::leading())
      .background(card(), ui::AnyShape(ui::RoundedRectangle(16)));
}

// A fixed line with a lock and no action. It is not built from an item of the set, so neither the
// search nor the count line takes it in.
ui::View alwaysBlockedRow(const QString &name) {
  return ui::HStack(ui::VerticalAlignment::center(), 8.0,
                    {ui::VStack(ui::HorizontalAlignment::leading(), 1.0,
                                {ui::Text(name).font(ui::Font::callout()),
                                 ui::Text(QStringLiteral("Always blocked"))
                                     .font(ui::Font::caption2())
                                     .foregroundStyle(ui::ShapeStyle::secondary())}),
                     ui::Spacer(),
                     ui::Image::system(QStringLiteral("lock.fill"))
                         .font(ui::Font::caption())
                         .foregroundStyle(ui::ShapeStyle::secondary())});
}

ui::View transferMenu(const FilterListPageHost &host, FilterListSide side, int siteCount) {
  // Each hook captures its own copy of the host or of the alert binding, so it still works if the
  // transfer calls it after this draw has ended. The set is fetched when the hook is called, not
  // when the menu is built.
  const FilterListTransferHooks hooks{[host] { return host.setToChange(); },
                                      [host](const FilterBlockSet &set) { host.save(set); },
                                      [a = host.transferAlert](const QString &text) { a.set(text); }};
  // The side's raw value goes into both the help sentence and the accessibility identifier, so
  // changing it changes both.
  const QString word = rawValue(side);
  auto item = [](const QString &title, const QString &symbol, std::function<void()> action, bool enabled) {
    return ui::View(ui::Button(title, symbol, std::move(action))).disabled(!enabled);
  };
  const ui::View label = ui::Image::system(QStringLiteral("square.and.arrow.up"))
                             .font(ui::Font::system(17, ui::Font::Weight::semibold))
                             .foregroundColor(colorFromHex(u"000000"))
                             .frame(ui::FrameLimits{.minWidth = 28, .minHeight = 30});
  // Export and Copy list need at least one site, while Import and Paste can fill an empty list and
  // stay enabled. siteCount is taken before the search narrows the rows, so a search with no match
  // does not disable exporting.
  return ui::Menu(label,
                  {item(QStringLiteral("Export…"), QStringLiteral("square.and.arrow.up"),
                        [hooks, side] { FilterListTransfer::exportList(hooks, side); }, siteCount > 0),
                   item(QStringLiteral("Import…"), QStringLiteral("square.and.arrow.down"),
                        [hooks, side] { FilterListTransfer::importList(hooks, side); }, true),
                   ui::Divider(),
                   item(QStringLiteral("Copy list"), QStringLiteral("doc.on.doc"),
                        [hooks, side] { FilterListTransfer::copyList(hooks, side); }, siteCount > 0),
                   item(QStringLiteral("Paste into list"), QStringLiteral("doc.on.clipboard"),
                        [hooks, side] { FilterListTransfer::pasteIntoList(hooks, side); }, true)})
      .buttonStyle(ui::PlainButtonStyle())
      .help(QStringLiteral("Export or import the ") + word + QStringLiteral(" list"))
      .accessibilityLabel(listSideTitle(side) + QStringLiteral(" list transfer"))
      .accessibilityIdentifier(QStringLiteral("list-transfer-") + word);
}

ui::View titleRow(const FilterListPageHost &host, FilterListSide side, int siteCount) {
  return ui::HStack(ui::VerticalAlignment::center(), 8.0,
                    {ui::Text(listSideTitle(side))
                         .font(ui::Font::title3().design(ui::Font::Design::rounded).weight(ui::Font::Weight::semibold))
                         .padding(ui::Edge::leading, 34),
                     ui::Spacer(8), transferMenu(host, side, siteCount)});
}

ui::View addSiteRow(const FilterListPageHost &host, bool allowed, ui::Binding<QString> addText,
                    ui::Binding<bool> focused) {
  const FilterListSide side = allowed ? FilterListSide::allowed : FilterListSide::blocked;
  // Shared by the Return key and the Add button. The side, the host and the text binding are
  // captured by value, and the text is read when the action runs, so it is what the field holds at
  // that moment.
  auto add = [host, side, addText] {
    const FilterAddSiteOutcome outcome = addSite(host.setToChange(), addText.get(), side, platform::Date::now());
    // Return submits without the canAddSite test that governs the button, so text that cannot be
    // added can arrive here. It stays in the field for the user to finish.
    if (outcome.kind == FilterAddSiteOutcome::Kind::ignored) return;
    // Added and refused entries both empty the field. A refused one then shows its message and
    // saves nothing.
    addText.set(QString());
    if (outcome.kind == FilterAddSiteOutcome::Kind::refused) host.transferAlert.set(outcome.message);
    else host.save(outcome.set);
  };
  const ui::Color tint = sideColor(allowed);
  return ui::HStack(
      ui::VerticalAlignment::center(), 10.0,
      {ui::Image::system(QStringLiteral("plus.circle")).foregroundColor(tint),
       ui::TextField(QString(), addText,
                     allowed ? QStringLiteral("Add a site to allow…") : QStringLiteral("Add a site to block…"))
           .textFieldStyle(ui::TextFieldStyle::plain)
           .font(ui::Font::callout().monospaced())
           .focused(focused)
           .onSubmit(add)
           .accessibilityIdentifier(QStringLiteral("add-site-field")),
       ui::when(canAddSite(addText.get()), [&] {
         return ui::View(ui::Button(add, ui::Text(QStringLiteral("Add"))
                                             .font(ui::Font::callout().weight(ui::Font::Weight::semibold))
                                             .foregroundColor(tint)))
             .buttonStyle(VTHapticButtonStyle(VTHapticButtonStyle::Base::borderless, VTHaptics::Feel::tap))
             .accessibilityIdentifier(QStringLiteral("add-site-button"));
       })});
}

// A row of the lazily built list card: the card is drawn piecewise, rounded
// at the first and last row, so only the rows in view are made. The card's
// insets sit inside the row, so a swipe row spans the card and is clipped by it.
ui::View listCardRow(const FilterSiteListItem &item, const std::shared_ptr<const FilterListPageHost> &host, bool first,
                     bool last) {
  // Tall enough for the swipe action's symbol and label.
  const ui::View content = filterListRowContent(item)
                               .frame(ui::FrameLimits{.maxWidth = ui::infinity, .minHeight = 40,
                                                      .alignment = ui::Alignment::leading()})
                               .padding(ui::EdgeInsets(first ? 7 : 0, 16, last ? 7 : 0, 16));
  const ui::View row = filterListRow(item, content, host);
  // The divider belongs to the row beneath it, so the first row has none and no line is left under
  // the last: three rows draw two dividers.
  const ui::View body =
      first ? row
            : ui::View(ui::VStack(ui::HorizontalAlignment::leading(), 0.0,
                                  {ui::Divider().opacity(0.4).padding(ui::Edges::horizontal(), 16), row}));
  // The first row rounds its top corners and the last its bottom ones. A single row is both and
  // rounds all four; a middle row rounds none, so neighbours join into one card.
  const ui::AnyShape shape(ui::UnevenRoundedRectangle(first ? 16 : 0, last ? 16 : 0, last ? 16 : 0, first ? 16 : 0));
  return body.background(card(), shape).clipShape(shape);
}

// The shown rows of the list card, each made only when the lazy list builds it.
struct ShownRows final : ui::ForEach::Source {
  // The shared pointers keep the items, the positions and the host alive for as long as the list
  // holds this source, even after a later draw has moved on to newer ones.
  std::shared_ptr<const std::vector<FilterSiteListItem>> items;
  // Positions in items, not the rows themselves: if items are A, B, C, D and shown is {1, 3},
  // count() is 2 and item(1) is D.
  std::shared_ptr<const std::vector<int>> shown;
  std::shared_ptr<const FilterListPageHost> host;
  ShownRows(std::shared_ptr<const std::vector<FilterSiteListItem>> i, std::shared_ptr<const std::vector<int>> s,
            std::shared_ptr<const FilterListPageHost> h)
      : items(std::move(i)), shown(std::move(s)), host(std::move(h)) {}
  // Nothing is range-checked here: i must be below count(), and shown must have been made from
  // these same items, or a position could point past the end.
  const FilterSiteListItem &item(int i) const { return (*items)[size_t((*shown)[size_t(i)])]; }
  int count() const override { return int(shown->size()); }
  // Keyed by the item's id, not its position, so a row stays the same row when a search removes
  // those above it.
  ui::AnyHashable key(int i) const override { return ui::AnyHashable(item(i).id); }
  // First and last go by position among the shown rows, so the first match of a search gets the
  // rounded top even if it lies deep in the full list.
  ui::View view(int i) const override { return listCardRow(item(i), host, i == 0, size_t(i) + 1 == shown->size()); }
};
}  // namespace site_list_page_detail

ui::View filterPendingBadge(const QString &verb, platform::Date at) {
  const ui::Color tint = site_list_page_detail::pending();
  // The timeline ticks every second from the moment of drawing, so the countdown moves while
  // nothing else changes. Its closure runs after this function has returned, hence the captures by
  // value. The stack's spacing is 0 and the text's leading space sets it off from the hourglass;
  // fixedSize keeps a long label beside the badge from squeezing it.
  return ui::TimelineView(ui::TimelineSchedule::periodic(platform::Clock::now(), 1.0),
                          [verb, at, tint](const ui::TimelineContext &t) {
                            return ui::View(ui::HStack(ui::VerticalAlignment::center(), 0.0,
                                                       {ui::Image::system(QStringLiteral("hourglass")),
                                                        ui::Text(QStringLiteral(" ") + verb + QStringLiteral(" in ") +
                                                                 platform::relativeTimeText(at, t.date))})
                                                .font(ui::Font::caption2().weight(ui::Font::Weight::semibold))
                                                .foregroundColor(tint)
                                                .lineLimit(1)
                                                .fixedSize()
                                                .padding(ui::EdgeInsets(2, 7, 2, 7))
                                                .background(tint.opacity(0.18), ui::AnyShape(ui::Capsule())));
                          });
}

// The paper colour ignores the safe area so that it reaches the window's edges while the column
// stays inside. The light scheme is set on the whole frame, so everything in it is drawn light
// whatever the system uses.
ui::View filterPageFrame(ui::View column, ui::EdgeInsets padding) {
  return ui::ScrollView(ui::verticalAxis, true,
                        centredColumn(column.padding(padding)))
      .frameMax()
      .background(ui::View(filter_page::paper()).ignoresSafeArea())
      .environment<ui::ColorSchemeKey>(ui::ColorScheme::light);
}

void FilterListPageHost::save(const FilterBlockSet &set) const {
  // The set is stored before the hook runs, so a hook that reads the binding finds the new one. A
  // host without a hook only updates the binding.
  blockSet.set(set);
  if (saveAndApply) saveAndApply();
}

ui::View searchFieldRow(const QString &placeholder, ui::Binding<QString> text, ui::Binding<bool> focused) {
  return ui::HStack(
      ui::VerticalAlignment::center(), 10.0,
      {ui::Image::system(QStringLiteral("magnifyingglass")).foregroundStyle(ui::ShapeStyle::secondary()),
       ui::TextField(QString(), text, placeholder)
           .textFieldStyle(ui::TextFieldStyle::plain)
           .font(ui::Font::callout())
           .focused(focused)
           .frameMaxWidth()
           .accessibilityIdentifier(QStringLiteral("search-field")),
       ui::when(!text.get().isEmpty(), [&] {
         // Clears through the same binding the field edits, which also removes this button, as it
         // exists only while there is text.
         return ui::View(ui::Button([text] { text.set(QString()); },
                                    ui::Image::system(QStringLiteral("xmark.circle.fill"))
                                        .foregroundStyle(ui::ShapeStyle::tertiary())))
             .buttonStyle(VTHapticButtonStyle::plainTap())
             .accessibilityLabel(QStringLiteral("Clear search"))
             .accessibilityIdentifier(QStringLiteral("clear-search"));
       })});
}

ui::View filterListRowContent(const FilterSiteListItem &item) {
  using namespace site_list_page_detail;
  ui::Font labelFont = ui::Font::callout();
  if (item.mono) labelFont = labelFont.monospaced();
  // A row with a change pending is dimmed, and the badge added further down tells what will happen
  // and when.
  ui::Views column{ui::Text(item.label)
                       .font(labelFont)
                       .foregroundStyle(item.pendingAt ? ui::ShapeStyle::secondary() : ui::ShapeStyle::primary())};
  if (item.functionLabel)
    column.push_back(
        ui::Text(*item.functionLabel).font(ui::Font::caption2()).foregroundStyle(ui::ShapeStyle::secondary()));
  // A label alone needs no column around it: one node fewer in each of a long list's rows.
  ui::View labels = column.size() == 1 ? column.front()
                                       : ui::View(ui::VStack(ui::HorizontalAlignment::leading(), 2.0, std::move(column)));
  // The higher layout priority gives the labels their width before the spacer takes any.
  ui::Views line{labels.layoutPriority(1)};
  if (item.pendingAt) line.push_back(filterPendingBadge(item.pendingVerb, *item.pendingAt));
  // Added with or without a lock: it holds the labels at the leading edge and pushes a lock to the
  // trailing one.
  line.push_back(ui::Spacer());
  if (item.locked)
    line.push_back(ui::Image::system(QStringLiteral("lock.fill"))
                       .font(ui::Font::caption())
                       .foregroundStyle(ui::ShapeStyle::secondary())
                       .help(QStringLiteral("Always allowed — Vantry needs this to work"))
                       .accessibilityLabel(QStringLiteral("Always allowed")));
  return ui::HStack(ui::VerticalAlignment::center(), 10.0, std::move(line));
}

ui::View filterListRow(const FilterSiteListItem &item, ui::View content,
                       const std::shared_ptr<const FilterListPageHost> &host) {
  // An item without a swipe has nothing to change, so its content comes back unwrapped.
  if (!item.swipe) return content;
  // Copied out of the item because the action can run long after the reference passed in has
  // ceased to be valid.
  const FilterSiteListItem::Swipe swipe = *item.swipe;
  // The set and the time are taken when the swipe is carried out, not when the row was drawn, so a
  // change saved in between is kept and not overwritten by an older set.
  auto mutateAndSave = [host, swipe] {
    FilterBlockSet set = host->setToChange();
    applySwipe(set, swipe, platform::Date::now());
    host->save(set);
  };
  // All rows get the same openSwipeRowId binding along with their own id. It holds one id at most,
  // so opening one row takes the place of another.
  return VTSwipeRow(item.id, host->openSwipeRowId, swipe.label, swipe.icon, site_list_page_detail::blockedRed(),
                    std::move(mutateAndSave), [content] { return content; }, 104, 28);
}

ui::View withListTransferAlert(ui::View content, ui::Binding<std::optional<QString>> transferAlert) {
  const std::optional<QString> message = transferAlert.get();
  // Presents the optional message as a yes or no: the alert is up exactly while there is a
  // message, and closing it clears the message. Writing true does nothing, as there would be no
  // text to show.
  ui::Binding<bool> shown([transferAlert] { return transferAlert.get().has_value(); },
                          [transferAlert](const bool &on) {
                            if (!on) transferAlert.set(std::nullopt);
                          });
  // The OK button clears the message itself as well; clearing it a second time through the binding
  // changes nothing.
  return content.alert(QStringLiteral("List transfer"), shown,
                       {ui::AlertButton{QStringLiteral("OK"), ui::ButtonRole::cancel,
                                        [transferAlert] { transferAlert.set(std::nullopt); },
                                        QStringLiteral("list-transfer-ok")}},
                       message);
}

ui::View FilterSiteListPage::body(ui::Context &ctx) const {
  using namespace site_list_page_detail;
  auto searchFocused = ctx.state(false);
  auto addFocused = ctx.state(false);
  const FilterListSide side = allowed ? FilterListSide::allowed : FilterListSide::blocked;
  // The cache is a state object, so it outlives this call and can reuse its rows on the next draw,
  // such as after each key typed in the search field.
  const auto cache = ctx.stateObject<FilterSiteListRowsCache>([] { return new FilterSiteListRowsCache(); });
  // Declared here rather than within the call, so whatever currentSet places in it lives until
  // body ends and is still there while the cache reads the set.
  FilterBlockSet copy;
  const FilterSiteListRowsCache::Rows rows = cache->rows(host.currentSet(copy), side);
  const int siteCount = rows.siteCount;
  const size_t total = rows.items->size();
  const QString searchText = search.get();
  const auto items = rows.items;
  // Must come after rows(): it is given only the search text and so works on the rows the cache
  // was last asked for. Its positions are valid for the items fetched above and no others.
  const auto shown = cache->shown(searchText);
  ui::Views column;
  column.push_back(titleRow(host, side, siteCount).padding(ui::Edge::bottom, 16));
  // The content shape makes the whole card respond to a tap, not just the text field, and the tap
  // moves the focus to the field. The add-site card below does the same with its own focus state.
  column.push_back(cardOf(ui::HStack(ui::VerticalAlignment::center(), 10.0,
                                     {searchFieldRow(QStringLiteral("Search sites"), search, searchFocused.binding())}),
                          10)
                       .contentShape(ui::Rectangle())
                       .onTapGesture([searchFocused] { searchFocused = true; })
                       .padding(ui::Edge::bottom, 16));
  // Only the blocked page names these two fixed groups; they stand in a card of their own, above
  // the user's sites.
  if (!allowed)
    column.push_back(cardOf(ui::VStack(ui::HorizontalAlignment::leading(), 10.0,
                                       {alwaysBlockedRow(QStringLiteral("Adult sites")), ui::Divider().opacity(0.4),
                                        alwaysBlockedRow(QStringLiteral("VPNs & private DNS"))}),
                            12)
                         .padding(ui::Edge::bottom, 16));
  column.push_back(cardOf(ui::VStack(ui::HorizontalAlignment::leading(), 10.0,
                                     {addSiteRow(host, allowed, addText, addFocused.binding())}),
                          12)
                       .contentShape(ui::Rectangle())
                       .onTapGesture([addFocused] { addFocused = true; })
                       .padding(ui::Edge::bottom, 16));
  // Matches first, then all rows: 3 matches among 40 rows read "3 of 40".
  column.push_back(ui::Text(QStringLiteral("%1 of %2").arg(shown->size()).arg(total))
                       .font(ui::Font::caption().weight(ui::Font::Weight::semibold))
                       .foregroundStyle(ui::ShapeStyle::secondary())
                       .padding(ui::Edge::leading, 4)
                       .padding(ui::Edge::bottom, 16)
                       .accessibilityIdentifier(QStringLiteral("site-count-line")));
  if (shown->empty()) {
    // The search is considered first, so with an active search even a list without any rows says
    // that nothing matches. isActiveSearch decides this, not the mere presence of text.
    const QString empty = isActiveSearch(searchText) ? QStringLiteral("No matching sites")
                          : allowed                  ? QStringLiteral("Nothing allowed yet")
                                                     : QStringLiteral("Nothing blocked yet");
    column.push_back(
        cardOf(ui::Text(empty).font(ui::Font::callout()).foregroundStyle(ui::ShapeStyle::secondary()), 12));
  } else {
    // The rows' keys are taken again only when the shown rows change.
    // The rows share one copy of the host: each row's action holds a pointer, not its functions.
    column.push_back(
        ui::ForEach(std::make_shared<ShownRows>(items, shown, std::make_shared<const FilterListPageHost>(host)))
            .identifiedBy(shown));
  }

  // The bindings are copied out so that the handlers below need not capture this, which may be
  // gone when they run. A changed search closes the open swipe row, since that row may no longer
  // be among those shown.
  const ui::Binding<std::optional<QString>> openRow = host.openSwipeRowId;
  const ui::Binding<QString> searchBinding = search;
  // The stack's spacing is 0 because the list rows must touch to look like one card; the gaps
  // between the other parts come from their own bottom padding.
  return filterPageFrame(ui::LazyVStack(ui::HorizontalAlignment::leading(), 0.0, std::move(column)),
                         ui::EdgeInsets(12, 20, 28, 20))
      .navigationTitle(listSideTitle(side))
      .onChange(searchText, [openRow](const QString &, const QString &) { openRow.set(std::nullopt); })
      .onDisappear([openRow, searchBinding] {
        // Both bindings are handed in from outside and outlive the page, so they are reset on
        // leaving; otherwise the next visit would open with the old search and a row still swiped
        // open.
        searchBinding.set(QString());
        openRow.set(std::nullopt);
      })
      .accessibilityIdentifier(allowed ? QStringLiteral("allowed-list-page") : QStringLiteral("blocked-list-page"));
}

}  // namespace vantry
