// Makes the app the browser extension's native-messaging host for the current
// user: a host script in the app's folder that starts this executable in host
// mode, and the same manifest in the per-user folder of every Chromium-family
// browser with a Linux build. Rewritten on every run; errors are ignored.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace vantry {

inline constexpr const char *kNativeHostName = "com.vantry.guard";
inline constexpr const char *kBrowserGuardExtensionId = "jdokhmfbalgnpecibhkdjmaofgplcnei";

// One Chromium-family browser: its manifest folder under $XDG_CONFIG_HOME (empty
// when it reads none of its own) and the executable names its processes run.
struct ChromiumBrowser {
  const char *name;
  const char *configFolder;
  QStringList executables;
};
const std::vector<ChromiumBrowser> &chromiumBrowsers();

QString nativeHostScriptPath();
// The script's text for an executable path: the path quoted for bash.
QString nativeHostScript(const QString &executable);
QByteArray nativeHostManifest(const QString &scriptPath);
// The manifest folders in table order; the first is the reference.
QStringList nativeHostManifestFolders();

// Writes the script (mode 0755) and every manifest for this executable.
void installNativeHost();
void installNativeHost(const QString &executable);
// The script is executable by this user and Google Chrome's manifest exists.
bool isNativeHostInstalled();
// A process of this user runs a listed browser's executable.
bool isChromiumBrowserRunning();

}  // namespace vantry
