// The Shingles repository client against the fake code host on loopback:
// listing an unchanged repository of 5,000 item files (one free 304), a cold
// listing (a new client, no tree or snapshot cache) with every item file in
// the blob cache on disk, and decoding one item with a 1,000-entry thread;
// then where a cold listing's time goes (the tree read, the host's answer);
// then an item of 1.75 M one-character steps (as at its file's cap): its
// decode and the heap its steps hold, a walk over them and reads at random.
// Run on one core: taskset -c 2 build-release/bench/bench_shingles_client
#include "ShinglesBench.h"

#include "ShinglesKit/core/GitBlob.h"
#include "ShinglesKit/core/GitHubShinglesClient.h"
#include "ShinglesKit/core/ShinglesSecrets.h"

#include "fakes/github/FakeCodeHost.h"
#include "platform/core/Keychain.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QFile>
#include <QTemporaryDir>

#include <malloc.h>

#include <random>

namespace {

using namespace shingles;

constexpr int kItems = 5000;


Shingle benchItem(int i, int results) {
  Shingle s;
  s.id = QStringLiteral("item-%1").arg(i, 5, 10, QLatin1Char('0'));
  s.description = QStringLiteral("Tapping Save on the habit editor keeps the new reminder time (%1)").arg(i);
  s.testInstructions = {QStringLiteral("Open a habit"), QStringLiteral("Change its reminder"), QStringLiteral("Tap Save")};
  s.createdAt = QStringLiteral("2026-01-%1T10:00:00.000Z").arg(1 + i % 28, 2, 10, QLatin1Char('0'));
  s.updatedAt = s.createdAt;
  s.email = QStringLiteral("tester@example.com");
  for (int r = 0; r < results; ++r) {
    if (r % 2 == 0) {
      TestResult t;
      t.at = QStringLiteral("2026-02-01T10:%1:%2Z").arg(r / 60 % 60, 2, 10, QLatin1Char('0')).arg(r % 60, 2, 10, QLatin1Char('0'));
      t.result = r % 4 == 0 ? TestVerdict::failed : TestVerdict::passed;
      t.notes = QStringLiteral("The reminder moved back to 8:00 after a relaunch.");
      s.results.push_back(t);
    } else {
      AgentAction a;
      a.at = QStringLiteral("2026-02-01T11:%1:%2Z").arg(r / 60 % 60, 2, 10, QLatin1Char('0')).arg(r % 60, 2, 10, QLatin1Char('0'));
      a.summary = QStringLiteral("Saved the reminder before closing the editor.");
      a.commitId = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
      s.results.push_back(a);
    }
  }
  return s;
}

// One host with 5,000 items spread over the four folders, seeded once.
fake::FakeCodeHost &host() {
  static fake::FakeCodeHost *h = [] {
    auto *made = new fake::FakeCodeHost();
    made->listen();
    fake::FileChanges files;
    const char *folders[] = {"agent", "human", "done", "queue"};
    for (int i = 0; i < kItems; ++i) {
      const Shingle s = benchItem(i, i % 3);
      files.push_back({QStringLiteral("shingles/%1/%2/shingle.json").arg(QLatin1String(folders[i % 4]), s.id), s.encode()});
    }
    made->addRepository().commit(files, QStringLiteral("Seed"));
    // A budget no listing here comes near, and every item file already in the
    // blob cache on disk, as after the first listing of a long-used install.
    made->setRateBudget(10'000'000, 10'000'000, platform::Date::now().addingTimeInterval(86400));
    const QString blobs = GitHubShinglesClient::blobCacheDirectory();
    for (const fake::FileChange &f : files) {
      QFile blob(blobs + u'/' + GitBlob::sha(*f.bytes) + QStringLiteral(".json"));
      if (blob.open(QIODevice::WriteOnly)) blob.write(*f.bytes);
    }
    qputenv(GitHubShinglesClient::kApiBaseSetting, made->url().toUtf8());
    return made;
  }();
  return *h;
}

// False (and the benchmark skipped with the reason) when the listing failed
// or lost an item.
bool listed(benchmark::State &state, const platform::Result<FolderListings> &result) {
  if (!result) {
    state.SkipWithError(result.error().localizedDescription().toStdString().c_str());
    return false;
  }
  size_t items = 0;
  for (const auto &[folder, listing] : *result) items += listing.items.size();
  if (items != size_t(kItems)) {
    state.SkipWithError("items missing from the listing");
    return false;
  }
  return true;
}

void BM_UnchangedListing5000(benchmark::State &state) {
  host();
  GitHubShinglesClient client(shinglesBenchConfig());
  if (!listed(state, run(client.fetchEveryFolder()))) return;
  for (auto _ : state) {
    if (!listed(state, run(client.fetchEveryFolder()))) return;
  }
  if (host().log().back().status != 304) state.SkipWithError("the last listing was not a 304");
}

void BM_ColdListingFromBlobCache5000(benchmark::State &state) {
  host();
  {
    GitHubShinglesClient warm(shinglesBenchConfig());
    if (!listed(state, run(warm.fetchEveryFolder()))) return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    GitHubShinglesClient probe(shinglesBenchConfig());
    QFile::remove(probe.treeCachePath());
    QFile::remove(probe.folderSnapshotsPath());
    const int readsBefore = host().count("GET", QStringLiteral("contents/"));
    state.ResumeTiming();
    auto client = std::make_unique<GitHubShinglesClient>(shinglesBenchConfig());
    if (!listed(state, run(client->fetchEveryFolder()))) return;
    state.PauseTiming();
    client.reset();
    if (host().count("GET", QStringLiteral("contents/")) != readsBefore) state.SkipWithError("an item was read from the host");
    state.ResumeTiming();
  }
}

// Where a cold listing's time goes: the tree read alone (the host's answer,
// the transfer, decoding 5,000 nodes and writing the tree cache).
void BM_TreeRead5000(benchmark::State &state) {
  host();
  for (auto _ : state) {
    state.PauseTiming();
    {
      GitHubShinglesClient probe(shinglesBenchConfig());
      QFile::remove(probe.treeCachePath());
    }
    auto fresh = std::make_unique<GitHubShinglesClient>(shinglesBenchConfig());
    state.ResumeTiming();
    const auto tree = run(fresh->fetchRepoTreeChecked());
    if (!tree || tree->notModified) {
      state.SkipWithError("no fresh tree");
      return;
    }
    state.PauseTiming();
    fresh.reset();  // waits for the tree cache file
    state.ResumeTiming();
  }
}

// The host's own share of a tree read: its answer and the transfer, nothing decoded.
void BM_HostTreeAnswer(benchmark::State &state) {
  host();
  for (auto _ : state) {
    platform::HttpRequest r;
    r.url = QUrl(host().url() + QStringLiteral("/repos/") + QLatin1String(fake::FakeCodeHost::kDefaultRepo) +
                 QStringLiteral("/git/trees/main?recursive=1"));
    r.header("Authorization", QByteArray("Bearer ") + fake::FakeCodeHost::kDefaultToken);
    const platform::HttpResponse response = run(platform::HttpClient::shared().send(r));
    benchmark::DoNotOptimize(response.body.size());
    state.counters["bytes"] = double(response.body.size());
  }
}
void BM_DecodeItemWith1000Entries(benchmark::State &state) {
  const QByteArray bytes = benchItem(1, 1000).encode();
  for (auto _ : state) {
    const platform::Result<Shingle> item = Shingle::decode(bytes);
    if (!item || item->results.size() != 1000) {
      state.SkipWithError("decode failed");
      return;
    }
  }
  state.counters["bytes"] = double(bytes.size());
}

constexpr qsizetype kShortSteps = 1'750'000;

Shingle itemOfShortSteps() {
  Shingle s = benchItem(1, 0);
  s.testInstructions = QStringList(kShortSteps, QStringLiteral("a"));
  return s;
}

// Heap bytes in use, mapped blocks too: what a decoded item still holds is the
// rise across its decode.
qint64 heapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return qint64(m.uordblks + m.hblkhd);
}

