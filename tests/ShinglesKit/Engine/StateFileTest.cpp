// The state file: its name from the registry key, its strict form, the retry
// bookkeeping of a marker, and what happens to a file that cannot be read.
#include "EngineFixture.h"

#include "platform/core/DocumentStore.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <fcntl.h>
#include <sys/stat.h>

using namespace engine_test;

namespace {

QStringList asideFiles(const QString &dir) {
  return QDir(dir).entryList({QStringLiteral("*.unreadable-*")}, QDir::Files);
}

QByteArray fileBytes(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What tells one written file from another: a write goes through a new file.
struct FileStamp {
  qint64 inode = -1, size = -1, seconds = 0, nanoseconds = 0;
  bool operator==(const FileStamp &) const = default;
};
FileStamp stampOf(const QString &path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
  return {qint64(st.st_ino), qint64(st.st_size), qint64(st.st_mtim.tv_sec), qint64(st.st_mtim.tv_nsec)};
}

// An item whose entry is about `bytes` long.
Shingle sized(const QString &id, qsizetype bytes, char16_t fill = u'd') {
  return item(id, QStringLiteral("2025-12-01T10:00:00Z"), QString(bytes, fill));
}

const platform::Error kSlowDown(QStringLiteral("test"), 1, QStringLiteral("slow down"));

TEST(StateFileSuffix, KeysGiveReadablePartAndWholeKeyHash) {
  struct Case {
    QString key;
    QString readable;
  };
  const QString sixty(60, u'x');
  const Case cases[] = {
      {QStringLiteral("abc"), QStringLiteral("abc")},
      {QStringLiteral("a/b"), QStringLiteral("a-b")},
      {sixty, QString(48, u'x')},
      {QStringLiteral("/._- "), QStringLiteral("-----")},
      {QStringLiteral("a😀b"), QStringLiteral("a-b")},  // one character, one dash
      {QStringLiteral("café/東京"), QStringLiteral("café-東京")},
  };
  for (const Case &c : cases) {
    const QString suffix = SyncStateStore::fileSuffix(c.key);
    EXPECT_EQ(suffix.section(u'-', 0, -2), c.readable) << c.key.toStdString();
  }
  EXPECT_EQ(SyncStateStore::fileSuffix(QStringLiteral("abc")), QStringLiteral("abc-e71fa2190541574b"));
  EXPECT_EQ(QFileInfo(SyncStateStore::fileURL(QStringLiteral("abc"))).fileName(),
            QStringLiteral("shingles-state-abc-e71fa2190541574b.json"));
  // Keys equal in their first 48 characters, or differing only in what becomes "-", still differ.
  EXPECT_NE(SyncStateStore::fileSuffix(sixty), SyncStateStore::fileSuffix(sixty + u'y'));
  EXPECT_NE(SyncStateStore::fileSuffix(QStringLiteral("a/b")), SyncStateStore::fileSuffix(QStringLiteral("a.b")));
}

TEST(DirtyStateBookkeeping, StuckDelayAndDue) {
  const Date now = kStart;
  struct Case {
    qint64 attempts;
    double queuedAgo;
    bool stuck;
    double delay;
  };
  const Case cases[] = {{0, 86400, true, 0},  {4, 86399, false, 600}, {5, 0, true, 1800},
                        {1, 10, false, 5},    {2, 10, false, 30},     {3, 10, false, 120},
                        {7, 10, true, 1800}};
  for (const Case &c : cases) {
    DirtyState d = DirtyState::fresh(true, now.addingTimeInterval(-c.queuedAgo));
    d.attempts = c.attempts;
    EXPECT_EQ(d.isStuck(now), c.stuck) << c.attempts;
    EXPECT_EQ(d.retryDelay(), c.delay) << c.attempts;
    EXPECT_TRUE(d.isDue(now)) << "no attempt yet";
    d.lastAttemptAt = now.addingTimeInterval(-c.delay);
    EXPECT_TRUE(d.isDue(now));
    if (c.delay > 0) {
      d.lastAttemptAt = now.addingTimeInterval(-c.delay + 1);
      EXPECT_FALSE(d.isDue(now));
    }
  }
}

class StateFile : public EngineTest {
 protected:
  // Small records, one whose entry spans two of the pieces a save copies in,
  // and two pending ones larger than the entries a save keeps encoded.
  static ShingleRecords mixedSizes() {
    ShingleRecords records;
    for (const char *id : {"a", "b", "c"})
      records[QString::fromLatin1(id)] = record(item(QString::fromLatin1(id)), ShingleFolder::human, {ShingleFolder::human});
    records[QStringLiteral("m")] = record(sized(QStringLiteral("m"), 1536 * 1024), ShingleFolder::done, {ShingleFolder::done});
    for (const char *id : {"x", "y"})
      records[QString::fromLatin1(id)] = record(sized(QString::fromLatin1(id), 5 * 1024 * 1024), ShingleFolder::queue, {},
                                              DirtyState::fresh(true, kStart));
    return records;
  }
  // An engine that saves every change and never syncs on its own.
  std::shared_ptr<SyncEngine> offlineEngine(const ShingleRecords &records = {}, const QString &home = {}) {
    auto engine = newEngine(records, home);
    engine->isOnline = [] { return false; };
    engine->debounceInterval = 3600;
    return engine;
  }
};

TEST_F(StateFile, RoundTripsWholeSecondsAndOmitsAbsentFields) {
  Shingle s = item(QStringLiteral("a1"));
  ShingleRecord r = record(s, ShingleFolder::human, {ShingleFolder::human, ShingleFolder::agent},
                           DirtyState::fresh(true, kStart.addingTimeInterval(0.75)));
  r.dirty->lastAttemptAt = kStart.addingTimeInterval(3.4);
  r.pushedAt = kStart.addingTimeInterval(9.9);
  ShingleRecord clean = record(item(QStringLiteral("b2")), ShingleFolder::done);
  SyncStateStore store(statePath());
  ASSERT_TRUE(store.save({{s.id, r}, {QStringLiteral("b2"), clean}}));

  const QJsonObject doc = readJsonFile(statePath());
  EXPECT_EQ(doc.value("version").toInt(), 1);
  const QJsonObject b2 = doc.value("records").toObject().value("b2").toObject();
  EXPECT_FALSE(b2.contains("dirty"));
  EXPECT_FALSE(b2.contains("pushedAt"));
  const QJsonObject dirty = doc.value("records").toObject().value("a1").toObject().value("dirty").toObject();
  EXPECT_EQ(dirty.value("queuedAt").toString(), QStringLiteral("2025-12-29T09:20:00Z"));
  EXPECT_FALSE(dirty.contains("lastError"));
  EXPECT_TRUE(dirty.value("mediaFilenames").isArray());

  const SyncStateFile back = store.load();
  ASSERT_EQ(back.records.size(), 2u);
  const ShingleRecord &a1 = back.records.at(QStringLiteral("a1"));
  EXPECT_EQ(a1.dirty->queuedAt, kStart);
  EXPECT_EQ(a1.dirty->lastAttemptAt, kStart.addingTimeInterval(3));
  EXPECT_EQ(a1.pushedAt, kStart.addingTimeInterval(9));
  EXPECT_EQ(a1.remoteFolders, (std::set<ShingleFolder>{ShingleFolder::human, ShingleFolder::agent}));
  EXPECT_EQ(a1.shingle, s);
}

TEST_F(StateFile, UnreadableFileIsMovedAsideBeforeAnythingIsWritten) {
  // An engine starting over a damaged file must not let its first save destroy the unsynced changes.
  const QByteArray damaged = "{\"version\": 1, \"records\": {\"a1\": ";
  ASSERT_TRUE(platform::DocumentStore::writeAtomically(statePath(), damaged));
  auto engine = newEngine();
  EXPECT_TRUE(engine->records().empty());
  const QStringList aside = asideFiles(dir.path());
  ASSERT_EQ(aside.size(), 1);
  QFile kept(dir.filePath(aside.first()));
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), damaged);
  engine->isOnline = [] { return false; };
  ASSERT_TRUE(engine->apply(SyncChange::upsert(item(QStringLiteral("n1")), ShingleFolder::queue)));
  EXPECT_EQ(asideFiles(dir.path()).size(), 1);
}

