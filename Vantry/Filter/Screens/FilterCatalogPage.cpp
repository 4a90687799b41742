/*
 * Draws the catalogue page and carries out its taps. The free functions work on a FilterBlockSet:
 * they derive a service's state, filter, sort and group the catalogue, and edit the set without
 * saving it. On each build the page reads the current set, has ListingCache bring listing and
 * states up to date, and lays both out as pieces of one lazy stack. A tap takes a new set from the
 * host, edits it through toggleCatalogBundle or blockCatalogBundles and hands it back to the
 * host's save.
 */
#include "FilterCatalogPage.h"

#include "FilterServiceLogoView.h"
#include "FilterStatusCard.h"

#include "Kit/VTHapticButtonStyle.h"

#include "FilterCatalog.h"

#include "platform/core/Date.h"
#include "platform/core/RelativeTime.h"
#include "platform/ui/Button.h"
#include "platform/ui/Context.h"
#include "platform/ui/ForEach.h"
#include "platform/ui/Image.h"
#include "platform/ui/Lazy.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/TimelineView.h"

#include <QCollator>

#include <algorithm>
#include <memory>

namespace vantry {

// A service waiting out its edit delay still reads as blocked, with the pending change added. The
// empty string after the switch is reached only by a value outside the enum.
QString FilterCatalogServiceState::accessibilityValue() const {
  switch (kind) {
    case Kind::notBlocked: return QStringLiteral("Not blocked");
    case Kind::blocked: return QStringLiteral("Blocked");
    case Kind::unblocking: return QStringLiteral("Blocked, unblocking after the edit delay");
  }
  return {};
}

// Tells what the next tap does, so each text has to agree with the branch toggleCatalogBundle
// takes for the same kind.
QString FilterCatalogServiceState::accessibilityHint() const {
  switch (kind) {
    case Kind::notBlocked: return QStringLiteral("Blocks this service now");
    case Kind::blocked: return QStringLiteral("Starts the edit delay before it is allowed again");
    case Kind::unblocking: return QStringLiteral("Keeps it blocked");
  }
  return {};
}

FilterCatalogServiceState catalogServiceState(const FilterBlockSet &set, const QString &serviceId) {
  using Kind = FilterCatalogServiceState::Kind;
  // A pending removal is looked up before the enabled list and wins over it: a service with one
  // reads as unblocking even if its id is still enabled. This is also the one path that fills
  // `pending`, which callers read without a check once they see that kind.
  if (auto pending = set.pendingEdit(FilterPendingEdit::Kind::removeBundle, serviceId))
    return {Kind::unblocking, std::move(pending)};
  const bool enabled =
      std::find(set.enabledBundleIds.begin(), set.enabledBundleIds.end(), serviceId) != set.enabledBundleIds.end();
  return {enabled ? Kind::blocked : Kind::notBlocked, std::nullopt};
}

// The query has to come trimmed and in lower case, as catalogListing passes it: only the service's
// own texts are lowered here, so "Tube" would match nothing while "tube" finds "YouTube". An empty
// query matches every service.
bool catalogMatches(const FilterBlockBundle &service, const QString &query) {
  if (query.isEmpty()) return true;
  if (service.displayName.toLower().contains(query) || service.id.toLower().contains(query) ||
      service.category.value_or(QString()).toLower().contains(query))
    return true;
  // Domains are tried last, and any part of one is enough: "video" finds a service listing
  // "cdn.video.example" even if its name, id and category lack the word.
  return std::any_of(service.domains.begin(), service.domains.end(),
                     [&](const QString &d) { return d.toLower().contains(query); });
}

// Trims the search as catalogListing does, so one of blanks alone counts as none: 12 shown gives
// "Block all 12", while 3 shown for "tube" gives "Block all 3 matching".
QString catalogBlockAllTitle(size_t shownCount, const QString &search) {
  return search.trimmed().isEmpty() ? QStringLiteral("Block all %1").arg(shownCount)
                                    : QStringLiteral("Block all %1 matching").arg(shownCount);
}

namespace catalog_page_detail {
std::vector<QString> idsOf(const std::vector<FilterBlockBundle> &services) {
  std::vector<QString> ids;
  for (const auto &s : services) ids.push_back(s.id);
  return ids;
}
}  // namespace catalog_page_detail

// Sorts before filtering and grouping, so the shown list is in name order and the grouping
// receives it that way. The ids for "Block all" are taken from the filtered services, which keeps
// a search from blocking anything it hides.
FilterCatalogListing catalogListing(const std::vector<FilterBlockBundle> &services, const FilterBlockSet &set,
                                    const QString &search) {
  using catalog_page_detail::idsOf;
  std::vector<FilterBlockBundle> sorted = services;
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  // Names that compare equal, such as two differing only in case, keep their catalogue order, so
  // rows don't swap places between builds.
  std::stable_sort(sorted.begin(), sorted.end(), [&](const FilterBlockBundle &a, const FilterBlockBundle &b) {
    return collator.compare(a.displayName, b.displayName) < 0;
  });
  const QString query = search.trimmed().toLower();
  FilterCatalogListing out;
  // Matches are moved out of the sorted copy, which isn't read again after this loop.
  for (auto &s : sorted)
    if (catalogMatches(s, query)) out.shown.push_back(std::move(s));
  out.unblockedIds = set.unblockedBundleIds(idsOf(out.shown));
  for (auto &[title, members] : FilterCatalog::groupedByCategory(out.shown)) {
    // Has to come before the next line, which moves the members away; afterwards there would be no
    // ids left to read.
    std::vector<QString> unblocked = set.unblockedBundleIds(idsOf(members));
    out.sections.push_back({title, std::move(members), std::move(unblocked)});
  }
  return out;
}

// Works out the state from the set it is given, not from what a row last drew. The set is changed
// in memory only; the caller saves it.
void toggleCatalogBundle(FilterBlockSet &set, const QString &serviceId, platform::Date now) {
  using Kind = FilterCatalogServiceState::Kind;
  const FilterCatalogServiceState state = catalogServiceState(set, serviceId);
  switch (state.kind) {
    case Kind::notBlocked: set.enableBundle(serviceId); break;
    case Kind::blocked: set.removeBundle(serviceId, now); break;
    // The state holds its own copy of the pending edit, so reading its id doesn't depend on the
    // set that is being changed.
    case Kind::unblocking: set.cancelPendingEdit(state.pending->id()); break;
  }
}

// Uses the same enableBundle call as a tap on an unblocked row. An empty list leaves the set as it
// was, and saving is again up to the caller.
void blockCatalogBundles(FilterBlockSet &set, const std::vector<QString> &ids) {
  for (const QString &id : ids) set.enableBundle(id);
}

namespace catalog_page_detail {
// The logo size and icon spacing serve both the row and the divider's inset in SectionRows, so the
// line keeps starting under the service's name when either changes.
constexpr double kLogoSize = 36;
constexpr double kIconSpacing = filter_page::kRowIconSpacing;

using filter_page::card;
using filter_page::red;
ui::Font roundedSemibold(ui::Font font) {
  return font.design(ui::Font::Design::rounded).weight(ui::Font::Weight::semibold);
}
// The radius of 16 is repeated by hand in SectionRows, whose rows together have to look like one
// such card.
ui::View onCard(ui::View content) { return content.background(card(), ui::AnyShape(ui::RoundedRectangle(16))); }

ui::View bundleRow(const FilterBlockBundle &service, const FilterCatalogServiceState &state,
                   const std::shared_ptr<const FilterListPageHost> &host) {
  using Kind = FilterCatalogServiceState::Kind;
  QString detail = QStringLiteral("%1 domains").arg(service.domains.size());
  // Either address family is enough for the suffix: 12 domains and one pinned IPv4 entry read "12
  // domains + IP ranges".
  if (!service.pinnedIPv4.empty() || !service.pinnedIPv6.empty()) detail += QStringLiteral(" + IP ranges");
  ui::View badge = ui::EmptyView();
  if (state.kind == Kind::blocked)
    badge = ui::Text(QStringLiteral("Blocked")).font(ui::Font::caption()).foregroundStyle(ui::ShapeStyle::secondary());
  else if (state.kind == Kind::unblocking)
    badge = filterPendingBadge(QStringLiteral("allowed"), state.pending->landsAt);
  // The content shape makes the whole padded row take the tap, the empty stretch before the badge
  // included.
  const ui::View label =
      ui::HStack(ui::VerticalAlignment::center(), kIconSpacing,
                 {FilterServiceLogoView(service, kLogoSize),
                  ui::VStack(ui::HorizontalAlignment::leading(), 2.0,
                             {ui::Text(service.displayName).font(roundedSemibold(ui::Font::callout())),
                              ui::Text(detail).font(ui::Font::caption()).foregroundStyle(ui::ShapeStyle::secondary())}),
                  ui::Spacer(8), badge})
          .padding(ui::EdgeInsets(10, 16, 10, 16))
          .contentShape(ui::Rectangle());
  // The set is fetched when the row is tapped, not when it is built, so edits made in between
  // aren't overwritten by an older copy. The id is captured by value because the service reference
  // may be gone by then.
  auto tap = [host, id = service.id] {
    FilterBlockSet changed = host->setToChange();
    toggleCatalogBundle(changed, id, platform::Date::now());
    host->save(changed);
  };
  return ui::View(ui::Button(std::move(tap), label))
      .buttonStyle(VTHapticButtonStyle::plainTap())
      .accessibilityLabel(service.displayName)
      .accessibilityValue(state.accessibilityValue())
      .accessibilityHint(state.accessibilityHint())
      .accessibilityIdentifier(QStringLiteral("catalog-row-") + service.id);
}

// A section's rows, each made only when the lazy stack builds it: a piece of
// the section's card, the first rounding its top, the last its bottom.
struct SectionRows final : ui::ForEach::Source {
  // Keeps the services alive for rows built later, even after the cache has moved on to a newer
  // listing.
  std::shared_ptr<const FilterCatalogListing> listing;
  size_t section = 0;
  // Runs parallel to the section's services: entry i is the state of service i, so both must come
  // from the same cache update.
  std::shared_ptr<const std::vector<FilterCatalogServiceState>> states;
  std::shared_ptr<const FilterListPageHost> host;  // one copy for every row's action
  const std::vector<FilterBlockBundle> &services() const { return listing->sections[section].services; }
  int count() const override { return int(services().size()); }
  // Keyed by service id rather than position, so a row keeps its identity when a search shifts it
  // up or down.
  ui::AnyHashable key(int i) const override {
    return ui::AnyHashable(QStringLiteral("service:") + services()[size_t(i)].id);
  }
  ui::View view(int i) const override {
    const bool first = i == 0;
    const bool last = size_t(i) + 1 == services().size();
    ui::View row = bundleRow(services()[size_t(i)], (*states)[size_t(i)], host);
    // The divider is part of the row below it, so the item count stays equal to the service count.
    // It is inset by the logo's 36, the row's padding of 16 and the icon spacing.
    if (!first)
      row = ui::VStack(ui::HorizontalAlignment::leading(), 0.0,
                       {ui::Divider().padding(ui::Edge::leading, kLogoSize + 16 + kIconSpacing), row});
    // A lone row is both first and last and gets all four corners at 16; a middle row gets none
    // and joins its neighbours.
    const ui::AnyShape shape(
        ui::UnevenRoundedRectangle(first ? 16 : 0, last ? 16 : 0, last ? 16 : 0, first ? 16 : 0));
    // The padding goes on after the background, so the gap below the section stays outside the
    // card.
    return row.background(card(), shape).padding(ui::Edge::bottom, last ? 16 : 0);
  }
};

// The listing and the services' states, made again only when the catalogue,
// the set's services or their pending edits, or the search changed: sorting and
// grouping the catalogue is most of a frame otherwise.
struct ListingCache {
  // Compared by pointer. Holding the old catalogue also means a new one can't turn up at the same
  // address and pass for it.
  std::shared_ptr<const FilterCatalog> catalog;
  std::vector<QString> enabled;
  std::vector<FilterPendingEdit> pending;
  QString search;
  std::shared_ptr<const FilterCatalogListing> listing;
  std::vector<std::shared_ptr<const std::vector<FilterCatalogServiceState>>> states;  // per section

