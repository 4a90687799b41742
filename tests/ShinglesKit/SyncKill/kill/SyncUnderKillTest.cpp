// Syncing survives a hard kill: a child files an item with two media files,
// moves the previous one, deletes the one before and syncs with the fake
// code host, and is killed
// with SIGKILL at a seeded point (a request arriving or answered: an upload,
// an item write, the move's commit and ref update, a deletion; or just before
// a change is stored). A new child on the same home then finishes. After each
// round the repository holds every item once, in one folder, with both media
// files, every change the child reported stored has reached it, and nothing
// is left pending; a deleted item has left no file behind. VANTRY_KILL_ROUNDS and VANTRY_KILL_SEED set the run
// (bench/kill_shingles_sync.sh runs 1,000 rounds).
#include "SyncChild.h"

#include "ShinglesKit/core/SyncState.h"

#include "fakes/github/FakeCodeHost.h"
#include "platform/core/Paths.h"
#include "support/Waits.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <random>
#include <set>

namespace {

using namespace shingles;

// Where a child is killed: when the nth request whose method matches and
// whose route holds `routePart` arrives (or has been answered), or when the
// child announces its nth change.
struct KillPoint {
  const char *name;
  QByteArray method;  // empty: a change announced by the child
  QString routePart;
  bool answered = false;
};

const KillPoint kPoints[] = {
    {"upload under way", "PUT", QStringLiteral(".png"), false},
    {"upload written, not yet saved", "PUT", QStringLiteral(".png"), true},
    {"item write under way", "PUT", QStringLiteral("shingle.json"), false},
    {"item written, not yet saved", "PUT", QStringLiteral("shingle.json"), true},
    {"move: commit under way", "POST", QStringLiteral("git/commits"), false},
    {"move: ref update under way", "PATCH", QStringLiteral("git/refs/"), false},
    {"move: ref updated, not yet saved", "PATCH", QStringLiteral("git/refs/"), true},
    {"stale copy being deleted", "DELETE", QStringLiteral("contents/"), false},
    {"change being stored", {}, {}, false},
};

qint64 envNumber(const char *name, qint64 fallback) {
  bool ok = false;
  const qint64 v = qEnvironmentVariable(name).toLongLong(&ok);
  return ok ? v : fallback;
}

bool matches(const fake::CodeHostRequest &r, const KillPoint &p) {
  return r.request.method == p.method && r.route.contains(p.routePart);
}

TEST(ShinglesSyncUnderKill, NothingLostNothingDoubled) {
  const int rounds = int(envNumber("VANTRY_KILL_ROUNDS", int(std::size(kPoints)) + 3));
  const quint64 seed = quint64(envNumber("VANTRY_KILL_SEED", qint64(QRandomGenerator::system()->generate())));
  SCOPED_TRACE(::testing::Message() << "VANTRY_KILL_SEED=" << seed);
  std::mt19937_64 random(seed);

  fake::FakeCodeHost host;
  ASSERT_TRUE(host.listen());
  host.addRepository();
  host.repository().commit({{QStringLiteral("README.md"), QByteArray("items below")}}, QStringLiteral("Seed"));
  // A thousand rounds make some 20,000 requests: more than one window of the usual budget.
  host.setRateBudget(10'000'000, 10'000'000, platform::Date::now().addingTimeInterval(86400));
  qputenv("VANTRY_GITHUB_API_URL", host.url().toUtf8());
  QTemporaryDir home;
  const QString statePath = home.filePath(QStringLiteral("shingles-state-kill.json"));
  const QString mediaRoot = home.filePath(QStringLiteral("ShingleMedia"));

  int kills = 0, lost = 0, doubled = 0, unfinished = 0;
  std::map<QString, int> reached;  // kill point → kills that landed on it
  int item = 0;
  for (int round = 0; round < rounds; ++round, ++item) {
    // A fresh repository and home now and then keeps the listings small.
    if (round % 20 == 0) {
      host.repository().commit({{QStringLiteral("shingles"), std::nullopt}}, QStringLiteral("Clear"));
      QFile::remove(statePath);
      QFile::remove(SyncStateStore(statePath).pendingPath());
      QDir(mediaRoot).removeRecursively();
      QDir(platform::Paths::documentPath(QStringLiteral("Cache"))).removeRecursively();
      item = 0;
    }
    // The first rounds take every kill point in turn, then they are drawn.
    const KillPoint &point = round < int(std::size(kPoints)) ? kPoints[round]
                                                              : kPoints[random() % std::size(kPoints)];
    const int nth = round < int(std::size(kPoints)) ? 1 : int(random() % 2) + 1;
    const size_t logStart = host.log().size();
    SyncChild child;
    child.start({QStringLiteral("work"), QString::number(item), statePath, mediaRoot});
    bool killed = false;
    QString landedOn;
    const auto landed = [&] {
      if (point.method.isEmpty()) {
        int announced = 0;
        for (const QString &l : child.lines) announced += l.startsWith(QStringLiteral("applying "));
        if (announced < nth) return false;
        // Killed before the change's save: the state file must not show it yet, or show it whole.
        landedOn = QString::fromLatin1(point.name);
        return true;
      }
      int seen = 0;
      for (size_t i = logStart; i < host.log().size(); ++i) {
        const fake::CodeHostRequest &r = host.log()[i];
        if (!matches(r, point) || (point.answered && !r.answered)) continue;
        if (++seen < nth) continue;
        // Under way: the request is in the log and its answer has not gone out.
        if (!point.answered && r.answered) return false;
        landedOn = QString::fromLatin1(point.name);
        return true;
      }
      return false;
    };
    ASSERT_TRUE(vantry_test::runUntil([&] {
      if (!killed && child.running() && landed()) {
        ::kill(pid_t(child.process.processId()), SIGKILL);
        killed = true;
      }
      return !child.running();
    }, 120000)) << "round " << round;
    if (killed && child.process.exitStatus() == QProcess::CrashExit) {
      ++kills;
      ++reached[landedOn];
    }
    std::set<QString> stored, moved, deleted;
    for (const QString &l : child.lines) {
      if (l.startsWith(QStringLiteral("applied upsert "))) stored.insert(l.section(u' ', 2));
      if (l.startsWith(QStringLiteral("applied move "))) moved.insert(l.section(u' ', 2));
      if (l.startsWith(QStringLiteral("applied delete "))) deleted.insert(l.section(u' ', 2));
    }

    SyncChild finish;
    finish.start({QStringLiteral("finish"), statePath, mediaRoot});
    ASSERT_TRUE(vantry_test::runUntil([&] { return !finish.running(); }, 120000)) << "round " << round;
    if (finish.process.exitCode() != 0 || !finish.lines.contains(QStringLiteral("synced"))) {
      ++unfinished;
      ADD_FAILURE() << "round " << round << " (" << point.name << "): the finishing run ended with "
                    << finish.process.exitCode();
    }

    // The repository: item id → folders holding its item file, and the files of each copy.
    std::map<QString, std::set<QString>> folders;
    std::map<QString, std::set<QString>> files;
    std::set<QString> anyFile;  // ids with any file left
    for (const fake::GitTreeNode &n : host.repository().listTree(host.repository().head(), true)) {
      const QStringList parts = n.path.split(u'/');
      if (parts.size() != 4 || parts[0] != u"shingles" || n.type != u"blob") continue;
      files[parts[1] + u'/' + parts[2]].insert(parts[3]);
      anyFile.insert(parts[2]);
      if (parts[3] == u"shingle.json") folders[parts[2]].insert(parts[1]);
    }
    QStringList lostWhy, doubledWhy;
    for (const auto &[id, in] : folders) {
      if (in.size() != 1) doubledWhy << id + QStringLiteral(" in several folders");
      for (const QString &f : in)
        if (!files[f + u'/' + id].count(QStringLiteral("a.png")) || !files[f + u'/' + id].count(QStringLiteral("b.png")))
          lostWhy << id + QStringLiteral(" without its media in ") + f;
    }
    for (const QString &id : stored)
      if (!deleted.count(id) && !folders.count(id)) lostWhy << id + QStringLiteral(" never arrived");
    for (const QString &id : moved)
      if (!deleted.count(id) && !folders[id].count(QStringLiteral("agent"))) lostWhy << id + QStringLiteral(" not moved");
    for (const QString &id : deleted)
      if (anyFile.count(id)) doubledWhy << id + QStringLiteral(" still there after its deletion");
    for (const auto &[id, r] : SyncStateStore(statePath).load().records)
      if (r.dirty) lostWhy << id + QStringLiteral(" still pending");
    lost += !lostWhy.isEmpty();
    doubled += !doubledWhy.isEmpty();
    EXPECT_TRUE(lostWhy.isEmpty()) << "round " << round << " (" << point.name << "): " << lostWhy.join(", ").toStdString();
    EXPECT_TRUE(doubledWhy.isEmpty()) << "round " << round << " (" << point.name << "): " << doubledWhy.join(", ").toStdString();
  }
  qunsetenv("VANTRY_GITHUB_API_URL");

  std::printf("kills %d lost %d doubled %d unfinished %d\n", kills, lost, doubled, unfinished);
  for (const auto &[name, n] : reached) std::printf("reached %s: %d\n", name.toUtf8().constData(), n);
  // Every kill point was reached at least once.
  for (const KillPoint &p : kPoints)
    EXPECT_TRUE(reached.count(QString::fromLatin1(p.name)) || rounds < int(std::size(kPoints))) << p.name;
}

}  // namespace