TEST_F(StateFile, BadRecordIsSkippedAndTheOthersKept) {
  SyncStateStore store(statePath());
  ASSERT_TRUE(store.save({{QStringLiteral("good"), record(item(QStringLiteral("good")), ShingleFolder::human)}}));
  QJsonObject doc = readJsonFile(statePath());
  QJsonObject records = doc.value("records").toObject();
  QJsonObject bad = records.value("good").toObject();
  const struct {
    const char *id;
    const char *key;
    QJsonValue value;
  } faults[] = {{"noDeleted", "deleted", QJsonValue(QJsonValue::Undefined)},
                {"badFolder", "folder", QStringLiteral("inbox")},
                {"badTime", "pushedAt", QStringLiteral("yesterday")}};
  for (const auto &fault : faults) {
    QJsonObject r = bad;
    if (fault.value.isUndefined())
      r.remove(QLatin1String(fault.key));
    else
      r.insert(QLatin1String(fault.key), fault.value);
    records.insert(QLatin1String(fault.id), r);
  }
  doc.insert("records", records);
  doc.insert("version", 7);  // any version reads as 1
  ASSERT_TRUE(platform::DocumentStore::writeAtomically(statePath(), QJsonDocument(doc).toJson()));
  const SyncStateFile loaded = store.load();
  ASSERT_EQ(loaded.records.size(), 1u);
  EXPECT_TRUE(loaded.records.count(QStringLiteral("good")));
  EXPECT_TRUE(asideFiles(dir.path()).isEmpty());
}

