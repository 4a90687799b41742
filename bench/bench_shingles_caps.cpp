// The Shingles repository client and sync engine taking answers just under
// their caps, as a large repository may really send them: a tree answer of
// 64 MiB (and one whose entries all lie in item folders), an item file's contents answer at its cap, a listing of nine 7 MB
// items and the start after it, and a picture without a declared length.
// Each figure is the peak memory the work added (the process's high-water
// mark, reset before each run). The host's answers are built before the
// reset, so only the client's share counts.
// Run on one core: taskset -c 2 build-release/bench/bench_shingles_caps
#include "ShinglesBench.h"

#include "ShinglesKit/core/GitHubShinglesClient.h"
#include "ShinglesKit/core/SyncEngine.h"

#include "fakes/github/FakeCodeHost.h"
#include "platform/core/Paths.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

namespace {

using namespace shingles;
using fake::CodeHostReply;

fake::FakeCodeHost &host() {
  static fake::FakeCodeHost *h = [] {
    auto *made = new fake::FakeCodeHost();
    made->listen();
    made->addRepository();
    made->setRateBudget(10'000'000, 10'000'000, platform::Date::now().addingTimeInterval(86400));
    qputenv(GitHubShinglesClient::kApiBaseSetting, made->url().toUtf8());
    return made;
  }();
  return *h;
}


QByteArray hexId(quint64 n) { return QByteArray::number(n, 16).rightJustified(40, '0'); }

// A contents answer carrying `file` as the service sends it (base64 in lines of 60).
QByteArray contentsAnswer(const QByteArray &file, const QByteArray &sha) {
  const QByteArray b64 = file.toBase64();
  QByteArray lines;
  lines.reserve(b64.size() + b64.size() / 60 + 1);
  for (qsizetype i = 0; i < b64.size(); i += 60) lines += b64.mid(i, 60) + "\\n";
  return "{\"type\":\"file\",\"encoding\":\"base64\",\"sha\":\"" + sha + "\",\"content\":\"" + lines + "\"}";
}

// An item whose own file is about `bytes`: a long list of short steps (its
// indented form in the state file is about five times that).
Shingle largeItem(const QString &id, qint64 bytes) {
  Shingle s;
  s.id = id;
  s.description = QStringLiteral("Item ") + id;
  s.createdAt = s.updatedAt = QStringLiteral("2025-01-01T00:00:00.000Z");
  s.testInstructions = QStringList(qsizetype(bytes / 4), QStringLiteral("a"));
  return s;
}

void clearCaches() {
  QDir(platform::Paths::documentPath(QStringLiteral("Cache"))).removeRecursively();
  QDir(platform::Paths::documentPath(QStringLiteral("ShingleImages"))).removeRecursively();
}

// Runs `work` once per iteration after `prepare`, and reports the largest peak it added.
void measure(benchmark::State &state, const std::function<void()> &prepare, const std::function<bool()> &work) {
  host();
  qint64 peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    prepare();
    resetHighWater();
    const qint64 before = highWaterKiB();
    state.ResumeTiming();
    if (!work()) {
      state.SkipWithError("the answer was not taken");
      return;
    }
    state.PauseTiming();
    peak = std::max(peak, highWaterKiB() - before);
    state.ResumeTiming();
  }
  state.counters["peak_added_MiB"] = double(peak) / 1024.0;
}

