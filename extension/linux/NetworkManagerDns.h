// NetworkManager over D-Bus: its global DNS configuration sends every name to
// the tunnel's servers; the configuration it had before comes back on stop.
#pragma once

#include "ResolverIntegration.h"

#include <QVariantMap>

#include <optional>

namespace platform {

class NetworkManagerDns : public ResolverIntegration {
 public:
  static bool isRunning();

  QString description() const override { return QStringLiteral("NetworkManager global DNS"); }
  QString apply(int ifindex, const QString &ifname, const std::vector<QString> &servers) override;
  void restore() override;

 private:
  std::optional<QVariantMap> previous_;
};

}  // namespace platform
