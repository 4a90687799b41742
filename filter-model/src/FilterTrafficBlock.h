// The tally of one fifteen-minute block of this machine's DNS lookups and use,
// as the daemon keeps it. A block's start is a whole multiple of 900 s since
// 1970-01-01 UTC and is its identity.
#pragma once

#include "platform/core/Date.h"

#include <QJsonObject>
#include <QString>

#include <optional>
#include <vector>

namespace vantry {

struct FilterTrafficBlock {
  static constexpr double kBlockSeconds = 900;

  platform::Date start;
  qint64 distinctDomainCount = 0;
  std::vector<QString> domains;  // written empty by the daemon
  std::optional<qint64> totalQueryCount;
  std::optional<qint64> unlockedSeconds;

  bool operator==(const FilterTrafficBlock &) const = default;

  // The block start (on the 900 s grid since 1970) that holds the instant.
  static platform::Date blockStart(platform::Date at);

  // Keys: start, distinctDomainCount, domains (required); totalQueryCount, unlockedSeconds.
  QJsonObject toJson() const;
  static std::optional<FilterTrafficBlock> fromJson(const QJsonObject &o);
};

}  // namespace vantry
