// The desktop's notification server, played on a private session bus that a
// test starts: it records Notify and CloseNotification and sends the
// server's signals on request.
#pragma once

#include "support/ServedProcess.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QDir>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace platform::testing {

// Answers notification calls on a private bus and keeps their arguments for a test to inspect.
// `handleMessage` sorts a call by its member name, stores it in `notifies` or `closed`, and
// replies; `emitSignal` sends signals back over the same connection. `PrivateNotificationBus`
// starts the daemon, then puts the server on it, so `start` has to succeed before `appBus` is
// used.
inline const QString kServerPath = QStringLiteral("/org/freedesktop/Notifications");
inline const QString kServerInterface = QStringLiteral("org.freedesktop.Notifications");

class FakeNotificationServer : public QDBusVirtualObject {
 public:
  struct Notify {
    quint32 replaces = 0;
    QString summary, body;
    QStringList actions;
    QVariantMap hints;
    quint32 id = 0;
  };
  explicit FakeNotificationServer(QDBusConnection bus) : bus_(std::move(bus)) {}

  QStringList capabilities{QStringLiteral("actions"), QStringLiteral("body")};
  std::vector<Notify> notifies;
  std::vector<quint32> closed;

  QString introspect(const QString &) const override { return {}; }
  bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override {
    // A member not named below still gets this empty reply, so its caller is not left waiting for
    // a timeout.
    QDBusMessage reply = message.createReply();
    const QList<QVariant> args = message.arguments();
    if (message.member() == QLatin1String("GetCapabilities")) {
      reply << capabilities;
    } else if (message.member() == QLatin1String("Notify")) {
      Notify n;
      // Positions follow the Notify signature: 0 is the application name, 2 the icon and 7 the
      // timeout, which are not recorded.
      n.replaces = args.value(1).toUInt();
      n.summary = args.value(3).toString();
      n.body = args.value(4).toString();
      n.actions = args.value(5).toStringList();
      // A nested map arrives still marshalled as a QDBusArgument, so a plain toMap() would not
      // yield the hints.
      n.hints = qdbus_cast<QVariantMap>(args.value(6).value<QDBusArgument>());
      // A replacement keeps its id and does not advance the counter: a new popup gets 1, a
      // replacement of 1 stays 1, and the next new popup gets 2.
      n.id = n.replaces ? n.replaces : ++last_;
      notifies.push_back(n);
      reply << n.id;
    } else if (message.member() == QLatin1String("CloseNotification")) {
      closed.push_back(args.value(0).toUInt());
      // The reply goes out before the signal, and the early return keeps the shared send below
      // from answering twice. Reason 3 means closed by a CloseNotification call.
      connection.send(reply);
      emitSignal(QStringLiteral("NotificationClosed"), {args.value(0).toUInt(), 3u});
      return true;
    }
    connection.send(reply);
    return true;
  }
  void emitSignal(const QString &name, const QVariantList &args) {
    QDBusMessage signal = QDBusMessage::createSignal(kServerPath, kServerInterface, name);
    signal.setArguments(args);
    bus_.send(signal);
  }

 private:
  QDBusConnection bus_;
  quint32 last_ = 0;
};

// A private dbus-daemon with the fake server on it; `appBus()` is the
// connection the app's notification centre uses.
struct PrivateNotificationBus {
  QTemporaryDir dir{QDir::homePath() + QStringLiteral("/notifications-XXXXXX")};
  vantry_test::ServedProcess bus;
  std::unique_ptr<FakeNotificationServer> server;

  // False (with the daemon's first line in `bus`) when the bus or the server did not start.
  bool start() {
    if (!dir.isValid() || !bus.startBus(dir.path())) return false;
    QDBusConnection serverBus = QDBusConnection::connectToBus(bus.firstLine, QStringLiteral("fake-notifications"));
    if (!serverBus.isConnected()) return false;
    server = std::make_unique<FakeNotificationServer>(serverBus);
    // The object is registered before the name is claimed, so a client that sees the name finds
    // the object there.
    return serverBus.registerVirtualObject(kServerPath, server.get()) && serverBus.registerService(kServerInterface);
  }
  QDBusConnection appBus() const {
    return QDBusConnection::connectToBus(bus.firstLine, QStringLiteral("notifications-app"));
  }
  // Qt keeps named connections for the whole process. Without this, a later instance asking for
  // the same names would get the old connections to a daemon that is gone.
  ~PrivateNotificationBus() {
    QDBusConnection::disconnectFromBus(QStringLiteral("notifications-app"));
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-notifications"));
  }
};

}  // namespace platform::testing
