// The QA tool's developer tooling: a child printing 200,000 lines filling a
// build log (goal: at least 100,000 lines/s, every line in order); a frame of
// the build log screen over those lines and of the request log screen over
// 5,000 requests, at 2x (goal: 8 ms each).
// Run on one core: taskset -c 2 build-release/bench/bench_shingles_tooling
#include "BenchFrames.h"
#include "GuiBenchmarkMain.h"

#include "ShinglesKit/core/BuildLogStore.h"
#include "ShinglesKit/src/APIRequestLogView.h"
#include "ShinglesKit/src/BuildLogView.h"
#include "ShinglesKit/src/ShinglesRuntime.h"

#include "platform/core/Result.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Testing.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

namespace {

using namespace shingles;

constexpr int kLines = 200000;

void BM_ChildFillsTheBuildLog(benchmark::State &state) {
  QTemporaryDir dir;
  const QString script = dir.filePath("print.sh");
  {
    QFile file(script);
    file.open(QIODevice::WriteOnly);
    file.write("seq 1 " + QByteArray::number(kLines) + "\n");
  }
  const BuildAction action = ShinglesRuntime::scriptBuildAction(script, dir.path(), {}, QStringLiteral("/bin/bash"));
  for (auto _ : state) {
    BuildLogStore store(action);
    store.run();
    while (store.isRunning()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    state.PauseTiming();
    const QStringList &lines = store.lines();
    bool inOrder = store.didFinish() && !store.didFail() && lines.size() == kLines;
    for (int i = 0; inOrder && i < kLines; ++i) inOrder = lines.at(i) == QString::number(i + 1);
    if (!inOrder) state.SkipWithError("the log lost or reordered lines");
    state.ResumeTiming();
  }
  state.counters["lines/s"] = benchmark::Counter(double(kLines) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ChildFillsTheBuildLog)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

QCoro::Task<platform::Result<void>> printLines(CommandOutput emit) {
  for (int i = 1; i <= kLines; ++i) emit(QStringLiteral("[%1/%2] Compiling Vantry/Shell/File%1.cpp").arg(i).arg(kLines));
  co_return platform::Result<void>{};
}

// The build log screen at the end of a 200,000-line run, scrolled to its end.
void BM_BuildLogFrame(benchmark::State &state) {
  ui::Host host(BuildLogView{{}, QStringLiteral("Build Vantry"), &printLines, {}});
  host.setSize({600, 780});
  host.update();
  const auto status = [&host] { return ui::testing::find(host, QStringLiteral("build-log-status")).text(); };
  while (status() != QStringLiteral("Done.")) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    host.update();
  }
  measureFrames(state, host, {600, 780}, 2);
}
BENCHMARK(BM_BuildLogFrame)->Unit(benchmark::kMillisecond);

// The request log screen over a capture of 5,000 requests.
void BM_RequestLogFrame(benchmark::State &state) {
  QTemporaryDir dir;
  GitHubRequestLog log(dir.filePath(QStringLiteral("log.jsonl")));
  for (int i = 0; i < GitHubRequestLog::kCap; ++i)
    log.record(QStringLiteral("sync"), QStringLiteral("SyncEngine.pull"), QStringLiteral("GET"),
               QStringLiteral("/repos/o/r/contents/queue/%1.json").arg(i), i % 7 == 0 ? 304 : 200, i % 7 != 0, 5000 - i,
               platform::Date::fromUnixSeconds(1'715'765'400 + i));
  ui::Host host(ui::NavigationStack(APIRequestLogView{{}, &log}));
  host.setSize({600, 780});
  host.update();
  measureFrames(state, host, {600, 780}, 2);
}
BENCHMARK(BM_RequestLogFrame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) { return runGuiBenchmarksInTemporaryHome(argc, argv); }
