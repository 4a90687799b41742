#include "SessionSubscribers.h"

#include "Filter/FilterUptimeService.h"
#include "Filter/NetworkFilterController.h"
#include "Habits/DelayWaiverService.h"
#include "Habits/HabitCompletionHistory.h"
#include "Habits/HabitController.h"
#include "Habits/HabitEntryLog.h"
#include "Habits/HabitSeams.h"
#include "Health/AlarmManager.h"
#include "Health/LastNightSleep.h"
#include "Health/LocationAccessGate.h"
#include "Health/VerificationController.h"
#include "Account/AuthManager.h"
#include "Kit/SessionEvents.h"
#include "Planning/TutorialController.h"
#include "Social/DayReportStore.h"
#include "Social/FeedbackService.h"
#include "Social/HabitWidgetItems.h"
#include "Social/PokeService.h"
#include "Social/SharingService.h"

#include "platform/core/Async.h"

namespace vantry {
namespace {
QCoro::Task<> pushUnsentCompletionDays() {
  if (HabitCompletionHistory::shared().hasUnsentDays()) co_await HabitCompletionHistory::shared().syncWithServer();
}
}  // namespace

void installSessionSubscribers() {
  SessionEvents::Subscribers s;

  // Before a sign-out the screens start: what was not sent yet goes first;
  // what still does not get across stays on disk as the user's outbox.
  s.beforeSignOut = {
      {QStringLiteral("habit entries"), [] { return HabitEntryLog::shared().pushUnsent(); }},
      {QStringLiteral("habits"), [] { return HabitController::shared().pushBeforeSignOut(); }},
      {QStringLiteral("completion days"), [] { return pushUnsentCompletionDays(); }},
  };

  // Sign-out, after the session's own keys are gone. The stores on disk drop
  // only the user who left; with nobody signed in there is no one to drop.
  s.signedOut = {
      {QStringLiteral("habit controller"),
       [](const std::optional<QString> &old) { HabitController::shared().resetForSignOut(old); }},
      {QStringLiteral("feedback"), [](const std::optional<QString> &) { FeedbackService::shared().reset(); }},
      {QStringLiteral("delay waivers"),
       [](const std::optional<QString> &) { DelayWaiverService::shared().resetForSignOut(); }},
      {QStringLiteral("pokes"), [](const std::optional<QString> &) { PokeService::shared().resetForSignOut(); }},
      {QStringLiteral("completion history"),
       [](const std::optional<QString> &old) {
         if (old) HabitCompletionHistory::shared().removeStoredUser(*old);
       }},
      {QStringLiteral("entry log"),
       [](const std::optional<QString> &old) {
         if (old) HabitEntryLog::shared().removeStoredUser(*old);
       }},
      {QStringLiteral("day reports"),
       [](const std::optional<QString> &old) {
         if (old) DayReportStore::shared().forgetUser(*old);
       }},
      {QStringLiteral("filter lists"),
       [](const std::optional<QString> &) { NetworkFilterController::shared().clearSavedLists(); }},
      // Turning the filter off runs on; sign-out does not wait for it.
      {QStringLiteral("filter off"),
       [](const std::optional<QString> &) { platform::detach(NetworkFilterController::shared().disable()); }},
  };

  // A session stored: both habit steps read the user id the session has just written.
  s.signedIn = {
      {QStringLiteral("habit controller"),
       [](const QString &) {
         HabitController::shared().mergeGuestHabits();
         HabitController::shared().loadHabits();
       }},
      {QStringLiteral("filter device"),
       [](const QString &) { platform::detach(FilterUptimeService::shared().registerDevice(std::nullopt)); }},
  };

  SessionEvents::shared().install(std::move(s));

  installModelSeams();
}

void installModelSeams() {
  // The session reads its profile (the developer flag) through the table client.
  AuthManager::installTableReader([](QString table, QueryItems query) {
    return SharingService::shared().get(std::move(table), std::move(query));
  });
  // A new habit starts the tutorial's lessons for it.
  HabitController::installHabitAddedHook(
      [](const UserHabit &habit) { TutorialController::shared().startHabitLessons(habit); });
  // What the habit model and the verification queue ask of the groups above them.
  HabitSeams seams;
  seams.get = [](QString path, QueryItems query) {
    return SharingService::shared().get(std::move(path), std::move(query));
  };
  seams.post = [](QString path, QByteArray body, std::optional<QString> prefer) {
    return SharingService::shared().post(std::move(path), std::move(body), std::move(prefer));
  };
  seams.patch = [](QString path, QueryItems query, QByteArray body) {
    return SharingService::shared().patch(std::move(path), std::move(query), std::move(body));
  };
  seams.remove = [](QString path, QueryItems query) {
    return SharingService::shared().remove(std::move(path), std::move(query));
  };
  seams.fetchVerificationRecords = [](QString userId) {
    return SharingService::shared().fetchVerificationRecords(std::move(userId));
  };
  seams.uploadVerificationRows = [](std::vector<VerificationDayRow> rows) {
    return SharingService::shared().uploadVerificationRows(std::move(rows));
  };
  seams.deleteVerificationRecords = [](QString recordId) {
    return SharingService::shared().deleteVerificationRecords(std::move(recordId));
  };
  seams.fetchDayReports = [](QString userId, std::optional<QString> earliestDay) {
    return SharingService::shared().fetchDayReports(std::move(userId), std::move(earliestDay));
  };
  seams.friendName = [](const QString &userId, const std::optional<QString> &me) -> std::optional<QString> {
    for (const Friend &f : SharingService::shared().friends.get()) {
      const QString &other = (me && *me == f.userId) ? f.friendId : f.userId;
      if (other == userId) return f.displayName(me);
    }
    return std::nullopt;
  };
  seams.publishDayReports = [] { return DayReportStore::shared().publishNow(); };
  seams.lastNightSleep = [](const QString &bed, const QString &wake) { return lastNightSleep(bed, wake); };
  seams.applySleepTimes = [](std::optional<QString> bed, std::optional<QString> wake) {
    AlarmManager::shared().applyHabitSleepTimes(bed, wake);
  };
  seams.clearSleepTimes = [] {
    AlarmManager::shared().habitSleepTimes.set(std::nullopt);
    AlarmManager::shared().refreshMorningReminder();
  };
  seams.syncLocationAccess = [](bool signedIn, const std::vector<UserHabit> &habits) {
    syncLocationAccessAllowed(signedIn, habits);
  };
  seams.motionAccessTurnedOn = [] { VerificationController::shared(); };
  seams.widgetItems = [](const std::vector<UserHabit> &habits, platform::Date now) {
    return buildWidgetItems(habits, now);
  };
  HabitSeams::install(std::move(seams));
}

}  // namespace vantry
