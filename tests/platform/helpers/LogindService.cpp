// Plays logind on a private bus: owns org.freedesktop.login1 and emits
// Manager.PrepareForSleep(false), as logind does when the machine wakes.
// Usage: logind-service <bus address>
// Prints "sent" once the signal is out, then serves until killed.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>

#include <cstdio>

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  if (argc != 2) return 2;
  QDBusConnection bus = QDBusConnection::connectToBus(QString::fromLocal8Bit(argv[1]), QStringLiteral("logind"));
  if (!bus.registerService(QStringLiteral("org.freedesktop.login1"))) return 1;
  QDBusMessage woke = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                 QStringLiteral("org.freedesktop.login1.Manager"),
                                                 QStringLiteral("PrepareForSleep"));
  woke << false;
  if (!bus.send(woke)) return 1;
  std::puts("sent");
  std::fflush(stdout);
  return app.exec();
}
