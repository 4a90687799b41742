/*
 * Builds and takes down a TUN-based tunnel in stages. open() creates the device and the objects
 * that depend on it, apply() then configures link, routes and resolver from a settings value, and
 * teardown() undoes this. apply() and teardown() both run on queue_, which keeps linkConfigured_
 * and resolverServers_ consistent between them. Those two fields record what is already in place,
 * so that a repeated apply skips it. open() has to succeed before settings are applied or
 * packetFlow() is used.
 */
#include "LinuxTunnelHost.h"

#include "TunnelNetworkSettings.h"

#include "extension/linux/NetworkManagerDns.h"
#include "extension/linux/ResolvConfManager.h"

#include "platform/core/Log.h"

#include <arpa/inet.h>
#include <bit>

namespace vantry {
namespace linux_tunnel_host_detail {

using Route = platform::TunnelRoutes::Route;

// An IPv4 address fills only the first 4 of the 16 bytes and the rest stay zero. inet_pton returns
// 1 only on success, so bad text and an unsupported family both give nullopt.
std::optional<std::array<std::uint8_t, 16>> addressBytes(int family, const QString &text) {
  std::array<std::uint8_t, 16> bytes{};
  if (::inet_pton(family, text.toLatin1().constData(), bytes.data()) != 1) return std::nullopt;
  return bytes;
}

std::optional<int> maskPrefix(const QString &mask) {
  const auto bytes = addressBytes(AF_INET, mask);
  if (!bytes) return std::nullopt;
  int bits = 0;
  for (int i = 0; i < 4; ++i) bits += std::popcount(unsigned((*bytes)[std::size_t(i)]));
  return bits;
}

void info(const QString &m) { platform::logInfo(QStringLiteral("[VTYFilter] ") + m); }

}  // namespace linux_tunnel_host_detail

namespace lth = linux_tunnel_host_detail;

LinuxTunnelHost::LinuxTunnelHost(Options options) : options_(std::move(options)) {}

// Runs while all members still exist. After an explicit teardown() this second pass finds
// resolverServers_ empty and leaves the resolver alone.
LinuxTunnelHost::~LinuxTunnelHost() { teardown(); }

QString LinuxTunnelHost::open() {
  tun_ = std::make_unique<platform::TunDevice>(options_.tunName.toStdString());
  if (!tun_->isOpen()) return QString::fromStdString(tun_->error());
  if (!netlink_.isOpen()) return QStringLiteral("cannot open a netlink socket");
  // The flow needs the device's descriptor and the routes its interface index, so both are created
  // only once the device is known to be open.
  flow_ = std::make_unique<FdPacketFlow>(tun_->fd(), false);
  routes_ = std::make_unique<platform::TunnelRoutes>(netlink_, tun_->ifindex(), options_.routes);
  resolver_ = platform::ResolverIntegration::choose(options_.resolver);
  // The callback looks at onResolverFileChanged when it fires, so the handler may be set after
  // open().
  if (auto *file = dynamic_cast<platform::ResolvConfManager *>(resolver_.get()))
    file->setOriginalChanged([this] {
      if (onResolverFileChanged) onResolverFileChanged();
    });
  // The cleanup before this start left an earlier run's resolver for this one
  // to take over: put back what another integration than this one set.
  if (options_.resolver.mode == platform::ResolverIntegration::Mode::automatic) {
    // The chosen integration is skipped because it takes over its own leftovers. If it is neither
    // of these two kinds, both restores run.
    if (!dynamic_cast<platform::ResolvConfManager *>(resolver_.get()))
      platform::ResolvConfManager(options_.resolver.resolvConfPath, options_.resolver.stateDir).restoreLeftBehind();
    if (!dynamic_cast<platform::NetworkManagerDns *>(resolver_.get()))
      platform::NetworkManagerDns::restoreLeftBehind(options_.resolver.stateDir, tunnelDnsServers());
  }
  return {};
}

// Usable before open() too: the configured device name then stands in for the real one and the
// resolver shows as "?". The mark is printed in base 16, so 255 reads 0xff.
QString LinuxTunnelHost::description() const {
  const QString link = tun_ ? QString::fromStdString(tun_->name()) : options_.tunName;
  return QStringLiteral("TUN device %1, routing table %2 (rule priority %3, own sockets marked 0x%4), resolver: %5")
      .arg(link)
      .arg(options_.routes.table)
      .arg(options_.routes.rulePriority)
      .arg(options_.routes.fwmark, 0, 16)
      .arg(resolver_ ? resolver_->description(link) : QStringLiteral("?"));
}

// Included and excluded routes go into one set and differ by throwBack, which is true for the
// excluded ones. An entry whose address, mask or prefix length does not parse or is out of range
// is left out without an error.
std::set<platform::TunnelRoutes::Route> LinuxTunnelHost::routesFor(const TunnelNetworkSettings &s) {
  std::set<lth::Route> routes;
  auto add4 = [&](const TunnelNetworkSettings::IPv4Route &r, bool throwBack) {
    const auto bytes = lth::addressBytes(AF_INET, r.destination);
    const auto prefix = lth::maskPrefix(r.mask);
    if (!bytes || !prefix) return;
    routes.insert(lth::Route{AF_INET, *bytes, *prefix, throwBack}.masked());
  };
  auto add6 = [&](const TunnelNetworkSettings::IPv6Route &r, bool throwBack) {
    const auto bytes = lth::addressBytes(AF_INET6, r.destination);
    if (!bytes || r.prefixLength < 0 || r.prefixLength > 128) return;
    routes.insert(lth::Route{AF_INET6, *bytes, r.prefixLength, throwBack}.masked());
  };
  for (const auto &r : s.ipv4IncludedRoutes) add4(r, false);
  for (const auto &r : s.ipv4ExcludedRoutes) add4(r, true);
  for (const auto &r : s.ipv6IncludedRoutes) add6(r, false);
  for (const auto &r : s.ipv6ExcludedRoutes) add6(r, true);
  return routes;
}

std::optional<QString> LinuxTunnelHost::apply(const TunnelNetworkSettings &s) {
  if (!tun_ || !tun_->isOpen()) return QStringLiteral("no TUN device");
  const int ifindex = tun_->ifindex();
  const QString ifname = QString::fromStdString(tun_->name());
  // Runs until it has succeeded once. A failure returns before the flag is set, so the next apply
  // starts again from the link. Afterwards MTU, addresses and rules stay as first set until
  // teardown() clears the flag.
  if (!linkConfigured_) {
    // A TUN device queues 500 packets for its reader by default: under a flood
    // that is 10 ms of the daemon not being scheduled on a busy machine, and
    // what overflows is dropped, good names as much as the flood. 8,192 small
    // queries are a few megabytes of kernel memory.
    if (const int r = netlink_.setLinkUp(ifindex, s.mtu, 8192); r != 0)
      return QStringLiteral("cannot bring %1 up: %2").arg(ifname, QString::fromStdString(platform::RtNetlink::errorText(r)));
    for (std::size_t i = 0; i < s.ipv4Addresses.size(); ++i) {
      const auto bytes = lth::addressBytes(AF_INET, s.ipv4Addresses[i]);
      // An address without a matching mask becomes a single host, /32. A mask that is present but
      // unreadable gives nullopt instead and fails the whole apply.
      const auto prefix = i < s.ipv4SubnetMasks.size() ? lth::maskPrefix(s.ipv4SubnetMasks[i]) : std::optional<int>(32);
      if (!bytes || !prefix) return QStringLiteral("bad IPv4 address %1").arg(s.ipv4Addresses[i]);
      if (const int r = netlink_.addAddress(ifindex, AF_INET, bytes->data(), *prefix); r != 0)
        return QStringLiteral("cannot give %1 the address %2: %3")
            .arg(ifname, s.ipv4Addresses[i], QString::fromStdString(platform::RtNetlink::errorText(r)));
    }
    for (std::size_t i = 0; i < s.ipv6Addresses.size(); ++i) {
      const auto bytes = lth::addressBytes(AF_INET6, s.ipv6Addresses[i]);
      const int prefix = i < s.ipv6PrefixLengths.size() ? s.ipv6PrefixLengths[i] : 128;
      // A machine without IPv6 still filters over IPv4.
      if (!bytes) continue;
      if (const int r = netlink_.addAddress(ifindex, AF_INET6, bytes->data(), prefix); r != 0)
        lth::info(QStringLiteral("IPv6 address %1 not set on %2 (%3); the tunnel works over IPv4")
                      .arg(s.ipv6Addresses[i], ifname, QString::fromStdString(platform::RtNetlink::errorText(r))));
    }
    const std::string rules = routes_->installRules();
    if (!rules.empty()) return QString::fromStdString(rules);
    linkConfigured_ = true;
  }

  // The first address of each family is handed on as the source for its routes. The optionals live
  // in this scope because apply() below receives pointers into them, or null for a family without
  // an address.
  std::optional<std::array<std::uint8_t, 16>> source4, source6;
  if (!s.ipv4Addresses.empty()) source4 = lth::addressBytes(AF_INET, s.ipv4Addresses.front());
  if (!s.ipv6Addresses.empty()) source6 = lth::addressBytes(AF_INET6, s.ipv6Addresses.front());
  for (const auto &[route, why] : routes_->apply(routesFor(s), source4 ? &*source4 : nullptr, source6 ? &*source6 : nullptr)) {
    // A failed IPv4 route ends the apply before the resolver is touched, so names are not sent to
    // a tunnel that lacks its routes. A failed IPv6 route is only logged.
    if (route.family == AF_INET) return QString::fromStdString(why);
    lth::info(QString::fromStdString(why));
  }

  // resolverServers_ is updated only after success, so a failed resolver change is tried again
  // next time. With an unchanged list only the caches are flushed, so that answers cached under
  // earlier settings do not linger.
  if (s.dnsServers != resolverServers_) {
    const QString error = resolver_->apply(ifindex, ifname, s.dnsServers);
    if (!error.isEmpty()) return error;
    resolverServers_ = s.dnsServers;
  } else {
    resolver_->flushCaches();
  }
  return std::nullopt;
}

// Returns at once. The completion runs later on queue_, with nullopt for success or an error text.
void LinuxTunnelHost::setTunnelNetworkSettings(TunnelNetworkSettings settings, SettingsCompletion completion) {
  queue_.async([this, settings = std::move(settings), completion = std::move(completion)] { completion(apply(settings)); });
}

// Blocks until the work has run on queue_, so it cannot interleave with an apply. The resolver is
// handled before the routes are cleared, so it does not point at servers whose routes are already
// gone.
void LinuxTunnelHost::teardown() {
  queue_.sync([this] {
    if (flow_) flow_->close();
    // An empty list means that no resolver change by this host is on record, so there is nothing
    // to put back.
    if (resolver_ && !resolverServers_.empty()) {
      if (keepResolver_) resolver_->leave();
      else resolver_->restore();
    }
    // Resetting this list and linkConfigured_ makes a later apply set up the resolver and the link
    // from the start.
    resolverServers_.clear();
    if (routes_) routes_->clear();
    linkConfigured_ = false;
  });
}

}  // namespace vantry
