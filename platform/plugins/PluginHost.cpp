// A plugin's log and main thread are the program's, lent as it opens the
// plugin (platform/core/Plugins.h): these stand in for platform core's own.
#include "platform/core/Async.h"
#include "platform/core/Log.h"
#include "platform/core/Plugins.h"

namespace {
const platform::plugins::Host *host = nullptr;
}

extern "C" __attribute__((visibility("default"))) void vantryPluginStart(const platform::plugins::Host &lent) {
  host = &lent;
}

namespace platform {

void log(LogLevel level, const QString &message) { host->log(level, message); }

void onMain(std::function<void()> work) { host->onMain(std::move(work)); }

void logOnce(const QString &key, const QString &message) { host->logOnce(key, message); }

}  // namespace platform
