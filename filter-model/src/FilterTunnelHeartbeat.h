// A liveness beat of the daemon.
#pragma once

#include "platform/core/Date.h"

#include <QJsonObject>

#include <optional>

namespace vantry {

struct FilterTunnelHeartbeat {
  platform::Date at;
  platform::Date upSince;
  qint64 totalPackets = 0;
  bool capturing = false;
  qint64 readRestarts = 0;
  std::optional<qint64> readCallbacks;
  std::optional<qint64> readEmptyCallbacks;

  bool operator==(const FilterTunnelHeartbeat &) const = default;

  // Keys: at, upSince, totalPackets, capturing, readRestarts (required);
  // readCallbacks, readEmptyCallbacks.
  QJsonObject toJson() const;
  static std::optional<FilterTunnelHeartbeat> fromJson(const QJsonObject &o);
};

}  // namespace vantry
