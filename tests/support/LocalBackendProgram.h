// The local backend program (vantry-local-backend) as a person runs it, on a
// free port of 127.0.0.1 in a data folder of the test's: its settings are read
// off the lines it prints. Stopped as a person stops it when it goes out of
// scope, so it stops its database server too (a kill leaves that to the next start).
#pragma once

#include "support/Waits.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <sys/prctl.h>

#include <csignal>

namespace vantry_test {

struct LocalBackendProgram {
  QProcess process;
  QString url, anonKey;
  QByteArray output;

  bool start(const QString &program, const QString &dataDir, const QStringList &extra = {}) {
    process.setProgram(program);
    process.setArguments(QStringList{"--port", "0", "--data", dataDir} + extra);
    process.setProcessChannelMode(QProcess::MergedChannels);
    // A test stopped half-way stops the program too, which stops its database server.
    process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    QObject::connect(&process, &QProcess::readyRead, [this] { output += process.readAll(); });
    process.start();
    return runUntil([this] {
             for (const QByteArray &line : output.split('\n')) {
               if (line.startsWith("export VANTRY_BACKEND_URL=")) url = QString::fromUtf8(line.mid(26));
               if (line.startsWith("export VANTRY_BACKEND_ANON_KEY=")) anonKey = QString::fromUtf8(line.mid(31));
             }
             return (!url.isEmpty() && !anonKey.isEmpty()) || process.state() == QProcess::NotRunning;
           }) &&
           !anonKey.isEmpty();
  }
  void kill() {
    process.kill();
    process.waitForFinished();
  }
  ~LocalBackendProgram() {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(60000)) kill();
  }
};

}  // namespace vantry_test
