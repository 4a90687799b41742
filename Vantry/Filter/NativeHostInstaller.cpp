/*
 * Writes the two things a Chromium-family browser needs to start this program as a
 * native-messaging host: a bash script that runs the executable with --browser-guard-host, and a
 * JSON manifest that points at that script. One table of browsers supplies both the manifest
 * folders and the process names looked for among running programs, so an entry added there reaches
 * both. The table's order matters, because the installed check reads only the first folder's
 * manifest.
 */
#include "NativeHostInstaller.h"

#include "BrowserGuardBeat.h"

#include "platform/core/DocumentStore.h"
#include "platform/core/Paths.h"
#include "platform/system/RunningApplications.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <unistd.h>

namespace vantry {

// Chrome's channels and Chromium run an executable named "chrome" or "chromium";
// Arc and Dia have no Linux build; Firefox is not listed (the manifest admits a
// chrome-extension origin only).
const std::vector<ChromiumBrowser> &chromiumBrowsers() {
  static const std::vector<ChromiumBrowser> browsers = {
      {"Google Chrome", "google-chrome", {QStringLiteral("chrome")}},
      {"Google Chrome Canary", "google-chrome-canary", {QStringLiteral("chrome")}},
      {"Google Chrome Beta", "google-chrome-beta", {QStringLiteral("chrome")}},
      {"Google Chrome Dev", "google-chrome-unstable", {QStringLiteral("chrome")}},
      {"Chromium", "chromium", {QStringLiteral("chromium"), QStringLiteral("chromium-browser"), QStringLiteral("chrome")}},
      {"Microsoft Edge", "microsoft-edge", {QStringLiteral("msedge")}},
      {"Brave", "BraveSoftware/Brave-Browser", {QStringLiteral("brave")}},
      {"Vivaldi", "vivaldi", {QStringLiteral("vivaldi-bin"), QStringLiteral("vivaldi")}},
      {"Opera", "opera", {QStringLiteral("opera")}},
  };
  return browsers;
}

QString nativeHostScriptPath() { return appSupportDirectory() + QStringLiteral("/bin/vantry-guard-host"); }

QString nativeHostScript(const QString &executable) {
  QString quoted;
  for (const QChar c : executable) {
    // Bash still interprets these four characters inside double quotes, so each gets a backslash:
    // /opt/a$b/app is written as "/opt/a\$b/app". Spaces need nothing more than the quotes.
    if (c == QLatin1Char('$') || c == QLatin1Char('`') || c == QLatin1Char('\\') || c == QLatin1Char('"'))
      quoted += QLatin1Char('\\');
    quoted += c;
  }
  // With exec the program takes the shell's place and inherits the browser's pipes as its own
  // standard input and output.
  return QStringLiteral("#!/bin/bash\nexec \"%1\" --browser-guard-host\n").arg(quoted);
}

QByteArray nativeHostManifest(const QString &scriptPath) {
  QJsonObject manifest;
  manifest.insert(QLatin1String("name"), QLatin1String(kNativeHostName));
  manifest.insert(QLatin1String("description"), QStringLiteral("Vantry extension heartbeat"));
  manifest.insert(QLatin1String("path"), scriptPath);
  manifest.insert(QLatin1String("type"), QStringLiteral("stdio"));
  // The browser lets only the listed origins connect to the host, and the trailing slash is part
  // of an origin's form.
  manifest.insert(QLatin1String("allowed_origins"),
                  QJsonArray{QStringLiteral("chrome-extension://%1/").arg(QLatin1String(kBrowserGuardExtensionId))});
  return QJsonDocument(manifest).toJson(QJsonDocument::Indented);
}

QStringList nativeHostManifestFolders() {
  QStringList folders;
  for (const ChromiumBrowser &b : chromiumBrowsers())
    folders << platform::Paths::configHome() + QLatin1Char('/') + QLatin1String(b.configFolder) +
                   QStringLiteral("/NativeMessagingHosts");
  return folders;
}

void installNativeHost() { installNativeHost(platform::Paths::program()); }

void installNativeHost(const QString &executable) {
  // Without a path the script would exec an empty name, so whatever is already installed stays
  // untouched.
  if (executable.isEmpty()) return;
  const QString script = nativeHostScriptPath();
  platform::Paths::ensureDir(QFileInfo(script).absolutePath());
  // The browser runs it as this user: executable by the person alone, as every
  // file of the app's folders. Only a file just written is changed (a link
  // refused at its path must not hand its mode to what it points at).
  if (platform::DocumentStore::writeAtomically(script, nativeHostScript(executable).toUtf8()))
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QByteArray manifest = nativeHostManifest(script);
  for (const QString &folder : nativeHostManifestFolders()) {
    // The folder is made even when that browser has never run here, so one installed later finds
    // the manifest. A folder that fails does not stop the rest.
    QDir().mkpath(folder);
    (void)platform::DocumentStore::writeAtomically(folder + QStringLiteral("/com.vantry.guard.json"), manifest);
  }
}

bool isNativeHostInstalled() {
  const QString script = nativeHostScriptPath();
  // A directory can pass the X_OK test too, hence the isFile check.
  return ::access(QFile::encodeName(script).constData(), X_OK) == 0 && QFileInfo(script).isFile() &&
         QFile::exists(nativeHostManifestFolders().constFirst() + QStringLiteral("/com.vantry.guard.json"));
}

bool isChromiumBrowserRunning() {
  QStringList names;
  for (const ChromiumBrowser &b : chromiumBrowsers()) names << b.executables;
  // Names must match whole and in case. Several channels share "chrome", so a match tells that
  // some listed browser runs, not which one.
  for (const QString &running : platform::runningExecutableNames())
    if (names.contains(running)) return true;
  return false;
}

}  // namespace vantry
