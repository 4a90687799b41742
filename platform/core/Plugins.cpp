#include "Plugins.h"

#include "platform/core/Async.h"
#include "platform/core/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <string>

namespace platform::plugins {

QString folder() {
  const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
  const QString build = QStringLiteral(VANTRY_BUILD_ROOT);
  // Only a program inside the build tree looks there: an installed one never
  // opens a library from a path a build happened to use.
  if (program.startsWith(build + QLatin1Char('/'))) return build + QStringLiteral("/lib/vantry");
  // The app's own program is installed among its plugins; others in <prefix>/bin.
  const QString folder = QFileInfo(program).absolutePath();
  if (folder.endsWith(QStringLiteral("/lib/vantry"))) return folder;
  return QDir::cleanPath(folder + QStringLiteral("/../lib/vantry"));
}

void *resolve(const char *name, const char *symbol) {
  static std::mutex mutex;
  static std::map<std::string, void *> opened;  // null: tried and failed
  const std::lock_guard lock(mutex);
  auto found = opened.find(name);
  if (found == opened.end()) {
    const QString path = folder() + QStringLiteral("/libvantry_%1.so").arg(QString::fromLatin1(name));
    void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
      logWarning(QStringLiteral("Plugins: %1 could not be opened: %2").arg(path, QString::fromLocal8Bit(dlerror())));
    static const Host host{&platform::log, &platform::onMain, &platform::logOnce};
    if (auto *start = handle ? reinterpret_cast<void (*)(const Host &)>(dlsym(handle, "vantryPluginStart")) : nullptr)
      start(host);
    found = opened.emplace(name, handle).first;
  }
  if (!found->second) return nullptr;
  void *address = dlsym(found->second, symbol);
  if (!address)
    logWarning(QStringLiteral("Plugins: libvantry_%1.so has no %2").arg(QString::fromLatin1(name), QString::fromLatin1(symbol)));
  return address;
}

}  // namespace platform::plugins