// A tree answer of entries of the service's form, the path of the nth from
// `pathOf`, until it is a little under 64 MiB; `work` takes it.
void treeAtItsCap(benchmark::State &state, const std::function<QByteArray(quint64)> &pathOf,
                  const std::function<bool(GitHubShinglesClient &)> &work) {
  QByteArray body = "{\"sha\":\"" + hexId(1) + "\",\"url\":\"x\",\"tree\":[";
  for (quint64 n = 0; body.size() < 64 * kMiB - 512; ++n)
    body += "{\"path\":\"" + pathOf(n) + "\",\"mode\":\"100644\",\"type\":\"blob\",\"sha\":\"" + hexId(n + 2) +
            "\",\"size\":123},";
  body.chop(1);
  body += "],\"truncated\":false}";
  CodeHostReply reply = CodeHostReply::json(200, {});
  reply.body = body;
  reply.withHeader("ETag", "\"tree-at-cap\"");
  std::unique_ptr<GitHubShinglesClient> client;
  measure(
      state,
      [&] {
        client.reset();
        clearCaches();
        host().scriptFailure("GET", QStringLiteral("git/trees/"), reply);
        client = std::make_unique<GitHubShinglesClient>(shinglesBenchConfig());
      },
      [&] {
        const bool ok = work(*client);
        client->waitForCacheWrites();
        return ok;
      });
}

void BM_TreeAnswerAtItsCap(benchmark::State &state) {
  treeAtItsCap(
      state, [](quint64 n) { return "assets/pictures/p" + QByteArray::number(n) + ".png"; },
      [](GitHubShinglesClient &client) { return bool(run(client.fetchRepoTreeChecked())); });
}

// The same cap, every entry a file in an item folder of the queue
// ("shingles/queue/qNNNNNNNNN/<60 letters>"), where the listing looks: the
// tree answer, then the queue's listing over it.
void BM_TreeOfItemFoldersAtItsCap(benchmark::State &state) {
  const QByteArray name(60, 'f');
  treeAtItsCap(
      state, [&name](quint64 n) { return "shingles/queue/q" + QByteArray::number(n).rightJustified(9, '0') + '/' + name; },
      [](GitHubShinglesClient &client) { return bool(run(client.fetchFolder(ShingleFolder::queue))); });
}

void BM_ItemAnswerAtItsCap(benchmark::State &state) {
  Shingle small = largeItem(QStringLiteral("big"), 16);
  host().repository().commit({{QStringLiteral("shingles/agent/big/shingle.json"), small.encode()}}, QStringLiteral("Seed"));
  // The largest item file whose answer stays under the contents cap.
  const Shingle big = largeItem(QStringLiteral("big"), 8 * kMiB * 60 / 61 * 98 / 100);
  CodeHostReply reply = CodeHostReply::json(200, {});
  reply.body = contentsAnswer(big.encode(), hexId(7));
  std::unique_ptr<GitHubShinglesClient> client;
  measure(
      state,
      [&] {
        client.reset();
        clearCaches();
        host().scriptFailure("GET", QStringLiteral("contents/shingles/agent/big/shingle.json"), reply);
        client = std::make_unique<GitHubShinglesClient>(shinglesBenchConfig());
      },
      [&] { return bool(run(client->fetchShingle(QStringLiteral("big"), ShingleFolder::agent))); });
  state.counters["answer_MiB"] = double(reply.body.size()) / double(kMiB);
}

// Nine 7 MB items listed by a sync, then a start over the state file it wrote.
void nineLargeItems(benchmark::State &state, bool restart) {
  QTemporaryDir home;
  const QString statePath = home.filePath(QStringLiteral("state.json"));
  std::vector<CodeHostReply> replies;
  fake::FileChanges seed;
  for (int i = 0; i < 9; ++i) {
    const QString id = QStringLiteral("large%1").arg(i);
    seed.push_back({QStringLiteral("shingles/human/%1/shingle.json").arg(id), largeItem(id, 16).encode()});
  }
  host().repository().commit(seed, QStringLiteral("Nine items"));
  for (int i = 0; i < 9; ++i) {
    CodeHostReply reply = CodeHostReply::json(200, {});
    reply.body = contentsAnswer(largeItem(QStringLiteral("large%1").arg(i), 7 * 1000 * 1000).encode(), hexId(100 + i));
    replies.push_back(std::move(reply));
  }
  const auto scriptItems = [&] {
    for (int i = 0; i < 9; ++i)
      host().scriptFailure("GET", QStringLiteral("contents/shingles/human/large%1/").arg(i), replies[size_t(i)]);
  };
  const auto newEngine = [&] {
    auto client = std::make_shared<GitHubShinglesClient>(shinglesBenchConfig());
    return SyncEngine::create(client, statePath, home.filePath(QStringLiteral("media")));
  };
  std::shared_ptr<SyncEngine> engine;
  measure(
      state,
      [&] {
        engine.reset();
        clearCaches();
        QFile::remove(statePath);
        host().clearScriptedFailures();
        scriptItems();
        if (!restart) return;
        // The state file a sync of the nine wrote.
        auto first = newEngine();
        QCoro::waitFor(first->syncNow());
      },
      [&] {
        engine = newEngine();
        if (!restart) QCoro::waitFor(engine->syncNow());
        return engine->records().size() >= (restart ? 1u : 9u);
      });
  host().clearScriptedFailures();
  host().repository().commit({{QStringLiteral("shingles/human"), std::nullopt}}, QStringLiteral("Clear"));
}

