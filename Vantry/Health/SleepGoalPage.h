// The sleep habit's goal page. So far only the fields the habit detail page
// sets: the page comes with sleep and alarms.
#pragma once

#include "Habits/UserHabit.h"

#include "Social/DayReport.h"

#include "platform/ui/View.h"

#include <QString>

#include <optional>
#include <vector>

namespace vantry {

struct SleepGoalPage : ui::Component<SleepGoalPage> {
  UserHabit habit;
  std::optional<QString> ownerId;
  std::vector<DayReport> publishedReports;

  ui::View body() const;
};

}  // namespace vantry
