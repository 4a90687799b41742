// One place and one colour per filtered device, shared by the device-use dial
// and the filter history's day bars, so a device looks the same on both.
#pragma once

#include "Filter/FilterDeviceShareStatus.h"

#include "filter-model/src/FilterRemoteTrafficBlock.h"

#include <QString>

#include <array>
#include <vector>

namespace vantry {

// The six track colours, by place in the order; a device without a place is grey.
inline constexpr std::array<const char *, 6> deviceTrackPalette{"#879C73", "#7E96A8", "#8E7098",
                                                                "#5E9188", "#6E7A9E", "#738C6E"};
inline constexpr const char *kUnplacedDeviceHex = "#8C8A82";
// Shared colours of the dials: steps, time away (and home).
inline constexpr const char *kStepsHex = "#BE8B5D";
inline constexpr const char *kAwayHex = "#C6A64A";

// The roster by platform rank, then enrolment (none first), then id; then the
// devices seen only in rows, by platform rank and id. No repeats.
std::vector<QString> deviceTrackOrder(const std::vector<FilterDeviceShareStatus> &roster,
                                      const std::vector<FilterRemoteTrafficBlock> &rows = {});

// The palette colour at the id's place in `order` (the seventh device repeats
// the first); a grey for an id without a place.
QString deviceTrackColorHex(const QString &deviceId, const std::vector<QString> &order);

}  // namespace vantry
