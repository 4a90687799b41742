#pragma once
// The sync child program run as a process of its own, its output kept line by line.
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

struct SyncChild {
  QProcess process;
  QStringList lines;
  QByteArray pending;
  // home: a home of its own (caches of one case are not the next one's); empty keeps the test's.
  void start(const QStringList &args, const QString &home = {}) {
    if (!home.isEmpty()) {
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      env.insert(QStringLiteral("HOME"), home);
      for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
        env.insert(QString::fromLatin1(name), home + u'/' + QString::fromLatin1(name).toLower());
      process.setProcessEnvironment(env);
    }
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(&process, &QProcess::readyReadStandardOutput, [this] {
      pending += process.readAllStandardOutput();
      qsizetype nl;
      while ((nl = pending.indexOf('\n')) >= 0) {
        lines << QString::fromUtf8(pending.left(nl));
        pending.remove(0, nl + 1);
      }
    });
    process.start(QStringLiteral(SYNC_CHILD), args);
  }
  bool running() const { return process.state() != QProcess::NotRunning; }
};
