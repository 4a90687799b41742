#include "AlarmManager.h"

#include "platform/core/Calendar.h"
#include "platform/core/Log.h"
#include "platform/core/SystemTimeNotices.h"
#include "platform/core/UserDefaults.h"
#include "platform/core/UserDefaultsDate.h"
#include "platform/system/NotificationCenter.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <memory>

namespace vantry {
namespace alarm_manager_detail {
// Never destroyed at exit: the manager outlives the time notices it observes.
std::unique_ptr<AlarmManager> &sharedSlot() {
  static auto *slot = new std::unique_ptr<AlarmManager>();
  return *slot;
}
const QString kItemsKey = QStringLiteral("alarms.items");
const QString kScheduleKey = QStringLiteral("alarms.sleepSchedule");
const QString kDismissedKey = QStringLiteral("alarms.wakeDismissedOccurrence");
const QString kMorningEnabledKey = QStringLiteral("alarms.morningReminderEnabled");
}  // namespace alarm_manager_detail

using namespace alarm_manager_detail;

const QUuid AlarmManager::wakeAlarmID{QStringLiteral("00000000-0000-0000-0000-0000000A1A1A")};
const QUuid AlarmManager::bedtimeReminderID{QStringLiteral("00000000-0000-0000-0000-0000000B1B1B")};
const QUuid AlarmManager::morningReminderID{QStringLiteral("00000000-0000-0000-0000-0000000C1C1C")};

AlarmManager &AlarmManager::shared() {
  auto &slot = sharedSlot();
  if (!slot) slot = std::make_unique<AlarmManager>();
  return *slot;
}

void AlarmManager::resetSharedForTesting() { sharedSlot().reset(); }

AlarmManager::AlarmManager() {
  const QJsonValue enabled = platform::UserDefaults::standard().value(kMorningEnabledKey);
  morningReminderEnabled.set(enabled.isBool() ? enabled.toBool() : true);
  load();
  // Snooze and Stop on the ringing notifications of ordinary alarms.
  platform::NotificationCenter::current().setNotificationCategories(
      {{QStringLiteral("ALARM_RING"),
        {{QStringLiteral("ALARM_SNOOZE"), QStringLiteral("Snooze")}, {QStringLiteral("ALARM_STOP"), QStringLiteral("Stop")}}}});
  timeNoticesToken_ = platform::SystemTimeNotices::shared().observe([this](platform::SystemTimeNotices::Kind kind) {
    if (kind != platform::SystemTimeNotices::Kind::DayChanged) handleClockChange();
  });
}

AlarmManager::~AlarmManager() { platform::SystemTimeNotices::shared().removeObserver(timeNoticesToken_); }

QString AlarmManager::timeText(int hour, int minute) {
  const platform::DateComponents today = platform::Calendar::components(platform::Date::now());
  const auto date = platform::Calendar::date(today.year, today.month, today.day, hour, minute);
  return platform::Format::shortTime(date.value_or(platform::Date::now()));
}

std::optional<std::pair<int, int>> AlarmManager::parseClockTime(const QString &text) {
  std::vector<int> numbers;
  for (const QString &piece : text.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
    // A sign and digits only; other pieces are skipped.
    int start = piece.startsWith(QLatin1Char('+')) || piece.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (piece.size() == start) continue;
    bool digits = true;
    for (int i = start; i < piece.size(); ++i) digits = digits && piece[i].isDigit() && piece[i].unicode() < 128;
    if (!digits) continue;
    bool ok = false;
    const int value = piece.toInt(&ok);
    if (ok) numbers.push_back(value);
  }
  if (numbers.size() != 2) return std::nullopt;
  if (numbers[0] < 0 || numbers[0] > 23 || numbers[1] < 0 || numbers[1] > 59) return std::nullopt;
  return std::pair{numbers[0], numbers[1]};
}

std::vector<platform::Date> AlarmManager::dateSeries(platform::Date start, int count, int stepSeconds) {
  std::vector<platform::Date> out;
  for (int i = 0; i < count; ++i) out.push_back(start.addingTimeInterval(double(i) * stepSeconds));
  return out;
}

void AlarmManager::sortAlarms(std::vector<Alarm> &list) {
  std::stable_sort(list.begin(), list.end(), [](const Alarm &a, const Alarm &b) {
    return std::pair{a.hour, a.minute} < std::pair{b.hour, b.minute};
  });
}

void AlarmManager::load() {
  platform::UserDefaults &defaults = platform::UserDefaults::standard();
  if (const auto data = defaults.data(kItemsKey)) {
    const QJsonDocument doc = QJsonDocument::fromJson(*data);
    std::vector<Alarm> list;
    bool dropped = !doc.isArray();
    for (const QJsonValue &v : doc.array()) {
      if (auto alarm = Alarm::fromJson(v)) list.push_back(*alarm);
      else dropped = true;
    }
    // The list is written again below: keep what could not be read beside it.
    if (dropped) {
      defaults.setData(QLatin1String(kUnreadableItemsKey), *data);
      platform::logWarning(QStringLiteral("stored alarms could not all be read; kept under %1")
                               .arg(QLatin1String(kUnreadableItemsKey)));
    }
    sortAlarms(list);
    alarms.setIfChanged(list);
  }
  if (const auto data = defaults.data(kScheduleKey)) {
    if (auto schedule = SleepSchedule::fromJson(QJsonDocument::fromJson(*data).object()))
      sleepSchedule.setIfChanged(*schedule);
  }
  wakeDismissedOccurrence.setIfChanged(platform::defaults::date(defaults, kDismissedKey));
  syncWakeAlarm();
}

void AlarmManager::syncWakeAlarm() {
  const SleepSchedule &s = sleepSchedule.get();
  const Alarm wake{wakeAlarmID, s.wakeHour, s.wakeMinute, QStringLiteral("Wake up"), {1, 2, 3, 4, 5, 6, 7}, s.isEnabled};
  std::vector<Alarm> list = alarms.get();
  auto it = std::find_if(list.begin(), list.end(), [](const Alarm &a) { return a.id == wakeAlarmID; });
  if (it != list.end()) *it = wake;
  else list.push_back(wake);
  sortAlarms(list);
  alarms.setIfChanged(list);
  saveAlarms();
}

void AlarmManager::saveAlarms() {
  QJsonArray list;
  for (const Alarm &a : alarms.get()) list.append(a.toJson());
  platform::UserDefaults::standard().setData(kItemsKey, QJsonDocument(list).toJson(QJsonDocument::Compact));
}

void AlarmManager::saveSleepSchedule() {
  platform::UserDefaults::standard().setData(kScheduleKey,
                                             QJsonDocument(sleepSchedule.get().toJson()).toJson(QJsonDocument::Compact));
}

void AlarmManager::saveWakeDismissedOccurrence() {
  platform::UserDefaults &defaults = platform::UserDefaults::standard();
  if (const auto &date = wakeDismissedOccurrence.get()) platform::defaults::setDate(defaults, kDismissedKey, *date);
  else defaults.remove(kDismissedKey);
}

void AlarmManager::applyHabitSleepTimes(const std::optional<QString> &bedtime,
                                        const std::optional<QString> &wakeTime) {
  if (bedtime && wakeTime) habitSleepTimes.set(SleepTimes{*bedtime, *wakeTime});
  else habitSleepTimes.set(std::nullopt);
  if (bedtime && wakeTime) {
    const auto bed = parseClockTime(*bedtime);
    const auto wake = parseClockTime(*wakeTime);
    if (bed && wake) {
      const SleepSchedule candidate{bed->first, bed->second, wake->first, wake->second, sleepSchedule.get().isEnabled};
      if (candidate != sleepSchedule.get()) setSleepSchedule(candidate);
    }
  }
  refreshMorningReminder();
}

void AlarmManager::setSleepSchedule(const SleepSchedule &schedule) {
  sleepSchedule.setIfChanged(schedule);
  saveSleepSchedule();
  syncWakeAlarm();
  bool rings = false;
  if (schedule.isEnabled) {
    const auto wake = wakeAlarm();
    const auto occurrence = latestWakeOccurrence();
    if (wake && wake->isEnabled && occurrence && wakeOccurrenceRings(*occurrence)) {
      startRinging(*wake);
      rings = true;
    }
  }
  if (!rings) {
    if (!schedule.isEnabled && ringingAlarm.get() && ringingAlarm.get()->id == wakeAlarmID)
      ringingAlarm.setIfChanged(std::nullopt);
    removeNotifications(wakeAlarmID, [this] { scheduleWakeAlarm(); });
  }
  removeNotifications(bedtimeReminderID, [this] { addBedtimeReminderRequest(); });
}

void AlarmManager::refreshMorningReminder() {
  std::optional<std::pair<int, int>> target;
  if (morningReminderEnabled.get() && !sleepSchedule.get().isEnabled && habitSleepTimes.get())
    target = parseClockTime(habitSleepTimes.get()->wakeTime);
  const std::optional<QString> text =
      target ? std::optional(QStringLiteral("%1:%2").arg(target->first).arg(target->second)) : std::nullopt;
  if (text == scheduledMorningReminder.get()) return;
  scheduledMorningReminder.setIfChanged(text);
  // The first plan of a run finds the request an earlier run made for the same
  // time: it is kept, and so is the reminder it just delivered.
  if (target && holdsMorningReminderRequest(*target)) return;
  removeNotifications(morningReminderID, [this, target] { addMorningReminderRequest(target); });
}

void AlarmManager::setMorningReminderEnabled(bool enabled) {
  platform::UserDefaults::standard().set(kMorningEnabledKey, enabled);
  if (morningReminderEnabled.setIfChanged(enabled)) refreshMorningReminder();
}

void AlarmManager::handleClockChange() {
  if (sleepSchedule.get().isEnabled && !ringingAlarm.get()) setSleepSchedule(sleepSchedule.get());
  scheduledMorningReminder.setIfChanged(std::nullopt);
  refreshMorningReminder();
}

void AlarmManager::setAlarmEnabled(const QUuid &id, bool enabled) {
  std::vector<Alarm> list = alarms.get();
  auto it = std::find_if(list.begin(), list.end(), [&id](const Alarm &a) { return a.id == id; });
  if (it == list.end()) return;
  it->isEnabled = enabled;
  alarms.setIfChanged(list);
  saveAlarms();
}

std::optional<Alarm> AlarmManager::alarmWithID(const QUuid &id) const {
  for (const Alarm &a : alarms.get())
    if (a.id == id) return a;
  return std::nullopt;
}

std::optional<Alarm> AlarmManager::wakeAlarm() const { return alarmWithID(wakeAlarmID); }

}  // namespace vantry
