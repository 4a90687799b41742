// The rows of the filter page's Allowed and Blocked site lists, derived afresh
// from the page's block set on every draw (pending changes are never rows of
// their own), the list search, and the add field's rule. Pure: no view here.
#pragma once

#include "FilterBlockSet.h"

#include "platform/core/Date.h"

#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace vantry {

// One row of a site list. The id is a kind prefix and the value ("app:",
// "a:", "pa:", "bundle:", "b:"), so one name can show in two states.
struct FilterSiteListItem {
  // The block-set edit a row's swipe action makes with the row's value.
  enum class Edit { removeAllowedDomain, cancelDomainEdits, removeBundle, unblockDomain };
  struct Swipe {
    QString label;   // "Remove" or "Cancel"
    QString icon;    // "trash" or "xmark"
    Edit edit;
    QString value;
    bool operator==(const Swipe &) const = default;
  };

  QString id;
  QString label;
  bool mono = true;
  std::optional<platform::Date> pendingAt;
  QString pendingVerb;
  std::optional<QString> functionLabel;
  bool locked = false;
  std::optional<Swipe> swipe;

  bool operator==(const FilterSiteListItem &) const = default;
};

// Fixed rows first, then allowed names sorted, then pending allows sorted.
std::vector<FilterSiteListItem> allowedListItems(const FilterBlockSet &set);
// Enabled services in stored order, then blocked names (minus those waiting to be allowed) sorted.
std::vector<FilterSiteListItem> blockedListItems(const FilterBlockSet &set);
// The rows whose label holds the trimmed, lower-cased search text; all rows for an empty one.
std::vector<FilterSiteListItem> filteredListItems(const std::vector<FilterSiteListItem> &items,
                                                  const QString &search);
// The same, as positions in `items`: a keystroke copies no rows.
std::vector<int> filteredListIndices(const std::vector<FilterSiteListItem> &items, const QString &search);
bool isActiveSearch(const QString &search);
// The number of names `listDomains` gives for a side, without sorting them.
int listDomainCount(const FilterBlockSet &set, FilterListSide side);

// One side's rows and its site count (the names `listDomains` gives), made
// again only when the set changed: a keystroke in the search field only filters,
// and an edit of a few names remakes only their rows.
class FilterSiteListRowsCache {
 public:
  struct Rows {
    std::shared_ptr<const std::vector<FilterSiteListItem>> items;
    int siteCount = 0;
    // The labels case-folded, each ended by a line break, and where each starts
    // (one more entry than items): a keystroke searches one text.
    std::shared_ptr<const QString> foldedLabels;
    std::shared_ptr<const std::vector<qsizetype>> labelStarts;
    static Rows of(std::vector<FilterSiteListItem> items, int siteCount);
  };

  const Rows &rows(const FilterBlockSet &set, FilterListSide side);
  // The positions of the last rows that `search` keeps: the same object while
  // the rows and the search stay the same, so a list can tell nothing changed.
  std::shared_ptr<const std::vector<int>> shown(const QString &search);

 private:
  bool updateNames(const FilterBlockSet &set);

  std::optional<FilterBlockSet> set_;
  FilterListSide side_ = FilterListSide::allowed;
  Rows rows_;
  QHash<QString, int> nameCounts_;  // the site count's names, each with its entries
  size_t headSize_ = 0, tailSize_ = 0;  // rows before and after the names
  std::shared_ptr<const std::vector<FilterSiteListItem>> shownFrom_;
  QString shownSearch_;
  std::shared_ptr<const std::vector<int>> shown_;
};

// The same over a side's cached rows; the same positions as above.
std::vector<int> filteredListIndices(const FilterSiteListRowsCache::Rows &rows, const QString &search);

// Applies a row's swipe action to the set. `now` dates the loosening edits.
void applySwipe(FilterBlockSet &set, const FilterSiteListItem::Swipe &swipe, platform::Date now);

// What adding a typed site does: nothing for a text that normalises to
// nothing; a refusal for the app's own servers (the set untouched); else the
// changed set. The add text is cleared unless the outcome is `ignored`.
struct FilterAddSiteOutcome {
  enum class Kind { ignored, refused, changed };
  Kind kind = Kind::ignored;
  QString message;       // the refusal, for the "List transfer" alert
  FilterBlockSet set;    // the set to save, for `changed`
};
FilterAddSiteOutcome addSite(const FilterBlockSet &set, const QString &addText, FilterListSide side,
                             platform::Date now);
// Whether the add field offers its "Add" button.
bool canAddSite(const QString &addText);

// The descriptions of the fixed always-allowed rows, in table order.
QString alwaysAllowedDescription(int index);

}  // namespace vantry