// What Qt writes for the whole store as one indented document: the file's form.
QByteArray qtDocument(const ShingleRecords &records) {
  QJsonObject all;
  for (const auto &[id, r] : records) all.insert(id, SyncStateCoding::encode(r));
  return QJsonDocument(QJsonObject{{"version", 1}, {"records", all}}).toJson(QJsonDocument::Indented);
}

TEST_F(StateFile, FileIsTheIndentedDocumentOfTheStoreByteForByte) {
  Shingle rich = item(QStringLiteral("rich"));
  rich.description = QStringLiteral("Two lines\nwith \"quotes\", a back\\slash, a tab\t, café and 😀");
  rich.results = {agentEntry(QStringLiteral("2025-12-02T10:00:00Z")),
                  testEntry(QStringLiteral("2025-12-01T10:00:00Z"), TestVerdict::failed)};
  rich.testInstructions.clear();  // an empty list is written over two lines
  rich.critical = true;
  DirtyState dirty = DirtyState::fresh(true, kStart);
  dirty.lastError = QStringLiteral("line one\nline two");
  dirty.mediaFilenames = {QStringLiteral("a.png")};
  const ShingleRecord full = record(rich, ShingleFolder::agent, {ShingleFolder::agent, ShingleFolder::human}, dirty);
  const ShingleRecord plain = record(item(QStringLiteral("p")), ShingleFolder::queue);
  // Keys whose order or escaping could differ: lengths, case, non-ASCII, quotes.
  const QStringList keys{QStringLiteral("b"), QStringLiteral("aa"), QStringLiteral("a"), QStringLiteral("Z"),
                         QStringLiteral("item-10"), QStringLiteral("item-9"), QStringLiteral("é"),
                         QStringLiteral("😀"), QStringLiteral("q\"uote"), QStringLiteral("")};
  ShingleRecords many;
  for (const QString &k : keys) many[k] = k.size() % 2 ? full : plain;
  const ShingleRecords cases[] = {{}, {{QStringLiteral("one"), full}}, many};
  for (const ShingleRecords &records : cases)
    EXPECT_EQ(SyncStateCoding::encodeFile(records), qtDocument(records)) << records.size() << " records";

  // The engine keeps each record's text between saves: after changes in the
  // middle, at the ends, and a removal, the file is still the whole document.
  auto engine = newEngine(many);
  engine->isOnline = [] { return false; };
  engine->debounceInterval = 3600;
  const SyncChange changes[] = {SyncChange::setCritical(QStringLiteral("item-10"), true),
                                SyncChange::upsert(item(QStringLiteral("0first")), ShingleFolder::human),
                                SyncChange::upsert(item(QStringLiteral("zz-last")), ShingleFolder::human),
                                SyncChange::upsert(item(QStringLiteral("ab")), ShingleFolder::queue),
                                SyncChange::remove(QStringLiteral("ab")),
                                SyncChange::move(QStringLiteral("a"), ShingleFolder::done)};
  for (const SyncChange &change : changes) {
    ASSERT_TRUE(engine->apply(change));
    QFile file(statePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), qtDocument(engine->records())) << change.id.toStdString();
  }
}

