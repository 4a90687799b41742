// Every stretch of one track of the device-use dial on one day: a device's
// stretches in use, or the stretches with steps (whose hourly counts copy as text).
#pragma once

#include "Health/DeviceUseRingTimeline.h"

#include "platform/ui/View.h"

#include <optional>

namespace vantry {

struct DeviceUseTrackDayPage : ui::Component<DeviceUseTrackDayPage> {
  platform::Date day;
  QString trackName;
  QString colorHex;
  std::optional<QString> deviceId;  // none: the steps track
  std::vector<DeviceUseRingTimeline::Run> runs;
  std::vector<FilterRemoteTrafficBlock> rows;  // handed on to a stretch's page

  QString titleText() const;
  QString emptyText() const;
  QString footerText() const;
  static QString runTimeText(const DeviceUseRingTimeline::Run &run);
  QString runDetailText(const DeviceUseRingTimeline::Run &run) const;
  static QString durationText(qint64 seconds);
  // The title, one line per hour the stretches touch (its largest slot), and the total.
  QString stepsCopyText() const;

  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
