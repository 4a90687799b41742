// NetworkManager over D-Bus: its global DNS configuration sends every name to
// the tunnel's servers; the configuration it had before comes back on stop.
// That configuration is also kept in the state folder while the tunnel's is in
// place, so that the cleanup after a kill or crash can put it back.
#pragma once

#include "ResolverIntegration.h"

#include <QVariantMap>

#include <optional>

namespace platform {

class NetworkManagerDns : public ResolverIntegration {
 public:
  // `stateDir`: where the configuration before ours is kept (none: not kept).
  explicit NetworkManagerDns(QString stateDir = {}) : stateDir_(std::move(stateDir)) {}
  static bool isRunning();
  // After a run that could not restore: the kept configuration goes back while
  // NetworkManager still sends every name to `servers` (ours); the file goes.
  static void restoreLeftBehind(const QString &stateDir, const std::vector<QString> &servers);

  // The kept file: the configuration as JSON, and read back in the D-Bus
  // types NetworkManager takes (lists of text as string lists, maps as a{sv}).
  static QString keptPath(const QString &stateDir);
  static QByteArray encodeKept(const QVariantMap &configuration);
  static std::optional<QVariantMap> decodeKept(const QByteArray &bytes);
  // Whether a global DNS configuration is the one we set.
  static bool isOurs(const QVariantMap &configuration, const std::vector<QString> &servers);

  QString description(const QString &) const override { return QStringLiteral("NetworkManager global DNS"); }
  QString apply(int ifindex, const QString &ifname, const std::vector<QString> &servers) override;
  void restore() override;
  void leave() override { previous_.reset(); }

 private:
  QString stateDir_;
  std::optional<QVariantMap> previous_;
};

}  // namespace platform
