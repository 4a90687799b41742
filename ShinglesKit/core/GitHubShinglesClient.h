// Reads and writes the QA tool's items in one GitHub repository and branch,
// keeping its request budget: entity-tag caches (most reads end in a free
// 304), a persisted tree listing, persisted per-folder snapshots, a blob
// cache on disk, the last known rate limit and a local request breaker.
// A main-thread object: each awaited request lets other calls run meanwhile.
#pragma once

#include "ShinglesKit/core/GitHubClientError.h"
#include "ShinglesKit/core/GitHubRequestLog.h"
#include "ShinglesKit/core/LocalRequestBreaker.h"
#include "ShinglesKit/core/ShinglesConfig.h"
#include "ShinglesKit/core/SyncRemote.h"

#include "platform/core/HttpClient.h"
#include "platform/core/SerialQueue.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <span>

namespace shingles {

class GitHubShinglesClient : public SyncRemote {
 public:
  using TreeEntry = GitTree::Entry;
  using DirectoryItem = GitHubRecords::DirectoryItem;

  struct TreeCacheEntry {
    QString etag;
    GitTree entries;
  };
  struct FolderSnapshot {
    QString fingerprint;
    // Shared with the folder's last listing and the write of the snapshot
    // file; none until read from the file, when the folder is first listed.
    std::shared_ptr<const std::vector<Shingle>> shingles;
  };
  struct FileCacheEntry {
    QString etag;
    QByteArray data;
    QString sha;
  };
  struct DirCacheEntry {
    QString etag;
    std::vector<DirectoryItem> items;
  };
  struct TreeRead {
    GitTree entries;
    bool notModified = false;
    quint64 generation = 0;  // the tree cache's, when these are its entries; 0 otherwise
  };
  struct DirectoryRead {
    std::vector<DirectoryItem> items;
    bool notModified = false;
  };
  struct FileContent {
    QByteArray data;
    QString sha;
  };

  // Base URL of the REST API: $VANTRY_GITHUB_API_URL, else the user-defaults
  // key of that name, else GitHub's own.
  static QString apiBaseURL();
  static constexpr const char *kApiBaseSetting = "VANTRY_GITHUB_API_URL";

  explicit GitHubShinglesClient(ShinglesConfig config);
  ~GitHubShinglesClient() override;  // waits for the cache files it was writing
  // The process-wide client of a repository and branch (created on first use,
  // kept for the process's life); main thread only.
  static GitHubShinglesClient &shared(const ShinglesConfig &config);
  static QString registryKey(const ShinglesConfig &config);

  const ShinglesConfig &config() const { return config_; }
  bool hasToken() const;
  QString contentsBaseURL() const;
  // owner-name-branch with "/" as "_": names the two cache files.
  QString cacheKey() const;
  QString treeCachePath() const;
  QString folderSnapshotsPath() const;
  static QString blobCacheDirectory();
  QString folderFingerprint(ShingleFolder folder, const GitTree &entries) const;

  // Layout under the configured root.
  QString folderPath(ShingleFolder folder) const;
  QStringList rootPaths() const;
  QStringList folderPaths(ShingleFolder folder) const;

  // Listings: one tree read, then every folder whose files are unchanged from
  // its snapshot, the rest decoded item by item.
  QCoro::Task<platform::Result<FolderListings>> fetchFolders(std::vector<ShingleFolder> folders,
                                                             RequestTrigger trigger = {}) override;
  QCoro::Task<platform::Result<std::vector<Shingle>>> fetchFolder(ShingleFolder folder, RequestTrigger trigger = {});
  QCoro::Task<platform::Result<FolderListings>> fetchEveryFolder(RequestTrigger trigger = {});
  QCoro::Task<platform::Result<int>> folderRawCount(ShingleFolder folder, RequestTrigger trigger = {});
  QCoro::Task<platform::Result<std::map<ShingleFolder, int>>> folderRawCounts(std::vector<ShingleFolder> folders,
                                                                             RequestTrigger trigger = {});
  QCoro::Task<platform::Result<Shingle>> fetchShingle(QString id, ShingleFolder folder, RequestTrigger trigger = {},
                                                      RequestDeadline deadline = std::nullopt) override;
  // A local copy of a repository image (one per repository path); none on any failure.
  QCoro::Task<std::optional<QString>> localImageURL(QString path, RequestTrigger trigger = {});

