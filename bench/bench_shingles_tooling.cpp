// The QA tool's developer tooling: a child printing 200,000 lines filling a
// build log (goal: at least 100,000 lines/s, every line in order); a frame of
// the build log screen over those lines and of the request log screen over
// 5,000 requests, at 2x (goal: 8 ms each); the view model's human list of
// 1,000 items (goals: clean 0.5 ms, dirty 15 ms).
// Run on one core: taskset -c 2 build-release/bench/bench_shingles_tooling
#include "BenchFrames.h"
#include "GuiBenchmarkMain.h"

#include "ShinglesKit/core/BuildLogStore.h"
#include "ShinglesKit/core/GitHubShinglesClient.h"
#include "ShinglesKit/core/NetworkMonitor.h"
#include "ShinglesKit/core/SyncEngine.h"
#include "ShinglesKit/src/APIRequestLogView.h"
#include "ShinglesKit/src/BuildLogView.h"
#include "ShinglesKit/src/ShinglesRuntime.h"
#include "ShinglesKit/src/ShinglesViewModel.h"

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
BENCHMARK(BM_BuildLogFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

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
BENCHMARK(BM_RequestLogFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
// --- The view model's human list: 1,000 items from the engine's store, clean
// (every one a memo hit) or each with a local change (every one mapped anew).

// A tester's item with a thread, pictures and a voice note, as filed over weeks.
Shingle humanBenchItem(int i) {
  Shingle s;
  s.id = QStringLiteral("human-%1").arg(i, 4, 10, QLatin1Char('0'));
  s.description = QStringLiteral("After a relaunch the habit editor keeps the new reminder time (%1)").arg(i);
  s.testInstructions = {QStringLiteral("Open a habit"), QStringLiteral("Change its reminder"), QStringLiteral("Relaunch")};
  s.createdAt = QStringLiteral("2026-01-%1T10:%2:00Z").arg(1 + i % 28, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0'));
  s.updatedAt = s.createdAt;
  s.imageUrls = {QStringLiteral("report.png")};
  s.mediaURLs = {QStringLiteral("/media/") + s.id + QStringLiteral("/report.png"),
                 QStringLiteral("/media/") + s.id + QStringLiteral("/note.m4a")};
  for (int r = 0; r < 4; ++r) {
    const QString at = QStringLiteral("2026-02-0%1T10:00:00Z").arg(4 - r);
    if (r % 2 == 0) {
      AgentAction a;
      a.at = at;
      a.commitId = QStringLiteral("c0ffee%1").arg(r);
      a.commitCount = 100 + r;
      a.summary = QStringLiteral("Stored the reminder in the habit's record");
      a.changes = QStringList{QStringLiteral("HabitEditor.cpp")};
      s.results.push_back(a);
    } else {
      TestResult t;
      t.at = at;
      t.result = TestVerdict::failed;
      t.notes = QStringLiteral("The reminder moved back to 8:00 after a relaunch.");
      s.results.push_back(t);
    }
  }
  return s;
}

// A view model over a store of 1,000 human items, offline so nothing syncs.
struct HumanListFixture {
  std::unique_ptr<ShinglesViewModel> vm;
  explicit HumanListFixture(bool dirty) {
    // Offline, and pointed at a closed local port should anything still ask.
    qputenv(GitHubShinglesClient::kApiBaseSetting, "http://127.0.0.1:9");
    NetworkMonitor::setOnlineForTesting(false);
    ShinglesConfig c;
    c.githubRepo = QStringLiteral("bench/shingles");
    c.githubBranch = QStringLiteral("main");
    c.patKey = QStringLiteral("github_pat_bench");
    c.shinglesPath = dirty ? QStringLiteral("bench-dirty") : QStringLiteral("bench-clean");
    c.currentCommitHash = QStringLiteral("c0ffee0");
    c.commitCount = QStringLiteral("101");
    ShingleRecords records;
    for (int i = 0; i < 1000; ++i) {
      ShingleRecord r;
      r.shingle = humanBenchItem(i);
      r.folder = ShingleFolder::human;
      if (dirty) r.dirty = DirtyState::fresh(true, platform::Date::now());
      records.emplace(r.shingle.id, std::move(r));
    }
    SyncStateStore(SyncStateStore::fileURL(SyncEngine::registryKey(c, false))).save(records);
    vm = std::make_unique<ShinglesViewModel>(c);
  }
};

void BM_HumanItems1000Clean(benchmark::State &state) {
  HumanListFixture f(false);
  if (f.vm->humanItems().size() != 1000u) state.SkipWithError("the store did not hold the items");
  for (auto _ : state) {
    const std::vector<ShingleItem> items = f.vm->humanItems();
    benchmark::DoNotOptimize(items.data());
  }
}

void BM_HumanItems1000Dirty(benchmark::State &state) {
  HumanListFixture f(true);
  if (f.vm->humanItems().size() != 1000u) state.SkipWithError("the store did not hold the items");
  for (auto _ : state) {
    const std::vector<ShingleItem> items = f.vm->humanItems();
    benchmark::DoNotOptimize(items.data());
  }
}

BENCHMARK(BM_HumanItems1000Clean)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HumanItems1000Dirty)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) { return runGuiBenchmarksInTemporaryHome(argc, argv); }
