// Saving block sets, and keeping the account's copy of the lists in step.
#include "NetworkFilterController.h"

#include "FilterUptimeService.h"

#include "filter-model/src/FilterAppGroupStore.h"
#include "filter-model/src/FilterCatalogSync.h"
#include "filter-model/src/FilterConfigReconciliation.h"
#include "filter-model/src/FilterEnforcementDump.h"

#include "platform/core/Async.h"
#include "platform/core/SerialQueue.h"
#include "platform/core/UserDefaults.h"

#include <functional>

namespace vantry {

namespace {

bool hasLists(const FilterBlockSet &s) {
  return !s.customDomains.empty() || !s.enabledBundleIds.empty() || !s.allowedDomains.empty() || !s.pendingEdits.empty();
}

std::optional<QString> currentUserId() {
  const auto id = platform::UserDefaults::standard().string(QLatin1String(FilterAppGroupKeys::kUserId));
  if (!id || id->isEmpty()) return std::nullopt;
  return id;
}

bool isConfigOwnedByCurrentUser() {
  const auto owner = platform::UserDefaults::standard().string(QLatin1String(FilterStandardKeys::kConfigOwner));
  if (!owner || owner->isEmpty()) return true;
  return currentUserId() == owner;
}

bool isConfigUnsyncedForCurrentUser() {
  const auto user = currentUserId();
  return user && platform::UserDefaults::standard().string(QLatin1String(FilterStandardKeys::kConfigUnsyncedFor)) == user;
}

void claimConfigOwner() {
  if (const auto user = currentUserId())
    platform::UserDefaults::standard().set(QLatin1String(FilterStandardKeys::kConfigOwner), *user);
}

// Where saved sets are stored, in order, beside the hand-over to the daemon.
platform::SerialQueue &storeQueue() {
  static platform::SerialQueue *queue = [] {
    auto *q = new platform::SerialQueue(QStringLiteral("filter-store"), platform::SerialQueue::Priority::background);
    q->drainWhenTheAppQuits();  // a set saved just before quit is stored
    return q;
  }();
  return *queue;
}

// Stores a set on the store queue; gives whether the set it replaced had
// lists, and a copy for the account. Started at once, awaited later.
QCoro::Task<std::pair<bool, FilterBlockSet>> storeOnQueue(std::function<std::pair<bool, FilterBlockSet>()> store) {
  std::pair<bool, FilterBlockSet> stored = co_await platform::runOn(storeQueue(), std::move(store));
  co_return stored;
}

void setConfigUnsynced(bool unsynced) {
  const auto user = currentUserId();
  if (unsynced && user) platform::UserDefaults::standard().set(QLatin1String(FilterStandardKeys::kConfigUnsyncedFor), *user);
  else platform::UserDefaults::standard().remove(QLatin1String(FilterStandardKeys::kConfigUnsyncedFor));
}

}  // namespace

FilterConfigSyncAction NetworkFilterController::cloudSyncAction(bool localHasLists, bool unsyncedAndOwned, bool owned,
                                                                const FilterConfigFetch &fetch) {
  using F = FilterConfigFetch::Case;
  if (!localHasLists)
    return fetch.kind == F::found ? FilterConfigSyncAction::adopt(*fetch.blockSet) : FilterConfigSyncAction::keepLocal();
  if (unsyncedAndOwned) return FilterConfigSyncAction::pushLocal();
  switch (fetch.kind) {
    case F::found: return FilterConfigSyncAction::adopt(*fetch.blockSet);
    case F::empty: return owned ? FilterConfigSyncAction::pushLocal() : FilterConfigSyncAction::keepLocal();
    case F::failed: return FilterConfigSyncAction::keepLocal();
  }
  return FilterConfigSyncAction::keepLocal();
}

// Stores a set (its dump is written later) and tells whether the one it replaced had lists.
bool NetworkFilterController::storeBlockSet(const FilterBlockSet &blockSet) {
  const bool previousHadLists = hasLists(*loadSharedFilterBlockSet(filterAppGroupDefaults()));
  saveFilterBlockSetWithoutDump(blockSet, filterAppGroupDefaults());
  return previousHadLists;
}

void NetworkFilterController::drainEncodingQueueForTesting() {
  storeQueue().sync([] {});
  encodingQueue().sync([] {});
}

QCoro::Task<> NetworkFilterController::saveBlockSet(FilterBlockSet blockSet) {
  // A million names take a while to write, to resolve, and even to copy: all
  // away from the main thread. The store (one queue, so saves land in order;
  // the store locks itself) runs beside the hand-over, so the daemon's copy
  // does not wait on the disk. Both queues only read the one shared set.
  auto held = std::make_shared<const FilterBlockSet>(std::move(blockSet));
  // The store lets go of the set on its queue: the last holder frees a
  // million names, never the main thread as the finished task unwinds.
  std::function<std::pair<bool, FilterBlockSet>()> store = [held]() mutable {
    const std::shared_ptr<const FilterBlockSet> set = std::move(held);
    return std::make_pair(storeBlockSet(*set), FilterBlockSet(*set));
  };
  QCoro::Task<std::pair<bool, FilterBlockSet>> storing = storeOnQueue(std::move(store));
  // The names are resolved once per save: the hand-over's lists also make the dump.
  if (runState.get() == FilterRunState::on) {
    co_await applyLive(held, true, DumpWrite::afterHandOver);
  } else {
    encodingQueue().async([held] {
      saveFilterEnforcementDump(FilterEnforcementDump::fromBlockSet(*held), filterAppGroupDefaults());
    });
  }
  std::pair<bool, FilterBlockSet> stored = co_await storing;
  freeOnEncodingQueue(std::move(held));
  pushBlockSetToAccount(std::move(stored.second), stored.first);
}

void NetworkFilterController::pushBlockSetToAccount(FilterBlockSet blockSet, bool previousHadLists) {
  // One push at a time, the newest save last: a waiting push is replaced, and
  // keeps the word that an earlier set had lists, so an emptying is not lost.
  if (queuedPush_) previousHadLists = previousHadLists || queuedPush_->second;
  queuedPush_ = std::make_pair(std::move(blockSet), previousHadLists);
  if (!pushRunning_) platform::detach(drainAccountPushes());
}

QCoro::Task<> NetworkFilterController::drainAccountPushes() {
  pushRunning_ = true;
  while (queuedPush_) {
    // No structured binding: GCC 12 miscompiles them in coroutines.
    FilterBlockSet set = std::move(queuedPush_->first);
    const bool previousHadLists = queuedPush_->second;
    queuedPush_.reset();
    if (hasLists(set) || previousHadLists) co_await uploadBlockSetToAccount(std::move(set));
    else co_await pushDelaySettingsToAccount(std::move(set));
  }
  pushRunning_ = false;
}

QCoro::Task<> NetworkFilterController::uploadBlockSetToAccount(FilterBlockSet blockSet) {
  FilterBlockSet upload = std::move(blockSet);
  if (!upload.hasEditDelay()) {
    FilterConfigFetch fetched = co_await FilterUptimeService::shared().fetchConfig();
    if (fetched.kind == FilterConfigFetch::Case::found)
      upload = mergingDelaySettings(std::move(upload), *fetched.blockSet);
    disposeOnEncodingQueue(std::move(fetched));
  }
  const bool ok = co_await FilterUptimeService::shared().uploadConfig(std::move(upload));
  setConfigUnsynced(!ok);
  if (ok) claimConfigOwner();
}

QCoro::Task<> NetworkFilterController::pushDelaySettingsToAccount(FilterBlockSet blockSet) {
  const FilterConfigFetch fetched = co_await FilterUptimeService::shared().fetchConfig();
  if (fetched.kind != FilterConfigFetch::Case::found) co_return;
  FilterBlockSet account = *fetched.blockSet;
  const FilterBlockSet merged = mergingDelaySettings(blockSet, account);
  if (!delaySettingsDiffer(merged, account)) co_return;
  account.lockDelaySeconds = merged.lockDelaySeconds;
  account.pendingLockDelaySeconds = merged.pendingLockDelaySeconds;
  account.lockDelayChangeAt = merged.lockDelayChangeAt;
  co_await FilterUptimeService::shared().uploadConfig(std::move(account));
}

QCoro::Task<FilterBlockSet> NetworkFilterController::syncCloudConfig() {
  const FilterConfigFetch fetched = co_await FilterUptimeService::shared().fetchConfig();
  const bool unsynced = isConfigUnsyncedForCurrentUser();
  const bool owned = isConfigOwnedByCurrentUser();
  // The stored set is read shared, not copied: a million names take a while
  // to copy on the main thread. Only the set handed back is a copy.
  const std::shared_ptr<const FilterBlockSet> local = loadSharedFilterBlockSet(filterAppGroupDefaults());
  const FilterConfigSyncAction action = cloudSyncAction(hasLists(*local), unsynced && owned, owned, fetched);
  switch (action.kind) {
    case FilterConfigSyncAction::Case::keepLocal: co_return *local;
    case FilterConfigSyncAction::Case::pushLocal: {
      const std::shared_ptr<const FilterBlockSet> current = loadSharedFilterBlockSet(filterAppGroupDefaults());
      bool uploaded = false;
      if (hasLists(*current)) uploaded = co_await FilterUptimeService::shared().uploadConfig(*current);
      if (uploaded) {
        platform::UserDefaults::standard().remove(QLatin1String(FilterStandardKeys::kConfigUnsyncedFor));
        claimConfigOwner();
      }
      co_return *current;
    }
    case FilterConfigSyncAction::Case::adopt: break;
  }
  claimConfigOwner();
  FilterBlockSet adopted = mergingDelaySettings(*action.blockSet, *local);
  platform::detach(catalogFollowUp(adopted));
  const bool landed = adopted.landDueEdits(platform::Clock::now());
  adopted = mergingDelaySettings(std::move(adopted), *loadSharedFilterBlockSet(filterAppGroupDefaults()));
  if (landed) {
    co_await saveBlockSet(adopted);
    co_return adopted;
  }
  saveFilterBlockSet(adopted, filterAppGroupDefaults());
  if (delaySettingsDiffer(adopted, *action.blockSet)) platform::detach(pushDelaySettingsToAccount(adopted));
  if (runState.get() == FilterRunState::on) co_await applyLive(adopted, true);
  co_return adopted;
}

QCoro::Task<> NetworkFilterController::catalogFollowUp(FilterBlockSet adopted) {
  // One result per statement (GCC 12, as in refreshCatalog).
  const bool changed = co_await FilterCatalogSync::refreshForMissingBundles(std::move(adopted));
  if (!changed) co_return;
  publishChange();
  co_await applyLive(loadFilterBlockSet(filterAppGroupDefaults()), true);
}

void NetworkFilterController::clearSavedLists() {
  FilterBlockSet set = loadFilterBlockSet(filterAppGroupDefaults());
  set.customDomains.clear();
  set.allowedDomains.clear();
  set.enabledBundleIds.clear();
  set.pendingEdits.clear();
  set.lockDelaySeconds = 0;
  set.pendingLockDelaySeconds.reset();
  set.lockDelayChangeAt.reset();
  saveFilterBlockSet(set, filterAppGroupDefaults());
  platform::UserDefaults::standard().remove(QLatin1String(FilterStandardKeys::kConfigUnsyncedFor));
  platform::UserDefaults::standard().remove(QLatin1String(FilterStandardKeys::kConfigOwner));
}

}  // namespace vantry
