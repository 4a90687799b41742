/*
 * Collects the machine's names, model and system release from hostnamed, the firmware's files and
 * os-release, keeping no result between calls. Every reader gives an empty string for a source
 * that fails, and the public functions use that emptiness to move on to the next source. The bus
 * address and root folder that tests set are shared statics, read again on each lookup.
 */
#include "DeviceInfo.h"

#include "platform/core/Log.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>
#include <QHostInfo>

namespace platform::DeviceInfo {
namespace device_info_detail {

struct Settings {
  QString busAddress;
  QString root;
};

Settings &settings() {
  static Settings s;
  return s;
}

QDBusConnection bus() {
  const QString &address = settings().busAddress;
  if (address.isEmpty()) return QDBusConnection::systemBus();
  const QString name = QStringLiteral("vantry-device-info-") + address;
  // Constructing by name only looks a connection up and gives a disconnected one when the name is
  // unknown. The address is part of the name, so a second test bus gets a connection of its own.
  QDBusConnection existing(name);
  return existing.isConnected() ? existing : QDBusConnection::connectToBus(address, name);
}

// A string property of hostnamed; empty when it does not run or has none.
QString hostnamedProperty(const QString &property) {
  QDBusConnection connection = bus();
  if (!connection.isConnected()) return {};
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.hostname1"), QStringLiteral("/org/freedesktop/hostname1"),
      QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  call << QStringLiteral("org.freedesktop.hostname1") << property;
  // Bounded: activating a missing hostnamed must not hold the caller for D-Bus's default 25 seconds.
  const QDBusMessage reply = connection.call(call, QDBus::Block, 2000);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
    logOnce(QStringLiteral("hostnamed-") + property,
            QStringLiteral("hostnamed gave no %1: %2").arg(property, reply.errorName()));
    return {};
  }
  // Properties.Get wraps its value in a variant, hence the two steps; a reply of another shape
  // converts to an empty string.
  return reply.arguments().first().value<QDBusVariant>().variant().toString().trimmed();
}

QString readLine(const QString &path) {
  QFile f(settings().root + path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readLine(4096)).trimmed();
}

// KEY=value lines; values may be quoted with shell escapes.
QString osReleaseValue(const QString &key) {
  // The first file that opens decides: a key missing from /etc/os-release is not looked for in
  // /usr/lib/os-release.
  for (const char *path : {"/etc/os-release", "/usr/lib/os-release"}) {
    QFile f(settings().root + QLatin1String(path));
    if (!f.open(QIODevice::ReadOnly)) continue;
    while (!f.atEnd()) {
      const QString line = QString::fromUtf8(f.readLine(4096)).trimmed();
      // The equals sign belongs to the match, so asking for NAME does not stop at a line such as
      // PRETTY_NAME=, nor VERSION at VERSION_ID=.
      if (!line.startsWith(key + u'=')) continue;
      QString value = line.mid(key.size() + 1);
      // Two characters at least, or a lone quote would count as both its own opening and closing
      // one.
      if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front()) {
        value = value.mid(1, value.size() - 2);
        QString unescaped;
        for (qsizetype i = 0; i < value.size(); ++i) {
          if (value[i] == u'\\' && i + 1 < value.size()) ++i;
          unescaped += value[i];
        }
        value = unescaped;
      }
      return value;
    }
    return {};
  }
  return {};
}

// Compares the whole value, ignoring case. Empty counts as a placeholder, so model() needs one
// test for both missing and meaningless values.
bool isPlaceholder(const QString &value) {
  static const QStringList placeholders{
      QStringLiteral("To Be Filled By O.E.M."), QStringLiteral("To be filled by O.E.M."),
      QStringLiteral("System Product Name"),    QStringLiteral("Default string"),
      QStringLiteral("Not Applicable"),         QStringLiteral("None"),
      QStringLiteral("System Version"),         QStringLiteral("O.E.M.")};
  return value.isEmpty() || placeholders.contains(value, Qt::CaseInsensitive);
}

}  // namespace device_info_detail

namespace d = device_info_detail;

QString computerName() {
  const QString pretty = d::hostnamedProperty(QStringLiteral("PrettyHostname"));
  return pretty.isEmpty() ? hostName() : pretty;
}

QString hostName() { return QHostInfo::localHostName().trimmed(); }

QString model() {
  const QString fromHostnamed = d::hostnamedProperty(QStringLiteral("HardwareModel"));
  if (!d::isPlaceholder(fromHostnamed)) return fromHostnamed;
  // Some makers put the marketing name in the version field and a part number in the name.
  const QString name = d::readLine(QStringLiteral("/sys/class/dmi/id/product_name"));
  const QString version = d::readLine(QStringLiteral("/sys/class/dmi/id/product_version"));
  // The space tells a marketing name from a plain version: "ThinkPad X1 Carbon Gen 9" is taken,
  // while "1.0" falls through to the product name.
  if (!d::isPlaceholder(version) && version.contains(u' ')) return version;
  return d::isPlaceholder(name) ? QString() : name;
}

QString osRelease() {
  const QString pretty = d::osReleaseValue(QStringLiteral("PRETTY_NAME"));
  if (!pretty.isEmpty()) return pretty;
  const QString name = d::osReleaseValue(QStringLiteral("NAME"));
  const QString version = osVersion();
  // With NAME absent, version 12 gives "Linux 12"; with no version the name stands alone and may
  // be empty.
  return version.isEmpty() ? name : (name.isEmpty() ? QStringLiteral("Linux") : name) + u' ' + version;
}

QString osVersion() { return d::osReleaseValue(QStringLiteral("VERSION_ID")); }

void setSystemBusForTesting(const QString &address) { d::settings().busAddress = address; }

void setRootForTesting(const QString &root) { d::settings().root = root; }

}  // namespace platform::DeviceInfo
