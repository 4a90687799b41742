// The network settings of the tunnel as the provider builds them: its
// addresses, the routes that send traffic into it and around it, and the DNS
// servers every name goes to. The host turns them into a TUN device, routes
// and the system resolver's configuration.
#pragma once

#include <QString>

#include <vector>

namespace vantry {

struct TunnelNetworkSettings {
  struct IPv4Route {
    QString destination;
    QString mask;  // dotted
    bool operator==(const IPv4Route &) const = default;
  };
  struct IPv6Route {
    QString destination;
    int prefixLength = 128;
    bool operator==(const IPv6Route &) const = default;
  };

  QString tunnelRemoteAddress;
  std::vector<QString> ipv4Addresses;
  std::vector<QString> ipv4SubnetMasks;
  std::vector<IPv4Route> ipv4IncludedRoutes;
  std::vector<IPv4Route> ipv4ExcludedRoutes;
  std::vector<QString> ipv6Addresses;
  std::vector<int> ipv6PrefixLengths;
  std::vector<IPv6Route> ipv6IncludedRoutes;
  std::vector<IPv6Route> ipv6ExcludedRoutes;
  std::vector<QString> dnsServers;
  std::vector<QString> dnsMatchDomains;  // [""]: every name goes to the tunnel's servers
  bool matchDomainsNoSearch = false;
  int mtu = 1500;

  bool operator==(const TunnelNetworkSettings &) const = default;
};

// The tunnel's DNS server addresses: what the system resolver is pointed at.
inline std::vector<QString> tunnelDnsServers() {
  return {QStringLiteral("10.13.37.1"), QStringLiteral("fd00:13:37::1")};
}

}  // namespace vantry
