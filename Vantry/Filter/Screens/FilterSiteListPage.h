// The Allowed and Blocked list pages of the filter page: title row with the
// transfer menu, search, the add field, the count and the rows on a lazy list.
// The hosting page lends its block set, its save step, the "List transfer"
// alert and the one open swipe row; the page keeps no copy of the set.
#pragma once

#include "Filter/FilterSiteListRows.h"

#include "platform/core/Date.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/State.h"
#include "platform/ui/View.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vantry {

struct FilterListPageHost {
  ui::Binding<FilterBlockSet> blockSet;
  std::function<void()> saveAndApply;  // saves and applies the page's current set
  ui::Binding<std::optional<QString>> transferAlert;
  ui::Binding<std::optional<QString>> openSwipeRowId;
  // The set a change starts from, when the host first takes a set saved
  // elsewhere meanwhile (a friend's waiver); else the binding's.
  std::function<FilterBlockSet()> latestSet;

  // Lends the set as the host holds it: a long list is not copied per frame.
  std::function<const FilterBlockSet &()> lendSet;

  FilterBlockSet setToChange() const { return latestSet ? latestSet() : blockSet.get(); }
  // The set to draw from: the lent one, else a copy kept in `copy`.
  const FilterBlockSet &currentSet(FilterBlockSet &copy) const {
    if (lendSet) return lendSet();
    copy = blockSet.get();
    return copy;
  }
  // Writes the set back and saves once.
  void save(const FilterBlockSet &set) const;
};

// The filter pages' one search field: magnifying glass, plain field, clear button.
ui::View searchFieldRow(const QString &placeholder, ui::Binding<QString> text, ui::Binding<bool> focused);

// One row's content in a swipe row when it has a swipe action.
ui::View filterListRow(const FilterSiteListItem &item, ui::View content,
                       const std::shared_ptr<const FilterListPageHost> &host);
ui::View filterListRowContent(const FilterSiteListItem &item);

// The hourglass badge of a change waiting out the edit delay: " <verb> in <time left>", counting down.
ui::View filterPendingBadge(const QString &verb, platform::Date at);
// A filter page's frame: the column scrolled, at most 640 points wide and
// centred, over the page colour, always in the light scheme.
ui::View filterPageFrame(ui::View column, ui::EdgeInsets padding);

// The "List transfer" alert, put on the page that hosts the list pages.
ui::View withListTransferAlert(ui::View content, ui::Binding<std::optional<QString>> transferAlert);

struct FilterSiteListPage : ui::Component<FilterSiteListPage> {
  FilterListPageHost host;
  bool allowed = true;
  ui::Binding<QString> search;   // the side's search text, kept by the host
  ui::Binding<QString> addText;  // the side's add text, kept by the host

  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