void BM_DecodeItemOfShortSteps(benchmark::State &state) {
  const QByteArray bytes = itemOfShortSteps().encode();
  qint64 held = 0;
  for (auto _ : state) {
    const qint64 before = heapInUse();
    const platform::Result<Shingle> item = Shingle::decode(bytes);
    if (!item || item->testInstructions.size() != kShortSteps) {
      state.SkipWithError("decode failed");
      return;
    }
    held = heapInUse() - before;
  }
  state.counters["held_bytes_per_step"] = double(held) / double(kShortSteps);
}

void BM_WalkShortSteps(benchmark::State &state) {
  const Shingle item = itemOfShortSteps();
  for (auto _ : state) {
    qsizetype characters = 0;
    for (const QStringView step : item.testInstructions) characters += step.size();
    if (characters != kShortSteps) {
      state.SkipWithError("the walk missed steps");
      return;
    }
  }
  state.counters["ns_per_step"] = benchmark::Counter(double(kShortSteps), benchmark::Counter::kIsIterationInvariantRate |
                                                                               benchmark::Counter::kInvert);
}

void BM_ReadShortStepsAtRandom(benchmark::State &state) {
  const Shingle item = itemOfShortSteps();
  std::mt19937 random(7);
  std::vector<qsizetype> order(1 << 16);
  for (qsizetype &i : order) i = qsizetype(random() % quint32(kShortSteps));
  for (auto _ : state) {
    qsizetype characters = 0;
    for (const qsizetype i : order) characters += item.testInstructions.at(i).size();
    benchmark::DoNotOptimize(characters);
  }
  state.counters["ns_per_read"] = benchmark::Counter(double(order.size()), benchmark::Counter::kIsIterationInvariantRate |
                                                                                benchmark::Counter::kInvert);
}

BENCHMARK(BM_UnchangedListing5000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ColdListingFromBlobCache5000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_TreeRead5000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_HostTreeAnswer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_DecodeItemWith1000Entries)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeItemOfShortSteps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkShortSteps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadShortStepsAtRandom)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) { return runShinglesBenchmarks(argc, argv); }
