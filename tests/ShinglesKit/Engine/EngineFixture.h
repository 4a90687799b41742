// An engine on the real repository client against the fake code host, on a
// fixed clock, with its state file and media in a folder of its own.
#pragma once

#include "ShinglesKit/core/GitHubShinglesClient.h"
#include "ShinglesKit/core/ShinglesSecrets.h"
#include "ShinglesKit/core/SyncEngine.h"

#include "fakes/github/FakeCodeHost.h"
#include "platform/core/Date.h"
#include "platform/core/Paths.h"
#include "support/Waits.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace engine_test {

using namespace shingles;
using platform::Date;

inline const Date kStart = Date::fromUnixSeconds(1'767'000'000);  // 2025-12-29T09:20:00Z

// Created and updated times are the same, and an empty description becomes "Item " and the id, so
// an item without a description has to be changed after this call.
inline Shingle item(const QString &id, const QString &updatedAt = QStringLiteral("2025-12-01T10:00:00Z"),
                    const QString &description = {}) {
  Shingle s;
  s.id = id;
  s.description = description.isEmpty() ? QStringLiteral("Item ") + id : description;
  s.testInstructions = {QStringLiteral("Open it")};
  s.createdAt = updatedAt;
  s.updatedAt = updatedAt;
  return s;
}

// The commit and summary are fixed, so entries made here differ by `at` alone. Give each its own
// time where a test counts entries after a merge.
inline ResultEntry agentEntry(const QString &at) {
  AgentAction a;
  a.at = at;
  a.commitId = QStringLiteral("abc1234");
  a.summary = QStringLiteral("Fixed it");
  return a;
}

inline ResultEntry testEntry(const QString &at, TestVerdict verdict) {
  TestResult t;
  t.at = at;
  t.result = verdict;
  return t;
}

// A missing file, malformed JSON and a root that is not an object all come back as an empty
// object, so a test cannot tell them apart from the result.
inline QJsonObject readJsonFile(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QJsonDocument::fromJson(f.readAll()).object();
}

inline QStringList ids(const std::vector<Shingle> &items) {
  QStringList out;
  for (const Shingle &s : items) out << s.id;
  return out;
}

// A PNG's signature: enough for the media check.
inline QByteArray png(const QByteArray &tail = "pixels") { return QByteArray("\x89PNG\r\n\x1a\n", 8) + tail; }

// Members go in reverse order, so the log is closed before the folder holding its file is removed.
// Clients get a bare pointer to that log, so an engine and its client must not outlive the
// fixture; the tests keep engines as locals.
class EngineTest : public ::testing::Test {
 protected:
  fake::FakeCodeHost host;
  ShinglesConfig config;
  QTemporaryDir dir;
  std::unique_ptr<GitHubRequestLog> log;

  void SetUp() override {
    platform::Clock::setFixed(kStart);
    // A fatal failure here skips the test's body, but TearDown() still runs, so it must cope with
    // a half-finished set-up.
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(host.listen());
    host.addRepository();
    // The setting lives in the process environment, not in `config`, so it must be in place before
    // a test makes a client and be unset afterwards. The host listens first, so the address
    // belongs to a running server.
    qputenv(GitHubShinglesClient::kApiBaseSetting, host.url().toUtf8());
    config.githubRepo = QString::fromLatin1(fake::FakeCodeHost::kDefaultRepo);
    config.githubBranch = QString::fromLatin1(fake::FakeCodeHost::kDefaultBranch);
    config.patKey = QStringLiteral("github_pat_for_engine_tests");
    config.shinglesPath = QStringLiteral("shingles");
    ShinglesSecrets::shared().set(config.patKey, QString::fromLatin1(fake::FakeCodeHost::kDefaultToken));
    // The token has to be stored before any client asks for it.
    ShinglesSecrets::shared().waitForWrites();
    // This folder lies outside `dir`, so the temporary folder's removal would not clear what an
    // earlier test cached.
    QDir(platform::Paths::documentPath(QStringLiteral("Cache"))).removeRecursively();
    log = std::make_unique<GitHubRequestLog>(dir.filePath(QStringLiteral("request-log.jsonl")));
  }
  void TearDown() override {
    // Connectivity is process-wide too: a test that went offline would leave the next one offline.
    NetworkMonitor::setOnlineForTesting(true);
    qunsetenv(GitHubShinglesClient::kApiBaseSetting);
    platform::Clock::useSystem();
  }

  // `home` is a bare prefix: "b" gives bstate.json, while "b/" gives state.json in a folder b.
  QString statePath(const QString &home = {}) const { return dir.filePath(home + QStringLiteral("state.json")); }
  // The state file and the unsent changes beside it.
  void forgetState(const QString &home = {}) const {
    QFile::remove(statePath(home));
    QFile::remove(SyncStateStore(statePath(home)).pendingPath());
  }
  QString mediaRoot(const QString &home = {}) const { return dir.filePath(home + QStringLiteral("media")); }

  // A new engine over the state file (seeded with `records` when given).
  std::shared_ptr<SyncEngine> newEngine(const ShingleRecords &records = {}, const QString &home = {}) {
    // Saved before the engine is created over the same path. Empty records write nothing, so the
    // engine then starts from whatever an earlier one left there, which lets a test restart an
    // engine. Call forgetState() first for a blank start.
    if (!records.empty()) SyncStateStore(statePath(home)).save(records);
    auto client = std::make_shared<GitHubShinglesClient>(config);
    client->setRequestLog(log.get());
    return SyncEngine::create(client, statePath(home), mediaRoot(home));
  }

  void seed(const std::map<QString, QByteArray> &files) {
    // All the files go into one commit, made straight on the repository and so without a request
    // to the host.
    fake::FileChanges changes;
    for (const auto &[path, bytes] : files) changes.push_back({path, bytes});
    host.repository().commit(changes, QStringLiteral("Seed"));
  }
  static QString itemPath(ShingleFolder folder, const QString &id) {
    // The leading folder must match config.shinglesPath, or the engine would not find the seeded
    // items.
    return QStringLiteral("shingles/") + rawValue(folder) + u'/' + id + QStringLiteral("/shingle.json");
  }
  void seedItem(ShingleFolder folder, const Shingle &s) { seed({{itemPath(folder, s.id), s.encode()}}); }
  bool hostHas(ShingleFolder folder, const QString &id, const QString &file = QStringLiteral("shingle.json")) {
    return host.repository().readFile(QStringLiteral("shingles/") + rawValue(folder) + u'/' + id + u'/' + file).has_value();
  }

  // `remote` is where the item was last listed, which may differ from `folder`, where the store
  // files it. pushedAt and deleted keep their defaults for the test to set.
  static ShingleRecord record(const Shingle &s, ShingleFolder folder, std::set<ShingleFolder> remote = {},
                              std::optional<DirtyState> dirty = std::nullopt) {
    ShingleRecord r;
    r.shingle = s;
    r.folder = folder;
    r.remoteFolders = std::move(remote);
    r.dirty = std::move(dirty);
    return r;
  }

  template <class T>
  static T run(QCoro::Task<T> task) {
    // Runs an event loop until the task ends, so timers and sockets on this thread go on working
    // meanwhile.
    return QCoro::waitFor(std::move(task));
  }
  static void run(QCoro::Task<> task) { QCoro::waitFor(std::move(task)); }

  // Lets the clock pass and the work it wakes run to its requests' answers.
  static void advance(double seconds) {
    platform::Clock::advance(seconds);
    EXPECT_TRUE(vantry_test::deliverPostedEvents());
  }
  [[nodiscard]] static bool settle(SyncEngine &engine) {
    return vantry_test::runUntil([&] { return !engine.isRunning(); });
  }

  // Routes of the requests after `from` in the log: "GET contents/…", "PUT contents/…".
  QStringList requestsSince(size_t from, bool withQuery = false) const {
    // `from` is normally host.log().size() taken before the step under test; a value at or past
    // the end gives an empty list. Without the query, "contents/a?ref=b" reads "contents/a".
    QStringList out;
    for (size_t i = from; i < host.log().size(); ++i) {
      QString route = host.log()[i].route;
      if (!withQuery) route = route.section(u'?', 0, 0);
      out << QString::fromLatin1(host.log()[i].request.method) + u' ' + route;
    }
    return out;
  }
  // A pull is recognised by its request for the tree listing, with no starting point as in
  // requestsSince(), so compare with a count taken earlier.
  int pulls() const { return host.count("GET", QStringLiteral("git/trees/")); }
};

}  // namespace engine_test
