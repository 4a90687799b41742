// What a block set makes the tunnel route: resolver addresses the VPN filter
// captures, IP literals the user or a bundle blocks, and the pinned networks of
// bundles whose names are blocked. Also the health-check name search.
#include "FilterTunneledIPs.h"

#include "FilterBlockSet.h"
#include "FilterBuiltInTables.h"
#include "FilterCatalog.h"

#include "platform/core/Log.h"

#include <algorithm>
#include <set>

namespace vantry {

namespace tunneled_ips_detail {
bool coveredBy(const QString &d, const FilterNameSet &names) {
  if (names.contains(d)) return true;
  if (isIPLiteral(d)) return false;
  return domainMatchesSuffixSet(d, names);
}

// Whether normalizing the name could give an address literal. One that ends in
// a letter and has no ':' or '/' keeps a letter whatever normalizing does
// (IPv4 is digits and dots, IPv6 needs a ':'): most names skip the work.
bool mayNormalizeToAddress(const QString &name) {
  if (name.isEmpty()) return false;
  const char16_t last = name.back().unicode();
  if (!((last >= u'a' && last <= u'z') || (last >= u'A' && last <= u'Z'))) return true;
  return name.contains(u':') || name.contains(u'/');
}
}  // namespace tunneled_ips_detail

FilterTunneledIPs FilterBlockSet::tunneledIPs() const { return tunneledIPs(blockedDomains(), allowedDomainSet()); }

FilterTunneledIPs FilterBlockSet::tunneledIPs(const FilterNameSet &blocked, const FilterNameSet &allowed) const {
  return filterTunneledIPs(vpnFilterEnabled, allowed, blocked,
                           [&](const QString &d) { return tunneled_ips_detail::coveredBy(d, blocked); });
}

FilterTunneledIPs filterTunneledIPs(bool vpnFilterEnabled, const FilterNameSet &allowed,
                                    const FilterNameSet &blockedAddresses,
                                    const std::function<bool(const QString &)> &blockedCovers) {
  std::set<QString> v4;
  std::set<QString> v6;
  auto consider = [&](const QString &x) {
    const auto canonical = canonicalIPLiteral(x);
    if (!canonical || FilterBuiltInTables::tunnelOwnAddressSet().contains(*canonical) || allowed.contains(x)) return;
    if (isIPv4Literal(x)) v4.insert(x);
    else v6.insert(x);
  };
  if (vpnFilterEnabled) {
    for (const QString &a : publicResolverAddressesV4()) consider(normalizeFilterDomain(a));
    for (const QString &a : publicResolverAddressesV6()) consider(normalizeFilterDomain(a));
  }
  for (const QString &name : blockedAddresses)
    if (tunneled_ips_detail::mayNormalizeToAddress(name)) consider(normalizeFilterDomain(name));

  FilterTunneledIPs out = filterPinnedNets(allowed, blockedCovers);
  out.v4.assign(v4.begin(), v4.end());
  out.v6.assign(v6.begin(), v6.end());
  return out;
}

FilterTunneledIPs filterPinnedNets(const FilterNameSet &allowed, const std::function<bool(const QString &)> &blockedCovers) {
  FilterTunneledIPs out;
  QSet<QString> seen;
  int unsafe = 0;
  const FilterCatalog catalog = FilterCatalog::current();
  for (const FilterBlockBundle &bundle : catalog.bundles) {
    if ((bundle.pinnedIPv4.empty() && bundle.pinnedIPv6.empty()) || bundle.domains.empty()) continue;
    const bool admitted = std::any_of(bundle.domains.begin(), bundle.domains.end(), [&](const QString &raw) {
      const QString d = normalizeFilterDomain(raw);
      return blockedCovers(d) && !tunneled_ips_detail::coveredBy(d, allowed);
    });
    if (!admitted) continue;
    for (const QString &cidr : bundle.pinnedIPv4) {
      if (seen.contains(cidr)) continue;
      seen.insert(cidr);
      if (const auto net = FilterIPv4Net::parseCIDR(cidr)) {
        // Catalogue data decides routes: never one that takes most of the address space.
        if (!net->isSafeRoute() || int(out.v4Nets.size()) >= FilterTunneledIPs::kMaxNets) ++unsafe;
        else out.v4Nets.push_back(*net);
      }
    }
    for (const QString &cidr : bundle.pinnedIPv6) {
      if (seen.contains(cidr)) continue;
      seen.insert(cidr);
      if (const auto net = FilterIPv6Net::parseCIDR(cidr)) {
        if (!net->isSafeRoute() || int(out.v6Nets.size()) >= FilterTunneledIPs::kMaxNets) ++unsafe;
        else out.v6Nets.push_back(*net);
      }
    }
  }
  if (unsafe > 0)
    platform::logWarning(QStringLiteral("[VTYFilter] left out %1 pinned network(s) too wide or too many to route")
                             .arg(unsafe));
  std::stable_sort(out.v4Nets.begin(), out.v4Nets.end(),
                   [](const FilterIPv4Net &a, const FilterIPv4Net &b) { return a.cidrText() < b.cidrText(); });
  std::stable_sort(out.v6Nets.begin(), out.v6Nets.end(),
                   [](const FilterIPv6Net &a, const FilterIPv6Net &b) { return a.cidrText() < b.cidrText(); });
  return out;
}

std::optional<QString> FilterBlockSet::firstUnblockedSentinel() const {
  for (const QString &name : FilterBuiltInTables::healthCheckSentinels())
    if (!blocks(name)) return name;
  for (const QString &name : alwaysAllowedDomains())
    if (!blocks(name)) return name;
  return std::nullopt;
}

}  // namespace vantry
