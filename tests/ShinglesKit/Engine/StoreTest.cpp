// Local changes: each kind stored and saved at once, media checked and kept
// per item, the folder views, and the faults mended around placeholders and
// ids that are not one path component.
#include "EngineFixture.h"

#include <QFileInfo>

using namespace engine_test;

namespace {

// Drives a SyncEngine that is kept offline through apply() and checks three places against each
// other: the records in memory, the state file read back from disk, and the media folder. SetUp
// builds an empty engine; tests that need known items replace it with one seeded with records, and
// switch that one offline again where they go on to change it. A record's remoteFolders and dirty
// fields decide much of what is expected, such as whether a delete erases the record or leaves a
// tombstone. The rest covers refusals, which must leave memory and disk as they were, and the
// order of the folder views.
class Store : public EngineTest {
 protected:
  std::shared_ptr<SyncEngine> engine;
  void SetUp() override {
    EngineTest::SetUp();
    engine = newEngine();
    engine->isOnline = [] { return false; };  // nothing here reaches the network
  }
  // The reference points into the engine's own store, so don't hold it across a removal of that
  // record or a replacement of the engine. An unknown id throws from at() and so fails the test.
  const ShingleRecord &rec(const QString &id) const { return engine->records().at(id); }
  // What a restarted engine reads: the change was saved before apply returned.
  ShingleRecords onDisk() const { return SyncStateStore(statePath()).load().records; }
};

TEST_F(Store, UpsertStoresMediaMarksDirtyAndSavesAtOnce) {
  // No media is passed here, so only the JSON part may be marked dirty and the list of media names
  // has to stay empty.
  ASSERT_TRUE(engine->apply(SyncChange::upsert(item(QStringLiteral("n1")), ShingleFolder::queue)));
  EXPECT_TRUE(QFileInfo(mediaRoot() + QStringLiteral("/n1")).isDir()) << "the directory exists even without media";
  EXPECT_TRUE(rec(QStringLiteral("n1")).dirty->json);
  EXPECT_TRUE(rec(QStringLiteral("n1")).dirty->mediaFilenames.isEmpty());
  EXPECT_EQ(rec(QStringLiteral("n1")).dirty->queuedAt, kStart);
  EXPECT_EQ(onDisk(), engine->records());

  // Moves the clock so that a queuedAt wrongly renewed by the later upserts would differ from
  // kStart.
  platform::Clock::advance(60);
  ASSERT_TRUE(engine->apply(SyncChange::upsert(item(QStringLiteral("n1")), ShingleFolder::human,
                                               {{png("a"), QStringLiteral("shot.png")}, {png("b"), QStringLiteral("two.png")}})));
  // Sends shot.png a second time with other bytes. Dirty names gather across upserts without
  // duplicates: {shot, two} plus {shot} stays {shot, two}, and two.png is not dropped for being
  // absent from this call.
  ASSERT_TRUE(engine->apply(SyncChange::upsert(item(QStringLiteral("n1")), ShingleFolder::human,
                                               {{png("c"), QStringLiteral("shot.png")}})));
  const ShingleRecord &r = rec(QStringLiteral("n1"));
  EXPECT_EQ(r.folder, ShingleFolder::human);
  EXPECT_EQ(r.dirty->mediaFilenames, QStringList({"shot.png", "two.png"}));
  EXPECT_EQ(r.dirty->queuedAt, kStart) << "the first change's time stays";
  EXPECT_EQ(engine->localMediaURL(QStringLiteral("n1"), QStringLiteral("shot.png")), mediaRoot() + "/n1/shot.png");
  EXPECT_EQ(onDisk(), engine->records());
}

TEST_F(Store, UpsertOfKnownItemKeepsRemoteBookkeeping) {
  // A change that has already failed three times and was queued 500 seconds before kStart. Both
  // values must outlive the upsert, which adds to the pending change and does not start a new one.
  DirtyState failing = DirtyState::fresh(true, kStart.addingTimeInterval(-500));
  failing.attempts = 3;
  ShingleRecord known = record(item(QStringLiteral("k1")), ShingleFolder::human, {ShingleFolder::human}, failing);
  known.pushedAt = kStart.addingTimeInterval(-900);
  known.deleted = true;
  engine = newEngine({{QStringLiteral("k1"), known}});
  // The override made in SetUp belongs to the engine just replaced, so each new engine needs its
  // own.
  engine->isOnline = [] { return false; };
  ASSERT_TRUE(engine->apply(SyncChange::upsert(item(QStringLiteral("k1"), "2025-12-02T00:00:00Z"), ShingleFolder::agent)));
  const ShingleRecord &r = rec(QStringLiteral("k1"));
  EXPECT_FALSE(r.deleted) << "an upsert revives a tombstone";
  EXPECT_EQ(r.folder, ShingleFolder::agent);
  // Still human although the item now sits in agent: remoteFolders tells where the host has it,
  // and a local change must not alter that.
  EXPECT_EQ(r.remoteFolders, std::set<ShingleFolder>{ShingleFolder::human});
  EXPECT_EQ(r.pushedAt, known.pushedAt);
  EXPECT_EQ(r.dirty->attempts, 3);
  EXPECT_EQ(r.dirty->queuedAt, failing.queuedAt);
}

TEST_F(Store, BadMediaIsRefusedBeforeAnythingIsWritten) {
  // One name whose bytes don't match its type, and one that is a path. An empty sentence means
  // that only the start and end of the message are compared in the loop.
  const struct {
    QString name;
    QByteArray data;
    QString sentence;
  } cases[] = {
      {QStringLiteral("photo.jpg"), QByteArray("not a jpeg at all"), {}},
      {QStringLiteral("../escape.png"), png(), QStringLiteral("“../escape.png” isn't a plain file name. Please re-record and try again.")},
  };
  for (const auto &c : cases) {
    // The good file comes first on purpose. If files were checked and written one by one, good.png
    // would already be on disk when the bad one is refused.
    const platform::Result<void> r = engine->apply(SyncChange::upsert(
        item(QStringLiteral("m1")), ShingleFolder::queue, {{png(), QStringLiteral("good.png")}, {c.data, c.name}}));
    ASSERT_FALSE(r) << c.name.toStdString();
    EXPECT_EQ(r.error().domain, QString::fromLatin1(SyncEngineError::kDomain));
    EXPECT_EQ(r.error().code, SyncEngineError::corruptMedia);
    EXPECT_TRUE(r.error().description.startsWith(QStringLiteral("“") + c.name + QStringLiteral("” ")));
    EXPECT_TRUE(r.error().description.endsWith(QStringLiteral(". Please re-record and try again.")));
    if (!c.sentence.isEmpty()) {
      EXPECT_EQ(r.error().description, c.sentence);
    }
    EXPECT_TRUE(engine->records().empty());
    EXPECT_FALSE(QFileInfo::exists(mediaRoot() + QStringLiteral("/m1/good.png")));
    // The state file must not exist either: a refused change doesn't even save an empty store.
    EXPECT_FALSE(QFileInfo::exists(statePath()));
  }
  // Checks the whole JPEG sentence on the factory itself, since the loop leaves the middle of that
  // message open.
  EXPECT_EQ(SyncEngineError::makeCorruptMedia(QStringLiteral("photo.jpg"), QStringLiteral("isn't a valid JPEG")).description,
            QStringLiteral("“photo.jpg” isn't a valid JPEG. Please re-record and try again."));
}

// An item whose own file the repository's 8 MB cannot give back again would
// be lost at the next listing: refused with its sentence before anything is
// stored, new or grown; one at the cap is kept.
TEST_F(Store, AnItemPastTheItemFilesCapIsRefusedBeforeAnythingIsStored) {
  // Stays unpadded throughout: its encoded size is the baseline for the padding, and its content
  // is what the known item must still hold after a refusal.
  Shingle grown = item(QStringLiteral("g1"));
  ASSERT_TRUE(engine->apply(SyncChange::upsert(grown, ShingleFolder::queue)));
  const ShingleRecords before = onDisk();
  const qsizetype room = Shingle::kMaxFileBytes - grown.encode().size();
  struct Case {
    const char *name;
    QString id;
    qsizetype extra;  // characters past what the cap leaves room for
    bool kept;
  };
  // The case that is kept has to come last. The refused ones compare the disk with the snapshot
  // taken before the loop, which no longer matches once "fits" is stored.
  const Case cases[] = {
      {"a new item one byte past", QStringLiteral("big"), 1, false},
      {"a known item grown past", QStringLiteral("g1"), 1, false},
      {"a new item at the cap", QStringLiteral("fits"), 0, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Shingle s = item(c.id);
    // Pads to an exact file size. The inner difference takes off what this id adds compared with
    // "g1", so the total is the cap plus extra. The padding is plain ASCII because it must add one
    // byte per character to the encoded file.
    s.description += QString(room - (s.encode().size() - grown.encode().size()) + c.extra, u'x');
    ASSERT_EQ(s.encode().size(), Shingle::kMaxFileBytes + c.extra);
    // The attached picture is valid, so size is the only ground for refusal, and its absence from
    // disk below shows that the size is checked before media is written.
    const platform::Result<void> r =
        engine->apply(SyncChange::upsert(s, ShingleFolder::queue, {{png(), QStringLiteral("shot.png")}}));
    EXPECT_EQ(bool(r), c.kept);
    if (c.kept) continue;
    EXPECT_EQ(r.error().code, SyncEngineError::tooLarge);
    EXPECT_EQ(r.error().description,
              QStringLiteral("“") + c.id + QStringLiteral("” is larger than 8 MB, the most an item file holds, so it was not saved."));
    EXPECT_EQ(onDisk(), before);
    EXPECT_EQ(engine->records().at(QStringLiteral("g1")).shingle, grown);
    EXPECT_FALSE(QFileInfo::exists(mediaRoot() + u'/' + c.id + QStringLiteral("/shot.png")));
  }
  // Read back through a fresh load, so an item of exactly the cap is shown to survive a restart
  // too.
  EXPECT_EQ(onDisk().count(QStringLiteral("fits")), 1u);
}

TEST_F(Store, MovesStampThePromotionAndSkipTheSameFolder) {
  ASSERT_TRUE(engine->apply(SyncChange::upsert(item(QStringLiteral("m1")), ShingleFolder::human)));
  // The fractional step checks that stamps carry whole seconds: the expected time ends in :30Z.
  platform::Clock::advance(30.6);
  ASSERT_TRUE(engine->apply(SyncChange::move(QStringLiteral("m1"), ShingleFolder::agent)));
  EXPECT_EQ(rec(QStringLiteral("m1")).folder, ShingleFolder::agent);
  EXPECT_EQ(rec(QStringLiteral("m1")).shingle.promotedBy, QStringLiteral("human"));
  EXPECT_EQ(rec(QStringLiteral("m1")).shingle.promotedAt, QStringLiteral("2025-12-29T09:20:30Z"));
  EXPECT_EQ(rec(QStringLiteral("m1")).shingle.updatedAt, QStringLiteral("2025-12-29T09:20:30Z"));
  // Going back to human takes the promotion away again; both fields become empty instead of naming
  // the latest move.
  ASSERT_TRUE(engine->apply(SyncChange::move(QStringLiteral("m1"), ShingleFolder::human)));
  EXPECT_FALSE(rec(QStringLiteral("m1")).shingle.promotedBy.has_value());
  EXPECT_FALSE(rec(QStringLiteral("m1")).shingle.promotedAt.has_value());

  // No change: no save, no sync asked for.
  forgetState();
  engine = newEngine({{QStringLiteral("c1"), record(item(QStringLiteral("c1")), ShingleFolder::done, {ShingleFolder::done})}});
  engine->isOnline = [] { return false; };
  // Clears the state once more after the engine is built, so a file found at the end can only come
  // from the three calls below.
  forgetState();
  ASSERT_TRUE(engine->apply(SyncChange::move(QStringLiteral("c1"), ShingleFolder::done)));
  // An id the store doesn't know is no error for a move: the call succeeds and changes nothing.
  ASSERT_TRUE(engine->apply(SyncChange::move(QStringLiteral("nobody"), ShingleFolder::agent)));
  ASSERT_TRUE(engine->apply(SyncChange::setCritical(QStringLiteral("c1"), false)));
  EXPECT_FALSE(QFileInfo::exists(statePath()));
  EXPECT_FALSE(engine->isDebouncing());
  EXPECT_FALSE(rec(QStringLiteral("c1")).dirty.has_value());
}

TEST_F(Store, CriticalMarkSetsTrueAndClearsToNone) {
  engine = newEngine({{QStringLiteral("c1"), record(item(QStringLiteral("c1")), ShingleFolder::human, {ShingleFolder::human})}});
  engine->isOnline = [] { return false; };
  ASSERT_TRUE(engine->apply(SyncChange::setCritical(QStringLiteral("c1"), true)));
  EXPECT_EQ(rec(QStringLiteral("c1")).shingle.critical, std::optional<bool>(true));
  EXPECT_TRUE(rec(QStringLiteral("c1")).dirty->json);
  ASSERT_TRUE(engine->apply(SyncChange::setCritical(QStringLiteral("c1"), false)));
  EXPECT_FALSE(rec(QStringLiteral("c1")).shingle.critical.has_value()) << "cleared to none, not false";
}

// Saves encode only the records changed since the last one and skip a write
// of the same bytes: the file must still be the whole store after each kind
// of change, and one removed or changed behind the engine is written again.
TEST_F(Store, EverySaveLeavesTheWholeStoreEvenWhenTheFileChangedBehindIt) {
  engine = newEngine({{QStringLiteral("a"), record(item(QStringLiteral("a")), ShingleFolder::human, {ShingleFolder::human})},
                      {QStringLiteral("b"), record(item(QStringLiteral("b")), ShingleFolder::agent, {ShingleFolder::agent})}});
  engine->isOnline = [] { return false; };
  // A file that can't be opened reads as empty bytes, which never equal an encoded store, so a
  // missing file fails the comparison.
  const auto fileBytes = [&] {
    QFile f(statePath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  // Encodes all records from scratch, independent of what the engine reuses between saves.
  const auto whole = [&] { return SyncStateCoding::encodeFile(engine->records()); };
  // The order matters. "c" exists only locally, so its removal drops the record from the file,
  // while "a" has a remote folder and stays in it as a tombstone. The last change then edits a
  // record that was moved earlier.
  const SyncChange changes[] = {SyncChange::setCritical(QStringLiteral("a"), true),
                                SyncChange::upsert(item(QStringLiteral("c")), ShingleFolder::queue),
                                SyncChange::move(QStringLiteral("b"), ShingleFolder::human),
                                SyncChange::remove(QStringLiteral("c")),
                                SyncChange::remove(QStringLiteral("a")),
                                SyncChange::setCritical(QStringLiteral("b"), true)};
  for (const SyncChange &change : changes) {
    ASSERT_TRUE(engine->apply(change));
    EXPECT_EQ(fileBytes(), whole()) << "after the change of " << change.id.toStdString();
  }

  ASSERT_TRUE(QFile::remove(statePath()));
  // No record has changed since the last save, so only noticing that the file is gone can lead to
  // a write here.
  engine->saveState();
  EXPECT_EQ(fileBytes(), whole()) << "a removed file is written again";

  {
    // The inner scope closes the file, so the foreign bytes are on disk before the engine saves.
    QFile f(statePath());
    ASSERT_TRUE(f.open(QIODevice::ReadWrite | QIODevice::Truncate));
    f.write("{}");  // in place: the same file
  }
  engine->saveState();
  EXPECT_EQ(fileBytes(), whole()) << "a file changed in place is written again";
}

TEST_F(Store, DeleteRemovesLocalOnlyItemsAndTombstonesKnownOnes) {
  // Never pushed, so no remote folder is known. The delete can forget the record and its media
  // folder at once, with nothing left to tell the host.
  ASSERT_TRUE(engine->apply(SyncChange::upsert(item(QStringLiteral("new")), ShingleFolder::queue, {{png(), QStringLiteral("a.png")}})));
  ASSERT_TRUE(engine->apply(SyncChange::remove(QStringLiteral("new"))));
  EXPECT_FALSE(engine->records().count(QStringLiteral("new")));
  EXPECT_FALSE(QFileInfo::exists(mediaRoot() + QStringLiteral("/new")));

  engine = newEngine({{QStringLiteral("old"), record(item(QStringLiteral("old")), ShingleFolder::human, {ShingleFolder::human})}});
  engine->isOnline = [] { return false; };
  ASSERT_TRUE(engine->apply(SyncChange::remove(QStringLiteral("old"))));
  EXPECT_TRUE(rec(QStringLiteral("old")).deleted);
  // A pending delete has no JSON to upload, yet the record stays dirty and so remains among the
  // pending ids.
  EXPECT_FALSE(rec(QStringLiteral("old")).dirty->json);
  EXPECT_TRUE(engine->shingles(ShingleFolder::human).empty());
  EXPECT_EQ(engine->count(ShingleFolder::human), 0);
  EXPECT_EQ(engine->pendingIds(), std::set<QString>{QStringLiteral("old")});
  // The tombstone has to be saved: without it a restarted engine would no longer know that the
  // host's copy is to be deleted.
  EXPECT_TRUE(onDisk().at(QStringLiteral("old")).deleted);
}

TEST_F(Store, FolderViewPutsCriticalFirstThenNewest) {
  Shingle a = item(QStringLiteral("a"), "2025-01-01T00:00:00Z"), b = item(QStringLiteral("b"), "2025-03-01T00:00:00Z"),
          c = item(QStringLiteral("c"), "2025-02-01T00:00:00Z"), d = item(QStringLiteral("d"), "2025-04-01T00:00:00Z");
  a.critical = true;
  // An explicit false must rank like no mark at all. "a" is the oldest but critical, so it leads;
  // then come d (April), b (March) and c (February). Were false taken for a mark, d would stand
  // before a.
  d.critical = false;
  engine = newEngine({{"a", record(a, ShingleFolder::human)}, {"b", record(b, ShingleFolder::human)},
                      {"c", record(c, ShingleFolder::human)}, {"d", record(d, ShingleFolder::human)},
                      {"e", record(item("e"), ShingleFolder::agent)}});
  EXPECT_EQ(ids(engine->shingles(ShingleFolder::human)), QStringList({"a", "d", "b", "c"}));
  EXPECT_EQ(ids(engine->shingles(QStringLiteral("agent"))), QStringList({"e"}));
  // A folder name that matches no folder gives an empty list, not an error.
  EXPECT_TRUE(engine->shingles(QStringLiteral("inbox")).empty());
}

TEST_F(Store, PlaceholderIsNeverChangedButMayBeDeleted) {
  Shingle placeholder = item(QStringLiteral("p1"));
  placeholder.loadFailed = true;
  engine = newEngine({{QStringLiteral("p1"), record(placeholder, ShingleFolder::human, {ShingleFolder::human})}});
  engine->isOnline = [] { return false; };
  Shingle edited = item(QStringLiteral("p1"), "2026-01-01T00:00:00Z", "typed over");
  EXPECT_FALSE(engine->apply(SyncChange::upsert(edited, ShingleFolder::human)));
  // The flag on the incoming item is refused as well, even under an id the store has never seen.
  Shingle flagged = edited;
  flagged.id = QStringLiteral("p2");
  flagged.loadFailed = true;
  EXPECT_FALSE(engine->apply(SyncChange::upsert(flagged, ShingleFolder::human)));
  // Unlike the upsert, move and setCritical report success on a placeholder; the checks below show
  // that they left it untouched and not dirty.
  ASSERT_TRUE(engine->apply(SyncChange::move(QStringLiteral("p1"), ShingleFolder::agent)));
  ASSERT_TRUE(engine->apply(SyncChange::setCritical(QStringLiteral("p1"), true)));
  EXPECT_EQ(rec(QStringLiteral("p1")).shingle, placeholder);
  EXPECT_EQ(rec(QStringLiteral("p1")).folder, ShingleFolder::human);
  EXPECT_FALSE(rec(QStringLiteral("p1")).dirty.has_value());
  EXPECT_FALSE(engine->records().count(QStringLiteral("p2")));
  ASSERT_TRUE(engine->apply(SyncChange::remove(QStringLiteral("p1"))));
  EXPECT_TRUE(rec(QStringLiteral("p1")).deleted);
}

TEST_F(Store, MediaRemovalNeverLeavesTheMediaFolder) {
  // A folder beside the media root that an id such as ".." or "../x" would reach.
  QDir().mkpath(dir.filePath(QStringLiteral("precious")));
  QFile keep(dir.filePath(QStringLiteral("precious/keep.txt")));
  ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
  keep.write("x");
  keep.close();
  // Made beforehand so that the check after the loop can tell whether the root itself was removed:
  // an empty id or "." would resolve to it.
  QDir().mkpath(mediaRoot());
  for (const QString &id : {QStringLiteral(".."), QStringLiteral("../precious"), QStringLiteral(""), QStringLiteral(".")})
    engine->removeMedia(id);
  EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("precious/keep.txt"))));
  EXPECT_TRUE(QFileInfo(mediaRoot()).isDir());
  EXPECT_FALSE(engine->apply(SyncChange::upsert(item(QStringLiteral("../precious")), ShingleFolder::queue)));
  // This pair would name the folder made above, which does exist, so the empty answer can't be put
  // down to a missing path.
  EXPECT_FALSE(engine->localMediaURL(QStringLiteral(".."), QStringLiteral("precious")).has_value());
}

}  // namespace
