/*
 * Holds the habit list shown by the app and keeps it in step with the device's store and the
 * backend. Signed-in habits live in LocalHabitStore and guest habits in user defaults, and a list
 * is loaded, given ids, repaired and sorted before use. A server sync fetches the rows, merges
 * them by template name, saves the result and then sends back what the server lacks. While an
 * empty list may still be filled from the server, a restoring flag holds back the count hint and
 * the alarm times until the sync ends or a watchdog fires.
 */
#include "HabitController.h"

#include "BuiltInHabitTemplates.h"
#include "HabitCompletionHistory.h"
#include "HabitEntryLog.h"
#include "HabitKinds.h"
#include "HabitWidgetSnapshot.h"
#include "LocalHabitStore.h"
#include "UserListFile.h"

#include "Account/AuthManager.h"
#include "Habits/HabitSeams.h"
#include "Habits/SupabaseHabitService.h"
#include "Habits/MotionAccessGate.h"
#include "Habits/SleepActivityAlert.h"

#include "platform/core/Async.h"
#include "platform/core/Calendar.h"
#include "platform/core/Json.h"
#include "platform/core/SystemTimeNotices.h"
#include "platform/core/UserDefaults.h"
#include "platform/system/Pedometer.h"
#include "platform/system/WidgetCenter.h"

#include <QTimer>

#include <algorithm>
#include <set>

namespace vantry {
namespace habit_controller_detail {

// Guest habits must be read and written with the same date form, or their stored dates would
// decode wrongly.
constexpr auto kGuestDates = platform::json::DateForm::ReferenceSeconds;

// Returns the pointer by reference so that shared can fill it and resetSharedForTesting can clear
// it.
HabitController *&instance() {
  static HabitController *controller = nullptr;
  return controller;
}
// Replaced controllers stay alive: suspended tasks may still resume into them
// (they see that the controller is gone and stop).
std::vector<HabitController *> &retired() {
  static std::vector<HabitController *> list;
  return list;
}

QString hintKey(const QString &userId) { return QStringLiteral("habitCountHint.") + userId; }

std::vector<UserHabit> decodeGuestHabits(const QJsonArray &array) {
  return platform::json::decodeList<UserHabit>(
      array, [](const QJsonValue &v) { return UserHabit::fromJson(v, kGuestDates); }, "signed-out habit");
}

bool sameMethod(const VerificationMethod &a, const VerificationMethod &b) {
  return a.name == b.name && a.icon == b.icon && a.type == b.type;
}

QString lowerId(const QUuid &id) { return platform::json::uuidText(id).toLower(); }

}  // namespace habit_controller_detail

// Upper limit on the restoring state, 8 seconds, for a sync that neither succeeds nor reports
// failure in time.
std::chrono::milliseconds HabitController::restoreWatchdogDelay{8000};

HabitController &HabitController::shared() {
  HabitController *&c = habit_controller_detail::instance();
  if (!c) {
    // Stored before the first load, so nothing the load reaches builds a second controller.
    c = new HabitController();
    c->loadHabits();
    c->resetForNewDay();
    c->applyDueChanges(platform::Date::now());
  }
  return *c;
}

// Dropping alive_ expires the weak pointers held by suspended tasks, which is how they learn to
// stop. The timer and the day observer are detached too, since both call back into this object.
void HabitController::resetSharedForTesting() {
  HabitController *&c = habit_controller_detail::instance();
  if (c) {
    c->alive_.reset();
    c->restoreWatchdog_->stop();
    platform::SystemTimeNotices::shared().removeObserver(c->dayChangeObserver_);
    habit_controller_detail::retired().push_back(c);
  }
  c = nullptr;
}

HabitController::HabitController()
    : templates(builtInHabitTemplates()),
      pedometer_(std::make_unique<platform::Pedometer>()),
      livePedometer_(std::make_unique<platform::Pedometer>()),
      restoreWatchdog_(new QTimer()) {
  restoreWatchdog_->setSingleShot(true);
  QObject::connect(restoreWatchdog_, &QTimer::timeout, [this] { finishRestoring(); });
  // At a day change the daily state is reset first, and then water is read again for the new day.
  dayChangeObserver_ = platform::SystemTimeNotices::shared().observe([this](platform::SystemTimeNotices::Kind kind) {
    if (kind != platform::SystemTimeNotices::Kind::DayChanged) return;
    resetForNewDay();
    updateWaterWatching();
  });
}

HabitController::~HabitController() {
  delete restoreWatchdog_;
  livePedometer_->stopPedometerUpdates();
}

// --- helpers ---

std::optional<QString> HabitController::signedInUserId() const { return AuthManager::shared().currentUserId.get(); }
bool HabitController::isSignedIn() const { return signedInUserId().has_value(); }

std::optional<size_t> HabitController::indexOf(const std::optional<QUuid> &id) const {
  const auto &list = habits.get();
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].id == id) return i;
  return std::nullopt;
}

