// The one-time import of the older layout, on fixture folders: the old state
// file moved into place, or cached listings and outbox entries rebuilt into
// records, media moved per item, the legacy folders removed once the new
// file is written.
#include "EngineFixture.h"

#include "ShinglesKit/core/SyncMigration.h"

#include "platform/core/DocumentStore.h"

#include <QJsonArray>

using namespace engine_test;

namespace {

using F = ShingleFolder;

// Gives each test its own legacy tree and a store path in a separate folder, both inside the
// fixture's directory. The Outbox, the cache and the old state file all sit below base(), so a
// test can create one of them and leave the others absent.
class Migration : public EngineTest {
 protected:
  QString base() const { return dir.filePath(QStringLiteral("legacy")); }
  QString outbox() const { return base() + QStringLiteral("/Outbox"); }
  QString cache() const { return base() + QStringLiteral("/Cache/shingles"); }
  QString store() const { return dir.filePath(QStringLiteral("new/shingles-state-x.json")); }

  // The assertions here end this helper, not the test that called it. Missing parent folders are
  // created first, so a test may write straight to a deep path.
  void write(const QString &path, const QByteArray &bytes) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  // One file per folder, named after the folder's raw value and holding a plain array of items,
  // for example human.json.
  void writeCache(F folder, const std::vector<Shingle> &items) {
    QJsonArray a;
    for (const Shingle &s : items) a.append(s.toJson());
    write(cache() + u'/' + rawValue(folder) + QStringLiteral(".json"), QJsonDocument(a).toJson());
  }
  // The attempts count is fixed at 2, a value that a newly made dirty state would not have, so a
  // test can tell that the count was carried over from the entry.
  static QJsonObject entry(const QString &id, const QJsonObject &op, const QString &queuedAt, QStringList media = {}) {
    return {{"id", id}, {"operation", op}, {"mediaFilenames", QJsonArray::fromStringList(media)},
            {"queuedAt", queuedAt}, {"attempts", 2}};
  }
  // The operation is an object whose single key names the case and whose value is that case's
  // payload.
  static QJsonObject op(const char *kind, QJsonObject payload) { return {{QLatin1String(kind), payload}}; }
  static QJsonObject itemPayload(const Shingle &s, F folder) { return {{"shingle", s.toJson()}, {"folder", rawValue(folder)}}; }
  void writeEntry(const QString &name, const QJsonObject &e) { write(outbox() + u'/' + name, QJsonDocument(e).toJson()); }

