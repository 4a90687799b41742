// Whether the running daemon enforces what the app has saved: the lists the
// app holds against the lists the daemon reports, as a test and as the
// report's "catching up" section.
#pragma once

#include "filter-model/src/FilterBlockSet.h"
#include "filter-model/src/FilterDiagSnapshot.h"

#include <QString>

#include <optional>
#include <vector>

namespace vantry {

// Empty when the daemon's reply or either of its lists is missing.
std::optional<bool> enforcedListsMatch(const FilterBlockSet &saved, const std::optional<FilterDiagSnapshot> &live);
// The section's lines, title first.
std::vector<QString> listSyncDiagnosticsSection(const FilterBlockSet &saved,
                                                const std::optional<FilterDiagSnapshot> &live, bool filterOn);
// "<label> (n): a, b, … +k more" (40 names at most), or "<label>: (none)".
void appendListExcerpt(std::vector<QString> &lines, const QString &label, const std::vector<QString> &names);

}  // namespace vantry
