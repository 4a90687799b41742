/*
 * Checks how the filter's shared state is stored and read back: the block set and its dump in
 * files of their own, traffic blocks and other lists under keys of the suite, and uptime events in
 * a line file. Most tests write raw bytes to the suite or a file, call a load or save function,
 * then look at both the decoded result and the stored bytes. That way they cover older layouts and
 * damaged data that the save functions would not produce. The fixture supplies the suite, the
 * evidence directory and the time.
 */
#include "FilterModelFixture.h"

#include "FilterEnforcementDump.h"

#include "platform/core/DocumentStore.h"
#include "platform/core/UserDefaults.h"
#include "platform/core/UserDefaultsDate.h"

#include <QDir>
#include <QFileInfo>

#include <functional>

namespace vantry::testing {
namespace {

// Adds short helpers for building traffic blocks and for looking at stored bytes without going
// through the loaders under test.
class FilterAppGroupStoreTest : public FilterModelTest {
 protected:
  QString key(const char *k) const { return QString::fromLatin1(k); }
  // The distinct-name count is fixed at 1 whatever domains holds, so a test can drop the names and
  // still see the count survive.
  static FilterTrafficBlock block(platform::Date start, std::vector<QString> domains = {}) {
    return {start, 1, std::move(domains), 5, std::nullopt};
  }
  // Empty when the key is absent, which is how the tests tell that a value has left the suite.
  std::optional<QByteArray> raw(const char *k) { return suite()->data(key(k)); }
};

// Loading gives the default set when nothing is stored, when there is no suite and when the file
// does not parse. Saving writes the set and, from the same call, a dump of the names it blocks.
TEST_F(FilterAppGroupStoreTest, BlockSetFallsBackToTheDefaultAndSavesWithADump) {
  EXPECT_EQ(loadFilterBlockSet(suite()), FilterBlockSet::defaultSet());
  EXPECT_EQ(loadFilterBlockSet(nullptr), FilterBlockSet::defaultSet());

  FilterBlockSet s;
  s.customDomains = {QStringLiteral("a.com")};
  saveFilterBlockSet(s, suite());
  EXPECT_EQ(loadFilterBlockSet(suite()), s);
  // Both in files of their own beside the suite, never in the suite's shared file.
  const auto dumpBytes = platform::DocumentStore::readBytes(filterEnforcementDumpFilePath(suite()), platform::store_limits::filterBlockSet);
  ASSERT_TRUE(dumpBytes);
  const auto dump = FilterEnforcementDump::fromJson(parseObject(*dumpBytes));
  ASSERT_TRUE(dump);
  EXPECT_TRUE(std::count(dump->blockedDomains.begin(), dump->blockedDomains.end(), QStringLiteral("a.com")));
  // Compares bytes and not decoded sets, so the file must hold exactly what encode returns.
  EXPECT_EQ(platform::DocumentStore::readBytes(filterBlockSetFilePath(suite()), platform::store_limits::filterBlockSet), s.encode());
  EXPECT_FALSE(raw(FilterAppGroupKeys::kBlockSet));
  EXPECT_FALSE(raw(FilterAppGroupKeys::kEnforcementDump));

  // Overwrites a good file with broken text: the load has to give the default and not the set
  // saved above.
  ASSERT_TRUE(platform::DocumentStore::writeAtomically(filterBlockSetFilePath(suite()), "{not json"));
  EXPECT_EQ(loadFilterBlockSet(suite()), FilterBlockSet::defaultSet());
}

// The older layout kept the set and the dump as values inside the suite. Loading still falls back
// to them, and the next save writes the files and removes both keys.
TEST_F(FilterAppGroupStoreTest, AStoreWrittenBeforeIsReadUntilTheNextSaveMovesItOut) {
  FilterBlockSet before;
  before.customDomains = {QStringLiteral("old.layout")};
  // Written straight to the suite, because saveFilterBlockSet would already use the new layout.
  suite()->setData(key(FilterAppGroupKeys::kBlockSet), before.encode());
  suite()->setData(key(FilterAppGroupKeys::kEnforcementDump), "{}");
  EXPECT_EQ(loadFilterBlockSet(suite()), before);
  EXPECT_EQ(storedFilterBlockSetBytes(suite()), before.encode());

  FilterBlockSet after;
  after.customDomains = {QStringLiteral("new.layout")};
  saveFilterBlockSet(after, suite());
  EXPECT_EQ(loadFilterBlockSet(suite()), after);
  EXPECT_FALSE(raw(FilterAppGroupKeys::kBlockSet));
  EXPECT_FALSE(raw(FilterAppGroupKeys::kEnforcementDump));
  // The old value decoded, so there was nothing to keep aside.
  EXPECT_FALSE(raw(FilterAppGroupKeys::kBlockSetUnreadable));
}

// The saved text is valid JSON but lacks enabledBundleIds, which decoding requires. The save must
// rename such a file and not lose the user's names.
TEST_F(FilterAppGroupStoreTest, AnUnreadableBlockSetFileIsMovedAsideBeforeItIsOverwritten) {
  const QString file = filterBlockSetFilePath(suite());
  ASSERT_TRUE(platform::DocumentStore::writeAtomically(file, R"({"customDomains":["keep.me"]})"));
  saveFilterBlockSet(FilterBlockSet::defaultSet(), suite());
  EXPECT_EQ(loadFilterBlockSet(suite()), FilterBlockSet::defaultSet());
  const QFileInfo info(file);
  // The copy lies in the same directory under the file's own name plus a suffix, so a pattern
  // finds it without knowing the suffix.
  const QStringList aside = info.dir().entryList({info.fileName() + QStringLiteral(".unreadable-*")});
  // Has to stop the test on failure, since front is called on the list next.
  ASSERT_EQ(aside.size(), 1);
  EXPECT_EQ(platform::DocumentStore::readBytes(info.dir().filePath(aside.front()), platform::store_limits::filterBlockSet),
            QByteArray(R"({"customDomains":["keep.me"]})"));
}

// The same rule for the older layout: the undecodable value moves to a second key of the suite,
// byte for byte, and the save leaves a log line.
TEST_F(FilterAppGroupStoreTest, AnUnreadableStoredSetIsKeptAsideBeforeItIsOverwritten) {
  suite()->setData(key(FilterAppGroupKeys::kBlockSet), R"({"customDomains":["keep.me"]})");
  saveFilterBlockSet(FilterBlockSet::defaultSet(), suite());
  EXPECT_EQ(raw(FilterAppGroupKeys::kBlockSetUnreadable), QByteArray(R"({"customDomains":["keep.me"]})"));
  EXPECT_EQ(loadFilterBlockSet(suite()), FilterBlockSet::defaultSet());
  EXPECT_FALSE(logLines().filter(QStringLiteral("unreadable stored block set")).isEmpty());
}

// Names are dropped where blocks are saved. A read never writes: it runs on
// every render of the day views, beside the daemon's writes to the same store.
TEST_F(FilterAppGroupStoreTest, SavingSlimsNamesAndLoadingNeverWrites) {
  const auto t = now();
  // A store written before saves slimmed: names inside the blocks.
  QJsonArray fat;
  for (const FilterTrafficBlock &b : {block(t, {QStringLiteral("a.com")}), block(t.addingTimeInterval(900))})
    fat.append(b.toJson());
  // Stored without saveTrafficBlocks, which would drop the names before they could be tested.
  suite()->setData(key(FilterAppGroupKeys::kTrafficBlocks), QJsonDocument(fat).toJson(QJsonDocument::Compact));
  // A snapshot of the whole suite file; comparing it after the reads catches a write to any key,
  // not just this one.
  const auto file = platform::DocumentStore::readBytes(suite()->filePath(), platform::store_limits::settings);
  ASSERT_TRUE(file);
  // Read twice, so that a first read that changed the store would also show in what the second one
  // returns.
  for (int read = 0; read < 2; ++read) {
    const auto loaded = loadTrafficBlocks(suite());
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0].start, t);
    // The count comes from its own field, so it stays 1 although the list of names is empty.
    EXPECT_EQ(loaded[0].distinctDomainCount, 1);
    EXPECT_TRUE(loaded[0].domains.empty());
  }
  EXPECT_EQ(platform::DocumentStore::readBytes(suite()->filePath(), platform::store_limits::settings), file) << "a read wrote the store";
  EXPECT_TRUE(raw(FilterAppGroupKeys::kTrafficBlocks)->contains("a.com"));

