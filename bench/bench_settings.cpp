// Time a slider costs the UI thread: 1,000 ticks of one setting, each stored
// the direct way (locked read-change-write with fsync on the calling thread)
// and the deferred way (the worker writes; only the wait at the end, the
// flush, is counted apart as flush_ms). The suite lives in a temporary
// config folder on the disk of the build.
#include <benchmark/benchmark.h>

#include "GuiBenchmarkMain.h"

#include "platform/core/UserDefaults.h"

#include <QDir>
#include <QTemporaryDir>

#include <chrono>

namespace {

constexpr int kTicks = 1000;

QString suitePath(const QTemporaryDir &dir) { return QDir(dir.path()).filePath(QStringLiteral("settings.json")); }

void BM_SliderTicksDirect(benchmark::State &state) {
  QTemporaryDir dir(QDir::current().filePath(QStringLiteral("bench-settings-XXXXXX")));
  platform::UserDefaults defaults(suitePath(dir));
  for (auto _ : state)
    for (int tick = 0; tick < kTicks; ++tick) defaults.set(QStringLiteral("habits.gridColumns"), tick);
  state.counters["ticks"] = kTicks;
}

void BM_SliderTicksDeferred(benchmark::State &state) {
  QTemporaryDir dir(QDir::current().filePath(QStringLiteral("bench-settings-XXXXXX")));
  platform::UserDefaults defaults(suitePath(dir));
  double flushMs = 0;
  for (auto _ : state) {
    for (int tick = 0; tick < kTicks; ++tick) defaults.setSoon(QStringLiteral("habits.gridColumns"), tick);
    state.PauseTiming();
    const auto start = std::chrono::steady_clock::now();
    defaults.flush();
    flushMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    state.ResumeTiming();
  }
  state.counters["ticks"] = kTicks;
  state.counters["flush_ms"] = benchmark::Counter(flushMs / double(state.iterations()));
}

BENCHMARK(BM_SliderTicksDirect)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SliderTicksDeferred)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char **argv) { return runGuiBenchmarks(argc, argv); }
