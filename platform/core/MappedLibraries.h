// How many shared libraries this process has mapped (each file once), from
// /proc/self/maps; -1 when it cannot be read. Header-only, so a bare Qt
// program (the start-up benchmark's yardstick) counts as the app does.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QSet>

namespace platform {

inline int mappedLibraries() {
  QFile maps(QStringLiteral("/proc/self/maps"));
  if (!maps.open(QIODevice::ReadOnly)) return -1;
  QSet<QByteArray> libraries;
  for (const QByteArray &line : maps.readAll().split('\n')) {
    const qsizetype path = line.indexOf('/');
    if (path >= 0 && line.indexOf(".so", path) > 0) libraries.insert(line.mid(path));
  }
  return int(libraries.size());
}

}  // namespace platform
