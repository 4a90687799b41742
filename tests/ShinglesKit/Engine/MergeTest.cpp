// The pull: one listing merged into the store without losing unpushed
// changes, vanished items removed outside the grace period, media of done
// items pruned; and the folder an item listed in several folders belongs in.
#include "EngineFixture.h"

#include "ShinglesKit/core/GitHubClientError.h"

using namespace engine_test;

namespace {

using F = ShingleFolder;
using Folders = std::set<ShingleFolder>;

Shingle withEntries(Shingle s, int n, const QString &prefix = QStringLiteral("2025-12-0")) {
  // The number ends the day: n = 2 gives 2025-12-01 and 2025-12-02. `n` must stay below 10, as the
  // tenth would read 2025-12-010. Another prefix gives entries that share no time with these.
  for (int i = 0; i < n; ++i) s.results.push_back(agentEntry(prefix + QString::number(i + 1) + QStringLiteral("T00:00:00Z")));
  return s;
}

TEST(FolderChoice, RulesInOrder) {
  Shingle plain = item(QStringLiteral("x"));
  Shingle promoted = plain;
  promoted.promotedBy = QStringLiteral("human");
  Shingle passed = plain;
  passed.results = {testEntry(QStringLiteral("2025-12-05T00:00:00Z"), TestVerdict::passed)};
  // Several rows would come out otherwise if the rules changed places. The promoted item goes to
  // agent though human stands earlier in the fixed order, and the passed one goes to done though
  // its current folder, agent, is listed.
  struct Case {
    const char *name;
    Shingle item;
    Folders found;
    std::optional<F> current;
    F expected;
  } cases[] = {
      {"one folder wins over a passed result", passed, {F::queue}, std::nullopt, F::queue},
      {"promoted item in agent", promoted, {F::human, F::agent}, std::nullopt, F::agent},
      {"latest result passed", passed, {F::agent, F::done}, F::agent, F::done},
      {"current not listed: first of done, human, agent, queue", plain, {F::agent, F::done}, F::human, F::done},
      {"current listed", plain, {F::agent, F::queue}, F::queue, F::queue},
      {"nothing listed: fallback", plain, {}, std::nullopt, F::human},
  };
  for (const Case &c : cases) EXPECT_EQ(SyncEngine::chooseFolder(c.item, c.found, c.current, F::human), c.expected) << c.name;

  Shingle tie = plain;  // equal times: the first entry in the list wins
  tie.results = {testEntry(QStringLiteral("2025-12-05T00:00:00Z"), TestVerdict::failed),
                 agentEntry(QStringLiteral("2025-12-05T00:00:00Z"))};
  // Both entries carry the same time, and the failed verdict, standing first, sends the item to
  // agent.
  EXPECT_EQ(SyncEngine::latestResultFolder(tie, {F::agent, F::human}), F::agent);
  Shingle acted = plain;
  acted.results = {agentEntry(QStringLiteral("2025-12-05T00:00:00Z"))};
  // An agent's entry points to neither agent nor done, so there is no answer and the choice falls
  // to the next rule.
  EXPECT_EQ(SyncEngine::latestResultFolder(acted, {F::agent, F::done}), std::nullopt);
  EXPECT_EQ(SyncEngine::latestResultFolder(acted, {F::human}), std::nullopt) << "fewer than two candidates";
}

class Merge : public EngineTest {};

TEST_F(Merge, ListedCopiesAgainstTheStore) {
  // Thirty seconds ago is within the grace period, in which a listing may still lag behind a push.
  const Date pushed30 = kStart.addingTimeInterval(-30);
  Shingle plain = item(QStringLiteral("i"));
  // `local` is the stored record, or none for a new item, and `entries` the copies listed. The
  // last three fields are what the merged record must show.
  struct Case {
    const char *name;
    std::optional<ShingleRecord> local;
    SyncEngine::Entries entries;
    F folder;
    bool dirty;
    int entriesAfter;
  };
  ShingleRecord rich = record(withEntries(plain, 3), F::human, {F::human});
  ShingleRecord pushedToAgent = record(plain, F::agent, {F::agent});
  pushedToAgent.pushedAt = pushed30;
  ShingleRecord dirtyLocal = record(plain, F::queue, {F::queue}, DirtyState::fresh(true, kStart));
  // What a listing carries for an item it could not load: the id with an error for a description.
  // Merging it as content would overwrite a good copy.
  Shingle placeholder = plain;
  placeholder.loadFailed = true;
  placeholder.description = QStringLiteral("⚠️ i — server 5xx");
  // Richness is the number of results. Three stored December entries beat two listed November
  // ones, so the folder stays human, but no times clash and the union holds 3 + 2 = 5. The dirty
  // row ends with 0 entries although the listed copy has 2, as unpushed work is not merged over.
  const Case cases[] = {
      {"new, one folder: clean there", std::nullopt, {{F::agent, plain}}, F::agent, false, 0},
      {"new, two folders: the first of done, human…, dirty", std::nullopt, {{F::human, plain}, {F::done, plain}}, F::done, true, 0},
      {"richer local copy keeps its folder; threads united",
       rich, {{F::agent, withEntries(plain, 2, QStringLiteral("2025-11-0"))}}, F::human, false, 5},
      {"richer listed copy moves it", record(plain, F::human, {F::human}), {{F::agent, withEntries(plain, 1)}}, F::agent, false, 1},
      {"just pushed, listed only elsewhere: re-filed", pushedToAgent, {{F::human, plain}}, F::human, false, 0},
      {"just pushed, listed in both: grace keeps it", pushedToAgent, {{F::human, plain}, {F::agent, plain}}, F::agent, false, 0},
      {"dirty local change wins", dirtyLocal, {{F::done, withEntries(plain, 2)}}, F::queue, true, 0},
      {"a placeholder listing tells nothing", rich, {{F::human, placeholder}}, F::human, false, 3},
  };
  for (const Case &c : cases) {
    ShingleRecords seed;
    if (c.local) seed[QStringLiteral("i")] = *c.local;
    // Rows without a local record pass an empty seed, which newEngine() does not write, so the
    // previous row's item and unsent changes would otherwise be loaded.
    forgetState();
    auto engine = newEngine(seed);
    engine->merge(QStringLiteral("i"), c.entries);
    const ShingleRecord &r = engine->records().at(QStringLiteral("i"));
    Folders listed;
    for (const auto &e : c.entries) listed.insert(e.first);
    EXPECT_EQ(r.folder, c.folder) << c.name;
    EXPECT_EQ(r.dirty.has_value(), c.dirty) << c.name;
    // remoteFolders follows the listing even where the content is left alone: the dirty record
    // stays in queue while its remote folders change from queue to done.
    EXPECT_EQ(r.remoteFolders, listed) << c.name;
    EXPECT_EQ(int(r.shingle.results.size()), c.entriesAfter) << c.name;
    EXPECT_FALSE(r.shingle.loadFailed) << c.name;
    // For unpushed changes the whole item must match, not just its folder and number of entries.
    if (c.local && c.local->dirty) {
      EXPECT_EQ(r.shingle, c.local->shingle) << c.name;
    }
  }
}

TEST_F(Merge, EquallyRichCopiesTakeTheFirstMet) {
  auto engine = newEngine();
  // Neither copy has results, so they are equally rich. The second has the later updatedAt, which
  // shows that the order of the entries decides and not the time.
  engine->merge(QStringLiteral("i"), {{F::human, item(QStringLiteral("i"), "2025-01-01T00:00:00Z", "first")},
                                      {F::agent, item(QStringLiteral("i"), "2025-09-01T00:00:00Z", "second")}});
  EXPECT_EQ(engine->records().at(QStringLiteral("i")).shingle.description, QStringLiteral("first"));
}

class Pull : public EngineTest {
 protected:
  // Makes a folder named by the item's id under the media root. hasMedia() looks for that folder,
  // so pruning has to remove it and not just the file inside.
  void makeMedia(const QString &id) {
    QDir().mkpath(mediaRoot() + u'/' + id);
    QFile f(mediaRoot() + u'/' + id + QStringLiteral("/a.png"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(png());
  }
  bool hasMedia(const QString &id) const { return QFileInfo::exists(mediaRoot() + u'/' + id); }
};

TEST_F(Pull, VanishedItemsGoOnlyWhenNothingProtectsThem) {
  // Only these two items are on the host. Every record seeded below is therefore missing from the
  // listing, and what differs is the reason to keep it.
  seedItem(F::human, item(QStringLiteral("listed")));
  seedItem(F::done, item(QStringLiteral("doneListed")));
  ShingleRecord recent = record(item(QStringLiteral("recent")), F::human, {F::human});
  // 30 seconds since the push keeps this item, while 200 seconds, for the next one, is past the
  // grace period.
  recent.pushedAt = kStart.addingTimeInterval(-30);
  ShingleRecord old = record(item(QStringLiteral("old")), F::human, {F::human});
  old.pushedAt = kStart.addingTimeInterval(-200);
  ShingleRecord tomb = record(item(QStringLiteral("tomb")), F::agent, {F::agent}, DirtyState::fresh(false, kStart));
  // A deletion not yet sent. Dropping the record because the item is not listed would lose the
  // deletion itself.
  tomb.deleted = true;
  // "never" has no push time and so no grace. "done1" stays through the first pull because done is
  // not listed then, and an absence from an unread folder proves nothing.
  const ShingleRecords seedRecords{
      {QStringLiteral("recent"), recent},
      {QStringLiteral("old"), old},
      {QStringLiteral("never"), record(item(QStringLiteral("never")), F::queue, {F::queue})},
      {QStringLiteral("dirty"), record(item(QStringLiteral("dirty")), F::agent, {F::agent}, DirtyState::fresh(true, kStart))},
      {QStringLiteral("tomb"), tomb},
      {QStringLiteral("done1"), record(item(QStringLiteral("done1")), F::done, {F::done})},
  };
  // Each record gets media, so a folder that is gone afterwards was removed by the pull.
  for (const auto &[id, r] : seedRecords) makeMedia(id);
  auto engine = newEngine(seedRecords);
  engine->isOnline = [] { return true; };
  const platform::Result<void> pulled = run(engine->pullFolders());
  ASSERT_TRUE(pulled) << pulled.error().description.toStdString();
  const ShingleRecords &after = engine->records();
  for (const char *kept : {"listed", "recent", "dirty", "tomb", "done1"}) EXPECT_TRUE(after.count(QString::fromLatin1(kept))) << kept;
  for (const char *gone : {"old", "never"}) {
    EXPECT_FALSE(after.count(QString::fromLatin1(gone))) << gone;
    EXPECT_FALSE(hasMedia(QString::fromLatin1(gone))) << gone;
  }
  EXPECT_FALSE(after.count(QStringLiteral("doneListed"))) << "done is listed only while asked for";
  EXPECT_FALSE(hasMedia(QStringLiteral("done1"))) << "a clean done item's media are pruned";
  EXPECT_TRUE(hasMedia(QStringLiteral("dirty")));
  // The counts come from the listing, not from the store: human is 1 although "recent" is kept
  // there too, and agent is 0 although "dirty" and "tomb" remain. Done has no entry at all, rather
  // than a zero, while it is not asked for.
  EXPECT_EQ(engine->rawCounts(), (std::map<F, int>{{F::human, 1}, {F::agent, 0}, {F::queue, 0}}));
  // The result must already be on disk when the pull returns.
  EXPECT_EQ(SyncStateStore(statePath()).load().records, after);

  // Now done is listed as well, so "doneListed" arrives and "done1", missing from a folder that
  // was read, counts as vanished.
  engine->includeDone = true;
  ASSERT_TRUE(run(engine->pullFolders()));
  EXPECT_TRUE(engine->records().count(QStringLiteral("doneListed")));
  EXPECT_FALSE(engine->records().count(QStringLiteral("done1")));
  EXPECT_EQ(engine->rawCounts().at(F::done), 1);
}

TEST_F(Pull, FailingListingChangesNothing) {
  seedItem(F::human, item(QStringLiteral("h1")));
  auto engine = newEngine();
  // A pull that works comes first, so there are records and counts for a failing one to damage.
  ASSERT_TRUE(run(engine->pullFolders()));
  const ShingleRecords before = engine->records();
  const auto counts = engine->rawCounts();
  host.scriptFailure("GET", QStringLiteral("git/trees/"), fake::CodeHostReply::error(502, QStringLiteral("Bad gateway")), 10);
  // Something new to find: without h2 a pull that got through would also leave the records and
  // counts unchanged, and the comparison would prove nothing.
  seed({{itemPath(F::human, QStringLiteral("h2")), item(QStringLiteral("h2")).encode()}});
  const platform::Result<void> pulled = run(engine->pullFolders());
  EXPECT_FALSE(pulled);
  EXPECT_EQ(engine->records(), before);
  EXPECT_EQ(engine->rawCounts(), counts);

  // The scripted failure must still hold here, since the message is compared with the error of the
  // direct pull.
  run(engine->syncNow());
  EXPECT_EQ(engine->lastError(), syncErrorMessage(pulled.error()));
  // Still empty although the first pull succeeded: pullFolders() alone does not set the time of
  // the last sync, and a failed syncNow() must not either.
  EXPECT_FALSE(engine->lastSyncedAt().has_value());
}

}  // namespace
