// The latest known state of one of the account's filter devices (built by the
// app from backend rows; no JSON form).
#pragma once

#include "FilterEventKind.h"
#include "FilterStopReason.h"

#include "platform/core/Date.h"

#include <QString>

#include <optional>

namespace vantry {

struct FilterDeviceStatus {
  QString deviceId;  // identity
  QString platform;
  FilterEventKind latestKind = FilterEventKind::enrolled;
  std::optional<FilterStopReason> stopReason;
  platform::Date at;

  bool operator==(const FilterDeviceStatus &) const = default;

  // "Filter on", "Set up — not turned on", "Off — after a reboot", …
  QString label() const;
};

}  // namespace vantry