// A save copies the entries that did not change from the file it wrote
// last and encodes the others: with entries of one piece and of several,
// changed one or a few at a time, removed, and across a restart, the file is
// what encoding the whole store at once writes.
TEST_F(StateFile, SavesThatCopyUnchangedEntriesWriteTheWholeStoresBytes) {
  auto engine = offlineEngine(mixedSizes());
  const auto expectWhole = [&](const char *step) {
    EXPECT_EQ(fileBytes(statePath()), SyncStateCoding::encodeFile(engine->records())) << step;
  };
  ASSERT_TRUE(engine->apply(SyncChange::setCritical(QStringLiteral("b"), true)));
  expectWhole("the first save, every entry encoded");
  ASSERT_TRUE(engine->apply(SyncChange::setCritical(QStringLiteral("a"), true)));
  expectWhole("a small entry changed, the large ones copied");
  ASSERT_TRUE(engine->apply(SyncChange::upsert(sized(QStringLiteral("m"), 1536 * 1024 + 7, u'e'), ShingleFolder::done)));
  expectWhole("a large entry changed, longer");
  engine->noteRateLimited(QStringLiteral("x"), kSlowDown);
  engine->noteRateLimited(QStringLiteral("y"), kSlowDown);
  engine->saveState();
  expectWhole("two large entries changed in one save");
  ASSERT_TRUE(engine->apply(SyncChange::upsert(item(QStringLiteral("0")), ShingleFolder::human)));
  expectWhole("an entry added before all the others");
  ASSERT_TRUE(engine->apply(SyncChange::remove(QStringLiteral("c"))));
  expectWhole("a small entry now a deletion to push");
  ASSERT_TRUE(engine->apply(SyncChange::remove(QStringLiteral("0"))));
  ASSERT_FALSE(engine->records().count(QStringLiteral("0")));
  expectWhole("the first entry gone, the others moved up");

  const ShingleRecords before = engine->records();
  engine.reset();
  engine = offlineEngine();
  EXPECT_EQ(engine->records(), before);
  ASSERT_TRUE(engine->apply(SyncChange::move(QStringLiteral("a"), ShingleFolder::done)));
  expectWhole("the first save after a restart");
  ASSERT_TRUE(engine->apply(SyncChange::setCritical(QStringLiteral("y"), true)));
  expectWhole("the next one, a large entry changed alone");
  EXPECT_EQ(SyncStateStore(statePath()).load().records, engine->records());
}

// A state file another program changed is never copied from: whether it
// was replaced, cut short, or changed in place with its size and time kept,
// the next save writes every record as it is.
TEST_F(StateFile, AFileChangedBehindTheEngineIsNeverCopiedFrom) {
  // Each changes the file at one letter of an entry the next save would copy,
  // this far into the item's description.
  enum class How { replaced, inPlace, cut };
  struct Case {
    const char *name;
    QString id;
    qsizetype into;
    How how;
  };
  const qsizetype mib = 1024 * 1024;
  const Case cases[] = {{"rewritten by another program", QStringLiteral("c"), 0, How::replaced},
                        {"a small entry changed in place, size and times kept", QStringLiteral("c"), 0, How::inPlace},
                        {"a large entry changed so in its first piece", QStringLiteral("m"), 1000, How::inPlace},
                        {"a large entry changed so past its first piece", QStringLiteral("x"), 3 * mib, How::inPlace},
                        {"cut short in a small entry", QStringLiteral("c"), 0, How::cut},
                        {"cut short past a large entry's first piece", QStringLiteral("x"), 3 * mib, How::cut}};
  int home = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QString name = QString::number(++home);
    auto engine = offlineEngine(mixedSizes(), name);
    ASSERT_TRUE(engine->apply(SyncChange::setCritical(QStringLiteral("a"), true)));
    const QString path = statePath(name);
    QByteArray bytes = fileBytes(path);
    const QByteArray key = " \"description\": \"";
    const qsizetype at = bytes.indexOf(key, bytes.indexOf("\"" + c.id.toUtf8() + "\": {")) + key.size() + c.into;
    ASSERT_GT(at, key.size() + c.into);
    bytes[at] = bytes[at] == 'd' || bytes[at] == 'I' ? 'Q' : 'd';
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    const FileStamp was = stampOf(path);
    switch (c.how) {
      case How::replaced:
        ASSERT_TRUE(platform::DocumentStore::writeAtomically(path, bytes));
        break;
      case How::inPlace: {
        {
          QFile f(path);
          ASSERT_TRUE(f.open(QIODevice::ReadWrite));
          ASSERT_TRUE(f.seek(at));
          ASSERT_EQ(f.write(bytes.constData() + at, 1), 1);
        }
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
        ASSERT_EQ(stampOf(path), was);
        break;
      }
      case How::cut:
        ASSERT_TRUE(QFile(path).resize(at));
        break;
    }
    ASSERT_NE(fileBytes(path), SyncStateCoding::encodeFile(engine->records()));
    ASSERT_TRUE(engine->apply(SyncChange::setCritical(QStringLiteral("b"), true)));
    EXPECT_EQ(fileBytes(path), SyncStateCoding::encodeFile(engine->records()));
  }
}