// An index out of range or an equal habit is ignored, so observers hear of real changes only. The
// change is made in memory; saving is left to the caller.
void HabitController::setHabitAt(size_t index, const UserHabit &habit) {
  if (index >= habits.get().size() || habits.get()[index] == habit) return;
  habits.modify([index, &habit](std::vector<UserHabit> &list) { list[index] = habit; });
}

void HabitController::assignHabits(std::vector<UserHabit> list) { habits.setIfChanged(std::move(list)); }

// Sends the rows one after another, each waiting for the one before, and stops between rows once
// the controller is gone. The list is taken by value, so later edits to habits do not alter what
// is being sent.
void HabitController::pushHabits(std::vector<UserHabit> list) {
  if (!isSignedIn()) return;
  // The controller comes as an argument: a coroutine lambda's captures die with the lambda.
  auto push = [](HabitController *self, std::vector<UserHabit> habits, std::weak_ptr<bool> alive) -> QCoro::Task<> {
    for (size_t i = 0; i < habits.size() && !alive.expired(); ++i)
      co_await self->sendRowWrite(RowWrite::update, habits[i]);
  };
  platform::detach(push(this, std::move(list), alive_));
}

// --- load, save, guests and sign-out ---

void HabitController::loadHabits() {
  namespace d = habit_controller_detail;
  auto &defaults = platform::UserDefaults::standard();
  if (const auto userId = signedInUserId()) {
    LocalHabitStore &store = LocalHabitStore::shared();
    const QString user = *userId;
    assignHabits(store.queue().syncResult([&store, &user] { return store.load(user); }));
    assignMissingIds();
    applyTemplateRepairs();
    sortHabitsByCategory();
    // The hint is the habit count last stored for this user. An empty list with a hint of 3, or
    // with no hint, may just not have arrived yet, so restoring begins. An empty list with a hint
    // of 0 is accepted as truly empty.
    std::optional<qint64> hint;
    const QJsonValue stored = defaults.value(d::hintKey(user));
    if (stored.isDouble()) hint = qint64(stored.toDouble());
    lastKnownHabitCount.setIfChanged(hint);
    if (!habits.get().empty() || (hint && *hint < 1)) updateHabitCountHint(user);
    else beginRestoring();
    // Runs detached, after the local list is in place, so the stored habits show without waiting
    // for the network.
    syncFromServer();
  } else if (defaults.contains(habitsKey)) {
    const QJsonArray stored = user_list_file::readGuestList(habitsKey);
    // Looked up again after the read: if the key is gone by then, the list in memory is left as it
    // is.
    if (defaults.contains(habitsKey)) {
      assignHabits(d::decodeGuestHabits(stored));
      assignMissingIds();
      applyTemplateRepairs();
      sortHabitsByCategory();
    }
  }
  syncAccessGates();
}

void HabitController::saveHabits() {
  syncAccessGates();
  auto &defaults = platform::UserDefaults::standard();
  if (const auto userId = signedInUserId()) {
    LocalHabitStore &store = LocalHabitStore::shared();
    const std::vector<UserHabit> list = habits.get();
    const QString user = *userId;
    const bool saved = store.queue().syncResult([&store, &list, &user] { return store.save(list, user); });
    // While restoring, an empty list does not yet mean the user has no habits. Storing 0 here
    // would make the next load skip the restoring state.
    if (!isRestoringHabits.get()) updateHabitCountHint(user);
    // The guest list goes only once the habits are safely in the user's store.
    if (!saved) platform::logWarning(QStringLiteral("the habit list was not saved; it stays in memory for now"));
    else if (defaults.contains(habitsKey)) defaults.remove(habitsKey);
  } else {
    QJsonArray list;
    for (const UserHabit &h : habits.get()) list.append(h.toJson(habit_controller_detail::kGuestDates));
    // Habits this build cannot read stay in the stored list.
    if (defaults.contains(habitsKey))
      for (const QJsonValue &v : user_list_file::readGuestList(habitsKey))
        if (!UserHabit::fromJson(v, habit_controller_detail::kGuestDates)) list.append(v);
    user_list_file::writeGuestList(habitsKey, list);
  }
  publishWidgetSnapshot();
}

