// A copy of the app that only files, moves and deletes QA items and syncs them with
// the code host at $VANTRY_GITHUB_API_URL. Each line it prints is a step
// finished: "applying <id>" before a change, "applied upsert|move|delete <id>" once
// the change is stored and saved, "synced" when nothing is left to push.
// "pull" files the item "kept" unless the state already holds it, syncs,
// files "later" likewise, reads every item's pictures as the thread does
// ("picture <repository path> <local file>" each) and syncs again.
// Usage: shingles-sync-child work <round> <state file> <media folder>
//        shingles-sync-child finish|pull <state file> <media folder>
#include "ShinglesKit/core/GitHubShinglesClient.h"
#include "ShinglesKit/core/ShinglesSecrets.h"
#include "ShinglesKit/core/SyncEngine.h"

#include "platform/core/Async.h"
#include "platform/core/Date.h"
#include "platform/core/Keychain.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

using namespace shingles;

namespace {

void report(const QString &line) {
  std::printf("%s\n", line.toUtf8().constData());
  std::fflush(stdout);
}

QByteArray png(const QString &tail) { return QByteArray("\x89PNG\r\n\x1a\n", 8) + tail.toUtf8(); }

// Files an item of one picture unless the state already holds it.
bool fileOnce(SyncEngine &engine, const QString &id) {
  if (engine.records().count(id)) return true;
  Shingle s;
  s.id = id;
  s.description = QStringLiteral("Filed while a large item comes");
  s.createdAt = s.updatedAt = SyncEngine::isoTimestamp(platform::Clock::now());
  report(QStringLiteral("applying ") + id);
  if (!engine.apply(SyncChange::upsert(s, ShingleFolder::human, {{png(id), QStringLiteral("k.png")}}))) return false;
  report(QStringLiteral("applied upsert ") + id);
  return true;
}

QCoro::Task<> work(std::shared_ptr<SyncEngine> engine, std::shared_ptr<GitHubShinglesClient> client, int round, bool pull) {
  if (pull && !fileOnce(*engine, QStringLiteral("kept"))) QCoreApplication::exit(3);
  if (round >= 0) {
    const QString id = QStringLiteral("r%1").arg(round);
    Shingle s;
    s.id = id;
    s.description = QStringLiteral("Filed in round %1").arg(round);
    s.createdAt = s.updatedAt = SyncEngine::isoTimestamp(platform::Clock::now());
    report(QStringLiteral("applying ") + id);
    if (!engine->apply(SyncChange::upsert(s, ShingleFolder::human,
                                          {{png(id + QStringLiteral("a")), QStringLiteral("a.png")},
                                           {png(id + QStringLiteral("b")), QStringLiteral("b.png")}})))
      QCoreApplication::exit(3);
    report(QStringLiteral("applied upsert ") + id);
    const QString previous = QStringLiteral("r%1").arg(round - 1);
    const auto it = engine->records().find(previous);
    if (it != engine->records().end() && it->second.folder == ShingleFolder::human) {
      report(QStringLiteral("applying ") + previous);
      (void)engine->apply(SyncChange::move(previous, ShingleFolder::agent));
      report(QStringLiteral("applied move ") + previous);
    }
    const QString older = QStringLiteral("r%1").arg(round - 2);
    if (engine->records().count(older) && !engine->records().at(older).deleted) {
      report(QStringLiteral("applying ") + older);
      (void)engine->apply(SyncChange::remove(older));
      report(QStringLiteral("applied delete ") + older);
    }
  }
  QCoro::Task<> first = engine->syncNow();
  co_await std::move(first);
  // A push that failed waits out its back-off on this process's own clock.
  for (int i = 0; i < 6 && !engine->pendingIds().empty(); ++i) {
    platform::Clock::advance(2000);
    QCoro::Task<> again = engine->syncNow();
    co_await std::move(again);
  }
  if (!engine->pendingIds().empty()) QCoreApplication::exit(4);
  if (pull) {
    // A change made while the pictures come stays pending until the next sync.
    if (!fileOnce(*engine, QStringLiteral("later"))) QCoreApplication::exit(3);
    std::vector<QString> pictures;
    for (const auto &[id, record] : engine->records())
      for (const QString &path : record.shingle.mediaURLs) pictures.push_back(path);
    for (const QString &path : pictures) {
      QCoro::Task<std::optional<QString>> read = client->localImageURL(path);
      const std::optional<QString> local = co_await std::move(read);
      if (local) report(QStringLiteral("picture ") + path + u' ' + *local);
    }
    QCoro::Task<> push = engine->syncNow();
    co_await std::move(push);
    if (!engine->pendingIds().empty()) QCoreApplication::exit(4);
  }
  report(QStringLiteral("synced"));
  QCoreApplication::exit(0);
}

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  const bool pull = args.value(0) == u"pull";
  const bool finishing = pull || args.value(0) == u"finish";
  if (args.size() != (finishing ? 3 : 4)) return 2;
  const int round = finishing ? -1 : args.value(1).toInt();
  const QString statePath = args.value(args.size() - 2), mediaRoot = args.value(args.size() - 1);

  platform::Keychain::useMemoryBackend();
  platform::Clock::setFixed(platform::Date::fromQDateTime(QDateTime::currentDateTimeUtc()));
  ShinglesConfig config;
  config.githubRepo = QStringLiteral("tester/shingles");
  config.githubBranch = QStringLiteral("main");
  config.patKey = QStringLiteral("kill_test_pat");
  config.shinglesPath = QStringLiteral("shingles");
  ShinglesSecrets::shared().set(config.patKey, QStringLiteral("ghp_fakeCodeHostToken"));
  ShinglesSecrets::shared().waitForWrites();

  auto client = std::make_shared<GitHubShinglesClient>(config);
  auto engine = SyncEngine::create(client, statePath, mediaRoot);
  engine->debounceInterval = 864000;  // this child syncs when it says so
  QTimer::singleShot(0, [engine, client, round, pull] { platform::detach(work(engine, client, round, pull)); });
  return app.exec();
}
