// What the QA tool's benchmarks share: a configuration for the fake code
// host's repository, and a main that runs them in a temporary home with the
// host's token in an in-memory keychain.
#pragma once

#include <benchmark/benchmark.h>

#include "ShinglesKit/core/ShinglesConfig.h"
#include "ShinglesKit/core/ShinglesSecrets.h"

#include "fakes/github/FakeCodeHost.h"
#include "platform/core/Keychain.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QFile>
#include <QTemporaryDir>

constexpr qint64 kMiB = 1024 * 1024;

// A client call run to its end on the benchmark's thread.
template <class T>
T run(QCoro::Task<T> task) {
  return QCoro::waitFor(std::move(task));
}

// The resident high-water mark in KiB, and its reset to what is resident now.
inline qint64 highWaterKiB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray &line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
  return 0;
}
inline void resetHighWater() {
  QFile clear(QStringLiteral("/proc/self/clear_refs"));
  if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

inline shingles::ShinglesConfig shinglesBenchConfig() {
  shingles::ShinglesConfig c;
  c.githubRepo = QString::fromLatin1(fake::FakeCodeHost::kDefaultRepo);
  c.githubBranch = QString::fromLatin1(fake::FakeCodeHost::kDefaultBranch);
  c.patKey = QStringLiteral("github_pat_bench");
  c.shinglesPath = QStringLiteral("shingles");
  return c;
}

inline int runShinglesBenchmarks(int argc, char **argv) {
  QTemporaryDir home;
  qputenv("HOME", home.path().toUtf8());
  qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
  qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
  qputenv("XDG_STATE_HOME", (home.path() + "/state").toUtf8());
  qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
  platform::Keychain::useMemoryBackend();
  QCoreApplication app(argc, argv);
  shingles::ShinglesSecrets::shared().set(shinglesBenchConfig().patKey,
                                          QString::fromLatin1(fake::FakeCodeHost::kDefaultToken));
  shingles::ShinglesSecrets::shared().waitForWrites();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
