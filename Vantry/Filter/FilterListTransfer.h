// Moving a site list in and out as plain text: export to a file, import from
// a file, copy to and paste from the clipboard. Every outcome ends in one
// message for the filter page's "List transfer" alert; the page lends its
// block set, its save step and that alert through the hooks.
#pragma once

#include "FilterBlockSet.h"

#include "platform/core/Date.h"

#include <QString>

#include <functional>
#include <optional>

namespace vantry {

QString listSideTitle(FilterListSide side);  // "Allowed" or "Blocked"

// "Copied 3 blocked sites to the clipboard."
QString listCopiedMessage(int count, FilterListSide side);
// "Imported 4 into Blocked (2 already present)." and the edit-delay sentence for allows.
QString listImportedMessage(int added, int skipped, FilterListSide side, double effectiveDelaySeconds);
QString noDomainsFoundMessage();

// The one import step: the changed set (saved even when nothing was added)
// and the message; no set when the text holds no name.
struct FilterListImport {
  std::optional<FilterBlockSet> set;
  QString message;
};
FilterListImport importListText(const FilterBlockSet &set, const QString &text, FilterListSide side,
                                platform::Date now);

struct FilterListTransferHooks {
  std::function<FilterBlockSet()> blockSet;
  // Writes the set back to the page and runs its save step.
  std::function<void(const FilterBlockSet &)> save;
  std::function<void(const QString &)> alert;
};

// The list transfer menu's four items. Export and import show the platform's
// file panels; their outcomes arrive after the call returns.
namespace FilterListTransfer {
QString suggestedFileName(FilterListSide side);  // "blocked-sites.txt"
void exportList(const FilterListTransferHooks &hooks, FilterListSide side);
void importList(const FilterListTransferHooks &hooks, FilterListSide side);
void copyList(const FilterListTransferHooks &hooks, FilterListSide side);
void pasteIntoList(const FilterListTransferHooks &hooks, FilterListSide side);
}  // namespace FilterListTransfer

}  // namespace vantry
