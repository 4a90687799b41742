#include "FilterHistoryPages.h"

#include "Kit/NotBuiltPage.h"

#include "filter-model/src/FilterDeviceID.h"

namespace vantry {

// The bars, the readout and both pages' content come with the filter status history.
ui::View FilterDayBarsView::body(ui::Context &) const { return notBuiltPage("FilterDayBarsView"); }
ui::View FilterOffReadout::body(ui::Context &) const { return notBuiltPage("FilterOffReadout"); }
ui::View FilterDetailView::body(ui::Context &) const { return notBuiltPage("FilterDetailView"); }
ui::View FilterDeviceDetailView::body(ui::Context &) const { return notBuiltPage("FilterDeviceDetailView"); }

bool FilterDeviceDetailView::isThisDeviceFor(bool openerIsSelf, const QString &deviceId) {
  return openerIsSelf && deviceId == FilterDeviceID::current();
}

}  // namespace vantry