  // The result is read back from disk after the migration, so it shows what was saved. Each call
  // makes a new store object, and a second call meets whatever the first one left behind.
  ShingleRecords migrate(const QString &storePath = {}) {
    const SyncStateStore s(storePath.isEmpty() ? store() : storePath);
    SyncMigration::migrateIfNeeded(s, mediaRoot(), base());
    return s.load().records;
  }
};

TEST_F(Migration, ExistingStateFileStopsEverything) {
  // The file holds no records at all. Its presence alone must stop the import, whatever it
  // contains.
  write(store(), SyncStateCoding::encodeFile(ShingleRecords{}));
  write(outbox() + QStringLiteral("/a.json"), "{}");
  writeCache(F::agent, {item(QStringLiteral("a"))});
  migrate();
  EXPECT_TRUE(QFileInfo::exists(outbox()));
  EXPECT_TRUE(QFileInfo::exists(cache()));
}

TEST_F(Migration, OldStateFileIsMovedAndNothingElseRead) {
  const QByteArray old = SyncStateCoding::encodeFile({{QStringLiteral("o"), record(item(QStringLiteral("o")), F::human, {F::human})}});
  write(base() + QStringLiteral("/shingles-state.json"), old);
  // This item would make a second record if the cache were read, so the size of 1 below covers
  // that too.
  writeCache(F::agent, {item(QStringLiteral("a"))});
  const ShingleRecords records = migrate();
  EXPECT_EQ(records.size(), 1u);
  EXPECT_TRUE(records.count(QStringLiteral("o")));
  EXPECT_FALSE(QFileInfo::exists(base() + QStringLiteral("/shingles-state.json")));
  EXPECT_TRUE(QFileInfo::exists(cache())) << "left on disk, never read";
}

TEST_F(Migration, NothingLegacyWritesNothingAndAnEmptyOutboxWritesAnEmptyFile) {
  migrate();
  EXPECT_FALSE(QFileInfo::exists(store()));
  // An Outbox folder counts as an old layout even when it is empty. The second call gets this far
  // because the first wrote no state file, and an existing one would have stopped it.
  ASSERT_TRUE(QDir().mkpath(outbox()));
  EXPECT_TRUE(migrate().empty());
  EXPECT_EQ(readJsonFile(store()).value("version").toInt(), 1);
  EXPECT_FALSE(QFileInfo::exists(outbox()));
}

TEST_F(Migration, StoreAtTheOldNameImportsTheFolders) {
  writeCache(F::human, {item(QStringLiteral("h"))});
  // The store's own path is here the path the old state file would have. No file is there yet, so
  // there is nothing to move and the import has to go on to the folders.
  const ShingleRecords records = migrate(base() + QStringLiteral("/shingles-state.json"));
  EXPECT_TRUE(records.count(QStringLiteral("h")));
}

TEST_F(Migration, CachedListingsAndOutboxEntriesBecomeRecords) {
  Shingle both = item(QStringLiteral("both"));
  writeCache(F::agent, {both, item(QStringLiteral("moved"))});
  writeCache(F::done, {both});
  write(cache() + QStringLiteral("/queue.json"), R"([{"id": "q1"}, 7])");  // one bad item: the whole file counts for nothing

  Shingle created = item(QStringLiteral("made"), "2025-01-01T00:00:00Z", "first words");
  Shingle updated = item(QStringLiteral("made"), "2025-01-02T00:00:00Z", "second words");
  // Media files in the Outbox are named by entry id, two underscores and the file name, so a.png
  // of entry e1 lies in e1__a.png.
  writeEntry("1.json", entry("e1", op("create", itemPayload(created, F::queue)), "2025-01-01T00:00:00Z",
                             {"a.png", "../../escape.png"}));
  write(outbox() + QStringLiteral("/media/e1__a.png"), png());
  // What "e1__" + "../../escape.png" would reach from the media folder.
  ASSERT_TRUE(QDir().mkpath(outbox() + QStringLiteral("/media/e1__..")));
  // With a source file really present, its absence from the targets checked below shows that the
  // name was not followed, and not merely that there was nothing to move.
  write(outbox() + QStringLiteral("/media/escape.png"), png());
  // Queued a day after the create of the same item, so its text and its folder, human, must win
  // over the first words in queue.
  writeEntry("2.json", entry("e2", op("update", itemPayload(updated, F::human)), "2025-01-02T00:00:00Z"));
  writeEntry("3.json", entry("e3", op("move", {{"id", "moved"}, {"from", "agent"}, {"to", "human"}}), "2025-01-03T00:00:00Z"));
  // This id is in no cached listing and no earlier entry. A move carries no item data, so no
  // record can come from it.
  writeEntry("4.json", entry("e4", op("move", {{"id", "nobody"}, {"from", "agent"}, {"to", "human"}}), "2025-01-03T00:00:00Z"));
  // Unlike a move, a cleanup of an unknown id does leave a record: a deleted one that remembers
  // the folder to be cleared.
  writeEntry("5.json", entry("e5", op("cleanup", {{"id", "ghost"}, {"folder", "done"}}), "2025-01-04T00:00:00Z"));
  writeEntry("6.json", entry("e6", op("cleanup", {{"id", "both"}, {"folder", "done"}}), "2025-01-05T00:00:00Z"));
  // An update queued after the cleanup of the same item. It sets the folder to human and marks the
  // json as changed, but the record must stay deleted.
  writeEntry("7.json", entry("e7", op("update", itemPayload(both, F::human)), "2025-01-06T00:00:00Z"));
  // Two known cases in one operation make the entry invalid. Were either applied, the record of
  // moved would not end as expected below.
  QJsonObject twoKeys = op("move", {{"id", "moved"}, {"from", "agent"}, {"to", "done"}});
  twoKeys.insert("cleanup", QJsonObject{{"id", "moved"}, {"folder", "agent"}});
  writeEntry("8.json", entry("e8", twoKeys, "2025-01-07T00:00:00Z"));
  // A key that names no case does not count towards the number of cases, so this entry still holds
  // exactly one and the move to queue applies.
  QJsonObject extraKey = op("move", {{"id", "moved"}, {"from", "human"}, {"to", "queue"}});
  extraKey.insert("note", "ignored");
  writeEntry("9.json", entry("e9", extraKey, "2025-01-08T00:00:00Z"));
  // Queued last of all. The time expected for moved is still that of 8 January, so an entry with
  // the upper-case extension must leave no trace.
  writeEntry("10.JSON", entry("e10", op("cleanup", {{"id", "moved"}, {"folder", "queue"}}), "2025-01-09T00:00:00Z"));

  const ShingleRecords r = migrate();
  // The ids q1 and nobody must be absent: the first stands in the spoiled queue listing, the
  // second in a move without an item.
  ASSERT_EQ(r.size(), 4u) << "both, moved, made, ghost";

  const ShingleRecord &b = r.at(QStringLiteral("both"));  // cached in agent then done; cleanup of done; update later
  EXPECT_TRUE(b.deleted);
  EXPECT_EQ(b.folder, F::human);
  EXPECT_TRUE(b.dirty->json);
  EXPECT_EQ(b.dirty->attempts, 2);

  const ShingleRecord &m = r.at(QStringLiteral("moved"));  // agent → human, then (extra key ignored) human → queue
  EXPECT_EQ(m.folder, F::queue);
  // The cache put the item in agent, and the moves left agent and then human. Both may still hold
  // a copy, so both are kept; queue is the target and is not among them.
  EXPECT_EQ(m.remoteFolders, (std::set<F>{F::agent, F::human}));
  EXPECT_EQ(m.dirty->queuedAt, *SyncStateCoding::parseDate(QStringLiteral("2025-01-08T00:00:00Z")));

  const ShingleRecord &made = r.at(QStringLiteral("made"));
  EXPECT_EQ(made.shingle.description, QStringLiteral("second words"));
  EXPECT_EQ(made.folder, F::human);
  EXPECT_TRUE(made.dirty->mediaFilenames.isEmpty());
  // No cached listing, move or cleanup ever placed this item in a folder, so there is no remote
  // copy to look for.
  EXPECT_TRUE(made.remoteFolders.empty());
  EXPECT_TRUE(QFileInfo::exists(mediaRoot() + QStringLiteral("/made/a.png")));
  // The name with the parent steps must put no file beside the legacy folder, nor directly in the
  // media root.
  EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("escape.png"))));
  EXPECT_FALSE(QFileInfo::exists(mediaRoot() + QStringLiteral("/escape.png")));

  const ShingleRecord &ghost = r.at(QStringLiteral("ghost"));
  EXPECT_TRUE(ghost.deleted);
  EXPECT_EQ(ghost.folder, F::done);
  EXPECT_EQ(ghost.remoteFolders, std::set<F>{F::done});
  // A deletion has no item json to send, so this flag stays off.
  EXPECT_FALSE(ghost.dirty->json);

  EXPECT_FALSE(QFileInfo::exists(outbox()));
  EXPECT_FALSE(QFileInfo::exists(cache()));
}

