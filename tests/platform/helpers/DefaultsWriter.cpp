// A second process sharing a user-defaults suite, as another copy of the app
// would: writes `count` keys "p<writer>.k<i>" = i, one set() at a time.
// With "soon" the keys go through deferred writes and the process simply
// returns; with "quit" it leaves its defaults alive, quits the event loop and
// ends without running destructors, so only the quit hook can save them.
// Usage: defaults-writer <suite file> <writer> <count> [soon|quit]
#include "platform/core/UserDefaults.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTimer>

#include <cstdlib>

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  if (args.size() != 4 && args.size() != 5) return 2;
  const QString mode = args.value(4);
  auto *own = new platform::UserDefaults(args[1]);
  const int writer = args[2].toInt();
  const int count = args[3].toInt();
  for (int i = 0; i < count; ++i) {
    const QString key = QStringLiteral("p%1.k%2").arg(writer).arg(i);
    if (mode.isEmpty()) own->set(key, i);
    else own->setSoon(key, i);
  }
  if (mode == QLatin1String("quit")) {
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    app.exec();
    std::_Exit(0);
  }
  delete own;
  return 0;
}
