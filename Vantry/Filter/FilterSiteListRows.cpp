/*
 * Builds the rows of the Allowed and Blocked site lists from a block set, searches them, and
 * carries out the edits made on them. sideParts gathers what one side needs, and SideParts makes
 * the rows in three runs (head, names, tail) that `items` joins. FilterSiteListRowsCache keeps the
 * last set with its rows, and on a change either patches the changed names through updateNames or
 * rebuilds everything. Its `shown` filters the rows that the last call of `rows` left behind, so
 * `rows` has to run first. applySwipe changes the set it is given, while addSite returns a changed
 * copy.
 */
#include "FilterSiteListRows.h"

#include "FilterBuiltInTables.h"
#include "FilterCatalog.h"
#include "FilterDomainFunction.h"

#include <algorithm>
#include <numeric>
#include <span>

namespace vantry {

namespace site_list_rows_detail {
std::optional<QString> functionOf(const QString &domain) {
  const auto function = classifyFilterDomain(domain);
  if (!function) return std::nullopt;
  return rawValue(*function);
}

// The label is the bare domain, because updateNames finds a name's rows by binary search on the
// label. The prefix goes only into the id, where it keeps a:example.com and pa:example.com apart.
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

// Plain QString order, by code unit and case-sensitive. updateNames searches the rows with the
// same `<`, so both have to change together.
std::vector<QString> sorted(std::vector<QString> values) {
  std::sort(values.begin(), values.end());
  return values;
}

// One side's rows in three parts: fixed rows before the names, the names
// sorted (one row each), and rows after them. Only the names can be many, so
// an edit of a few remakes only their rows. Made without rows; `head` and
// `tail` make those.
struct SideParts {
  FilterListSide side = FilterListSide::allowed;
  // Points into the set given to sideParts, which must outlive this object and stay unchanged
  // meanwhile.
  const std::vector<QString> *names = nullptr;
  QSet<QString> leftOut;                    // Blocked: names waiting to be allowed
  QHash<QString, platform::Date> unblocks;  // Blocked: names waiting to be unblocked
  QHash<QString, platform::Date> removals;  // Blocked: services waiting to be removed
  // On the Allowed side `leftOut` stays empty, so each name there is listed.
  bool listed(const QString &name) const { return !leftOut.contains(name); }
  FilterSiteListItem nameRow(const QString &name) const;
  std::vector<FilterSiteListItem> head(const FilterBlockSet &set) const;
  std::vector<FilterSiteListItem> tail(const FilterBlockSet &set) const;
};
SideParts sideParts(const FilterBlockSet &set, FilterListSide side);
// All of a side's rows; how many stand before and after the names when asked.
std::vector<FilterSiteListItem> items(const FilterBlockSet &set, FilterListSide side, size_t *headSize = nullptr,
                                      size_t *tailSize = nullptr);
// The normalised names a side counts, each with how many of its entries give it.
QHash<QString, int> countedNames(const FilterBlockSet &set, FilterListSide side);
void countName(QHash<QString, int> &counts, const QString &name, int by);
QString foldedForSearch(QStringView text);

// Rows with their folded search text, added one by one or copied in runs
// from rows made before (their text copied, not folded again).
struct RowsBuilder {
  std::vector<FilterSiteListItem> items;
  QString folded;
  std::vector<qsizetype> starts;
  // The start is noted before the text grows, so it points at the label's first character. The
  // line break after each label keeps a one-line query from matching across two of them.
  void add(FilterSiteListItem item) {
    starts.push_back(folded.size());
    folded += foldedForSearch(item.label);
    folded += u'\n';
    items.push_back(std::move(item));
  }
  void add(const std::vector<FilterSiteListItem> &rows) {
    for (const FilterSiteListItem &item : rows) add(item);
  }
  // Copies the rows [first, last) with their text and starts, which have to stay in step. at[last]
  // is valid even when `last` is the row count, thanks to the end entry that `done` adds.
  void copy(const FilterSiteListRowsCache::Rows &from, size_t first, size_t last) {
    if (first >= last) return;
    const std::vector<qsizetype> &at = *from.labelStarts;
    // Taken before `folded` grows. If the old starts are 0, 12, 20 and 30 characters are already
    // here, copying from row 1 gives a shift of 18, so its label starts at 30 and the next at 38.
    const qsizetype shift = folded.size() - at[first];
    for (size_t i = first; i < last; ++i) starts.push_back(at[i] + shift);
    folded += QStringView(*from.foldedLabels).sliced(at[first], at[last] - at[first]);
    items.insert(items.end(), from.items->begin() + qsizetype(first), from.items->begin() + qsizetype(last));
  }
  // Moves the contents out, so the builder is spent afterwards and sizes must be read before this
  // call.
  FilterSiteListRowsCache::Rows done(int siteCount) {
    // The end entry closes the last label and has to be taken before `folded` is moved away.
    starts.push_back(folded.size());
    FilterSiteListRowsCache::Rows rows;
    rows.items = std::make_shared<const std::vector<FilterSiteListItem>>(std::move(items));
    rows.siteCount = siteCount;
    rows.foldedLabels = std::make_shared<const QString>(std::move(folded));
    rows.labelStarts = std::make_shared<const std::vector<qsizetype>>(std::move(starts));
    return rows;
  }
};
}  // namespace site_list_rows_detail

QString alwaysAllowedDescription(int index) {
  // Goes by position, so it depends on the order of alwaysAllowedDomains: index 0 gets the first
  // text and any other index the second.
  return index == 0 ? QStringLiteral("Vantry's server — your habits, lists and filter history")
                    : QStringLiteral("Vantry's own site — app updates and downloads");
}

namespace site_list_rows_detail {

SideParts sideParts(const FilterBlockSet &set, FilterListSide side) {
  using Kind = FilterPendingEdit::Kind;
  SideParts parts;
  parts.side = side;
  // Pending edits aren't collected for this side: `tail` reads the pending allows from the set
  // itself.
  if (side == FilterListSide::allowed) {
    parts.names = &set.allowedDomains;
    return parts;
  }
  // Pending edits by kind and value, looked up once per row.
  for (const FilterPendingEdit &e : set.pendingEdits) {
    // The first edit for a value wins, so with two removals of one service the row shows the date
    // of the one stored first.
    if (e.kind == Kind::removeBundle && !parts.removals.contains(e.value)) parts.removals.insert(e.value, e.landsAt);
    if (e.kind == Kind::unblockDomain && !parts.unblocks.contains(e.value)) parts.unblocks.insert(e.value, e.landsAt);
    // A name waiting to be allowed leaves the Blocked rows; `tail` shows it on the Allowed side,
    // with a Cancel action.
    if (e.kind == Kind::allowDomain) parts.leftOut.insert(e.value);
  }
  parts.names = &set.customDomains;
  return parts;
}

std::vector<FilterSiteListItem> SideParts::head(const FilterBlockSet &set) const {
  using Edit = FilterSiteListItem::Edit;
  std::vector<FilterSiteListItem> rows;
  if (side == FilterListSide::allowed) {
    const auto &fixed = alwaysAllowedDomains();
    for (size_t i = 0; i < fixed.size(); ++i) {
      FilterSiteListItem item = domainRow(QStringLiteral("app:"), fixed[i]);
      // Replaces the label that domainRow got from the classifier. These rows are locked and get
      // no swipe.
      item.functionLabel = alwaysAllowedDescription(int(i));
      item.locked = true;
      rows.push_back(std::move(item));
    }
    return rows;
  }
  const FilterCatalog catalog = FilterCatalog::current();
  for (const QString &id : set.enabledBundleIds) {
    FilterSiteListItem item;
    item.id = QStringLiteral("bundle:") + id;
    const FilterBlockBundle *bundle = catalog.find(id);
    // A service the catalog doesn't know still gets a row, named by its id, so it can be seen and
    // removed.
    item.label = bundle ? bundle->displayName : id;
    item.mono = false;
    // Set on each service row, waiting or not; `pendingAt` alone tells whether a removal is under
    // way.
    item.pendingVerb = QStringLiteral("removed");
    if (!bundle) item.functionLabel = QStringLiteral("Not blocking yet — this device is still getting the site list");
    // A service already waiting to be removed shows its date and offers no swipe, so the removal
    // can't be asked for twice from here.
    if (const auto at = removals.constFind(id); at != removals.constEnd()) item.pendingAt = *at;
    else item.swipe = swipe("Remove", "trash", Edit::removeBundle, id);
    rows.push_back(std::move(item));
  }
  return rows;
}

std::vector<FilterSiteListItem> SideParts::tail(const FilterBlockSet &set) const {
  std::vector<FilterSiteListItem> rows;
  if (side == FilterListSide::blocked) return rows;
  std::vector<FilterPendingEdit> allows;
  for (const FilterPendingEdit &e : set.pendingEdits)
    if (e.kind == FilterPendingEdit::Kind::allowDomain) allows.push_back(e);
  // Stable, so edits with the same value keep their stored order.
  std::stable_sort(allows.begin(), allows.end(),
                   [](const FilterPendingEdit &a, const FilterPendingEdit &b) { return a.value < b.value; });
  for (const FilterPendingEdit &e : allows) {
    FilterSiteListItem item = domainRow(QStringLiteral("pa:"), e.value);
    item.pendingAt = e.landsAt;
    item.pendingVerb = QStringLiteral("allowed");
    item.swipe = swipe("Cancel", "xmark", FilterSiteListItem::Edit::cancelDomainEdits, e.value);
    rows.push_back(std::move(item));
  }
  return rows;
}

FilterSiteListItem SideParts::nameRow(const QString &name) const {
  using Edit = FilterSiteListItem::Edit;
  if (side == FilterListSide::allowed) {
    FilterSiteListItem item = domainRow(QStringLiteral("a:"), name);
    item.swipe = swipe("Remove", "trash", Edit::removeAllowedDomain, name);
    return item;
  }
  FilterSiteListItem item = domainRow(QStringLiteral("b:"), name);
  // As with services, a row has either a pending date or a Remove action, not both.
  if (const auto at = unblocks.constFind(name); at != unblocks.constEnd()) {
    item.pendingAt = *at;
    item.pendingVerb = QStringLiteral("removed");
  } else {
    item.swipe = swipe("Remove", "trash", Edit::unblockDomain, name);
  }
  return item;
}

// The two sizes let the cache find the name rows later as the stretch between head and tail. Null
// pointers are fine for callers that need only the rows.
std::vector<FilterSiteListItem> items(const FilterBlockSet &set, FilterListSide side, size_t *headSize,
                                      size_t *tailSize) {
  const SideParts parts = sideParts(set, side);
  std::vector<QString> listed;
  listed.reserve(parts.names->size());
  for (const QString &d : *parts.names)
    if (parts.listed(d)) listed.push_back(d);
  std::vector<FilterSiteListItem> rows = parts.head(set);
  if (headSize) *headSize = rows.size();
  rows.reserve(rows.size() + listed.size());
  for (const QString &d : sorted(std::move(listed))) rows.push_back(parts.nameRow(d));
  std::vector<FilterSiteListItem> tail = parts.tail(set);
  if (tailSize) *tailSize = tail.size();
  rows.insert(rows.end(), std::make_move_iterator(tail.begin()), std::make_move_iterator(tail.end()));
  return rows;
}

}  // namespace site_list_rows_detail

std::vector<FilterSiteListItem> allowedListItems(const FilterBlockSet &set) {
  return site_list_rows_detail::items(set, FilterListSide::allowed);
}

std::vector<FilterSiteListItem> blockedListItems(const FilterBlockSet &set) {
  return site_list_rows_detail::items(set, FilterListSide::blocked);
}

namespace site_list_rows_detail {

// Case folding as a case-insensitive QString search folds (code point by code point).
QString foldedForSearch(QStringView text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    // A character outside the basic plane takes two code units, and neither half folds alone, so
    // the pair is joined, folded and written back as one. An unpaired half falls to the branch
    // below.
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

// The full build, which folds each label. `siteCount` is passed in because it isn't the number of
// rows: a service is one row but may bring many names.
FilterSiteListRowsCache::Rows FilterSiteListRowsCache::Rows::of(std::vector<FilterSiteListItem> items, int siteCount) {
  site_list_rows_detail::RowsBuilder rows;
  rows.items.reserve(items.size());
  rows.starts.reserve(items.size() + 1);
  for (FilterSiteListItem &item : items) rows.add(std::move(item));
  return rows.done(siteCount);
}

namespace site_list_rows_detail {
// Names as a copy of the set holds them share their text: compared without a
// call per name, as each frame compares a long list with the one it drew.
bool sameNames(const std::vector<QString> &a, const std::vector<QString> &b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const QString &x, const QString &y) {
    // The same size and the same data pointer mean the same text, so the characters are compared
    // only for strings that don't share storage. The four-iterator std::equal also returns false
    // for lists of different length.
    return (x.size() == y.size() && x.constData() == y.constData()) || x == y;
  });
}
// What the rows are made of: the services, the names and the pending edits.
bool sameRowsInput(const FilterBlockSet &a, const FilterBlockSet &b) {
  return sameNames(a.customDomains, b.customDomains) && sameNames(a.allowedDomains, b.allowedDomains) &&
         a.enabledBundleIds == b.enabledBundleIds && a.pendingEdits == b.pendingEdits;
}
}  // namespace site_list_rows_detail

const FilterSiteListRowsCache::Rows &FilterSiteListRowsCache::rows(const FilterBlockSet &set, FilterListSide side) {
  // The reference returned here is to the cache's own `rows_`, which a later call may replace.
  if (set_ && side_ == side && site_list_rows_detail::sameRowsInput(*set_, set)) return rows_;
  // The order of the tests matters: updateNames reads `*set_` and takes the old rows to be of the
  // same side. When it returns false it has changed no member, so the rebuild starts from a
  // consistent cache.
  if (!set_ || side_ != side || !updateNames(set)) {
    nameCounts_ = site_list_rows_detail::countedNames(set, side);
    rows_ = Rows::of(site_list_rows_detail::items(set, side, &headSize_, &tailSize_), int(nameCounts_.size()));
  }
  // Stored only now, because updateNames compares the new set with the old one.
  set_ = set;
  side_ = side;
  return rows_;
}

// Patches the rows by copying unchanged runs from the old ones and remaking only the names that
// differ. Needs `set_`, `rows_`, `headSize_` and `tailSize_` to describe the same earlier set.
// Returns false, before touching any member, when a full rebuild is the better or only way.
bool FilterSiteListRowsCache::updateNames(const FilterBlockSet &set) {
  using namespace site_list_rows_detail;
  // More changed names than this and sorting them all again is as quick.
  constexpr qsizetype kFewNames = 64;
  // Changed services alter the head rows and also the counted names, since each service brings its
  // own domains. The patch below adjusts counts for list names only.
  if (side_ == FilterListSide::blocked && set.enabledBundleIds != set_->enabledBundleIds) return false;
  const SideParts was = sideParts(*set_, side_), now = sideParts(set, side_);
  // An edit adds or removes names in one place: what lies between the common
  // start and the common end of the two lists changed.
  const std::vector<QString> &a = *was.names, &b = *now.names;
  // The suffix may use only what the prefix left over. For a = [x, x] and b = [x], `first` is 1
  // and `last` must stay 0, giving one removed x; a suffix of 1 as well would make b's middle
  // length 1 - 1 - 1 and wrap around.
  const size_t common = std::min(a.size(), b.size());
  size_t first = 0, last = 0;
  while (first < common && a[first] == b[first]) ++first;
  while (last < common - first && a[a.size() - 1 - last] == b[b.size() - 1 - last]) ++last;
  const auto removed = std::span(a).subspan(first, a.size() - last - first);
  const auto added = std::span(b).subspan(first, b.size() - last - first);
  // The middle counts whole, even where it holds equal names. Two edits 100 names apart give about
  // 200 here and lead to a rebuild.
  if (qsizetype(removed.size() + added.size()) > kFewNames) return false;
  // Gathers each name whose rows may differ: added or removed in the list, newly hidden or shown
  // again, or with an unblock that began, ended or changed its date. Being a set, it holds a name
  // once however many reasons it has.
  QSet<QString> changed;
  for (const QString &d : removed) changed.insert(d);
  for (const QString &d : added) changed.insert(d);
  for (const QString &d : was.leftOut + now.leftOut)
    if (was.leftOut.contains(d) != now.leftOut.contains(d)) changed.insert(d);
  for (auto it = was.unblocks.begin(); it != was.unblocks.end(); ++it)
    if (const auto n = now.unblocks.constFind(it.key()); n == now.unblocks.constEnd() || !(*n == *it))
      changed.insert(it.key());
  // Only new waits are left to find; the loop above has already compared those present before.
  for (auto it = now.unblocks.begin(); it != now.unblocks.end(); ++it)
    if (!was.unblocks.contains(it.key())) changed.insert(it.key());
  if (changed.size() > kFewNames) return false;

  // The old name rows are rows_[headSize_, nameEnd), sorted by label; each
  // changed name's rows are replaced where they stand, in name order.
  std::vector<QString> touched(changed.begin(), changed.end());
  // Sorted so that the positions found in the old rows only move forward, as the copying in runs
  // needs.
  std::sort(touched.begin(), touched.end());
  const std::vector<FilterSiteListItem> &old = *rows_.items;
  const auto nameBegin = old.begin() + qsizetype(headSize_), nameEnd = old.end() - qsizetype(tailSize_);
  // Services are already known to be equal at this point, so only their pending removals can
  // change the head.
  const bool sameHead = was.removals == now.removals;
  RowsBuilder rows;
  rows.items.reserve(old.size() + added.size());
  rows.starts.reserve(old.size() + added.size() + 1);
  if (sameHead) rows.copy(rows_, 0, headSize_);
  else rows.add(now.head(set));
  const size_t headSize = rows.items.size();
  // The first old row not yet dealt with. With one head row and the names a, b, d at 1 to 3,
  // adding c copies rows 1 and 2, sets this to 3, adds c, and the copy after the loop brings d.
  size_t copied = headSize_;
  for (const QString &name : touched) {
    // [from, to) are the old rows of this name. For a name that had none the range is empty and
    // marks the place to insert.
    const auto from = std::lower_bound(nameBegin, nameEnd, name,
                                       [](const FilterSiteListItem &item, const QString &n) { return item.label < n; });
    const auto to = std::upper_bound(from, nameEnd, name,
                                     [](const QString &n, const FilterSiteListItem &item) { return n < item.label; });
    rows.copy(rows_, copied, size_t(from - old.begin()));
    copied = size_t(to - old.begin());
    // The name is hidden now: its old rows were skipped above and none take their place.
    if (!now.listed(name)) continue;
    // How often the name stands in the new list, counted without walking it where the old rows tell.
    const qsizetype times = was.listed(name) ? qsizetype(to - from) - std::count(removed.begin(), removed.end(), name) +
                                                   std::count(added.begin(), added.end(), name)
                                             : std::count(b.begin(), b.end(), name);
    for (qsizetype i = 0; i < times; ++i) rows.add(now.nameRow(name));
  }
  rows.copy(rows_, copied, size_t(nameEnd - old.begin()));
  const size_t nameRowsEnd = rows.items.size();
  // Made afresh each time, since pending allows may have changed without any listed name changing.
  rows.add(now.tail(set));
  // Pending edits don't enter the count: a blocked name waiting to be allowed is hidden from the
  // rows but still counted.
  for (const QString &d : removed) countName(nameCounts_, d, -1);
  for (const QString &d : added) countName(nameCounts_, d, 1);
  headSize_ = headSize;
  // Has to be read before `done` empties the builder.
  tailSize_ = rows.items.size() - nameRowsEnd;
  rows_ = rows.done(int(nameCounts_.size()));
  return true;
}

std::shared_ptr<const std::vector<int>> FilterSiteListRowsCache::shown(const QString &search) {
  // Compares the rows by pointer, as each build or patch makes a new vector. `shownFrom_` also
  // keeps the old vector alive, so a new one can't turn up at the same address and pass for it.
  if (!shown_ || shownFrom_ != rows_.items || shownSearch_ != search) {
    // Before the first call of `rows` there are no items, and the result is an empty list.
    shown_ = std::make_shared<const std::vector<int>>(rows_.items ? filteredListIndices(rows_, search) : std::vector<int>());
    shownFrom_ = rows_.items;
    shownSearch_ = search;
  }
  return shown_;
}

std::vector<int> filteredListIndices(const FilterSiteListRowsCache::Rows &rows, const QString &search) {
  // Folded by the same function as the labels, or equal letters might not match.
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
  // After a hit the search goes on from the next label's start, so a row is listed once however
  // often it matches. For the last row that start is the end of the text, where nothing more is
  // found.
  for (qsizetype at = text.indexOf(query); at >= 0; at = text.indexOf(query, starts[item + 1])) {
    // The label holding `at` is the one before the first start beyond it. With ads.com and bad.com
    // the starts are 0, 8, 16; "ad" is found at 0, giving row 0, then from 8 on at 9, where the
    // first larger start is 16 at index 2, giving row 1.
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

namespace site_list_rows_detail {

// Adds `by` to a name's number of entries. Counting by the normalised form lets different
// spellings of one site share a count, and text that normalises to nothing is left out.
void countName(QHash<QString, int> &counts, const QString &name, int by) {
  QString n = normalizeFilterDomain(name);
  if (n.isEmpty()) return;
  const auto it = counts.find(n);
  if (it == counts.end()) {
    // A decrease for an unknown name is ignored, so the table holds positive counts only.
    if (by > 0) counts.insert(std::move(n), by);
  } else if ((*it += by) <= 0) {
    // Dropped at zero because the table's size is the site count. A name with two entries survives
    // the removal of one.
    counts.erase(it);
  }
}

QHash<QString, int> countedNames(const FilterBlockSet &set, FilterListSide side) {
  QHash<QString, int> counts;
  if (side == FilterListSide::allowed) {
    for (const QString &d : set.allowedDomains) countName(counts, d, 1);
    return counts;
  }
  // A name that is both blocked by hand and part of a service gets a count of 2 but is one site. A
  // service missing from the catalog adds nothing.
  for (const QString &d : set.customDomains) countName(counts, d, 1);
  const FilterCatalog catalog = FilterCatalog::current();
  for (const QString &id : set.enabledBundleIds)
    if (const FilterBlockBundle *bundle = catalog.find(id))
      for (const QString &d : bundle->domains) countName(counts, d, 1);
  return counts;
}

}  // namespace site_list_rows_detail

int listDomainCount(const FilterBlockSet &set, FilterListSide side) {
  return int(site_list_rows_detail::countedNames(set, side).size());
}

void applySwipe(FilterBlockSet &set, const FilterSiteListItem::Swipe &swipe, platform::Date now) {
  using Edit = FilterSiteListItem::Edit;
  // Only the two edits that loosen blocking take `now`; removing an allowed name and cancelling
  // edits need no date.
  switch (swipe.edit) {
    case Edit::removeAllowedDomain: set.removeAllowedDomain(swipe.value); break;
    case Edit::cancelDomainEdits: set.cancelDomainEdits(swipe.value); break;
    case Edit::removeBundle: set.removeBundle(swipe.value, now); break;
    case Edit::unblockDomain: set.unblockDomain(swipe.value, now); break;
  }
}

// The same test that addSite makes first, so the button is offered exactly when adding wouldn't be
// `ignored`.
bool canAddSite(const QString &addText) { return !normalizeFilterDomain(addText).isEmpty(); }

FilterAddSiteOutcome addSite(const FilterBlockSet &set, const QString &addText, FilterListSide side,
                             platform::Date now) {
  FilterAddSiteOutcome out;
  const QString name = normalizeFilterDomain(addText);
  if (name.isEmpty()) return out;
  // Checked for both sides before the set is copied, so a refusal carries a message and leaves
  // `out.set` at its default.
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
  // The edit is made on a copy; the caller's set stays as it was until the caller stores the
  // result. `now` matters only for allowing, as blocking takes no date.
  out.set = set;
  if (side == FilterListSide::allowed) out.set.allowDomain(addText, now);
  else out.set.blockDomain(addText);
  return out;
}

}  // namespace vantry
