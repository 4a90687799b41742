// The QA tool's offline-first store of work items: every local change is
// stored and saved at once, then synced with the item repository (one
// listing pulled and merged, then the due records pushed one by one, oldest
// first, with back-off, under one deadline). One engine per configuration, on
// the main thread.
#pragma once

#include "ShinglesKit/core/NetworkMonitor.h"
#include "ShinglesKit/core/ShinglesConfig.h"
#include "ShinglesKit/core/SyncRemote.h"
#include "ShinglesKit/core/SyncState.h"

#include "platform/core/Async.h"
#include "platform/core/Observable.h"
#include "platform/core/SharedTask.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace shingles {

struct MediaFile {
  QByteArray data;
  QString filename;
};

// One local change handed to the engine.
struct SyncChange {
  enum class Kind { upsert, move, remove, setCritical };
  Kind kind = Kind::upsert;
  Shingle item;             // upsert
  QString id;               // move, remove, setCritical
  ShingleFolder folder{};   // upsert: the item's folder; move: the target
  std::vector<MediaFile> media;  // upsert
  bool on = false;          // setCritical

  static SyncChange upsert(Shingle item, ShingleFolder folder, std::vector<MediaFile> media = {});
  static SyncChange move(QString id, ShingleFolder to);
  static SyncChange remove(QString id);
  static SyncChange setCritical(QString id, bool on);
};

namespace SyncEngineError {
inline constexpr const char *kDomain = "SyncEngineError";
enum Code { corruptMedia = 1, refusedPath = 2, tooLarge = 3 };
// "“photo.jpg” isn't a valid JPEG. Please re-record and try again."
platform::Error makeCorruptMedia(const QString &filename, const QString &reason);
}  // namespace SyncEngineError

// The sentence kept for a failure: a client error's own, else the error's description.
QString syncErrorMessage(const platform::Error &error);

class SyncEngine : public platform::ObservableObject, public std::enable_shared_from_this<SyncEngine> {
 public:
  struct PushOutcome {
    qint64 confirmed = 0;
    qint64 failed = 0;
    // Due records not tried: the pass's time ran out before their turn.
    qint64 deferred = 0;
    std::optional<platform::Date> retryAt;
  };
  using Entries = std::vector<std::pair<ShingleFolder, Shingle>>;

  // Empty paths: the older fixed state file and Documents/ShingleMedia. Runs
  // the legacy import, reads the state file and starts the monitor.
  static std::shared_ptr<SyncEngine> create(std::shared_ptr<SyncRemote> remote, QString statePath = {},
                                            QString mediaRoot = {}, std::shared_ptr<NetworkMonitor> monitor = {});
  ~SyncEngine() override;
  SyncEngine(const SyncEngine &) = delete;
  SyncEngine &operator=(const SyncEngine &) = delete;

  // --- the registry: one engine per configuration, kept for the process ---
  static SyncEngine &shared(const ShinglesConfig &config);
  // owner/name/branch/root/"local" or "remote"
  static QString registryKey(const ShinglesConfig &config, bool local);

  // --- settable ---
  double debounceInterval = 10;
  double reconnectSettle = 5;
  double pushGrace = 120;
  std::function<platform::Date()> now = [] { return platform::Date::now(); };
  std::function<bool()> isOnline;  // overrides the monitor when set
  bool includeDone = false;

  // --- published ---
  const ShingleRecords &records() const { return records_.get(); }
  bool isSyncing() const { return isSyncing_.get(); }
  std::optional<platform::Date> lastSyncedAt() const { return lastSyncedAt_.get(); }
  std::optional<QString> lastError() const { return lastError_.get(); }
  std::map<ShingleFolder, int> rawCounts() const { return rawCounts_.get(); }

  // A new item filed on this device that could not be stored here: why, and
  // the tester's text, kept for the next composer. Every screen of the
  // configuration reads it (the composer that filed it has closed by then);
  // the next item stored clears it.
  struct UnfiledItem {
    QString why;
    QString text;
    bool operator==(const UnfiledItem &) const = default;
  };
  const std::optional<UnfiledItem> &unfiled() const { return unfiled_.get(); }
  void setUnfiled(std::optional<UnfiledItem> item) {
    if (item != unfiled_.get()) unfiled_ = std::move(item);
  }

  // --- local changes ---
  // Stored and saved before it returns, then a sync is scheduled. Fails with
  // corruptMedia (nothing written) or the file system's error.
  platform::Result<void> apply(SyncChange change);
  // Critical first, then newest `updatedAt`.
  std::vector<Shingle> shingles(ShingleFolder folder) const;
  // The same records in the same order, without copying them (valid until the next change).
  std::vector<const ShingleRecord *> folderRecords(ShingleFolder folder) const;
  // By folder name ("queue", "done" …); no items for an unknown name.
  std::vector<Shingle> shingles(const QString &folder) const;
  int count(ShingleFolder folder) const;
  std::set<QString> pendingIds() const;
  std::set<QString> stuckIds() const;
  std::optional<QString> localMediaURL(const QString &id, const QString &filename) const;
  // Removes <mediaRoot>/<id> when the id is one path component; failures ignored.
  void removeMedia(const QString &id);
  void saveState();
  static QString isoTimestamp(platform::Date date);

