#include "TunnelRoutes.h"

#include <algorithm>

#include <arpa/inet.h>
#include <sys/socket.h>

namespace platform {

TunnelRoutes::Route TunnelRoutes::Route::masked() const {
  Route r = *this;
  const int bytes = family == AF_INET6 ? 16 : 4;
  for (int i = 0; i < bytes; ++i) {
    const int keep = std::max(0, std::min(8, prefixLength - i * 8));
    r.address[std::size_t(i)] &= std::uint8_t(keep == 0 ? 0 : (0xFF << (8 - keep)));
  }
  for (int i = bytes; i < 16; ++i) r.address[std::size_t(i)] = 0;
  return r;
}

std::string TunnelRoutes::Route::text() const {
  char buf[INET6_ADDRSTRLEN] = {};
  ::inet_ntop(family, address.data(), buf, sizeof buf);
  return std::string(throwBack ? "throw " : "") + buf + "/" + std::to_string(prefixLength);
}

TunnelRoutes::TunnelRoutes(RtNetlink &netlink, int ifindex, Options options)
    : netlink_(netlink), ifindex_(ifindex), options_(options) {}

std::string TunnelRoutes::installRules() {
  for (int family : {AF_INET, AF_INET6}) {
    // Whatever an earlier run left behind goes first.
    for (int i = 0; i < 8; ++i)
      if (netlink_.deleteRule(family, options_.table, options_.rulePriority, options_.fwmark, true) != 0) break;
    const int r = netlink_.addRule(family, options_.table, options_.rulePriority, options_.fwmark, true);
    if (r != 0 && family == AF_INET)
      return "cannot add the routing rule: " + RtNetlink::errorText(r);
  }
  rules_ = true;
  return {};
}

std::vector<std::pair<TunnelRoutes::Route, std::string>> TunnelRoutes::apply(
    const std::set<Route> &wantedRoutes, const std::array<std::uint8_t, 16> *source4,
    const std::array<std::uint8_t, 16> *source6) {
  std::set<Route> wanted;
  for (const Route &r : wantedRoutes) wanted.insert(r.masked());
  using Type = RtNetlink::RouteType;
  for (auto it = installed_.begin(); it != installed_.end();) {
    if (wanted.count(*it)) {
      ++it;
      continue;
    }
    netlink_.deleteRoute(it->family, it->address.data(), it->prefixLength, options_.table,
                         it->throwBack ? Type::throwBack : Type::viaLink, ifindex_);
    it = installed_.erase(it);
  }
  std::vector<std::pair<Route, std::string>> failures;
  for (const Route &r : wanted) {
    if (installed_.count(r)) continue;
    const auto *source = r.family == AF_INET6 ? source6 : source4;
    const int result = netlink_.addRoute(r.family, r.address.data(), r.prefixLength, options_.table,
                                         r.throwBack ? Type::throwBack : Type::viaLink, ifindex_,
                                         source ? source->data() : nullptr);
    if (result == 0) installed_.insert(r);
    else failures.emplace_back(r, "cannot add route " + r.text() + ": " + RtNetlink::errorText(result));
  }
  return failures;
}

void TunnelRoutes::clear() {
  using Type = RtNetlink::RouteType;
  for (const Route &r : installed_)
    netlink_.deleteRoute(r.family, r.address.data(), r.prefixLength, options_.table,
                         r.throwBack ? Type::throwBack : Type::viaLink, ifindex_);
  installed_.clear();
  if (rules_) {
    for (int family : {AF_INET, AF_INET6})
      netlink_.deleteRule(family, options_.table, options_.rulePriority, options_.fwmark, true);
    rules_ = false;
  }
}

}  // namespace platform
