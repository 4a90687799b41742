/*
 * Stores and loads the state the filter shares through a settings suite, files beside that suite
 * and an evidence directory. Callers get a suite from the location functions and pass it to the
 * load and save functions, which mostly treat a null suite as an empty store. The block set takes
 * its own path: it lives in a file, is cached in memory by the file's identity, and falls back to
 * the suite's value and then to the default set. Lists are stored as JSON arrays and read record
 * by record. One mutex guards the locations and another the block set cache.
 */
#include "FilterAppGroupStore.h"

#include "ControlFrame.h"
#include "FilterEnforcementDump.h"
#include "FilterJsonReader.h"

#include "platform/core/DocumentStore.h"
#include "platform/core/Json.h"
#include "platform/core/Log.h"
#include "platform/core/UserDefaultsDate.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include <sys/stat.h>

namespace vantry {

// No larger set could reach the daemon, so none larger is read.
static_assert(platform::store_limits::filterBlockSet.maxBytes == qint64(kMaxControlFrame));

namespace app_group_store_detail {
constexpr double kTrafficKeepSeconds = 259200;  // 3 days
constexpr int kUploadedIdsLimit = 400;
constexpr int kUploadedIdsKeep = 200;

struct Locations {
  // Guards the paths and the map below. suiteAt does not take it, so its callers must already hold
  // it.
  std::mutex lock;
  QString suitePath;    // "" = the app's suite
  QString evidenceDir;  // "" = the default
  // Suites opened by path live as long as the process, so a pointer handed out stays valid.
  std::map<QString, std::unique_ptr<platform::UserDefaults>> suites;

