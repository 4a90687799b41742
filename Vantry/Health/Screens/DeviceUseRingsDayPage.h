// The pager over days of device-use rings, opening at one day; with no owner
// it shows the user's own devices.
#pragma once

#include "platform/core/Date.h"
#include "platform/ui/View.h"

#include <QString>

#include <optional>
#include <vector>

namespace vantry {

struct DeviceUseRingsDayPage : ui::Component<DeviceUseRingsDayPage> {
  platform::Date day;
  std::optional<QString> ownerId;

  // Day starts, oldest first: at least the 30 days before today and today,
  // back to the opening day when older and on to it when later.
  static std::vector<platform::Date> pageDays(platform::Date openingDay, platform::Date now);
  // The title of the day in view (or of the opening day before the landing).
  static QString titleText(platform::Date shownDay);

  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
