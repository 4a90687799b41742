// The tunnel's routes, kept in a routing table of their own: routes through
// the TUN device for the addresses the tunnel captures, throw routes for the
// single addresses carved out of it, and one policy rule per family that sends
// every packet not carrying the daemon's mark to that table. An apply changes
// only the routes that differ from what is installed; clear() removes all.
#pragma once

#include "RtNetlink.h"

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace platform {

class TunnelRoutes {
 public:
  struct Route {
    int family = 0;  // AF_INET / AF_INET6
    std::array<std::uint8_t, 16> address{};
    int prefixLength = 0;
    bool throwBack = false;  // routed around the tunnel

    auto operator<=>(const Route &) const = default;
    // The route's network: host bits past the prefix cleared.
    Route masked() const;
    std::string text() const;
  };
  struct Options {
    std::uint32_t table = 0;
    std::uint32_t rulePriority = 0;
    std::uint32_t fwmark = 0;
  };

  TunnelRoutes(RtNetlink &netlink, int ifindex, Options options);

  // Installs the rules (first removing stale ones a killed run left behind).
  std::string installRules();
  // Brings the installed routes to the wanted set; the preferred source of
  // routes through the link is the tunnel's own address of that family.
  // Returns the routes that could not be added, with the reason.
  std::vector<std::pair<Route, std::string>> apply(const std::set<Route> &wanted,
                                                   const std::array<std::uint8_t, 16> *source4,
                                                   const std::array<std::uint8_t, 16> *source6);
  void clear();

  const std::set<Route> &installed() const { return installed_; }

 private:
  RtNetlink &netlink_;
  int ifindex_;
  Options options_;
  std::set<Route> installed_;
  bool rules_ = false;
};

}  // namespace platform
