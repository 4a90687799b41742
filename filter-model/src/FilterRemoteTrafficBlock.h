// A traffic block in the form the app handles for any device of the account,
// and its backend row in filter_traffic_blocks.
#pragma once

#include "FilterTrafficBlock.h"

#include "platform/core/Date.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace vantry {

struct FilterRemoteTrafficBlock {
  QString deviceId;
  std::optional<QString> platform;
  platform::Date blockStart;
  qint64 distinctDomainCount = 0;
  std::optional<qint64> totalQueryCount;
  std::optional<qint64> unlockedSeconds;

  bool operator==(const FilterRemoteTrafficBlock &) const = default;

  // deviceId, "-", the start in seconds since 1970 as a double ("D1-900.0").
  QString id() const;

  // This machine's own block, platform "macos".
  static FilterRemoteTrafficBlock fromLocal(const FilterTrafficBlock &block, const QString &deviceId);

  // Keys: deviceId, blockStart, distinctDomainCount (required); platform,
  // totalQueryCount, unlockedSeconds.
  QJsonObject toJson() const;
  static std::optional<FilterRemoteTrafficBlock> fromJson(const QJsonObject &o);
  // The filter_traffic_blocks row: snake-case columns, block_start as UTC
  // "yyyy-MM-ddTHH:mm:ss", absent counts as null.
  QJsonObject backendRow(const QString &userId) const;
};

}  // namespace vantry
