/*
 * Resolves which habit was chosen, sorts it into one of four page kinds and builds that page. The
 * choice is made again on each build, so a habit that changes or disappears from the controller's
 * list can switch the page while it is open.
 */
#include "HabitDetailView.h"

#include "Habits/BuiltInHabitTemplates.h"
#include "Habits/HabitController.h"
#include "HabitGoalVerificationPage.h"
#include "Habits/HabitKinds.h"
#include "NetworkFilterPageHooks.h"

#include "Filter/Screens/NetworkFilterView.h"
#include "Health/Screens/SleepGoalPage.h"

#include "platform/ui/Label.h"

namespace vantry {

std::optional<UserHabit> HabitDetailView::habit(const HabitController &controller) const {
  if (providedHabit) return providedHabit;
  for (const UserHabit &h : controller.habits.get())
    if (h.id == habitId) return h;
  return std::nullopt;
}

// The order decides for habits that fit more than one test: one with a bed and wake window gets
// the sleep page whatever its template name says.
HabitDetailView::Page HabitDetailView::pageFor(const std::optional<UserHabit> &habit) {
  if (!habit) return Page::notFound;
  if (habit->bedWakeWindow() || isSleepHabitName(habit->templateName)) return Page::sleepGoal;
  if (isTechUseHabitOrTemplate(habit->templateName)) return Page::networkFilter;
  return Page::goalVerification;
}

ui::View HabitDetailView::body(ui::Context &ctx) const {
  const std::optional<UserHabit> found = habit(ctx.observe(HabitController::shared()));
  switch (pageFor(found)) {
    case Page::notFound: return ui::ContentUnavailableView(notFoundTitle(), notFoundSymbol());
    case Page::sleepGoal: return SleepGoalPage{{}, *found, std::nullopt, {}};
    case Page::networkFilter:
      // Runs before the filter page is built, and again on each rebuild.
      installNetworkFilterPageSupport();
      return NetworkFilterView{};
    case Page::goalVerification:
      return HabitGoalVerificationPage{{}, habitId, providedHabit, isReadOnly, publishedRecordings,
                                       publishedWaterMilliliters};
  }
  return ui::EmptyView();
}

}  // namespace vantry
