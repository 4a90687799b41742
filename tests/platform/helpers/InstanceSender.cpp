// A second `vantry <url>` process: hands its messages to the running
// instance and exits 0 once they are delivered, 1 when none answers.
// Usage: instance-sender <socket path> <message>...
#include "platform/system/SingleInstance.h"

#include <QCoreApplication>
#include <QStringList>

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  if (args.size() < 3) return 2;
  const platform::SingleInstance sender(args[1]);
  // A loaded test machine may be slow to answer; the test bounds the wait.
  return sender.sendToRunning(args.mid(2), 60000) ? 0 : 1;
}
