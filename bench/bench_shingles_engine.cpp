// The Shingles sync engine with 1,000 records: applying one change (its save
// of the whole store included), a pull that merges an unchanged listing of
// 1,000 items against the fake code host on loopback (its save included),
// and the sorted view of one folder.
// Run on one core: taskset -c 2 build-release/bench/bench_shingles_engine
// Goals: apply 20 ms, pull 30 ms, folder view 1 ms.
#include "ShinglesBench.h"

#include "ShinglesKit/core/GitHubShinglesClient.h"
#include "ShinglesKit/core/ShinglesSecrets.h"
#include "ShinglesKit/core/SyncEngine.h"

#include "fakes/github/FakeCodeHost.h"
#include "platform/core/Keychain.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QTemporaryDir>

namespace {

using namespace shingles;

constexpr int kItems = 1000;


const ShingleFolder kFolders[] = {ShingleFolder::human, ShingleFolder::agent, ShingleFolder::queue};

// A tester's item with a short thread, as filed over a few weeks.
Shingle benchItem(int i) {
  Shingle s;
  s.id = QStringLiteral("item-%1").arg(i, 4, 10, QLatin1Char('0'));
  s.description = QStringLiteral("Tapping Save on the habit editor keeps the new reminder time (%1)").arg(i);
  s.testInstructions = {QStringLiteral("Open a habit"), QStringLiteral("Change its reminder"), QStringLiteral("Tap Save")};
  s.createdAt = QStringLiteral("2026-01-%1T10:%2:00Z").arg(1 + i % 28, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0'));
  s.updatedAt = s.createdAt;
  s.email = QStringLiteral("tester@example.com");
  s.critical = i % 17 == 0 ? std::optional<bool>(true) : std::nullopt;
  for (int r = 0; r < i % 4; ++r) {
    TestResult t;
    t.at = QStringLiteral("2026-02-01T10:00:%1Z").arg(r, 2, 10, QLatin1Char('0'));
    t.result = r % 2 ? TestVerdict::failed : TestVerdict::passed;
    t.notes = QStringLiteral("The reminder moved back to 8:00 after a relaunch.");
    s.results.push_back(t);
  }
  return s;
}

// One host holding the 1,000 items over three folders, seeded once.
fake::FakeCodeHost &host() {
  static fake::FakeCodeHost *h = [] {
    auto *made = new fake::FakeCodeHost();
    made->listen();
    fake::FileChanges files;
    for (int i = 0; i < kItems; ++i) {
      const Shingle s = benchItem(i);
      files.push_back({QStringLiteral("shingles/%1/%2/shingle.json").arg(rawValue(kFolders[i % 3]), s.id), s.encode()});
    }
    made->addRepository().commit(files, QStringLiteral("Seed"));
    made->setRateBudget(10'000'000, 10'000'000, platform::Date::now().addingTimeInterval(86400));
    qputenv(GitHubShinglesClient::kApiBaseSetting, made->url().toUtf8());
    return made;
  }();
  return *h;
}

// An engine whose store holds the 1,000 items, clean, as after a pull.
struct Fixture {
  QTemporaryDir dir;
  std::shared_ptr<SyncEngine> engine;
  Fixture() {
    host();
    engine = SyncEngine::create(std::make_shared<GitHubShinglesClient>(shinglesBenchConfig()), dir.filePath("state.json"),
                                dir.filePath("media"));
    engine->debounceInterval = 864000;  // no sync starts while measuring
    QCoro::waitFor(engine->pullFolders());
  }
};

void BM_ApplyOneChangeWith1000Records(benchmark::State &state) {
  Fixture f;
  if (f.engine->records().size() != size_t(kItems)) {
    state.SkipWithError("the pull did not fill the store");
    return;
  }
  bool on = false;
  for (auto _ : state) {
    on = !on;
    if (!f.engine->apply(SyncChange::setCritical(QStringLiteral("item-0500"), on))) state.SkipWithError("apply failed");
  }
}

void BM_PullUnchangedListing1000(benchmark::State &state) {
  Fixture f;
  for (auto _ : state) {
    const platform::Result<void> pulled = QCoro::waitFor(f.engine->pullFolders());
    if (!pulled || f.engine->records().size() != size_t(kItems)) {
      state.SkipWithError("pull failed");
      return;
    }
  }
  if (host().log().back().status != 304) state.SkipWithError("the last listing was not a 304");
}

void BM_FolderView1000(benchmark::State &state) {
  Fixture f;
  for (auto _ : state) {
    const std::vector<Shingle> items = f.engine->shingles(ShingleFolder::human);
    benchmark::DoNotOptimize(items.data());
  }
}

BENCHMARK(BM_ApplyOneChangeWith1000Records)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PullUnchangedListing1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FolderView1000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) { return runShinglesBenchmarks(argc, argv); }