// Adds guest habits to the signed-in user's stored list, not to the list in memory. With water and
// steps stored and steps and sleep as guest, only sleep is added, the result is 1 and the whole
// guest list is removed. When nothing is added or the save fails, the result is 0 and the guest
// list stays.
int HabitController::mergeGuestHabits() {
  const auto userId = signedInUserId();
  if (!userId) return 0;
  auto &defaults = platform::UserDefaults::standard();
  if (!defaults.contains(habitsKey)) return 0;
  const std::vector<UserHabit> guests =
      habit_controller_detail::decodeGuestHabits(user_list_file::readGuestList(habitsKey));
  if (guests.empty()) return 0;

  LocalHabitStore &store = LocalHabitStore::shared();
  const QString user = *userId;
  std::vector<UserHabit> list = store.queue().syncResult([&store, &user] { return store.load(user); });
  std::set<QString> names;
  for (const UserHabit &h : list) names.insert(h.templateName);
  int added = 0;
  for (const UserHabit &g : guests) {
    if (names.count(g.templateName)) continue;
    list.push_back(g);
    ++added;
  }
  if (added == 0) return 0;
  if (!store.queue().syncResult([&store, &list, &user] { return store.save(list, user); })) return 0;
  defaults.remove(habitsKey);
  return added;
}

// Clears the signed-out user's traces: the list, the guest copy, the widget snapshot, the sleep
// times and, if a user id is given, the stored list and hint.
void HabitController::resetForSignOut(const std::optional<QString> &userId) {
  auto &defaults = platform::UserDefaults::standard();
  assignHabits({});
  defaults.remove(habitsKey);
  // Ending the restore can write a count of 0 as the hint, so it has to come before the hint is
  // removed below.
  finishRestoring();
  if (userId) {
    LocalHabitStore &store = LocalHabitStore::shared();
    const QString user = *userId;
    // Habits the backend never got stay as the user's outbox for the next sign-in.
    if (!store.queue().syncResult([&store, &user] { return store.keepUnsent(user); }))
      platform::logWarning(QStringLiteral("the signed-out user's habit list could not be cleared"));
    defaults.remove(habit_controller_detail::hintKey(user));
    lastKnownHabitCount.setIfChanged(std::nullopt);
  }
  // The snapshot is removed before the widget reloads, or the widget could draw the old user's
  // habits again.
  platform::detach([]() -> QCoro::Task<> {
    co_await removeWidgetSnapshot();
    platform::WidgetCenter::reloadTimelines(QString::fromLatin1(kTodayHabitsWidgetKind));
  }());
  SleepActivityAlert::syncConfig(std::nullopt, SleepActivityAlert::directoryURL());
  HabitSeams::installed().clearSleepTimes();
  syncAccessGates();
}

// --- restore state ---

void HabitController::beginRestoring() {
  isRestoringHabits.setIfChanged(true);
  // Stopped and started again so that a repeated call gets the full delay.
  restoreWatchdog_->stop();
  restoreWatchdog_->start(restoreWatchdogDelay);
}

// May be called from the sync, the watchdog or sign-out in any order; after the first, the flag is
// down and the rest do nothing but stop the timer.
void HabitController::finishRestoring() {
  restoreWatchdog_->stop();
  if (!isRestoringHabits.get()) return;
  // Must be lowered before syncSleepTimesToAlarms, which returns at once while it is up.
  isRestoringHabits.setIfChanged(false);
  if (const auto userId = signedInUserId()) updateHabitCountHint(*userId);
  syncSleepTimesToAlarms();
}

bool HabitController::isRestoreWatchdogRunning() const { return restoreWatchdog_->isActive(); }

void HabitController::updateHabitCountHint(const QString &userId) {
  const qint64 count = qint64(habits.get().size());
  lastKnownHabitCount.setIfChanged(count);
  // Stored as a double because loadHabits accepts the value only if it reads back as a number.
  platform::UserDefaults::standard().set(habit_controller_detail::hintKey(userId), double(count));
}

// --- small upkeep ---

void HabitController::assignMissingIds() {
  std::vector<UserHabit> list = habits.get();
  bool gave = false;
  for (UserHabit &h : list) {
    if (h.id) continue;
    h.id = QUuid::createUuid();
    gave = true;
  }
  if (!gave) return;
  assignHabits(std::move(list));
  // Saved at once, since an id given only in memory would be different after the next launch.
  saveHabits();
}

