// Parts of the platform that bring large stacks of system libraries (the
// address books, the camera, audio and media, the keyring, OpenSSL's digest,
// positioning, web sockets) live in plugin libraries opened on first use, so a start maps
// only what its first frame needs.
#pragma once

#include "platform/core/Log.h"

#include <QString>

#include <functional>

namespace platform::plugins {

// What the program lends a plugin as it opens it (the plugin's
// vantryPluginStart receives it): its log (and its once-only lines) and its
// main thread, whose state a plugin must not copy.
struct Host {
  void (*log)(LogLevel level, const QString &message);
  void (*onMain)(std::function<void()> work);
  void (*logOnce)(const QString &key, const QString &message);
};

// The folder plugins are opened from: the build tree's for a program that runs
// from it, else <prefix>/lib/vantry (the folder the app's program is installed
// in, beside the bin folder of the others).
QString folder();

// The address of `symbol` in libvantry_<name>.so, opening the plugin on its
// first use (from any thread); null, with a log line saying why, when the
// plugin or the symbol is missing. A plugin stays open for the process.
void *resolve(const char *name, const char *symbol);

template <class Function>
Function *function(const char *name, const char *symbol) {
  return reinterpret_cast<Function *>(resolve(name, symbol));
}

}  // namespace platform::plugins
