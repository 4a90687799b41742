// The filter page's history row: how much of today the user's devices were
// filtered and how long they were off, moving every 30 seconds, opening the
// on/off history of every device.
#pragma once

#include "Filter/FilterDeviceShareStatus.h"
#include "Filter/FilterStatusEvent.h"

#include "platform/core/Date.h"
#include "platform/ui/View.h"

#include <QString>

#include <memory>
#include <vector>

namespace vantry {

class NetworkFilterPageModel;

struct FilterHistoryRow : ui::Component<FilterHistoryRow> {
  std::shared_ptr<NetworkFilterPageModel> model;

  // The devices with this computer's entry showing its live state and no name.
  static std::vector<FilterDeviceShareStatus> liveHistoryDevices(const std::vector<FilterDeviceShareStatus> &devices,
                                                                 const QString &thisDeviceId, bool on);
  struct Texts {
    QString percent;  // "87.50", or "No data yet today" when nothing was reported
    bool hasData = true;
    double offSeconds = 0;
    QString offText;  // "· off 1h 30m today", "· on all day", or none while part of the day went unreported
    QString accessibilityValue;
    bool operator==(const Texts &) const = default;
  };
  // The row's figures at `now`. With no events at all the row says so, as the
  // history's days do, rather than 0 % "on all day".
  static Texts texts(const std::vector<FilterStatusEvent> &events, const std::vector<FilterDeviceShareStatus> &devices,
                     platform::Date now);

  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