  // Both ways of writing blocks have to drop the names. The order matters: save replaces the
  // stored list with the block at t, then merge adds the one at t + 900, which leaves the two
  // blocks counted at the end.
  const struct {
    const char *name;
    std::function<bool()> save;
  } saves[] = {
      {"save", [&] { return saveTrafficBlocks({block(t, {QStringLiteral("b.com")})}, suite()); }},
      {"merge", [&] { return mergeSavedTrafficBlocks({block(t.addingTimeInterval(900), {QStringLiteral("c.com")})}, suite()); }},
  };
  for (const auto &c : saves) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.save());
    // Searches the raw text, because the loader hides names and would pass even if they were
    // stored.
    const QByteArray stored = *raw(FilterAppGroupKeys::kTrafficBlocks);
    for (const char *name : {"a.com", "b.com", "c.com"}) EXPECT_FALSE(stored.contains(name)) << name;
    EXPECT_TRUE(stored.contains("\"domains\":[]")) << "the key stays for readers that require it";
  }
  EXPECT_EQ(loadTrafficBlocks(suite()).size(), 2u);
}

// A merge replaces stored blocks that have the same start, adds new ones, drops those older than
// three days and sorts by start.
TEST_F(FilterAppGroupStoreTest, MergeReplacesPrunesAndSorts) {
  const auto t = FilterTrafficBlock::blockStart(now());
  // Four days old, so it is past the limit of 259200 seconds. Saving keeps it; only a merge that
  // brings blocks prunes it.
  const auto old = t.addingTimeInterval(-4 * 86400);
  saveTrafficBlocks({block(old), block(t.addingTimeInterval(-900)), block(t)}, suite());
  // An empty merge leaves the list as it is, without pruning, so the old block is still counted.
  mergeSavedTrafficBlocks({}, suite());
  EXPECT_EQ(loadTrafficBlocks(suite()).size(), 3u);

  FilterTrafficBlock replacement = block(t.addingTimeInterval(-900), {QStringLiteral("x.com")});
  replacement.distinctDomainCount = 9;
  const auto cutoff = now().addingTimeInterval(-259200);
  // Three stored blocks and four incoming ones share one start, which makes six. The four-day-old
  // block and the one a second before the cutoff go, leaving four. The block exactly at the cutoff
  // stays. The input is out of order on purpose.
  mergeSavedTrafficBlocks({block(t.addingTimeInterval(900)), replacement, block(cutoff),
                           block(cutoff.addingTimeInterval(-1))},
                          suite());
  const auto merged = loadTrafficBlocks(suite());
  ASSERT_EQ(merged.size(), 4u);
  EXPECT_EQ(merged[0].start, cutoff);
  EXPECT_EQ(merged[1].start, t.addingTimeInterval(-900));
  // 9 comes from the incoming block, so on an equal start the new one wins as a whole and the
  // counts are not added up.
  EXPECT_EQ(merged[1].distinctDomainCount, 9);
  EXPECT_TRUE(merged[1].domains.empty());
  EXPECT_EQ(merged[2].start, t);
  EXPECT_EQ(merged[3].start, t.addingTimeInterval(900));
}

