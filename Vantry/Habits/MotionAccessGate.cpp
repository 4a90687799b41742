/*
 * Works out the flag from the sign-in state and the habits' verification types, and touches user
 * defaults only when the answer changes.
 */
#include "MotionAccessGate.h"

#include "Habits/HabitSeams.h"

#include "platform/core/UserDefaults.h"

namespace vantry {

bool habitsNeedMotionAccess(bool allowed, const std::vector<UserHabit> &habits) {
  if (!allowed) return false;
  for (const UserHabit &h : habits)
    if (h.usesVerificationType(VerificationType::stepCount) || h.usesVerificationType(VerificationType::activity))
      return true;
  return false;
}

void syncMotionAccessAllowed(bool allowed, const std::vector<UserHabit> &habits) {
  const bool needed = habitsNeedMotionAccess(allowed, habits);
  // Past this point the answer has changed, so the hook below runs only when the flag goes from
  // off to on.
  if (needed == motionAccessAllowed()) return;
  // Stored before the hook runs, so code started by it already reads the new value.
  platform::UserDefaults::standard().set(QString::fromLatin1(kMotionAccessAllowedKey), needed);
  if (needed) HabitSeams::installed().motionAccessTurnedOn();
}

bool motionAccessAllowed() {
  return platform::UserDefaults::standard().boolValue(QString::fromLatin1(kMotionAccessAllowedKey), false);
}

}  // namespace vantry
