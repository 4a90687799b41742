// The goal and verification settings page of one habit. So far only its
// fields: the page comes with the goal and habit pages.
#pragma once

#include "UserHabit.h"

#include "Social/DayReport.h"

#include "platform/ui/View.h"

#include <QUuid>

#include <optional>
#include <vector>

namespace vantry {

struct HabitGoalVerificationPage : ui::Component<HabitGoalVerificationPage> {
  std::optional<QUuid> habitId;
  std::optional<UserHabit> providedHabit;
  bool isReadOnly = false;
  std::vector<DayRecording> publishedRecordings;
  std::optional<qint64> publishedWaterMilliliters;

  ui::View body() const;
};

}  // namespace vantry
