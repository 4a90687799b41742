// The alarm clock and the sleep schedule. So far only what the habit
// controller hands it exists: the sleep habit's bed and wake times.
#pragma once

#include "platform/core/Observable.h"

#include <QString>

#include <optional>
#include <utility>

namespace vantry {

class AlarmManager : public platform::ObservableObject {
 public:
  struct SleepTimes {
    QString bedtime;
    QString wakeTime;
    bool operator==(const SleepTimes &) const = default;
  };

  static AlarmManager &shared();
  static void resetSharedForTesting();
  AlarmManager();

  // The sleep habit's times as the habit writes them; never stored. Every assignment notifies.
  platform::Published<std::optional<SleepTimes>> habitSleepTimes{this};

  // Takes the habit's times; moving the schedule and the alarms to them comes
  // with the sleep-and-alarms subsystem.
  void applyHabitSleepTimes(const std::optional<QString> &bedtime, const std::optional<QString> &wakeTime);
  // Re-plans the morning reminder from the settings and habitSleepTimes.
  void refreshMorningReminder();
};

}  // namespace vantry
