// The process-wide habit store. Only the members that sign-in and sign-out call
// exist so far; each says "not built yet" until the habit controller is built.
#pragma once

#include <QString>

#include <optional>

namespace vantry {

class HabitController {
 public:
  static HabitController &shared();

  // Appends the guest habits the user's list lacks; returns how many (0 when none).
  int mergeGuestHabits();
  // Reloads the signed-in user's habits.
  void loadHabits();
  // Clears the habits and per-user keys of the user who signed out.
  void resetForSignOut(const std::optional<QString> &userId);

 private:
  HabitController() = default;
};

}  // namespace vantry