// Compares the order by id, so habits need their ids first. A list already in order causes no
// write.
void HabitController::sortHabitsByCategory() {
  const std::vector<UserHabit> sorted =
      sortedByHabitCategory(habits.get(), [](const UserHabit &h) { return h.templateName; });
  const auto &current = habits.get();
  bool same = true;
  for (size_t i = 0; i < sorted.size() && same; ++i) same = sorted[i].id == current[i].id;
  if (same) return;
  assignHabits(sorted);
  saveHabits();
}

// The first habit with a bed and wake window sets the alarm times. When signed out, or when no
// habit has one, the times are cleared.
void HabitController::syncSleepTimesToAlarms() {
  // The list may still be empty while restoring, and going on would wipe the alarm times until the
  // habits arrive.
  if (isRestoringHabits.get()) return;
  if (isSignedIn()) {
    for (const UserHabit &h : habits.get()) {
      if (const auto window = h.bedWakeWindow()) {
        HabitSeams::installed().applySleepTimes(window->first, window->second);
        return;
      }
    }
  }
  HabitSeams::installed().applySleepTimes(std::nullopt, std::nullopt);
}

void HabitController::syncAccessGates() {
  const bool loggedIn = AuthManager::shared().isLoggedIn.get();
  syncMotionAccessAllowed(loggedIn, habits.get());
  HabitSeams::installed().syncLocationAccess(loggedIn, habits.get());
}

void HabitController::updateWaterWatching() {
  for (const UserHabit &h : habits.get()) {
    if (h.usesVerificationType(VerificationType::water)) {
      startWaterWatching();
      return;
    }
  }
}

void HabitController::startWaterWatching() {
  if (const auto userId = signedInUserId()) platform::detach(refreshWaterFromDayReports(*userId));
}

// --- server sync ---

void HabitController::syncFromServer() {
  if (!isSignedIn()) return;
  platform::detach(runServerSync());
}

// One pass: token, fetch, merge, then creates and updates one at a time. After each wait the weak
// pointer is tested before any member is touched, and the first failed test turns ok off, which
// skips the remaining steps.
QCoro::Task<> HabitController::runServerSync() {
  const std::weak_ptr<bool> alive = alive_;
  const std::optional<QString> user = signedInUserId();
  std::optional<QString> token;
  std::optional<std::vector<UserHabit>> server;
  std::vector<UserHabit> toCreate, toUpdate;
  bool ok = user.has_value();
  ++runningServerSyncs_;
  if (ok) {
    token = co_await AuthManager::shared().validAccessToken();
    ok = !alive.expired();
    if (ok && !token) {
      // Without a token no rows will come, so the restoring state ends now and does not wait for
      // the watchdog.
      finishRestoring();
      ok = false;
    }
  }
  if (ok) {
    server = co_await SupabaseHabitService::shared().fetchHabits();
    // Signed out (or in as someone else) meanwhile: these rows belong to nobody here.
    ok = !alive.expired() && signedInUserId() == user;
    if (ok && !server) {
      finishRestoring();
      ok = false;
    }
  }
  if (ok) applyServerHabits(*server, toCreate, toUpdate);
  for (size_t i = 0; ok && i < toCreate.size(); ++i) {
    co_await sendRowWrite(RowWrite::create, toCreate[i]);
    ok = !alive.expired();
  }
  for (size_t i = 0; ok && i < toUpdate.size(); ++i) {
    co_await sendRowWrite(RowWrite::update, toUpdate[i]);
    ok = !alive.expired();
  }
  if (ok) {
    startWaterWatching();
    finishRestoring();
  }
  // Matches the increment above on every path, which is why the method uses the ok flag and has no
  // early return. The counter is a member, so it is left alone once the controller is gone.
  if (!alive.expired()) --runningServerSyncs_;
}

QCoro::Task<> HabitController::pushBeforeSignOut() {
  // Only habits the backend never confirmed are pending: the first sync creates them, the second sees them.
  const auto unsent = [this] {
    const auto &list = habits.get();
    return std::any_of(list.begin(), list.end(), [](const UserHabit &h) { return h.syncedWithServer != true; });
  };
  // Bounded to two runs, so a backend that cannot be reached does not hold up sign-out for good.
  for (int run = 0; run < 2 && unsent(); ++run) co_await runServerSync();
}

