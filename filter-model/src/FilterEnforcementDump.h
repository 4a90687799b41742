// A write-only resolved form of a block set, stored with every save under
// "networkFilter.enforcementDump" for people inspecting the suite.
#pragma once

#include "FilterBlockSet.h"

#include <QJsonObject>
#include <QString>

#include <optional>
#include <vector>

namespace vantry {

struct FilterEnforcementDump {
  std::vector<QString> blockedDomains;
  std::vector<QString> allowedDomains;
  std::vector<QString> privateRelayHosts;
  bool adultFilterEnabled = true;
  bool vpnFilterEnabled = true;
  bool lockDelayEnabled = false;
  qint64 pendingEditCount = 0;

  bool operator==(const FilterEnforcementDump &) const = default;

  static FilterEnforcementDump fromBlockSet(const FilterBlockSet &blockSet);
  // From the set's blockedDomains() and allowedDomainSet(), already resolved and sorted.
  static FilterEnforcementDump fromLists(const FilterBlockSet &blockSet, std::vector<QString> blocked,
                                         std::vector<QString> allowed);

  // All seven keys, always written and required.
  QJsonObject toJson() const;
  static std::optional<FilterEnforcementDump> fromJson(const QJsonObject &o);
  // toJson's compact bytes, written directly (the lists can be long).
  QByteArray encode() const;

 private:
  QJsonObject toJsonWithoutLists() const;
};

}  // namespace vantry
