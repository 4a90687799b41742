/*
 * Reads and writes items in a GitHub repository over its REST API, one coroutine per operation. A
 * request is built by prepareRequest (deadline, path, token, URL) and sent by perform (budget and
 * breaker refusals, logging, metrics). Listings fetch one recursive tree, fingerprint each
 * folder's blobs and decode the folders whose fingerprint changed, taking item files from memory,
 * then the blob cache on disk, then the contents API. Writes use the contents API, except
 * moveShingle, which makes one commit through the Git data API. The coroutines change the caches
 * in memory; the files_ queue writes them to disk.
 */
#include "GitHubShinglesClient.h"

#include "ShinglesKit/core/GitBlob.h"
#include "ShinglesKit/core/GitHubRequestMetrics.h"
#include "ShinglesKit/core/JsonBytes.h"
#include "ShinglesKit/core/ShinglesSecrets.h"

#include "platform/core/Async.h"
#include "platform/core/DocumentStore.h"
#include "platform/core/Hash.h"
#include "platform/core/Json.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/UserDefaults.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringDecoder>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace shingles {

using platform::Error;
using platform::HttpRequest;
using platform::HttpResponse;
using platform::Result;
using Kind = GitHubClientError::Kind;

namespace {

// The tree of a large repository is a few MB; snapshots hold every listed item.
constexpr platform::StoreLimit kTreeCacheLimit{"the item repository's tree cache", 64 * platform::store_limits::MiB, false};
constexpr platform::StoreLimit kSnapshotLimit{"the item folder snapshots", 128 * platform::store_limits::MiB, false};
constexpr platform::StoreLimit kBlobLimit{"a cached item file", Shingle::kMaxFileBytes, false};

// What each answer may weigh: a larger one is abandoned as it arrives.
// A contents answer carries its file as base64 (4 bytes for 3) in JSON, in
// lines of 60 each ended by an escaped line break ("\n", 2 bytes).
constexpr qint64 base64Answer(qint64 bytes) {
  // For a file of 3,000 bytes: 4,000 characters of base64, 67 line breaks of 2 bytes (134), and 64
  // KB for the other JSON fields, 69,670 bytes in all. Adding 2 before the division rounds up to
  // whole groups, so a single byte still counts as 4 characters.
  const qint64 encoded = (bytes + 2) / 3 * 4;
  return encoded + (encoded / 60 + 1) * 2 + 64 * 1024;
}
// Tied to the cache's limit because the answer is parsed from its file by treeFile under that same
// limit: a larger answer could be received but not read.
constexpr qint64 kTreeAnswerMaxBytes = kTreeCacheLimit.maxBytes;
// The largest file whose bytes are kept for its tag.
constexpr qsizetype kFileCacheMaxBytes = 256 * 1024;
constexpr qint64 kDirectoryAnswerMaxBytes = 8 * platform::store_limits::MiB;  // 1,000 entries are ~0.5 MB
constexpr qint64 kSmallAnswerMaxBytes = 1 * platform::store_limits::MiB;       // refs, commits, writes
constexpr qint64 kGitDataAnswerMaxBytes = 8 * platform::store_limits::MiB;     // a new tree lists its entries
// A picture of a thread: as large as the image viewer shows.
constexpr qint64 kPictureMaxBytes = 20 * platform::store_limits::MiB;
// A picture arrives whole at 64 KB/s at least (other answers: requestDeadlineMs).
constexpr int kPictureDeadlineMs = int(kPictureMaxBytes / (64 * 1024) * 1000);
// A reset further ahead than GitHub's own hourly window is not believed.
constexpr double kLongestResetSeconds = 3600;
// Item files read from the repository at once during a listing.
constexpr size_t kParallelItemReads = 4;

// New item files are written under the first name. The second is still accepted when an item is
// read, listed or moved, and moveShingle replaces it by the first.
const QString kItemFile = QStringLiteral("shingle.json");
const QString kLegacyItemFile = QStringLiteral("testable.json");

bool isItemFileName(QStringView name) { return name == kItemFile || name == kLegacyItemFile; }

// A blob id from the repository names a cache file and a request: 40 hex digits only.
bool isBlobId(const QString &sha) {
  // Upper-case digits fail as well, so a blob has one cache file name. An item whose id fails here
  // is still read by its path but not kept in the blob cache, while fetchBlob and saveBlob refuse
  // such an id outright.
  if (sha.size() != 40) return false;
  for (const QChar c : sha)
    if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) return false;
  return true;
}

// "/" is encoded too, so a value stays one segment or one query value: the branch "feature/x"
// becomes "feature%2Fx" behind "?ref=".
QString encodeSegment(const QString &segment) { return QString::fromLatin1(QUrl::toPercentEncoding(segment)); }

// A repository path may reach a request only without "." or ".." segments,
// which would climb out of the contents API on the way.
bool isRepositoryPath(const QString &path) {
  // Whole segments are compared, so "a..b" passes and "a/../b" does not. prepareRequest hands in
  // the decoded path, which also catches dots written as "%2e%2e".
  for (const QStringView segment : QStringView(path).split(u'/'))
    if (segment == u"." || segment == u"..") return false;
  return true;
}

// Each "/"-separated segment percent-encoded, the separators kept.
QString encodePath(const QString &path) {
  QStringList parts = path.split(u'/');
  for (QString &p : parts) p = encodeSegment(p);
  return parts.join(u'/');
}

Error clientError(Kind kind) { return GitHubClientError::of(kind); }
Error httpError(int status, std::optional<QString> message = std::nullopt) {
  return GitHubClientError::http(status, std::move(message));
}

// The "message" text of a JSON error body, or none.
std::optional<QString> bodyMessage(const QByteArray &body) {
  // An empty or HTML body parses to a null document, which is not an object, so the caller gets no
  // message instead of an error.
  const QJsonDocument doc = QJsonDocument::fromJson(body);
  if (!doc.isObject()) return std::nullopt;
  const QJsonValue m = doc.object().value(QStringLiteral("message"));
  if (!m.isString()) return std::nullopt;
  return m.toString();
}

Error decodingError(const Error &cause) { return GitHubClientError::decoding(cause.localizedDescription()); }

// A chunked answer that does not read whole lost its end: Qt ends a body
// whose connection closed before its last chunk as if it were whole.
Error cutBeforeLastChunk() {
  return GitHubClientError::network(QStringLiteral("The answer was cut off before its last chunk.")).toError();
}
Error undecodable(const HttpResponse &response, const Error &cause) {
  return response.chunked ? cutBeforeLastChunk() : decodingError(cause);
}

// Decimal integer with an optional sign, digits only, no blanks or overflow.
std::optional<qint64> parseInteger(const QByteArray &text) {
  // "+60" gives 60 and "-1" gives -1; an empty text, a lone "+", "6 0" and "9223372036854775808"
  // (one past the largest qint64) give none. recordRateLimit relies on none to keep the number it
  // already has.
  if (text.isEmpty()) return std::nullopt;
  qsizetype i = (text[0] == '+' || text[0] == '-') ? 1 : 0;
  if (i == text.size()) return std::nullopt;
  for (qsizetype k = i; k < text.size(); ++k)
    if (text[k] < '0' || text[k] > '9') return std::nullopt;
  bool ok = false;
  const qint64 v = (text[0] == '+' ? text.mid(1) : text).toLongLong(&ok);
  return ok ? std::optional(v) : std::nullopt;
}