  // Tree and directory reads.
  QCoro::Task<platform::Result<TreeRead>> fetchRepoTreeChecked(RequestTrigger trigger = {});
  QCoro::Task<platform::Result<DirectoryRead>> fetchDirectoryChecked(QString path, RequestTrigger trigger = {},
                                                                     RequestDeadline deadline = std::nullopt);
  QCoro::Task<platform::Result<std::vector<DirectoryItem>>> fetchDirectory(QString path, RequestTrigger trigger = {});
  QCoro::Task<> warmTreeCache(RequestTrigger trigger = {});
  QString treeBlobSha(const QString &path) const;
  QCoro::Task<bool> treeHasItem(QString id, ShingleFolder folder, RequestTrigger trigger = {});
  std::set<QString> itemIds(ShingleFolder folder, const GitTree &entries) const;
  QCoro::Task<platform::Result<std::vector<std::pair<QString, std::vector<ShingleFolder>>>>> crossFolderDuplicates(
      RequestTrigger trigger = {});

  // Single files.
  QCoro::Task<platform::Result<FileContent>> fetchFileContent(QString path, RequestTrigger trigger = {},
                                                              RequestDeadline deadline = std::nullopt);
  QCoro::Task<platform::Result<QString>> fetchText(QString path, RequestTrigger trigger = {});
  QCoro::Task<platform::Result<QByteArray>> fetchBlob(QString sha, RequestTrigger trigger = {});
  QCoro::Task<platform::Result<void>> putRawFile(QString path, QByteArray data, QString sha, bool recoverFromStaleSha,
                                                 RequestTrigger trigger = {}, RequestDeadline deadline = std::nullopt);
  QCoro::Task<platform::Result<void>> deleteFile(QString path, QString sha, RequestTrigger trigger = {},
                                                 RequestDeadline deadline = std::nullopt);

  // Items.
  QCoro::Task<platform::Result<void>> putShingle(Shingle item, ShingleFolder folder, RequestTrigger trigger = {},
                                                 RequestDeadline deadline = std::nullopt) override;
  QCoro::Task<platform::Result<void>> uploadMedia(QByteArray data, QString filename, QString id, ShingleFolder folder,
                                                  RequestTrigger trigger = {}, RequestDeadline deadline = std::nullopt) override;
  QCoro::Task<platform::Result<void>> copyMedia(QString id, ShingleFolder from, ShingleFolder to, RequestTrigger trigger = {},
                                                RequestDeadline deadline = std::nullopt) override;
  QCoro::Task<platform::Result<void>> deleteShingle(QString id, ShingleFolder folder, RequestTrigger trigger = {},
                                                    RequestDeadline deadline = std::nullopt) override;
  QCoro::Task<platform::Result<bool>> createShingleIfAbsent(Shingle item, ShingleFolder folder, RequestTrigger trigger = {});
  QCoro::Task<platform::Result<void>> updateShingle(Shingle item, ShingleFolder folder, RequestTrigger trigger = {});
  QCoro::Task<platform::Result<void>> moveShingleByCopy(QString id, ShingleFolder from, ShingleFolder to,
                                                        RequestTrigger trigger = {});
  // One commit through the Git data API; rebuilt once when the branch moved.
  QCoro::Task<platform::Result<bool>> moveShingle(Shingle item, QString id, ShingleFolder from, ShingleFolder to,
                                                  RequestTrigger trigger = {}, RequestDeadline deadline = std::nullopt) override;

  // What the budget checks see.
  std::optional<qint64> rateLimitRemaining() const { return rateLimitRemaining_; }
  std::optional<platform::Date> rateLimitReset() const { return rateLimitReset_; }
  static constexpr int kRateLimitReserve = 100;
  // The whole exchange of a request other than a picture, however slowly its
  // bytes come (the idle time-out alone lets a trickle run for ever); a
  // listing's tree and item reads share one such deadline, and so do the
  // requests of a sync's push pass (passDeadline).
  int requestDeadlineMs = 60000;
  RequestDeadline passDeadline() const override { return QDeadlineTimer(requestDeadlineMs); }
  LocalRequestBreaker &breaker() { return breaker_; }
  const std::optional<TreeCacheEntry> &treeCache() const { return treeCache_; }
  const std::map<QString, FolderSnapshot> &folderSnapshots() const { return folderSnapshots_; }
  // The cache files are written behind, in order; this waits for those handed out so far.
  void waitForCacheWrites();
  // Tests and a second capture: where the request entries go (the shared log by default).
  void setRequestLog(GitHubRequestLog *log) { log_ = log; }

 private:
  struct Head {
    QString commit;
    QString tree;
  };

