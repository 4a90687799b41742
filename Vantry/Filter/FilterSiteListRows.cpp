#include "FilterSiteListRows.h"

#include "FilterBuiltInTables.h"
#include "FilterCatalog.h"
#include "FilterDomainFunction.h"

#include <algorithm>
#include <numeric>

namespace vantry {

namespace site_list_rows_detail {
std::optional<QString> functionOf(const QString &domain) {
  const auto function = classifyFilterDomain(domain);
  if (!function) return std::nullopt;
  return rawValue(*function);
}

FilterSiteListItem domainRow(const QString &prefix, const QString &domain) {
  FilterSiteListItem item;
  item.id = prefix + domain;
  item.label = domain;
  item.functionLabel = functionOf(domain);
  return item;
}

FilterSiteListItem::Swipe swipe(const char *label, const char *icon, FilterSiteListItem::Edit edit,
                                const QString &value) {
  return {QString::fromLatin1(label), QString::fromLatin1(icon), edit, value};
}

std::vector<QString> sorted(std::vector<QString> values) {
  std::sort(values.begin(), values.end());
  return values;
}
}  // namespace site_list_rows_detail

QString alwaysAllowedDescription(int index) {
  return index == 0 ? QStringLiteral("Vantry's server — your habits, lists and filter history")
                    : QStringLiteral("Vantry's own site — app updates and downloads");
}

std::vector<FilterSiteListItem> allowedListItems(const FilterBlockSet &set) {
  using namespace site_list_rows_detail;
  using Edit = FilterSiteListItem::Edit;
  std::vector<FilterSiteListItem> rows;
  const auto &fixed = alwaysAllowedDomains();
  for (size_t i = 0; i < fixed.size(); ++i) {
    FilterSiteListItem item = domainRow(QStringLiteral("app:"), fixed[i]);
    item.functionLabel = alwaysAllowedDescription(int(i));
    item.locked = true;
    rows.push_back(std::move(item));
  }
  for (const QString &d : sorted(set.allowedDomains)) {
    FilterSiteListItem item = domainRow(QStringLiteral("a:"), d);
    item.swipe = swipe("Remove", "trash", Edit::removeAllowedDomain, d);
    rows.push_back(std::move(item));
  }
  std::vector<FilterPendingEdit> allows;
  for (const FilterPendingEdit &e : set.pendingEdits)
    if (e.kind == FilterPendingEdit::Kind::allowDomain) allows.push_back(e);
  std::stable_sort(allows.begin(), allows.end(),
                   [](const FilterPendingEdit &a, const FilterPendingEdit &b) { return a.value < b.value; });
  for (const FilterPendingEdit &e : allows) {
    FilterSiteListItem item = domainRow(QStringLiteral("pa:"), e.value);
    item.pendingAt = e.landsAt;
    item.pendingVerb = QStringLiteral("allowed");
    item.swipe = swipe("Cancel", "xmark", Edit::cancelDomainEdits, e.value);
    rows.push_back(std::move(item));
  }
  return rows;
}

std::vector<FilterSiteListItem> blockedListItems(const FilterBlockSet &set) {
  using namespace site_list_rows_detail;
  using Edit = FilterSiteListItem::Edit;
  using Kind = FilterPendingEdit::Kind;
  // Pending edits by kind and value, looked up once per row.
  QHash<QString, platform::Date> removals, unblocks;
  QSet<QString> allows;
  for (const FilterPendingEdit &e : set.pendingEdits) {
    if (e.kind == Kind::removeBundle && !removals.contains(e.value)) removals.insert(e.value, e.landsAt);
    if (e.kind == Kind::unblockDomain && !unblocks.contains(e.value)) unblocks.insert(e.value, e.landsAt);
    if (e.kind == Kind::allowDomain) allows.insert(e.value);
  }
  std::vector<FilterSiteListItem> rows;
  const FilterCatalog catalog = FilterCatalog::current();
  for (const QString &id : set.enabledBundleIds) {
    FilterSiteListItem item;
    item.id = QStringLiteral("bundle:") + id;
    const FilterBlockBundle *bundle = catalog.find(id);
    item.label = bundle ? bundle->displayName : id;
    item.mono = false;
    item.pendingVerb = QStringLiteral("removed");
    if (!bundle) item.functionLabel = QStringLiteral("Not blocking yet — this device is still getting the site list");
    if (const auto at = removals.constFind(id); at != removals.constEnd()) item.pendingAt = *at;
    else item.swipe = swipe("Remove", "trash", Edit::removeBundle, id);
    rows.push_back(std::move(item));
  }
  std::vector<QString> blocked;
  blocked.reserve(set.customDomains.size());
  for (const QString &d : set.customDomains)
    if (!allows.contains(d)) blocked.push_back(d);
  for (const QString &d : sorted(std::move(blocked))) {
    FilterSiteListItem item = domainRow(QStringLiteral("b:"), d);
    if (const auto at = unblocks.constFind(d); at != unblocks.constEnd()) {
      item.pendingAt = *at;
      item.pendingVerb = QStringLiteral("removed");
    } else {
      item.swipe = swipe("Remove", "trash", Edit::unblockDomain, d);
    }
    rows.push_back(std::move(item));
  }
  return rows;
}

namespace site_list_rows_detail {

// Case folding as a case-insensitive QString search folds (code point by code point).
QString foldedForSearch(QStringView text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      const char32_t folded = QChar::toCaseFolded(QChar::surrogateToUcs4(c, text[i + 1]));
      out += QString::fromUcs4(&folded, 1);
      ++i;
    } else {
      out += QChar(QChar::toCaseFolded(c.unicode()));
    }
  }
  return out;
}

}  // namespace site_list_rows_detail

