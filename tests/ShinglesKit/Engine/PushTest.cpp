// The push of one record against the fake code host: each state of the
// record and what reaches the repository, media first, the fallback after a
// failed move, failures that leave the record dirty with their sentence, a
// rate limit ending the pass, and changes made while a push awaits.
#include "EngineFixture.h"

#include "ShinglesKit/core/GitHubClientError.h"

using namespace engine_test;

namespace {

using F = ShingleFolder;
using Folders = std::set<ShingleFolder>;

// Drives one engine against the fake host and compares three places: the engine's records, the
// saved state file and the repository's contents. Most tests call pushRecord directly, which
// handles one record without a sync cycle around it.
class Push : public EngineTest {
 protected:
  std::shared_ptr<SyncEngine> engine;

  void SetUp() override {
    EngineTest::SetUp();
    // The repository starts with a file that is no item, so whatever a test finds under shingles
    // comes from its own seed or from a push.
    seed({{QStringLiteral("README.md"), "items below"}});
  }
  // An engine over `records` whose client has read the tree (as after a cycle's pull).
  void start(const ShingleRecords &records) {
    // The cast below holds as long as the configuration has no local checkout; with one, the
    // engine would have a LocalShinglesClient instead.
    engine = newEngine(records);
    auto warm = static_cast<GitHubShinglesClient &>(engine->remote()).warmTreeCache();
    QCoro::waitFor(std::move(warm));
    // Dropping the requests made for the tree leaves the log with those of the push alone, which
    // the counts in the tests rely on.
    host.clearLog();
  }
  platform::Result<void> push(const QString &id) { return run(engine->pushRecord(id)); }
  void writeMedia(const QString &id, const QString &name, const QByteArray &bytes = png()) {
    QDir().mkpath(mediaRoot() + u'/' + id);
    QFile f(mediaRoot() + u'/' + id + u'/' + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  // The record counts as queued at kStart. Media names given here are pending uploads; the files
  // themselves need writeMedia.
  DirtyState dirty(bool json, QStringList media = {}) {
    DirtyState d = DirtyState::fresh(json, kStart);
    d.mediaFilenames = std::move(media);
    return d;
  }
  // An absent file and one that does not decode both come back as nullopt, so a test that needs
  // the item must check for a value first.
  std::optional<Shingle> hostItem(F folder, const QString &id) {
    const std::optional<QByteArray> bytes = host.repository().readFile(itemPath(folder, id));
    if (!bytes) return std::nullopt;
    platform::Result<Shingle> s = Shingle::decode(*bytes);
    return s ? std::optional<Shingle>(*s) : std::nullopt;
  }
  // Counts requests, not successes: a write that gets a scripted failure is in the host's log as
  // well.
  int writesOf(const QString &pathPart) const {
    int n = 0;
    for (const auto &r : host.requests("PUT", QStringLiteral("contents/"))) n += r.route.contains(pathPart);
    return n;
  }
  // Throws when the id has no record. Fetch it again after starting another engine, and do not
  // hold on to it across a step that may remove the record.
  const ShingleRecord &rec(const QString &id) const { return engine->records().at(id); }
};

TEST_F(Push, NothingDirtyMakesNoRequest) {
  start({{QStringLiteral("c"), record(item(QStringLiteral("c")), F::human, {F::human})}});
  EXPECT_TRUE(push(QStringLiteral("c")));
  // An id without a record is a success too, as there is nothing to send for it.
  EXPECT_TRUE(push(QStringLiteral("nobody")));
  EXPECT_TRUE(host.log().empty());
}

TEST_F(Push, EachRecordStateReachesTheRepository) {
  const Shingle base = item(QStringLiteral("i"), "2025-12-01T10:00:00Z");
  Shingle remoteRicher = base;  // an agent's entry the local copy has not seen
  remoteRicher.results = {agentEntry(QStringLiteral("2025-12-02T00:00:00Z"))};
  // What the repository holds and what the record says, followed by what must be true after one
  // push. The record's folder and remoteFolders together pick the route: no remote folder means a
  // plain write, the same folder a merge in place, and any other remote folder is stale and has to
  // be emptied.
  struct Case {
    const char *name;
    std::map<QString, QByteArray> repo;
    ShingleRecord local;
    F folder;                 // where the item must be afterwards
    std::vector<F> goneFrom;  // folders that must hold nothing of it
    // The local item has no entries, so a 1 means that the repository's entry was merged in. In
    // the case with two stale folders that entry lies in human while the item goes to agent, so
    // copies in stale folders have to be read for the merge too.
    int entries;              // thread entries of the written copy
    // False for a record whose json is not marked as changed; the push must then neither write
    // shingle.json nor fetch it from the human folder.
    bool jsonWritten;
  };
  const QString media = QStringLiteral("/i/shot.png");
  const Case cases[] = {
      {"new item", {}, record(base, F::queue, {}, dirty(true)), F::queue, {}, 0, true},
      {"edit in place merges the repository's copy",
       {{itemPath(F::human, "i"), remoteRicher.encode()}},
       record(base, F::human, {F::human}, dirty(true)), F::human, {}, 1, true},
      {"moved once: the atomic move",
       {{itemPath(F::human, "i"), base.encode()}, {"shingles/human" + media, png()}},
       record(base, F::agent, {F::human}, dirty(true)), F::agent, {F::human}, 0, true},
      {"two stale folders: copy, write, delete both",
       {{itemPath(F::human, "i"), remoteRicher.encode()}, {"shingles/human" + media, png()},
        {itemPath(F::done, "i"), base.encode()}, {"shingles/done/i/clip.m4a", "audio"}},
       record(base, F::agent, {F::human, F::done}, dirty(true)), F::agent, {F::human, F::done}, 1, true},
      {"json unchanged, stale folder: media copied, stale deleted",
       {{itemPath(F::human, "i"), base.encode()}, {"shingles/human" + media, png()}},
       record(base, F::agent, {F::human}, dirty(false)), F::agent, {F::human}, 0, false},
      {"target folder among the remote ones: only the other is stale",
       {{itemPath(F::human, "i"), base.encode()}, {itemPath(F::agent, "i"), base.encode()}},
       record(base, F::agent, {F::human, F::agent}, dirty(true)), F::agent, {F::human}, 0, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A path paired with nullopt is removed by the commit. Without this, files of the previous
    // case could satisfy the checks of the next.
    host.repository().commit({{QStringLiteral("shingles"), std::nullopt}}, QStringLiteral("Clear"));
    if (!c.repo.empty()) seed(c.repo);
    forgetState();
    start({{QStringLiteral("i"), c.local}});
    ASSERT_TRUE(push(QStringLiteral("i")));
    const ShingleRecord &r = rec(QStringLiteral("i"));
    EXPECT_FALSE(r.dirty.has_value());
    // After a full push just the target folder is left, whatever was listed before. A stale folder
    // still listed here would be cleared again on the next push.
    EXPECT_EQ(r.remoteFolders, Folders{c.folder});
    EXPECT_EQ(r.pushedAt, kStart);
    // The merged entries must be in the engine's own record as well, not just in the written file.
    EXPECT_EQ(int(r.shingle.results.size()), c.entries);
    if (c.jsonWritten) {
      const std::optional<Shingle> written = hostItem(c.folder, QStringLiteral("i"));
      ASSERT_TRUE(written.has_value());
      EXPECT_EQ(int(written->results.size()), c.entries);
    } else {
      EXPECT_EQ(writesOf(QStringLiteral("shingle.json")), 0);
      EXPECT_EQ(host.count("GET", QStringLiteral("contents/shingles/human/i/shingle.json")), 0);
    }
    for (const auto &[path, bytes] : c.repo) {
      // What passes this filter is the item's seeded media. Each file must be found under the
      // target folder by its own name, for instance clip.m4a, seeded in done and expected in
      // agent.
      if (!path.contains(QStringLiteral("/i/")) || path.endsWith(QStringLiteral("shingle.json"))) continue;
      EXPECT_TRUE(hostHas(c.folder, QStringLiteral("i"), path.section(u'/', -1))) << path.toStdString();
    }
    // Looks for the folder itself instead of shingle.json, so a leftover media file also fails the
    // check.
    for (F gone : c.goneFrom) EXPECT_FALSE(host.repository().entryAt({}, QStringLiteral("shingles/") + rawValue(gone) + "/i")) << rawValue(gone).toStdString();
  }
}

TEST_F(Push, FailedMoveFallsBackToCopyWriteAndDelete) {
  const Shingle base = item(QStringLiteral("m"));
  seed({{itemPath(F::human, "m"), base.encode()}, {"shingles/human/m/shot.png", png()}});
  start({{QStringLiteral("m"), record(base, F::agent, {F::human}, dirty(true))}});
  // The move ends by pointing the branch at its new commit. Refusing that step keeps the move from
  // taking effect, while the contents routes used by the fallback still work.
  host.scriptFailure("PATCH", QStringLiteral("git/refs/"), fake::CodeHostReply::error(500, QStringLiteral("Server Error")), 5);
  ASSERT_TRUE(push(QStringLiteral("m")));
  EXPECT_TRUE(hostHas(F::agent, QStringLiteral("m")));
  EXPECT_TRUE(hostHas(F::agent, QStringLiteral("m"), QStringLiteral("shot.png")));
  EXPECT_FALSE(hostHas(F::human, QStringLiteral("m")));
  EXPECT_FALSE(hostHas(F::human, QStringLiteral("m"), QStringLiteral("shot.png")));
  // The write through the contents route is the mark of the fallback.
  EXPECT_EQ(host.count("PUT", QStringLiteral("contents/shingles/agent/m/shingle.json")), 1);
  // One request for shingle.json and one for shot.png, since the contents route deletes a single
  // file at a time.
  EXPECT_EQ(host.count("DELETE", QStringLiteral("contents/shingles/human/m/")), 2);
  EXPECT_EQ(rec(QStringLiteral("m")).remoteFolders, Folders{F::agent});
}

TEST_F(Push, DeletionAsksEveryFolderAgainUntilAllAreDone) {
  const Shingle base = item(QStringLiteral("d"));
  seed({{itemPath(F::human, "d"), base.encode()}, {itemPath(F::agent, "d"), base.encode()}});
  // The record's own folder, done, holds nothing in the repository. What has to be cleared is
  // given by remoteFolders, and the pending late.png must not be sent.
  ShingleRecord tomb = record(base, F::done, {F::human, F::agent}, dirty(false, {QStringLiteral("late.png")}));
  tomb.deleted = true;
  start({{QStringLiteral("d"), tomb}});
  writeMedia(QStringLiteral("d"), QStringLiteral("late.png"));
  // Just the human folder refuses, so one of the two deletions cannot complete.
  host.scriptFailure("DELETE", QStringLiteral("contents/shingles/human/"), fake::CodeHostReply::error(500, QStringLiteral("Server Error")), 5);
  EXPECT_FALSE(push(QStringLiteral("d")));
  // The record has to outlive a partial deletion, because it is what remembers that a copy is left
  // in human.
  EXPECT_TRUE(rec(QStringLiteral("d")).deleted);
  EXPECT_TRUE(rec(QStringLiteral("d")).dirty.has_value());
  host.clearScriptedFailures();
  // Both folders are asked once more. A folder that is already empty by now must count as done, or
  // the record could never go away.
  ASSERT_TRUE(push(QStringLiteral("d")));
  EXPECT_FALSE(engine->records().count(QStringLiteral("d")));
  // The item's local media folder goes together with the record.
  EXPECT_FALSE(QFileInfo::exists(mediaRoot() + QStringLiteral("/d")));
  EXPECT_FALSE(hostHas(F::human, QStringLiteral("d")));
  EXPECT_FALSE(hostHas(F::agent, QStringLiteral("d")));
  EXPECT_EQ(writesOf(QStringLiteral("late.png")), 0) << "no upload for a deleted item";
}

TEST_F(Push, MediaGoFirstAndFailedOnesStayPending) {
  const Shingle base = item(QStringLiteral("n"));
  // The first three names get a file on disk; gone.png does not.
  start({{QStringLiteral("n"), record(base, F::queue, {}, dirty(true, {"one.png", "two.png", "three.png", "gone.png"}))}});
  for (const char *name : {"one.png", "two.png", "three.png"}) writeMedia(QStringLiteral("n"), QString::fromLatin1(name));
  host.scriptFailure("PUT", QStringLiteral("contents/shingles/queue/n/two.png"), fake::CodeHostReply::error(500, QStringLiteral("Server Error")), 5);
  EXPECT_FALSE(push(QStringLiteral("n")));
  // Uploads follow the list and stop at the first failure. Here one.png succeeds and is taken off,
  // two.png is refused, and three.png and gone.png are not reached, so even the name without a
  // file is still listed.
  EXPECT_EQ(rec(QStringLiteral("n")).dirty->mediaFilenames, QStringList({"two.png", "three.png", "gone.png"}));
  // Read from the file, not from the engine: a process that ends between two uploads must not send
  // one.png again.
  EXPECT_EQ(SyncStateStore(statePath()).load().records.at(QStringLiteral("n")).dirty->mediaFilenames,
            QStringList({"two.png", "three.png", "gone.png"}))
      << "an upload is saved as done at once";
  EXPECT_FALSE(hostHas(F::queue, QStringLiteral("n"))) << "the item waits for its media";
  host.clearScriptedFailures();
  ASSERT_TRUE(push(QStringLiteral("n")));
  // The log covers both pushes, so a count of 1 shows that the second push did not repeat the
  // finished upload.
  EXPECT_EQ(writesOf(QStringLiteral("one.png")), 1);
  for (const char *name : {"one.png", "two.png", "three.png", "shingle.json"})
    EXPECT_TRUE(hostHas(F::queue, QStringLiteral("n"), QString::fromLatin1(name))) << name;
  EXPECT_EQ(writesOf(QStringLiteral("gone.png")), 0) << "a file missing on disk is dropped without a request";
  EXPECT_FALSE(rec(QStringLiteral("n")).dirty.has_value());
}

TEST_F(Push, FailuresLeaveTheRecordDirtyWithTheirSentence) {
  struct Case {
    const char *name;
    fake::CodeHostReply reply;
    QString sentence;
  };
  // The host's wording is replaced by a fixed text for 401 and 403, and passed on for 404 and 422.
  // A dropped connection has no status, so its sentence names the network instead.
  const Case cases[] = {
      {"401", fake::CodeHostReply::error(401, QStringLiteral("Bad credentials")), QStringLiteral("GitHub API error 401: Access denied.")},
      {"403", fake::CodeHostReply::error(403, QStringLiteral("Resource not accessible by personal access token")),
       QStringLiteral("GitHub API error 403: Access denied.")},
      {"404", fake::CodeHostReply::error(404, QStringLiteral("Not Found")), QStringLiteral("GitHub API error 404: Not Found")},
      {"422", fake::CodeHostReply::error(422, QStringLiteral("Invalid request")), QStringLiteral("GitHub API error 422: Invalid request")},
      {"dropped", fake::CodeHostReply::dropped(), QStringLiteral("Network error: Connection closed")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    forgetState();
    start({{QStringLiteral("f"), record(item(QStringLiteral("f")), F::queue, {}, dirty(true))}});
    // The failure scripted for the previous case may have replies left, which would otherwise
    // answer this one.
    host.clearScriptedFailures();
    host.scriptFailure("PUT", QStringLiteral("contents/"), c.reply, fake::FakeCodeHost::kDropTimes);
    run(engine->syncNow());
    const ShingleRecord &r = rec(QStringLiteral("f"));
    ASSERT_TRUE(r.dirty.has_value());
    EXPECT_EQ(r.dirty->attempts, 1);
    EXPECT_EQ(r.dirty->lastAttemptAt, kStart);
    EXPECT_EQ(r.dirty->lastError, c.sentence);
    EXPECT_FALSE(engine->lastError().has_value()) << "a push failure is the record's, not the engine's";
    // The listing went well, yet a cycle with a failed push does not count as a finished sync.
    EXPECT_FALSE(engine->lastSyncedAt().has_value());
    // The attempt is in the state file too, so the back-off can go on from it after a restart.
    EXPECT_EQ(SyncStateStore(statePath()).load().records.at(QStringLiteral("f")).dirty->attempts, 1);
  }
}

TEST_F(Push, OldestFirstAndARateLimitEndsThePass) {
  ShingleRecords records;
  // Queued in this order, which is not the order of their ids.
  const QStringList order{QStringLiteral("zulu"), QStringLiteral("alpha"), QStringLiteral("mike")};
  for (int i = 0; i < 3; ++i) {
    // The records are queued 600, 540 and 480 seconds before kStart, which makes zulu the oldest
    // although its id sorts last.
    DirtyState d = DirtyState::fresh(true, kStart.addingTimeInterval(-600 + 60 * i));
    records[order[i]] = record(item(order[i]), F::queue, {}, d);
  }
  start(records);
  run(engine->syncNow());
  QStringList written;
  // The id is the fourth part of the route: in contents/shingles/queue/zulu/shingle.json, part 3
  // counted from zero is zulu.
  for (const auto &r : host.requests("PUT", QStringLiteral("contents/shingles/queue/"))) written << r.route.section(u'/', 3, 3);
  EXPECT_EQ(written, order);

  // Again, with the first write refused for the rate limit.
  forgetState();
  host.repository().commit({{QStringLiteral("shingles"), std::nullopt}}, QStringLiteral("Clear"));
  start(records);
  const Date reset = kStart.addingTimeInterval(300);
  host.setRateBudget(5000, 0, reset);  // the first write is refused
  // Runs the push pass alone. A full cycle would list the repository first and stop there, as the
  // budget is already spent.
  const SyncEngine::PushOutcome outcome = run(engine->pushDue());
  // The outcome counts the refused record as failed even though its own attempts stay at 0, and
  // retryAt tells the caller when it makes sense to come back.
  EXPECT_EQ(outcome.failed, 1);
  EXPECT_EQ(outcome.confirmed, 0);
  EXPECT_EQ(outcome.retryAt, reset);
  EXPECT_EQ(host.count("PUT", QStringLiteral("contents/")), 0) << "the client knows the budget is spent";
  for (const auto &r : host.log()) EXPECT_FALSE(r.route.contains(QStringLiteral("/alpha/")) || r.route.contains(QStringLiteral("/mike/"))) << "the others are not tried";
  const DirtyState &first = *rec(QStringLiteral("zulu")).dirty;
  EXPECT_EQ(first.attempts, 0) << "a rate limit is no failed attempt";
  EXPECT_EQ(first.lastAttemptAt, kStart);
  EXPECT_EQ(first.lastError, GitHubClientError::rateLimited(reset).description());
  // A record with no lastAttemptAt was never started, which shows that the pass ended at zulu.
  EXPECT_FALSE(rec(QStringLiteral("alpha")).dirty->lastAttemptAt.has_value());
  EXPECT_TRUE(rec(QStringLiteral("zulu")).dirty->isDue(kStart)) << "due again at once: no back-off for a rate limit";
  // One second past the reset at 300, so the client may send again.
  platform::Clock::advance(301);
  run(engine->syncNow());
  EXPECT_TRUE(engine->pendingIds().empty());
}

TEST_F(Push, ChangesMadeWhileAPushAwaitsStayPending) {
  start({{QStringLiteral("w"), record(item(QStringLiteral("w"), "2025-12-01T10:00:00Z", "first words"), F::queue, {}, dirty(true))},
         {QStringLiteral("x"), record(item(QStringLiteral("x")), F::queue, {}, dirty(true))}});
  engine->isOnline = [] { return true; };
  // The last field holds the reply back. The write itself still goes through, so there is a
  // stretch in which the host has the request and the engine is still waiting.
  host.scriptFailure("PUT", QStringLiteral("contents/shingles/queue/w/"), fake::CodeHostReply{0, {}, {}, 400});
  host.scriptFailure("PUT", QStringLiteral("contents/shingles/queue/x/"), fake::CodeHostReply{0, {}, {}, 400});
  QCoro::Task<platform::Result<void>> pushingW = engine->pushRecord(QStringLiteral("w"));
  // The change below has to come after the push took its copy of the item. Waiting for the request
  // to arrive makes that certain.
  ASSERT_TRUE(host.waitForRequests("PUT", QStringLiteral("contents/shingles/queue/w/"), 1));
  ASSERT_TRUE(engine->apply(SyncChange::upsert(item(QStringLiteral("w"), "2025-12-01T10:05:00Z", "second words"), F::queue,
                                               {{png(), QStringLiteral("later.png")}})));
  ASSERT_TRUE(run(std::move(pushingW)));
  // The finished push sent the first words. Clearing the dirty state at this point would lose the
  // second words and later.png, so a push may confirm no more than the version it sent.
  ASSERT_TRUE(rec(QStringLiteral("w")).dirty.has_value()) << "the newer version is still to be sent";
  EXPECT_EQ(rec(QStringLiteral("w")).dirty->mediaFilenames, QStringList{"later.png"});
  // The older copy did reach queue, and the record has to know it even though it is still dirty.
  EXPECT_EQ(rec(QStringLiteral("w")).remoteFolders, Folders{F::queue});
  EXPECT_EQ(rec(QStringLiteral("w")).shingle.description, QStringLiteral("second words"));

  QCoro::Task<platform::Result<void>> pushingX = engine->pushRecord(QStringLiteral("x"));
  ASSERT_TRUE(host.waitForRequests("PUT", QStringLiteral("contents/shingles/queue/x/"), 1));
  ASSERT_TRUE(engine->apply(SyncChange::remove(QStringLiteral("x"))));  // never listed: gone locally at once
  // The push completes after the record has gone and finds that it has just created a file nobody
  // wants.
  ASSERT_TRUE(run(std::move(pushingX)));
  ASSERT_TRUE(engine->records().count(QStringLiteral("x"))) << "the written copy must still be deleted";
  // The record therefore comes back as a deleted one, which the next cycle uses to remove the copy
  // in queue.
  EXPECT_TRUE(rec(QStringLiteral("x")).deleted);

  run(engine->syncNow());
  EXPECT_TRUE(engine->pendingIds().empty());
  // The cycle sends the newer text of w and its media, and takes x out of both the repository and
  // the records.
  EXPECT_EQ(hostItem(F::queue, QStringLiteral("w"))->description, QStringLiteral("second words"));
  EXPECT_TRUE(hostHas(F::queue, QStringLiteral("w"), QStringLiteral("later.png")));
  EXPECT_FALSE(hostHas(F::queue, QStringLiteral("x")));
  EXPECT_FALSE(engine->records().count(QStringLiteral("x")));
}

// A host that takes writes in a trickle holds a sync up one deadline, not one
// per write: the push pass's requests share it, the records whose turn comes
// after it are not tried and stay pending as they were, and a second sync
// asked for meanwhile runs right after the first, under a deadline of its own.
TEST_F(Push, TricklingWritesShareThePassesOneDeadline) {
  ShingleRecords records;
  QStringList order;
  for (int i = 0; i < 6; ++i) {
    order << QStringLiteral("t%1").arg(i);
    // From t0, queued 600 seconds before kStart, to t5, queued 300 seconds before, so the index is
    // also the order of the pushes.
    records[order.back()] = record(item(order.back()), F::queue, {}, DirtyState::fresh(true, kStart.addingTimeInterval(-600 + 60 * i)));
  }
  start(records);
  engine->isOnline = [] { return true; };
  // Short enough to keep the test quick. Were the deadline counted per request, each record in
  // turn could hold up the pass for this long.
  static_cast<GitHubShinglesClient &>(engine->remote()).requestDeadlineMs = 2500;
  // Twelve replies are enough for six writes in two passes, so a pass that wrongly went on to the
  // next record would meet a slow reply there too.
  host.scriptFailure("PUT", QStringLiteral("contents/shingles/queue/"),
                     fake::CodeHostReply::trickled(QByteArray(4096, ' ') + "{}", 100), 12);
  QCoro::Task<> first = engine->syncNow();
  ASSERT_TRUE(host.waitForRequests("PUT", QStringLiteral("contents/shingles/queue/"), 1));
  QCoro::Task<> second = engine->syncNow();  // asked while the first is held up
  run(std::move(second));
  run(std::move(first));
  EXPECT_FALSE(engine->isRunning());
  EXPECT_EQ(pulls(), 2) << "the second sync ran after the first";
  // One write per pass: the oldest record in the first, the next in the second
  // (the oldest waits its back-off).
  QStringList written;
  for (const auto &r : host.requests("PUT", QStringLiteral("contents/shingles/queue/"))) written << r.route.section(u'/', 3, 3);
  EXPECT_EQ(written, (QStringList{order[0], order[1]}));
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(order[i].toStdString());
    ASSERT_TRUE(rec(order[i]).dirty.has_value()) << "nothing is lost";
    const DirtyState &d = *rec(order[i]).dirty;
    // t0 used up the deadline of the first pass and t1 that of the second, hence one failed
    // attempt each. The other four never had their turn.
    if (i < 2) {
      EXPECT_EQ(d.attempts, 1);
      ASSERT_TRUE(d.lastError.has_value());
      EXPECT_TRUE(d.lastError->contains(QLatin1String("timed out"))) << d.lastError->toStdString();
    } else {
      EXPECT_EQ(d.attempts, 0) << "not tried, so no failed attempt";
      EXPECT_FALSE(d.lastAttemptAt.has_value());
    }
  }
  // Taken from the state file, so all six would still be pending after a restart.
  EXPECT_EQ(SyncStateStore(statePath()).loadPending().size(), 6u);
  EXPECT_FALSE(engine->lastSyncedAt().has_value()) << "a pass cut short is no finished sync";

  // The host answers again: the retry a few seconds on pushes every record.
  host.clearScriptedFailures();
  // Long enough for the back-off of t0 and t1 after their single failure; the other four are due
  // without any wait.
  advance(31);
  ASSERT_TRUE(settle(*engine));
  EXPECT_TRUE(engine->pendingIds().empty());
  for (const QString &id : order) EXPECT_TRUE(hostHas(F::queue, id)) << id.toStdString();
}

}  // namespace
