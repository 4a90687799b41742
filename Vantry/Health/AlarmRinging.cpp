// When an alarm rings in the app: the wake alarm's two-hour window after the
// wake time and the occurrence already dismissed, the insist burst that
// replaces an alarm's requests while it rings, dismissal, and the answers to
// the alarm notifications (presentation in front, snooze and stop).
#include "AlarmManager.h"

#include "platform/core/Calendar.h"
#include "platform/system/NotificationCenter.h"

namespace vantry {
namespace alarm_ringing_detail {

constexpr double kRingWindowSeconds = 7200;

bool sameMinute(platform::Date a, platform::Date b) {
  const platform::DateComponents x = platform::Calendar::components(a);
  const platform::DateComponents y = platform::Calendar::components(b);
  return std::tie(x.year, x.month, x.day, x.hour, x.minute) == std::tie(y.year, y.month, y.day, y.hour, y.minute);
}

}  // namespace alarm_ringing_detail

using namespace alarm_ringing_detail;

std::optional<platform::Date> AlarmManager::latestWakeOccurrence() const {
  const platform::Date now = platform::Date::now();
  const platform::DateComponents today = platform::Calendar::components(now);
  const SleepSchedule &s = sleepSchedule.get();
  const auto occurrence = platform::Calendar::date(today.year, today.month, today.day, s.wakeHour, s.wakeMinute, 0);
  if (!occurrence) return std::nullopt;
  if (*occurrence > now) return platform::Calendar::addingDays(*occurrence, -1);
  return occurrence;
}

// Steps 2 and 3 of the ringing test: inside the window and not the dismissed one.
bool AlarmManager::wakeOccurrenceRings(platform::Date occurrence) const {
  const double back = platform::Date::now().timeIntervalSince(occurrence);
  if (back < 0 || back > kRingWindowSeconds) return false;
  const auto &dismissed = wakeDismissedOccurrence.get();
  return !dismissed || !sameMinute(*dismissed, occurrence);
}

void AlarmManager::checkWakeAlarm() {
  const auto wake = wakeAlarm();
  if (wake && wake->isEnabled) {
    if (!sleepSchedule.get().isEnabled) return;
    const auto occurrence = latestWakeOccurrence();
    if (occurrence && wakeOccurrenceRings(*occurrence)) startRinging(*wake);
    return;
  }
  if (ringingAlarm.get() && ringingAlarm.get()->id == wakeAlarmID) ringingAlarm.setIfChanged(std::nullopt);
}

void AlarmManager::startRinging(const Alarm &alarm) {
  const std::optional<QUuid> before = ringingAlarm.get() ? std::optional(ringingAlarm.get()->id) : std::nullopt;
  ringingAlarm.setIfChanged(alarm);
  if (before == alarm.id) return;
  removeNotifications(alarm.id, [this, alarm] { addInsistRequests(alarm); });
}

void AlarmManager::rearmInsistRequests() {
  const auto ringing = ringingAlarm.get();
  if (!ringing || ringing->id != wakeAlarmID) return;
  removeNotifications(ringing->id, [this, ringing] { addInsistRequests(*ringing); });
}

void AlarmManager::dismissRinging() {
  const auto ringing = ringingAlarm.get();
  if (!ringing) return;
  ringingAlarm.setIfChanged(std::nullopt);
  if (ringing->id == wakeAlarmID) {
    if (const auto occurrence = latestWakeOccurrence()) {
      wakeDismissedOccurrence.setIfChanged(*occurrence);
      saveWakeDismissedOccurrence();
    }
  }
  removeNotifications(ringing->id, [this, ringing] { replanAfterDismissal(*ringing); });
}

void AlarmManager::replanAfterDismissal(const Alarm &alarm) {
  if (alarm.id == wakeAlarmID) {
    // The stored wake alarm, which follows the schedule.
    if (const auto wake = wakeAlarm(); wake && sleepSchedule.get().isEnabled) scheduleAlarm(*wake);
  } else if (!alarm.repeatWeekdays.empty()) {
    scheduleAlarm(alarm);
  } else {
    setAlarmEnabled(alarm.id, false);
  }
}

std::optional<QUuid> AlarmManager::alarmID(const QString &identifier) {
  if (!identifier.startsWith(QLatin1String("alarm-"))) return std::nullopt;
  const QStringList pieces = identifier.mid(6).split(QLatin1Char('-'), Qt::SkipEmptyParts);
  if (pieces.size() < 5) return std::nullopt;
  const QUuid id = QUuid::fromString(pieces.mid(0, 5).join(QLatin1Char('-')));
  if (id.isNull()) return std::nullopt;
  return id;
}

void AlarmManager::willPresentAlarm(const platform::DeliveredNotification &notification,
                                    std::function<void(platform::NotificationPresentation)> completion) {
  const auto id = alarmID(notification.request.identifier);
  if (id == wakeAlarmID) {
    if (const auto wake = wakeAlarm()) {
      startRinging(*wake);
      // The wake overlay shows it instead of a popup.
      completion(platform::NotificationPresentation{false, false, true});
      return;
    }
  }
  completion(platform::NotificationPresentation::bannerListSound());
}

void AlarmManager::didReceiveAlarm(const platform::NotificationResponse &response, std::function<void()> completion) {
  const auto id = alarmID(response.notification.request.identifier);
  if (!id || *id == bedtimeReminderID || *id == morningReminderID) {
    completion();
    return;
  }
  if (*id == wakeAlarmID) {
    // A response never ends the wake alarm's ringing.
    if (const auto wake = wakeAlarm()) startRinging(*wake);
    completion();
    return;
  }
  const QUuid alarm = *id;
  if (response.actionIdentifier == QLatin1String("ALARM_SNOOZE")) {
    removeNotifications(alarm, [this, alarm, completion] {
      snoozeAlarm(alarm);
      completion();
    });
  } else {
    removeNotifications(alarm, [this, alarm, completion] {
      stopAlarm(alarm);
      completion();
    });
  }
}

void AlarmManager::stopAlarm(const QUuid &id) {
  const auto alarm = alarmWithID(id);
  if (!alarm) return;
  if (!alarm->repeatWeekdays.empty()) scheduleAlarm(*alarm);
  else setAlarmEnabled(id, false);
}

void AlarmManager::snoozeAlarm(const QUuid &id) {
  const auto alarm = alarmWithID(id);
  if (!alarm) return;
  if (!alarm->repeatWeekdays.empty()) scheduleAlarm(*alarm);
  addSnoozeRequests(*alarm);
}

}  // namespace vantry