FilterSiteListRowsCache::Rows FilterSiteListRowsCache::Rows::of(std::vector<FilterSiteListItem> items, int siteCount) {
  QString folded;
  std::vector<qsizetype> starts;
  starts.reserve(items.size() + 1);
  for (const FilterSiteListItem &item : items) {
    starts.push_back(folded.size());
    folded += site_list_rows_detail::foldedForSearch(item.label);
    folded += u'\n';
  }
  starts.push_back(folded.size());
  Rows rows;
  rows.items = std::make_shared<const std::vector<FilterSiteListItem>>(std::move(items));
  rows.siteCount = siteCount;
  rows.foldedLabels = std::make_shared<const QString>(std::move(folded));
  rows.labelStarts = std::make_shared<const std::vector<qsizetype>>(std::move(starts));
  return rows;
}

const FilterSiteListRowsCache::Rows &FilterSiteListRowsCache::rows(const FilterBlockSet &set, FilterListSide side) {
  if (set_ && side_ == side && *set_ == set) return rows_;
  set_ = set;
  side_ = side;
  rows_ = Rows::of(side == FilterListSide::allowed ? allowedListItems(set) : blockedListItems(set),
                   listDomainCount(set, side));
  return rows_;
}

std::shared_ptr<const std::vector<int>> FilterSiteListRowsCache::shown(const QString &search) {
  if (!shown_ || shownFrom_ != rows_.items || shownSearch_ != search) {
    shown_ = std::make_shared<const std::vector<int>>(rows_.items ? filteredListIndices(rows_, search) : std::vector<int>());
    shownFrom_ = rows_.items;
    shownSearch_ = search;
  }
  return shown_;
}

