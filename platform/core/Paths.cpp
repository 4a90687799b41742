#include "Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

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

QStringList appFolders() {
  return {configDir(), appSupportDir(), stateHome() + QStringLiteral("/vantry"), cacheHome() + QStringLiteral("/vantry")};
}

QString program() { return envOr("VANTRY_LAUNCHER", QCoreApplication::applicationFilePath()); }

QString ensureDir(const QString &path) {
  // Parents first; a folder made here is the person's alone (mkdir(2) applies the umask on top).
  const QString clean = QDir::cleanPath(QDir(path).absolutePath());
  if (QFileInfo(clean).isDir()) return path;
  const QString parent = QFileInfo(clean).absolutePath();
  if (parent != clean) ensureDir(parent);
  ::mkdir(QFile::encodeName(clean).constData(), 0700);
  return path;
}

}  // namespace platform::Paths
