/*
 * Carries packets over a ready descriptor, which the flow owns, and answers settings requests
 * through the queue without applying any.
 */
#include "FdTunnelHost.h"

namespace vantry {

FdTunnelHost::FdTunnelHost(int fd) : fd_(fd), flow_(std::make_unique<FdPacketFlow>(fd, true)) {}

FdTunnelHost::~FdTunnelHost() { flow_->close(); }

void FdTunnelHost::setTunnelNetworkSettings(TunnelNetworkSettings, SettingsCompletion completion) {
  queue_.async([completion = std::move(completion)] { completion(std::nullopt); });
}

QString FdTunnelHost::description() const {
  return QStringLiteral("packet flow on descriptor %1 (no TUN device, routes or resolver changes)").arg(fd_);
}

// The destructor closes again; close() drops a pending read only the first time.
void FdTunnelHost::teardown() { flow_->close(); }

}  // namespace vantry