std::vector<int> filteredListIndices(const FilterSiteListRowsCache::Rows &rows, const QString &search) {
  const QString query = site_list_rows_detail::foldedForSearch(search.trimmed().toLower());
  std::vector<int> out;
  if (query.isEmpty()) {
    out.resize(rows.items->size());
    std::iota(out.begin(), out.end(), 0);
    return out;
  }
  // The field is one line; a query with a line break could only match across two labels.
  if (query.contains(u'\n')) return out;
  const QString &text = *rows.foldedLabels;
  const std::vector<qsizetype> &starts = *rows.labelStarts;
  size_t item = 0;
  for (qsizetype at = text.indexOf(query); at >= 0; at = text.indexOf(query, starts[item + 1])) {
    item = size_t(std::upper_bound(starts.begin() + qsizetype(item), starts.end(), at) - starts.begin()) - 1;
    out.push_back(int(item));
  }
  return out;
}

bool isActiveSearch(const QString &search) { return !search.trimmed().isEmpty(); }

std::vector<int> filteredListIndices(const std::vector<FilterSiteListItem> &items, const QString &search) {
  const QString query = search.trimmed().toLower();
  std::vector<int> out;
  out.reserve(items.size());
  // Case-insensitive matching instead of lower-casing every label per keystroke.
  for (size_t i = 0; i < items.size(); ++i)
    if (query.isEmpty() || items[i].label.contains(query, Qt::CaseInsensitive)) out.push_back(int(i));
  return out;
}

std::vector<FilterSiteListItem> filteredListItems(const std::vector<FilterSiteListItem> &items,
                                                  const QString &search) {
  std::vector<FilterSiteListItem> out;
  for (int i : filteredListIndices(items, search)) out.push_back(items[size_t(i)]);
  return out;
}

int listDomainCount(const FilterBlockSet &set, FilterListSide side) {
  QSet<QString> names;
  auto add = [&](const QString &d) {
    QString n = normalizeFilterDomain(d);
    if (!n.isEmpty()) names.insert(std::move(n));
  };
  if (side == FilterListSide::allowed) {
    for (const QString &d : set.allowedDomains) add(d);
    return int(names.size());
  }
  for (const QString &d : set.customDomains) add(d);
  const FilterCatalog catalog = FilterCatalog::current();
  for (const QString &id : set.enabledBundleIds)
    if (const FilterBlockBundle *bundle = catalog.find(id))
      for (const QString &d : bundle->domains) add(d);
  return int(names.size());
}

void applySwipe(FilterBlockSet &set, const FilterSiteListItem::Swipe &swipe, platform::Date now) {
  using Edit = FilterSiteListItem::Edit;
  switch (swipe.edit) {
    case Edit::removeAllowedDomain: set.removeAllowedDomain(swipe.value); break;
    case Edit::cancelDomainEdits: set.cancelDomainEdits(swipe.value); break;
    case Edit::removeBundle: set.removeBundle(swipe.value, now); break;
    case Edit::unblockDomain: set.unblockDomain(swipe.value, now); break;
  }
}

bool canAddSite(const QString &addText) { return !normalizeFilterDomain(addText).isEmpty(); }

FilterAddSiteOutcome addSite(const FilterBlockSet &set, const QString &addText, FilterListSide side,
                             platform::Date now) {
  FilterAddSiteOutcome out;
  const QString name = normalizeFilterDomain(addText);
  if (name.isEmpty()) return out;
  if (domainMatchesSuffixSet(name, FilterBuiltInTables::alwaysAllowedDomainSet())) {
    out.kind = FilterAddSiteOutcome::Kind::refused;
    out.message =
        name + (side == FilterListSide::allowed
                    ? QStringLiteral(" is already allowed — it's one of Vantry's own servers, listed at the top of "
                                     "this page.")
                    : QStringLiteral(" is one of Vantry's own servers, so it can't be blocked — the app would lose "
                                     "the connection it needs to sync your lists and turn the filter off. It's "
                                     "listed on Allowed."));
    return out;
  }
  out.kind = FilterAddSiteOutcome::Kind::changed;
  out.set = set;
  if (side == FilterListSide::allowed) out.set.allowDomain(addText, now);
  else out.set.blockDomain(addText);
  return out;
}

}  // namespace vantry
