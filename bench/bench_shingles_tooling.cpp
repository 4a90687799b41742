// The QA tool's developer tooling: a child printing 200,000 lines filling a
// build log (goal: at least 100,000 lines/s, every line in order).
// Run on one core: taskset -c 2 build-release/bench/bench_shingles_tooling
#include "GuiBenchmarkMain.h"

#include "ShinglesKit/core/BuildLogStore.h"
#include "ShinglesKit/src/ShinglesRuntime.h"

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

}  // namespace

int main(int argc, char **argv) { return runGuiBenchmarksInTemporaryHome(argc, argv); }