// The second record lacks its count and times and is dropped alone. A block set behaves
// differently: one bad edit there rejects the whole set.
TEST_F(FilterAppGroupStoreTest, AStoredListKeepsTheRecordsThatStillDecode) {
  suite()->setData(key(FilterAppGroupKeys::kCapturedDomains),
                   R"([{"domain":"a.com","count":1,"firstSeen":0,"lastSeen":1},{"domain":"b.com"}])");
  const auto captured = loadCapturedDomains(suite());
  ASSERT_EQ(captured.size(), 1u);
  EXPECT_EQ(captured[0].domain, QStringLiteral("a.com"));
  saveCapturedDomains({}, suite());
  EXPECT_TRUE(loadCapturedDomains(suite()).empty());
}

TEST_F(FilterAppGroupStoreTest, RemovingBufferedEventsWritesTheListBack) {
  // Nothing was stored and nothing is to be removed, yet the call writes an empty list.
  removeBufferedFilterEvents({}, suite());
  EXPECT_EQ(raw(FilterAppGroupKeys::kBufferedEvents), QByteArray("[]"));
  FilterUptimeEvent a;
  a.id = QUuid::createUuid();
  a.clientAt = now();
  // A copy that differs only in its id, so the removal below can only tell the two apart by id.
  FilterUptimeEvent b = a;
  b.id = QUuid::createUuid();
  suite()->setData(key(FilterAppGroupKeys::kBufferedEvents),
                   QJsonDocument(QJsonArray{a.toJson(), b.toJson()}).toJson(QJsonDocument::Compact));
  removeBufferedFilterEvents({a.id}, suite());
  const auto left = loadBufferedFilterEvents(suite());
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].id, b.id);
}

