// One day of device use as a 24-hour dial: the devices in use on the outer
// track, steps on the middle one, time away on the inner one; a legend under
// it opens each track's page. Shows the user's own devices, or a friend's.
#pragma once

#include "Filter/FilterDeviceShareStatus.h"
#include "Health/DeviceUseRingTimeline.h"

#include "filter-model/src/DeviceDayRow.h"
#include "filter-model/src/FilterTrafficBlock.h"
#include "platform/ui/View.h"

#include <QPointF>

#include <map>
#include <optional>
#include <vector>

namespace vantry {

struct DeviceUseRingsDayView : ui::Component<DeviceUseRingsDayView> {
  platform::Date day;
  std::optional<QString> ownerId;  // a friend's days; none for the user's own

  struct DeviceEntry {
    QString deviceId;
    QString platform;
    QString colorHex;
    bool needsShortId = false;
    QString displayName() const;
    bool operator==(const DeviceEntry &) const = default;
  };

  // A friend's rows cut to the local day.
  struct FriendDay {
    std::vector<FilterRemoteTrafficBlock> uses;
    std::map<int, qint64> stepsByHour;
    std::map<int, qint64> stepsByQuarter;
    bool operator==(const FriendDay &) const = default;
  };
  static FriendDay friendDay(const std::vector<DeviceDayRow> &rows, platform::Date dayStart, platform::Date dayEnd);

  // The other devices' blocks and this machine's, one per device and start.
  static std::vector<FilterRemoteTrafficBlock> ownDeviceRows(const std::vector<FilterRemoteTrafficBlock> &others,
                                                             const std::vector<FilterTrafficBlock> &local);
  // The legend: roster devices first, then those seen only in rows; a retired
  // device only on a day it has rows, the others keeping their colours.
  static std::vector<DeviceEntry> deviceEntries(const std::vector<FilterDeviceShareStatus> &roster,
                                                const std::vector<FilterRemoteTrafficBlock> &rows);

  struct Geometry {
    QPointF center;
    double radius = 0;      // R
    double trackWidth = 0;  // w
    static Geometry forSize(QSizeF size);
    double outer() const { return 0.92 * radius; }
    double middle() const { return 0.73 * radius; }
    double inner() const { return 0.54 * radius; }
    QPointF pointAt(double r, double hour) const;
  };
  // The hours an arc spans on a track of radius rho once its round ends are
  // inside the run (and it stops at `nowHour`); a short run becomes a dot.
  static std::pair<double, double> arcHours(double a, double b, double nowHour, double trackWidth, double rho);

  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
