// The addresses and networks a block set makes the tunnel route: single
// addresses as host routes, and the pinned networks of catalogue bundles.
#pragma once

#include "FilterIPv4Net.h"
#include "FilterIPv6Net.h"

#include <QString>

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

}  // namespace vantry
