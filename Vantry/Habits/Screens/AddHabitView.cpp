/*
 * Shows the template list and acts on the row picked. An ordinary template is added through the
 * shared controller with its own defaults, and the flow closes at once. A custom one raises a flag
 * that pushes the creation page, whose finish callback closes the flow instead.
 */
#include "AddHabitView.h"

#include "Habits/Screens/CustomHabitCreationView.h"
#include "Habits/Screens/HabitSelectionView.h"

#include "Habits/HabitController.h"
#include "Habits/Screens/HomeView.h"
#include "Kit/VTPushedPageChrome.h"

#include "platform/ui/Environment.h"

namespace vantry {

std::vector<HabitTemplate> AddHabitView::orderedTemplates() {
  // Sorted as a copy, since the sort works in place and the controller's own order must stay.
  std::vector<HabitTemplate> list = HabitController::shared().templates;
  sortTemplatesByHabitCategory(list);
  return list;
}

ui::View AddHabitView::body(ui::Context &ctx) const {
  const ui::DismissAction dismiss = ctx.environment<ui::DismissKey>();
  const ui::State<bool> showCustom = ctx.state(false);
  HabitSelectionView list;
  list.templates = orderedTemplates();
  list.onSelect = [dismiss, showCustom](const HabitTemplate &t) {
    if (t.isCustom) {
      // Returns without dismissing, as the pushed page still needs this one beneath it.
      showCustom = true;
      return;
    }
    HabitController::shared().addHabitFromTemplate(t, t.defaultConfigValue(), t.defaultVerificationMethod(),
                                                   std::nullopt, std::nullopt, std::nullopt);
    dismiss();
  };
  // The built-in templates offer no custom row; a custom template would open this page.
  return pushedPageDestination(list, showCustom.binding(),
                               [dismiss] { return ui::View(CustomHabitCreationView{{}, [dismiss] { dismiss(); }}); });
}

}  // namespace vantry