// Three small values with different rules for bad data: a start time of the wrong type reads as
// absent, and a log with one bad entry reads as empty.
TEST_F(FilterAppGroupStoreTest, RecordingStartHeartbeatAndProviderLog) {
  EXPECT_FALSE(recordingStartedAt(suite()));
  setRecordingStartedAt(now(), suite());
  EXPECT_EQ(recordingStartedAt(suite()), now());
  // A bare number is not the form the setter writes, so it must not be taken as a date.
  suite()->set(key(FilterAppGroupKeys::kRecordingStartedAt), 12.0);
  EXPECT_FALSE(recordingStartedAt(suite()));
  // Clearing removes the key itself and does not store an empty value.
  setRecordingStartedAt(std::nullopt, suite());
  EXPECT_FALSE(suite()->contains(key(FilterAppGroupKeys::kRecordingStartedAt)));

  EXPECT_FALSE(loadTunnelHeartbeat(suite()));
  FilterTunnelHeartbeat beat{now(), now(), 3, true, 1, std::nullopt, std::nullopt};
  suite()->setData(key(FilterAppGroupKeys::kTunnelHeartbeat), QJsonDocument(beat.toJson()).toJson());
  EXPECT_EQ(loadTunnelHeartbeat(suite()), beat);

  EXPECT_TRUE(readProviderLog().empty());
  // readProviderLog takes no suite, yet it has to see what was put in this one.
  suite()->set(key(FilterAppGroupKeys::kProviderLog), QJsonArray{QStringLiteral("a"), QStringLiteral("b")});
  EXPECT_EQ(readProviderLog(), (std::vector<QString>{QStringLiteral("a"), QStringLiteral("b")}));
  // One entry that is not a string empties the whole result; "a" is not kept.
  suite()->set(key(FilterAppGroupKeys::kProviderLog), QJsonArray{QStringLiteral("a"), 3});
  EXPECT_TRUE(readProviderLog().empty());
}

