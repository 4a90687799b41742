/*
 * Configures one network link in systemd-resolved through blocking method calls on the system bus.
 * The two small structs carry name server addresses and routing domains in the shape D-Bus
 * marshals, and they need registering with Qt before a list of them can travel inside a QVariant.
 * apply() registers them, remembers the link, then sets its servers, its domain and its default
 * route in that order, stopping at the first error in the first two steps. restore() depends on
 * the link index remembered there.
 */
#include "ResolvedIntegration.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>

#include <arpa/inet.h>

namespace platform {
namespace resolved_detail {

struct LinkDnsAddress {
  int family = 0;
  QByteArray address;
};
struct LinkDomain {
  QString domain;
  bool routeOnly = false;
};

QDBusArgument &operator<<(QDBusArgument &a, const LinkDnsAddress &v) {
  a.beginStructure();
  a << v.family << v.address;
  a.endStructure();
  return a;
}
const QDBusArgument &operator>>(const QDBusArgument &a, LinkDnsAddress &v) {
  a.beginStructure();
  a >> v.family >> v.address;
  a.endStructure();
  return a;
}
QDBusArgument &operator<<(QDBusArgument &a, const LinkDomain &v) {
  a.beginStructure();
  a << v.domain << v.routeOnly;
  a.endStructure();
  return a;
}
const QDBusArgument &operator>>(const QDBusArgument &a, LinkDomain &v) {
  a.beginStructure();
  a >> v.domain >> v.routeOnly;
  a.endStructure();
  return a;
}

}  // namespace resolved_detail
}  // namespace platform

Q_DECLARE_METATYPE(platform::resolved_detail::LinkDnsAddress)
Q_DECLARE_METATYPE(platform::resolved_detail::LinkDomain)

namespace platform {
namespace resolved_detail {

const QString kService = QStringLiteral("org.freedesktop.resolve1");
const QString kPath = QStringLiteral("/org/freedesktop/resolve1");
const QString kManager = QStringLiteral("org.freedesktop.resolve1.Manager");

void registerTypes() {
  // The initializer of a function-local static runs once, even with concurrent callers, so each
  // apply() can call this freely.
  static const bool once = [] {
    qDBusRegisterMetaType<LinkDnsAddress>();
    qDBusRegisterMetaType<QList<LinkDnsAddress>>();
    qDBusRegisterMetaType<LinkDomain>();
    qDBusRegisterMetaType<QList<LinkDomain>>();
    return true;
  }();
  (void)once;
}

// An error text, or "".
QString call(const QString &method, const QList<QVariant> &arguments) {
  QDBusMessage m = QDBusMessage::createMethodCall(kService, kPath, kManager, method);
  m.setArguments(arguments);
  // Blocks the caller for up to 10 seconds. A timeout or a lost bus also arrives as an
  // ErrorMessage, so it becomes error text like a refusal by the service.
  const QDBusMessage reply = QDBusConnection::systemBus().call(m, QDBus::Block, 10000);
  if (reply.type() == QDBusMessage::ErrorMessage) return method + QStringLiteral(": ") + reply.errorMessage();
  return {};
}

}  // namespace resolved_detail

namespace rsd = resolved_detail;

bool ResolvedIntegration::isRunning() {
  QDBusConnection bus = QDBusConnection::systemBus();
  // The bus interface is null without a connection, hence the order of the tests. Only a service
  // that owns its name right now counts; one that could merely be started on demand does not.
  return bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(rsd::kService);
}

QString ResolvedIntegration::description(const QString &link) const {
  return QStringLiteral("systemd-resolved (link %1, routing domain ~.)").arg(ifname_.isEmpty() ? link : ifname_);
}

QString ResolvedIntegration::apply(int ifindex, const QString &ifname, const std::vector<QString> &servers) {
  rsd::registerTypes();
  // Stored before the first call, so restore() can revert the link even when a later step of
  // apply() fails halfway.
  ifindex_ = ifindex;
  ifname_ = ifname;
  QList<rsd::LinkDnsAddress> addresses;
  for (const QString &s : servers) {
    unsigned char bytes[16];
    if (::inet_pton(AF_INET, s.toLatin1().constData(), bytes) == 1)
      addresses.append({AF_INET, QByteArray(reinterpret_cast<const char *>(bytes), 4)});
    else if (::inet_pton(AF_INET6, s.toLatin1().constData(), bytes) == 1)
      addresses.append({AF_INET6, QByteArray(reinterpret_cast<const char *>(bytes), 16)});
  }
  // The root domain with routeOnly set is what resolved's tools show as "~.": it matches every
  // name for routing but is never appended as a search suffix.
  const QList<rsd::LinkDomain> domains = {{QStringLiteral("."), true}};
  QString error = rsd::call(QStringLiteral("SetLinkDNS"), {ifindex, QVariant::fromValue(addresses)});
  if (!error.isEmpty()) return error;
  error = rsd::call(QStringLiteral("SetLinkDomains"), {ifindex, QVariant::fromValue(domains)});
  if (!error.isEmpty()) return error;
  // Older resolved versions lack it; the "~." domain already routes every name.
  rsd::call(QStringLiteral("SetLinkDefaultRoute"), {ifindex, true});
  flushCaches();
  return {};
}

void ResolvedIntegration::flushCaches() { rsd::call(QStringLiteral("FlushCaches"), {}); }

void ResolvedIntegration::restore() {
  // The index stays 0 until apply() has run; then there is no link to revert and only the caches
  // are flushed.
  if (ifindex_ > 0) rsd::call(QStringLiteral("RevertLink"), {ifindex_});
  flushCaches();
}

}  // namespace platform