// A copy from an earlier file writes only bytes that hash to the digest kept,
// and says how many it wrote: none for bytes changed or cut short before it
// began, those up to the piece that changed while it ran (the caller writes
// the rest from the record).
TEST_F(StateFile, ACopyWritesOnlyTheBytesTheDigestKeptVouchesFor) {
  const qsizetype piece = 1024 * 1024;
  QByteArray file;
  for (int i = 0; file.size() < 3 * piece; ++i) file += QByteArray::number(i) + ',';
  const QString path = dir.filePath(QStringLiteral("earlier.json"));
  const auto placeOf = [&](qint64 offset, qint64 size) {
    return SyncStateCoding::EntryPlace{offset, size, SyncStateCoding::digest(QByteArrayView(file).sliced(offset, size))};
  };
  enum class Then { nothing, wrongDigest, cutShort, changedWhileCopied, writeFails };
  struct Case {
    const char *name;
    SyncStateCoding::EntryPlace place;
    Then then;
    qint64 written;  // -1: the write failed
  };
  const SyncStateCoding::EntryPlace small = placeOf(7, 500), large = placeOf(100, 2 * piece + 321);
  const Case cases[] = {{"a small entry", small, Then::nothing, small.size},
                        {"a large entry", large, Then::nothing, large.size},
                        {"bytes other than the digest's", small, Then::wrongDigest, 0},
                        {"a large entry whose file was cut short", large, Then::cutShort, 0},
                        {"a large entry changed past its first piece while copied", large, Then::changedWhileCopied, piece},
                        {"a write that fails", small, Then::writeFails, -1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(platform::DocumentStore::writeAtomically(path, file));
    SyncStateCoding::EntryPlace place = c.place;
    if (c.then == Then::wrongDigest) place.digest[0] = char(place.digest[0] ^ 1);
    if (c.then == Then::cutShort) ASSERT_TRUE(QFile(path).resize(place.offset + place.size - 1));
    SyncStateSource source(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    QByteArray out;
    const qint64 written = source.copy(place.offset, place, [&](QByteArrayView bytes) {
      if (c.then == Then::writeFails) return false;
      if (c.then == Then::changedWhileCopied && out.isEmpty()) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadWrite) && f.seek(place.offset + piece + 10) && f.write("X") == 1);
      }
      out += bytes;
      return true;
    });
    EXPECT_EQ(written, c.written);
    EXPECT_EQ(out, QByteArrayView(file).sliced(place.offset, std::max<qint64>(written, 0)));
  }
}

// A save that would write the bytes the file already holds writes nothing,
// neither the state file nor the pending one: with no change at all, and
// with a change the file cannot show (a time within the same second).
TEST_F(StateFile, NothingChangedWritesNothing) {
  auto engine = offlineEngine(mixedSizes());
  const QString pendingPath = SyncStateStore(statePath()).pendingPath();
  ASSERT_TRUE(engine->apply(SyncChange::setCritical(QStringLiteral("b"), true)));
  FileStamp state = stampOf(statePath()), pending = stampOf(pendingPath);
  ASSERT_GE(state.inode, 0);
  ASSERT_GE(pending.inode, 0);
  engine->saveState();
  EXPECT_EQ(stampOf(statePath()), state) << "a save with nothing changed";
  EXPECT_EQ(stampOf(pendingPath), pending);
  EXPECT_TRUE(engine->apply(SyncChange::setCritical(QStringLiteral("b"), true)));
  EXPECT_EQ(stampOf(statePath()), state) << "a change to what a record already is";

  engine->now = [] { return kStart.addingTimeInterval(0.25); };
  engine->noteRateLimited(QStringLiteral("x"), kSlowDown);
  engine->saveState();
  ASSERT_NE(stampOf(statePath()), state) << "the attempt's time is new";
  ASSERT_NE(stampOf(pendingPath), pending);
  state = stampOf(statePath());
  pending = stampOf(pendingPath);
  engine->now = [] { return kStart.addingTimeInterval(0.75); };
  engine->noteRateLimited(QStringLiteral("x"), kSlowDown);
  engine->saveState();
  EXPECT_EQ(stampOf(statePath()), state) << "the attempt's time again, to the second";
  EXPECT_EQ(stampOf(pendingPath), pending);
  EXPECT_EQ(fileBytes(statePath()), SyncStateCoding::encodeFile(engine->records()));
}

