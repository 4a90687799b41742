// The pager over days of device-use rings, opening at one day; with no owner
// it shows the user's own devices.
#pragma once

#include "platform/core/Date.h"
#include "platform/ui/View.h"

#include <QString>

#include <optional>

namespace vantry {

struct DeviceUseRingsDayPage : ui::Component<DeviceUseRingsDayPage> {
  platform::Date day;
  std::optional<QString> ownerId;
  ui::View body() const;
};

}  // namespace vantry
