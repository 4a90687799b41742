// What the person hears when the backend refused a write of a habit row: a
// warning in the global error banner: its card says what was not kept and
// why, in the backend's words; its detail what the habit shows now.
#pragma once

#include "Habits/HabitController.h"
#include "Shell/AppError.h"

namespace vantry::HabitRefusalNotice {

// The banner's record for a refusal.
AppError record(const HabitController::WriteRefusal &refusal);
// Hands every refusal of the habit sync to the global error store.
void install();

}  // namespace vantry::HabitRefusalNotice
