#include "AlarmManager.h"

#include "platform/core/Log.h"

#include <memory>

namespace vantry {
namespace alarm_manager_detail {
std::unique_ptr<AlarmManager> &sharedSlot() {
  static std::unique_ptr<AlarmManager> slot;
  return slot;
}
}  // namespace alarm_manager_detail

AlarmManager::AlarmManager() = default;

AlarmManager &AlarmManager::shared() {
  auto &slot = alarm_manager_detail::sharedSlot();
  if (!slot) slot = std::make_unique<AlarmManager>();
  return *slot;
}

void AlarmManager::resetSharedForTesting() { alarm_manager_detail::sharedSlot().reset(); }

void AlarmManager::applyHabitSleepTimes(const std::optional<QString> &bedtime,
                                        const std::optional<QString> &wakeTime) {
  if (bedtime && wakeTime) habitSleepTimes.set(SleepTimes{*bedtime, *wakeTime});
  else habitSleepTimes.set(std::nullopt);
  // Moving the sleep schedule to these times: the sleep-and-alarms subsystem.
  platform::notBuiltYet("AlarmManager::applyHabitSleepTimes");
  refreshMorningReminder();
}

void AlarmManager::refreshMorningReminder() {
  // Plans or removes the morning reminder for habitSleepTimes' wake time.
  platform::notBuiltYet("AlarmManager::refreshMorningReminder");
}

}  // namespace vantry