void BM_NineLargeItemsListed(benchmark::State &state) { nineLargeItems(state, false); }
void BM_NineLargeItemsStartAfter(benchmark::State &state) { nineLargeItems(state, true); }

// Two new items at the caps a new item holds to (a description of a million
// characters, steps up to the 8 MB item file), never pushed: the start over
// the state and pending files they left.
void BM_TwoPendingItemsAtTheCapsStart(benchmark::State &state) {
  QTemporaryDir home;
  const QString statePath = home.filePath(QStringLiteral("state.json"));
  const auto newEngine = [&] {
    auto client = std::make_shared<GitHubShinglesClient>(shinglesBenchConfig());
    auto made = SyncEngine::create(client, statePath, home.filePath(QStringLiteral("media")));
    made->isOnline = [] { return false; };  // the changes stay pending
    return made;
  };
  const auto atTheCaps = [](const QString &id) {
    Shingle s = largeItem(id, 0);
    s.description = QStringLiteral("step ").repeated(Shingle::kMaxDescriptionCharacters / 5);
    const qint64 room = Shingle::kMaxFileBytes - s.encode().size() - 64;
    s.testInstructions = QStringList(qsizetype(room / 4), QStringLiteral("a"));
    return s;
  };
  std::shared_ptr<SyncEngine> engine;
  measure(
      state,
      [&] {
        engine.reset();
        QFile::remove(statePath);
        auto first = newEngine();
        for (const QString &id : {QStringLiteral("pending-a"), QStringLiteral("pending-b")})
          if (!first->apply(SyncChange::upsert(atTheCaps(id), ShingleFolder::agent))) state.SkipWithError("not applied");
      },
      [&] {
        engine = newEngine();
        return engine->records().size() == 2 && engine->records().begin()->second.dirty.has_value();
      });
}

void BM_PictureWithoutLengthAtItsCap(benchmark::State &state) {
  host().repository().commit({{QStringLiteral("shingles/agent/pic/shingle.json"), largeItem(QStringLiteral("pic"), 16).encode()},
                              {QStringLiteral("shingles/agent/pic/shot.png"), QByteArray("\x89PNG")}},
                             QStringLiteral("Picture"));
  std::unique_ptr<GitHubShinglesClient> client;
  measure(
      state,
      [&] {
        client.reset();
        clearCaches();
        client = std::make_unique<GitHubShinglesClient>(shinglesBenchConfig());
        (void)run(client->fetchRepoTreeChecked());
        host().scriptFailure("GET", QStringLiteral("git/blobs/"), CodeHostReply::huge("\x89PNG", 20 * kMiB, false));
      },
      [&] { return bool(run(client->localImageURL(QStringLiteral("shingles/agent/pic/shot.png")))); });
}

BENCHMARK(BM_TreeAnswerAtItsCap)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_TreeOfItemFoldersAtItsCap)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_ItemAnswerAtItsCap)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_NineLargeItemsListed)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_NineLargeItemsStartAfter)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_TwoPendingItemsAtTheCapsStart)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_PictureWithoutLengthAtItsCap)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char **argv) { return runShinglesBenchmarks(argc, argv); }
