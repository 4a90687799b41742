// The tunnel on a Linux machine: a TUN device with the tunnel's addresses,
// its routes in a routing table of their own behind a rule that the daemon's
// marked sockets bypass, and the system resolver pointed at the tunnel's DNS
// servers. Settings are applied on the host's own queue; a re-apply changes
// only what differs and flushes the resolver's cache.
#pragma once

#include "FdPacketFlow.h"
#include "SystemTunnelHost.h"

#include "extension/linux/ResolverIntegration.h"
#include "extension/linux/RtNetlink.h"
#include "extension/linux/TunDevice.h"
#include "extension/linux/TunnelRoutes.h"

#include "platform/core/SerialQueue.h"

#include <atomic>
#include <memory>
#include <optional>

namespace vantry {

class LinuxTunnelHost : public SystemTunnelHost {
 public:
  struct Options {
    QString tunName = QStringLiteral("sievegate0");
    platform::TunnelRoutes::Options routes;
    platform::ResolverIntegration::Options resolver;
  };

  explicit LinuxTunnelHost(Options options);
  ~LinuxTunnelHost() override;

  // Creates the TUN device; an error text, or "".
  QString open();

  void setTunnelNetworkSettings(TunnelNetworkSettings settings, SettingsCompletion completion) override;
  PacketFlow &packetFlow() override { return *flow_; }
  QString description() const override;
  void teardown() override;
  void keepResolverForRestart() override { keepResolver_ = true; }

  // The routes a settings value asks for (exposed for tests).
  static std::set<platform::TunnelRoutes::Route> routesFor(const TunnelNetworkSettings &settings);

 private:
  std::optional<QString> apply(const TunnelNetworkSettings &settings);

  std::atomic<bool> keepResolver_{false};
  Options options_;
  std::unique_ptr<platform::TunDevice> tun_;
  std::unique_ptr<FdPacketFlow> flow_;
  platform::RtNetlink netlink_;
  std::unique_ptr<platform::TunnelRoutes> routes_;
  std::unique_ptr<platform::ResolverIntegration> resolver_;
  bool linkConfigured_ = false;
  std::vector<QString> resolverServers_;
  platform::SerialQueue queue_{QStringLiteral("sievegate.host")};
};

}  // namespace vantry
