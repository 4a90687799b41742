#include "DeviceUseRingsDayPage.h"

#include "Kit/NotBuiltPage.h"

namespace vantry {

// Comes with the device-use views.
ui::View DeviceUseRingsDayPage::body() const { return notBuiltPage("DeviceUseRingsDayPage"); }

}  // namespace vantry
