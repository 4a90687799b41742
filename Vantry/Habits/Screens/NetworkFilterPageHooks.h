// Hands the filter page what it needs from this layer and the ones beside it:
// the account's device history, today's coverage, the lock colour and history
// page, and the edit-delay padlock, page and banner.
#pragma once

#include "Habits/Screens/EditDelay/EditDelayViews.h"

#include "Filter/Screens/NetworkFilterPageSupport.h"

#include <functional>
#include <vector>

namespace vantry {

// Idempotent; the habit page calls it before it shows the filter page.
void installNetworkFilterPageSupport();

// The banner's rows: the delay's own waiting change first, then the list edits.
std::vector<EditDelayPendingRow> filterPendingChangeRows(const FilterBlockSet &blockSet,
                                                         const std::vector<FilterPendingChangeRow> &editRows,
                                                         std::function<void()> cancelDelay);

}  // namespace vantry
