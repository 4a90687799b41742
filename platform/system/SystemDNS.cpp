/*
 * Gathers the system's DNS server addresses, taking them from resolv.conf text first. Only when
 * that text lists nothing but systemd-resolved's stub listeners does servers() replace the list
 * with resolved's own, fetched by a blocking D-Bus call. Both sources pass through the same
 * unusable-address filter, and the result is cut to kMaxServers.
 */
#include "SystemDNS.h"

#include "platform/core/Log.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>
#include <QHostAddress>

#include <sys/socket.h>

namespace platform::SystemDNS {

namespace {

constexpr size_t kMaxServers = 8;
constexpr qint64 kMaxResolvConf = 64 * 1024;

// An empty path stands for the default file; servers() makes that substitution on each call.
QString &resolvConfPath() {
  static QString path;
  return path;
}

bool unusable(const QString &address) {
  return address.isEmpty() || address == QLatin1String("0.0.0.0") || address == QLatin1String("::");
}

// resolved's DNS property: (ifindex, family, address bytes) per server, global ones first.
std::vector<QString> resolvedServers() {
  QDBusConnection bus = QDBusConnection::systemBus();
  if (!bus.isConnected()) return {};
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.resolve1"), QStringLiteral("/org/freedesktop/resolve1"),
      QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  call << QStringLiteral("org.freedesktop.resolve1.Manager") << QStringLiteral("DNS");
  // Bounded: a missing resolved must not hold the caller for D-Bus's default 25 seconds.
  const QDBusMessage reply = bus.call(call, QDBus::Block, 2000);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
    logOnce(QStringLiteral("resolved-dns"), QStringLiteral("systemd-resolved gave no DNS servers: ") + reply.errorName());
    return {};
  }
  // Properties.Get wraps its result in a variant, and an array of structures stays a QDBusArgument
  // to be unpacked by hand.
  const QVariant value = reply.arguments().first().value<QDBusVariant>().variant();
  if (!value.canConvert<QDBusArgument>()) return {};
  const QDBusArgument arg = value.value<QDBusArgument>();
  std::vector<QString> out;
  arg.beginArray();
  while (!arg.atEnd()) {
    int ifindex = 0, family = 0;
    QByteArray bytes;
    arg.beginStructure();
    arg >> ifindex >> family >> bytes;
    arg.endStructure();
    QHostAddress address;
    // The bytes come most significant first: 192, 168, 1, 1 becomes 0xC0A80101. The quint8 casts
    // keep a byte above 127 from sign-extending over the others. A family and length that disagree
    // leave the address null, so the entry is dropped below.
    if (family == AF_INET && bytes.size() == 4)
      address.setAddress(quint32(quint8(bytes[0])) << 24 | quint32(quint8(bytes[1])) << 16 |
                         quint32(quint8(bytes[2])) << 8 | quint32(quint8(bytes[3])));
    else if (family == AF_INET6 && bytes.size() == 16)
      address.setAddress(reinterpret_cast<const quint8 *>(bytes.constData()));
    const QString text = address.isNull() ? QString() : address.toString();
    // Past the limit entries are still read but not kept, so the loop reaches the end of the array
    // before endArray().
    if (!unusable(text) && out.size() < kMaxServers) out.push_back(text);
  }
  arg.endArray();
  return out;
}

}  // namespace

std::vector<QString> resolvConfServers(const QByteArray &text) {
  std::vector<QString> out;
  for (const QByteArray &raw : text.split('\n')) {
    const QList<QByteArray> words = raw.simplified().split(' ');
    if (words.size() < 2 || words[0] != "nameserver") continue;
    QString address = QString::fromUtf8(words[1]);
    // With no '%', indexOf() gives -1 and left(-1) keeps the whole string; "fe80::1%eth0" is cut
    // at 7 to "fe80::1".
    address = address.left(address.indexOf(u'%'));
    if (!unusable(address)) out.push_back(address);
  }
  return out;
}

bool onlyResolvedStub(const std::vector<QString> &servers) {
  // An empty list is not the stub, so a missing or empty file causes no D-Bus call.
  if (servers.empty()) return false;
  for (const QString &s : servers)
    if (s != QLatin1String("127.0.0.53") && s != QLatin1String("127.0.0.54")) return false;
  return true;
}

std::vector<QString> servers() {
  QFile file(resolvConfPath().isEmpty() ? QStringLiteral("/etc/resolv.conf") : resolvConfPath());
  std::vector<QString> out;
  if (file.open(QIODevice::ReadOnly)) out = resolvConfServers(file.read(kMaxResolvConf));
  // If resolved does not answer, the result is empty; the stub addresses are not kept.
  if (onlyResolvedStub(out)) out = resolvedServers();
  if (out.size() > kMaxServers) out.resize(kMaxServers);
  return out;
}

void setResolvConfPathForTesting(const QString &path) { resolvConfPath() = path; }

}  // namespace platform::SystemDNS
