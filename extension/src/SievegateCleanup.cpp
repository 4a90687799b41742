#include "SievegateCleanup.h"

#include "TunnelNetworkSettings.h"

#include "extension/linux/DurableFile.h"
#include "extension/linux/NetworkManagerDns.h"
#include "extension/linux/ResolvConfManager.h"
#include "extension/linux/RtNetlink.h"

#include "platform/core/Log.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace vantry {
namespace sievegate_cleanup_detail {

bool daemonAnswers(const QString &socketPath) {
  const QByteArray path = QFile::encodeName(socketPath);
  sockaddr_un address{};
  if (std::size_t(path.size()) >= sizeof address.sun_path) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool answers = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
  ::close(fd);
  return answers;
}

}  // namespace sievegate_cleanup_detail

void restoreLeftResolver(const SievegateSettings &settings) {
  using Mode = platform::ResolverIntegration::Mode;
  // The managed file and NetworkManager's global DNS outlive the process;
  // resolved drops a link's DNS when the TUN device goes.
  if (settings.resolver == Mode::automatic || settings.resolver == Mode::resolvConf)
    platform::ResolvConfManager(settings.resolvConf, settings.stateDir).restoreLeftBehind();
  if (settings.resolver == Mode::automatic || settings.resolver == Mode::networkManager)
    platform::NetworkManagerDns::restoreLeftBehind(settings.stateDir, tunnelDnsServers());
}

bool restartFollows(const QByteArray &serviceResult, const std::optional<QString> &job) {
  // A start its condition skipped ends the unit, whatever job asked for it.
  if (serviceResult == "exec-condition") return false;
  if (job == QLatin1String("restart")) return true;
  if (job == QLatin1String("stop")) return false;
  // What Restart=on-failure restarts: an exit code other than 0, a signal
  // other than the clean ones, a core dump, the watchdog, a time-out.
  for (const char *failure : {"exit-code", "signal", "core-dump", "watchdog", "timeout"})
    if (serviceResult == failure) return true;
  return false;
}

bool cleanUpAfterEarlierRun(const SievegateSettings &settings, LeftResolver resolver) {
  if (sievegate_cleanup_detail::daemonAnswers(settings.controlSocket)) {
    platform::logError(QStringLiteral("[VTYFilter] cleanup: a daemon still answers on %1; nothing undone")
                           .arg(settings.controlSocket));
    return false;
  }
  int removed = 0;
  if (settings.packetFd < 0) {
    platform::RtNetlink netlink;
    for (int family : {AF_INET, AF_INET6})
      for (int i = 0; i < 8; ++i) {
        if (netlink.deleteRule(family, settings.routeTable, settings.rulePriority, settings.fwmark, true) != 0) break;
        ++removed;
      }
    // Throw routes carved for allowed answers stay in the table when the
    // device's own routes go with a killed process.
    int flushed = 0;
    for (int family : {AF_INET, AF_INET6})
      if (const int n = netlink.flushTable(family, settings.routeTable); n > 0) flushed += n;
    if (flushed)
      platform::logInfo(QStringLiteral("[VTYFilter] cleanup: removed %1 route(s) an earlier run left behind").arg(flushed));
    if (resolver == LeftResolver::restore) restoreLeftResolver(settings);
  }
  if (QFileInfo(settings.controlSocket).exists()) QFile::remove(settings.controlSocket);
  // A write cut short by a crash leaves its new version beside the file (a
  // copy of a large configuration is as large): nothing reads it again.
  if (const int files = platform::DurableFile::removeLeftBehind(settings.stateDir))
    platform::logInfo(QStringLiteral("[VTYFilter] cleanup: removed %1 unfinished file(s) an earlier run left in %2")
                          .arg(files)
                          .arg(settings.stateDir));
  if (removed)
    platform::logInfo(QStringLiteral("[VTYFilter] cleanup: removed %1 routing rule(s) an earlier run left behind").arg(removed));
  return true;
}

}  // namespace vantry
