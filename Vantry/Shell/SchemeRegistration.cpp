#include "SchemeRegistration.h"

#include "platform/core/DocumentStore.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"

#include <QProcess>
#include <QStandardPaths>

namespace vantry::SchemeRegistration {
namespace {
// Desktop entries quote an Exec argument in double quotes with \ " ` $ escaped.
QString quoteExecArgument(const QString &arg) {
  QString out;
  for (QChar c : arg) {
    if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') out += u'\\';
    out += c;
  }
  return u'"' + out + u'"';
}
}  // namespace

QString desktopEntryPath() { return platform::Paths::dataHome() + QStringLiteral("/applications/vantry.desktop"); }

QString desktopEntry(const QString &executable) {
  return QStringLiteral(
             "[Desktop Entry]\n"
             "Type=Application\n"
             "Name=Vantry\n"
             "Comment=Keep your habits honest\n"
             "Exec=%1 %u\n"
             "Icon=vantry\n"
             "Terminal=false\n"
             "Categories=Utility;\n"
             "MimeType=x-scheme-handler/vantry;\n")
      .arg(quoteExecArgument(executable));
}

bool ensureRegistered(const QString &executable, bool setDefaultHandler) {
  const QString path = desktopEntryPath();
  const QString wanted = desktopEntry(executable);
  const auto current = platform::DocumentStore::readBytes(path);
  if (current && QString::fromUtf8(*current) == wanted) return false;
  if (!platform::DocumentStore::writeAtomically(path, wanted.toUtf8())) return false;
  if (!setDefaultHandler) return true;
  if (QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty()) {
    platform::logOnce(QStringLiteral("xdg-mime"), QStringLiteral("xdg-mime is missing; vantry:// links will not open the app"));
    return true;
  }
  QProcess::startDetached(QStringLiteral("xdg-mime"),
                          {QStringLiteral("default"), QStringLiteral("vantry.desktop"),
                           QStringLiteral("x-scheme-handler/vantry")});
  return true;
}

}  // namespace vantry::SchemeRegistration
