/*
 * Keeps test items in a local store that the app changes at once, and brings it in line with a
 * remote in the background. A change goes through apply into records_, is saved to disk, and marks
 * its record dirty. A cycle then lists the remote folders, merges them into the store and pushes
 * the dirty records, oldest first. One cycle runs at a time, and a request made meanwhile sets
 * runAgain_ for another. Changes can arrive at any co_await, so records are looked up again after
 * one, and they must be stored or erased with their id put in unsaved_, or saveState will miss
 * them.
 */
#include "SyncEngine.h"

#include "ShinglesKit/core/GitBlob.h"
#include "ShinglesKit/core/GitHubClientError.h"
#include "ShinglesKit/core/GitHubShinglesClient.h"
#include "ShinglesKit/core/LocalShinglesClient.h"
#include "ShinglesKit/core/SyncMigration.h"

#include "platform/core/DocumentStore.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <utility>

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

namespace shingles {

using platform::Date;
using platform::Error;
using platform::Result;
using Kind = GitHubClientError::Kind;

namespace {
const RequestTrigger kTrigger = QStringLiteral("sync");
constexpr platform::StoreLimit kMediaLimit{"a QA tool recording", 512LL * 1024 * 1024, false};

Error engineError(int code, const QString &text) { return Error(QString::fromLatin1(SyncEngineError::kDomain), code, text); }
}  // namespace

// --- changes and errors ---

SyncChange SyncChange::upsert(Shingle item, ShingleFolder folder, std::vector<MediaFile> media) {
  SyncChange c;
  c.kind = Kind::upsert;
  // Read before the next line moves the item's contents away.
  c.id = item.id;
  c.item = std::move(item);
  c.folder = folder;
  c.media = std::move(media);
  return c;
}
SyncChange SyncChange::move(QString id, ShingleFolder to) {
  SyncChange c;
  c.kind = Kind::move;
  c.id = std::move(id);
  c.folder = to;
  return c;
}
SyncChange SyncChange::remove(QString id) {
  SyncChange c;
  c.kind = Kind::remove;
  c.id = std::move(id);
  return c;
}
SyncChange SyncChange::setCritical(QString id, bool on) {
  SyncChange c;
  c.kind = Kind::setCritical;
  c.id = std::move(id);
  c.on = on;
  return c;
}

// `reason` finishes a sentence that starts with the file name, so it has no capital and no full
// stop: “a.mp4” isn't a plain file name.
Error SyncEngineError::makeCorruptMedia(const QString &filename, const QString &reason) {
  return engineError(corruptMedia, QStringLiteral("“") + filename + QStringLiteral("” ") + reason +
                                       QStringLiteral(". Please re-record and try again."));
}

QString syncErrorMessage(const Error &error) {
  // The client's own description comes first, then the localized text, and the debug text when
  // both are empty, so the user is not shown a blank error.
  if (const std::optional<GitHubClientError> g = GitHubClientError::of(error)) {
    const QString text = g->description();
    if (!text.isEmpty()) return text;
  }
  return error.localizedDescription().isEmpty() ? error.debugDescription() : error.localizedDescription();
}

// --- setup ---

SyncEngine::SyncEngine(std::shared_ptr<SyncRemote> remote, QString statePath, QString mediaRoot,
                       std::shared_ptr<NetworkMonitor> monitor)
    : remote_(std::move(remote)),
      store_(std::move(statePath)),
      mediaRoot_(mediaRoot.isEmpty() ? platform::Paths::documentPath(QStringLiteral("ShingleMedia")) : std::move(mediaRoot)),
      monitor_(monitor ? std::move(monitor) : std::make_shared<NetworkMonitor>()) {}

std::shared_ptr<SyncEngine> SyncEngine::create(std::shared_ptr<SyncRemote> remote, QString statePath, QString mediaRoot,
                                               std::shared_ptr<NetworkMonitor> monitor) {
  std::shared_ptr<SyncEngine> engine(
      new SyncEngine(std::move(remote), std::move(statePath), std::move(mediaRoot), std::move(monitor)));
  // Kept out of the constructor: setup calls weak_from_this, which yields a usable pointer only
  // once a shared_ptr owns the engine.
  engine->setup();
  return engine;
}

void SyncEngine::setup() {
  // Migration runs before the load, so that the load reads what it left behind.
  SyncMigration::migrateIfNeeded(store_, mediaRoot_);
  SyncStateFile loaded = store_.load();
  records_.set(std::move(loaded.records));
  // Records past the item cap are stand-ins now, their text in files of their
  // own: the pending file that held it is written anew at once, so no later
  // start reads it again.
  if (!loaded.held.empty()) saveState();
  monitor_->start();
  // The callbacks below hold the engine weakly: the remote and the monitor may outlive it, and a
  // strong pointer kept by the engine's own remote would form a cycle that is never freed.
  std::weak_ptr<SyncEngine> weak = weak_from_this();
  remote_->setKnownItem([weak](const Shingle &item) -> std::optional<Shingle> {
    const std::shared_ptr<SyncEngine> self = weak.lock();
    if (!self) return std::nullopt;
    const ShingleRecords &records = self->records_.get();
    const auto it = records.find(item.id);
    // The stored copy is given back only when it equals the one asked about. An unknown id or any
    // difference yields nothing, so the caller keeps what it has.
    if (it == records.end() || !(it->second.shingle == item)) return std::nullopt;
    return it->second.shingle;
  });
  reconnectToken_ = monitor_->observe(NetworkMonitor::Notice::becameAvailable, [weak] {
    if (std::shared_ptr<SyncEngine> self = weak.lock()) self->handleReconnect();
  });
}

SyncEngine::~SyncEngine() {
  // Coroutines still sleeping hold weak pointers and would end by themselves; cancelling their
  // tokens spares them the rest of the wait.
  monitor_->removeObserver(reconnectToken_);
  if (debounceToken_) debounceToken_->cancel();
  if (retryToken_) retryToken_->cancel();
}

// --- the registry ---

QString SyncEngine::registryKey(const ShinglesConfig &config, bool local) {
  // Also names the state file, so two branches, two item paths, or a checkout and the remote of
  // one repository do not share a store.
  return config.repoOwner() + u'/' + config.repoName() + u'/' +
         config.githubBranch + u'/' + config.shinglesPath + u'/' +
         (local ? QStringLiteral("local") : QStringLiteral("remote"));
}

SyncEngine &SyncEngine::shared(const ShinglesConfig &config) {
  // Kept until the process ends, never destroyed: an engine outliving the
  // statics it observes (the path monitor) at exit would touch freed memory.
  static auto &registry = *new std::map<QString, std::shared_ptr<SyncEngine>>();
  GitHubShinglesClient &client = GitHubShinglesClient::shared(config);
  const bool local = LocalShinglesClient::hasLocalCheckout(config);
  const QString key = registryKey(config, local);
  // A reference into the registry, so filling it below registers the engine. The checkout is
  // looked for on each call: if one appears later the key changes, and another engine with its own
  // state file is used from then on.
  std::shared_ptr<SyncEngine> &slot = registry[key];
  if (!slot) {
    // The repository client lives for the process; the checkout client is the engine's own.
    std::shared_ptr<SyncRemote> remote = local ? std::shared_ptr<SyncRemote>(std::make_shared<LocalShinglesClient>(config, client))
                                               : std::shared_ptr<SyncRemote>(std::shared_ptr<SyncRemote>(), &client);
    slot = create(std::move(remote), SyncStateStore::fileURL(key));
  }
  return *slot;
}

// --- the store ---

QString SyncEngine::isoTimestamp(Date date) { return SyncStateCoding::dateText(date); }

QString SyncEngine::mediaDirectory(const QString &id) const { return mediaRoot_ + u'/' + id; }

void SyncEngine::storeRecord(const QString &id, ShingleRecord record) {
  // A record equal to the stored one is replaced without entering unsaved_, so a listing that
  // changed nothing causes no new encoding. Any other path that changes a record must add the id
  // itself, as pullFolders does.
  records_.mutate([&](ShingleRecords &all) {
    const auto [slot, added] = all.try_emplace(id);
    // A merge stores every listed record, most of them as they were: the
    // listed copy is kept then, so the store and the listing share one.
    if (!added && slot->second == record) {
      slot->second = std::move(record);
      return;
    }
    slot->second = std::move(record);
    unsaved_.insert(id);
  });
}

void SyncEngine::eraseRecord(const QString &id) {
  records_.mutate([&](ShingleRecords &all) { all.erase(id); });
  // The id is noted although its record is gone: saveState finds no record for it and drops its
  // entry from both files.
  unsaved_.insert(id);
}

namespace {
template <class Identity>
std::optional<Identity> identityOf(const struct stat &st) {
  // Device, inode, size and modification time together tell whether a file is still the one
  // written. Anything but a regular file has no identity.
  if (!S_ISREG(st.st_mode)) return std::nullopt;
  return Identity{qint64(st.st_dev), qint64(st.st_ino), qint64(st.st_size),
                  qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

// Entries encoded before the write, kept for it: the small ones, and a large
// one while it is the only one (the others are encoded again as they are written).
constexpr qsizetype kHeldEntryBytes = 4 * 1024 * 1024;
// Past this much encoded in one save, the pages its encodings took are given
// back at its end: the allocator would keep them, the app's for its whole life.
constexpr qint64 kTrimAfterBytes = 16 * 1024 * 1024;
}  // namespace

std::optional<SyncEngine::WrittenFile> SyncEngine::fileIdentity(const QString &path) {
  struct stat st {};
  // lstat does not follow links, so a symbolic link put in the file's place has no identity and
  // counts as a different file.
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
  return identityOf<WrittenFile>(st);
}

int SyncEngine::openWrittenFile() const {
  if (!written_) return -1;
  const int fd = ::open(QFile::encodeName(store_.path()).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  struct stat st {};
  // The identity is taken from the open descriptor, not the path, so the file checked is the very
  // one that will be read even if the path is replaced meanwhile. The descriptor passes to the
  // caller; -1 means there is nothing to copy from.
  if (fd >= 0 && ::fstat(fd, &st) == 0 && identityOf<WrittenFile>(st) == written_) return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

void SyncEngine::saveState() {
  // Every save writes the whole store; only records stored or erased since
  // the last save are encoded again, the others copied from the file written
  // last. The first save encodes them all. Of each entry only its place,
  // size and digest are kept.
  const ShingleRecords &records = records_.get();
  // Starts true when no file of this engine is known, as at the first save or after a failed
  // write, so such a save is not skipped further down.
  bool changed = !written_;
  bool pendingChanged = !pendingWritten_;
  const auto encodePending = [&](const QString &id, const ShingleRecord &record) {
    if (!record.dirty) {
      // A record that is no longer dirty leaves the pending file. Its removal counts as a change,
      // as the file would otherwise still list it.
      pendingChanged |= pendingEncoded_.erase(id) > 0;
      return;
    }
    QByteArray entry = SyncStateCoding::encodePendingEntry(id, record);
    QByteArray &saved = pendingEncoded_[id];
    // The same bytes as last time leave the flag alone, so storing a record again need not rewrite
    // the pending file.
    if (saved == entry) return;
    saved = std::move(entry);
    pendingChanged = true;
  };
  std::map<QString, QByteArray> fresh;
  qint64 encoded = 0;
  // Declared ahead of the early returns so it runs on each of them. It reads `encoded` at the end,
  // which includes entries encoded again during the write.
  const auto trim = qScopeGuard([&encoded] {
    if (encoded > kTrimAfterBytes) ::malloc_trim(0);
  });
  qsizetype held = 0;
  std::optional<QString> large;
  bool manyLarge = false;
  const auto hold = [&](const QString &id, QByteArray entry) {
    // With 3 MB held, a 2 MB entry passes the 4 MB budget and is kept as the one large entry. A
    // second of 2 MB drops the first and sets manyLarge, after which no more such entries are
    // kept, while a 1 MB entry still fits the budget.
    if (held + entry.size() <= kHeldEntryBytes) {
      held += entry.size();
      fresh.emplace(id, std::move(entry));
    } else if (!large && !manyLarge) {
      large = id;
      fresh.emplace(id, std::move(entry));
    } else if (large) {
      fresh.erase(*large);
      large.reset();
      manyLarge = true;
    }
  };
  const auto encode = [&](const QString &id, const ShingleRecord &record) {
    encodePending(id, record);
    QByteArray entry = SyncStateCoding::encodeEntry(id, record);
    encoded += entry.size();
    const SyncStateCoding::Digest digest = SyncStateCoding::digest(entry);
    SyncStateCoding::EntryPlace &place = entries_[id];
    // An unchanged size and digest keep the old place, so the bytes can still be copied from the
    // last file.
    if (place.size == entry.size() && place.digest == digest) return;
    // An offset of -1 says that the last file holds no current bytes for this entry.
    place = {-1, entry.size(), digest};
    changed = true;
    hold(id, std::move(entry));
  };
  // With records but no known entries, unsaved_ is not enough to go by: records loaded at setup
  // were never put in it, so the whole store is encoded.
  if (entries_.empty() && !records.empty()) {
    for (const auto &[id, record] : records) encode(id, record);
    changed = pendingChanged = true;
  } else {
    for (const QString &id : unsaved_) {
      const auto record = records.find(id);
      if (record != records.end()) {
        encode(id, record->second);
        continue;
      }
      changed |= entries_.erase(id) > 0;
      pendingChanged |= pendingEncoded_.erase(id) > 0;
    }
  }
  unsaved_.clear();

  // The changes not pushed yet first, in their own file: whatever the state
  // file must leave out, they are read back at the next start.
  bool pendingSaved = true;
  // With nothing pending the file goes, once the state file holds what was pushed.
  const auto dropPendingFile = [this] {
    // An empty WrittenFile records that the pending file is known to be gone, so it is not removed
    // again at each save. A null one means its state is unknown, and a failed removal leaves it
    // so, which makes the next save try again.
    if (!pendingEncoded_.empty() || (pendingWritten_ && *pendingWritten_ == WrittenFile{})) return;
    pendingWritten_ = store_.removePending() ? std::optional<WrittenFile>(WrittenFile{}) : std::nullopt;
  };
  // A pending file replaced or removed by something else is written again even when no entry
  // changed. The check costs one lstat.
  if (!pendingEncoded_.empty() && (pendingChanged || fileIdentity(store_.pendingPath()) != pendingWritten_)) {
    std::vector<const QByteArray *> entries;
    entries.reserve(pendingEncoded_.size());
    for (const auto &[id, entry] : pendingEncoded_) entries.push_back(&entry);
    pendingSaved = store_.savePending(SyncStateCoding::joinPendingEntries(entries));
    pendingWritten_ = pendingSaved ? fileIdentity(store_.pendingPath()) : std::nullopt;
    if (!pendingSaved) {
      // An older pending file would bring back older changes over newer ones.
      store_.removePending();
      platform::logOnce(QStringLiteral("shingles-pending-write"),
                        QStringLiteral("the QA tool's unsent changes could not be written beside its state file"));
    }
  }

  // The same bytes over the file this engine wrote last, untouched since, change nothing.
  if (!changed && fileIdentity(store_.path()) == written_) {
    dropPendingFile();
    return;
  }
  // The file never holds more than it can read back: past the limit, the
  // largest records without a pending change stay out (the next listing
  // brings them back), then, with the pending file written, the largest
  // pending ones (that file brings them back).
  qint64 total = 0;
  for (const auto &[id, place] : entries_) total += place.size + 2;
  std::set<QString> left;
  const qint64 room = SyncStateStore::maxBytes() - 64 * 1024;
  if (total > room) {
    std::vector<std::pair<qint64, QString>> clean, pending;
    for (const auto &[id, place] : entries_) {
      const auto record = records.find(id);
      if (record == records.end()) continue;
      (record->second.dirty ? pending : clean).emplace_back(place.size, id);
    }
    // Largest first, so that few records are left out. Pending ones follow the clean ones: with
    // 110 bytes against a room of 100, clean entries of 4 and 3 go first, taking 6 and 5 off the
    // total, and a pending entry of 50 stays.
    std::sort(clean.begin(), clean.end(), std::greater<>());
    std::sort(pending.begin(), pending.end(), std::greater<>());
    // Without a saved pending file the state file is the one place on disk for these changes, so
    // they are not offered for leaving out.
    if (pendingSaved) clean.insert(clean.end(), pending.begin(), pending.end());
    for (const auto &[size, id] : clean) {
      if (total <= room) break;
      // Takes off what the sum above counted for this entry, so both must use the same allowance.
      total -= size + 2;
      left.insert(id);
    }
    platform::logOnce(QStringLiteral("shingles-state-trimmed"),
                      QStringLiteral("the QA tool's state file left out %1 large record(s) to stay readable").arg(left.size()));
  }
  // Points into entries_, so nothing may be added to it or erased from it until saveEntries has
  // returned.
  std::vector<std::pair<const QString *, SyncStateCoding::EntryPlace *>> order;
  order.reserve(entries_.size());
  for (auto &[id, place] : entries_)
    if (!left.count(id)) order.emplace_back(&id, &place);
  // Copied only from the file this engine wrote, still as it was; anything
  // else is encoded again from the record.
  SyncStateSource source(openWrittenFile());
  const bool saved = store_.saveEntries(order.size(), [&](size_t i, qint64 at, const SyncStateCoding::Write &write) {
    const QString &id = *order[i].first;
    SyncStateCoding::EntryPlace &place = *order[i].second;
    // The place takes its offset in the new file while the old offset is still needed for the
    // copy, so the two are swapped in one step.
    const qint64 from = std::exchange(place.offset, at);
    if (const auto kept = fresh.find(id); kept != fresh.end()) {
      const bool ok = write(kept->second);
      fresh.erase(kept);
      return ok;
    }
    // The source gives back how many bytes it wrote: a negative count is a failed write and ends
    // the save, a full count finishes the entry, and a short one is completed below.
    qint64 copied = source.copy(from, place, write);
    if (copied < 0) return false;
    if (copied == place.size) return true;
    // The record exists, since entries of erased records were dropped earlier in this save.
    const QByteArray entry = SyncStateCoding::encodeEntry(id, records.at(id));
    encoded += entry.size();
    place.size = entry.size();
    place.digest = SyncStateCoding::digest(entry);
    // Bytes already written stay: if a copy of 100 stops at 40, the last 60 come from the new
    // encoding. This rests on a record encoding to the same bytes as before.
    return write(QByteArrayView(entry).sliced(std::min(copied, place.size)));
  });
  // These are not in the new file. Their size and digest stay, so an unchanged record does not
  // count as a change next time.
  for (const QString &id : left) entries_[id].offset = -1;
  if (!saved) {
    // The offsets already point into a file that was not completed. Forgetting written_ keeps
    // openWrittenFile from offering the old file, so the next save encodes entries again instead
    // of copying from wrong places.
    written_.reset();
    platform::logOnce(QStringLiteral("shingles-state-write"), QStringLiteral("the QA tool's state file could not be written"));
    return;
  }
  written_ = fileIdentity(store_.path());
  // Comes after the state file is written, so pushed records are on disk there before the file
  // that held them goes.
  dropPendingFile();
}

void SyncEngine::finishChange() {
  // Saved before the sync is scheduled, so a change survives a restart even if no cycle gets to
  // run.
  saveState();
  scheduleSync(false);
}

// Checks come before anything is stored, and a refused change leaves the records as they were. A
// change with nothing to do, such as moving an unknown id, returns success without a save or a
// sync. `found` points into the store, so it must not be used after storeRecord or eraseRecord.
Result<void> SyncEngine::apply(SyncChange change) {
  const Date at = now();
  const ShingleRecords &all = records_.get();
  const auto found = all.find(change.id);
  // A stand-in for an item that failed to load is never written over the real one.
  const bool placeholder = found != all.end() && found->second.shingle.loadFailed;
  switch (change.kind) {
    case SyncChange::Kind::upsert: {
      const Shingle &item = change.item;
      if (item.loadFailed || placeholder)
        return engineError(SyncEngineError::refusedPath, QStringLiteral("This item could not be loaded, so it can't be changed here."));
      // The id names the item's folder below the media root, so a separator in it would lead
      // elsewhere.
      if (!isOnePathComponent(item.id))
        return engineError(SyncEngineError::refusedPath, QStringLiteral("“") + item.id + QStringLiteral("” can't name an item."));
      // What the repository's item file cannot give back again would be lost
      // at the next listing: refused before anything is stored.
      if (item.encode().size() > Shingle::kMaxFileBytes)
        return engineError(SyncEngineError::tooLarge,
                           QStringLiteral("“%1” is larger than %2 MB, the most an item file holds, so it was not saved.")
                               .arg(item.id)
                               .arg(Shingle::kMaxFileBytes / (1024 * 1024)));
      for (const MediaFile &m : change.media) {
        if (!isOnePathComponent(m.filename))
          return SyncEngineError::makeCorruptMedia(m.filename, QStringLiteral("isn't a plain file name"));
        if (const std::optional<QString> problem = MediaIntegrity::problem(m.data, m.filename))
          return SyncEngineError::makeCorruptMedia(m.filename, *problem);
      }
      const QString dir = mediaDirectory(item.id);
      if (!QDir().mkpath(dir))
        return Error(QStringLiteral("NSCocoaErrorDomain"), 513, QStringLiteral("The folder “") + dir + QStringLiteral("” couldn't be created."));
      // The files are written before the record names them, so a pending name does not reach a
      // push ahead of its bytes.
      for (const MediaFile &m : change.media)
        if (!platform::DocumentStore::writeAtomically(dir + u'/' + m.filename, m.data))
          return Error(QStringLiteral("NSCocoaErrorDomain"), 513,
                       QStringLiteral("The file “") + m.filename + QStringLiteral("” couldn't be saved."));
      // Starting from the existing record keeps its remoteFolders and pushedAt, which the next
      // push needs to find old copies and merge needs for the grace period.
      ShingleRecord record = found != all.end() ? found->second : ShingleRecord{};
      record.shingle = item;
      record.folder = change.folder;
      // Also revives an item waiting to be deleted. pushRecord looks for this after its deletions.
      record.deleted = false;
      // An existing dirty state is carried on, so editing an item again keeps its queue time, its
      // attempts and the media still to be uploaded.
      DirtyState dirty = record.dirty.value_or(DirtyState::fresh(true, at));
      dirty.json = true;
      for (const MediaFile &m : change.media)
        if (!dirty.mediaFilenames.contains(m.filename)) dirty.mediaFilenames << m.filename;
      record.dirty = dirty;
      storeRecord(item.id, std::move(record));
      break;
    }
    case SyncChange::Kind::move: {
      // A move to the folder the item is already in returns here, so its promotion stamps and its
      // update time stay untouched.
      if (found == all.end() || found->second.folder == change.folder || placeholder) return {};
      ShingleRecord record = found->second;
      record.folder = change.folder;
      if (change.folder == ShingleFolder::agent) {
        record.shingle.promotedBy = QStringLiteral("human");
        record.shingle.promotedAt = isoTimestamp(at);
      } else {
        record.shingle.promotedBy.reset();
        record.shingle.promotedAt.reset();
      }
      // merge breaks a tie in richness by this time, so without a new stamp a listing could put
      // the item back.
      record.shingle.updatedAt = isoTimestamp(at);
      DirtyState dirty = record.dirty.value_or(DirtyState::fresh(true, at));
      dirty.json = true;
      record.dirty = dirty;
      storeRecord(change.id, std::move(record));
      break;
    }
    case SyncChange::Kind::remove: {
      if (found == all.end()) return {};
      ShingleRecord record = found->second;
      // Pending and not known in any remote folder, the item has nothing to delete there and goes
      // at once. If its first push is under way, pushRecord finds the record gone and leaves a
      // tombstone.
      if (record.remoteFolders.empty() && record.dirty) {
        eraseRecord(change.id);
        removeMedia(change.id);
        break;
      }
      // The record stays as a tombstone, hidden from the lists and the count, until pushRecord has
      // deleted the remote copies.
      record.deleted = true;
      if (!record.dirty) record.dirty = DirtyState::fresh(false, at);
      storeRecord(change.id, std::move(record));
      break;
    }
    case SyncChange::Kind::setCritical: {
      if (found == all.end() || placeholder) return {};
      // An absent flag counts as false, and turning it off clears it below, so the item goes back
      // to having no flag.
      if (found->second.shingle.critical.value_or(false) == change.on) return {};
      ShingleRecord record = found->second;
      if (change.on)
        record.shingle.critical = true;
      else
        record.shingle.critical.reset();
      record.shingle.updatedAt = isoTimestamp(at);
      DirtyState dirty = record.dirty.value_or(DirtyState::fresh(true, at));
      dirty.json = true;
      record.dirty = dirty;
      storeRecord(change.id, std::move(record));
      break;
    }
  }
  finishChange();
  return {};
}

// The pointers lead into the store and hold only until the next change to it; shingles copies the
// items for callers who keep them.
std::vector<const ShingleRecord *> SyncEngine::folderRecords(ShingleFolder folder) const {
  std::vector<const ShingleRecord *> out;
  for (const auto &[id, record] : records_.get())
    if (record.folder == folder && !record.deleted) out.push_back(&record);
  // Critical items come first, then the latest update time compared as text. Equal ones stay in
  // the store's order by id, so a list does not reshuffle between calls.
  std::stable_sort(out.begin(), out.end(), [](const ShingleRecord *a, const ShingleRecord *b) {
    const bool ca = a->shingle.critical.value_or(false), cb = b->shingle.critical.value_or(false);
    if (ca != cb) return ca;
    return a->shingle.updatedAt > b->shingle.updatedAt;
  });
  return out;
}

std::vector<Shingle> SyncEngine::shingles(ShingleFolder folder) const {
  std::vector<Shingle> out;
  for (const ShingleRecord *record : folderRecords(folder)) out.push_back(record->shingle);
  return out;
}

std::vector<Shingle> SyncEngine::shingles(const QString &folder) const {
  const std::optional<ShingleFolder> f = shingleFolderFromRaw(folder);
  return f ? shingles(*f) : std::vector<Shingle>{};
}

int SyncEngine::count(ShingleFolder folder) const {
  int n = 0;
  // The same test as in folderRecords, so the number matches the list, without sorting or copying.
  for (const auto &[id, record] : records_.get()) n += record.folder == folder && !record.deleted;
  return n;
}

std::set<QString> SyncEngine::pendingIds() const {
  std::set<QString> out;
  for (const auto &[id, record] : records_.get())
    if (record.dirty) out.insert(id);
  return out;
}

std::set<QString> SyncEngine::stuckIds() const {
  const Date at = now();
  std::set<QString> out;
  for (const auto &[id, record] : records_.get())
    if (record.dirty && record.dirty->isStuck(at)) out.insert(id);
  return out;
}

std::optional<QString> SyncEngine::localMediaURL(const QString &id, const QString &filename) const {
  // Both names become part of a path, so anything that is not a single component is treated as a
  // file that isn't there.
  if (!isOnePathComponent(id) || !isOnePathComponent(filename)) return std::nullopt;
  const QString path = mediaDirectory(id) + u'/' + filename;
  return QFileInfo(path).isFile() ? std::optional<QString>(path) : std::nullopt;
}

void SyncEngine::removeMedia(const QString &id) {
  // Ids come from the repository: only one path component may reach the disk.
  if (!isOnePathComponent(id)) return;
  QDir(mediaDirectory(id)).removeRecursively();
}

// --- scheduling ---

bool SyncEngine::online() const { return isOnline ? isOnline() : monitor_->isOnline(); }

void SyncEngine::scheduleSync(bool immediate) {
  // A running cycle may already be past the change, so another is asked for and no timer is
  // started.
  if (isRunning()) {
    runAgain_ = true;
    return;
  }
  if (immediate) {
    // The immediate run covers what the waiting one would have done, so its timer is dropped.
    if (debounceToken_) debounceToken_->cancel();
    debounceToken_.reset();
    startSync();
    return;
  }
  if (debounceToken_) return;  // a burst syncs one interval after its first change
  platform::CancellationToken token;
  debounceToken_ = token;
  platform::detach(debounceLater(weak_from_this(), std::max(debounceInterval, 0.0), token));
}

QCoro::Task<> SyncEngine::debounceLater(std::weak_ptr<SyncEngine> weak, double seconds, platform::CancellationToken token) {
  co_await platform::sleepOnClock(seconds, token);
  std::shared_ptr<SyncEngine> self = weak.lock();
  // The sleep also ends when it is cancelled, so the token is checked before anything is started.
  if (!self || token.isCancelled()) co_return;
  // Cleared before the start: while it is set, scheduleSync takes later changes as covered by this
  // timer and starts no other.
  self->debounceToken_.reset();
  self->startSync();
}

void SyncEngine::startSync() {
  // A second loop would replace inFlight_ while the first still ran, and syncNow would then wait
  // for the wrong one.
  if (isRunning()) {
    runAgain_ = true;
    return;
  }
  inFlight_ = platform::SharedTask<bool>(cycleLoop(shared_from_this()));
}

QCoro::Task<bool> SyncEngine::cycleLoop(std::shared_ptr<SyncEngine> self) {
  // Holds the engine until its last cycle ends.
  do {
    // Cleared before the cycle, not after it, so that a request made during the cycle survives to
    // the check below.
    self->runAgain_ = false;
    co_await self->runCycle();
  } while (self->runAgain_);
  // There is no suspension between the last check and this line, so a request cannot fall between
  // them.
  self->inFlight_ = {};
  co_return true;
}

QCoro::Task<> SyncEngine::syncNow() {
  std::shared_ptr<SyncEngine> self = shared_from_this();
  scheduleSync(true);
  // A new loop may have started by the time the first one ends, so it is waited for too. The task
  // is copied, since the loop resets inFlight_ as it finishes.
  while (self->inFlight_.isRunning()) {
    platform::SharedTask<bool> running = self->inFlight_;
    co_await running;
  }
}

void SyncEngine::handleReconnect() { platform::detach(reconnectLater(weak_from_this(), std::max(reconnectSettle, 0.0))); }

QCoro::Task<> SyncEngine::reconnectLater(std::weak_ptr<SyncEngine> weak, double seconds) {
  co_await platform::sleepOnClock(seconds);
  std::shared_ptr<SyncEngine> self = weak.lock();
  // Asked again after the settling time: a connection that came and went meanwhile starts nothing,
  // and the next reconnect calls this anew.
  if (self && self->monitor_->isOnline()) self->scheduleSync(true);
}

void SyncEngine::scheduleRetry(Date retryAt) {
  // One retry waits at a time, and the latest request replaces the one before.
  if (retryToken_) retryToken_->cancel();
  // Five seconds past the wanted time, and at least five from now: a time 30 seconds ahead waits
  // 35, and one a minute ago waits 5.
  const double wait = std::max(retryAt.timeIntervalSince(now()) + 5, 5.0);
  platform::CancellationToken token;
  retryToken_ = token;
  platform::detach(retryLater(weak_from_this(), wait, token));
}

QCoro::Task<> SyncEngine::retryLater(std::weak_ptr<SyncEngine> weak, double seconds, platform::CancellationToken token) {
  co_await platform::sleepOnClock(seconds, token);
  std::shared_ptr<SyncEngine> self = weak.lock();
  if (!self || token.isCancelled()) co_return;
  // Offline, the retry is dropped; handleReconnect starts a sync once the network is back.
  if (self->monitor_->isOnline()) self->scheduleSync(true);
}

// --- the cycle ---

QCoro::Task<> SyncEngine::runCycle() {
  if (!online()) co_return;
  isSyncing_.setIfChanged(true);
  // The pull comes before the push, so a push knows which folders hold the item now. If the
  // listing fails, nothing is pushed in this cycle.
  const Result<void> pulled = co_await pullFolders();
  if (!pulled) {
    lastError_.setIfChanged(syncErrorMessage(pulled.error()));
    const std::optional<GitHubClientError> g = GitHubClientError::of(pulled.error());
    if (g && g->kind == Kind::rateLimited) scheduleRetry(g->until);
    // Each way out past the point where it was set must clear this flag, or the engine would go on
    // showing a sync.
    isSyncing_.setIfChanged(false);
    co_return;
  }
  const PushOutcome outcome = co_await pushDue();
  if (outcome.retryAt) scheduleRetry(*outcome.retryAt);
  // A record still waiting out its retry delay counts as neither failed nor deferred, so it does
  // not hold back the sync time or keep an old error shown.
  if (outcome.failed == 0 && outcome.deferred == 0) {
    lastError_.setIfChanged(std::nullopt);
    lastSyncedAt_.setIfChanged(now());
  }
  // Needed for a rate-limited record too, as pushDue leaves its loop without saving it.
  saveState();
  isSyncing_.setIfChanged(false);
}

QCoro::Task<Result<void>> SyncEngine::pullFolders() {
  std::vector<ShingleFolder> folders;
  folders.push_back(ShingleFolder::human);
  folders.push_back(ShingleFolder::agent);
  folders.push_back(ShingleFolder::queue);
  if (includeDone) folders.push_back(ShingleFolder::done);
  Result<FolderListings> listed = co_await remote_->fetchFolders(folders, kTrigger);
  if (!listed) co_return listed.error();
  std::map<QString, Entries> entries;
  std::set<ShingleFolder> listedFolders;
  for (const auto &folderListing : *listed) {
    const ShingleFolder folder = folderListing.first;
    const int rawCount = folderListing.second.rawCount;
    listedFolders.insert(folder);
    rawCounts_.mutate([&](std::map<ShingleFolder, int> &counts) { counts[folder] = rawCount; });
    // Copies are gathered by id across folders, so merge sees an item listed in two places as one
    // item and not as two changes.
    for (const Shingle &item : folderListing.second.items) entries[item.id].emplace_back(folder, item);
  }
  for (const auto &[id, list] : entries) merge(id, list);
  const Date at = now();
  std::vector<QString> vanished;
  for (const auto &[id, record] : records_.get()) {
    // Absence means something only for a clean record whose own folder was listed. With
    // includeDone off, done items are absent from each listing and must stay.
    if (entries.count(id) || record.dirty || record.deleted || !listedFolders.count(record.folder)) continue;
    // A record pushed within pushGrace is kept although the listing lacks it, since the listing
    // may be behind the push.
    if (record.pushedAt && at.timeIntervalSince(*record.pushedAt) <= pushGrace) continue;
    vanished.push_back(id);
  }
  if (!vanished.empty())
    records_.mutate([&](ShingleRecords &all) {
      for (const QString &id : vanished) all.erase(id);
    });
  // Does for these records what eraseRecord does, so the save below drops their entries.
  unsaved_.insert(vanished.begin(), vanished.end());
  for (const QString &id : vanished) removeMedia(id);
  pruneDoneMedia();
  saveState();
  co_return Result<void>();
}

void SyncEngine::merge(const QString &id, const Entries &entries) {
  if (entries.empty()) return;
  // The richest copy stands for the item, and the first listed wins a tie.
  const std::pair<ShingleFolder, Shingle> *best = &entries.front();
  for (const auto &entry : entries)
    if (entry.second.richness() > best->second.richness()) best = &entry;
  std::set<ShingleFolder> remoteFolders;
  for (const auto &entry : entries) remoteFolders.insert(entry.first);
  const Date at = now();
  const ShingleRecords &all = records_.get();
  const auto found = all.find(id);
  if (found == all.end()) {
    ShingleRecord record;
    record.shingle = best->second;
    // A new item has no folder here yet, so none is given as current, and the richest copy's
    // folder is the last resort.
    record.folder = chooseFolder(best->second, remoteFolders, std::nullopt, best->first);
    record.remoteFolders = remoteFolders;
    // A placeholder is never pushed, so it never gets a marker.
    if (remoteFolders.size() >= 2 && !best->second.loadFailed) record.dirty = DirtyState::fresh(true, at);
    storeRecord(id, std::move(record));
    return;
  }
  ShingleRecord record = found->second;
  // Updated even when the rest of the local record wins, because pushRecord works out from this
  // set which old copies to remove.
  record.remoteFolders = remoteFolders;
  // Local changes not pushed yet win; a stand-in for an unreadable copy tells nothing about the item.
  if (record.deleted || record.dirty || best->second.loadFailed) {
    storeRecord(id, std::move(record));
    return;
  }
  // A reference into `record`, so both richness values and localWins have to be worked out before
  // the merge below overwrites it.
  const Shingle &local = record.shingle;
  const qint64 mine = local.richness(), theirs = best->second.richness();
  // With equal richness the later update time wins, and equal times go to the remote copy.
  const bool localWins = mine > theirs || (mine == theirs && best->second.updatedAt < local.updatedAt);
  record.shingle = local.loadFailed ? best->second : local.merged(best->second);
  const bool inGrace = record.pushedAt && at.timeIntervalSince(*record.pushedAt) <= pushGrace &&
                       remoteFolders.count(record.folder);
  // In the grace period, an item just moved from human to agent and still listed in both stays in
  // agent. After it, only a winning local copy holds the folder.
  const bool stays = inGrace ? (localWins || remoteFolders.size() >= 2) : localWins;
  if (!stays) {
    record.folder = chooseFolder(record.shingle, remoteFolders, record.folder, record.folder);
    // Unless the item is listed in exactly the folder chosen, it is marked dirty so that the next
    // push brings it to that one folder.
    if (!(remoteFolders.size() == 1 && remoteFolders.count(record.folder))) record.dirty = DirtyState::fresh(true, at);
  }
  storeRecord(id, std::move(record));
}

std::optional<ShingleFolder> SyncEngine::latestResultFolder(const Shingle &item, const std::set<ShingleFolder> &candidates) {
  // Results settle nothing when there is a single candidate, or when there are none.
  if (candidates.size() < 2 || item.results.empty()) return std::nullopt;
  const ResultEntry *latest = &item.results.front();
  for (const ResultEntry &entry : item.results)
    if (entry.at() > latest->at()) latest = &entry;
  std::optional<ShingleFolder> implied;
  // An agent's action sends the item back to a human, a pass to done, and any other test result to
  // agent. The answer counts only if the item is really listed there: a pass with copies in human
  // and done gives done, but with human and queue gives nothing.
  if (latest->agentAction())
    implied = ShingleFolder::human;
  else if (const TestResult *t = latest->testResult())
    implied = t->result == TestVerdict::passed ? ShingleFolder::done : ShingleFolder::agent;
  if (implied && candidates.count(*implied)) return implied;
  return std::nullopt;
}

ShingleFolder SyncEngine::chooseFolder(const Shingle &item, const std::set<ShingleFolder> &found,
                                       std::optional<ShingleFolder> current, ShingleFolder fallback) {
  // A single listed folder wins outright. After that come promotion, the latest result, the
  // current folder, and a fixed order: an unpromoted item without results, found in human and
  // queue while the record says agent, goes to human.
  if (found.size() == 1) return *found.begin();
  if (item.isPromoted() && found.count(ShingleFolder::agent)) return ShingleFolder::agent;
  if (const std::optional<ShingleFolder> latest = latestResultFolder(item, found)) return *latest;
  if (current && found.count(*current)) return *current;
  for (ShingleFolder f : {ShingleFolder::done, ShingleFolder::human, ShingleFolder::agent, ShingleFolder::queue})
    if (found.count(f)) return f;
  return fallback;
}

void SyncEngine::pruneDoneMedia() {
  const QStringList names = QDir(mediaRoot_).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  const ShingleRecords &all = records_.get();
  for (const QString &name : names) {
    const auto it = all.find(name);
    // A folder on disk without a record is left alone.
    if (it == all.end()) continue;
    const ShingleRecord &r = it->second;
    // Dirty records keep their media, because pushRecord reads the bytes to upload from these
    // files.
    if (r.folder == ShingleFolder::done && !r.dirty && !r.deleted) removeMedia(name);
  }
}

QCoro::Task<SyncEngine::PushOutcome> SyncEngine::pushDue() {
  PushOutcome outcome;
  // One deadline for the whole pass, however many records are due: a host
  // that trickles holds a sync up that long, so a sync asked for meanwhile
  // waits no longer. A record whose turn comes after it is not tried and
  // stays pending as it was, due again at the retry a few seconds on.
  const RequestDeadline deadline = remote_->passDeadline();
  // Times and ids are copied out, because the store can change during each push and references
  // into it would not survive that.
  std::vector<std::pair<Date, QString>> order;
  // A stand-in is never pushed: its item failed to load, or is past the item
  // file's cap (its text kept on disk). Only a deletion of one goes out.
  for (const auto &[id, record] : records_.get())
    if (record.dirty && (!record.shingle.loadFailed || record.deleted)) order.emplace_back(record.dirty->queuedAt, id);
  // Oldest change first, so that new edits do not keep pushing an old one behind the deadline.
  std::stable_sort(order.begin(), order.end(),
                   [](const auto &a, const auto &b) { return a.first < b.first; });
  for (const auto &[queued, id] : order) {
    // Looked up again: an earlier push in this pass gave the user time to delete this item.
    const auto it = records_.get().find(id);
    if (it == records_.get().end() || !it->second.dirty) continue;
    const Date at = now();
    const DirtyState &dirty = *it->second.dirty;
    if (!dirty.isDue(at)) {
      // isDue must answer true for a record not tried yet, since the last attempt's time is read
      // here without a check.
      const Date next = dirty.lastAttemptAt->addingTimeInterval(dirty.retryDelay());
      // The earliest time is kept, as a single retry serves the records that are waiting.
      if (!outcome.retryAt || next < *outcome.retryAt) outcome.retryAt = next;
      continue;
    }
    if (pastDeadline(deadline)) {
      ++outcome.deferred;
      if (!outcome.retryAt || at < *outcome.retryAt) outcome.retryAt = at;
      continue;
    }
    const Result<void> pushed = co_await pushRecord(id, deadline);
    if (pushed) {
      ++outcome.confirmed;
      // Saved after each push, so a restart in the middle of a pass does not send the finished
      // ones again.
      saveState();
      continue;
    }
    const std::optional<GitHubClientError> g = GitHubClientError::of(pushed.error());
    if (g && g->kind == Kind::rateLimited) {
      noteRateLimited(id, pushed.error());
      // The limit holds for the records still to come as well, so its end replaces any earlier
      // retry time and the pass stops.
      outcome.retryAt = g->until;
      ++outcome.failed;
      break;
    }
    notePushFailure(id, pushed.error());
    ++outcome.failed;
    saveState();
  }
  co_return outcome;
}

void SyncEngine::notePushFailure(const QString &id, const Error &error) {
  const auto it = records_.get().find(id);
  // The item may have been deleted while the push ran, and then there is nothing to note the
  // failure on.
  if (it == records_.get().end() || !it->second.dirty) return;
  ShingleRecord record = it->second;
  record.dirty->attempts += 1;
  record.dirty->lastAttemptAt = now();
  record.dirty->lastError = syncErrorMessage(error);
  storeRecord(id, std::move(record));
}

void SyncEngine::noteRateLimited(const QString &id, const Error &error) {
  const auto it = records_.get().find(id);
  if (it == records_.get().end() || !it->second.dirty) return;
  ShingleRecord record = it->second;
  record.dirty->lastError = syncErrorMessage(error);
  // Unlike notePushFailure, this leaves `attempts` alone: the limit says nothing about the record
  // itself.
  record.dirty->lastAttemptAt = now();
  storeRecord(id, std::move(record));
}

QCoro::Task<std::optional<Shingle>> SyncEngine::fetchRemoteCopy(QString id, std::vector<ShingleFolder> candidates,
                                                                RequestDeadline deadline) {
  for (ShingleFolder c : candidates) {
    Result<Shingle> copy = co_await remote_->fetchShingle(id, c, kTrigger, deadline);
    if (copy) co_return std::optional<Shingle>(std::move(copy.value()));
    // Only a missing file leads on to the next folder; another error ends the search.
    if (!GitHubClientError::is(copy.error(), Kind::fileNotFound)) co_return std::nullopt;
  }
  co_return std::nullopt;
}

void SyncEngine::takeOffPending(const QString &id, const QString &filename) {
  const auto it = records_.get().find(id);
  if (it == records_.get().end() || !it->second.dirty) return;
  // Works on the record as it is now, not on the push's snapshot, so an edit made during the
  // upload is kept.
  ShingleRecord r = it->second;
  r.dirty->mediaFilenames.removeAll(filename);
  storeRecord(id, std::move(r));
}

// Pushes one record: deletions for a tombstone, otherwise media, then the item, then the old
// copies. An error returns at once with the record still dirty, so the next try goes on with what
// is left. A record that is gone or clean counts as pushed.
QCoro::Task<Result<void>> SyncEngine::pushRecord(QString id, RequestDeadline deadline) {
  std::shared_ptr<SyncEngine> self = shared_from_this();
  const auto first = records_.get().find(id);
  if (first == records_.get().end() || !first->second.dirty) co_return Result<void>();
  const ShingleRecord start = first->second;
  const QString dir = mediaDirectory(id);

  if (start.deleted) {
    std::set<ShingleFolder> targets = start.remoteFolders;
    // The record's own folder is included, in case a copy is there that no listing has shown yet.
    targets.insert(start.folder);
    for (ShingleFolder f : targets) {
      const Result<void> gone = co_await remote_->deleteShingle(id, f, kTrigger, deadline);
      if (!gone) co_return gone.error();
    }
    // An upsert while the deletions ran revives the item: it stays to be pushed again.
    const auto now_ = records_.get().find(id);
    if (now_ != records_.get().end() && !now_->second.deleted) {
      ShingleRecord revived = now_->second;
      // The copies were just deleted, so the next push must not take their folders for old copies
      // to move from.
      revived.remoteFolders.clear();
      storeRecord(id, std::move(revived));
      co_return Result<void>();
    }
    eraseRecord(id);
    removeMedia(id);
    co_return Result<void>();
  }

  // Media first, each taken off the pending list as soon as it is dealt with.
  const QStringList pending = start.dirty->mediaFilenames;
  const ShingleFolder uploadFolder = start.folder;
  for (const QString &name : pending) {
    std::optional<QByteArray> bytes;
    if (isOnePathComponent(name) && isOnePathComponent(id))
      bytes = platform::DocumentStore::readBytes(dir + u'/' + name, kMediaLimit);
    // A file that gives no bytes, missing or past the limit, is taken off the list, or it would be
    // tried again at each push.
    if (!bytes) {
      takeOffPending(id, name);
      continue;
    }
    const Result<void> uploaded = co_await remote_->uploadMedia(*bytes, name, id, uploadFolder, kTrigger, deadline);
    if (!uploaded) co_return uploaded.error();
    takeOffPending(id, name);
    // Saved after each file, so a failure on the third does not send the first two again.
    saveState();
  }

  const auto again = records_.get().find(id);
  // Read again because the uploads took names off the pending list and the user may have edited
  // the item. If it was deleted meanwhile, the starting copy is used and the end of this method
  // leaves a tombstone.
  ShingleRecord R = again != records_.get().end() ? again->second : start;
  const ShingleRecord base = R;  // what this push works from; later changes stay pending
  const ShingleFolder F = R.folder;
  std::vector<ShingleFolder> stale;
  // Folders other than the item's own still hold an old copy, which has to go for the item to be
  // in one place.
  for (ShingleFolder f : R.remoteFolders)
    if (f != F) stale.push_back(f);
  // A stand-in for an unreadable item is never written over the real one.
  const bool writeJson = R.dirty && R.dirty->json && !R.shingle.loadFailed;
  bool moved = false;

  if (writeJson && stale.size() == 1) {
    std::vector<ShingleFolder> candidates;
    // The old folder is asked first, as that is where the last listing showed a copy.
    candidates.push_back(stale.front());
    candidates.push_back(F);
    std::optional<Shingle> theirs = co_await fetchRemoteCopy(id, candidates, deadline);
    Shingle item = theirs ? R.shingle.merged(*theirs) : R.shingle;
    const Result<bool> result = co_await remote_->moveShingle(item, id, stale.front(), F, kTrigger, deadline);
    // An error or a false answer is not final: the push goes on with the separate steps below.
    if (result && *result) {
      R.shingle = item;
      moved = true;
    }
  }
  if (!moved) {
    // Media is copied first, then the item is written, and the old copies are deleted last. A
    // failure in between leaves the item in two folders, which a later push can settle, rather
    // than in none. With no old copies both loops do nothing.
    for (ShingleFolder s : stale) {
      const Result<void> copied = co_await remote_->copyMedia(id, s, F, kTrigger, deadline);
      if (!copied) co_return copied.error();
    }
    if (writeJson) {
      std::vector<ShingleFolder> candidates;
      if (!stale.empty()) candidates.push_back(stale.front());
      candidates.push_back(F);
      std::optional<Shingle> theirs = co_await fetchRemoteCopy(id, candidates, deadline);
      Shingle item = theirs ? R.shingle.merged(*theirs) : R.shingle;
      const Result<void> put = co_await remote_->putShingle(item, F, kTrigger, deadline);
      if (!put) co_return put.error();
      R.shingle = item;
    }
    for (ShingleFolder s : stale) {
      const Result<void> gone = co_await remote_->deleteShingle(id, s, kTrigger, deadline);
      if (!gone) co_return gone.error();
    }
  }

  const Date at = now();
  // Three endings follow: the record is gone, it differs from what was pushed, or it is unchanged
  // and can be marked clean.
  const auto current = records_.get().find(id);
  if (current == records_.get().end()) {
    // Deleted here while the push ran: the repository now holds a copy, so keep a tombstone for it.
    ShingleRecord tomb = R;
    tomb.deleted = true;
    tomb.remoteFolders = {F};
    tomb.pushedAt = at;
    tomb.dirty = DirtyState::fresh(false, at);
    storeRecord(id, std::move(tomb));
    co_return Result<void>();
  }
  // Compared with `base` and not with R, whose text may have taken in the remote copy since.
  if (!(current->second == base)) {
    // Changed while the push ran: what was written is confirmed, the rest stays pending.
    ShingleRecord kept = current->second;
    // If the item was moved to agent while this push wrote it to human, the record says agent with
    // a copy in human, and the next push moves it over.
    kept.remoteFolders = {F};
    kept.pushedAt = at;
    // It differs from what was written, so it needs another push even if nothing marked it.
    if (!kept.dirty) kept.dirty = DirtyState::fresh(true, at);
    storeRecord(id, std::move(kept));
    co_return Result<void>();
  }
  R.dirty.reset();
  R.remoteFolders = {F};
  // Starts the grace period in which pullFolders keeps the record without seeing it listed and
  // merge tolerates an old copy.
  R.pushedAt = at;
  storeRecord(id, std::move(R));
  co_return Result<void>();
}

}  // namespace shingles
