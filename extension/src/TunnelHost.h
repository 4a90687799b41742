// What the provider asks of the system that runs it: apply tunnel network
// settings, give it the packet flow, and end the tunnel when the provider
// gives up (fails open). The Linux host does this with a TUN device, netlink
// routes and the system resolver; tests use a host that only records.
#pragma once

#include "PacketFlow.h"
#include "TunnelNetworkSettings.h"

#include <QString>

#include <functional>
#include <optional>

namespace vantry {

class TunnelHost {
 public:
  // An error text, or nothing when the settings are in force.
  using SettingsCompletion = std::function<void(std::optional<QString> error)>;

  virtual ~TunnelHost() = default;
  // Applies the settings; the completion runs later on a thread of the host.
  virtual void setTunnelNetworkSettings(TunnelNetworkSettings settings, SettingsCompletion completion) = 0;
  virtual PacketFlow &packetFlow() = 0;
  // The provider gives the tunnel up; the host stops it (the provider's stop follows).
  virtual void cancelTunnelWithError(const QString &error) = 0;
};

}  // namespace vantry
