#include "Paths.h"

#include <QDir>

#include <unistd.h>

namespace platform::Paths {
namespace {
QString envOr(const char *name, const QString &fallback) {
  const QString v = qEnvironmentVariable(name);
  return v.isEmpty() ? fallback : v;
}
}  // namespace

QString home() { return envOr("HOME", QDir::homePath()); }
QString configHome() { return envOr("XDG_CONFIG_HOME", home() + QStringLiteral("/.config")); }
QString dataHome() { return envOr("XDG_DATA_HOME", home() + QStringLiteral("/.local/share")); }
QString stateHome() { return envOr("XDG_STATE_HOME", home() + QStringLiteral("/.local/state")); }
QString cacheHome() { return envOr("XDG_CACHE_HOME", home() + QStringLiteral("/.cache")); }
QString runtimeDir() {
  return envOr("XDG_RUNTIME_DIR", QDir::tempPath() + QStringLiteral("/vantry-runtime-") +
                                       QString::number(getuid()));
}

QString configDir() { return configHome() + QStringLiteral("/vantry"); }
QString appSupportDir() { return dataHome() + QStringLiteral("/vantry"); }
QString documentsDir() { return appSupportDir() + QStringLiteral("/Documents"); }
QString documentPath(const QString &fileName) { return documentsDir() + u'/' + fileName; }
QString defaultsFile(const QString &suiteName) {
  return configDir() + u'/' +
         (suiteName.isEmpty() ? QStringLiteral("defaults") : suiteName) + QStringLiteral(".json");
}
QString screenTimeGroupDir() { return appSupportDir() + QStringLiteral("/group.com.vantry.screentime"); }

QString ensureDir(const QString &path) {
  QDir().mkpath(path);
  return path;
}

}  // namespace platform::Paths
