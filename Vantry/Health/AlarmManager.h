// The alarm clock and the sleep schedule: the stored alarms, the wake alarm
// derived from the schedule, the bedtime and morning reminders, the alarm
// ringing in the app, and the local notifications that ring them while the
// app is not in front. Main thread only.
#pragma once

#include "Health/Alarm.h"

#include "platform/core/Date.h"
#include "platform/core/Observable.h"

#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace platform {
struct DeliveredNotification;
struct NotificationPresentation;
struct NotificationResponse;
struct NotificationTrigger;
}  // namespace platform

namespace vantry {

class AlarmManager : public platform::ObservableObject {
 public:
  struct SleepTimes {
    QString bedtime;
    QString wakeTime;
    bool operator==(const SleepTimes &) const = default;
  };

  static const QUuid wakeAlarmID;
  static const QUuid bedtimeReminderID;
  static const QUuid morningReminderID;
  static constexpr const char *kTooManyAlarms =
      "Too many alarms scheduled to add more reliably. Remove an alarm or a repeat day.";
  // Where an unreadable stored list is kept before the list is written again.
  static constexpr const char *kUnreadableItemsKey = "alarms.items.unreadable";

  static AlarmManager &shared();
  static void resetSharedForTesting();
  AlarmManager();
  ~AlarmManager();

  // Every alarm in time-of-day order; after start it holds the wake alarm.
  platform::Published<std::vector<Alarm>> alarms{this};
  platform::Published<SleepSchedule> sleepSchedule{this};
  platform::Published<std::optional<platform::Date>> wakeDismissedOccurrence{this};
  platform::Published<std::optional<Alarm>> ringingAlarm{this};
  // The sleep habit's times as the habit writes them; never stored. Every assignment notifies.
  platform::Published<std::optional<SleepTimes>> habitSleepTimes{this};
  platform::Published<bool> morningReminderEnabled{this, true};
  platform::Published<std::optional<QString>> scheduledMorningReminder{this};
  platform::Published<std::optional<QString>> lastError{this};

  // Records.
  static QString timeText(int hour, int minute);
  static std::optional<std::pair<int, int>> parseClockTime(const QString &text);
  static std::vector<platform::Date> dateSeries(platform::Date start, int count, int stepSeconds);
  static void sortAlarms(std::vector<Alarm> &list);

  // The habit controller's sleep times; moves the schedule's clock times.
  void applyHabitSleepTimes(const std::optional<QString> &bedtime, const std::optional<QString> &wakeTime);
  void setSleepSchedule(const SleepSchedule &schedule);
  void refreshMorningReminder();
  void setAlarmEnabled(const QUuid &id, bool enabled);
  // The control for the stored morning-reminder switch.
  void setMorningReminderEnabled(bool enabled);

  // Planning.
  void removeNotifications(const QUuid &id, const std::function<void()> &completion = {});
  void scheduleAlarm(const Alarm &alarm);
  void scheduleWakeAlarm();
  void addInsistRequests(const Alarm &alarm);
  void addSnoozeRequests(const Alarm &alarm);
  void addMorningReminderRequest(std::optional<std::pair<int, int>> time);
  // Whether the centre already holds the morning reminder for that time (from an earlier run).
  bool holdsMorningReminderRequest(std::pair<int, int> time) const;
  void addBedtimeReminderRequest();
  int countPendingAlarmRequests() const;

  // Ringing.
  std::optional<platform::Date> latestWakeOccurrence() const;
  void checkWakeAlarm();
  void startRinging(const Alarm &alarm);
  void rearmInsistRequests();
  void dismissRinging();
  void willPresentAlarm(const platform::DeliveredNotification &notification,
                        std::function<void(platform::NotificationPresentation)> completion);
  void didReceiveAlarm(const platform::NotificationResponse &response, std::function<void()> completion);
  // The alarm id a notification identifier names, if it names one.
  static std::optional<QUuid> alarmID(const QString &identifier);

 private:
  void load();
  void syncWakeAlarm();
  void saveAlarms();
  void saveSleepSchedule();
  void saveWakeDismissedOccurrence();
  void handleClockChange();
  std::optional<Alarm> wakeAlarm() const;
  std::optional<Alarm> alarmWithID(const QUuid &id) const;
  bool wakeOccurrenceRings(platform::Date occurrence) const;
  void addAlarmRequests(int count, int need, const Alarm &alarm);
  void addWeeklyRequests(const Alarm &alarm, int weekday);
  void addOnceRequests(const Alarm &alarm);
  void planWakeRequests(const Alarm &alarm);
  void addWakeRequests(int count, const std::vector<platform::Date> &moments, const Alarm &alarm);
  void reportTooManyAlarms();
  void clearLastError();
  void recordSchedulingError(const QString &message);
  void add(const QString &identifier, const QString &title, const QString &body, const QString &category,
           const QString &thread, const platform::NotificationTrigger &trigger);
  void replanAfterDismissal(const Alarm &alarm);
  void stopAlarm(const QUuid &id);
  void snoozeAlarm(const QUuid &id);

  int timeNoticesToken_ = 0;
};

}  // namespace vantry
