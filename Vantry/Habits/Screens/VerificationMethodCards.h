// One card per way a habit can be proven: tapping switches the method on or
// off through the habit's pending-edit rules, so adding a way waits out the
// edit delay and removing one lands at once. The last method never goes off.
#pragma once

#include "Habits/HabitGoalDial.h"
#include "Habits/UserHabit.h"

#include "platform/core/Date.h"
#include "platform/ui/Color.h"
#include "platform/ui/View.h"

#include <QString>

#include <functional>
#include <optional>
#include <set>

namespace vantry {

std::set<VerificationType> verificationMethodTypes(const UserHabit &habit);

// "" without places; the first trimmed name (or "Saved place") and " +N more".
QString placesSummaryText(const UserHabit &habit);

struct MethodToggle {
  std::optional<UserHabit> changed;  // the habit to save, when anything changes
  bool openPlaces = false;           // a location method without places: choose one first
};
// What a tap on a method card does to the habit at `now`.
MethodToggle toggleVerificationMethod(const UserHabit &habit, const VerificationMethod &method, bool isOn,
                                      bool allowTurnOff, platform::Date now);

struct VerificationMethodCard : ui::Component<VerificationMethodCard> {
  UserHabit habit;
  VerificationMethod method;
  std::set<VerificationType> types;
  ui::Color accent;
  bool isReadOnly = false;
  std::function<void()> openPlaces;
  std::function<void(HabitGoalDial, qint64)> openGoalPicker;

  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
