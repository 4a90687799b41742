// The Shingles repository client against a code host that answers far more
// than it should (no length declared, so nothing is refused before the body
// comes): a 512 MB tree, a 256 MB item file, a 1 GB picture in a contents
// answer and as raw bytes. Each figure is the peak memory the refusal added
// (the process's high-water mark, reset before each run); the host streams
// its filler as the socket drains and never holds it.
// Run on one core: taskset -c 2 build-release/bench/bench_shingles_hostile
#include "ShinglesBench.h"

#include "ShinglesKit/core/GitHubShinglesClient.h"

#include "fakes/github/FakeCodeHost.h"

#include <QCoroTask>
#include <QFile>

namespace {

using namespace shingles;
using fake::CodeHostReply;

fake::FakeCodeHost &host() {
  static fake::FakeCodeHost *h = [] {
    auto *made = new fake::FakeCodeHost();
    made->listen();
    Shingle s;
    s.id = QStringLiteral("big");
    s.description = QStringLiteral("An item the host answers too much for");
    made->addRepository().commit({{QStringLiteral("shingles/agent/big/shingle.json"), s.encode()},
                                  {QStringLiteral("shingles/agent/big/shot.png"), QByteArray("png")}},
                                 QStringLiteral("Seed"));
    made->setRateBudget(10'000'000, 10'000'000, platform::Date::now().addingTimeInterval(86400));
    qputenv(GitHubShinglesClient::kApiBaseSetting, made->url().toUtf8());
    return made;
  }();
  return *h;
}


// One hostile answer per iteration; `refused` checks the client said no.
void measure(benchmark::State &state, const QByteArray &method, const QString &route, qint64 bytes, const QByteArray &prefix,
             const std::function<bool(GitHubShinglesClient &)> &refused) {
  host();
  qint64 peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto client = std::make_unique<GitHubShinglesClient>(shinglesBenchConfig());
    (void)run(client->fetchRepoTreeChecked());  // the tree, so the answer under test is the only large one
    host().scriptFailure(method, route, CodeHostReply::huge(prefix, bytes, false));
    resetHighWater();
    const qint64 before = highWaterKiB();
    state.ResumeTiming();
    if (!refused(*client)) {
      state.SkipWithError("the answer was not refused");
      return;
    }
    state.PauseTiming();
    peak = std::max(peak, highWaterKiB() - before);
    client.reset();
    state.ResumeTiming();
  }
  state.counters["peak_added_MiB"] = double(peak) / 1024.0;
}

void BM_HostileTree512MB(benchmark::State &state) {
  measure(state, "GET", QStringLiteral("git/trees/"), 512 * kMiB, "{\"sha\":\"", [](GitHubShinglesClient &c) {
    return !run(c.fetchRepoTreeChecked());
  });
}

void BM_HostileItem256MB(benchmark::State &state) {
  measure(state, "GET", QStringLiteral("contents/shingles/agent/big/shingle.json"), 256 * kMiB, "{\"content\":\"",
          [](GitHubShinglesClient &c) { return !run(c.fetchShingle(QStringLiteral("big"), ShingleFolder::agent)); });
}

void BM_HostilePictureBase64_1GB(benchmark::State &state) {
  measure(state, "GET", QStringLiteral("contents/shingles/agent/big/shot.png"), 1024 * kMiB, "{\"content\":\"",
          [](GitHubShinglesClient &c) { return !run(c.fetchFileContent(QStringLiteral("shingles/agent/big/shot.png"))); });
}

void BM_HostilePictureRaw1GB(benchmark::State &state) {
  measure(state, "GET", QStringLiteral("git/blobs/"), 1024 * kMiB, "\x89PNG", [](GitHubShinglesClient &c) {
    return !run(c.localImageURL(QStringLiteral("shingles/agent/big/shot.png")));
  });
}

BENCHMARK(BM_HostileTree512MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_HostileItem256MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_HostilePictureBase64_1GB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_HostilePictureRaw1GB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char **argv) { return runShinglesBenchmarks(argc, argv); }
