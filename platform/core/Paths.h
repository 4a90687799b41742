// Every path the system uses comes from here; it follows HOME and the XDG_*
// variables on each call, so tests can point it at a temporary home.
#pragma once

#include <QString>
#include <QStringList>

namespace platform::Paths {

QString home();
QString configHome();   // $XDG_CONFIG_HOME or ~/.config
QString dataHome();     // $XDG_DATA_HOME or ~/.local/share
QString stateHome();    // $XDG_STATE_HOME or ~/.local/state
QString cacheHome();    // $XDG_CACHE_HOME or ~/.cache
QString runtimeDir();   // $XDG_RUNTIME_DIR or a private folder under /tmp

QString configDir();        // configHome()/vantry
QString appSupportDir();    // dataHome()/vantry: models, caches
QString documentsDir();     // dataHome()/vantry/Documents
QString documentPath(const QString &fileName);
QString defaultsFile(const QString &suiteName);  // "" = the standard suite (defaults.json)
QString screenTimeGroupDir();  // dataHome()/vantry/group.com.vantry.screentime

// The folders that hold only this app's files (settings, data, state, cache);
// the daemon's shared folders are not among them.
QStringList appFolders();

// The program a person starts, for links, timed starts and the browser's host
// to run: the launcher that started this process ($VANTRY_LAUNCHER), else this
// process's own executable.
QString program();

// Creates the folder (and parents) if needed, each new one 0700; returns the path.
QString ensureDir(const QString &path);

}  // namespace platform::Paths