void HabitController::applyServerHabits(const std::vector<UserHabit> &server, std::vector<UserHabit> &toCreate,
                                        std::vector<UserHabit> &toUpdate) {
  const QString today = dayKeyString(platform::Date::now());
  // Keyed by lower-case habit id to match lowerId in the merge. With two entries for one habit,
  // emplace keeps the first.
  std::map<QString, platform::Date> completedToday;
  for (const HabitCompletionDay &d : HabitCompletionHistory::shared().days.get())
    if (d.day == today) completedToday.emplace(d.habitId.toLower(), d.timestamp);

  MergeResult result = mergeServerHabits(habits.get(), server, completedToday);
  // The merged list passes through the same upkeep as a loaded one, and the final save stores the
  // outcome of all of it.
  if (result.changed) {
    assignHabits(result.merged);
    assignMissingIds();
    applyTemplateRepairs();
    sortHabitsByCategory();
    resetForNewDay();
    saveHabits();
  }
  // Handed out even when the list did not change, because a habit the server lacks still has to be
  // created there.
  toCreate = std::move(result.toCreate);
  toUpdate = std::move(result.toUpdate);
}

// A completion date beats none, then the later date wins, then the longer streak. Full ties go to
// the local habit: equal dates with streaks 5 and 5 give true.
bool HabitController::localHabitIsNewer(const UserHabit &local, const UserHabit &server) {
  if (local.lastCompletedDate && !server.lastCompletedDate) return true;
  if (!local.lastCompletedDate && server.lastCompletedDate) return false;
  if (local.lastCompletedDate && server.lastCompletedDate && *local.lastCompletedDate != *server.lastCompletedDate)
    return *local.lastCompletedDate > *server.lastCompletedDate;
  return local.streak >= server.streak;
}

// Amounts count only if dated today. With 500 ml here and 750 ml on the server the result is 750;
// with 300 ml there, the 500 stays. If neither side is from today, the stale amount is cleared.
void HabitController::mergeTodayProgress(UserHabit &merged, const UserHabit &server) {
  namespace cal = platform::Calendar;
  auto hasWater = [](const UserHabit &h) {
    return h.todayWaterMilliliters && h.todayWaterAt && cal::isDateInToday(*h.todayWaterAt);
  };
  const bool mine = hasWater(merged), theirs = hasWater(server);
  if (theirs && (!mine || *server.todayWaterMilliliters > *merged.todayWaterMilliliters)) {
    merged.todayWaterMilliliters = server.todayWaterMilliliters;
    merged.todayWaterAt = server.todayWaterAt;
  } else if (!mine) {
    merged.todayWaterMilliliters.reset();
    merged.todayWaterAt.reset();
  }

  auto hasList = [](const UserHabit &h) { return h.supplementsTakenDay && cal::isDateInToday(*h.supplementsTakenDay); };
  const bool myList = hasList(merged), theirList = hasList(server);
  // The supplement list with the later time wins as a whole; the two lists are not joined.
  if (theirList && (!myList || *server.supplementsTakenDay > *merged.supplementsTakenDay)) {
    merged.supplementsTaken = server.supplementsTaken;
    merged.supplementsTakenDay = server.supplementsTakenDay;
  } else if (!myList) {
    merged.supplementsTaken.clear();
    merged.supplementsTakenDay.reset();
  }
  merged.fillSupplementsTakenFromCompletion();
}

// Overwrites the habit with the server's values but keeps what the server row may lack: saved
// locations when it sends none, and the additional verification methods.
void HabitController::takeServerRow(UserHabit &merged, const UserHabit &server) {
  namespace d = habit_controller_detail;
  merged.icon = server.icon;
  merged.color = server.color;
  merged.configValue = server.configValue;
  merged.stepGoal = server.stepGoal;
  merged.isCompletedToday = server.isCompletedToday;
  merged.streak = server.streak;
  merged.lastCompletedDate = server.lastCompletedDate;
  if (!server.locations.empty()) merged.locations = server.locations;
  const VerificationMethod &sm = server.verificationMethod;
  // The server row brings one method while the local habit may have several. If it is among them,
  // nothing changes. If not, it goes to the front before the list is reduced by type, and the
  // first entry becomes the main method.
  if (merged.verificationMethods.size() > 1) {
    const bool known = std::any_of(merged.verificationMethods.begin(), merged.verificationMethods.end(),
                                   [&sm](const VerificationMethod &v) { return d::sameMethod(v, sm); });
    if (!known) {
      std::vector<VerificationMethod> list{sm};
      list.insert(list.end(), merged.verificationMethods.begin(), merged.verificationMethods.end());
      merged.verificationMethods = uniqueVerificationMethodsByType(list);
      merged.verificationMethod = merged.verificationMethods.front();
    }
  } else if (!d::sameMethod(merged.verificationMethod, sm)) {
    merged.verificationMethod = sm;
    merged.verificationMethods = {sm};
  }
  mergeTodayProgress(merged, server);
}

