/*
 * Fills the add-habit screen with the page that notBuiltPage returns, leaving the context unused.
 */
#include "AddHabitView.h"

#include "Kit/NotBuiltPage.h"

namespace vantry {

ui::View AddHabitView::body(ui::Context &) const { return notBuiltPage("AddHabitView"); }

}  // namespace vantry
