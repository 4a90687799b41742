// A second process sharing a user-defaults suite, as another copy of the app
// would: writes `count` keys "p<writer>.k<i>" = i, one set() at a time.
// Usage: defaults-writer <suite file> <writer> <count>
#include "platform/core/UserDefaults.h"

#include <QCoreApplication>
#include <QStringList>

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  if (args.size() != 4) return 2;
  platform::UserDefaults own(args[1]);
  const int writer = args[2].toInt();
  const int count = args[3].toInt();
  for (int i = 0; i < count; ++i) own.set(QStringLiteral("p%1.k%2").arg(writer).arg(i), i);
  return 0;
}
