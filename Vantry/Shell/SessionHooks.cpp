/*
 * Hands the signed-in user to the shared services when the content first appears and again on
 * activation. Direct calls run inside the hook in written order, while coroutines go through
 * startTask, so a hook's direct calls are all done before its first queued task starts. Queued
 * tasks are detached: they start in order, but one that is suspended does not hold back the next.
 * Both hooks share the two hand-over functions, which do nothing when there is no user id.
 */
#include "SessionHooks.h"

#include "Account/AuthManager.h"
#include "Filter/BrowserGuardService.h"
#include "Filter/FilterStatusRealtime.h"
#include "Filter/FilterUptimeService.h"
#include "Filter/NetworkFilterController.h"
#include "Habits/DelayWaiverService.h"
#include "Habits/HabitCompletionHistory.h"
#include "Habits/HabitController.h"
#include "Health/VerificationController.h"
#include "Social/AppPresenceService.h"
#include "Social/DayReportStore.h"
#include "Social/PokeService.h"
#include "Verification/VerificationJobQueue.h"

#include "platform/core/Async.h"

namespace vantry {

// Created on the first call and kept until the program ends, so queued tasks that hold a reference
// to it stay valid after the hook has returned.
SessionServices &SessionServices::live() {
  static SessionServices services;
  return services;
}

std::optional<QString> SessionServices::currentUserId() { return AuthManager::shared().currentUserId(); }
QCoro::Task<> SessionServices::refreshDevFlag() { return AuthManager::shared().refreshDevFlag(); }
void SessionServices::startJobQueue(const QString &userId) { VerificationJobQueue::shared().start(userId); }
QCoro::Task<> SessionServices::drainJobQueue() { return VerificationJobQueue::shared().drain(); }
void SessionServices::loadCompletionHistory(const QString &userId) {
  HabitCompletionHistory::shared().loadForUser(userId);
}
// Reads the habits and the queue's jobs as they stand at the moment of the call, so both must be
// up to date beforehand.
void SessionServices::recordCompletedDays() {
  HabitCompletionHistory::shared().recordCompletedDays(HabitController::shared().habits(),
                                                       VerificationJobQueue::shared().jobs());
}
QCoro::Task<> SessionServices::pushCompletionHistory() { return HabitCompletionHistory::shared().pushToServer(); }
QCoro::Task<> SessionServices::syncEntryLog(QString userId) {
  return HabitController::shared().syncEntryLog(std::move(userId));
}
void SessionServices::loadDayReports(const QString &userId) { DayReportStore::shared().loadForUser(userId); }
void SessionServices::scheduleDayReportPublish() { DayReportStore::shared().schedulePublish(); }
QCoro::Task<> SessionServices::startFilterController() { return NetworkFilterController::shared().start(); }
QCoro::Task<> SessionServices::stampPlatform() { return FilterUptimeService::shared().stampMacPlatform(); }
void SessionServices::startBrowserGuard() { BrowserGuardService::shared().start(); }
void SessionServices::refreshBrowserGuard() { BrowserGuardService::shared().refresh(); }
void SessionServices::loadHourlyBuckets(platform::Date now) { VerificationController::shared().loadHourlyBuckets(now); }
// The channels open one after another on the one shared feed. The id is taken by value because the
// coroutine outlives the caller's string.
QCoro::Task<> SessionServices::watchRealtime(QString userId) {
  FilterStatusRealtime &feed = FilterStatusRealtime::shared();
  co_await feed.watch(userId);
  co_await feed.watchCatalog();
  co_await feed.watchFriends(userId);
}
QCoro::Task<> SessionServices::refreshIncomingPokes() { return PokeService::shared().refreshIncoming(); }
// The live service ignores the date; the parameter is there for overrides.
QCoro::Task<> SessionServices::touchPresence(platform::Date) { return AppPresenceService::shared().touch(); }
QCoro::Task<> SessionServices::refreshWaiverArrivals() { return DelayWaiverService::shared().refreshArrivals(); }
QCoro::Task<> SessionServices::refreshWaiverDecisions() { return DelayWaiverService::shared().refreshDecisions(); }
void SessionServices::syncHabitsFromServer() { HabitController::shared().syncFromServer(); }
void SessionServices::updateWaterWatching() { HabitController::shared().updateWaterWatching(); }

namespace {
// A task "started" by a hook runs once the hook has returned, in the order queued.
template <class Start>
void startTask(Start start) {
  // The closure is copied into the queued call, and the task is created only when that call runs.
  // The closure ends with the call while the task may go on, so a start function should return a
  // task that owns its arguments and not be a coroutine that reads its own captures. The services
  // object must outlive the queued work.
  platform::onMain([start] { platform::detach(start()); });
}

// The channels open before the first refresh, so nothing sent in between is missed.
void watchRealtime(SessionServices &s) {
  const QString userId = s.currentUserId().value_or(QString());
  if (!userId.isEmpty()) startTask([&s, userId] { return s.watchRealtime(userId); });
}

// One task awaits both steps, so decisions are refreshed only after arrivals have finished. Two
// separate startTask calls would order only their starts.
QCoro::Task<> waiversInOrder(SessionServices *services) {
  co_await services->refreshWaiverArrivals();
  co_await services->refreshWaiverDecisions();
}
}  // namespace

namespace SessionHooks {

// The user's history is loaded before days are recorded, and the push is queued, so it starts
// after both.
void completionHistoryHandOver(SessionServices &s) {
  const QString userId = s.currentUserId().value_or(QString());
  if (userId.isEmpty()) return;
  s.loadCompletionHistory(userId);
  s.recordCompletedDays();
  startTask([&s] { return s.pushCompletionHistory(); });
  startTask([&s, userId] { return s.syncEntryLog(userId); });
}

void dayReportHandOver(SessionServices &s) {
  const auto userId = s.currentUserId();
  if (!userId || userId->isEmpty()) return;
  s.loadDayReports(*userId);
  s.scheduleDayReportPublish();
}

void firstAppearance(SessionServices &s) {
  startTask([&s] { return s.refreshDevFlag(); });
  // Unlike the hand-overs below, this is called even with nobody signed in, then with an empty id.
  // It comes first because recordCompletedDays reads the queue's jobs.
  s.startJobQueue(s.currentUserId().value_or(QString()));
  completionHistoryHandOver(s);
  dayReportHandOver(s);
  startTask([&s] { return s.startFilterController(); });
  startTask([&s] { return s.stampPlatform(); });
  s.startBrowserGuard();
  s.loadHourlyBuckets(platform::Date::now());
  watchRealtime(s);
  startTask([&s] { return s.refreshIncomingPokes(); });
  // Taken now and captured by value, so waiting in the queue does not shift the time passed on.
  const platform::Date now = platform::Date::now();
  startTask([&s, now] { return s.touchPresence(now); });
  startTask([&s] { return waiversInOrder(&s); });
}

// Leaving the active phase does nothing. Compared with the first appearance, this drains the job
// queue and refreshes the browser guard where that one starts them, and it leaves out the
// developer flag and the platform stamp.
void activation(bool becameActive, SessionServices &s) {
  if (!becameActive) return;
  s.syncHabitsFromServer();
  const platform::Date now = platform::Date::now();
  startTask([&s, now] { return s.touchPresence(now); });
  s.updateWaterWatching();
  startTask([&s] { return s.drainJobQueue(); });
  completionHistoryHandOver(s);
  dayReportHandOver(s);
  startTask([&s] { return s.startFilterController(); });
  s.refreshBrowserGuard();
  s.loadHourlyBuckets(platform::Date::now());
  watchRealtime(s);
  startTask([&s] { return s.refreshIncomingPokes(); });
  startTask([&s] { return waiversInOrder(&s); });
}

}  // namespace SessionHooks
}  // namespace vantry
