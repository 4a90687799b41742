// Where one habit goes in the ideal day: at a clock time, or "random" (some
// time during the day). Save writes the habit's idealDayPlacement and closes.
#pragma once

#include <QString>
#include <vector>

#include "Habits/UserHabit.h"
#include "platform/core/Date.h"
#include "platform/ui/Context.h"
#include "platform/ui/View.h"

namespace vantry {

class HabitController;

struct IdealDayPlacementView : ui::Component<IdealDayPlacementView> {
  UserHabit habit;  // the copy the screen was opened with

  struct Selection {
    bool isRandom = false;
    platform::Date selectedTime;  // only its hour and minute count
    bool operator==(const Selection &) const = default;
  };

  // The habit's earliest block in the plan of `habits` as "HH:MM", else "random".
  static QString defaultPlacement(const UserHabit &habit, const std::vector<UserHabit> &habits);
  // The selection shown for `habit`; a stored text that is no placement leaves `current` as it is.
  static Selection loadPlacement(Selection current, const UserHabit &habit,
                                 const std::vector<UserHabit> &habits);
  // "random", or the picker's hour and minute as "%02d:%02d".
  static QString placementText(const Selection &selection);
  // Writes only the placement, onto the controller's copy as it is now: a
  // completion credited while the screen was open stays. A habit the
  // controller no longer holds changes nothing.
  static void save(HabitController &controller, const UserHabit &habit, const Selection &selection);

  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
