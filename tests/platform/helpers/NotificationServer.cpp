// The desktop's notification server for a run by hand: it takes
// org.freedesktop.Notifications on the session bus and prints each Notify as
// one line (id, replaces, summary, body, actions, hints) as it comes.
#include "platform/system/FakeNotificationServer.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

namespace {

class PrintingServer : public platform::testing::FakeNotificationServer {
 public:
  using FakeNotificationServer::FakeNotificationServer;
  bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override {
    const size_t before = notifies.size();
    const bool handled = FakeNotificationServer::handleMessage(message, connection);
    QTextStream out(stdout);
    if (notifies.size() > before) {
      const Notify &n = notifies.back();
      QJsonObject hints;
      for (auto it = n.hints.begin(); it != n.hints.end(); ++it) hints.insert(it.key(), it.value().toString());
      const QJsonObject line{{"id", int(n.id)},         {"replaces", int(n.replaces)},
                             {"summary", n.summary},    {"body", n.body},
                             {"actions", QJsonValue::fromVariant(n.actions)}, {"hints", hints}};
      out << "Notify " << QJsonDocument(line).toJson(QJsonDocument::Compact) << Qt::endl;
    } else if (message.member() == QLatin1String("CloseNotification")) {
      out << "CloseNotification " << message.arguments().value(0).toUInt() << Qt::endl;
    }
    return handled;
  }
};

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  QDBusConnection bus = QDBusConnection::sessionBus();
  PrintingServer server(bus);
  if (!bus.registerVirtualObject(platform::testing::kServerPath, &server) ||
      !bus.registerService(platform::testing::kServerInterface)) {
    QTextStream(stderr) << "cannot take " << platform::testing::kServerInterface << " on the session bus" << Qt::endl;
    return 1;
  }
  QTextStream(stdout) << "serving " << platform::testing::kServerInterface << Qt::endl;
  return app.exec();
}
