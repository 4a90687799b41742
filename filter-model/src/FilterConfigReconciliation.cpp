/*
 * Decides between two block sets without shared state or I/O: which delay settings survive, which
 * set to keep, and whether the delays differ. It also words the message for account lists that
 * could not be loaded. Argument order matters in the functions that choose, since the first set
 * wins unless it has nothing to offer.
 */
#include "FilterConfigReconciliation.h"

#include <cmath>

namespace vantry {

namespace config_reconciliation_detail {
// A delay that is not a number counts as no delay.
bool hasDelay(const FilterBlockSet &s) {
  // A change time alone counts as a delay, so a set at 0 seconds with a change time keeps its own
  // settings.
  return (!std::isnan(s.lockDelaySeconds) && s.lockDelaySeconds > 0) || s.lockDelayChangeAt.has_value();
}
bool listsEmpty(const FilterBlockSet &s) {
  return s.enabledBundleIds.empty() && s.customDomains.empty() && s.allowedDomains.empty() && s.pendingEdits.empty();
}
}  // namespace config_reconciliation_detail

FilterBlockSet mergingDelaySettings(const FilterBlockSet &base, const FilterBlockSet &other) {
  return mergingDelaySettings(FilterBlockSet(base), other);
}

FilterBlockSet mergingDelaySettings(FilterBlockSet &&base, const FilterBlockSet &other) {
  using namespace config_reconciliation_detail;
  FilterBlockSet out = std::move(base);
  if (hasDelay(out) || !hasDelay(other)) return out;
  // The three fields move together, so a pending value is never paired with the other set's change
  // time. A base at 0 with no change time takes 3600 from other; a base at 60 stays at 60.
  out.lockDelaySeconds = other.lockDelaySeconds;
  out.pendingLockDelaySeconds = other.pendingLockDelaySeconds;
  out.lockDelayChangeAt = other.lockDelayChangeAt;
  return out;
}

FilterBlockSet preferNonEmptyBlockSet(const FilterBlockSet &first, const FilterBlockSet &second) {
  using namespace config_reconciliation_detail;
  // Pending edits count as content. When both sets are empty the first is returned, even if only
  // the second has a delay.
  if (listsEmpty(first) && !listsEmpty(second)) return second;
  return first;
}

bool delaySettingsDiffer(const FilterBlockSet &a, const FilterBlockSet &b) {
  // Two values that are not numbers differ, as comparing them does.
  if (!(a.lockDelaySeconds == b.lockDelaySeconds)) return true;
  if (a.pendingLockDelaySeconds.has_value() != b.pendingLockDelaySeconds.has_value()) return true;
  // Presence is known to match here, so testing one side is enough before reading both.
  if (a.pendingLockDelaySeconds && !(*a.pendingLockDelaySeconds == *b.pendingLockDelaySeconds)) return true;
  return a.lockDelayChangeAt != b.lockDelayChangeAt;
}

std::optional<FilterListsLoadMessage> filterListsLoadMessage(const FilterListsLoadProblem &problem,
                                                             bool deviceHasLists) {
  if (problem.kind != FilterListsLoadProblem::Case::offline)
    return FilterListsLoadMessage{FilterListsLoadMessage::Case::error,
                                  QStringLiteral("Filter lists didn't load: ") + problem.text};
  if (deviceHasLists) return std::nullopt;
  return FilterListsLoadMessage{
      FilterListsLoadMessage::Case::notice,
      QStringLiteral("You're offline, so your blocked and allowed sites haven't reached this device yet. They'll "
                     "appear once you're back online.")};
}

}  // namespace vantry