TEST_F(Migration, EqualTimesKeepListingOrderAndExistingMediaStayBehind) {
  // Both entries carry the same queuedAt, so the file names decide: a.json is applied before
  // b.json and the text from b stands at the end. For the media the first one wins instead, since
  // shot.png is already in place when the second entry's file comes up.
  writeEntry("a.json", entry("e1", op("create", itemPayload(item("s", "2025-01-01T00:00:00Z", "from a"), F::queue)),
                             "2025-01-01T00:00:00Z", {"shot.png"}));
  writeEntry("b.json", entry("e2", op("update", itemPayload(item("s", "2025-01-01T00:00:00Z", "from b"), F::agent)),
                             "2025-01-01T00:00:00Z", {"shot.png"}));
  write(outbox() + QStringLiteral("/media/e1__shot.png"), png("first"));
  write(outbox() + QStringLiteral("/media/e2__shot.png"), png("second"));
  const ShingleRecords r = migrate();
  EXPECT_EQ(r.at(QStringLiteral("s")).shingle.description, QStringLiteral("from b"));
  QFile kept(mediaRoot() + QStringLiteral("/s/shot.png"));
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), png("first")) << "a destination already present is left alone";
}

TEST_F(Migration, LegacyFoldersStayWhenTheStateFileCannotBeWritten) {
  writeCache(F::human, {item(QStringLiteral("h"))});
  // A plain file in the place of the parent folder makes the write fail without relying on file
  // permissions.
  write(dir.filePath(QStringLiteral("blocker")), "a file where a folder should be");
  migrate(dir.filePath(QStringLiteral("blocker/shingles-state-x.json")));
  // The cached listing is then still the one copy of the item, so it has to survive a failed
  // write.
  EXPECT_TRUE(QFileInfo::exists(cache() + QStringLiteral("/human.json")));
}

TEST(LegacyEntryDecoding, OperationMustNameExactlyOneCase) {
  // Every other field is valid, so the error can come from nothing but the operation, whose one
  // key names no known case. The opposite, two cases at once, is entry e8 in the import test.
  const QJsonObject none{{"id", "e"}, {"operation", QJsonObject{{"note", 1}}}, {"mediaFilenames", QJsonArray()},
                         {"queuedAt", "2025-01-01T00:00:00Z"}, {"attempts", 0}};
  const platform::Result<SyncMigration::LegacyEntry> e = SyncMigration::decodeEntry(none);
  ASSERT_FALSE(e);
  EXPECT_EQ(e.error().description, QStringLiteral("Invalid number of keys found, expected one."));
}

}  // namespace
