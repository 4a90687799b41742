// Editing a block set: tightening changes land at once, loosening ones wait
// out the edit delay as pending edits; a friend's waiver pulls them forward.
#include "FilterBlockSet.h"

#include "FilterBuiltInTables.h"
#include "FilterCatalog.h"

#include <algorithm>

namespace vantry {

namespace block_set_editing_detail {
template <class T, class P>
void eraseIf(std::vector<T> &v, P pred) {
  v.erase(std::remove_if(v.begin(), v.end(), pred), v.end());
}
bool contains(const std::vector<QString> &v, const QString &s) { return std::find(v.begin(), v.end(), s) != v.end(); }
bool isDomainEdit(FilterPendingEdit::Kind k) {
  return k == FilterPendingEdit::Kind::allowDomain || k == FilterPendingEdit::Kind::unblockDomain;
}
}  // namespace block_set_editing_detail

// Keeps a delay between one minute and one day: 30 becomes 60, 7200 stays 7200 and 100000 becomes
// 86400. queuePendingEdit passes the stored delay through here, so a stored zero still means a
// wait of 60 seconds.
double clampFilterEditDelay(double seconds) {
  if (!(seconds >= 60)) return 60;  // NaN counts as the minimum too
  return std::min(seconds, 86400.0);
}

// Queues at most one edit per kind and value. A repeated request returns early and keeps the first
// landing time, so asking again doesn't restart the wait. The time is fixed here from the delay in
// force; a later increase doesn't move it.
void FilterBlockSet::queuePendingEdit(FilterPendingEdit::Kind kind, const QString &value, platform::Date now) {
  if (pendingEdit(kind, value)) return;
  pendingEdits.push_back({kind, value, now.addingTimeInterval(clampFilterEditDelay(lockDelaySeconds))});
}

void FilterBlockSet::allowDomain(const QString &name, platform::Date now) {
  const QString n = normalizeFilterDomain(name);
  if (n.isEmpty() || block_set_editing_detail::contains(allowedDomains, n) || isBuiltInAlwaysAllowed(n)) return;
  queuePendingEdit(FilterPendingEdit::Kind::allowDomain, n, now);
}

// The name is compared as given, without normalizing, so callers pass the spelling held in
// customDomains; other text queues nothing. The domain stays listed until landDueEdits takes it
// out.
void FilterBlockSet::unblockDomain(const QString &name, platform::Date now) {
  if (block_set_editing_detail::contains(customDomains, name))
    queuePendingEdit(FilterPendingEdit::Kind::unblockDomain, name, now);
}

void FilterBlockSet::removeBundle(const QString &bundleId, platform::Date now) {
  if (block_set_editing_detail::contains(enabledBundleIds, bundleId))
    queuePendingEdit(FilterPendingEdit::Kind::removeBundle, bundleId, now);
}

// Blocking also withdraws a waiting unblock of the same name, even when the domain was already
// listed; left in place, that edit would later take the domain out again.
void FilterBlockSet::blockDomain(const QString &name) {
  const QString n = normalizeFilterDomain(name);
  if (n.isEmpty() || isBuiltInAlwaysAllowed(n)) return;
  if (!block_set_editing_detail::contains(customDomains, n)) customDomains.push_back(n);
  block_set_editing_detail::eraseIf(pendingEdits, [&](const FilterPendingEdit &e) {
    return e.kind == FilterPendingEdit::Kind::unblockDomain && e.value == n;
  });
}

void FilterBlockSet::removeAllowedDomain(const QString &name) {
  block_set_editing_detail::eraseIf(allowedDomains, [&](const QString &d) { return d == name; });
  block_set_editing_detail::eraseIf(pendingEdits, [&](const FilterPendingEdit &e) {
    return e.kind == FilterPendingEdit::Kind::allowDomain && e.value == name;
  });
}

// An id the catalogue doesn't know is ignored. Enabling a bundle that is already enabled still has
// an effect: it drops a waiting removal.
void FilterBlockSet::enableBundle(const QString &bundleId) {
  if (!FilterCatalog::bundle(bundleId)) return;
  if (!block_set_editing_detail::contains(enabledBundleIds, bundleId)) enabledBundleIds.push_back(bundleId);
  block_set_editing_detail::eraseIf(pendingEdits, [&](const FilterPendingEdit &e) {
    return e.kind == FilterPendingEdit::Kind::removeBundle && e.value == bundleId;
  });
}

void FilterBlockSet::cancelPendingEdit(const QString &editId) {
  block_set_editing_detail::eraseIf(pendingEdits, [&](const FilterPendingEdit &e) { return e.id() == editId; });
}

void FilterBlockSet::cancelDomainEdits(const QString &name) {
  const QString n = normalizeFilterDomain(name);
  block_set_editing_detail::eraseIf(pendingEdits, [&](const FilterPendingEdit &e) {
    return block_set_editing_detail::isDomainEdit(e.kind) && e.value == n;
  });
}

// An enabled bundle whose removal is waiting counts as unblocked here. The result keeps the order
// of ids, and an id given twice comes out twice.
std::vector<QString> FilterBlockSet::unblockedBundleIds(const std::vector<QString> &ids) const {
  std::vector<QString> out;
  for (const QString &id : ids) {
    if (!block_set_editing_detail::contains(enabledBundleIds, id) ||
        pendingEdit(FilterPendingEdit::Kind::removeBundle, id))
      out.push_back(id);
  }
  return out;
}

std::optional<FilterPendingEdit> FilterBlockSet::pendingEdit(FilterPendingEdit::Kind kind,
                                                             const QString &value) const {
  for (const FilterPendingEdit &e : pendingEdits)
    if (e.kind == kind && e.value == value) return e;
  return std::nullopt;
}

// An equal or longer delay applies at once and drops a waiting decrease. With 3600 in force,
// asking for 600 sets the change 3600 seconds ahead; asking for 300 a minute later replaces the
// value but not the time.
void FilterBlockSet::setLockDelay(double seconds, platform::Date now) {
  const double current = clampFilterEditDelay(lockDelaySeconds);
  const double wanted = clampFilterEditDelay(seconds);
  if (wanted >= current) {
    lockDelaySeconds = wanted;
    pendingLockDelaySeconds.reset();
    lockDelayChangeAt.reset();
    return;
  }
  // A decrease waits out the delay in force; a second decrease keeps the time.
  pendingLockDelaySeconds = wanted;
  if (!lockDelayChangeAt) lockDelayChangeAt = now.addingTimeInterval(current);
}

bool FilterBlockSet::hasEditDelay() const { return lockDelaySeconds > 0 || lockDelayChangeAt.has_value(); }

void FilterBlockSet::capPendingEdits(platform::Date now, double delay) {
  const platform::Date latest = now.addingTimeInterval(delay);
  for (FilterPendingEdit &e : pendingEdits)
    if (e.landsAt > latest) e.landsAt = latest;
}

// The delay change comes before the edits because a shorter delay also caps those still waiting:
// when 3600 drops to 600, an edit due in 3000 seconds becomes due in 600. The result is true when
// something landed or a stale decrease was dropped.
bool FilterBlockSet::landDueEdits(platform::Date now) {
  bool changed = false;
  if (pendingLockDelaySeconds &&
      !(clampFilterEditDelay(*pendingLockDelaySeconds) < clampFilterEditDelay(lockDelaySeconds))) {
    pendingLockDelaySeconds.reset();
    lockDelayChangeAt.reset();
    changed = true;
  }
  if (lockDelayChangeAt && *lockDelayChangeAt <= now) {
    const double next = pendingLockDelaySeconds ? std::max(60.0, *pendingLockDelaySeconds) : lockDelaySeconds;
    lockDelaySeconds = next;
    pendingLockDelaySeconds.reset();
    lockDelayChangeAt.reset();
    capPendingEdits(now, clampFilterEditDelay(next));
    changed = true;
  }
  // The loop changes only the other lists and leaves pendingEdits whole, so its iterators stay
  // valid. The erase after it picks the same edits by the same comparison with now.
  for (const FilterPendingEdit &e : pendingEdits) {
    if (e.landsAt > now) continue;
    changed = true;
    switch (e.kind) {
      case FilterPendingEdit::Kind::allowDomain:
        if (!block_set_editing_detail::contains(allowedDomains, e.value)) allowedDomains.push_back(e.value);
        break;
      case FilterPendingEdit::Kind::unblockDomain:
        block_set_editing_detail::eraseIf(customDomains, [&](const QString &d) { return d == e.value; });
        break;
      case FilterPendingEdit::Kind::removeBundle:
        block_set_editing_detail::eraseIf(enabledBundleIds, [&](const QString &d) { return d == e.value; });
        break;
    }
  }
  block_set_editing_detail::eraseIf(pendingEdits, [&](const FilterPendingEdit &e) { return e.landsAt <= now; });
  return changed;
}

// Only brings the landing time to now; landDueEdits makes the change itself. Releasing one domain
// edit also releases the other domain kind for the same name, so an allow and an unblock land
// together. An edit already due keeps its time and still gives true.
bool FilterBlockSet::releasePendingEdit(const QString &editId, platform::Date now) {
  const auto found = std::find_if(pendingEdits.begin(), pendingEdits.end(),
                                  [&](const FilterPendingEdit &e) { return e.id() == editId; });
  if (found == pendingEdits.end()) return false;
  const bool domainEdit = block_set_editing_detail::isDomainEdit(found->kind);
  const QString value = found->value;
  for (FilterPendingEdit &e : pendingEdits) {
    const bool released =
        e.id() == editId || (domainEdit && block_set_editing_detail::isDomainEdit(e.kind) && e.value == value);
    if (released && e.landsAt > now) e.landsAt = now;
  }
  return true;
}

// False means that no delay change is waiting; one that is already due still gives true.
bool FilterBlockSet::releaseLockDelayChange(platform::Date now) {
  if (lockDelayChangeAt && *lockDelayChangeAt > now) {
    lockDelayChangeAt = now;
    return true;
  }
  return lockDelayChangeAt.has_value();
}

}  // namespace vantry
