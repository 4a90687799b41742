// One place and one colour per filtered device, shared by the device-use dial
// and the filter history's day bars, so a device looks the same on both.
#pragma once

#include "Filter/FilterDeviceShareStatus.h"

#include "filter-model/src/FilterRemoteTrafficBlock.h"

#include <QString>

#include <vector>

namespace vantry {

// The roster by platform rank, then enrolment (none first), then id; then the
// devices seen only in rows, by platform rank and id. No repeats.
std::vector<QString> deviceTrackOrder(const std::vector<FilterDeviceShareStatus> &roster,
                                      const std::vector<FilterRemoteTrafficBlock> &rows = {});

// The palette colour at the id's place in `order` (the seventh device repeats
// the first); a grey for an id without a place.
QString deviceTrackColorHex(const QString &deviceId, const std::vector<QString> &order);

}  // namespace vantry
