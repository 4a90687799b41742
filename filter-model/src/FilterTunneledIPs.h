// The addresses and networks a block set makes the tunnel route: single
// addresses as host routes, and the pinned networks of catalogue bundles.
#pragma once

#include "FilterDomainRules.h"
#include "FilterIPv4Net.h"
#include "FilterIPv6Net.h"

#include <QString>

#include <functional>
#include <vector>

namespace vantry {

struct FilterTunneledIPs {
  // At most this many networks per family ever reach the routes.
  static constexpr int kMaxNets = 256;

  std::vector<QString> v4;  // sorted as text
  std::vector<QString> v6;
  std::vector<FilterIPv4Net> v4Nets;  // sorted by CIDR text
  std::vector<FilterIPv6Net> v6Nets;

  bool operator==(const FilterTunneledIPs &) const = default;
};

// FilterBlockSet::tunneledIPs over blocked names held elsewhere (the daemon
// keeps a large list packed): `blockedAddresses` holds at least every blocked
// name that may normalize to an address literal; `blockedCovers` tells whether
// a blocked name is the given name or a parent of it (not for an address).
FilterTunneledIPs filterTunneledIPs(bool vpnFilterEnabled, const FilterNameSet &allowed,
                                    const FilterNameSet &blockedAddresses,
                                    const std::function<bool(const QString &)> &blockedCovers);
// Only its pinned networks (v4Nets, v6Nets), which need no pass over the blocked names.
FilterTunneledIPs filterPinnedNets(const FilterNameSet &allowed, const std::function<bool(const QString &)> &blockedCovers);

}  // namespace vantry
