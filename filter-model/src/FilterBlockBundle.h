// One catalogue service: the host names it blocks, the names that pull it in,
// and the networks the tunnel must route for it. Snake-case JSON keys.
#pragma once

#include "FilterDomainRules.h"

#include <QJsonObject>
#include <QString>

#include <optional>
#include <vector>

namespace vantry {

struct FilterBlockBundle {
  QString id;
  QString displayName;              // "display_name"
  std::vector<QString> domains;
  std::vector<QString> triggers;    // optional on decode
  std::vector<QString> pinnedIPv4;  // "pinned_ipv4", CIDR text; optional on decode
  std::vector<QString> pinnedIPv6;  // "pinned_ipv6"
  std::optional<QString> note;
  std::optional<QString> region;
  std::optional<QString> category;

  bool operator==(const FilterBlockBundle &) const = default;

  // Whether the names S trigger this bundle (trigger above, equal to or below a name).
  bool isTriggered(const FilterNameSet &names) const;

  // Keys: id, domains, triggers, note?, region?, category?, display_name,
  // pinned_ipv4, pinned_ipv6. Decoding checks what came from outside: host
  // names that are empty, too long or hold control characters are dropped, and
  // pinned networks must be real addresses with a safe prefix (at most 64 per
  // family); each dropped entry is logged.
  QJsonObject toJson() const;
  static std::optional<FilterBlockBundle> fromJson(const QJsonObject &o);

  static constexpr int kMaxPinnedPerFamily = 64;
};

}  // namespace vantry
