#include "LogindWatcher.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDateTime>

namespace platform {
namespace logind_detail {
const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");

std::optional<QVariant> managerProperty(const QString &name) {
  QDBusMessage m = QDBusMessage::createMethodCall(kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                  QStringLiteral("Get"));
  m.setArguments({kManager, name});
  const QDBusMessage reply = QDBusConnection::systemBus().call(m, QDBus::Block, 2000);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
  return reply.arguments().first().value<QDBusVariant>().variant();
}
}  // namespace logind_detail

namespace lgd = logind_detail;

LogindWatcher::LogindWatcher() {
  QDBusConnection bus = QDBusConnection::systemBus();
  if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(lgd::kService)) return;
  available_ = bus.connect(lgd::kService, lgd::kPath, lgd::kManager, QStringLiteral("PrepareForSleep"), this,
                           SLOT(prepareForSleep(bool)));
  bus.connect(lgd::kService, lgd::kPath, lgd::kManager, QStringLiteral("PrepareForShutdown"), this,
              SLOT(prepareForShutdown(bool)));
  if (available_) takeSleepLock();
}

LogindWatcher::~LogindWatcher() = default;

void LogindWatcher::takeSleepLock() {
  QDBusMessage m = QDBusMessage::createMethodCall(lgd::kService, lgd::kPath, lgd::kManager, QStringLiteral("Inhibit"));
  m.setArguments({QStringLiteral("sleep"), QStringLiteral("sievegate"),
                  QStringLiteral("Recording the network filter's sleep evidence"), QStringLiteral("delay")});
  const QDBusMessage reply = QDBusConnection::systemBus().call(m, QDBus::Block, 5000);
  if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
    sleepLock_ = reply.arguments().first().value<QDBusUnixFileDescriptor>();
}

void LogindWatcher::prepareForSleep(bool starting) {
  if (starting) {
    if (!onSleep) {
      sleepLock_ = QDBusUnixFileDescriptor();
      return;
    }
    onSleep([this] { sleepLock_ = QDBusUnixFileDescriptor(); });
    return;
  }
  if (onWake) onWake();
  takeSleepLock();
}

void LogindWatcher::prepareForShutdown(bool starting) { shuttingDown_ = starting; }

std::optional<bool> LogindWatcher::shuttingDown() const {
  if (!available_) return std::nullopt;
  return shuttingDown_.load();
}

std::optional<double> LogindWatcher::idleSeconds() const {
  if (!available_) return std::nullopt;
  const auto hint = lgd::managerProperty(QStringLiteral("IdleHint"));
  if (!hint) return std::nullopt;
  if (!hint->toBool()) return 0.0;
  const auto since = lgd::managerProperty(QStringLiteral("IdleSinceHint"));
  if (!since) return std::nullopt;
  const double sinceSeconds = double(since->toULongLong()) / 1e6;
  return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - sinceSeconds;
}

}  // namespace platform
