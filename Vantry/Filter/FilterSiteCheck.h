// "Filtering now", lower half: would this site be blocked and why, checked
// against what the running daemon enforces (or the saved settings, saying
// so), and the search and headers of its enforced-list panels. Pure.
#pragma once

#include "FilterBlockSet.h"
#include "FilterDiagSnapshot.h"
#include "FilterDomainVerdict.h"

#include <QString>

#include <optional>
#include <vector>

namespace vantry {

// The snapshot while the filter is on and the reply carries its blocked list.
std::optional<FilterDiagSnapshot> liveSnapshot(bool filterOn, const std::optional<FilterDiagSnapshot> &snapshot);

struct FilterCheckSets {
  FilterNameSet blocked;
  FilterNameSet allowed;
  bool live = false;  // the daemon's enforced lists, not the saved settings
};
FilterCheckSets checkSets(const std::optional<FilterDiagSnapshot> &live, const FilterBlockSet &saved);

std::optional<FilterDomainVerdict> siteCheckVerdict(const QString &query, const FilterCheckSets &sets);
QString verdictTitle(const FilterDomainVerdict &verdict, bool live);
QString verdictExplanation(const FilterDomainVerdict &verdict, bool live, const std::optional<FilterDiagSnapshot> &liveSnap,
                           const FilterBlockSet &saved);

// The entries holding the typed text, or covering the typed name; in list order.
std::vector<QString> filteredByQuery(const std::vector<QString> &entries, const QString &query);
QString countedTitle(const QString &title, size_t shown, size_t full);
QString configSourceLabel(const QString &source);

}  // namespace vantry
