// A helper process that prints one line when it is ready to serve (a bus
// daemon's address, a fake service's "ready"); killed when it goes out of scope.
#pragma once

#include "support/Waits.h"

#include <QFile>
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
  enum class Activation { none, installedServices };
  // A private bus in `dir`; firstLine is its address. By default it starts no
  // service by name, so only what the test runs answers there (a desktop's
  // installed keyring or address book server would otherwise start on demand).
  bool startBus(const QString &dir, Activation activation = Activation::none) {
    QString config = QStringLiteral("--session");
    if (activation == Activation::none) {
      QFile file(dir + QStringLiteral("/bus.conf"));
      if (!file.open(QIODevice::WriteOnly)) return false;
      file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                 " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                 "<busconfig><type>session</type><listen>unix:dir=" + QFile::encodeName(dir) + "</listen><auth>EXTERNAL</auth>"
                 "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                 "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
      file.close();
      config = QStringLiteral("--config-file=") + file.fileName();
    }
    return start(QStringLiteral("dbus-daemon"),
                 {config, QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                  QStringLiteral("--address=unix:dir=") + dir}) &&
           firstLine.startsWith(QLatin1String("unix:"));
  }
  ~ServedProcess() {
    process.kill();
    process.waitForFinished();
  }
};

}  // namespace vantry_test
