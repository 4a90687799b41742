// Why a tunnel stopped, with the title the app shows for it.
#pragma once

#include "FilterRawEnum.h"

#include <QString>

#include <array>
#include <optional>

namespace vantry {

enum class FilterStopReason {
  userDisabled,
  configurationRemoved,
  systemReboot,
  systemLogout,
  systemUpdate,
  providerFailed,
  failOpen,
  failedToStart,
  browserUnguarded,
  unknown,
};

inline constexpr std::array<FilterStopReason, 10> kAllFilterStopReasons = {
    FilterStopReason::userDisabled,  FilterStopReason::configurationRemoved, FilterStopReason::systemReboot,
    FilterStopReason::systemLogout,  FilterStopReason::systemUpdate,         FilterStopReason::providerFailed,
    FilterStopReason::failOpen,      FilterStopReason::failedToStart,        FilterStopReason::browserUnguarded,
    FilterStopReason::unknown,
};

QString rawValue(FilterStopReason reason);
template <>
std::optional<FilterStopReason> fromRaw<FilterStopReason>(const QString &raw);

// "Disabled from Settings", "The device shut down or restarted", …
QString title(FilterStopReason reason);
// The status label of a device whose latest event is a stop with this reason.
QString statusLabel(FilterStopReason reason);

}  // namespace vantry
