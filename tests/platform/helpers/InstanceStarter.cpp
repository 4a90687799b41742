// A start of the app as far as the single-instance step: waits for "go" on
// standard input (so a test can start two at the same moment), then either
// hands its message to the running instance ("delivered") or becomes it
// ("listening"), printing each message it receives until one is "quit".
// Usage: instance-starter <socket path> <message>
#include "platform/system/SingleInstance.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  if (args.size() != 3) return 2;
  std::string go;
  std::getline(std::cin, go);
  platform::SingleInstance instance(args[1]);
  const auto role = instance.claim({args[2]}, [](const QString &message) {
    std::printf("received %s\n", message.toUtf8().constData());
    std::fflush(stdout);
    if (message == QLatin1String("quit")) QCoreApplication::quit();
  }, 60000);
  if (role == platform::SingleInstance::Role::Delivered) {
    std::printf("delivered\n");
    return 0;
  }
  if (role != platform::SingleInstance::Role::Listening) return 1;
  std::printf("listening\n");
  std::fflush(stdout);
  return app.exec();
}