// Past 4,096 steps an item's steps are written apart, on one line: the item
// file is still the document's compact text byte for byte, the state file
// reads back the same records, and a file an older build wrote (every step
// on its line) reads as it did.
TEST_F(StateFile, ALongListOfStepsIsOneLineAndAnOlderFileStillLoads) {
  Shingle many = item(QStringLiteral("many"));
  many.testInstructions.clear();
  for (int i = 0; i < 3 * Shingle::kStepsInDocument + 5; ++i)
    many.testInstructions.append(QStringLiteral("step %1 \"q\" \\ caf\u00e9 \U0001F600\n\t\u0001").arg(i));
  many.results = {agentEntry(QStringLiteral("2025-12-02T10:00:00Z"))};
  ASSERT_TRUE(many.stepsApart());
  EXPECT_EQ(many.encode(), QJsonDocument(many.toJson()).toJson(QJsonDocument::Compact));
  EXPECT_EQ(Shingle::decode(many.encode()).value(), many);

  const ShingleRecords records{{QStringLiteral("many"), record(many, ShingleFolder::human, {ShingleFolder::human},
                                                               DirtyState::fresh(true, kStart))},
                               {QStringLiteral("plain"), record(item(QStringLiteral("plain")), ShingleFolder::done)}};
  const QByteArray written = SyncStateCoding::encodeFile(records);
  EXPECT_LT(written.size(), 2 * many.encode().size());
  const QByteArray older = qtDocument(records);
  EXPECT_GT(older.count('\n'), many.testInstructions.size());
  for (const QByteArray &bytes : {written, older}) {
    ASSERT_TRUE(platform::DocumentStore::writeAtomically(statePath(), bytes));
    EXPECT_EQ(SyncStateStore(statePath()).load().records, records);
  }
}

TEST_F(StateFile, PlaceholderStaysAPlaceholderAcrossARestart) {
  Shingle placeholder = item(QStringLiteral("broken"));
  placeholder.loadFailed = true;
  SyncStateStore store(statePath());
  ASSERT_TRUE(store.save({{placeholder.id, record(placeholder, ShingleFolder::human, {ShingleFolder::human})}}));
  EXPECT_TRUE(store.load().records.at(placeholder.id).shingle.loadFailed);
}

// A state file over its read limit is set aside, and the changes it held that
// were never pushed are kept (the engine then pushes them); the rest comes back
// from the repository.
TEST_F(StateFile, AFileOverItsLimitIsSetAsideButItsPendingChangesAreKept) {
  ShingleRecord pending = record(item(QStringLiteral("p")), ShingleFolder::human, {}, DirtyState::fresh(true, kStart));
  const ShingleRecord clean = record(item(QStringLiteral("c")), ShingleFolder::done, {ShingleFolder::done});
  QByteArray bytes = SyncStateCoding::encodeFile({{QStringLiteral("p"), pending}, {QStringLiteral("c"), clean}});
  bytes.insert(bytes.lastIndexOf('}'), ",\n  \"pad\": \"" + QByteArray(SyncStateStore::maxBytes() + 1, 'x') + "\"\n");
  ASSERT_TRUE(platform::DocumentStore::writeAtomically(statePath(), bytes));
  bytes.clear();
  const SyncStateFile back = SyncStateStore(statePath()).load();
  EXPECT_EQ(asideFiles(dir.path()).size(), 1);
  ASSERT_EQ(back.records.size(), 1u);
  EXPECT_EQ(back.records.at(QStringLiteral("p")), pending);
}

