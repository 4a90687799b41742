/*
 * Shows the shared not-built placeholder, labelled with this page's name.
 */
#include "ProteinLogPage.h"

#include "Kit/NotBuiltPage.h"

namespace vantry {

ui::View ProteinLogPage::body(ui::Context &) const { return notBuiltPage("ProteinLogPage"); }

}  // namespace vantry
