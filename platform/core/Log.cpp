#include "Log.h"

#include <QMutex>
#include <QSet>

#include <cstdio>

namespace platform {
namespace {
QMutex &logMutex() {
  static QMutex m;
  return m;
}
LogSink &sink() {
  static LogSink s;
  return s;
}
const char *levelName(LogLevel l) {
  switch (l) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "";
}
}  // namespace

void log(LogLevel level, const QString &message) {
  LogSink s;
  {
    QMutexLocker lock(&logMutex());
    s = sink();
  }
  if (s) {
    s(level, message);
    return;
  }
  if (level == LogLevel::Debug && qEnvironmentVariableIsEmpty("VANTRY_DEBUG")) return;
  std::fprintf(stderr, "%s: %s\n", levelName(level), message.toLocal8Bit().constData());
}

void logOnce(const QString &key, const QString &message) {
  static QSet<QString> seen;
  {
    QMutexLocker lock(&logMutex());
    if (seen.contains(key)) return;
    seen.insert(key);
  }
  log(LogLevel::Info, message);
}

void notBuiltYet(const char *member) {
  const QString name = QString::fromLatin1(member);
  logOnce(QStringLiteral("not-built:") + name, name + QStringLiteral(": not built yet"));
}

LogSink setLogSink(LogSink s) {
  QMutexLocker lock(&logMutex());
  LogSink old = std::move(sink());
  sink() = std::move(s);
  return old;
}

}  // namespace platform
