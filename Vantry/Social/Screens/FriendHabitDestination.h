// What a friend's habit icon on the Friends page opens: the friend's filter
// page for tech use, their sleep page for sleep, otherwise the read-only page
// of the habit with their recordings; nothing when the habit is not theirs.
#pragma once

#include "Social/FriendHabit.h"
#include "Filter/FilterDeviceShareStatus.h"
#include "Filter/FilterStatusEvent.h"
#include "Habits/DayReport.h"
#include "Social/HabitPeriodScore.h"

#include "platform/ui/View.h"

#include <optional>
#include <vector>

namespace vantry {

// What the friend's card computed for its destinations.
struct FriendCardData {
  QString name;
  QString userId;
  std::vector<FriendHabit> habits;
  std::vector<DayReport> reports;
  std::vector<FilterDeviceShareStatus> devices;
  std::vector<FilterStatusEvent> history;
};

std::optional<ui::View> friendHabitDestination(const HabitPeriodScore &score, const FriendCardData &card);

}  // namespace vantry