// Pairs habits by template name, because ids can differ until the first sync. It changes neither
// input; the caller applies the merged list and sends toCreate and toUpdate.
HabitController::MergeResult HabitController::mergeServerHabits(
    const std::vector<UserHabit> &local, const std::vector<UserHabit> &server,
    const std::map<QString, platform::Date> &completedToday) {
  namespace d = habit_controller_detail;
  MergeResult result;
  for (const UserHabit &l : local) {
    const auto s = std::find_if(server.begin(), server.end(),
                                [&l](const UserHabit &h) { return h.templateName == l.templateName; });
    if (s == server.end()) {
      // Synced before and gone from the server: it was deleted elsewhere.
      if (l.syncedWithServer == true) {
        result.changed = true;
      } else {
        result.merged.push_back(l);
        result.toCreate.push_back(l);
      }
      continue;
    }
    UserHabit m = l;
    // The server's id is adopted where it has one, so later writes reach the existing row.
    m.id = s->id ? s->id : l.id;
    m.syncedWithServer = true;
    // Local values can win only before the habit's first confirmed sync. An unsynced habit
    // completed today beats a server row with no completion date and is sent as an update; once
    // synced, the server row is taken.
    const bool serverWins = l.syncedWithServer == true || !localHabitIsNewer(l, *s);
    if (!serverWins) {
      result.toUpdate.push_back(m);
    } else {
      takeServerRow(m, *s);
      // The server row may not know of a completion this device has recorded today. The history
      // then puts the check mark back and the habit is sent up again. Supplement habits are left
      // out of this.
      if (!m.isCompletedToday && !isSupplementHabitName(m.templateName)) {
        std::optional<platform::Date> completedAt;
        // The history may have the day under the local id or the server's, so both are tried, the
        // local one first.
        for (const auto &id : {l.id, s->id}) {
          if (!id) continue;
          const auto hit = completedToday.find(d::lowerId(*id));
          if (hit == completedToday.end()) continue;
          completedAt = hit->second;
          break;
        }
        if (completedAt) {
          m.isCompletedToday = true;
          // Keeps the later of the two times, so the completion date does not move backwards.
          m.lastCompletedDate =
              m.lastCompletedDate ? std::max(*completedAt, *m.lastCompletedDate) : *completedAt;
          // A completed day means a streak of at least 1: 0 becomes 1, while 5 stays 5.
          if (m.streak < 2) m.streak = 1;
          result.toUpdate.push_back(m);
        }
      }
    }
    // An unchanged habit leaves the flag alone, which spares the caller a save.
    if (!(m == l)) result.changed = true;
    result.merged.push_back(std::move(m));
  }

  for (const UserHabit &s : server) {
    auto named = [&s](const UserHabit &h) { return h.templateName == s.templateName; };
    // Checking the merged list as well lets in just the first of two server rows with the same
    // template name.
    if (std::any_of(local.begin(), local.end(), named) ||
        std::any_of(result.merged.begin(), result.merged.end(), named))
      continue;
    UserHabit copy = s;
    copy.syncedWithServer = true;
    copy.fillSupplementsTakenFromCompletion();
    result.merged.push_back(std::move(copy));
    result.changed = true;
  }
  return result;
}

// Loads the user's log, pulls the server's entries and only then imports old completions, so the
// import sees what the log already has. The id is taken by value because it is used again after a
// wait.
QCoro::Task<> HabitController::syncEntryLog(QString userId) {
  const std::weak_ptr<bool> alive = alive_;
  std::vector<FriendVerificationRecord> records;
  HabitEntryLog::shared().loadForUser(userId);
  // The pull reaches back 400 days, a little over a year.
  const platform::Date start = platform::Calendar::addingDays(platform::Date::now(), -400);
  co_await HabitEntryLog::shared().pull(dayKeyString(start));
  records = co_await HabitSeams::installed().fetchVerificationRecords(userId);
  // Both waits may outlast the controller, and entryTargetsByHabit reads its members.
  if (!alive.expired())
    HabitEntryLog::shared().importLegacyCompletions(HabitCompletionHistory::shared().completionKeys(records),
                                                    entryTargetsByHabit());
}

}  // namespace vantry