  // --- scheduling ---
  void scheduleSync(bool immediate);
  void startSync();
  // An immediate request, awaited until no sync runs any more.
  QCoro::Task<> syncNow();
  void handleReconnect();
  void scheduleRetry(platform::Date retryAt);
  bool isRunning() const { return inFlight_.isRunning(); }
  bool isDebouncing() const { return debounceToken_.has_value(); }

  // --- the cycle ---
  QCoro::Task<> runCycle();
  QCoro::Task<platform::Result<void>> pullFolders();
  void merge(const QString &id, const Entries &entries);
  void pruneDoneMedia();
  // The due records oldest first, all under one deadline (the remote's passDeadline).
  QCoro::Task<PushOutcome> pushDue();
  QCoro::Task<platform::Result<void>> pushRecord(QString id, RequestDeadline deadline = std::nullopt);
  QCoro::Task<std::optional<Shingle>> fetchRemoteCopy(QString id, std::vector<ShingleFolder> candidates,
                                                      RequestDeadline deadline = std::nullopt);
  void notePushFailure(const QString &id, const platform::Error &error);
  void noteRateLimited(const QString &id, const platform::Error &error);

  // --- folder choice after a listing ---
  static ShingleFolder chooseFolder(const Shingle &item, const std::set<ShingleFolder> &found,
                                    std::optional<ShingleFolder> current, ShingleFolder fallback);
  static std::optional<ShingleFolder> latestResultFolder(const Shingle &item, const std::set<ShingleFolder> &candidates);

  NetworkMonitor &networkMonitor() { return *monitor_; }
  SyncRemote &remote() { return *remote_; }
  const SyncStateStore &store() const { return store_; }
  const QString &mediaRoot() const { return mediaRoot_; }

 private:
  SyncEngine(std::shared_ptr<SyncRemote> remote, QString statePath, QString mediaRoot,
             std::shared_ptr<NetworkMonitor> monitor);
  void setup();
  void finishChange();
  void storeRecord(const QString &id, ShingleRecord record);
  void eraseRecord(const QString &id);
  void takeOffPending(const QString &id, const QString &filename);
  bool online() const;
  QString mediaDirectory(const QString &id) const;
  static QCoro::Task<bool> cycleLoop(std::shared_ptr<SyncEngine> self);
  static QCoro::Task<> debounceLater(std::weak_ptr<SyncEngine> weak, double seconds, platform::CancellationToken token);
  static QCoro::Task<> retryLater(std::weak_ptr<SyncEngine> weak, double seconds, platform::CancellationToken token);
  static QCoro::Task<> reconnectLater(std::weak_ptr<SyncEngine> weak, double seconds);

  platform::Published<ShingleRecords> records_{this};
  platform::Published<bool> isSyncing_{this, false};
  platform::Published<std::optional<platform::Date>> lastSyncedAt_{this};
  platform::Published<std::optional<QString>> lastError_{this};
  platform::Published<std::map<ShingleFolder, int>> rawCounts_{this};
  platform::Published<std::optional<UnfiledItem>> unfiled_{this};

  std::shared_ptr<SyncRemote> remote_;
  SyncStateStore store_;
  QString mediaRoot_;
  std::shared_ptr<NetworkMonitor> monitor_;
  platform::SharedTask<bool> inFlight_;
  bool runAgain_ = false;
  std::optional<platform::CancellationToken> debounceToken_;
  std::optional<platform::CancellationToken> retryToken_;
  int reconnectToken_ = 0;
  // Each record's entry as last saved, without its bytes: a save copies the
  // unchanged ones from the file it wrote before.
  std::map<QString, SyncStateCoding::EntryPlace> entries_;
  std::set<QString> unsaved_;  // records stored or erased since their entry was made
  // The state file as this engine last wrote it: a save that would write the
  // same bytes over it again writes nothing.
  struct WrittenFile {
    qint64 device = 0, inode = 0, size = 0, modified = 0;
    bool operator==(const WrittenFile &) const = default;
  };
  std::optional<WrittenFile> written_;
  std::map<QString, QByteArray> pendingEncoded_;  // the pending file's entry of each dirty record
  std::optional<WrittenFile> pendingWritten_;     // as last written; all zero: removed
  static std::optional<WrittenFile> fileIdentity(const QString &path);
  // The state file open for reading while it is still the one written_ names; -1 else.
  int openWrittenFile() const;
};

}  // namespace shingles