  QString storedToken() const;
  // The token every request reads first: noPAT when there is none.
  QCoro::Task<platform::Result<QString>> requestToken();
  QString repoURL() const;  // "<base>/repos/<owner>/<name>"
  std::optional<QUrl> makeURL(const QString &text) const;
  platform::HttpRequest baseRequest(const QUrl &url, const QString &token) const;
  // The common preamble: the pass's deadline (notSentPastDeadline past it),
  // the token (noPAT without one), the reserve check for the reads that keep
  // a cache, then the URL (invalidURL when it is none). The request's own
  // deadline is what is left of the pass's.
  QCoro::Task<platform::Result<platform::HttpRequest>> prepareRequest(QString urlText, QString caller,
                                                                      RequestTrigger trigger, bool reserveFirst,
                                                                      RequestDeadline deadline = std::nullopt);
  QString logPath(const QUrl &url) const;
  void logEntry(const RequestTrigger &trigger, const QString &caller, const QString &method, const QString &path,
                qint64 status, bool billed);
  std::optional<platform::Error> checkRateLimit(const QString &caller, const RequestTrigger &trigger);
  // How a request meets the breaker's hourly ceiling: listed item reads pass it (see LocalRequestBreaker).
  enum class Ceiling { applies, listedItemRead };
  std::optional<platform::Error> checkBreaker(const QString &caller, const RequestTrigger &trigger, Ceiling ceiling);
  void recordRateLimit(const platform::HttpResponse &response);
  std::optional<platform::Error> statusError(const platform::HttpResponse &response) const;
  QCoro::Task<platform::Result<platform::HttpResponse>> perform(platform::HttpRequest request, QString caller,
                                                                RequestTrigger trigger, Ceiling ceiling = Ceiling::applies);
  // Under `deadline` when given: a read past it is not sent.
  // `fileCap` bounds the file's bytes, whatever their base64 in the answer
  // weighs, and is the cap a refusal names.
  QCoro::Task<platform::Result<FileContent>> readFileContent(QString path, RequestTrigger trigger, Ceiling ceiling,
                                                             qint64 fileCap, RequestDeadline deadline = std::nullopt);
  // A blob's raw bytes into `target` (through "<target>.part"), capped as a picture.
  QCoro::Task<platform::Result<void>> saveBlob(QString sha, QString target, RequestTrigger trigger);

  // A folder's item files and media as the tree lists them, kept in the
  // tree's own storage: a file is its tree entry's row and where its name
  // lies in the path, a directory a run of files and where its name lies in
  // the first one's path. A tree of hundreds of thousands of entries in item
  // folders lists as many files; a text of its own for each path, name and
  // id would weigh several times the tree.
  struct Listing {
    struct File {
      quint32 row = 0, nameAt = 0, nameLength = 0;
    };
    struct Directory {
      quint32 first = 0, count = 0;      // its files in `files`
      quint32 nameAt = 0, nameLength = 0;  // in its first file's path
    };
    GitTree tree;                        // the storage the files and names lie in
    std::vector<Directory> directories;  // first-seen order
    std::vector<File> files;             // directory by directory, each in tree order
    std::vector<File> flat;              // name = id
    int rawCount = 0;
    std::span<const File> filesOf(const Directory &d) const { return {files.data() + d.first, d.count}; }
    QStringView path(const File &f) const { return tree.at(f.row).path(); }
    QStringView name(const File &f) const { return path(f).mid(f.nameAt, f.nameLength); }
    QString sha(const File &f) const { return tree.at(f.row).sha(); }
    QStringView name(const Directory &d) const { return path(files[d.first]).mid(d.nameAt, d.nameLength); }
  };
  // The blobs under the folder's paths: each one's row in the tree, with the
  // length of the path prefix it matched.
  struct FolderBlob {
    quint32 row;
    quint32 prefixLength;
  };
  std::vector<FolderBlob> folderBlobs(ShingleFolder folder, const GitTree &entries) const;
  std::map<ShingleFolder, std::vector<FolderBlob>> folderBlobs(const std::vector<ShingleFolder> &folders,
                                                               const GitTree &entries) const;
  static QString fingerprintOf(const GitTree &tree, const std::vector<FolderBlob> &blobs);
  static Listing listingOf(const GitTree &tree, const std::vector<FolderBlob> &blobs);
  Listing folderListing(ShingleFolder folder, const GitTree &entries) const;
  // A folder's fingerprint and listing over one tree; kept while the tree
  // cache stays the same, so an unchanged repository costs no recomputation.
  struct FolderView {
    QString fingerprint;
    Listing listing;
  };
  std::shared_ptr<const FolderView> folderView(ShingleFolder folder, const TreeRead &tree);
  std::map<ShingleFolder, std::shared_ptr<const FolderView>> folderViews(const std::vector<ShingleFolder> &folders,
                                                                          const TreeRead &tree);
  QCoro::Task<std::pair<std::vector<Shingle>, int>> decodeFolder(ShingleFolder folder,
                                                                 std::shared_ptr<const FolderView> view,
                                                                 RequestTrigger trigger, QDeadlineTimer deadline);
  static std::vector<Shingle> refreshMediaPaths(std::vector<Shingle> items, const Listing &listing);
  // An item file by its blob id: from memory, the blob cache on disk, or the
  // repository. An item without an id takes `directoryName`.
  QCoro::Task<platform::Result<Shingle>> cachedBlob(QString path, QString sha, QString directoryName,
                                                    RequestTrigger trigger);
  struct BlobLookups {
    int hits = 0;
    int misses = 0;
  };
  // The memory and disk steps of cachedBlob, without awaiting anything.
  std::optional<Shingle> localBlob(const QString &sha, const QString &directoryName, BlobLookups &lookups);
  QCoro::Task<platform::Result<Shingle>> remoteBlob(QString path, QString sha, QString directoryName, RequestTrigger trigger,
                                                    RequestDeadline deadline = std::nullopt);
  // One listed item file as read: failed when its id is not one path component.
  static void checkListedId(platform::Result<Shingle> &item);

