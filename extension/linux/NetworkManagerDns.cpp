#include "NetworkManagerDns.h"

#include "DurableFile.h"

#include "platform/core/Log.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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

// JSON gives lists back as variant lists; NetworkManager takes string lists ("as").
QVariant dbusTyped(const QJsonValue &v) {
  if (v.isObject()) {
    QVariantMap map;
    const QJsonObject o = v.toObject();
    for (auto it = o.begin(); it != o.end(); ++it) map.insert(it.key(), dbusTyped(it.value()));
    return map;
  }
  if (v.isArray()) {
    QStringList list;
    for (const QJsonValue &item : v.toArray()) list << item.toString();
    return list;
  }
  return v.toVariant();
}

std::optional<QVariantMap> currentConfiguration() {
  QDBusMessage get = QDBusMessage::createMethodCall(kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                    QStringLiteral("Get"));
  get.setArguments({kService, kProperty});
  const QDBusMessage reply = QDBusConnection::systemBus().call(get, QDBus::Block, 10000);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
  return plain(reply.arguments().first()).toMap();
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

QString NetworkManagerDns::keptPath(const QString &stateDir) {
  return QDir(stateDir).filePath(QStringLiteral("networkmanager-global-dns.json"));
}

QByteArray NetworkManagerDns::encodeKept(const QVariantMap &configuration) {
  return QJsonDocument(QJsonObject::fromVariantMap(configuration)).toJson(QJsonDocument::Compact);
}

std::optional<QVariantMap> NetworkManagerDns::decodeKept(const QByteArray &bytes) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  return nmd::dbusTyped(doc.object()).toMap();
}

bool NetworkManagerDns::isOurs(const QVariantMap &configuration, const std::vector<QString> &servers) {
  const QVariantMap everyName = configuration.value(QStringLiteral("domains")).toMap().value(QStringLiteral("*")).toMap();
  const QStringList set = everyName.value(QStringLiteral("servers")).toStringList();
  QStringList ours;
  for (const QString &s : servers) ours << s;
  return !set.isEmpty() && set == ours;
}

void NetworkManagerDns::restoreLeftBehind(const QString &stateDir, const std::vector<QString> &servers) {
  const QString path = keptPath(stateDir);
  QFile file(path);
  if (!file.exists()) return;
  std::optional<QVariantMap> kept;
  if (file.open(QIODevice::ReadOnly)) kept = decodeKept(file.readAll());
  file.close();
  if (!isRunning()) return;  // kept for a start that finds NetworkManager
  const std::optional<QVariantMap> current = nmd::currentConfiguration();
  if (!current) return;
  // Someone set another configuration since: theirs stays.
  if (kept && isOurs(*current, servers)) {
    const QString error = nmd::setConfiguration(*kept);
    if (!error.isEmpty()) {
      logError(QStringLiteral("[VTYFilter] cleanup: NetworkManager's global DNS not restored: ") + error);
      return;
    }
    logInfo(QStringLiteral("[VTYFilter] cleanup: NetworkManager's global DNS restored as an earlier run found it"));
  }
  QFile::remove(path);
}

QString NetworkManagerDns::apply(int, const QString &, const std::vector<QString> &servers) {
  if (!previous_) {
    previous_ = nmd::currentConfiguration().value_or(QVariantMap());
    // Ours still there (a kill whose cleanup could not restore): the one kept
    // then is the one to go back to, or none at all.
    if (isOurs(*previous_, servers)) {
      QFile kept(keptPath(stateDir_));
      std::optional<QVariantMap> before;
      if (!stateDir_.isEmpty() && kept.open(QIODevice::ReadOnly)) before = decodeKept(kept.readAll());
      previous_ = before.value_or(QVariantMap());
    }
    // Kept before ours is set: a kill after this point still finds it.
    if (!stateDir_.isEmpty()) {
      const QString error = DurableFile::replace(keptPath(stateDir_), encodeKept(*previous_), 0600);
      if (!error.isEmpty()) logError(QStringLiteral("[VTYFilter] NetworkManager's global DNS not kept: ") + error);
    }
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
  const QString error = nmd::setConfiguration(*previous_);
  previous_.reset();
  // Still kept when it could not be set: the cleanup tries again.
  if (error.isEmpty() && !stateDir_.isEmpty()) QFile::remove(keptPath(stateDir_));
}

}  // namespace platform
