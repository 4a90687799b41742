#include "NetworkManagerDns.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QStringList>

namespace platform {
namespace network_manager_detail {

const QString kService = QStringLiteral("org.freedesktop.NetworkManager");
const QString kPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString kProperty = QStringLiteral("GlobalDnsConfiguration");

// D-Bus values arrive as QDBusArgument; the configuration is kept as plain maps
// so it can be sent back unchanged.
QVariant plain(const QVariant &v) {
  if (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>())
    return plain(v.value<QDBusVariant>().variant());
  if (v.userType() != qMetaTypeId<QDBusArgument>()) return v;
  const QDBusArgument arg = v.value<QDBusArgument>();
  if (arg.currentType() == QDBusArgument::MapType) {
    QVariantMap map;
    arg.beginMap();
    while (!arg.atEnd()) {
      QString key;
      QDBusVariant value;
      arg.beginMapEntry();
      arg >> key >> value;
      arg.endMapEntry();
      map.insert(key, plain(value.variant()));
    }
    arg.endMap();
    return map;
  }
  if (arg.currentType() == QDBusArgument::ArrayType) {
    QStringList list;
    arg >> list;
    return list;
  }
  return v;
}

QString setConfiguration(const QVariantMap &map) {
  QDBusMessage m = QDBusMessage::createMethodCall(kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                  QStringLiteral("Set"));
  m.setArguments({kService, kProperty, QVariant::fromValue(QDBusVariant(map))});
  const QDBusMessage reply = QDBusConnection::systemBus().call(m, QDBus::Block, 10000);
  if (reply.type() == QDBusMessage::ErrorMessage) return reply.errorMessage();
  return {};
}

}  // namespace network_manager_detail

namespace nmd = network_manager_detail;

bool NetworkManagerDns::isRunning() {
  QDBusConnection bus = QDBusConnection::systemBus();
  return bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(nmd::kService);
}

QString NetworkManagerDns::apply(int, const QString &, const std::vector<QString> &servers) {
  if (!previous_) {
    QDBusMessage get = QDBusMessage::createMethodCall(nmd::kService, nmd::kPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get.setArguments({nmd::kService, nmd::kProperty});
    const QDBusMessage reply = QDBusConnection::systemBus().call(get, QDBus::Block, 10000);
    previous_ = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                    ? nmd::plain(reply.arguments().first()).toMap()
                    : QVariantMap();
  }
  QStringList list;
  for (const QString &s : servers) list << s;
  QVariantMap everyName;
  everyName.insert(QStringLiteral("servers"), list);
  QVariantMap domains;
  domains.insert(QStringLiteral("*"), everyName);
  QVariantMap configuration;
  configuration.insert(QStringLiteral("searches"), QStringList());
  configuration.insert(QStringLiteral("options"), QStringList());
  configuration.insert(QStringLiteral("domains"), domains);
  const QString error = nmd::setConfiguration(configuration);
  return error.isEmpty() ? QString() : QStringLiteral("NetworkManager: ") + error;
}

void NetworkManagerDns::restore() {
  if (!previous_) return;
  nmd::setConfiguration(*previous_);
  previous_.reset();
}

}  // namespace platform
