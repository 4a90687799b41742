// The local notifications that ring alarms and remind of bed and morning: one
// identifier scheme ("alarm-" + id + "-" + suffix), a plan per kind, and a
// budget of 50 pending alarm requests.
#include "AlarmManager.h"

#include "platform/core/Calendar.h"
#include "platform/system/NotificationCenter.h"

#include <algorithm>

namespace vantry {
namespace alarm_scheduling_detail {

// The budget is compared with the number of pending identifiers that start with kPrefix, and the
// reminders below use that prefix too. One morning and one bedtime reminder therefore leave 48
// places for rings.
constexpr int kBudget = 50;
const QString kPrefix = QStringLiteral("alarm-");
const QString kWakeFirst = QStringLiteral("Hey, it's time to get up. Open the app and click Dismiss.");
const QString kWakeLater = QStringLiteral("Still ringing — open the app and click Dismiss.");

// The closing dash ends the id, so a prefix search for one alarm cannot match another whose id
// text merely begins the same way. Every identifier built here starts with this, which is what
// lets removeNotifications find them all.
QString idPrefix(const QUuid &id) { return kPrefix + alarmIdText(id) + QLatin1Char('-'); }
QString alarmTitle(const Alarm &alarm) { return QStringLiteral("⏰ ") + alarm.label; }
QString threadOf(const Alarm &alarm) { return idPrefix(alarm.id) + QStringLiteral("thread"); }
QString ringBody(const Alarm &alarm, int k) {
  return k == 0 ? QStringLiteral("It's ") + alarm.timeText() + QLatin1Char('.')
                : QStringLiteral("Still ringing — click to stop.");
}

// The first moment strictly after now at the alarm's hour and minute (and weekday).
std::optional<platform::Date> nextOccurrence(const Alarm &alarm, std::optional<int> weekday = std::nullopt) {
  // Only clock fields are set, and the weekday when given, so the match is not tied to a date.
  // Second 0 puts the first ring exactly on the minute; the follow-up rings are counted from
  // there.
  platform::NotificationDateComponents c;
  c.hour = alarm.hour;
  c.minute = alarm.minute;
  c.second = 0;
  c.weekday = weekday;
  return platform::NotificationTrigger::matching(c).nextFireDate(platform::Date::now());
}

// With every field from year to second filled in, a trigger built from the result fits a single
// moment instead of coming round each day.
platform::NotificationDateComponents fullComponents(platform::Date moment) {
  const platform::DateComponents d = platform::Calendar::components(moment);
  platform::NotificationDateComponents c;
  c.year = d.year;
  c.month = d.month;
  c.day = d.day;
  c.hour = d.hour;
  c.minute = d.minute;
  c.second = d.second;
  return c;
}

}  // namespace alarm_scheduling_detail

using namespace alarm_scheduling_detail;

void AlarmManager::add(const QString &identifier, const QString &title, const QString &body, const QString &category,
                       const QString &thread, const platform::NotificationTrigger &trigger) {
  platform::NotificationRequest request;
  request.identifier = identifier;
  request.content.title = title;
  request.content.body = body;
  request.content.categoryIdentifier = category;
  request.content.threadIdentifier = thread;
  request.trigger = trigger;
  // The outcome arrives through a callback that uses this manager, so the manager has to outlive
  // the request. A failure lands in lastError, where a later failure overwrites it.
  platform::NotificationCenter::current().add(request, [this, identifier](bool added) {
    if (!added) recordSchedulingError(QStringLiteral("The notification %1 could not be scheduled.").arg(identifier));
  });
}

// Matching on the alarm's prefix takes in its once, weekly, wake, insist and snooze requests
// alike, without knowing how many were planned. Pending requests go first, then the ones already
// shown. The completion, if given, runs before this method returns, after both removals were asked
// for.
void AlarmManager::removeNotifications(const QUuid &id, const std::function<void()> &completion) {
  platform::NotificationCenter &center = platform::NotificationCenter::current();
  const QString prefix = idPrefix(id);
  QStringList pending;
  for (const auto &r : center.pendingNotificationRequests())
    if (r.identifier.startsWith(prefix)) pending << r.identifier;
  center.removePendingNotificationRequests(pending);
  QStringList delivered;
  for (const auto &d : center.deliveredNotifications())
    if (d.request.identifier.startsWith(prefix)) delivered << d.request.identifier;
  center.removeDeliveredNotifications(delivered);
  if (completion) completion();
}

// Counts requests of all alarms together, including snoozes, insist requests and the two
// reminders, because they share kPrefix.
int AlarmManager::countPendingAlarmRequests() const {
  const auto pending = platform::NotificationCenter::current().pendingNotificationRequests();
  return int(std::count_if(pending.begin(), pending.end(),
                           [](const platform::NotificationRequest &r) { return r.identifier.startsWith(kPrefix); }));
}

void AlarmManager::scheduleAlarm(const Alarm &alarm) {
  if (!alarm.isEnabled) return;
  // The wake alarm has its own denser plan and category, and its repeatWeekdays are not read on
  // this path.
  if (alarm.id == wakeAlarmID) {
    planWakeRequests(alarm);
    return;
  }
  // Six rings are planned per weekday, or six in all for a one-time alarm: three weekdays need 18,
  // all seven need 42. The 6 must agree with the loops in addOnceRequests and addWeeklyRequests,
  // or the budget check counts wrongly.
  const int need = alarm.repeatWeekdays.empty() ? 6 : 6 * int(alarm.repeatWeekdays.size());
  addAlarmRequests(countPendingAlarmRequests(), need, alarm);
}

void AlarmManager::addAlarmRequests(int count, int need, const Alarm &alarm) {
  // An alarm is planned whole or not at all. With 44 pending a one-time alarm still fits (44 + 6 =
  // 50); with 45 it is refused and nothing is added.
  if (count + need > kBudget) {
    reportTooManyAlarms();
    return;
  }
  // Cleared before adding, so that an error reported by one of the adds below is not wiped out.
  clearLastError();
  if (alarm.repeatWeekdays.empty()) addOnceRequests(alarm);
  for (int weekday : alarm.repeatWeekdays) addWeeklyRequests(alarm, weekday);
}

void AlarmManager::addWeeklyRequests(const Alarm &alarm, int weekday) {
  const auto next = nextOccurrence(alarm, weekday);
  if (!next) return;
  for (int k = 0; k < 6; ++k) {
    // The offsets run from 0 to 25 seconds, so an alarm at 07:00 rings at 07:00:00, 07:00:05 and
    // on to 07:00:25. Year, month and day stay unset and the trigger repeats, which brings the
    // same six rings back each week.
    const platform::DateComponents d = platform::Calendar::components(next->addingTimeInterval(5.0 * k));
    platform::NotificationDateComponents c;
    c.weekday = d.weekday;
    c.hour = d.hour;
    c.minute = d.minute;
    c.second = d.second;
    // The weekday is part of the suffix, so the rings of different weekdays keep distinct
    // identifiers, such as wd2-0 and wd3-0.
    add(idPrefix(alarm.id) + QStringLiteral("wd%1-%2").arg(weekday).arg(k), alarmTitle(alarm), ringBody(alarm, k),
        QStringLiteral("ALARM_RING"), threadOf(alarm), platform::NotificationTrigger::matching(c, true));
  }
}

void AlarmManager::addOnceRequests(const Alarm &alarm) {
  const auto next = nextOccurrence(alarm);
  if (!next) return;
  for (int k = 0; k < 6; ++k) {
    // The full date and the non-repeating trigger make these rings fire once, unlike the weekly
    // ones.
    add(idPrefix(alarm.id) + QStringLiteral("once-%1").arg(k), alarmTitle(alarm), ringBody(alarm, k),
        QStringLiteral("ALARM_RING"), threadOf(alarm),
        platform::NotificationTrigger::matching(fullComponents(next->addingTimeInterval(5.0 * k))));
  }
}

void AlarmManager::scheduleWakeAlarm() {
  if (const auto wake = wakeAlarm(); wake && wake->isEnabled) scheduleAlarm(*wake);
}

void AlarmManager::planWakeRequests(const Alarm &alarm) {
  if (!alarm.isEnabled) return;
  const auto next = nextOccurrence(alarm);
  if (!next) return;
  // The moments are worked out before the budget check, since their number is what the plan needs.
  addWakeRequests(countPendingAlarmRequests(), dateSeries(*next, 40, 2), alarm);
}

void AlarmManager::addWakeRequests(int count, const std::vector<platform::Date> &moments, const Alarm &alarm) {
  // Same all-or-nothing rule as addAlarmRequests: a plan of 40 moments fits only while at most 10
  // requests are pending.
  if (count + int(moments.size()) > kBudget) {
    reportTooManyAlarms();
    return;
  }
  clearLastError();
  for (size_t i = 0; i < moments.size(); ++i) {
    add(idPrefix(alarm.id) + QStringLiteral("next-%1").arg(i), alarmTitle(alarm), i == 0 ? kWakeFirst : kWakeLater,
        QStringLiteral("ALARM_WAKE"), threadOf(alarm), platform::NotificationTrigger::matching(fullComponents(moments[i])));
  }
}

void AlarmManager::addInsistRequests(const Alarm &alarm) {
  // Does nothing unless this very alarm is ringing now, so a call that comes after it stopped, or
  // for another alarm, adds no requests.
  if (!ringingAlarm.get() || ringingAlarm.get()->id != alarm.id) return;
  for (int n = 0; n < 40; ++n) {
    // Delays count from the moment of the call: 2 seconds for n = 0, 4 for the next, 80 for the
    // last. These requests are added without a budget check, yet count towards it while pending.
    add(idPrefix(alarm.id) + QStringLiteral("insist-%1").arg(n), alarmTitle(alarm), n == 0 ? kWakeFirst : kWakeLater,
        QStringLiteral("ALARM_WAKE"), threadOf(alarm),
        platform::NotificationTrigger::afterInterval(std::max(0.1, 2.0 * (n + 1))));
  }
}

void AlarmManager::addSnoozeRequests(const Alarm &alarm) {
  for (int k = 0; k < 6; ++k) {
    // The first ring comes after 540 seconds, which is nine minutes, and the sixth after 565.
    add(idPrefix(alarm.id) + QStringLiteral("snooze-%1").arg(k), alarmTitle(alarm), ringBody(alarm, k),
        QStringLiteral("ALARM_RING"), threadOf(alarm), platform::NotificationTrigger::afterInterval(540.0 + 5 * k));
  }
}

void AlarmManager::addMorningReminderRequest(std::optional<std::pair<int, int>> time) {
  if (!time) return;
  // One fixed identifier and a repeating trigger serve every morning. holdsMorningReminderRequest
  // rebuilds both to compare, so a change to either must be made there too.
  add(idPrefix(morningReminderID) + QStringLiteral("morning"), QStringLiteral("☀️ Good morning"),
      QStringLiteral("Hey, it's time to get up."), QString(), QString(),
      platform::NotificationTrigger::atCalendar(time->first, time->second, std::nullopt, true));
}

bool AlarmManager::holdsMorningReminderRequest(std::pair<int, int> time) const {
  const QString id = idPrefix(morningReminderID) + QStringLiteral("morning");
  for (const auto &r : platform::NotificationCenter::current().pendingNotificationRequests())
    if (r.identifier == id)
      return r.trigger == platform::NotificationTrigger::atCalendar(time.first, time.second, std::nullopt, true);
  return false;
}

void AlarmManager::addBedtimeReminderRequest() {
  const SleepSchedule &s = sleepSchedule.get();
  if (!s.isEnabled) return;
  // Fires daily at bed time, but its text names the wake time as it was when the request was
  // added. A changed wake time shows only after adding it again.
  add(idPrefix(bedtimeReminderID) + QStringLiteral("bedtime"), QStringLiteral("🌙 Bedtime"),
      QStringLiteral("Time to wind down — head to bed to wake up refreshed at ") + timeText(s.wakeHour, s.wakeMinute) +
          QLatin1Char('.'),
      QString(), QString(), platform::NotificationTrigger::atCalendar(s.bedHour, s.bedMinute, std::nullopt, true));
}

void AlarmManager::reportTooManyAlarms() { lastError.setIfChanged(QString::fromUtf8(kTooManyAlarms)); }
void AlarmManager::clearLastError() { lastError.setIfChanged(std::nullopt); }
void AlarmManager::recordSchedulingError(const QString &message) { lastError.setIfChanged(message); }

}  // namespace vantry