// Two edited items with long lists of pictures: each under the item file's
// cap, each about five times that in the indented state file (a list of steps
// is one line there, a list of pictures one line an element), together past
// its read limit. Over five starts, offline and then online with every push refused,
// both stay pending, nothing is set aside and the state file stays readable;
// once the pushes go through, the pending file is gone and the items are there.
TEST_F(StateFile, TwoLargeEditedItemsStayPendingOverFiveStartsOfflineAndOnline) {
  const auto large = [](const QString &id) {
    Shingle s = item(id);
    s.imageUrls = QStringList(1'500'000, QStringLiteral("a"));
    return s;
  };
  const Shingle first = large(QStringLiteral("first")), second = large(QStringLiteral("second"));
  ASSERT_LT(first.encode().size(), Shingle::kMaxFileBytes);
  seed({{QStringLiteral("README.md"), "items"}});
  const SyncStateStore store(statePath());
  const auto expectBothPending = [&](SyncEngine &engine) {
    EXPECT_EQ(engine.records().size(), 2u);
    EXPECT_EQ(engine.pendingIds(), (std::set<QString>{first.id, second.id}));
    EXPECT_EQ(engine.records().at(first.id).shingle, first);
    EXPECT_LE(QFileInfo(statePath()).size(), SyncStateStore::maxBytes());
    EXPECT_TRUE(asideFiles(dir.path()).isEmpty()) << asideFiles(dir.path()).join(u' ').toStdString();
  };
  {
    auto engine = newEngine();
    engine->isOnline = [] { return false; };
    ASSERT_TRUE(engine->apply(SyncChange::upsert(first, ShingleFolder::human)));
    ASSERT_TRUE(engine->apply(SyncChange::upsert(second, ShingleFolder::human)));
    ASSERT_GT(SyncStateCoding::encodeEntry(first.id, engine->records().at(first.id)).size() * 2, SyncStateStore::maxBytes());
    expectBothPending(*engine);
  }
  host.scriptFailure("PUT", QStringLiteral("contents/"), fake::CodeHostReply::error(500), 1000);
  for (const bool online : {false, true}) {
    for (int start = 1; start <= 5; ++start) {
      SCOPED_TRACE(std::string(online ? "online" : "offline") + ", start " + std::to_string(start));
      auto engine = newEngine();
      engine->isOnline = [online] { return online; };
      expectBothPending(*engine);
      if (!online) continue;
      run(engine->syncNow());
      expectBothPending(*engine);
    }
  }
  EXPECT_GT(host.count("PUT", QStringLiteral("contents/")), 0);
  host.clearScriptedFailures();
  platform::Clock::setFixed(kStart.addingTimeInterval(7200));  // past the pushes' back-off
  {
    auto engine = newEngine();
    run(engine->syncNow());
    EXPECT_TRUE(engine->pendingIds().empty());
    EXPECT_FALSE(QFileInfo::exists(store.pendingPath()));
  }
  EXPECT_TRUE(hostHas(ShingleFolder::human, first.id));
  EXPECT_TRUE(hostHas(ShingleFolder::human, second.id));
  auto engine = newEngine();
  run(engine->syncNow());
  EXPECT_EQ(engine->records().size(), 2u);
  EXPECT_TRUE(engine->pendingIds().empty());
}

// An older build let a new item past the item file's cap into the pending
// file (the change was never checked against it). Such a record is neither
// pushed nor dropped: its text is copied as it stands to a file of its own
// beside the state file, the store keeps a stand-in that says so in the app's
// words, and the pending file is written anew at once without the text. One
// just past the cap is read whole and checked; one far past it is never read
// whole. A sound pending item beside them is pushed as ever.
TEST_F(StateFile, APendingItemPastTheItemCapAnOlderBuildWroteIsKeptOnDiskAndNeverPushed) {
  seed({{itemPath(ShingleFolder::human, QStringLiteral("synced")), item(QStringLiteral("synced")).encode()}});
  {
    auto engine = newEngine();
    run(engine->syncNow());
    ASSERT_EQ(engine->records().size(), 1u);
  }
  const SyncStateStore store(statePath());
  const auto pending = [](const Shingle &s) { return record(s, ShingleFolder::agent, {}, DirtyState::fresh(true, kStart)); };
  const ShingleRecords written{
      {QStringLiteral("just-past"), pending(sized(QStringLiteral("just-past"), Shingle::kMaxFileBytes + 1000))},
      {QStringLiteral("far-past"), pending(sized(QStringLiteral("far-past"), 3 * Shingle::kMaxFileBytes))},
      {QStringLiteral("sound"), pending(item(QStringLiteral("sound")))},
  };
  {
    std::vector<QByteArray> entries;
    for (const auto &[id, r] : written) entries.push_back(SyncStateCoding::encodePendingEntry(id, r));
    std::vector<const QByteArray *> order;
    for (const QByteArray &e : entries) order.push_back(&e);
    ASSERT_TRUE(platform::DocumentStore::writeAtomically(store.pendingPath(), SyncStateCoding::joinPendingEntries(order)));
  }
  const QStringList held{QStringLiteral("far-past"), QStringLiteral("just-past")};
  const auto expectHeld = [&](SyncEngine &engine) {
    for (const QString &id : held) {
      SCOPED_TRACE(id.toStdString());
      const QString path = store.heldTextPath(id);
      const QString sentence = QStringLiteral("“%1” is larger than 8 MB, the most an item file holds, so it is not sent. "
                                              "Its text is kept in %2.").arg(id, path);
      ASSERT_TRUE(engine.records().count(id));
      const ShingleRecord &r = engine.records().at(id);
      EXPECT_TRUE(r.shingle.loadFailed);
      EXPECT_EQ(r.shingle.description, QStringLiteral("⚠️ ") + sentence);
      EXPECT_EQ(r.folder, ShingleFolder::agent);
      ASSERT_TRUE(r.dirty);
      EXPECT_EQ(r.dirty->lastError, sentence);
      EXPECT_EQ(r.dirty->queuedAt, kStart);
      // The text as the older build wrote it, whole.
      const platform::Result<ShingleRecord> text = SyncStateCoding::decodeRecord(fileBytes(path));
      ASSERT_TRUE(text);
      EXPECT_EQ(*text, written.at(id));
      EXPECT_FALSE(hostHas(ShingleFolder::agent, id));
    }
    EXPECT_TRUE(engine.pendingIds().count(QStringLiteral("just-past")) && engine.pendingIds().count(QStringLiteral("far-past")));
    EXPECT_LT(QFileInfo(store.pendingPath()).size(), 64 * 1024);
    EXPECT_LT(QFileInfo(statePath()).size(), 64 * 1024);
    EXPECT_TRUE(asideFiles(dir.path()).isEmpty()) << asideFiles(dir.path()).join(u' ').toStdString();
  };
  {
    auto engine = newEngine();
    engine->isOnline = [] { return false; };
    expectHeld(*engine);
    EXPECT_EQ(engine->records().at(QStringLiteral("sound")), written.at(QStringLiteral("sound")));
  }
  for (int start = 1; start <= 2; ++start) {
    SCOPED_TRACE("online start " + std::to_string(start));
    auto engine = newEngine();
    run(engine->syncNow());
    expectHeld(*engine);
    EXPECT_TRUE(hostHas(ShingleFolder::agent, QStringLiteral("sound")));
    EXPECT_EQ(engine->pendingIds(), (std::set<QString>{held.begin(), held.end()}));
    EXPECT_EQ(engine->records().size(), 4u);
  }
  // A stand-in is not changed here; deleting it leaves its text where it is.
  auto engine = newEngine();
  EXPECT_FALSE(engine->apply(SyncChange::upsert(item(QStringLiteral("far-past")), ShingleFolder::agent)));
  ASSERT_TRUE(engine->apply(SyncChange::remove(QStringLiteral("far-past"))));
  EXPECT_FALSE(engine->records().count(QStringLiteral("far-past")));
  EXPECT_TRUE(QFileInfo::exists(store.heldTextPath(QStringLiteral("far-past"))));
}

