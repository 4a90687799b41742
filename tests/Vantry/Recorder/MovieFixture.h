// Real movies for the recorder's tests, written by GStreamer into the test's
// temporary home.
#pragma once

#include "platform/media/GeneratedCamera.h"
#include "support/Waits.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include <optional>

namespace vantry_test {

inline QString moviePath(const QString &name) {
  const QString dir = QDir::home().filePath(QStringLiteral("movies"));
  QDir().mkpath(dir);
  return dir + QLatin1Char('/') + name;
}

// A movie of numbered frames; an empty path when GStreamer failed.
inline QString writeNumberedMovie(const QString &name, int frames, int framesPerSecond = 5) {
  const QString path = moviePath(name);
  std::optional<std::optional<QString>> result;
  platform::GeneratedCamera::writeMovie(path, frames, {256, 144}, framesPerSecond,
                                        [&](std::optional<QString> error) { result = error; });
  if (!runUntil([&] { return result.has_value(); }) || result->has_value()) return {};
  return path;
}

// Runs gst-launch-1.0 with the arguments; true when it succeeded.
inline bool runGstLaunch(const QStringList &arguments) {
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.start(QStringLiteral("gst-launch-1.0"), QStringList{QStringLiteral("-q")} + arguments);
  return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

}  // namespace vantry_test
