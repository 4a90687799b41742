// One logging helper for the whole system, so lines look alike and tests can
// capture them. Filter lines carry the "[VTYFilter] " prefix at the caller.
#pragma once

#include <QString>

#include <functional>

namespace platform {

enum class LogLevel { Debug, Info, Warning, Error };

void log(LogLevel level, const QString &message);
inline void logInfo(const QString &m) { log(LogLevel::Info, m); }
inline void logWarning(const QString &m) { log(LogLevel::Warning, m); }
inline void logError(const QString &m) { log(LogLevel::Error, m); }
inline void logDebug(const QString &m) { log(LogLevel::Debug, m); }

// Logs a message only the first time its key is seen in this process.
void logOnce(const QString &key, const QString &message);

// A member whose subsystem is not built yet says so once and returns the
// neutral result; this is the one place that line is written.
void notBuiltYet(const char *member);

// Tests capture lines; returns the previous sink. An empty sink restores stderr.
using LogSink = std::function<void(LogLevel, const QString &)>;
LogSink setLogSink(LogSink sink);

}  // namespace platform