// The pending file is read a record at a time, its layout found byte by byte:
// whatever form a writer gave it, it reads as the whole document does, and a
// file that is no state document is set aside as before.
TEST_F(StateFile, APendingFileReadsAlikeInEveryFormItsWritersGiveIt) {
  Shingle threaded = item(QStringLiteral("we\"ird é"));
  threaded.results = {agentEntry(QStringLiteral("2025-12-02T10:00:00Z")),
                      testEntry(QStringLiteral("2025-12-03T10:00:00Z"), TestVerdict::failed)};
  threaded.imageUrls = {QStringLiteral("a{b}[c],\\\"d")};
  ShingleRecords records{
      {threaded.id, record(threaded, ShingleFolder::human, {ShingleFolder::agent}, DirtyState::fresh(true, kStart))},
      {QStringLiteral("plain"), record(item(QStringLiteral("plain")), ShingleFolder::queue, {}, DirtyState::fresh(false, kStart))},
  };
  QJsonObject all;
  for (const auto &[id, r] : records) all.insert(id, SyncStateCoding::encode(r));
  const QJsonObject document{{"records", all}, {"version", 1}};
  QJsonObject withNumber = all;
  withNumber.insert(QStringLiteral("number"), 5);
  struct Case {
    const char *name;
    QByteArray bytes;
    bool read;  // false: set aside, nothing read
  };
  const QByteArray compact = QJsonDocument(document).toJson(QJsonDocument::Compact);
  const Case cases[] = {
      {"compact", compact, true},
      {"indented", QJsonDocument(document).toJson(QJsonDocument::Indented), true},
      {"with a record that is no object", QJsonDocument(QJsonObject{{"records", withNumber}, {"version", 1}}).toJson(), true},
      {"cut short", compact.chopped(3), false},
      {"without a version", QJsonDocument(QJsonObject{{"records", all}}).toJson(), false},
  };
  const SyncStateStore store(statePath());
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    for (const QString &aside : asideFiles(dir.path())) QFile::remove(dir.filePath(aside));
    ASSERT_TRUE(platform::DocumentStore::writeAtomically(store.pendingPath(), c.bytes));
    std::vector<QString> held{QStringLiteral("stale")};
    EXPECT_EQ(store.loadPending(&held), c.read ? records : ShingleRecords{});
    EXPECT_TRUE(held.empty());
    EXPECT_EQ(asideFiles(dir.path()).size(), c.read ? 0 : 1);
  }
}

}  // namespace