// Bad lines are skipped one by one and good ones keep their order, but bytes that are not valid
// UTF-8 make the whole file read as empty.
TEST_F(FilterAppGroupStoreTest, UptimeFileReaderSkipsBadLinesOnly) {
  FilterUptimeEvent e;
  e.deviceId = QStringLiteral("D");
  e.platform = QStringLiteral("macos");
  e.clientAt = platform::Date::fromUnixSeconds(1772348709);
  QByteArray file;
  std::vector<QUuid> ids;
  for (int i = 0; i < 3; ++i) {
    e.id = QUuid::createUuid();
    ids.push_back(e.id);
    QByteArray line = e.uptimeLine();
    // The middle event ends in CRLF, which must not spoil its JSON.
    if (i == 1) line.replace("\n", "\r\n");
    file += line;
    // Puts a blank line and an incomplete record between two good events, so the reader has to go
    // on after both.
    if (i == 0) file += "\n{\"id\":\"broken\"}\n";
  }
  writeFile(uptimeEventsFilePath(), file);
  const auto events = readUptimeEventsFile();
  ASSERT_EQ(events.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(events[i].id, ids[i]);

  // The first line is good on its own; the invalid bytes after it still make the result empty.
  writeFile(uptimeEventsFilePath(), e.uptimeLine() + "\xff\xfe");
  EXPECT_TRUE(readUptimeEventsFile().empty());
  QFile::remove(uptimeEventsFilePath());
  EXPECT_TRUE(readUptimeEventsFile().empty());
}

// The list of uploaded ids would grow without end, so once it passes 400 entries it is cut to the
// newest 200.
TEST_F(FilterAppGroupStoreTest, UploadedIdsAreBoundedAndComparedAsText) {
  auto &defaults = platform::UserDefaults::standard();
  const QString k = key(FilterStandardKeys::kUptimeFileUploadedIds);
  // Fills the list with n different ids by padding the index to 12 digits, so 0 becomes twelve
  // zeros.
  auto storeIds = [&](int n) {
    QJsonArray a;
    for (int i = 0; i < n; ++i) a.append(QStringLiteral("00000000-0000-0000-0000-%1").arg(i, 12, 10, QLatin1Char('0')));
    defaults.set(k, a);
  };
  const QUuid fresh = QUuid::createUuid();
  // The new id is added before the limit is checked: 399 + 1 = 400 is kept, while 400 + 1 and 401
  // + 1 are over and shrink to 200.
  for (const auto &[stored, expected] : std::vector<std::pair<int, int>>{{401, 200}, {400, 200}, {399, 400}}) {
    SCOPED_TRACE(stored);
    storeIds(stored);
    markUptimeFileIdsUploaded({fresh});
    const QJsonArray list = defaults.value(k).toArray();
    EXPECT_EQ(list.size(), expected);
    // The new id stands last, so cutting from the front cannot lose it.
    EXPECT_EQ(list.last().toString(), platform::json::uuidText(fresh));
  }

  const QUuid lower = QUuid::createUuid();
  // Qt writes the id in lower case here. Reading parses it and skips the entry that is no id.
  defaults.set(k, QJsonArray{lower.toString(QUuid::WithoutBraces), QStringLiteral("not-a-uuid")});
  EXPECT_EQ(uploadedUptimeFileIds(), QSet<QUuid>{lower});
  markUptimeFileIdsUploaded({lower});
  // Marking the same id compares text, and the stored lower-case form does not match, so the list
  // grows from 2 to 3. The unreadable entry stays in it.
  EXPECT_EQ(defaults.value(k).toArray().size(), 3);
  markUptimeFileIdsUploaded({});
  EXPECT_EQ(defaults.value(k).toArray().size(), 3);
}

// The three paths follow the evidence directory the fixture has set. A null string then puts the
// directory and the suite back to their built-in defaults.
TEST_F(FilterAppGroupStoreTest, LocationsAreSettings) {
  EXPECT_EQ(uptimeEventsFilePath(), evidenceDir() + QStringLiteral("/uptime_events.jsonl"));
  EXPECT_EQ(powerEventsFilePath(), evidenceDir() + QStringLiteral("/power_events.json"));
  EXPECT_EQ(filterDaemonSuitePath(), evidenceDir() + QStringLiteral("/private/R7TX3MP2WQ.com.vantry.filter.json"));
  setFilterEvidenceDirectory(QString());
  EXPECT_EQ(filterEvidenceDirectory(), QStringLiteral("/var/lib/sievegate"));
  setFilterAppGroupSuitePath(QString());
  // Compares addresses: without a path the function must return the shared object itself, not
  // another one on the same file.
  EXPECT_EQ(filterAppGroupDefaults(), &platform::UserDefaults::appGroup());
}

}  // namespace
}  // namespace vantry::testing