  // The catalogue must not be null, since a rebuild reads its bundles. The returned reference
  // lasts until the next rebuild; whoever needs the listing longer takes the shared pointer.
  const FilterCatalogListing &update(std::shared_ptr<const FilterCatalog> now, const FilterBlockSet &set,
                                     const QString &text) {
    if (listing && catalog == now && enabled == set.enabledBundleIds && pending == set.pendingEdits && search == text)
      return *listing;
    catalog = std::move(now);
    enabled = set.enabledBundleIds;
    pending = set.pendingEdits;
    search = text;
    // A new object replaces the old listing instead of changing it, so rows still holding the old
    // one see no change.
    listing = std::make_shared<const FilterCatalogListing>(catalogListing(catalog->bundles, set, search));
    states.clear();
    // Walks the sections in listing order, so states[n] belongs to sections[n]; the page relies on
    // that index.
    for (const auto &section : listing->sections) {
      std::vector<FilterCatalogServiceState> each;
      for (const FilterBlockBundle &service : section.services) each.push_back(catalogServiceState(set, service.id));
      states.push_back(std::make_shared<const std::vector<FilterCatalogServiceState>>(std::move(each)));
    }
    return *listing;
  }
};

}  // namespace catalog_page_detail

ui::View FilterCatalogPage::body(ui::Context &ctx) const {
  using namespace catalog_page_detail;
  auto searchFocused = ctx.state(false);
  const auto cache = ctx.stateObject<ListingCache>([] { return new ListingCache(); });
  // Storage that currentSet may fill and refer to, so it has to live as long as `set` does.
  FilterBlockSet copy;
  const FilterBlockSet &set = host.currentSet(copy);
  const QString searchText = search.get();
  const FilterCatalogListing &listing = cache->update(FilterCatalog::currentShared(), set, searchText);
  const FilterCatalog &catalog = *cache->catalog;
  // The same object `listing` refers to, held so that the lazily built rows can outlast this call.
  const std::shared_ptr<const FilterCatalogListing> shared = cache->listing;
  const FilterListPageHost h = host;
  const auto sharedHost = std::make_shared<const FilterListPageHost>(host);
  // Makes a button's action from ids fixed at build time, while the set to change is fetched at
  // the click, as for a row.
  auto blockAll = [h](std::vector<QString> ids) {
    return [h, ids = std::move(ids)] {
      FilterBlockSet changed = h.setToChange();
      blockCatalogBundles(changed, ids);
      h.save(changed);
    };
  };

  // One item per piece, a service row included, on a lazy stack: a frame builds
  // only the rows in view. The gaps are the items' bottom paddings.
  ui::Views column;
  const auto gap = [&column](ui::View item, double below, std::optional<QString> id = std::nullopt) {
    ui::View spaced = item.padding(ui::Edge::bottom, below);
    column.push_back(id ? spaced.id(ui::AnyHashable(*id)) : spaced);
  };
  gap(ui::Text(QStringLiteral("Common distractions"))
          .font(ui::Font::title2().design(ui::Font::Design::rounded).weight(ui::Font::Weight::bold)),
      16);
  gap(ui::Text(QStringLiteral(
                   "One click blocks the whole service — the website and the domains its app talks to. Click "
                   "it again to turn it back off; that waits out your edit delay before the service is "
                   "allowed again."))
          .font(ui::Font::callout())
          .foregroundStyle(ui::ShapeStyle::secondary()),
      16);
  // A tap anywhere on the card, its padding included, puts the focus in the search field.
  gap(onCard(ui::HStack(ui::VerticalAlignment::center(), 10.0,
                        {searchFieldRow(QStringLiteral("Search services or domains"), search,
                                        searchFocused.binding())})
                 .padding(ui::EdgeInsets(10, 16, 10, 16)))
          .contentShape(ui::Rectangle())
          .onTapGesture([searchFocused] { searchFocused = true; }),
      16);
  // Offered only while something shown is left to block. The title counts all services shown, but
  // the action gets just the unblocked ids.
  if (!listing.unblockedIds.empty())
    gap(onCard(
            ui::View(ui::Button(blockAll(listing.unblockedIds),
                                ui::HStack(ui::VerticalAlignment::center(), 8.0,
                                           {ui::Image::system(QStringLiteral("xmark.circle.fill")),
                                            ui::Text(catalogBlockAllTitle(listing.shown.size(), searchText))
                                                .font(roundedSemibold(ui::Font::callout())),
                                            ui::Spacer()})
                                    .padding(ui::EdgeInsets(12, 16, 12, 16))
                                    .contentShape(ui::Rectangle())))
                .buttonStyle(VTHapticButtonStyle::plainTap())
                .foregroundColor(red())
                .accessibilityIdentifier(QStringLiteral("catalog-block-all"))),
        16);
  if (listing.shown.empty())
    gap(onCard(ui::Text(QStringLiteral("No matching services"))
                   .font(ui::Font::callout())
                   .foregroundStyle(ui::ShapeStyle::secondary())
                   .frameMaxWidth(ui::infinity, ui::Alignment::leading())
                   .padding(ui::EdgeInsets(14, 16, 14, 16))),
        16);
  for (const auto &section : listing.sections) {
    ui::Views header{ui::Text(section.title)
                         .font(roundedSemibold(ui::Font::callout()))
                         .foregroundStyle(ui::ShapeStyle::secondary()),
                     ui::Spacer(8)};
    if (!section.unblockedIds.empty())
      header.push_back(
          ui::View(
              ui::Button(blockAll(section.unblockedIds),
                         ui::Text(QStringLiteral("Block all")).font(roundedSemibold(ui::Font::callout()))))
              .buttonStyle(VTHapticButtonStyle::plainTap())
              .foregroundColor(red())
              .accessibilityLabel(QStringLiteral("Block all ") + section.title)
              .accessibilityHint(QStringLiteral("Blocks every service in this section now"))
              .accessibilityIdentifier(QStringLiteral("catalog-block-all-") + section.title));
    gap(ui::HStack(ui::VerticalAlignment::firstTextBaseline(), 8.0, std::move(header)), 8,
        QStringLiteral("section:") + section.title);
    auto rows = std::make_shared<SectionRows>();
    rows->listing = shared;
    // Gets the index from the element's address, so the loop has to run by reference over the very
    // vector `shared` holds; a copied section would give a meaningless number.
    rows->section = size_t(&section - shared->sections.data());
    rows->states = cache->states[rows->section];
    rows->host = sharedHost;
    column.push_back(ui::ForEach(std::shared_ptr<const ui::ForEach::Source>(std::move(rows))));
  }
  column.push_back(
      ui::Text(QStringLiteral("Catalog v%1 — updates arrive on their own; new domains and IP ranges for "
                              "these services take effect without an app update.")
                   .arg(catalog.version))
          .font(ui::Font::caption())
          .foregroundStyle(ui::ShapeStyle::secondary()));

  // The stack's own spacing must stay 0: anything more would split each section's card between its
  // rows.
  return filterPageFrame(ui::LazyVStack(ui::HorizontalAlignment::leading(), 0.0, std::move(column)),
                         ui::EdgeInsets(20, 20, 36, 20))
      .accessibilityIdentifier(QStringLiteral("catalog-page"));
}

}  // namespace vantry
