// A process that quits while its kept queue still has work: the work sleeps,
// then writes "written" to the file given. With "drain" the queue drains when
// the application quits; without, it is left running at exit.
// Usage: queue-at-quit <file> [drain]
#include "platform/core/SerialQueue.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <thread>

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  if (args.size() < 2) return 2;
  auto *kept = new platform::SerialQueue(QStringLiteral("kept"));
  if (args.value(2) == QLatin1String("drain")) kept->drainWhenTheAppQuits();
  const QString path = args[1];
  kept->async([path] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write("written");
  });
  QTimer::singleShot(0, &app, &QCoreApplication::quit);
  app.exec();
  return 0;
}