  QCoro::Task<platform::Result<QJsonObject>> gitDataJSON(QString urlText, QByteArray method,
                                                         std::optional<QJsonObject> body, RequestTrigger trigger,
                                                         RequestDeadline deadline = std::nullopt);
  QCoro::Task<platform::Result<Head>> readBranchHead(RequestTrigger trigger, RequestDeadline deadline = std::nullopt);

  // The snapshots file read as it streams past: each folder's fingerprint and
  // whether it can be read whole, its items handed to `item` (none for one
  // that is no object); none where only QJsonDocument reads the file.
  struct SnapshotFolder {
    QString fingerprint;
    bool whole = false;
  };
  using SnapshotItem = std::function<void(const QByteArray &folder, std::optional<QByteArrayView> object)>;
  static std::optional<std::map<QString, SnapshotFolder>> readSnapshots(const QByteArray &bytes, const SnapshotItem &item);
  // The snapshots file read a piece at a time; none as for readSnapshots, or
  // when it cannot be read.
  std::optional<std::map<QString, SnapshotFolder>> readSnapshotsFile(const SnapshotItem &item) const;
  template <class Source>
  static std::optional<std::map<QString, SnapshotFolder>> readSnapshotsFrom(const Source &source, const SnapshotItem &item);
  // A folder's items from the snapshots file; false when they are not there whole.
  bool loadSnapshotItems(const QString &key, FolderSnapshot &snapshot) const;

  void persistTreeCache();
  void writeTreeCache();  // hands a queued tree persist to the file queue now
  void persistFolderSnapshots();
  void restoreCaches();

  ShinglesConfig config_;
  std::map<QString, DirCacheEntry> dirCache_;
  std::map<QString, FileCacheEntry> fileCache_;
  std::map<QString, FolderSnapshot> folderSnapshots_;
  std::optional<TreeCacheEntry> treeCache_;
  quint64 treeGeneration_ = 1;  // changes with every change of treeCache_
  quint64 viewsGeneration_ = 0;
  std::map<ShingleFolder, std::shared_ptr<const FolderView>> views_;
  // The last listing of each folder and the tree generation it was made for.
  struct LastListing {
    quint64 generation = 0;
    std::shared_ptr<const std::vector<Shingle>> items;
    int rawCount = 0;
  };
  std::map<ShingleFolder, LastListing> lastListings_;
  QHash<QString, Shingle> shingleBySha_;
  QHash<QString, platform::Error> oversizedBlobs_;  // by blob id
  QString blobCacheDir_;
  std::optional<qint64> rateLimitRemaining_;
  int requestsOut_ = 0;  // sent and not answered yet
  std::optional<platform::Date> rateLimitReset_;
  LocalRequestBreaker breaker_;
  GitHubRequestLog *log_ = nullptr;
  // The cache files' writes: encoded and synced off the main thread.
  std::unique_ptr<platform::SerialQueue> files_;
  bool treePersistQueued_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // for work posted to the main thread
};

}  // namespace shingles
