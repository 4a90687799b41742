// A helper process that prints one line when it is ready to serve (a bus
// daemon's address, a fake service's "ready"); killed when it goes out of scope.
#pragma once

#include "support/Waits.h"

#include <QProcess>
#include <QString>
#include <QStringList>

namespace vantry_test {

struct ServedProcess {
  QProcess process;
  QString firstLine;

  bool start(const QString &program, const QStringList &args) {
    QObject::connect(&process, &QProcess::readyReadStandardOutput, [this] {
      if (firstLine.isEmpty() && process.canReadLine()) firstLine = QString::fromUtf8(process.readLine()).trimmed();
    });
    process.start(program, args);
    return runUntil([this] { return !firstLine.isEmpty() || process.state() == QProcess::NotRunning; });
  }
  // A private bus in `dir`; firstLine is its address.
  bool startBus(const QString &dir) {
    return start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                  QStringLiteral("--address=unix:dir=") + dir}) &&
           firstLine.startsWith(QLatin1String("unix:"));
  }
  ~ServedProcess() {
    process.kill();
    process.waitForFinished();
  }
};

}  // namespace vantry_test
