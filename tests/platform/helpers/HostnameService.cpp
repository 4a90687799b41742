// Plays hostnamed on a private bus: answers property reads of
// org.freedesktop.hostname1 with the values given on the command line.
// Usage: hostname-service <bus address> <pretty name> <hardware model>
// Prints "ready" once the name is owned, then serves until killed.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>

#include <cstdio>

namespace {

class Hostname1 : public QDBusVirtualObject {
 public:
  Hostname1(QString pretty, QString model) : pretty_(std::move(pretty)), model_(std::move(model)) {}

  QString introspect(const QString &) const override { return {}; }

  bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override {
    if (message.interface() != QLatin1String("org.freedesktop.DBus.Properties") ||
        message.member() != QLatin1String("Get") || message.arguments().size() != 2)
      return false;
    const QString property = message.arguments().at(1).toString();
    QString value;
    if (property == QLatin1String("PrettyHostname")) value = pretty_;
    else if (property == QLatin1String("HardwareModel")) value = model_;
    else {
      connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"), property));
      return true;
    }
    connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
    return true;
  }

 private:
  QString pretty_, model_;
};

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  if (argc != 4) return 2;
  QDBusConnection bus = QDBusConnection::connectToBus(QString::fromLocal8Bit(argv[1]), QStringLiteral("hostname"));
  Hostname1 object(QString::fromUtf8(argv[2]), QString::fromUtf8(argv[3]));
  if (!bus.registerVirtualObject(QStringLiteral("/org/freedesktop/hostname1"), &object) ||
      !bus.registerService(QStringLiteral("org.freedesktop.hostname1")))
    return 1;
  std::puts("ready");
  std::fflush(stdout);
  return app.exec();
}
