// The row of round goal icons under the day's dial: the awake time and the
// sleep schedule of the sleep goal, the filter's share of the day, and every
// other habit; each opens a page about that goal on that day, and carries a
// tick when the day met it.
#pragma once

#include "Habits/FriendVerificationRecord.h"
#include "Filter/FilterDeviceShareStatus.h"
#include "Filter/FilterStatusEvent.h"
#include "Habits/UserHabit.h"

#include "filter-model/src/FilterRemoteTrafficBlock.h"
#include "filter-model/src/FilterTrafficBlock.h"
#include "platform/core/Date.h"
#include "platform/ui/Color.h"
#include "platform/ui/View.h"

#include <optional>
#include <utility>
#include <vector>

namespace vantry {

struct DayGoalsRow : ui::Component<DayGoalsRow> {
  platform::Date day;
  std::vector<FriendVerificationRecord> records;
  std::vector<FilterStatusEvent> statusEvents;
  std::vector<FilterDeviceShareStatus> deviceStatuses;
  std::vector<FilterTrafficBlock> localBlocks;  // this computer's blocks touching the day
  std::vector<UserHabit> habits;                // the controller's, in its order
  std::optional<UserHabit> sleepHabit;
  bool sleepGoalMet = false;

  // Habits with icons of their own (no bed/wake window), then the filter habit in sage.
  static std::vector<std::pair<UserHabit, ui::Color>> goalHabits(const std::vector<UserHabit> &habits);
  static std::optional<UserHabit> techUseHabit(const std::vector<UserHabit> &habits);
  // The habit's records on the day; ids compare without regard to case.
  static std::vector<FriendVerificationRecord> habitRecordsOnDay(const UserHabit &habit,
                                                                const std::vector<FriendVerificationRecord> &records,
                                                                platform::Date day);
  static bool isHabitVerifiedOnDay(const UserHabit &habit, const std::vector<FriendVerificationRecord> &records,
                                   platform::Date day);
  // The other devices' tallies and this computer's, one per device and start (larger counts win).
  static std::vector<FilterRemoteTrafficBlock> dayTrafficBlocks(const std::vector<FilterRemoteTrafficBlock> &remote,
                                                                const std::vector<FilterTrafficBlock> &local,
                                                                const QString &thisDeviceId);
  // Whole percent, halves away from zero.
  static int sharePercent(double coverage);

  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
