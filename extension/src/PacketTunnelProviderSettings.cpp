// The tunnel network settings built from the provider's state, their
// one-line summary, the re-apply that flushes the system's DNS cache for a
// recording, and route carving for allowed answers inside pinned networks.
#include "PacketTunnelProvider.h"

#include "RouteCarving.h"

namespace vantry {

TunnelNetworkSettings PacketTunnelProvider::makeTunnelSettings() const {
  const FilterTunneledIPs ips = tunneledIPs();
  TunnelNetworkSettings s;
  s.tunnelRemoteAddress = QStringLiteral("127.0.0.1");

  s.ipv4Addresses = {QStringLiteral("10.13.37.2")};
  s.ipv4SubnetMasks = {QStringLiteral("255.255.255.255")};
  const QString host4 = QStringLiteral("255.255.255.255");
  s.ipv4IncludedRoutes.push_back({QStringLiteral("10.13.37.1"), host4});
  for (const QString &a : ips.v4) s.ipv4IncludedRoutes.push_back({a, host4});
  for (const FilterIPv4Net &net : ips.v4Nets) s.ipv4IncludedRoutes.push_back({net.address, net.mask});

  std::vector<QString> carved4, carved6;
  {
    std::lock_guard lock(carveLock);
    carved4.assign(carvedV4.begin(), carvedV4.end());
    carved6.assign(carvedV6.begin(), carvedV6.end());
  }
  for (const QString &a : carved4) s.ipv4ExcludedRoutes.push_back({a, host4});

  s.ipv6Addresses = {QStringLiteral("fd00:13:37::2")};
  s.ipv6PrefixLengths = {64};
  s.ipv6IncludedRoutes.push_back({QStringLiteral("fd00:13:37::1"), 128});
  for (const QString &a : ips.v6) s.ipv6IncludedRoutes.push_back({a, 128});
  for (const FilterIPv6Net &net : ips.v6Nets) s.ipv6IncludedRoutes.push_back({net.address, net.prefixLength});
  for (const QString &a : carved6) s.ipv6ExcludedRoutes.push_back({a, 128});

  s.dnsServers = tunnelDnsServers();
  s.dnsMatchDomains = {QString()};
  s.matchDomainsNoSearch = true;
  s.mtu = 1500;
  return s;
}

QString PacketTunnelProvider::settingsSummary() const {
  const TunnelNetworkSettings s = makeTunnelSettings();
  bool vpn = true;
  {
    std::lock_guard lock(configLock_);
    vpn = installed_->vpnFilterEnabled;
  }
  QStringList dns(s.dnsServers.begin(), s.dnsServers.end());
  const QString dot = QStringLiteral(" · ");
  return QStringLiteral("address ") + (s.ipv4Addresses.empty() ? QStringLiteral("?") : s.ipv4Addresses.front()) +
         QStringLiteral("/") + (s.ipv4SubnetMasks.empty() ? QStringLiteral("?") : s.ipv4SubnetMasks.front()) + dot +
         QString::number(s.ipv4IncludedRoutes.size()) + QStringLiteral(" v4 route(s) · ipv6 ") +
         (s.ipv6Addresses.empty() ? QStringLiteral("—") : s.ipv6Addresses.front()) + dot +
         QString::number(s.ipv6IncludedRoutes.size()) + QStringLiteral(" v6 route(s) · DNS ") +
         (dns.isEmpty() ? QStringLiteral("—") : dns.join(QLatin1Char(','))) + QStringLiteral(" · vpnFilter ") +
         (vpn ? QStringLiteral("on") : QStringLiteral("off"));
}

void PacketTunnelProvider::setSearchDomains(std::vector<std::string> domains) {
  QStringList names;
  for (const std::string &d : domains) names << QString::fromStdString(d);
  searchDomains_.store(std::make_shared<const std::vector<std::string>>(std::move(domains)), std::memory_order_release);
  log(QStringLiteral("the resolver's search domains are now: ") +
      (names.isEmpty() ? QStringLiteral("none") : names.join(QStringLiteral(", "))));
}

void PacketTunnelProvider::flushForRecording() {
  log(QStringLiteral("re-applying tunnel settings to flush the DNS cache for a recording — this replaces the packet flow"));
  std::weak_ptr<PacketTunnelProvider> weak = weak_from_this();
  host_.setTunnelNetworkSettings(makeTunnelSettings(), [weak](std::optional<QString> error) {
    auto self = weak.lock();
    if (!self) return;
    if (error) {
      self->log(QStringLiteral("settings re-apply FAILED: ") + *error);
      return;
    }
    self->log(QStringLiteral("settings re-applied — ") + self->settingsSummary());
    self->recordDiag(QStringLiteral("dns cache"), FilterDiagEvent::Verdict::captured,
                     QStringLiteral("flushed for recording"));
  });
}

bool PacketTunnelProvider::carveIfNeeded(const QString &queryName, ByteView answer,
                                         std::function<void()> continuation) {
  if (!settingsApplied) return false;
  const NormalizedName n = normalizeNameText(queryName.toStdString());
  const BlockMatcher matcher = installedMatcher();
  if (n.text().empty() || !matcher.allowed().match(n.text(), n.ipLiteral)) return false;
  const FilterTunneledIPs ips = tunneledIPs();
  if (ips.v4Nets.empty() && ips.v6Nets.empty()) return false;

  QStringList newly;
  {
    std::lock_guard lock(carveLock);
    for (const std::string &a : answersInsidePinnedNets(answer, ips.v4Nets, ips.v6Nets)) {
      if (carvedV4.size() + carvedV6.size() > 255) continue;
      const QString address = QString::fromStdString(a);
      const bool inserted = a.find(':') != std::string::npos ? carvedV6.insert(address).second
                                                              : carvedV4.insert(address).second;
      if (inserted) newly << address;
    }
  }
  if (newly.isEmpty()) return false;
  log(QStringLiteral("allowed ") + queryName + QStringLiteral(" answers inside a pinned range — routing ") +
      newly.join(QStringLiteral(", ")) + QStringLiteral(" around the tunnel"));
  carveWaiting.push_back(std::move(continuation));
  scheduleCarveApply();
  return true;
}

void PacketTunnelProvider::scheduleCarveApply() {
  if (carveApplyInFlight) {
    carveDirty = true;
    return;
  }
  carveApplyInFlight = true;
  carveDirty = false;
  std::weak_ptr<PacketTunnelProvider> weak = weak_from_this();
  host_.setTunnelNetworkSettings(makeTunnelSettings(), [weak](std::optional<QString> error) {
    auto self = weak.lock();
    if (!self) return;
    PacketTunnelProvider *raw = self.get();
    self->onDiag([raw, error] {
      // Nothing is rolled back on failure: the carved addresses reach the
      // system with the next settings apply that succeeds.
      if (error) raw->log(QStringLiteral("carve re-apply FAILED: ") + *error);
      raw->carveApplyInFlight = false;
      if (raw->carveDirty) {
        raw->scheduleCarveApply();
        return;
      }
      std::vector<std::function<void()>> waiting;
      waiting.swap(raw->carveWaiting);
      for (auto &c : waiting) c();
    });
  });
}

std::pair<std::vector<QString>, std::vector<QString>> PacketTunnelProvider::carvedAddresses() const {
  std::lock_guard lock(carveLock);
  return {std::vector<QString>(carvedV4.begin(), carvedV4.end()), std::vector<QString>(carvedV6.begin(), carvedV6.end())};
}

}  // namespace vantry