// A JSON string: UTF-8 with quotes, backslashes and control characters escaped.
QByteArray jsonString(QStringView text) {
  const QByteArray utf8 = text.toUtf8();
  QByteArray out;
  out.reserve(utf8.size() + 2);
  out += '"';
  for (const char c : utf8) {
    // char may be signed. Without the cast the bytes of a multi-byte UTF-8 character would be
    // negative, pass for control characters and be escaped one by one, which would change the
    // text.
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      out += "\\u00";
      out += "0123456789abcdef"[u >> 4];
      out += "0123456789abcdef"[u & 15];
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

// What an unexpected answer to a file or blob read means.
Error readError(int status) {
  if (status == 401 || status == 403) return httpError(status, QStringLiteral("Access denied."));
  if (status == 404) return clientError(Kind::fileNotFound);
  if (status >= 500 && status <= 599) return clientError(Kind::serverError);
  return httpError(status);
}

// What an unexpected answer to a write (or a Git data request) means; 404 is the caller's.
Error writeError(const HttpResponse &response) {
  const int s = response.status;
  if (s == 401 || s == 403) return httpError(s, QStringLiteral("Access denied."));
  // Tested ahead of the 4xx range so that a conflict keeps a kind of its own. 422 falls into that
  // range and stays an HTTP error with its status, which createShingleIfAbsent and moveShingle
  // look for.
  if (s == 409) return clientError(Kind::conflict);
  if (s >= 400 && s <= 499) return httpError(s, bodyMessage(response.body));
  if (s >= 500 && s <= 599) return clientError(Kind::serverError);
  return httpError(s);
}

// A regular file of a tree the Git data API builds.
QJsonObject gitTreeEntry(const QString &path) {
  // Only half an entry. moveShingle adds the rest: "content" for new text, "sha" to reuse a blob
  // the repository already has, or a null "sha" to remove the path.
  return {{QStringLiteral("path"), path}, {QStringLiteral("mode"), QStringLiteral("100644")},
          {QStringLiteral("type"), QStringLiteral("blob")}};
}

// A stand-in for an item that failed to load never replaces the stored item.
Error placeholderRefused() {
  return Error(QStringLiteral("GitHubShinglesClient"), 1,
               QStringLiteral("This item failed to load, so it is not written over the stored one."));
}

constexpr int kAnswerTooLargeCode = 2;

// An answer over its route's cap, named by what was asked.
Error answerTooLarge(const QString &path, qint64 cap) {
  // The query ("?ref=...", "?recursive=1") is cut off, so the message names just the path. A cap
  // below 1 MB, or the 0 that perform passes when there was none, is shown as 1 MB.
  const QString what = path.section(u'?', 0, 0);
  return Error(QStringLiteral("GitHubShinglesClient"), kAnswerTooLargeCode,
               QStringLiteral("GitHub's answer for %1 is larger than %2 MB, so it was not read.")
                   .arg(what)
                   .arg(std::max<qint64>(1, cap / platform::store_limits::MiB)));
}

// Logs the refused name and hands back an error. A caller that merely skips one file of many drops
// the error with a cast to void and keeps the log line.
Error badComponent(const QString &what, const QString &value) {
  platform::logWarning(QStringLiteral("GitHubShinglesClient: skipped %1 \"%2\": not one path component").arg(what, value));
  return clientError(Kind::invalidURL);
}

}  // namespace

// ---- Settings, creation and registry ----

QString GitHubShinglesClient::apiBaseURL() {
  // The environment wins over the stored setting, and that over the public address. A value of
  // blanks counts as not set. Trailing slashes go because repoURL adds its own.
  QString value = qEnvironmentVariable(kApiBaseSetting).trimmed();
  if (value.isEmpty())
    value = platform::UserDefaults::standard().string(QString::fromLatin1(kApiBaseSetting)).value_or(QString()).trimmed();
  if (value.isEmpty()) value = QStringLiteral("https://api.github.com");
  while (value.endsWith(u'/')) value.chop(1);
  return value;
}

QString GitHubShinglesClient::registryKey(const ShinglesConfig &config) {
  return config.repoOwner() + u'/' + config.repoName() + u'/' + config.githubBranch;
}

GitHubShinglesClient &GitHubShinglesClient::shared(const ShinglesConfig &config) {
  static std::map<QString, std::unique_ptr<GitHubShinglesClient>> registry;
  // One client per owner, repository and branch, kept until the process ends, so all callers share
  // its caches and its view of the request budget. The config of the first call for a key is the
  // one its client keeps.
  std::unique_ptr<GitHubShinglesClient> &slot = registry[registryKey(config)];
  if (!slot) slot = std::make_unique<GitHubShinglesClient>(config);
  return *slot;
}

GitHubShinglesClient::GitHubShinglesClient(ShinglesConfig config)
    : config_(std::move(config)), files_(std::make_unique<platform::SerialQueue>(QStringLiteral("GitHubShinglesClient files"), platform::SerialQueue::Priority::background)) {
  // Set before any blob is looked up: localBlob and remoteBlob skip the disk while this is empty.
  blobCacheDir_ = blobCacheDirectory();
  restoreCaches();
}

// The block that persistTreeCache posted finds alive_ gone and does nothing, so a tree write still
// waiting is handed to the file queue here.
GitHubShinglesClient::~GitHubShinglesClient() { writeTreeCache(); }

void GitHubShinglesClient::waitForCacheWrites() {
  // The coalesced tree write must be on the queue before the empty job below; otherwise the wait
  // could end with that write not even queued. The queue is serial, so the empty job runs after
  // everything queued earlier.
  writeTreeCache();
  files_->sync([] {});
}

QString GitHubShinglesClient::storedToken() const {
  return ShinglesSecrets::shared().gitHubToken(config_.patKey).value;
}

QCoro::Task<Result<QString>> GitHubShinglesClient::requestToken() {
  // The keychain is read off this thread; its answer comes before the token counts.
  co_await ShinglesSecrets::shared().answered(config_.patKey);
  const SecretLookup token = ShinglesSecrets::shared().gitHubToken(config_.patKey);
  // Only Absent is "no token"; a keyring that could not answer says so, and
  // nothing is sent.
  switch (token.status) {
    case platform::SecretStatus::Found:
      // An entry that holds nothing but blanks is treated like a missing one; sending it would
      // produce an empty Bearer header.
      if (token.value.trimmed().isEmpty()) co_return clientError(Kind::noPAT);
      co_return token.value.trimmed();
    case platform::SecretStatus::Absent: co_return clientError(Kind::noPAT);
    case platform::SecretStatus::Locked:
      co_return Error(QStringLiteral("ShinglesSecrets"), int(token.status),
                      QStringLiteral("The keyring is locked. Unlock it so the GitHub token can be read."));
    case platform::SecretStatus::NoService:
    case platform::SecretStatus::Failed:
      co_return Error(QStringLiteral("ShinglesSecrets"), int(token.status), QStringLiteral("The keyring could not be read."));
  }
  co_return clientError(Kind::noPAT);
}

bool GitHubShinglesClient::hasToken() const { return !storedToken().isEmpty(); }

QString GitHubShinglesClient::repoURL() const {
  return apiBaseURL() + QStringLiteral("/repos/") + encodeSegment(config_.repoOwner()) + u'/' +
         encodeSegment(config_.repoName());
}

QString GitHubShinglesClient::contentsBaseURL() const { return repoURL() + QStringLiteral("/contents"); }

QString GitHubShinglesClient::cacheKey() const {
  QString key = config_.repoOwner() + u'-' + config_.repoName() + u'-' + config_.githubBranch;
  // A branch may hold "/", which would turn the cache file's name into a path with directories:
  // owner "a", repository "b" and branch "feature/x" give "a-b-feature_x".
  return key.replace(u'/', u'_');
}

QString GitHubShinglesClient::treeCachePath() const {
  return platform::Paths::documentPath(QStringLiteral("Cache/shingle-tree-") + cacheKey() + QStringLiteral(".json"));
}

QString GitHubShinglesClient::folderSnapshotsPath() const {
  return platform::Paths::documentPath(QStringLiteral("Cache/shingle-folders-") + cacheKey() + QStringLiteral(".json"));
}

QString GitHubShinglesClient::blobCacheDirectory() {
  // Not keyed by repository or branch, unlike the two cache files above: a blob id is fixed by the
  // file's bytes, so clients can share one directory.
  return platform::Paths::ensureDir(platform::Paths::documentPath(QStringLiteral("Cache/shingle-blobs")));
}

QString GitHubShinglesClient::folderPath(ShingleFolder folder) const {
  return RepositoryLayout::folderPath(config_.shinglesPath, folder);
}
QStringList GitHubShinglesClient::rootPaths() const { return RepositoryLayout::rootPaths(config_.shinglesPath); }
QStringList GitHubShinglesClient::folderPaths(ShingleFolder folder) const {
  return RepositoryLayout::folderPaths(config_.shinglesPath, folder);
}

// ---- Persisted caches ----

void GitHubShinglesClient::restoreCaches() {
  // Tree answers a killed start was reading.
  const QFileInfo tree(treeCachePath());
  for (const QFileInfo &left : tree.dir().entryInfoList({tree.fileName() + QStringLiteral(".answer-*")}, QDir::Files | QDir::Hidden))
    QFile::remove(left.filePath());
  // Read a piece at a time, as the tree answer is: the file is as large.
  if (tree.exists()) {
    // The entity tag comes back with the entries, so the first tree request of this run is already
    // conditional, and an unchanged repository answers 304 without sending its tree again.
    Result<GitHubRecords::CachedTree> cached = GitHubRecords::cachedTreeFile(treeCachePath(), kTreeCacheLimit);
    // A file that is there but cannot be read is moved aside, so the next start does not stumble
    // over it again; the tree is then fetched in full.
    if (cached) treeCache_ = TreeCacheEntry{cached->etag, std::move(cached.value().entries)};
    else if (QFileInfo::exists(treeCachePath())) platform::DocumentStore::moveAside(treeCachePath(), kTreeCacheLimit);
    // The generation moves at each change of treeCache_, which is how folderViews and fetchFolders
    // notice that their derived data is out of date. The value 0 is taken there as "a tree that is
    // not kept".
    ++treeGeneration_;
  }

  // The folders' fingerprints only: an item is read when its folder is first
  // listed unchanged (loadSnapshotItems), so a start holds no second copy of
  // the items the sync engine's records hold.
  const QString snapshotsPath = folderSnapshotsPath();
  if (!QFileInfo::exists(snapshotsPath)) return;
  // Called without an item callback, so just each folder's fingerprint and completeness come back.
  // A null item list in FolderSnapshot means "not read yet", not "empty folder".
  if (const std::optional<std::map<QString, SnapshotFolder>> folders = readSnapshotsFile({})) {
    for (const auto &[key, folder] : *folders)
      if (folder.whole) folderSnapshots_.emplace(key, FolderSnapshot{folder.fingerprint, nullptr});
    return;
  }
  // The piecewise reader could not take the file. From here the whole text is parsed, and a
  // document that does not parse at all is moved aside.
  const std::optional<QByteArray> bytes = platform::DocumentStore::readBytes(snapshotsPath, kSnapshotLimit);
  if (!bytes) return;
  // Texts only QJsonDocument reads: the whole document, the items read at once.
  const std::optional<QJsonDocument> snapshots = platform::json::parse(*bytes);
  if (!snapshots) platform::DocumentStore::moveAside(snapshotsPath, kSnapshotLimit);
  if (!snapshots || !snapshots->isObject()) return;
  const QJsonObject all = snapshots->object();
  for (auto it = all.begin(); it != all.end(); ++it) {
    const QJsonObject o = it.value().toObject();
    if (!o.value(QStringLiteral("fingerprint")).isString() || !o.value(QStringLiteral("shingles")).isArray()) continue;
    std::vector<Shingle> items;
    bool whole = o.value(QStringLiteral("loadFailed")).toArray().isEmpty();
    for (const QJsonValue &v : o.value(QStringLiteral("shingles")).toArray()) {
      Result<Shingle> item = v.isObject() ? Shingle::fromJson(v.toObject()) : Result<Shingle>(Error());
      if (!item) {
        // One unreadable item drops the whole folder. A shorter list kept under the folder's
        // fingerprint would be served as complete for as long as the repository does not change.
        whole = false;
        break;
      }
      items.push_back(std::move(item).value());
    }
    if (whole)
      folderSnapshots_.emplace(it.key(), FolderSnapshot{o.value(QStringLiteral("fingerprint")).toString(),
                                                        std::make_shared<const std::vector<Shingle>>(std::move(items))});
  }
}

std::optional<std::map<QString, GitHubShinglesClient::SnapshotFolder>> GitHubShinglesClient::readSnapshots(
    const QByteArray &bytes, const SnapshotItem &item) {
  return readSnapshotsFrom(QByteArrayView(bytes), item);
}

std::optional<std::map<QString, GitHubShinglesClient::SnapshotFolder>> GitHubShinglesClient::readSnapshotsFile(
    const SnapshotItem &item) const {
  // A file that cannot be opened gives none, the same answer as one that cannot be split.
  // restoreCaches then tries the slower reader, and loadSnapshotItems reports failure.
  std::optional<platform::DocumentStore::PieceReader> file = platform::DocumentStore::openBytes(folderSnapshotsPath(), kSnapshotLimit);
  if (!file) return std::nullopt;
  return readSnapshotsFrom(json::piecesOf(*file), item);
}

// Hands each item object to the callback as it passes and parses what remains as an ordinary
// document for the fingerprints. The count of items seen has to match the length of the array in
// that document: a folder named twice with 3 and 2 items counts 5 against an array of 3 or 2, so
// it is not whole and will be read again from the repository.
template <class Source>
std::optional<std::map<QString, GitHubShinglesClient::SnapshotFolder>> GitHubShinglesClient::readSnapshotsFrom(
    const Source &source, const SnapshotItem &item) {
  std::map<QByteArray, std::pair<qsizetype, bool>> seen;  // per folder: items, and whether each was an object
  const auto each = [&](const QList<QByteArray> &path, std::optional<QByteArrayView> object) {
    // value(1) is empty for a path that has no second step, so anything that is not inside a
    // folder's "shingles" is left alone.
    if (path.value(1) != "shingles") return false;
    auto &[count, objects] = seen.try_emplace(path.value(0), 0, true).first->second;
    ++count;
    // Once false it stays false: one entry that is not an object spoils the folder, even if proper
    // objects follow.
    objects = objects && object;
    if (item) item(path.value(0), object);
    return bool(object);
  };
  QByteArray rest;
  if (!json::split(source, 3, each, rest)) return std::nullopt;
  const QJsonDocument document = QJsonDocument::fromJson(rest);
  std::map<QString, SnapshotFolder> folders;
  const QJsonObject all = document.object();
  for (auto it = all.begin(); it != all.end(); ++it) {
    const QJsonObject o = it.value().toObject();
    const QJsonValue fingerprint = o.value(QStringLiteral("fingerprint")), listed = o.value(QStringLiteral("shingles"));
    // A folder with an empty list was not met during the split. It starts here with count 0 and
    // true, which agrees with its empty array, so an empty folder counts as whole.
    const auto [count, objects] = seen.try_emplace(it.key().toUtf8(), 0, true).first->second;
    // An older build kept stand-ins for items that failed to load: read again.
    // A folder named twice is not read whole.
    const bool whole = fingerprint.isString() && listed.isArray() && objects && count == listed.toArray().size() &&
                       o.value(QStringLiteral("loadFailed")).toArray().isEmpty();
    folders.emplace(it.key(), SnapshotFolder{fingerprint.toString(), whole});
  }
  return folders;
}

// Goes through the whole snapshot file and decodes the items of one folder. The snapshot is filled
// only if each item decodes and the file still carries the fingerprint held in memory. On false
// the snapshot is left as it was, and fetchFolders drops it and builds the folder from its blobs.
bool GitHubShinglesClient::loadSnapshotItems(const QString &key, FolderSnapshot &snapshot) const {
  const QByteArray wanted = key.toUtf8();
  std::vector<Shingle> items;
  bool read = true;
  const auto each = [&](const QByteArray &folder, std::optional<QByteArrayView> object) {
    // An entry that is not an object is passed over here but makes the folder not whole, which the
    // check below catches. After a first failure the remaining items are not decoded, as the
    // result is lost anyway.
    if (folder != wanted || !read || !object) return;
    // fromRawData does not copy: the array points at the reader's own bytes, which count on
    // nothing beyond this callback.
    Result<Shingle> item = Shingle::decode(QByteArray::fromRawData(object->data(), object->size()));
    if (!item) {
      read = false;
      return;
    }
    shareWithKnown(*item);
    items.push_back(std::move(item).value());
  };
  const std::optional<std::map<QString, SnapshotFolder>> folders = readSnapshotsFile(each);
  if (!read || !folders || !folders->count(key)) return false;
  const SnapshotFolder &folder = folders->at(key);
  if (!folder.whole || folder.fingerprint != snapshot.fingerprint) return false;
  snapshot.shingles = std::make_shared<const std::vector<Shingle>>(std::move(items));
  return true;
}

// The two cache files are written behind on the client's file queue (each
// write is synced to disk), from copies, as text directly: they hold every
// entry of the tree and every listed item, and building one document of them
// first costs more than the listing that changed them.
void GitHubShinglesClient::persistTreeCache() {
  // Handed to the file queue once the work under way yields, so a listing's
  // own decoding is not slowed by encoding the tree, and changes coalesce.
  if (treePersistQueued_) return;
  treePersistQueued_ = true;
  // The client may be gone when the main thread gets to this block. The weak pointer is tested
  // first, and `this` is touched only while alive_ still exists.
  platform::onMain([this, alive = std::weak_ptr<bool>(alive_)] {
    if (alive.lock()) writeTreeCache();
  });
}

void GitHubShinglesClient::writeTreeCache() {
  // The flag also says whether there is something to write, so the destructor, waitForCacheWrites
  // and the posted block may all come here and the tree is written once. It is cleared before the
  // copy is taken, so a later change queues a new write.
  if (!treePersistQueued_) return;
  treePersistQueued_ = false;
  const QString path = treeCachePath();
  // The tree was dropped after a 404 or a cut-short listing. Its file has to go as well, or the
  // next start would restore the very entries that were given up.
  if (!treeCache_) {
    files_->async([path] { QFile::remove(path); });
    return;
  }
  // The job gets its own copy of the entry, since treeCache_ can be replaced or reset by a
  // coroutine while the file queue is still writing.
  files_->async([path, cache = *treeCache_] {
    // Written a piece at a time: the text is as large as the answer was.
    platform::DocumentStore::writeAtomically(path, [&](const platform::DocumentStore::Write &write) {
      QByteArray out = "{\"etag\":" + jsonString(cache.etag) + ",\"entries\":[";
      out.reserve(1024 * 1024 + 4096);
      bool first = true;
      for (const TreeEntry e : cache.entries) {
        // exchange returns the old value and stores false, so the first entry gets no comma and
        // each later one does.
        if (!std::exchange(first, false)) out += ',';
        out += "{\"path\":" + jsonString(e.path()) + ",\"type\":" + jsonString(e.type()) + ",\"sha\":" + jsonString(e.sha()) + '}';
        // Handed on in pieces of about 1 MB. The test comes after an entry is complete, so a piece
        // may run over by one entry but never splits the bookkeeping of the comma.
        if (out.size() >= 1024 * 1024) {
          if (!write(out)) return;
          out.clear();
        }
      }
      out += "]}";
      write(out);
    });
  });
}

// Writes a new snapshot file from three kinds of folder: those with items in memory are encoded,
// those not read yet are copied byte for byte from the present file, and those whose copy there
// does not match are left out. The file queue runs this on a copy of the map, whose item lists are
// shared and constant.
void GitHubShinglesClient::persistFolderSnapshots() {
  // Written an item at a time: every listed item together may be large.
  files_->async([path = folderSnapshotsPath(), snapshots = folderSnapshots_] {
    // A folder whose items were not read yet keeps its items' bytes from the
    // file as it is; one that is no longer there is left out (read again).
    std::optional<QByteArray> old;
    // These views point into `old`, so `old` must live until the last item is written. That is why
    // both are declared out here and not inside the branch below.
    std::map<QByteArray, std::vector<QByteArrayView>> kept;
    std::optional<std::map<QString, SnapshotFolder>> oldFolders;
    // The present file is read only when at least one folder still lacks its items. When all are
    // in memory, nothing of it is needed.
    if (std::any_of(snapshots.begin(), snapshots.end(), [](const auto &s) { return !s.second.shingles; })) {
      old = platform::DocumentStore::readBytes(path, kSnapshotLimit);
      if (old)
        oldFolders = readSnapshots(*old, [&](const QByteArray &folder, std::optional<QByteArrayView> object) {
          if (object) kept[folder].push_back(*object);
        });
    }
    const auto keptWhole = [&](const QString &key, const FolderSnapshot &snap) {
      if (!oldFolders || !oldFolders->count(key)) return false;
      const SnapshotFolder &folder = oldFolders->at(key);
      // The file may date from another state of the folder than the one in memory. Copying its
      // items under the new fingerprint would pass old items off as current.
      return folder.whole && folder.fingerprint == snap.fingerprint;
    };
    platform::DocumentStore::writeAtomically(path, [&](const platform::DocumentStore::Write &write) {
      QByteArray out = "{";
      bool firstFolder = true;
      for (const auto &[key, snap] : snapshots) {
        if (!snap.shingles && !keptWhole(key, snap)) continue;
        if (!std::exchange(firstFolder, false)) out += ',';
        out += jsonString(key) + ":{\"fingerprint\":" + jsonString(snap.fingerprint) + ",\"shingles\":[";
        QByteArray failed;
        bool first = true;
        if (!snap.shingles) {
          for (const QByteArrayView item : kept[key.toUtf8()]) {
            if (!std::exchange(first, false)) out += ',';
            // What was gathered so far goes out before the item, because the item is written
            // straight from the old bytes and would otherwise land ahead of its own comma or
            // folder header.
            if (!write(out) || !write(item)) return;
            out.clear();
          }
        }
        static const std::vector<Shingle> kNone;
        for (const Shingle &s : snap.shingles ? *snap.shingles : kNone) {
          if (!std::exchange(first, false)) out += ',';
          const QByteArray item = s.encode();
          // An item that would take the buffer past 1 MB is written on its own, after the buffer,
          // so the order holds and a big item is not copied once more.
          if (out.size() + item.size() > 1024 * 1024) {
            if (!write(out) || !write(item)) return;
            out.clear();
          } else {
            out += item;
          }
          // A folder written with a "loadFailed" list is not accepted as whole when it is read
          // back, so its items are fetched again.
          if (s.loadFailed) failed += (failed.isEmpty() ? "" : ",") + jsonString(s.id);
        }
        out += ']';
        if (!failed.isEmpty()) out += ",\"loadFailed\":[" + failed + ']';
        out += '}';
      }
      out += '}';
      write(out);
    });
  });
}

// Sorts the tree's files into the asked folders. Each result is a row of the tree and the length
// of the folder prefix to cut from its path, so no path is copied here. A folder can have several
// paths, and all of them feed the same list.
std::map<ShingleFolder, std::vector<GitHubShinglesClient::FolderBlob>> GitHubShinglesClient::folderBlobs(
    const std::vector<ShingleFolder> &folders, const GitTree &entries) const {
  // One pass over the tree for every folder asked: no folder's paths lie
  // under another's, so the first that matches is the only one.
  std::vector<std::pair<QString, ShingleFolder>> prefixes;
  std::map<ShingleFolder, std::vector<FolderBlob>> kept;
  for (ShingleFolder folder : folders) {
    // Looks idle but creates the entry. A folder without files must still appear in the result:
    // folderViews builds its views from this map, and fetchFolders reads them with at(), which
    // throws on a missing key.
    kept[folder];
    // The slash belongs to the prefix, so files under "items-old/" are not taken for files of
    // "items".
    for (const QString &p : folderPaths(folder)) prefixes.emplace_back(p + u'/', folder);
  }
  // Counted first, so each list is made at its size, not grown by doubling.
  const auto each = [&](const std::function<void(ShingleFolder, quint32 row, quint32 prefixLength)> &take) {
    for (size_t row = 0; row < entries.size(); ++row) {
      const TreeEntry e = entries.at(row);
      if (!e.isBlob()) continue;
      for (const auto &[p, folder] : prefixes)
        if (e.path().startsWith(p)) {
          take(folder, quint32(row), quint32(p.size()));
          break;
        }
    }
  };
  std::map<ShingleFolder, size_t> counts;
  each([&counts](ShingleFolder folder, quint32, quint32) { ++counts[folder]; });
  for (const auto &[folder, n] : counts) kept[folder].reserve(n);
  each([&kept](ShingleFolder folder, quint32 row, quint32 prefixLength) { kept[folder].push_back({row, prefixLength}); });
  return kept;
}

std::vector<GitHubShinglesClient::FolderBlob> GitHubShinglesClient::folderBlobs(ShingleFolder folder,
                                                                                const GitTree &entries) const {
  return std::move(folderBlobs(std::vector<ShingleFolder>{folder}, entries)[folder]);
}

QString GitHubShinglesClient::folderFingerprint(ShingleFolder folder, const GitTree &entries) const {
  return fingerprintOf(entries, folderBlobs(folder, entries));
}

namespace {
// Whether `a` comes before `b` in code point order (the order of their UTF-8
// bytes), which differs from UTF-16's where a surrogate meets U+E000..U+FFFF.
bool beforeInCodePoints(QStringView a, QStringView b) {
  const qsizetype n = std::min(a.size(), b.size());
  for (qsizetype i = 0; i < n; ++i) {
    char16_t x = a[i].unicode(), y = b[i].unicode();
    if (x == y) continue;
    // Below 0xD800 the UTF-16 order is already right. Above it the two ranges change places:
    // U+FFFD becomes 0xF7FD, and 0xD83D, the first half of U+1F600, becomes 0xF83D, so U+FFFD
    // sorts first. Compared as they stand, 0xD83D would come before 0xFFFD.
    if (x >= 0xD800 && y >= 0xD800) {
      x = char16_t(x >= 0xE000 ? x - 0x800 : x + 0x2000);
      y = char16_t(y >= 0xE000 ? y - 0x800 : y + 0x2000);
    }
    return x < y;
  }
  return a.size() < b.size();
}
}  // namespace

// Any file added, removed, renamed or changed in the folder, media included, alters a path or a
// blob id and with it the result. Sorting first makes the value independent of the order in which
// the tree lists its files.
QString GitHubShinglesClient::fingerprintOf(const GitTree &tree, const std::vector<FolderBlob> &blobs) {
  // The blob id of the lines "<path>\0<sha>", sorted by their UTF-8 bytes and
  // joined by "\n", hashed piece by piece; the lines are made one at a time
  // as they are hashed, never all at once (a folder may list hundreds of thousands).
  std::vector<quint32> order;
  order.reserve(blobs.size());
  for (const FolderBlob &b : blobs) order.push_back(b.row);
  // A path that is the start of another comes first ("\0" before any of its characters).
  std::sort(order.begin(), order.end(), [&tree](quint32 i, quint32 j) {
    const QStringView a = tree.at(i).path(), b = tree.at(j).path();
    // Paths are compared as they are, without building a UTF-8 copy for each comparison. The blob
    // id decides between rows with the same path, so that the result does not depend on how the
    // sort leaves equal elements.
    if (a != b) return beforeInCodePoints(a, b);
    return tree.at(i).sha() < tree.at(j).sha();
  });
  const auto line = [&tree](quint32 row) {
    QByteArray text = tree.at(row).path().toUtf8();
    text += '\0';
    text += tree.at(row).sha().toUtf8();
    return text;
  };
  // Git's blob header states the length before the content, so the lines are made twice: once to
  // be measured, once to be hashed. Two lines of 50 and 60 bytes have one line break between them
  // and give 111; no files give 0.
  qsizetype length = order.empty() ? 0 : qsizetype(order.size()) - 1;
  for (const quint32 row : order) length += line(row).size();
  QCryptographicHash sha1(QCryptographicHash::Sha1);
  QByteArray header = "blob " + QByteArray::number(length);
  header += '\0';
  sha1.addData(header);
  for (size_t k = 0; k < order.size(); ++k) {
    if (k) sha1.addData("\n");
    sha1.addData(line(order[k]));
  }
  return QString::fromLatin1(sha1.result().toHex());
}

// ---- Request pipeline ----

std::optional<QUrl> GitHubShinglesClient::makeURL(const QString &text) const {
  // Strict parsing refuses a text with characters that should have been encoded, where the default
  // mode would repair it and might ask for something else than was meant.
  const QUrl url = QUrl::fromEncoded(text.toUtf8(), QUrl::StrictMode);
  // The token must not cross the network in clear.
  if (!url.isValid() || url.host().isEmpty() || !platform::isSecureOrLocal(url)) return std::nullopt;
  return url;
}

HttpRequest GitHubShinglesClient::baseRequest(const QUrl &url, const QString &token) const {
  HttpRequest r;
  r.url = url;
  r.timeoutMs = 60000;
  r.totalTimeoutMs = requestDeadlineMs;
  // A default for small answers. The tree, directory, file, blob and Git data requests put their
  // own cap in its place before sending.
  r.maxResponseBytes = kSmallAnswerMaxBytes;
  // The request carries the token in a header, and a redirect to another host would take it there.
  r.sameOriginRedirectsOnly = true;
  r.header("Authorization", "Bearer " + token.toUtf8())
      .header("Accept", "application/vnd.github+json")
      .header("X-GitHub-Api-Version", "2022-11-28");
  return r;
}

QString GitHubShinglesClient::logPath(const QUrl &url) const {
  if (url.isEmpty()) return QStringLiteral("?");
  const QString text = QString::fromUtf8(url.toEncoded());
  const QString prefix = repoURL() + u'/';
  // Log lines are shortened to what differs between requests, such as "contents/..." or
  // "git/trees/...". A URL outside this repository's address is logged in full.
  return text.startsWith(prefix) ? text.mid(prefix.size()) : text;
}

void GitHubShinglesClient::logEntry(const RequestTrigger &trigger, const QString &caller, const QString &method,
                                    const QString &path, qint64 status, bool billed) {
  (log_ ? *log_ : GitHubRequestLog::shared())
      .record(trigger, caller, method, path, status, billed, rateLimitRemaining_, platform::Date::now());
}

std::optional<Error> GitHubShinglesClient::checkRateLimit(const QString &caller, const RequestTrigger &trigger) {
  // Nothing is refused until answers have given both numbers. After that the requests under way
  // are subtracted first: with 40 left and 3 out, 37 is compared with kRateLimitReserve.
  if (!rateLimitRemaining_ || !rateLimitReset_) return std::nullopt;
  // Requests still out spend the budget too: parallel reads stop at the reserve as one after another would.
  if (*rateLimitRemaining_ - requestsOut_ > kRateLimitReserve) return std::nullopt;
  // Once the reset time has passed, the remembered count belongs to the old window. It is left in
  // place, since the next answer's headers will replace it.
  if (platform::Date::now() >= *rateLimitReset_) return std::nullopt;
  // The refusal leaves a log line too, with "-" for method and path, so that a stretch without
  // requests can be told from one in which they were held back.
  logEntry(trigger, caller, QStringLiteral("-"), QStringLiteral("-"), GitHubRequestRecord::statusRefused, false);
  return GitHubClientError::rateLimited(*rateLimitReset_).toError();
}

// Reads of listed item files ask for a check without the ceiling, and perform does not book them
// with recordBilled either. A first listing of thousands of items therefore does not use up what
// other requests may spend.
std::optional<Error> GitHubShinglesClient::checkBreaker(const QString &caller, const RequestTrigger &trigger,
                                                       Ceiling ceiling) {
  const std::optional<LocalRequestBreaker::Refusal> refusal =
      breaker_.check(platform::Date::now(), ceiling == Ceiling::applies);
  if (!refusal) return std::nullopt;
  logEntry(trigger, caller, QStringLiteral("-"), QStringLiteral("-"), GitHubRequestRecord::statusRefused, false);
  return GitHubClientError::rateLimited(refusal->date).toError();
}

void GitHubShinglesClient::recordRateLimit(const HttpResponse &response) {
  // A missing or malformed header keeps the last known count; clearing it would switch the reserve
  // check off until a better answer came.
  if (const std::optional<qint64> r = parseInteger(response.header("X-RateLimit-Remaining"))) rateLimitRemaining_ = r;
  bool ok = false;
  const QByteArray resetText = response.header("X-RateLimit-Reset");
  const double reset = resetText.toDouble(&ok);
  // The comparison with the trimmed text refuses blanks around the number. A reset 600 seconds
  // ahead is stored as given; one two days ahead is stored as now plus 3,600 seconds.
  if (ok && !resetText.trimmed().isEmpty() && resetText.trimmed() == resetText) {
    // Years ahead, nan or inf would refuse every request for the process's
    // life: at most one window of GitHub's own.
    const platform::Date latest = platform::Date::now().addingTimeInterval(kLongestResetSeconds);
    const platform::Date said = std::isfinite(reset) ? platform::Date::fromUnixSeconds(reset) : latest;
    rateLimitReset_ = said > latest ? latest : said;
  }
  GitHubRequestMetrics::recordRateLimit(rateLimitRemaining_, parseInteger(response.header("X-RateLimit-Limit")),
                                        rateLimitReset_);
}

std::optional<Error> GitHubShinglesClient::statusError(const HttpResponse &response) const {
  const int s = response.status;
  // 304 is no error here, so callers have to deal with "not modified" themselves, before or after
  // this check.
  if (s == 200 || s == 201 || s == 304) return std::nullopt;
  if (s == 401) return httpError(401, QStringLiteral("Access denied."));
  if (s == 403) {
    // GitHub answers 403 both for a spent budget and for missing rights. A remaining count of 0
    // marks the first case, reported with the known reset time or, when no answer has named one, a
    // minute from now.
    if (response.header("X-RateLimit-Remaining") == "0")
      return GitHubClientError::rateLimited(rateLimitReset_.value_or(platform::Date::now().addingTimeInterval(60))).toError();
    return httpError(403, QStringLiteral("Access denied."));
  }
  if (s == 404) return clientError(Kind::fileNotFound);
  if (s == 409) return clientError(Kind::conflict);
  if (s >= 400 && s <= 499) return httpError(s, bodyMessage(response.body));
  if (s >= 500 && s <= 599) return clientError(Kind::serverError);
  return httpError(s);
}

// The one place where requests leave this client. An error result means refused, too large or
// failed in transport; any HTTP status, 404 and 500 included, comes back as a response, and the
// caller decides what it means. The two refusals come first, so a held-back request costs nothing.
QCoro::Task<Result<HttpResponse>> GitHubShinglesClient::perform(HttpRequest request, QString caller, RequestTrigger trigger,
                                                                Ceiling ceiling) {
  if (std::optional<Error> refused = checkRateLimit(caller, trigger)) co_return *refused;
  if (std::optional<Error> refused = checkBreaker(caller, trigger, ceiling)) co_return *refused;
  // Method, path, category and cap are taken now, because the request is moved into send() below
  // and cannot be read afterwards.
  const QString method = QString::fromLatin1(request.method.isEmpty() ? QByteArray("GET") : request.method);
  const QString path = logPath(request.url);
  const GitHubRequestMetrics::Category category = GitHubRequestMetrics::categoryOf(request.method, request.url);
  const std::optional<qint64> cap = request.maxResponseBytes;
  // Counted up before the await, so that other coroutines running during the wait see this request
  // in checkRateLimit. The count goes down on the way out ahead of each return below.
  ++requestsOut_;
  const HttpResponse response = co_await platform::HttpClient::shared().send(std::move(request));
  --requestsOut_;
  if (response.tooLarge) {
    // The host answered, just too much: no transport failure, nothing billed that we know of.
    (log_ ? *log_ : GitHubRequestLog::shared())
        .record(trigger, caller, method, path, GitHubRequestRecord::statusNetworkError, false, std::nullopt,
                platform::Date::now());
    co_return answerTooLarge(path, cap.value_or(0));
  }
  if (response.isTransportError()) {
    // Told to the breaker, unlike the oversized answer above, since here no answer arrived at all.
    breaker_.recordTransportFailure(platform::Date::now());
    (log_ ? *log_ : GitHubRequestLog::shared())
        .record(trigger, caller, method, path, GitHubRequestRecord::statusNetworkError, false, std::nullopt,
                platform::Date::now());
    co_return GitHubClientError::network(response.errorString).toError();
  }
  breaker_.recordHttpResponse();
  // Must come before logEntry, which writes rateLimitRemaining_ into the log, and before the
  // caller's statusError, which reads rateLimitReset_. Both would otherwise work with the numbers
  // of an earlier answer.
  recordRateLimit(response);
  const bool notModified = response.status == 304;
  GitHubRequestMetrics::record(notModified, category);
  // A 304 does not count against GitHub's budget for an authorised request, so it is neither
  // booked with the breaker nor logged as billed.
  if (!notModified && ceiling == Ceiling::applies) breaker_.recordBilled(platform::Date::now());
  logEntry(trigger, caller, method, path, response.status, !notModified);
  co_return response;
}

QCoro::Task<Result<HttpRequest>> GitHubShinglesClient::prepareRequest(QString urlText, QString caller,
                                                                       RequestTrigger trigger, bool reserveFirst,
                                                                       RequestDeadline deadline) {
  // A request under a deadline (all but) past is not sent at all.
  if (pastDeadline(deadline)) co_return notSentPastDeadline();
  // The path is checked as the server would decode it, and before the token is fetched, so a bad
  // path costs no keyring access.
  if (!isRepositoryPath(QUrl::fromEncoded(urlText.toUtf8()).path())) co_return badComponent(QStringLiteral("path"), urlText);
  const Result<QString> token = co_await requestToken();
  if (!token) co_return token.error();
  // perform makes this check for all requests. Asking for it here as well lets a spent budget be
  // reported before the URL is judged.
  if (reserveFirst) {
    if (std::optional<Error> refused = checkRateLimit(caller, trigger)) co_return *refused;
  }
  const std::optional<QUrl> url = makeURL(urlText);
  if (!url) co_return clientError(Kind::invalidURL);
  HttpRequest request = baseRequest(*url, *token);
  // A deadline that never expires reports -1 as its remaining time, which the clamp would turn
  // into a limit of 1 ms, hence the test. Otherwise the request gets what is left: with 2,500 ms
  // to go it has 2,500 ms, at least 1 if the time ran out while the token was awaited, and never
  // more than its usual limit.
  if (deadline && !deadline->isForever())
    request.totalTimeoutMs = int(std::clamp<qint64>(deadline->remainingTime(), 1, request.totalTimeoutMs.value_or(requestDeadlineMs)));
  co_return request;
}

// ---- Tree and directory reads ----

QCoro::Task<Result<GitHubShinglesClient::TreeRead>> GitHubShinglesClient::fetchRepoTreeChecked(RequestTrigger trigger) {
  // Gives the whole tree of the branch, with a flag for "not modified" and the generation of the
  // kept copy. Callers pass that generation on to folderViews, which uses it to decide whether
  // views already made still fit.
  const QString caller = QStringLiteral("fetchRepoTreeChecked()");
  Result<HttpRequest> prepared = co_await prepareRequest(repoURL() + QStringLiteral("/git/trees/") + encodePath(config_.githubBranch) + QStringLiteral("?recursive=1"), caller, trigger, true);
  if (!prepared) co_return prepared.error();
  HttpRequest request = std::move(prepared).value();
  request.maxResponseBytes = kTreeAnswerMaxBytes;
  // With the tag of the kept tree GitHub may answer 304 with no body, which costs nothing from the
  // budget.
  if (treeCache_) request.header("If-None-Match", treeCache_->etag.toUtf8());
  // The answer goes to a file as it comes and is read back a piece at a
  // time: it is never whole in memory beside the table built from it.
  static std::atomic<quint64> answers = 0;
  // The process id and the counter keep two processes, or two fetches under way at once, from
  // writing into one file. The ".answer-" part is what restoreCaches looks for when it clears
  // leftovers.
  const QString answerFile = treeCachePath() + QStringLiteral(".answer-%1-%2").arg(QCoreApplication::applicationPid()).arg(++answers);
  QDir().mkpath(QFileInfo(answerFile).path());
  request.bodyFile = answerFile;
  // The guard lives in the coroutine's frame, so the file goes away on each of the returns below.
  // The parsed tree must not depend on it afterwards.
  const auto removeAnswer = qScopeGuard([&answerFile] { QFile::remove(answerFile); });
  const Result<HttpResponse> sent = co_await perform(std::move(request), caller, trigger);
  if (!sent) co_return sent.error();
  HttpResponse response = *sent;
  // A refusal's few words, for its message.
  if (response.status != 200) response.body = platform::DocumentStore::readOutsideFile(answerFile, 1024 * 1024, false).bytes;
  // treeCache_ is tested again because another fetch may have dropped it while this one was
  // waiting. If it was replaced instead, the newer entries are returned with their own generation.
  if (response.status == 304 && treeCache_) co_return TreeRead{treeCache_->entries, true, treeGeneration_};
  if (response.status == 404) {
    // The branch or repository is gone. Tree, generation and cache file change together; otherwise
    // folder views of the old tree would go on being served, or the next start would bring it
    // back.
    treeCache_.reset();
    ++treeGeneration_;
    persistTreeCache();
    co_return clientError(Kind::fileNotFound);
  }
  if (std::optional<Error> e = statusError(response)) co_return *e;
  Result<GitHubRecords::Tree> tree = GitHubRecords::treeFile(answerFile, kTreeCacheLimit);
  if (!tree) co_return undecodable(response, tree.error());
  if (tree->truncated) {
    // No fallback to per-folder reads: a cut-short listing would drop items.
    treeCache_.reset();
    ++treeGeneration_;
    persistTreeCache();
    co_return clientError(Kind::serverError);
  }
  const QByteArray etag = response.header("Etag");
  // Without a tag there is nothing to ask with next time, so the tree is passed on and not kept.
  // Generation 0 tells folderViews and fetchFolders not to reuse anything derived from it.
  if (etag.isEmpty()) co_return TreeRead{std::move(tree.value().tree), false, 0};
  treeCache_ = TreeCacheEntry{QString::fromUtf8(etag), std::move(tree.value().tree)};
  // Raised after each replacement, even if the new tree lists the same files. The folder
  // fingerprints then show that nothing changed, and no item is decoded again.
  ++treeGeneration_;
  persistTreeCache();
  co_return TreeRead{treeCache_->entries, false, treeGeneration_};
}

QCoro::Task<Result<GitHubShinglesClient::DirectoryRead>> GitHubShinglesClient::fetchDirectoryChecked(QString path,
                                                                                                      RequestTrigger trigger,
                                                                                                      RequestDeadline deadline) {
  const QString caller = QStringLiteral("fetchDirectoryChecked(_:)");
  Result<HttpRequest> prepared = co_await prepareRequest(contentsBaseURL() + u'/' + encodePath(path) + QStringLiteral("?ref=") +
                                          encodeSegment(config_.githubBranch), caller, trigger, true, deadline);
  if (!prepared) co_return prepared.error();
  HttpRequest request = std::move(prepared).value();
  request.maxResponseBytes = kDirectoryAnswerMaxBytes;
  const auto cached = dirCache_.find(path);
  // The iterator is used before the await and not after it: another coroutine may change dirCache_
  // in the meantime.
  if (cached != dirCache_.end()) request.header("If-None-Match", cached->second.etag.toUtf8());
  const Result<HttpResponse> sent = co_await perform(std::move(request), caller, trigger);
  if (!sent) co_return sent.error();
  const HttpResponse &response = *sent;
  if (response.status == 304) {
    // Looked up afresh for that reason. The entry found may be newer than the tag that was sent,
    // which does no harm, as it came from a complete answer.
    const auto again = dirCache_.find(path);
    if (again != dirCache_.end()) co_return DirectoryRead{again->second.items, true};
  }
  // A directory that is gone must not be answered from the cache later. Other errors leave the
  // entry, since they say nothing about the directory.
  if (response.status == 404) dirCache_.erase(path);
  if (std::optional<Error> e = statusError(response)) co_return *e;
  Result<std::vector<DirectoryItem>> items = GitHubRecords::directory(QJsonDocument::fromJson(response.body));
  if (!items) co_return undecodable(response, items.error());
  const QByteArray etag = response.header("Etag");
  // The items are copied into the cache first and moved into the result afterwards; the other way
  // round the cache would keep an emptied list.
  if (!etag.isEmpty()) dirCache_[path] = DirCacheEntry{QString::fromUtf8(etag), *items};
  co_return DirectoryRead{std::move(items).value(), false};
}

QCoro::Task<Result<std::vector<GitHubShinglesClient::DirectoryItem>>> GitHubShinglesClient::fetchDirectory(
    QString path, RequestTrigger trigger) {
  Result<DirectoryRead> read = co_await fetchDirectoryChecked(std::move(path), std::move(trigger));
  if (!read) co_return read.error();
  co_return std::move(read->items);
}

QCoro::Task<> GitHubShinglesClient::warmTreeCache(RequestTrigger trigger) {
  (void)co_await fetchRepoTreeChecked(std::move(trigger));
}

QString GitHubShinglesClient::treeBlobSha(const QString &path) const {
  // An empty result means either that no tree is kept or that the tree does not list the path.
  // Writers take both as "new file" and send no blob id. The tree may also be older than the last
  // write, so an id from here can be out of date; putRawFile recovers from both cases.
  if (!treeCache_) return {};
  for (const TreeEntry e : treeCache_->entries)
    if (e.isBlob() && e.path() == path) return e.sha();
  return {};
}

QCoro::Task<bool> GitHubShinglesClient::treeHasItem(QString id, ShingleFolder folder, RequestTrigger trigger) {
  // Uses the kept tree as it is and fetches one only when there is none, so checking several
  // folders in a row costs at most one successful request.
  if (!treeCache_) (void)co_await fetchRepoTreeChecked(std::move(trigger));
  // False also covers "could not find out". createShingleIfAbsent can live with that because its
  // write is refused by GitHub if the file exists.
  if (!treeCache_) co_return false;
  const QString base = folderPath(folder) + u'/' + id;
  const QStringList candidates{base + QStringLiteral("/shingle.json"), base + QStringLiteral("/testable.json"),
                               base + QStringLiteral(".json")};
  for (const TreeEntry e : treeCache_->entries)
    if (e.isBlob() && candidates.contains(e.path())) co_return true;
  co_return false;
}

std::set<QString> GitHubShinglesClient::itemIds(ShingleFolder folder, const GitTree &entries) const {
  const QString prefix = folderPath(folder) + u'/';
  std::set<QString> ids;
  for (const TreeEntry e : entries) {
    if (!e.isBlob() || !e.path().startsWith(prefix)) continue;
    // "a/shingle.json" and "a/x.jpg" both give "a", and "b.json" gives "b"; a loose "readme.txt"
    // gives nothing. A directory counts by its name alone, whether or not it holds an item file.
    const QStringView rest = e.path().mid(prefix.size());
    const qsizetype slash = rest.indexOf(u'/');
    if (slash >= 0) ids.insert(rest.left(slash).toString());
    else if (rest.endsWith(u".json")) ids.insert(rest.chopped(5).toString());
  }
  return ids;
}

QCoro::Task<Result<std::vector<std::pair<QString, std::vector<ShingleFolder>>>>> GitHubShinglesClient::crossFolderDuplicates(
    RequestTrigger trigger) {
  const Result<TreeRead> tree = co_await fetchRepoTreeChecked(std::move(trigger));
  if (!tree) co_return tree.error();
  std::map<QString, std::vector<ShingleFolder>> seen;
  for (ShingleFolder f : kAllShingleFolders)
    for (const QString &id : itemIds(f, tree->entries)) seen[id].push_back(f);
  std::vector<std::pair<QString, std::vector<ShingleFolder>>> out;
  for (auto &[id, folders] : seen)
    if (folders.size() >= 2) out.emplace_back(id, folders);
  co_return out;
}

// ---- Listings ----

GitHubShinglesClient::Listing GitHubShinglesClient::folderListing(ShingleFolder folder,
                                                                  const GitTree &entries) const {
  return listingOf(entries, folderBlobs(folder, entries));
}

// Splits one folder's files into directories with their direct files, and flat ".json" files. The
// count it derives is what folderRawCount reports, so it covers directories without an item file
// too.
GitHubShinglesClient::Listing GitHubShinglesClient::listingOf(const GitTree &tree, const std::vector<FolderBlob> &blobs) {
  Listing listing;
  // Files and directories are stored as rows, offsets and lengths, not as strings. They mean
  // something only together with this tree, so the listing keeps it.
  listing.tree = tree;
  QSet<QStringView> flatNames;
  // A tree lists each directory's files together, in order: while directory
  // names only grow, each new one is new, and the files go straight into
  // place. A name that comes back out of order (possible: Git sorts a folder
  // "a" as "a/", after "a.b") turns on the look-up by name, and the files are
  // laid out directory by directory at the end.
  QHash<QStringView, quint32> byName;  // only once a name came out of order
  std::vector<quint32> directoryOf;    // each file's directory, likewise
  bool inOrder = true;
  QStringView last;
  listing.files.reserve(blobs.size());
  for (const FolderBlob &b : blobs) {
    const QStringView path = tree.at(b.row).path();
    const QStringView rest = path.mid(b.prefixLength);
    const qsizetype slash = rest.indexOf(u'/');
    if (slash < 0) {
      if (!rest.endsWith(u".json")) continue;
      // The length leaves ".json" out, so the name of a flat file reads as an item's id: "b.json"
      // is kept with length 1.
      listing.flat.push_back({b.row, b.prefixLength, quint32(rest.size() - 5)});
      flatNames.insert(rest);
      continue;
    }
    const QStringView directory = rest.left(slash), name = rest.mid(slash + 1);
    if (name.contains(u'/')) continue;  // deeper files are not the item's
    // For "items/a/x.jpg" under the prefix "items/" (6 characters) the rest is "a/x.jpg" and the
    // slash is at 1, so the name starts at 6 + 1 + 1 = 8 and is 5 long.
    const Listing::File file{b.row, quint32(b.prefixLength + slash + 1), quint32(name.size())};
    // "a.b" followed by "a" gets here, as "a" is the smaller name. So does a folder with several
    // paths, when the names start over under the next one. The switch is made once and holds for
    // the rest of the loop.
    if (inOrder && !listing.directories.empty() && directory < last) {
      inOrder = false;
      byName.reserve(qsizetype(listing.directories.size()) * 2);
      for (quint32 d = 0; d < listing.directories.size(); ++d) byName.insert(listing.name(listing.directories[d]), d);
      directoryOf.reserve(blobs.size());
      // Up to this point the files lie directory after directory, so their owners follow from the
      // counts: counts of 2 and 1 give 0, 0, 1. From here on each file adds its own entry.
      for (quint32 d = 0; d < listing.directories.size(); ++d)
        directoryOf.insert(directoryOf.end(), listing.directories[d].count, d);
    }
    quint32 index;
    if (inOrder) {
      // The new directory's first file is the one pushed at the end of this pass. Its name is read
      // from that file, so it cannot be asked for before the push.
      if (listing.directories.empty() || directory != last)
        listing.directories.push_back({quint32(listing.files.size()), 0, b.prefixLength, quint32(directory.size())});
      index = quint32(listing.directories.size() - 1);
      last = directory;
    } else {
      auto it = byName.constFind(directory);
      // The directory may have been met long before, with others in between. Its file is still
      // appended at the end of the list, and the regrouping below puts it in place.
      if (it == byName.constEnd()) {
        it = byName.insert(directory, quint32(listing.directories.size()));
        listing.directories.push_back({quint32(listing.files.size()), 0, b.prefixLength, quint32(directory.size())});
      }
      index = it.value();
      directoryOf.push_back(index);
    }
    ++listing.directories[index].count;
    listing.files.push_back(file);
  }
  if (!inOrder) {
    // Directory by directory, each in tree order; a directory's name is read from its first file.
    std::vector<Listing::File> grouped(listing.files.size());
    std::vector<quint32> placed(listing.directories.size(), 0);
    quint32 first = 0;
    // Running totals: counts of 2 and 1 give first rows 0 and 2. From here until the grouped list
    // replaces listing.files, `first` refers to the new order, so no directory name may be read in
    // between.
    for (Listing::Directory &d : listing.directories) {
      d.first = first;
      first += d.count;
    }
    for (size_t i = 0; i < listing.files.size(); ++i) {
      const Listing::Directory &d = listing.directories[directoryOf[i]];
      // `placed` counts how many files of a directory are already down. As the files are visited
      // in their old order, each directory keeps its files in the order of the tree.
      grouped[d.first + placed[directoryOf[i]]++] = listing.files[i];
    }
    listing.files = std::move(grouped);
  }
  // The reserve was made for all blobs, including flat, deeper and unrelated files that did not go
  // into this list.
  listing.files.shrink_to_fit();
  // Every directory name and every flat file name (".json" kept) counts once.
  qsizetype count = qsizetype(listing.directories.size());
  // In order, the directories' names only grow: a binary search finds one.
  const auto isDirectory = [&](QStringView name) {
    if (!inOrder) return byName.contains(name);
    // This search needs names in ascending order by the same comparison that set inOrder, and so
    // it serves just the case in which no name came back out of order.
    const auto it = std::lower_bound(listing.directories.begin(), listing.directories.end(), name,
                                     [&listing](const Listing::Directory &d, QStringView n) { return listing.name(d) < n; });
    return it != listing.directories.end() && listing.name(*it) == name;
  };
  // The extension stays on for this comparison: "b.json" beside a directory "b" makes two, and
  // only a directory itself called "b.json" would swallow it. The set has already merged equal
  // flat names from several paths.
  for (const QStringView flat : flatNames)
    if (!isDirectory(flat)) ++count;
  listing.rawCount = int(count);
  return listing;
}

std::vector<Shingle> GitHubShinglesClient::refreshMediaPaths(std::vector<Shingle> items, const Listing &listing) {
  QHash<QStringView, const Listing::Directory *> byName;
  byName.reserve(qsizetype(listing.directories.size()));
  for (const Listing::Directory &d : listing.directories) byName.insert(listing.name(d), &d);
  for (Shingle &item : items) {
    const auto it = byName.constFind(QStringView(item.id));
    // No directory bears this id: the item is a flat file, or its file names an id other than its
    // directory. Its media list is then left as it is.
    if (it == byName.constEnd()) continue;
    item.mediaURLs.clear();
    for (const Listing::File &f : listing.filesOf(**it)) {
      const QString name = listing.name(f).toString();
      if (!isItemFileName(name) && isOnePathComponent(name)) item.mediaURLs << listing.path(f).toString();
    }
  }
  return items;
}

std::map<ShingleFolder, std::shared_ptr<const GitHubShinglesClient::FolderView>> GitHubShinglesClient::folderViews(
    const std::vector<ShingleFolder> &folders, const TreeRead &tree) {
  const bool cached = tree.generation != 0;
  // The kept views all belong to one generation. A new tree empties them together, so a view of an
  // old tree cannot be mixed with one of the new.
  if (cached && viewsGeneration_ != tree.generation) {
    views_.clear();
    viewsGeneration_ = tree.generation;
  }
  std::map<ShingleFolder, std::shared_ptr<const FolderView>> out;
  std::vector<ShingleFolder> missing;
  for (ShingleFolder folder : folders) {
    // A tree that is not kept makes each folder count as missing, so its views are built for this
    // call and not stored.
    const auto known = cached ? views_.find(folder) : views_.end();
    if (known != views_.end()) out[folder] = known->second;
    else missing.push_back(folder);
  }
  if (missing.empty()) return out;
  for (const auto &[folder, blobs] : folderBlobs(missing, tree.entries)) {
    // Fingerprint and listing come from the same blob list, so they describe the same files. The
    // view is shared: a coroutine decoding from it keeps it alive when views_ is cleared during
    // one of its awaits.
    auto view = std::make_shared<const FolderView>(FolderView{fingerprintOf(tree.entries, blobs), listingOf(tree.entries, blobs)});
    if (cached) views_[folder] = view;
    out[folder] = std::move(view);
  }
  return out;
}

std::shared_ptr<const GitHubShinglesClient::FolderView> GitHubShinglesClient::folderView(ShingleFolder folder,
                                                                                          const TreeRead &tree) {
  return folderViews(std::vector<ShingleFolder>{folder}, tree)[folder];
}

std::optional<Shingle> GitHubShinglesClient::localBlob(const QString &sha, const QString &directoryName,
                                                      BlobLookups &lookups) {
  // Keyed with the directory too: an item file without an id takes its
  // directory's name, so equal bytes in two directories are two items.
  const QString key = sha + u'/' + directoryName;
  const auto known = shingleBySha_.constFind(key);
  // Found in memory: booked neither as a hit nor as a miss. The hits counted below are reads from
  // the disk cache.
  if (known != shingleBySha_.constEnd()) return *known;
  // Only a real blob id names a cache file.
  if (!blobCacheDir_.isEmpty() && isBlobId(sha)) {
    const QString file = blobCacheDir_ + u'/' + sha + QStringLiteral(".json");
    if (const std::optional<QByteArray> bytes = platform::DocumentStore::readBytes(file, kBlobLimit)) {
      // A cached file that no longer decodes falls through and counts as a miss. remoteBlob then
      // reads the file again and writes over the cached copy.
      if (Result<Shingle> item = Shingle::decode(*bytes, directoryName)) {
        shareWithKnown(*item);
        shingleBySha_.insert(key, *item);
        ++lookups.hits;
        return std::move(item).value();
      }
    }
  }
  ++lookups.misses;
  return std::nullopt;
}

QCoro::Task<Result<Shingle>> GitHubShinglesClient::remoteBlob(QString path, QString sha, QString directoryName,
                                                              RequestTrigger trigger, RequestDeadline deadline) {
  // An item file refused for its size is not asked for again while its blob stays the same.
  if (const auto refused = oversizedBlobs_.constFind(sha); refused != oversizedBlobs_.constEnd()) co_return *refused;
  // Uses the listing ceiling, which exempts this read from the breaker's count; fetchFileContent,
  // for single files, passes the ordinary one.
  const Result<FileContent> read =
      co_await readFileContent(path, std::move(trigger), Ceiling::listedItemRead, Shingle::kMaxFileBytes, deadline);
  if (!read) {
    // Only the refusal for size is remembered, since the same blob will always be too large. A
    // network or budget error may be over by the next listing, so that read is tried again.
    if (read.error().domain == u"GitHubShinglesClient" && read.error().code == kAnswerTooLargeCode)
      oversizedBlobs_.insert(sha, read.error());
    co_return read.error();
  }
  // Bytes that do not decode are not cached in memory or on disk, so the error returns with each
  // listing until the file changes or is read well.
  Result<Shingle> item = Shingle::decode(read->data, directoryName);
  if (!item) co_return decodingError(item.error());
  shareWithKnown(*item);
  shingleBySha_.insert(sha + u'/' + directoryName, *item);
  // The bytes are stored as they came, under the blob id alone. The directory name is applied
  // again at each decode, which lets two directories with equal files share one cache file.
  if (!blobCacheDir_.isEmpty() && isBlobId(sha))
    files_->async([file = blobCacheDir_ + u'/' + sha + QStringLiteral(".json"), bytes = read->data] {
      platform::DocumentStore::writeAtomically(file, bytes);
    });
  co_return item;
}

QCoro::Task<Result<Shingle>> GitHubShinglesClient::cachedBlob(QString path, QString sha, QString directoryName,
                                                              RequestTrigger trigger) {
  BlobLookups lookups;
  std::optional<Shingle> local = localBlob(sha, directoryName, lookups);
  // An item found in memory leaves both counts at 0, and recordBlob ignores a count of 0.
  GitHubRequestMetrics::recordBlob(true, lookups.hits);
  GitHubRequestMetrics::recordBlob(false, lookups.misses);
  if (local) co_return std::move(*local);
  co_return co_await remoteBlob(std::move(path), std::move(sha), std::move(directoryName), std::move(trigger));
}

void GitHubShinglesClient::checkListedId(Result<Shingle> &item) {
  // The id names the item's paths from here on.
  if (item && !isOnePathComponent(item->id))
    item = GitHubClientError::decoding(QStringLiteral("the item's id \"%1\" is not one path component").arg(item->id)).toError();
}

// Turns a folder's view into items, one for each item directory and each flat file not shadowed by
// one; whatever cannot be read becomes a placeholder, so that a broken item does not vanish from
// the list. Directories are finished before flat files, because the ids they yield decide which
// flat files count.
QCoro::Task<std::pair<std::vector<Shingle>, int>> GitHubShinglesClient::decodeFolder(
    ShingleFolder folder, std::shared_ptr<const FolderView> view, RequestTrigger trigger, QDeadlineTimer deadline) {
  // The structs below point into this listing across several awaits. The shared view held by this
  // coroutine is what keeps them valid, so it must not be replaced while they are in use.
  const Listing &listing = view->listing;
  // The directories that hold an item file: in a folder of many media
  // folders, few or none, and only these take room below.
  struct ItemDirectory {
    QString name;
    std::span<const Listing::File> files;
    const Listing::File *itemFile;
  };
  std::vector<ItemDirectory> itemDirectories;
  for (const Listing::Directory &d : listing.directories) {
    const std::span<const Listing::File> files = listing.filesOf(d);
    // Files come in the tree's order, in which "shingle.json" precedes "testable.json", so the
    // newer name is taken when a directory has both.
    const auto itemFile =
        std::find_if(files.begin(), files.end(), [&listing](const Listing::File &f) { return isItemFileName(listing.name(f)); });
    if (itemFile != files.end()) itemDirectories.push_back({listing.name(d).toString(), files, &*itemFile});
  }
  std::vector<Shingle> items;
  items.reserve(itemDirectories.size() + listing.flat.size());
  // Every listed item file may enter the decoded items: grown once, not rehashed as they come.
  shingleBySha_.reserve(shingleBySha_.size() + qsizetype(items.capacity()));
  BlobLookups lookups;
  // Each listed item file read once: thousands come from memory or the disk;
  // the rest are read from the repository a few at a time, all under the
  // listing's one deadline, so a host that trickles holds up no more than that.
  std::map<std::pair<QString, QString>, Result<Shingle>> read;  // by (path, directory name)
  struct Remote {
    const Listing::File *file;
    QString directoryName;
  };
  std::vector<Remote> remote;
  // Settles a file at once if memory or the disk has it, and otherwise queues it for readRemote.
  // Nothing is awaited in here.
  const auto lookUp = [&](const Listing::File &file, const QString &directoryName) {
    const auto key = std::pair(listing.path(file).toString(), directoryName);
    if (read.count(key)) return;
    if (std::optional<Shingle> local = localBlob(listing.sha(file), directoryName, lookups)) {
      read.emplace(key, std::move(*local));
      return;
    }
    // The entry takes the key now, so a second look-up of the same file does not queue it twice.
    // The reader replaces this error with the real result.
    read.emplace(key, Error());
    remote.push_back({&file, directoryName});
  };
  size_t next = 0;
  const auto reader = [&]() -> QCoro::Task<> {
    while (next < remote.size()) {
      // There is no await between the test of `next` and this step, so two readers do not take the
      // same file. The reference stays valid across the await because `remote` does not grow while
      // readers are running.
      const Remote &r = remote[next++];
      const QString path = listing.path(*r.file).toString();
      read[std::pair(path, r.directoryName)] = co_await remoteBlob(path, listing.sha(*r.file), r.directoryName, trigger, deadline);
    }
  };
  const auto readRemote = [&]() -> QCoro::Task<> {
    std::vector<QCoro::Task<>> readers;
    // With ten files left, four readers are started, and the other six are picked up as reads
    // finish. With none left nothing is started.
    for (size_t i = 0; i < std::min(remote.size() - next, kParallelItemReads); ++i) readers.push_back(reader());
    // All readers have to end before this returns: they work on the local variables of
    // decodeFolder by reference.
    for (QCoro::Task<> &r : readers) co_await r;
  };
  for (const ItemDirectory &d : itemDirectories)
    if (isOnePathComponent(d.name)) lookUp(*d.itemFile, d.name);
  co_await readRemote();

  QSet<QString> ids;  // what a flat item file must not repeat: kept only when there is one
  const bool anyFlat = !listing.flat.empty();
  for (const ItemDirectory &d : itemDirectories) {
    const QString itemPath = listing.path(*d.itemFile).toString();
    if (!isOnePathComponent(d.name)) {
      // The directory is listed as a failed item and not looked up, since its name would go into
      // request paths. The placeholder also keeps the folder from being stored as a complete
      // snapshot.
      items.push_back(loadFailurePlaceholder(d.name, itemPath, badComponent(QStringLiteral("item directory"), d.name)));
      if (anyFlat) ids.insert(d.name);
      continue;
    }
    // at() finds the key because the loop above looked up each directory with a proper name. The
    // result may be moved out, as a directory's item file is used once.
    Result<Shingle> item = std::move(read.at(std::pair(itemPath, d.name)));
    checkListedId(item);
    if (!item) {
      items.push_back(loadFailurePlaceholder(d.name, itemPath, item.error()));
    } else {
      Shingle &s = items.emplace_back(std::move(item).value());
      // The media list inside the item file is not used. The tree shows which files are there now.
      s.mediaURLs.clear();
      for (const Listing::File &f : d.files) {
        if (isItemFileName(listing.name(f))) continue;
        if (!isOnePathComponent(listing.name(f).toString())) {
          (void)badComponent(QStringLiteral("media file"), listing.path(f).toString());
          continue;
        }
        s.mediaURLs << listing.path(f).toString();
      }
    }
    // The id that counts is the one in the file, not the directory's name: a directory "a" whose
    // item says "b" shadows the flat file "b.json".
    if (anyFlat) ids.insert(items.back().id);
  }
  // Flat item files a directory does not shadow (known once the directories are read).
  for (const Listing::File &flat : listing.flat) {
    const QString name = listing.name(flat).toString();
    if (!ids.contains(name) && isOnePathComponent(name)) lookUp(flat, name);
  }
  // A second round with the same queue: `next` stands at the end of the first one, so just the
  // flat files added since are read.
  co_await readRemote();
  for (const Listing::File &flat : listing.flat) {
    const QString name = listing.name(flat).toString(), path = listing.path(flat).toString();
    if (ids.contains(name)) continue;  // an item directory wins; so does the first flat file
    if (!isOnePathComponent(name)) {
      items.push_back(loadFailurePlaceholder(name, path, badComponent(QStringLiteral("item file"), name)));
      ids.insert(name);
      continue;
    }
    Result<Shingle> item = read.at(std::pair(path, name));
    checkListedId(item);
    items.push_back(item ? std::move(item).value() : loadFailurePlaceholder(name, path, item.error()));
    // Entered as each flat item is done, so a later flat file whose name equals this id is skipped
    // even though it was already looked up.
    ids.insert(items.back().id);
  }
  GitHubRequestMetrics::recordBlob(true, lookups.hits);
  GitHubRequestMetrics::recordBlob(false, lookups.misses);
  sortByUpdatedDescending(items);
  co_return std::pair{std::move(items), listing.rawCount};
}

// The common path of all listings. For each folder it tries the snapshot, loading its items from
// disk if need be, and decodes from blobs only when the fingerprint differs or the snapshot fails.
// An unchanged repository thus costs one conditional request. A failed tree read fails the whole
// call; a failed item does not.
QCoro::Task<Result<FolderListings>> GitHubShinglesClient::fetchFolders(std::vector<ShingleFolder> folders,
                                                                       RequestTrigger trigger) {
  // The whole listing, tree and item files, has one deadline.
  const QDeadlineTimer deadline(requestDeadlineMs);
  const Result<TreeRead> tree = co_await fetchRepoTreeChecked(trigger);
  if (!tree) co_return tree.error();
  FolderListings result;
  bool decoded = false;
  const std::map<ShingleFolder, std::shared_ptr<const FolderView>> views = folderViews(folders, *tree);
  for (ShingleFolder folder : folders) {
    const QString key = folderPath(folder);
    const std::shared_ptr<const FolderView> view = views.at(folder);
    auto snap = folderSnapshots_.find(key);
    // The fingerprint is compared before the file is opened, so snapshot items are read from disk
    // only if they will be used. If that fails the snapshot is forgotten, and the folder goes the
    // long way below.
    if (snap != folderSnapshots_.end() && snap->second.fingerprint == view->fingerprint && !snap->second.shingles &&
        !loadSnapshotItems(key, snap->second)) {
      folderSnapshots_.erase(snap);
      snap = folderSnapshots_.end();
    }
    if (snap != folderSnapshots_.end() && snap->second.fingerprint == view->fingerprint) {
      // Unchanged files: the snapshot's items with their media recomputed,
      // once per tree.
      LastListing &last = lastListings_[folder];
      if (tree->generation == 0 || last.generation != tree->generation || !last.items)
        last = {tree->generation,
                std::make_shared<const std::vector<Shingle>>(refreshMediaPaths(*snap->second.shingles, view->listing)),
                view->listing.rawCount};
      // Copies the items into the result; the shared list stays untouched for the next call that
      // meets the same tree.
      result[folder] = FolderListing{*last.items, last.rawCount};
      continue;
    }
    // `snap` is not used after this await, as folderSnapshots_ may have changed during it. The
    // code below goes through the key instead.
    auto [items, count] = co_await decodeFolder(folder, view, trigger, deadline);
    auto shared = std::make_shared<const std::vector<Shingle>>(std::move(items));
    // A stand-in for an item that failed to load is never kept under the
    // folder's fingerprint: the next listing reads that item again.
    if (std::none_of(shared->begin(), shared->end(), [](const Shingle &s) { return s.loadFailed; }))
      folderSnapshots_[key] = FolderSnapshot{view->fingerprint, shared};
    else
      folderSnapshots_.erase(key);
    // The list just decoded is shared between the snapshot and this record, not copied. A later
    // call with the same tree then needs no media pass.
    lastListings_[folder] = {tree->generation, shared, count};
    result[folder] = FolderListing{*shared, count};
    decoded = true;
  }
  // One write after the loop for all folders together. When each folder came from its snapshot,
  // the file is already right and is not touched.
  if (decoded) persistFolderSnapshots();
  co_return result;
}

QCoro::Task<Result<std::vector<Shingle>>> GitHubShinglesClient::fetchFolder(ShingleFolder folder, RequestTrigger trigger) {
  std::vector<ShingleFolder> one(1, folder);
  Result<FolderListings> all = co_await fetchFolders(std::move(one), std::move(trigger));
  if (!all) co_return all.error();
  FolderListings &listings = all.value();
  const auto it = listings.find(folder);
  if (it == listings.end()) co_return std::vector<Shingle>();
  co_return std::move(it->second.items);
}

QCoro::Task<Result<FolderListings>> GitHubShinglesClient::fetchEveryFolder(RequestTrigger trigger) {
  std::vector<ShingleFolder> every(kAllShingleFolders.begin(), kAllShingleFolders.end());
  co_return co_await fetchFolders(std::move(every), std::move(trigger));
}

QCoro::Task<Result<int>> GitHubShinglesClient::folderRawCount(ShingleFolder folder, RequestTrigger trigger) {
  const Result<TreeRead> tree = co_await fetchRepoTreeChecked(std::move(trigger));
  if (!tree) co_return tree.error();
  // Names in the tree are enough for the count: no item file is read, even if some of them would
  // fail to load.
  co_return folderView(folder, *tree)->listing.rawCount;
}

QCoro::Task<Result<std::map<ShingleFolder, int>>> GitHubShinglesClient::folderRawCounts(std::vector<ShingleFolder> folders,
                                                                                        RequestTrigger trigger) {
  const Result<TreeRead> tree = co_await fetchRepoTreeChecked(std::move(trigger));
  if (!tree) co_return tree.error();
  std::map<ShingleFolder, int> counts;
  for (const auto &[f, view] : folderViews(folders, *tree)) counts[f] = view->listing.rawCount;
  co_return counts;
}

QCoro::Task<Result<Shingle>> GitHubShinglesClient::fetchShingle(QString id, ShingleFolder folder, RequestTrigger trigger,
                                                                RequestDeadline deadline) {
  if (!isOnePathComponent(id)) co_return badComponent(QStringLiteral("item id"), id);
  const QString dir = folderPath(folder) + u'/' + id;
  // Tries the current name, then the older one, then the flat file. Only "not found" moves on to
  // the next; a refusal or network error ends the search, since it does not show that the file is
  // missing. An item under the current name takes two requests with its directory, a flat one
  // three.
  Result<FileContent> read = co_await fetchFileContent(dir + QStringLiteral("/shingle.json"), trigger, deadline);
  if (!read && GitHubClientError::is(read.error(), Kind::fileNotFound))
    read = co_await fetchFileContent(dir + QStringLiteral("/testable.json"), trigger, deadline);
  if (!read && GitHubClientError::is(read.error(), Kind::fileNotFound)) {
    const Result<FileContent> flat =
        co_await fetchFileContent(folderPath(folder) + u'/' + id + QStringLiteral(".json"), trigger, deadline);
    if (!flat) co_return flat.error();
    // A flat file has no directory of its own, so there is no media to list and the item is
    // returned as decoded.
    Result<Shingle> item = Shingle::decode(flat->data, id);
    if (!item) co_return decodingError(item.error());
    co_return item;
  }
  if (!read) co_return read.error();
  Result<Shingle> item = Shingle::decode(read->data, id);
  if (!item) co_return decodingError(item.error());
  // The file's answer says nothing about its neighbours, so the media names need this second read.
  // If it fails the whole call fails; an item returned without its media would look as if it had
  // none.
  const Result<DirectoryRead> listed = co_await fetchDirectoryChecked(dir, trigger, deadline);
  if (!listed) co_return listed.error();
  Shingle s = std::move(item).value();
  s.mediaURLs.clear();
  for (const DirectoryItem &entry : listed->items) {
    if (entry.type != u"file" || isItemFileName(entry.name)) continue;
    if (!isOnePathComponent(entry.name)) {
      (void)badComponent(QStringLiteral("media file"), entry.name);
      continue;
    }
    s.mediaURLs << dir + u'/' + entry.name;
  }
  co_return s;
}

QCoro::Task<std::optional<QString>> GitHubShinglesClient::localImageURL(QString path, RequestTrigger trigger) {
  const QString name = path.section(u'/', -1);
  if (!isOnePathComponent(name) || !isRepositoryPath(path)) {
    (void)badComponent(QStringLiteral("image"), path);
    co_return std::nullopt;
  }
  // One copy per repository path: two items' "shot.png" are different files.
  const QString target = platform::Paths::documentPath(QStringLiteral("ShingleImages/") +
                                                       platform::Hash::sha256Hex(path.toUtf8()).left(16) + u'-' + name);
  // The first download is kept: from then on no request is made, and the file is not compared with
  // the repository. saveBlob moves a file to this name only when it is complete, which this test
  // depends on.
  if (QFileInfo(target).isFile()) co_return target;
  // By its blob id from the tree, as raw bytes straight to the file: a
  // picture never passes through memory or base64.
  if (!isBlobId(treeBlobSha(path))) (void)co_await fetchRepoTreeChecked(trigger);
  QString sha = treeBlobSha(path);
  if (!isBlobId(sha)) {
    // No tree kept (an answer without an entity tag): the contents API, capped as a picture.
    const Result<FileContent> read = co_await readFileContent(path, trigger, Ceiling::applies, kPictureMaxBytes);
    if (!read) co_return std::nullopt;
    // The answer's cap leaves room for base64 and JSON: the picture itself holds to its own.
    if (read->data.size() > kPictureMaxBytes) {
      platform::logWarning(QStringLiteral("GitHubShinglesClient: picture %1 not saved: larger than %2 MB")
                               .arg(path)
                               .arg(kPictureMaxBytes / platform::store_limits::MiB));
      co_return std::nullopt;
    }
    if (!read->data.isEmpty()) {
      if (!platform::DocumentStore::writeAtomically(target, read->data)) co_return std::nullopt;
      co_return target;
    }
    // The contents API leaves the content empty for files above 1 MB but still names the blob, so
    // the picture is then fetched by that id.
    sha = read->sha;
  }
  if (!isBlobId(sha)) co_return std::nullopt;
  const Result<void> saved = co_await saveBlob(sha, target, trigger);
  if (!saved) {
    platform::logWarning(QStringLiteral("GitHubShinglesClient: picture %1 not saved: %2").arg(path, saved.error().localizedDescription()));
    co_return std::nullopt;
  }
  co_return target;
}

QCoro::Task<Result<void>> GitHubShinglesClient::saveBlob(QString sha, QString target, RequestTrigger trigger) {
  if (!isBlobId(sha)) co_return clientError(Kind::invalidURL);
  Result<HttpRequest> prepared = co_await prepareRequest(repoURL() + QStringLiteral("/git/blobs/") + sha, QString(), trigger, false);
  if (!prepared) co_return prepared.error();
  HttpRequest request = std::move(prepared).value();
  // baseRequest asked for JSON, which would wrap the blob as base64. The header is changed in
  // place, as adding one would leave two Accept headers.
  for (auto &[header, value] : request.headers)
    if (header == "Accept") value = "application/vnd.github.raw";
  QDir().mkpath(QFileInfo(target).path());
  // The body arrives under a name that localImageURL does not look for, so a download broken off
  // half-way is not taken for the picture.
  const QString part = target + QStringLiteral(".part");
  request.bodyFile = part;
  request.maxResponseBytes = kPictureMaxBytes;
  // 20 MB at 64 KB per second is 320 seconds, in place of the general limit that baseRequest set.
  request.totalTimeoutMs = kPictureDeadlineMs;
  const Result<HttpResponse> sent = co_await perform(std::move(request), QStringLiteral("fetchBlob(_:)"), trigger);
  // An empty body with status 200 also counts as a failure. It is reported as 404, because
  // readError has no meaning of its own for a 200.
  if (!sent || sent->status != 200 || QFileInfo(part).size() == 0) {
    QFile::remove(part);
    if (!sent) co_return sent.error();
    co_return readError(sent->status == 200 ? 404 : sent->status);
  }
  // A cut chunked body can look complete, so the blob id is worked out from the file and compared
  // with the one asked for. This works because the id is a hash of the content.
  if (sent->chunked && GitBlob::fileSha(part) != sha) {
    QFile::remove(part);
    co_return cutBeforeLastChunk();
  }
  // QFile::rename does not replace an existing file, so an old one has to go first.
  QFile::remove(target);
  if (!QFile::rename(part, target)) {
    QFile::remove(part);
    co_return Error(QStringLiteral("GitHubShinglesClient"), 3, QStringLiteral("The picture could not be saved."));
  }
  co_return Result<void>::success();
}

// ---- Single files ----

QCoro::Task<Result<GitHubShinglesClient::FileContent>> GitHubShinglesClient::fetchFileContent(QString path,
                                                                                              RequestTrigger trigger,
                                                                                              RequestDeadline deadline) {
  co_return co_await readFileContent(std::move(path), std::move(trigger), Ceiling::applies, Shingle::kMaxFileBytes, deadline);
}

QCoro::Task<Result<GitHubShinglesClient::FileContent>> GitHubShinglesClient::readFileContent(QString path,
                                                                                             RequestTrigger trigger,
                                                                                             Ceiling ceiling,
                                                                                             qint64 fileCap,
                                                                                             RequestDeadline deadline) {
  const QString caller = QStringLiteral("fetchFileContent(_:)");
  Result<HttpRequest> prepared = co_await prepareRequest(contentsBaseURL() + u'/' + encodePath(path) + QStringLiteral("?ref=") +
                                          encodeSegment(config_.githubBranch), caller, trigger, true, deadline);
  if (!prepared) co_return prepared.error();
  HttpRequest request = std::move(prepared).value();
  // The cap given is for the file; the answer may weigh more, as it carries base64 and JSON around
  // it. The file's own size is checked again after decoding.
  request.maxResponseBytes = base64Answer(fileCap);
  if (const auto cached = fileCache_.find(path); cached != fileCache_.end())
    request.header("If-None-Match", cached->second.etag.toUtf8());
  // One cap, one sentence: the file's, for an answer past its own cap too.
  const QString asked = logPath(request.url);
  const Result<HttpResponse> sent = co_await perform(std::move(request), caller, trigger, ceiling);
  if (!sent && sent.error().domain == u"GitHubShinglesClient" && sent.error().code == kAnswerTooLargeCode)
    co_return answerTooLarge(asked, fileCap);
  if (!sent) co_return sent.error();
  const HttpResponse &response = *sent;
  const int s = response.status;
  if (s == 304) {
    // Looked up again after the await, since the entry may have been erased meanwhile. Without it
    // there are no bytes to return, so the 304 is handed on as an error.
    if (const auto cached = fileCache_.find(path); cached != fileCache_.end())
      co_return FileContent{cached->second.data, cached->second.sha};
    co_return httpError(304);
  }
  if (s == 200) {
    Result<GitHubRecords::ContentsBytes> c = GitHubRecords::contents(response.body);
    if (!c) co_return undecodable(response, c.error());
    if (!c->content) co_return GitHubClientError::decoding(QStringLiteral("Missing content field")).toError();
    // One buffer from the text to the bytes: line breaks dropped and decoded in place.
    QByteArray text = std::move(*c->content);
    // GitHub breaks the base64 text into lines, and the strict decoding below would refuse the
    // line breaks.
    text.removeIf([](char ch) { return ch == '\n' || ch == '\r'; });
    QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(std::move(text), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) co_return GitHubClientError::decoding(QStringLiteral("Could not decode base64 content")).toError();
    // Base64 without its line breaks carries a third more within the answer's cap.
    if (decoded.decoded.size() > fileCap) co_return answerTooLarge(asked, fileCap);
    // Decoding in place leaves the bytes in a buffer sized for the longer base64 text. Squeezing
    // gives the spare quarter back before the data is cached and returned.
    decoded.decoded.squeeze();
    const QByteArray etag = response.header("Etag");
    // Only a small file is kept for a "not modified" answer: a listed item is
    // found again by its blob id, in memory or in the blob cache.
    if (!etag.isEmpty() && decoded.decoded.size() <= kFileCacheMaxBytes)
      fileCache_[path] = FileCacheEntry{QString::fromUtf8(etag), decoded.decoded, c->sha};
    else
      fileCache_.erase(path);
    // The blob id travels with the bytes, because updateShingle, putRawFile and moveShingleByCopy
    // must name the version they replace or delete.
    co_return FileContent{std::move(decoded.decoded), c->sha};
  }
  // The path is gone, so its cached bytes must not be offered with a later request. Other failures
  // keep the entry.
  if (s == 404) fileCache_.erase(path);
  co_return readError(s);
}

QCoro::Task<Result<QString>> GitHubShinglesClient::fetchText(QString path, RequestTrigger trigger) {
  const Result<FileContent> read = co_await fetchFileContent(std::move(path), std::move(trigger));
  if (!read) co_return read.error();
  QStringDecoder utf8(QStringDecoder::Utf8);
  const QString text = utf8.decode(read->data);
  // Bytes that are not valid UTF-8 give an empty text as a success, not an error.
  co_return utf8.hasError() ? QString() : text;
}

QCoro::Task<Result<QByteArray>> GitHubShinglesClient::fetchBlob(QString sha, RequestTrigger trigger) {
  // The id becomes part of the URL, so anything but 40 hex digits is refused before a request is
  // built.
  if (!isBlobId(sha)) co_return clientError(Kind::invalidURL);
  Result<HttpRequest> prepared = co_await prepareRequest(repoURL() + QStringLiteral("/git/blobs/") + sha, QString(), trigger, false);
  if (!prepared) co_return prepared.error();
  HttpRequest request = std::move(prepared).value();
  for (auto &[name, value] : request.headers)
    if (name == "Accept") value = "application/vnd.github.raw";
  request.maxResponseBytes = Shingle::kMaxFileBytes;
  const Result<HttpResponse> sent = co_await perform(std::move(request), QStringLiteral("fetchBlob(_:)"), trigger);
  if (!sent) co_return sent.error();
  const int s = sent->status;
  // The same check as in saveBlob, on bytes in memory: only a chunked body can end early without
  // notice, so only that one is hashed.
  if (s == 200 && sent->chunked && GitBlob::sha(sent->body) != sha) co_return cutBeforeLastChunk();
  if (s == 200) co_return sent->body;
  co_return readError(s);
}

// Creates or replaces one file in a commit of its own. An empty sha means "create"; otherwise it
// names the version being replaced, and GitHub refuses the write if the file has moved on. With
// recoverFromStaleSha a 422 leads to one more attempt with the file's current id.
QCoro::Task<Result<void>> GitHubShinglesClient::putRawFile(QString path, QByteArray data, QString sha,
                                                           bool recoverFromStaleSha, RequestTrigger trigger,
                                                           RequestDeadline deadline) {
  Result<HttpRequest> prepared =
      co_await prepareRequest(contentsBaseURL() + u'/' + encodePath(path), QString(), trigger, false, deadline);
  if (!prepared) co_return prepared.error();
  QJsonObject body{{QStringLiteral("message"), QStringLiteral("Update ") + path},
                   {QStringLiteral("content"), QString::fromLatin1(data.toBase64())},
                   {QStringLiteral("branch"), config_.githubBranch}};
  if (!sha.isEmpty()) body.insert(QStringLiteral("sha"), sha);
  HttpRequest request = std::move(prepared).value();
  request.method = "PUT";
  request.header("Content-Type", "application/json");
  request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
  const Result<HttpResponse> sent =
      co_await perform(std::move(request), QStringLiteral("putRawFile(_:data:sha:recoverFromStaleSha:)"), trigger);
  if (!sent) co_return sent.error();
  const int s = sent->status;
  // Git's id for these bytes, worked out here. It serves twice: to check what GitHub says it
  // stored, and to recognise a write that had already landed.
  const QString expected = GitBlob::sha(data);
  if (s == 200 || s == 201) {
    const Result<GitHubRecords::PutContents> put = GitHubRecords::putContents(QJsonDocument::fromJson(sent->body));
    if (!put) co_return decodingError(put.error());
    // An answer that names no stored blob is accepted; the comparison is made only when there is
    // something to compare.
    if (put->storedSha && *put->storedSha != expected)
      co_return httpError(s, QStringLiteral("upload verification failed for ") + path + QStringLiteral(": stored blob ") +
                                 *put->storedSha + QStringLiteral(" ≠ expected ") + expected);
    co_return Result<void>::success();
  }
  if (s == 422 && recoverFromStaleSha) {
    const Result<FileContent> current = co_await fetchFileContent(path, trigger, deadline);
    // If the file cannot be read the id is empty, and the retry is sent as a creation. That fits
    // the case in which the file was deleted in the meantime.
    const QString currentSha = current ? current->sha : QString();
    // A write whose answer was lost may have landed: the same bytes are
    // already there, so nothing more is sent.
    if (!currentSha.isEmpty() && currentSha == expected) co_return Result<void>::success();
    // Passing false ends the recovery here: a second 422 is returned as an error and cannot start
    // another round.
    co_return co_await putRawFile(path, data, currentSha, false, trigger, deadline);
  }
  co_return writeError(*sent);
}

QCoro::Task<Result<void>> GitHubShinglesClient::deleteFile(QString path, QString sha, RequestTrigger trigger,
                                                           RequestDeadline deadline) {
  Result<HttpRequest> prepared =
      co_await prepareRequest(contentsBaseURL() + u'/' + encodePath(path), QString(), trigger, false, deadline);
  if (!prepared) co_return prepared.error();
  HttpRequest request = std::move(prepared).value();
  request.method = "DELETE";
  request.header("Content-Type", "application/json");
  request.body = QJsonDocument(QJsonObject{{QStringLiteral("message"), QStringLiteral("Delete ") + path},
                                           {QStringLiteral("sha"), sha},
                                           {QStringLiteral("branch"), config_.githubBranch}})
                     .toJson(QJsonDocument::Compact);
  const Result<HttpResponse> sent = co_await perform(std::move(request), QStringLiteral("deleteFile(_:sha:)"), trigger);
  if (!sent) co_return sent.error();
  const int s = sent->status;
  // A file that is already gone counts as deleted, so a delete whose answer was lost can simply be
  // repeated.
  if (s == 200 || s == 404) co_return Result<void>::success();
  co_return writeError(*sent);
}

// ---- Items ----

QCoro::Task<Result<void>> GitHubShinglesClient::putShingle(Shingle item, ShingleFolder folder, RequestTrigger trigger,
                                                           RequestDeadline deadline) {
  if (item.loadFailed) co_return placeholderRefused();
  if (!isOnePathComponent(item.id)) co_return badComponent(QStringLiteral("item id"), item.id);
  const QString path = folderPath(folder) + u'/' + item.id + QStringLiteral("/shingle.json");
  // The id comes from the kept tree and costs no request. It may be missing or out of date, which
  // is why recovery is switched on.
  co_return co_await putRawFile(path, item.encode(), treeBlobSha(path), true, std::move(trigger), deadline);
}

QCoro::Task<Result<void>> GitHubShinglesClient::uploadMedia(QByteArray data, QString filename, QString id,
                                                            ShingleFolder folder, RequestTrigger trigger,
                                                            RequestDeadline deadline) {
  if (!isOnePathComponent(id)) co_return badComponent(QStringLiteral("item id"), id);
  if (!isOnePathComponent(filename)) co_return badComponent(QStringLiteral("media file"), filename);
  const QString path = folderPath(folder) + u'/' + id + u'/' + filename;
  co_return co_await putRawFile(path, std::move(data), treeBlobSha(path), true, std::move(trigger), deadline);
}

QCoro::Task<Result<void>> GitHubShinglesClient::copyMedia(QString id, ShingleFolder from, ShingleFolder to,
                                                          RequestTrigger trigger, RequestDeadline deadline) {
  if (!isOnePathComponent(id)) co_return badComponent(QStringLiteral("item id"), id);
  const QString source = folderPath(from) + u'/' + id;
  const Result<DirectoryRead> listed = co_await fetchDirectoryChecked(source, trigger, deadline);
  if (!listed) {
    // An item without a directory in the source folder has no media, so there is nothing to copy
    // and nothing wrong.
    if (GitHubClientError::is(listed.error(), Kind::fileNotFound)) co_return Result<void>::success();
    co_return listed.error();
  }
  for (const DirectoryItem &entry : listed->items) {
    if (entry.type != u"file" || isItemFileName(entry.name)) continue;
    if (!isOnePathComponent(entry.name)) {
      (void)badComponent(QStringLiteral("media file"), entry.name);
      continue;
    }
    const QString target = folderPath(to) + u'/' + id + u'/' + entry.name;
    // Presence is judged by path in the kept tree, not by content. After a failed run the tree may
    // not show the copies already made; they are then sent again, and putRawFile finds the same
    // bytes in place.
    if (!treeBlobSha(target).isEmpty()) continue;
    const Result<FileContent> read = co_await fetchFileContent(source + u'/' + entry.name, trigger, deadline);
    if (!read) co_return read.error();
    const Result<void> written = co_await putRawFile(target, read->data, QString(), true, trigger, deadline);
    if (!written) co_return written.error();
  }
  co_return Result<void>::success();
}

QCoro::Task<Result<void>> GitHubShinglesClient::deleteShingle(QString id, ShingleFolder folder, RequestTrigger trigger,
                                                              RequestDeadline deadline) {
  if (!isOnePathComponent(id)) co_return badComponent(QStringLiteral("item id"), id);
  const QString dir = folderPath(folder) + u'/' + id;
  const Result<DirectoryRead> listed = co_await fetchDirectoryChecked(dir, trigger, deadline);
  if (!listed) {
    // Nothing left to delete is the wanted outcome, so repeating a delete succeeds.
    if (GitHubClientError::is(listed.error(), Kind::fileNotFound)) co_return Result<void>::success();
    co_return listed.error();
  }
  // Every file is tried; the first failure is reported, so the record stays
  // unsynced and the next push deletes what is left.
  std::optional<Error> firstFailure;
  for (const DirectoryItem &entry : listed->items) {
    if (entry.type != u"file") continue;
    if (!isOnePathComponent(entry.name)) {
      // Elsewhere a bad name is just skipped. Here it counts as a failure, because the file stays
      // behind and the item is not fully deleted.
      if (!firstFailure) firstFailure = badComponent(QStringLiteral("file"), entry.name);
      continue;
    }
    // The id comes from the directory listing, so a file changed since then is not deleted; GitHub
    // refuses and the failure is reported.
    const Result<void> gone = co_await deleteFile(dir + u'/' + entry.name, entry.sha, trigger, deadline);
    if (!gone && !firstFailure) firstFailure = gone.error();
  }
  if (firstFailure) co_return *firstFailure;
  co_return Result<void>::success();
}

QCoro::Task<Result<bool>> GitHubShinglesClient::createShingleIfAbsent(Shingle item, ShingleFolder folder,
                                                                      RequestTrigger trigger) {
  if (!isOnePathComponent(item.id)) co_return badComponent(QStringLiteral("item id"), item.id);
  // Looks in all folders, not only the target, so that an item moved elsewhere is not created a
  // second time. The check works on the kept tree and can miss a recent change.
  for (ShingleFolder f : kAllShingleFolders)
    if (co_await treeHasItem(item.id, f, trigger)) co_return false;
  // Sent without an id and without recovery: if the file exists after all, GitHub answers 422,
  // which is turned into false below. With recovery on, the existing item would be overwritten.
  const Result<void> put = co_await putRawFile(folderPath(folder) + u'/' + item.id + QStringLiteral("/shingle.json"),
                                               item.encode(), QString(), false, trigger);
  if (put) co_return true;
  if (const std::optional<GitHubClientError> e = GitHubClientError::of(put.error());
      e && e->kind == Kind::httpError && e->status == 422)
    co_return false;
  co_return put.error();
}

QCoro::Task<Result<void>> GitHubShinglesClient::updateShingle(Shingle item, ShingleFolder folder, RequestTrigger trigger) {
  if (item.loadFailed) co_return placeholderRefused();
  if (!isOnePathComponent(item.id)) co_return badComponent(QStringLiteral("item id"), item.id);
  const QString path = folderPath(folder) + u'/' + item.id + QStringLiteral("/shingle.json");
  const Result<FileContent> current = co_await fetchFileContent(path, trigger);
  // The read supplies the id and also proves that the item exists: a missing one ends here as "not
  // found" and is not created.
  if (!current) co_return current.error();
  co_return co_await putRawFile(path, item.encode(), current->sha, true, trigger);
}

QCoro::Task<Result<void>> GitHubShinglesClient::moveShingleByCopy(QString id, ShingleFolder from, ShingleFolder to,
                                                                  RequestTrigger trigger) {
  if (!isOnePathComponent(id)) co_return badComponent(QStringLiteral("item id"), id);
  // Rewriting each file onto itself and then deleting it would lose the item.
  if (from == to) co_return Result<void>::success();
  const QString source = folderPath(from) + u'/' + id;
  const Result<DirectoryRead> listed = co_await fetchDirectoryChecked(source, trigger);
  if (!listed) co_return listed.error();
  for (const DirectoryItem &entry : listed->items) {
    if (entry.type != u"file") continue;
    if (!isOnePathComponent(entry.name)) {
      (void)badComponent(QStringLiteral("file"), entry.name);
      continue;
    }
    // One file at a time: read, write to the target, delete from the source. An error stops the
    // move with some files in each folder, but no file is deleted before its copy was accepted.
    const Result<FileContent> read = co_await fetchFileContent(source + u'/' + entry.name, trigger);
    if (!read) co_return read.error();
    const QString target = folderPath(to) + u'/' + id + u'/' + entry.name;
    const Result<void> written = co_await putRawFile(target, read->data, treeBlobSha(target), true, trigger);
    if (!written) co_return written.error();
    // The id of the version just copied is sent, so a source file that changed since the read is
    // refused and not lost.
    const Result<void> gone = co_await deleteFile(source + u'/' + entry.name, read->sha, trigger);
    if (!gone) co_return gone.error();
  }
  co_return Result<void>::success();
}

// ---- Atomic move through Git data ----

QCoro::Task<Result<QJsonObject>> GitHubShinglesClient::gitDataJSON(QString urlText, QByteArray method,
                                                                   std::optional<QJsonObject> body, RequestTrigger trigger,
                                                                   RequestDeadline deadline) {
  Result<HttpRequest> prepared = co_await prepareRequest(urlText, QString(), trigger, false, deadline);
  if (!prepared) co_return prepared.error();
  HttpRequest request = std::move(prepared).value();
  request.maxResponseBytes = kGitDataAnswerMaxBytes;
  request.method = method;
  // A GET passes no body and so gets no content type either.
  if (body) {
    request.header("Content-Type", "application/json");
    request.body = QJsonDocument(*body).toJson(QJsonDocument::Compact);
  }
  const Result<HttpResponse> sent = co_await perform(std::move(request), QStringLiteral("gitDataJSON(_:method:body:)"), trigger);
  if (!sent) co_return sent.error();
  const int s = sent->status;
  if (s == 200 || s == 201) {
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(sent->body, &parseError);
    if (parseError.error != QJsonParseError::NoError) co_return GitHubClientError::decoding(parseError.errorString()).toError();
    // A JSON array or other value is valid JSON, but all callers look up fields, so it is refused
    // with the status the answer had.
    if (!doc.isObject()) co_return httpError(s, QStringLiteral("unreadable Git Data response"));
    co_return doc.object();
  }
  if (s == 404) co_return clientError(Kind::fileNotFound);
  co_return writeError(*sent);
}

QCoro::Task<Result<GitHubShinglesClient::Head>> GitHubShinglesClient::readBranchHead(RequestTrigger trigger,
                                                                                    RequestDeadline deadline) {
  const Result<QJsonObject> ref = co_await gitDataJSON(repoURL() + QStringLiteral("/git/ref/heads/") + encodePath(config_.githubBranch),
                                                       "GET", std::nullopt, trigger, deadline);
  if (!ref) co_return ref.error();
  const QJsonValue commit = ref->value(QStringLiteral("object")).toObject().value(QStringLiteral("sha"));
  // The id goes into the next URL, hence the full check. A success answer without the expected
  // field is reported as status 500, a fault on the server's side.
  if (!commit.isString() || !isBlobId(commit.toString())) co_return httpError(500, QStringLiteral("branch ref has no commit sha"));
  const Result<QJsonObject> head =
      co_await gitDataJSON(repoURL() + QStringLiteral("/git/commits/") + commit.toString(), "GET", std::nullopt, trigger, deadline);
  if (!head) co_return head.error();
  const QJsonValue tree = head->value(QStringLiteral("tree")).toObject().value(QStringLiteral("sha"));
  if (!tree.isString()) co_return httpError(500, QStringLiteral("head commit has no tree"));
  // Commit and tree belong together: the commit becomes the parent of the new one, and its tree
  // the base that the changes are applied to.
  co_return Head{commit.toString(), tree.toString()};
}

// Moves an item in a single commit, so no reader of the branch sees it in both folders or in
// neither. True means the branch now points at that commit. False means there was nothing to move:
// the folders are the same, or the source is missing or has no usable file.
QCoro::Task<Result<bool>> GitHubShinglesClient::moveShingle(Shingle item, QString id, ShingleFolder from, ShingleFolder to,
                                                            RequestTrigger trigger, RequestDeadline deadline) {
  if (from == to) co_return false;
  if (item.loadFailed) co_return placeholderRefused();
  if (!isOnePathComponent(id)) co_return badComponent(QStringLiteral("item id"), id);
  const QString source = folderPath(from) + u'/' + id, target = folderPath(to) + u'/' + id;
  const Result<DirectoryRead> listed = co_await fetchDirectoryChecked(source, trigger, deadline);
  if (!listed) {
    if (GitHubClientError::is(listed.error(), Kind::fileNotFound)) co_return false;
    co_return listed.error();
  }
  std::vector<DirectoryItem> files;
  for (const DirectoryItem &entry : listed->items) {
    if (entry.type != u"file") continue;
    if (!isOnePathComponent(entry.name)) {
      (void)badComponent(QStringLiteral("file"), entry.name);
      continue;
    }
    files.push_back(entry);
  }
  if (files.empty()) co_return false;

  // A source with "shingle.json" and "shot.png" gives four entries: the item file written anew at
  // the target, the picture at the target by its blob id, and one removal for each of the two
  // source files.
  QJsonArray tree;
  QJsonObject itemFile = gitTreeEntry(target + QStringLiteral("/shingle.json"));
  // The item's text is taken from the argument, not from the source, so changes made along with
  // the move are stored in the same commit.
  itemFile.insert(QStringLiteral("content"), QString::fromUtf8(item.encode()));
  tree.append(itemFile);
  for (const DirectoryItem &f : files) {
    if (isItemFileName(f.name)) continue;
    QJsonObject media = gitTreeEntry(target + u'/' + f.name);
    // The blob is already in the repository, so naming it is enough: media is neither downloaded
    // nor uploaded.
    media.insert(QStringLiteral("sha"), f.sha);
    tree.append(media);
  }
  // Goes through all the files, item files included, so one under the older name is removed as
  // well.
  for (const DirectoryItem &f : files) {
    QJsonObject gone = gitTreeEntry(source + u'/' + f.name);
    // In GitHub's tree API an explicit null removes the path from the base tree. Leaving the field
    // out would not.
    gone.insert(QStringLiteral("sha"), QJsonValue::Null);
    tree.append(gone);
  }
  const QString message = QStringLiteral("Move ") + id + QStringLiteral(": ") + rawValue(from) + QStringLiteral("/ → ") +
                          rawValue(to) + u'/';

  // At most two passes. The second is for a branch that got another commit while this one was
  // being built.
  for (bool mayRetry = true;; mayRetry = false) {
    // Read anew in each pass, because the retry has to build on the commit that got in between.
    // The entries in `tree` are reused as they are.
    const Result<Head> head = co_await readBranchHead(trigger, deadline);
    if (!head) co_return head.error();
    // Bodies are built before each await: GCC 12 mishandles brace lists inside one.
    QJsonObject treeBody;
    // Paths not named in `tree` are carried over from here. Without a base the new commit would
    // hold nothing but the moved item.
    treeBody.insert(QStringLiteral("base_tree"), head->tree);
    treeBody.insert(QStringLiteral("tree"), tree);
    const Result<QJsonObject> newTree =
        co_await gitDataJSON(repoURL() + QStringLiteral("/git/trees"), "POST", std::move(treeBody), trigger, deadline);
    if (!newTree) co_return newTree.error();
    const QJsonValue treeSha = newTree->value(QStringLiteral("sha"));
    if (!treeSha.isString()) co_return httpError(500, QStringLiteral("tree creation returned no sha"));
    QJsonObject commitBody;
    commitBody.insert(QStringLiteral("message"), message);
    commitBody.insert(QStringLiteral("tree"), treeSha.toString());
    QJsonArray parents;
    parents.append(head->commit);
    commitBody.insert(QStringLiteral("parents"), parents);
    const Result<QJsonObject> commit =
        co_await gitDataJSON(repoURL() + QStringLiteral("/git/commits"), "POST", std::move(commitBody), trigger, deadline);
    if (!commit) co_return commit.error();
    const QJsonValue commitSha = commit->value(QStringLiteral("sha"));
    if (!commitSha.isString()) co_return httpError(500, QStringLiteral("commit creation returned no sha"));
    QJsonObject refBody;
    refBody.insert(QStringLiteral("sha"), commitSha.toString());
    // The branch may only move forward. If it gained a commit since the head was read, GitHub
    // refuses instead of dropping that commit, and the loop tries again.
    refBody.insert(QStringLiteral("force"), false);
    const Result<QJsonObject> updated = co_await gitDataJSON(
        repoURL() + QStringLiteral("/git/refs/heads/") + encodePath(config_.githubBranch), "PATCH", std::move(refBody), trigger,
        deadline);
    if (updated) break;
    const std::optional<GitHubClientError> e = GitHubClientError::of(updated.error());
    const bool branchMoved = e && (e->kind == Kind::conflict || (e->kind == Kind::httpError && e->status == 422));
    // Any other error, or a second refusal, is final. The branch is unchanged then; the tree and
    // commit already made are not reachable from it.
    if (!branchMoved || !mayRetry) co_return updated.error();
  }
  // Directory lists and file bytes of both folders are out of date now. The tree stays in place:
  // its tag no longer matches the branch, so the next fetch brings a new one.
  dirCache_.clear();
  fileCache_.clear();
  co_return true;
}

}  // namespace shingles
