/*
 * Carries block-set changes between the page, the saved store and the daemon. A user's action
 * becomes one `edit`: a set saved by another writer is taken first, the change is made on a copy,
 * `writeBack` publishes it and `saveAndApply` hands it to the controller without waiting. As such
 * saves land later, the model remembers the sets it handed over, to tell its own from foreign
 * ones. Tasks tied to the page re-read the store, sync with the account, land due edits and
 * compare the daemon's lists with the page's. Counts and rows are worked out from the current set
 * at each call.
 */
#include "NetworkFilterPageModel.h"

#include "Filter/FilterListSync.h"
#include "Filter/NetworkFilterController.h"

#include "filter-model/src/FilterAppGroupStore.h"
#include "filter-model/src/FilterCatalog.h"
#include "filter-model/src/FilterConfigReconciliation.h"
#include "filter-model/src/FilterDeviceID.h"
#include "filter-model/src/FilterDomainRules.h"
#include "filter-model/src/FilterProviderMessage.h"

#include "platform/core/Date.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Task.h"

#include <QSet>

#include <algorithm>

namespace vantry {

const std::array<const char *, 3> messagingAllowDomains = {"whatsapp.com", "whatsapp.net", "wa.me"};

namespace {

const QString kDevOverlayKey = QStringLiteral("filter.devOverlayEnabled");
// A few of the page's own saves may still be on their way to the store.
constexpr size_t kOwnSavesKept = 4;

}  // namespace

// The page's copy and `known_` start from one read, so the first `adoptSavedIfChanged` finds news
// only if the store has changed since. Nothing here may call `shared_from_this`, as no shared
// pointer owns the model yet.
NetworkFilterPageModel::NetworkFilterPageModel() : thisDeviceId(FilterDeviceID::current()) {
  FilterBlockSet saved = savedBlockSet();
  known_ = saved;
  blockSet.set(std::move(saved));
  devEnabled.set(platform::UserDefaults::standard().boolValue(kDevOverlayKey));
}

NetworkFilterController &NetworkFilterPageModel::controller() { return NetworkFilterController::shared(); }

FilterBlockSet NetworkFilterPageModel::savedBlockSet() { return loadFilterBlockSet(filterAppGroupDefaults()); }

// Read anew at each call, so the next task or reaction sees a change of account; no value stops
// the history work.
std::optional<QString> NetworkFilterPageModel::signedInUserId() {
  return platform::UserDefaults::standard().string(QStringLiteral("user_id"));
}

// ---- Changes and saving.

void NetworkFilterPageModel::writeBack(FilterBlockSet set) {
  if (blockSet.setIfChanged(std::move(set))) updateInSync();
}

void NetworkFilterPageModel::edit(const std::function<void(FilterBlockSet &)> &change) {
  // Must come before the copy is taken: a copy of the older set, once saved, would undo what the
  // other writer stored.
  adoptSavedIfChanged();
  FilterBlockSet copy = blockSet.get();
  change(copy);
  writeBack(std::move(copy));
  // Saves even when the change left the set as it was. `landDueEdits` avoids that by calling
  // `writeBack` and `saveAndApply` itself.
  saveAndApply();
}

void NetworkFilterPageModel::saveAndApply() {
  FilterBlockSet copy = blockSet.get();
  // Recorded before the save starts, so that a store read which already shows this set finds it
  // here.
  ownSaves_.push_back(copy);
  while (ownSaves_.size() > kOwnSavesKept) ownSaves_.pop_front();
  ++savesStarted_;
  platform::detach(controller().saveBlockSet(std::move(copy)));
}

bool NetworkFilterPageModel::adoptSavedIfChanged() {
  FilterBlockSet saved = savedBlockSet();
  if (known_ && saved == *known_) return false;
  const auto own = std::find(ownSaves_.begin(), ownSaves_.end(), saved);
  if (own != ownSaves_.end()) {
    // Example: A, B and C were handed over and the store now holds B. A and B are dropped, while C
    // stays because its save may still be under way. The page's copy is left alone: it is ahead of
    // the store, and going back to B would lose the newest edit.
    ownSaves_.erase(ownSaves_.begin(), own + 1);
    known_ = std::move(saved);
    return false;
  }
  // Another writer saved it: it holds what the page's copy lacks.
  ownSaves_.clear();
  known_ = saved;
  // Published but not saved again, since this set came from the store.
  writeBack(std::move(saved));
  return true;
}

// ---- History and sync state.

QCoro::Task<> NetworkFilterPageModel::refreshHistory() {
  // Keeps the model alive over both waits if the page goes away meanwhile. A shared pointer must
  // already own the model, or `shared_from_this` throws.
  const std::shared_ptr<NetworkFilterPageModel> self = shared_from_this();
  const std::optional<QString> userId = signedInUserId();
  const NetworkFilterPageSupport &support = NetworkFilterPageSupport::current();
  if (!userId || !support.fetchDevices || !support.fetchHistory) co_return;
  std::vector<FilterDeviceShareStatus> devices = co_await support.fetchDevices(*userId);
  // Shown before the events are asked for, so a slow second fetch does not hold the devices back.
  self->historyDevices.set(std::move(devices));
  std::vector<FilterStatusEvent> events = co_await support.fetchHistory(*userId);
  self->historyEvents.set(std::move(events));
}

// No value means there is nothing to judge, which differs from out of step: `enforcedStateLoop`
// pushes lists only on an explicit false. While the filter is not on there is no value, whatever
// the daemon last answered.
void NetworkFilterPageModel::updateInSync() {
  if (controller().runState.get() == FilterRunState::on)
    enforcedInSync.setIfChanged(enforcedListsMatch(blockSet.get(), enforced.get()));
  else
    enforcedInSync.setIfChanged(std::nullopt);
}

// ---- Tasks.

QCoro::Task<> NetworkFilterPageModel::syncTask(platform::CancellationToken token,
                                               std::shared_ptr<NetworkFilterPageModel> model) {
  // The page shows the saved set before the slower refresh and account sync begin. `known_` is set
  // along with it, so the landing loop does not take this set for another writer's.
  FilterBlockSet saved = savedBlockSet();
  model->known_ = saved;
  model->writeBack(std::move(saved));
  co_await controller().refresh();
  if (token.isCancelled()) co_return;
  FilterBlockSet synced = co_await controller().syncCloudConfig();
  // The sync may end after the page has gone; its result is then not merged into the model.
  if (token.isCancelled()) co_return;
  model->takeSynced(std::move(synced));
}

bool NetworkFilterPageModel::takeSynced(FilterBlockSet synced) {
  // The controller saved the synced set; keep a delay only the page knew of.
  known_ = synced;
  FilterBlockSet merged = mergingDelaySettings(synced, blockSet.get());
  // Compared before `merged` is moved away below. When the two are equal no save starts, because
  // the store already has this set.
  const bool differs = !(merged == synced);
  writeBack(std::move(merged));
  if (differs) saveAndApply();
  return differs;
}

QCoro::Task<> NetworkFilterPageModel::historyTask(platform::CancellationToken token,
                                                  std::shared_ptr<NetworkFilterPageModel> model) {
  const std::optional<QString> userId = signedInUserId();
  if (!userId) co_return;
  const NetworkFilterPageSupport &support = NetworkFilterPageSupport::current();
  // Cached lists fill the page while the account is being asked. Each source is optional, and a
  // missing one leaves its list as it was.
  if (support.cachedDevices) model->historyDevices.set(support.cachedDevices(*userId));
  if (support.cachedHistory) model->historyEvents.set(support.cachedHistory(*userId));
  // Watching starts before the fetch, so a change made while the fetch runs can still arrive
  // through `realtimeChanged`.
  co_await FilterStatusRealtime::shared().watch(*userId);
  if (token.isCancelled()) co_return;
  co_await model->refreshHistory();
}

bool NetworkFilterPageModel::landDueEdits() {
  // Makes each pass a poll for other writers as well, even with nothing due. Edits already due in
  // a set taken here land in the same pass.
  adoptSavedIfChanged();
  FilterBlockSet copy = blockSet.get();
  const bool changed = copy.landDueEdits(platform::Clock::now());
  writeBack(std::move(copy));
  // The loop repeats for as long as the page's task lives, so an unconditional save would start
  // one on every pass.
  if (changed) saveAndApply();
  return changed;
}

QCoro::Task<> NetworkFilterPageModel::landingLoop(platform::CancellationToken token,
                                                  std::shared_ptr<NetworkFilterPageModel> model) {
  while (!token.isCancelled()) {
    // Runs before the first sleep, so edits that fell due while the page was closed land without a
    // wait.
    model->landDueEdits();
    const bool slept = co_await ui::sleepFor(2, token);
    if (!slept) co_return;
  }
}

QCoro::Task<> NetworkFilterPageModel::enforcedStateLoop(platform::CancellationToken token,
                                                        std::shared_ptr<NetworkFilterPageModel> model) {
  NetworkFilterController &c = controller();
  // Read once, because the page starts this task anew when the run state changes. Clearing both
  // values keeps an answer from an earlier run off the page.
  if (c.runState.get() != FilterRunState::on) {
    model->enforced.set(std::nullopt);
    model->enforcedInSync.setIfChanged(std::nullopt);
    co_return;
  }
  FilterProviderMessage ask;
  ask.command = FilterProviderCommand::getEnforcedState;
  while (!token.isCancelled()) {
    std::optional<FilterDiagSnapshot> reply = co_await c.sendProviderMessage(ask);
    // The run state may have changed during the wait; a late answer must not replace what the
    // newer task has set.
    if (token.isCancelled()) co_return;
    model->enforced.set(std::move(reply));
    model->updateInSync();
    // Example: the page blocks a new site and the daemon's answer still lacks it, so the state is
    // false. The lists are pushed and a second answer is compared right away, not only after the
    // next sleep.
    if (model->enforcedInSync.get() == std::optional<bool>(false)) {
      // Catching up: push the page's lists (the controller drops a repeat within 15 s) and ask again.
      FilterBlockSet set = model->blockSet.get();
      co_await c.applyLive(std::move(set), false);
      std::optional<FilterDiagSnapshot> again = co_await c.sendProviderMessage(ask);
      if (token.isCancelled()) co_return;
      model->enforced.set(std::move(again));
      model->updateInSync();
    }
    const bool slept = co_await ui::sleepFor(3, token);
    if (!slept) co_return;
  }
}

namespace {

QCoro::Task<> refreshHistoryLater(std::shared_ptr<NetworkFilterPageModel> model) {
  // Give the device's status row time to reach the account; a cancelled sleep still refreshes.
  const bool slept = co_await ui::sleepFor(2);
  (void)slept;
  co_await model->refreshHistory();
}

}  // namespace

void NetworkFilterPageModel::realtimeChanged(const std::optional<FilterStatusRealtime::Change> &change) {
  // A change that belongs to another account is ignored. With no change and nobody signed in the
  // two empty values are equal, but `refreshHistory` then ends at once for want of a user.
  const std::optional<QString> owner = change ? std::optional<QString>(change->ownerId) : std::nullopt;
  if (owner == signedInUserId()) platform::detach(refreshHistory());
}

// The detached task holds a shared pointer, so the model lives until the delayed refresh is done.
void NetworkFilterPageModel::runStateChanged() { platform::detach(refreshHistoryLater(shared_from_this())); }

// ---- The status card.

void NetworkFilterPageModel::setFilterOn(bool on) {
  if (on) {
    // Passes the page's set and not the stored one, which can lag behind while a save is under
    // way.
    platform::detach(controller().enable(blockSet.get()));
    return;
  }
  // Off only after the typed confirmation; the switch keeps showing the run state.
  confirmOff.set(true);
}

void NetworkFilterPageModel::confirmTurnOff() {
  confirmOff.set(false);
  platform::detach(controller().disable());
}

void NetworkFilterPageModel::toggleDevOverlay() {
  platform::UserDefaults &defaults = platform::UserDefaults::standard();
  // Flips the stored value, not the page's; the page then shows what the store returns, so the two
  // stay together.
  defaults.set(kDevOverlayKey, !defaults.boolValue(kDevOverlayKey));
  devEnabled.set(defaults.boolValue(kDevOverlayKey));
}

// ---- Detailed control.

int NetworkFilterPageModel::allowedListCount() const {
  const FilterBlockSet &set = blockSet.get();
  // A site waiting to be allowed already has a row here. With 3 allowed domains and 1 waiting the
  // count is 3 + 2 + 1 = 6.
  const auto pendingAllows = std::count_if(set.pendingEdits.begin(), set.pendingEdits.end(), [](const FilterPendingEdit &e) {
    return e.kind == FilterPendingEdit::Kind::allowDomain;
  });
  // The two built-in always-allowed rows head the list.
  return int(set.allowedDomains.size()) + 2 + int(pendingAllows);
}

int NetworkFilterPageModel::blockedListCount() const {
  const FilterBlockSet &set = blockSet.get();
  // A site waiting to be allowed is counted on the Allowed side, so it is left out here and not
  // counted twice. With 2 services and 5 own domains, one of them waiting, the count is 2 + 4 = 6.
  // A site waiting only to be unblocked still counts.
  QSet<QString> movingToAllowed;
  for (const FilterPendingEdit &e : set.pendingEdits)
    if (e.kind == FilterPendingEdit::Kind::allowDomain) movingToAllowed.insert(e.value);
  const auto own = std::count_if(set.customDomains.begin(), set.customDomains.end(),
                                 [&](const QString &d) { return !movingToAllowed.contains(d); });
  return int(set.enabledBundleIds.size() + own);
}

std::pair<int, int> NetworkFilterPageModel::catalogCounts() const {
  return {int(blockSet.get().enabledBundleIds.size()), int(FilterCatalog::current().bundles.size())};
}

QString NetworkFilterPageModel::recordedSiteName(const QString &domain) {
  QString name = domain.trimmed().toLower();
  const qsizetype scheme = name.indexOf(QStringLiteral("://"));
  if (scheme >= 0) name = name.mid(scheme + 3);
  const qsizetype slash = name.indexOf(u'/');
  if (slash >= 0) name.truncate(slash);
  if (const std::optional<QString> ip = canonicalIPLiteral(name)) return *ip;
  if (name.startsWith(QStringLiteral("www."))) name.remove(0, 4);
  return name;
}

void NetworkFilterPageModel::applyRecordedSites(const std::vector<CapturedDomain> &allow,
                                                const std::vector<CapturedDomain> &block) {
  // All the sites go into one `edit`, so a whole recording costs one save.
  edit([&](FilterBlockSet &set) {
    // Blocks first, so a site on both lists ends up waiting to be allowed.
    for (const CapturedDomain &site : block) {
      const QString name = recordedSiteName(site.domain);
      if (name.isEmpty()) continue;
      set.removeAllowedDomain(name);
      set.blockDomain(name);
    }
    for (const CapturedDomain &site : allow) {
      const QString name = recordedSiteName(site.domain);
      if (name.isEmpty()) continue;
      // One moment serves both calls, so leaving Blocked and joining Allowed are timed alike. If
      // both have to wait, `pendingChangeRows` shows them as one move.
      const platform::Date now = platform::Clock::now();
      set.unblockDomain(name, now);
      set.allowDomain(name, now);
    }
  });
  showRecordingFlow.set(false);
}

void NetworkFilterPageModel::openRecordingFlow() {
  // A fresh session per visit (the last one may still be finishing its save).
  recordingSession.reset();
  // Set after the reset: the page makes a new session only when it finds none.
  showRecordingFlow.set(true);
}

// ---- Edit delay.

void NetworkFilterPageModel::setEditDelay(double seconds) {
  edit([seconds](FilterBlockSet &set) { set.setLockDelay(seconds, platform::Clock::now()); });
}

void NetworkFilterPageModel::cancelDelayChange() {
  edit([](FilterBlockSet &set) {
    // Both fields describe one waiting change, so they are cleared together. The delay in force is
    // not touched.
    set.pendingLockDelaySeconds.reset();
    set.lockDelayChangeAt.reset();
  });
}

void NetworkFilterPageModel::cancelPendingChange(const FilterPendingEdit &pending) {
  // Taken before `edit`, which may replace the page's set, and with it the edit that `pending`
  // refers to if it came from there.
  const QString id = pending.id();
  edit([&id](FilterBlockSet &set) { set.cancelPendingEdit(id); });
}

void NetworkFilterPageModel::cancelDomainChanges(const QString &domain) {
  edit([&domain](FilterBlockSet &set) { set.cancelDomainEdits(domain); });
}

std::vector<FilterPendingChangeRow> NetworkFilterPageModel::pendingChangeRows() const {
  using Kind = FilterPendingEdit::Kind;
  const FilterBlockSet &set = blockSet.get();
  QSet<QString> allows, unblocks;
  for (const FilterPendingEdit &e : set.pendingEdits) {
    if (e.kind == Kind::allowDomain) allows.insert(e.value);
    if (e.kind == Kind::unblockDomain) unblocks.insert(e.value);
  }
  // Waiting both to leave Blocked and to join Allowed: a move.
  const QSet<QString> moved = allows.intersect(unblocks);
  // Sorted as a copy, so the order in the set stays as it is. The earliest to land comes first,
  // and equal times are ordered by value.
  std::vector<FilterPendingEdit> sorted = set.pendingEdits;
  std::stable_sort(sorted.begin(), sorted.end(), [](const FilterPendingEdit &a, const FilterPendingEdit &b) {
    if (a.landsAt != b.landsAt) return a.landsAt < b.landsAt;
    return a.value < b.value;
  });
  std::optional<FilterNameSet> blocked;  // only when an allow needs it: large sets take a while
  // The rows outlive this call inside the banner, and a weak pointer keeps them from holding the
  // model. The cast is needed because a const method gets a pointer to a const model, while
  // cancelling changes it.
  const std::weak_ptr<NetworkFilterPageModel> weak = std::const_pointer_cast<NetworkFilterPageModel>(
      shared_from_this());
  std::vector<FilterPendingChangeRow> rows;
  for (const FilterPendingEdit &e : sorted) {
    const QString value = e.value;
    // Cancels by site and not by edit id: the one row of a move stands for two waiting edits, and
    // both have to go.
    const auto cancelSite = [weak, value] {
      if (auto m = weak.lock()) m->cancelDomainChanges(value);
    };
    switch (e.kind) {
      case Kind::unblockDomain:
        if (moved.contains(value)) break;  // its allow's row stands for the move
        rows.push_back({e.id(), value, QStringLiteral("Blocked"), QStringLiteral("Not blocked"), e.landsAt,
                        QStringLiteral("Unblock ") + value, cancelSite});
        break;
      case Kind::allowDomain: {
        bool wasBlocked = moved.contains(value);
        if (!wasBlocked) {
          // Built at most once per call, and not at all when each waiting allow is part of a move.
          if (!blocked) blocked = set.blockedDomains();
          wasBlocked = blocked->contains(value);
        }
        rows.push_back({e.id(), value, wasBlocked ? QStringLiteral("Blocked") : QStringLiteral("Not allowed"),
                        QStringLiteral("Allowed"), e.landsAt, QStringLiteral("Allow ") + value, cancelSite});
        break;
      }
      case Kind::removeBundle: {
        const std::optional<FilterBlockBundle> bundle = FilterCatalog::bundle(value);
        // A service that is no longer in the catalogue shows its id as its name.
        const QString name = bundle ? bundle->displayName : value;
        rows.push_back({e.id(), name, QStringLiteral("Blocked"), QStringLiteral("Removed"), e.landsAt,
                        QStringLiteral("Unblock ") + name, [weak, e] {
                          if (auto m = weak.lock()) m->cancelPendingChange(e);
                        }});
        break;
      }
    }
  }
  return rows;
}

NetworkFilterPageModel::MessagingState NetworkFilterPageModel::messagingState() const {
  const FilterBlockSet &set = blockSet.get();
  MessagingState state;
  // Allowed needs all three domains, waiting needs just one. With two allowed and the third still
  // waiting, `allowed` is false and `pending` true, so `isOn` is true and the switch does not fall
  // back during the delay.
  state.allowed = std::all_of(messagingAllowDomains.begin(), messagingAllowDomains.end(), [&](const char *d) {
    return std::find(set.allowedDomains.begin(), set.allowedDomains.end(), QLatin1String(d)) != set.allowedDomains.end();
  });
  if (!state.allowed)
    state.pending = std::any_of(messagingAllowDomains.begin(), messagingAllowDomains.end(), [&](const char *d) {
      return set.pendingEdit(FilterPendingEdit::Kind::allowDomain, QLatin1String(d)).has_value();
    });
  return state;
}

void NetworkFilterPageModel::setMessagingAllowed(bool on) {
  // The three domains change in one `edit`, hence one save, and no half-switched set is published
  // in between.
  edit([on](FilterBlockSet &set) {
    for (const char *domain : messagingAllowDomains) {
      if (on) set.allowDomain(QLatin1String(domain), platform::Clock::now());
      else set.removeAllowedDomain(QLatin1String(domain));
    }
  });
}

}  // namespace vantry
