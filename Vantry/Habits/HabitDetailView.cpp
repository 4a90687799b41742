/*
 * Finds the habit to show and picks its page from the bed and wake window and the template name.
 */
#include "HabitDetailView.h"

#include "BuiltInHabitTemplates.h"
#include "HabitController.h"
#include "HabitKinds.h"

namespace vantry {

std::optional<UserHabit> HabitDetailView::habit(const HabitController &controller) const {
  if (providedHabit) return providedHabit;
  for (const UserHabit &h : controller.habits.get())
    if (h.id == habitId) return h;
  return std::nullopt;
}

HabitDetailView::Page HabitDetailView::pageFor(const std::optional<UserHabit> &habit) {
  if (!habit) return Page::notFound;
  // Either sign is enough, so a habit with a window counts as sleep whatever its template is
  // called.
  if (habit->bedWakeWindow() || isSleepHabitName(habit->templateName)) return Page::sleepGoal;
  if (isTechUseHabitOrTemplate(habit->templateName)) return Page::networkFilter;
  return Page::goalVerification;
}

}  // namespace vantry
