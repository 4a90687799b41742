// One day of one person on a 24-hour ring dial: the sleep goal as a band
// around the clock, the spans in which the person was awake and active, the
// current time and, for hosts that ask for it, a row of the day's goals. The
// person is the user (the app's own activity evidence) or a friend (a
// published day); while the host edits the sleep goal, two handles move its
// edges.
#pragma once

#include "Habits/FriendVerificationRecord.h"
#include "Filter/FilterDeviceShareStatus.h"
#include "Filter/FilterStatusEvent.h"
#include "Habits/UserHabit.h"
#include "Social/AwakeDay.h"
#include "Habits/DayReport.h"

#include "filter-model/src/DeviceDayRow.h"
#include "filter-model/src/FilterTrafficBlock.h"
#include "platform/core/Date.h"
#include "platform/ui/State.h"
#include "platform/ui/View.h"

#include <functional>
#include <optional>
#include <vector>

namespace vantry {

class VerificationController;

struct HabitRingsDayView : ui::Component<HabitRingsDayView> {
  using GoalTap = DialGoalTap;
  struct Night {
    platform::Date asleep;
    platform::Date woke;
  };

  platform::Date day;  // any instant of the day shown
  std::vector<FriendVerificationRecord> records;
  std::vector<FilterStatusEvent> statusEvents;
  std::vector<FilterDeviceShareStatus> deviceStatuses;
  bool showsPageChrome = false;  // the goals row; hides the curved "Sleep Goal" label
  double dialEdgeInset = 12;
  std::function<void(GoalTap)> onGoalTapped;
  // Present (non-empty) while the host edits the sleep goal.
  ui::Binding<SleepGoalEdit> editGoal;
  std::optional<UserHabit> sleepHabitOverride;  // a friend's sleep habit
  bool usesPublishedActivity = false;          // a friend's day: the user's own evidence is not read
  std::optional<Night> publishedNight;         // travel with the view for its host
  std::vector<DayNap> publishedNaps;
  std::optional<std::vector<DeviceDayRow>> friendDeviceDays;

  // The override, else the first of the habits with a bed/wake window that is
  // not the filter habit.
  std::optional<UserHabit> sleepHabit(const std::vector<UserHabit> &habits) const;
  // Absent exactly when there is no sleep habit.
  std::optional<AwakeDay> awakeDay(const std::vector<UserHabit> &habits, VerificationController &activity) const;
  // The fifteen-minute blocks that overlap the day, in stored order.
  static std::vector<FilterTrafficBlock> blocksTouchingDay(const std::vector<FilterTrafficBlock> &blocks,
                                                           platform::Date day);

  // The goals row under the dial (showsPageChrome). Its icons open pages of the
  // day screens above this one, so they hand it in at start-up (the shell's
  // installScreenSeams); until then the dial shows no row and logs the fault.
  struct GoalsRow {
    const HabitRingsDayView &dial;
    const std::vector<FilterTrafficBlock> &localBlocks;  // this computer's blocks touching the day
    const std::vector<UserHabit> &habits;                // the controller's, in its order
    const std::optional<UserHabit> &sleepHabit;
    bool sleepGoalMet = false;
  };
  static void installGoalsRow(std::function<ui::View(const GoalsRow &)> make);

  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