  // Opens the suite on the first request for a path and returns the same object for that path from
  // then on.
  platform::UserDefaults *suiteAt(const QString &path) {
    auto &slot = suites[path];
    if (!slot) slot = std::make_unique<platform::UserDefaults>(path);
    return slot.get();
  }
};
// A function-local static is built on first use, once even when threads race, so the whole process
// shares one set of locations.
Locations &locations() {
  static Locations l;
  return l;
}

QString key(const char *k) { return QString::fromLatin1(k); }

template <class T, class F>
QByteArray encodeArray(const std::vector<T> &items, F encode) {
  QJsonArray a;
  for (const T &item : items) a.append(encode(item));
  return QJsonDocument(a).toJson(QJsonDocument::Compact);
}

// A stored list keeps every record that still decodes; one bad record never hides the rest.
template <class T, class F>
std::optional<std::vector<T>> decodeArray(const std::optional<QByteArray> &bytes, F decode, const char *what) {
  // A missing value and bytes that do not parse as an array both give nothing, which lets callers
  // choose their own empty result. An element that is no object is handed to decodeList as
  // undecodable.
  if (!bytes) return std::nullopt;
  const auto array = filter_json::parseArray(*bytes);
  if (!array) return std::nullopt;
  return platform::json::decodeList<T>(
      *array, [&](const QJsonValue &v) { return v.isObject() ? decode(v.toObject()) : std::nullopt; }, what);
}

QStringList storedUploadedIds(platform::UserDefaults &defaults) {
  const QJsonValue v = defaults.value(key(FilterStandardKeys::kUptimeFileUploadedIds));
  if (!v.isArray()) return {};
  QStringList out;
  for (const QJsonValue &e : v.toArray()) {
    // Unlike decodeArray, one element of the wrong type discards the whole list here, and the ids
    // then count as not uploaded.
    if (!e.isString()) return {};
    out << e.toString();
  }
  return out;
}
}  // namespace app_group_store_detail

// ---- Locations

platform::UserDefaults *filterAppGroupDefaults() {
  auto &l = app_group_store_detail::locations();
  std::lock_guard lock(l.lock);
  if (l.suitePath.isEmpty()) return &platform::UserDefaults::appGroup();
  return l.suiteAt(l.suitePath);
}

platform::UserDefaults *openFilterAppGroupSuite() { return filterAppGroupDefaults(); }

void setFilterAppGroupSuitePath(const QString &path) {
  auto &l = app_group_store_detail::locations();
  std::lock_guard lock(l.lock);
  // Affects later lookups only. Suites already opened stay in the map, so pointers handed out
  // earlier still refer to the previous path.
  l.suitePath = path;
}

QString filterAppGroupSuitePath() { return filterAppGroupDefaults()->filePath(); }

QString filterEvidenceDirectory() {
  auto &l = app_group_store_detail::locations();
  std::lock_guard lock(l.lock);
  return l.evidenceDir.isEmpty() ? QStringLiteral("/var/lib/sievegate") : l.evidenceDir;
}

void setFilterEvidenceDirectory(const QString &path) {
  auto &l = app_group_store_detail::locations();
  std::lock_guard lock(l.lock);
  l.evidenceDir = path;
}

// These paths are put together on each call, so a change of the evidence directory shows up in the
// next one.
QString uptimeEventsFilePath() { return filterEvidenceDirectory() + QStringLiteral("/uptime_events.jsonl"); }
QString powerEventsFilePath() { return filterEvidenceDirectory() + QStringLiteral("/power_events.json"); }
QString filterDaemonPrivateDirectory() { return filterEvidenceDirectory() + QStringLiteral("/private"); }

QString filterDaemonSuitePath() {
  return filterDaemonPrivateDirectory() + QLatin1Char('/') + QString::fromLatin1(platform::UserDefaults::kAppGroupSuite) +
         QStringLiteral(".json");
}

platform::UserDefaults *filterDaemonSuite() {
  // The path must be worked out before the lock is taken: filterEvidenceDirectory locks the same
  // mutex, which is not recursive, so calling it under the lock would deadlock.
  const QString path = filterDaemonSuitePath();
  auto &l = app_group_store_detail::locations();
  std::lock_guard lock(l.lock);
  return l.suiteAt(path);
}

// ---- Block set

namespace app_group_store_detail {

// Swaps the suite file's ".json" ending for the suffix: "/a/b.json" with ".blockSet.json" becomes
// "/a/b.blockSet.json". A path without that ending just gets the suffix added, so files of
// different suites in one directory do not collide.
QString besideSuite(const platform::UserDefaults *suite, const char *suffix) {
  QString base = suite->filePath();
  if (base.endsWith(QStringLiteral(".json"))) base.chop(5);
  return base + QLatin1String(suffix);
}

// The block set file last read or written, kept while its identity on disk
// stays the same: the daemon looks at the bytes on every configuration check
// and the app loads the set in many places; an unchanged million names is
// neither read nor decoded again.
struct FileCache {
  // Guards all the fields below, which describe one file together and are replaced together when
  // another path or a changed file is read.
  std::mutex lock;
  QString path;
  struct stat identity {};
  QByteArray bytes;
  std::shared_ptr<const FilterBlockSet> set;  // decoded once asked for
};
FileCache &blockSetCache() {
  static FileCache c;
  return c;
}

// Any failure of stat, not just a missing file, comes back as nothing, and callers then treat the
// file as absent.
std::optional<struct stat> identityOf(const QString &path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
  return st;
}

bool sameFile(const struct stat &a, const struct stat &b) {
  // Size alone would miss an edit that keeps the length, so device, inode and the modification
  // time down to the nanosecond must match too.
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// The file's bytes and, when it was decoded before, its set; none when there is no file.
std::optional<std::pair<QByteArray, std::shared_ptr<const FilterBlockSet>>> readCached(const QString &path) {
  // The identity is taken before the bytes are read. If the file is replaced in between, the cache
  // holds new bytes under the old identity, and the next call sees a mismatch and reads again.
  // Taken afterwards, old bytes could be kept under the new identity.
  const auto now = identityOf(path);
  if (!now) return std::nullopt;
  FileCache &c = blockSetCache();
  {
    // The lock is held for the comparison only and released before the disk read, so a slow read
    // does not block other users of the cache. Returning the bytes is cheap, as QByteArray shares
    // its data on copy.
    std::lock_guard lock(c.lock);
    if (c.path == path && sameFile(c.identity, *now)) return std::make_pair(c.bytes, c.set);
  }
  auto bytes = platform::DocumentStore::readBytes(path, platform::store_limits::filterBlockSet);
  if (!bytes) return std::nullopt;
  std::lock_guard lock(c.lock);
  c.path = path;
  c.identity = *now;
  c.bytes = *bytes;
  // The earlier set was decoded from other bytes, so it must go; loadSharedFilterBlockSet fills it
  // again through rememberDecoded.
  c.set.reset();
  return std::make_pair(*bytes, std::shared_ptr<const FilterBlockSet>());
}

// Keeps the set decoded from the file read last, while the file is unchanged.
void rememberDecoded(const QString &path, std::shared_ptr<const FilterBlockSet> set) {
  const auto now = identityOf(path);
  if (!now) return;
  FileCache &c = blockSetCache();
  std::lock_guard lock(c.lock);
  // Decoding ran without the lock, so the cache may have moved on to another file or version
  // meanwhile. The set is attached only if path and identity still match, and is otherwise left
  // out of the cache.
  if (c.path == path && sameFile(c.identity, *now)) c.set = std::move(set);
}

// What this process just wrote is what the next read finds.
void rememberWritten(const QString &path, const QByteArray &bytes, std::shared_ptr<const FilterBlockSet> set) {
  // The identity is read after the write, since writing changes it. Bytes and set are stored
  // together, so the next load needs neither a read nor a decode.
  const auto now = identityOf(path);
  if (!now) return;
  FileCache &c = blockSetCache();
  std::lock_guard lock(c.lock);
  c.path = path;
  c.identity = *now;
  c.bytes = bytes;
  c.set = std::move(set);
}

}  // namespace app_group_store_detail

QString filterBlockSetFilePath(const platform::UserDefaults *suite) {
  return app_group_store_detail::besideSuite(suite, ".blockSet.json");
}

QString filterEnforcementDumpFilePath(const platform::UserDefaults *suite) {
  return app_group_store_detail::besideSuite(suite, ".enforcementDump.json");
}

std::optional<QByteArray> storedFilterBlockSetBytes(const platform::UserDefaults *suite) {
  if (!suite) return std::nullopt;
  // The file wins over the suite's value, which is consulted only when the file cannot be read.
  if (auto cached = app_group_store_detail::readCached(filterBlockSetFilePath(suite))) return cached->first;
  return suite->data(app_group_store_detail::key(FilterAppGroupKeys::kBlockSet));
}

std::shared_ptr<const FilterBlockSet> loadSharedFilterBlockSet(platform::UserDefaults *suite) {
  // The default set is not owned here, so the deleter does nothing. Every path through this
  // function returns a set, never a null pointer.
  static const std::shared_ptr<const FilterBlockSet> defaultSet(&FilterBlockSet::defaultSet(),
                                                                 [](const FilterBlockSet *) {});
  if (!suite) return defaultSet;
  const QString file = filterBlockSetFilePath(suite);
  std::optional<QByteArray> bytes;
  if (auto cached = app_group_store_detail::readCached(file)) {
    if (cached->second) return cached->second;
    // The bytes are cached but not yet decoded, as after a call to storedFilterBlockSetBytes, so
    // they go through the decode below.
    bytes = std::move(cached->first);
  } else {
    bytes = suite->data(app_group_store_detail::key(FilterAppGroupKeys::kBlockSet));
  }
  if (!bytes) return defaultSet;
  if (auto set = FilterBlockSet::decode(*bytes)) {
    auto shared = std::make_shared<const FilterBlockSet>(std::move(*set));
    // When the bytes came from the suite because there is no file, there is no identity to match
    // and nothing is cached, so such a set is decoded again on each load.
    app_group_store_detail::rememberDecoded(file, shared);
    return shared;
  }
  platform::logOnce(QStringLiteral("filter-blockset-unreadable"),
                    QStringLiteral("[VTYFilter] the stored block set does not decode; using the default set"));
  return defaultSet;
}

// Hands out a full copy that the caller may change. Code that only reads can use
// loadSharedFilterBlockSet and avoid copying a large set.
FilterBlockSet loadFilterBlockSet(platform::UserDefaults *suite) { return *loadSharedFilterBlockSet(suite); }

bool saveFilterBlockSetWithoutDump(const FilterBlockSet &blockSet, platform::UserDefaults *suite) {
  using app_group_store_detail::key;
  const QByteArray bytes = blockSet.encode();
  // Stops before anything stored is touched, so an encoding that yields no bytes cannot replace
  // the existing set.
  if (bytes.isEmpty() || !suite) return false;
  const QString file = filterBlockSetFilePath(suite);
  const QString legacyKey = key(FilterAppGroupKeys::kBlockSet);
  // A stored set that no longer decodes is the user's configuration: keep it
  // aside before it is overwritten, so it can still be recovered.
  // (A set decoded before is known to decode: a million names are not parsed again.)
  const auto cached = app_group_store_detail::readCached(file);
  const std::optional<QByteArray> previous = cached ? std::optional(cached->first) : suite->data(legacyKey);
  // Decoding is the costly test and comes last: it is skipped when nothing is stored or when the
  // cache already holds a decoded set for this file.
  if (previous && !(cached && cached->second) && !FilterBlockSet::decode(*previous)) {
    // The old data is kept in the form it was found: a file is moved aside as a file, while a
    // value from the suite is copied to another key.
    if (QFileInfo::exists(file)) {
      platform::DocumentStore::moveAside(file, platform::store_limits::filterBlockSet);
    } else {
      platform::logWarning(QStringLiteral("[VTYFilter] moved an unreadable stored block set aside to %1")
                               .arg(key(FilterAppGroupKeys::kBlockSetUnreadable)));
      suite->setData(key(FilterAppGroupKeys::kBlockSetUnreadable), *previous);
    }
  }
  // A failed write returns here, before the suite's copies are removed below, so a store that
  // still relies on them loses nothing.
  if (!platform::DocumentStore::writeAtomically(file, bytes)) return false;
  app_group_store_detail::rememberWritten(file, bytes, std::make_shared<const FilterBlockSet>(blockSet));
  // A store written before: the suite's copies give way to the files.
  const QString legacyDump = key(FilterAppGroupKeys::kEnforcementDump);
  QStringList legacy;
  for (const QString &k : {legacyKey, legacyDump})
    if (suite->contains(k)) legacy << k;
  // Both keys go in one apply call, and a suite that holds neither is not written to at all.
  if (!legacy.isEmpty()) suite->apply({}, legacy);
  return true;
}

void saveFilterEnforcementDump(const FilterEnforcementDump &dump, platform::UserDefaults *suite) {
  if (!suite) return;
  platform::DocumentStore::writeAtomically(filterEnforcementDumpFilePath(suite), dump.encode());
}

void saveFilterBlockSet(const FilterBlockSet &blockSet, platform::UserDefaults *suite) {
  // The dump is derived from the set and written only after the set was saved, so a failed save
  // does not leave a dump of a set that was never stored.
  if (saveFilterBlockSetWithoutDump(blockSet, suite))
    saveFilterEnforcementDump(FilterEnforcementDump::fromBlockSet(blockSet), suite);
}

// ---- Traffic blocks

bool saveTrafficBlocks(const std::vector<FilterTrafficBlock> &blocks, platform::UserDefaults *suite) {
  if (!suite) return false;
  // Names never reach the store: each block keeps only its counts.
  return suite->setData(app_group_store_detail::key(FilterAppGroupKeys::kTrafficBlocks),
                        app_group_store_detail::encodeArray(blocks, [](const FilterTrafficBlock &b) {
                          // The caller's blocks are const and keep their names; the clearing
                          // happens on a copy.
                          FilterTrafficBlock slim = b;
                          slim.domains.clear();
                          return slim.toJson();
                        }));
}

std::vector<FilterTrafficBlock> loadTrafficBlocks(platform::UserDefaults *suite) {
  if (!suite) return {};
  auto blocks = app_group_store_detail::decodeArray<FilterTrafficBlock>(
      suite->data(app_group_store_detail::key(FilterAppGroupKeys::kTrafficBlocks)),
      [](const QJsonObject &o) { return FilterTrafficBlock::fromJson(o); }, "traffic block");
  if (!blocks) return {};
  // A store written before saves slimmed its blocks still holds names: they are
  // dropped here, never written back (a read racing the daemon's writes would lose
  // its blocks); the next save slims the file.
  for (FilterTrafficBlock &b : *blocks) b.domains.clear();
  // Without the explicit move the vector would be copied, because the returned expression is the
  // optional's content and not a local variable.
  return std::move(*blocks);
}

// Incoming blocks replace saved ones with the same start, even when their counts are smaller: a
// saved count of 10 followed by an incoming 4 leaves 4. This differs from mergeTrafficBlocks,
// which keeps the larger. An empty input returns true at once, without trimming old blocks.
bool mergeSavedTrafficBlocks(const std::vector<FilterTrafficBlock> &blocks, platform::UserDefaults *suite) {
  if (blocks.empty()) return true;
  const platform::Date cutoff = platform::Date::now().addingTimeInterval(-app_group_store_detail::kTrafficKeepSeconds);
  std::vector<FilterTrafficBlock> result;
  for (const FilterTrafficBlock &saved : loadTrafficBlocks(suite)) {
    const bool replaced =
        std::any_of(blocks.begin(), blocks.end(), [&](const FilterTrafficBlock &b) { return b.start == saved.start; });
    if (!replaced && saved.start >= cutoff) result.push_back(saved);
  }
  // The age limit holds for incoming blocks too, so a late block older than three days is not
  // stored.
  for (const FilterTrafficBlock &b : blocks)
    if (b.start >= cutoff) result.push_back(b);
  // Saved and incoming blocks were appended one after the other, so the list needs ordering by
  // start. The stable sort leaves blocks with equal starts in the order they were given.
  std::stable_sort(result.begin(), result.end(),
                   [](const FilterTrafficBlock &a, const FilterTrafficBlock &b) { return a.start < b.start; });
  // With a null suite the load above gave no blocks and this save returns false, which is how the
  // caller learns of it.
  return saveTrafficBlocks(result, suite);
}

// ---- Buffered events, captured domains, recording, heartbeat, log

std::vector<FilterUptimeEvent> loadBufferedFilterEvents(platform::UserDefaults *suite) {
  if (!suite) return {};
  return app_group_store_detail::decodeArray<FilterUptimeEvent>(
             suite->data(app_group_store_detail::key(FilterAppGroupKeys::kBufferedEvents)),
             [](const QJsonObject &o) { return FilterUptimeEvent::fromJson(o); }, "buffered filter event")
      .value_or(std::vector<FilterUptimeEvent>{});
}

void removeBufferedFilterEvents(const QSet<QUuid> &ids, platform::UserDefaults *suite) {
  std::vector<FilterUptimeEvent> kept;
  // Reads the whole list, drops the named events and writes the rest back, so an id that is not in
  // the buffer has no effect.
  for (FilterUptimeEvent &e : loadBufferedFilterEvents(suite))
    if (!ids.contains(e.id)) kept.push_back(std::move(e));
  if (!suite) return;
  suite->setData(app_group_store_detail::key(FilterAppGroupKeys::kBufferedEvents),
                 app_group_store_detail::encodeArray(kept, [](const FilterUptimeEvent &e) { return e.toJson(); }));
}

std::vector<CapturedDomain> loadCapturedDomains(platform::UserDefaults *suite) {
  if (!suite) return {};
  return app_group_store_detail::decodeArray<CapturedDomain>(
             suite->data(app_group_store_detail::key(FilterAppGroupKeys::kCapturedDomains)),
             [](const QJsonObject &o) { return CapturedDomain::fromJson(o); }, "captured domain")
      .value_or(std::vector<CapturedDomain>{});
}

void saveCapturedDomains(const std::vector<CapturedDomain> &domains, platform::UserDefaults *suite) {
  if (!suite) return;
  suite->setData(app_group_store_detail::key(FilterAppGroupKeys::kCapturedDomains),
                 app_group_store_detail::encodeArray(domains, [](const CapturedDomain &d) { return d.toJson(); }));
}

std::optional<platform::Date> recordingStartedAt(platform::UserDefaults *suite) {
  if (!suite) return std::nullopt;
  return platform::defaults::date(*suite, app_group_store_detail::key(FilterAppGroupKeys::kRecordingStartedAt));
}

void setRecordingStartedAt(const std::optional<platform::Date> &date, platform::UserDefaults *suite) {
  if (!suite) return;
  const QString k = app_group_store_detail::key(FilterAppGroupKeys::kRecordingStartedAt);
  // An empty date removes the key, so recordingStartedAt finds no stored start afterwards.
  if (date) platform::defaults::setDate(*suite, k, *date);
  else suite->remove(k);
}

std::optional<FilterTunnelHeartbeat> loadTunnelHeartbeat(platform::UserDefaults *suite) {
  if (!suite) return std::nullopt;
  const auto bytes = suite->data(app_group_store_detail::key(FilterAppGroupKeys::kTunnelHeartbeat));
  // No stored value and bytes that are no JSON object end the same way for the caller: no
  // heartbeat.
  if (!bytes) return std::nullopt;
  const auto o = filter_json::parseObject(*bytes);
  if (!o) return std::nullopt;
  return FilterTunnelHeartbeat::fromJson(*o);
}

void saveTunnelHeartbeat(const FilterTunnelHeartbeat &heartbeat, platform::UserDefaults *suite) {
  if (!suite) return;
  suite->setData(app_group_store_detail::key(FilterAppGroupKeys::kTunnelHeartbeat),
                 QJsonDocument(heartbeat.toJson()).toJson(QJsonDocument::Compact));
}

std::vector<QString> readProviderLog() {
  platform::UserDefaults *suite = openFilterAppGroupSuite();
  if (!suite) return {};
  const QJsonValue v = suite->value(app_group_store_detail::key(FilterAppGroupKeys::kProviderLog));
  if (!v.isArray()) return {};
  std::vector<QString> out;
  for (const QJsonValue &e : v.toArray()) {
    // A single entry that is no string empties the whole result, as in storedUploadedIds.
    if (!e.isString()) return {};
    out.push_back(e.toString());
  }
  return out;
}

// ---- Uptime evidence

std::vector<FilterUptimeEvent> readUptimeEventsFile() {
  const auto read = platform::DocumentStore::readBytes(uptimeEventsFilePath(), platform::store_limits::filterEvidence);
  if (!read) return {};
  const QByteArray &bytes = *read;
  // Stateless makes a multi-byte character cut off at the end of the input an error instead of
  // something held back for a next call. Any decoding error gives up the whole file, not just one
  // line.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = decoder.decode(bytes);
  if (decoder.hasError()) return {};
  std::vector<FilterUptimeEvent> out;
  int skipped = 0;
  QString line;
  // Ends the current line. Empty lines are passed over without counting as skipped, so a carriage
  // return followed by a line feed ends one line and adds no unreadable one.
  auto take = [&] {
    if (line.isEmpty()) return;
    if (auto e = FilterUptimeEvent::fromUptimeLine(line.toUtf8())) out.push_back(std::move(*e));
    else ++skipped;
    line.clear();
  };
  for (QChar c : text) {
    const char16_t u = c.unicode();
    // Splits at every Unicode line break, including next line and the line and paragraph
    // separators, not just at line feeds.
    if (u == 0x0A || u == 0x0B || u == 0x0C || u == 0x0D || u == 0x85 || u == 0x2028 || u == 0x2029) take();
    else line += c;
  }
  // The last line may have no line break after it and would otherwise be lost.
  take();
  if (skipped > 0)
    platform::logWarning(QStringLiteral("[VTYFilter] skipped %1 unreadable line(s) of the uptime file").arg(skipped));
  return out;
}

QSet<QUuid> uploadedUptimeFileIds() {
  QSet<QUuid> out;
  for (const QString &text : app_group_store_detail::storedUploadedIds(platform::UserDefaults::standard())) {
    const QUuid u = QUuid::fromString(text);
    // QUuid also parses the form in braces, which has 38 characters. The length test admits only
    // the plain form of 32 hex digits and 4 hyphens.
    if (text.size() == 36 && !u.isNull()) out.insert(u);
  }
  return out;
}

void markUptimeFileIdsUploaded(const QSet<QUuid> &ids) {
  if (ids.isEmpty()) return;
  platform::UserDefaults &defaults = platform::UserDefaults::standard();
  const QStringList stored = app_group_store_detail::storedUploadedIds(defaults);
  QStringList list = stored;
  for (const QUuid &id : ids) {
    const QString text = platform::json::uuidText(id);
    // Checking against the stored list is enough, because a set cannot hold the same id twice. New
    // ids go at the end, which keeps the oldest at the front.
    if (!stored.contains(text)) list << text;
  }
  // Trimming drops from the front: 390 stored and 20 new make 410, so the first 210 go and the
  // last 200 stay. Exactly 400 are left alone. Cutting to half the limit means the next trim comes
  // only after 201 more ids.
  if (list.size() > app_group_store_detail::kUploadedIdsLimit)
    list = list.mid(list.size() - app_group_store_detail::kUploadedIdsKeep);
  defaults.set(app_group_store_detail::key(FilterStandardKeys::kUptimeFileUploadedIds),
               QJsonArray::fromStringList(list));
}

}  // namespace vantry
