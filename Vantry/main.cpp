// The Vantry program.
#include "Filter/NativeMessagingHost.h"
#include "Shell/LaunchSwitches.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>

#include <unistd.h>

int main(int argc, char **argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  const auto switches = vantry::LaunchSwitches::parse(arguments);
  vantry::LaunchSwitches::setCurrent(switches);

  // The browser's native-messaging host never opens a window: no GUI application is made.
  if (switches.browserGuardHost) {
    QCoreApplication app(argc, argv);
    vantry::runNativeMessagingHost();
  }
  if (geteuid() == 0) fprintf(stderr, "warning: Vantry is meant to run as your user, not as root.\n");

  QApplication app(argc, argv);
  app.setApplicationName(QStringLiteral("Vantry"));
  app.setDesktopFileName(QStringLiteral("vantry"));
  QLabel window(QStringLiteral("Vantry is starting…"));
  window.setAlignment(Qt::AlignCenter);
  window.resize(860, 900);
  window.setMinimumSize(320, 640);
  window.show();
  return app.exec();
}
