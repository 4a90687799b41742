// systemd-resolved over D-Bus: the tunnel's link gets the tunnel's DNS
// servers, the routing domain "~." (every name) and the default route; caches
// are flushed when the settings are applied again; the link is reverted on stop.
#pragma once

#include "ResolverIntegration.h"

namespace platform {

class ResolvedIntegration : public ResolverIntegration {
 public:
  static bool isRunning();

  QString description(const QString &link) const override;
  QString apply(int ifindex, const QString &ifname, const std::vector<QString> &servers) override;
  void flushCaches() override;
  void restore() override;

 private:
  int ifindex_ = 0;
  QString ifname_;
};

}  // namespace platform
