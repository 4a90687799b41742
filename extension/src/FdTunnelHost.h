// A host whose packet flow is a descriptor handed to the daemon (one end of a
// socketpair): settings are accepted without touching routes or the resolver,
// so the whole daemon runs without privileges.
#pragma once

#include "FdPacketFlow.h"
#include "SystemTunnelHost.h"

#include "platform/core/SerialQueue.h"

#include <memory>

namespace vantry {

class FdTunnelHost : public SystemTunnelHost {
 public:
  explicit FdTunnelHost(int fd);
  ~FdTunnelHost() override;

  void setTunnelNetworkSettings(TunnelNetworkSettings settings, SettingsCompletion completion) override;
  PacketFlow &packetFlow() override { return *flow_; }
  QString description() const override;
  void teardown() override;

 private:
  int fd_;
  std::unique_ptr<FdPacketFlow> flow_;
  platform::SerialQueue queue_{QStringLiteral("sievegate.host")};
};

}  // namespace vantry
