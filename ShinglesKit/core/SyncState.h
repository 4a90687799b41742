// The sync engine's local store on disk: one JSON file per configuration
// holding every record, its unsynced-change marker and the retry bookkeeping
// the push and the screens read.
#pragma once

#include "ShinglesKit/core/Shingle.h"
#include "ShinglesKit/core/ShingleFolder.h"

#include "platform/core/Date.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace shingles {

// A local change the repository has not confirmed yet.
struct DirtyState {
  bool json = false;           // the item's JSON must be written
  QStringList mediaFilenames;  // still to upload, in queue order, no duplicates
  platform::Date queuedAt;     // when the record became dirty
  qint64 attempts = 0;         // failed pushes; a rate-limited one does not count
  std::optional<platform::Date> lastAttemptAt;
  std::optional<QString> lastError;

  bool operator==(const DirtyState &) const = default;

  // A marker made by the engine: nothing tried yet.
  static DirtyState fresh(bool json, platform::Date now);
  // More than four failures, or queued a day or more ago.
  bool isStuck(platform::Date now) const;
  // Seconds to wait after the last failed attempt: 0, 5, 30, 120, 600, then 1800.
  double retryDelay() const;
  bool isDue(platform::Date now) const;
};

struct ShingleRecord {
  Shingle shingle;
  ShingleFolder folder = ShingleFolder::queue;
  std::optional<DirtyState> dirty;
  bool deleted = false;
  std::set<ShingleFolder> remoteFolders;  // where the last listing or confirmed push saw it
  std::optional<platform::Date> pushedAt;

  bool operator==(const ShingleRecord &) const = default;
};

using ShingleRecords = std::map<QString, ShingleRecord>;

struct SyncStateFile {
  qint64 version = 1;
  ShingleRecords records;
  // Pending records past the item file's cap, their text moved to a file of
  // their own by this load (SyncStateStore::heldTextPath): stand-ins now.
  std::vector<QString> held;
};

namespace SyncStateCoding {
// Whole-second ISO-8601 in UTC ("2024-05-01T12:00:00Z"); fractions dropped.
QString dateText(platform::Date date);
std::optional<platform::Date> parseDate(const QString &text);
QJsonObject encode(const DirtyState &dirty);
QJsonObject encode(const ShingleRecord &record);
// Strict: a required key missing or mistyped, an unknown folder or a time
// that is no date-time text fails, with the reason.
platform::Result<DirtyState> decodeDirty(const QJsonObject &o);
platform::Result<ShingleRecord> decodeRecord(const QJsonObject &o);
// The same from the record's bytes, its item read from them as an item file is.
platform::Result<ShingleRecord> decodeRecord(QByteArrayView bytes);
// Pretty-printed, keys sorted, version 1.
QByteArray encodeFile(const ShingleRecords &records);
// One record as the file holds it: its key and object, indented to their
// place under "records", without a separator.
QByteArray encodeEntry(const QString &id, const ShingleRecord &record);
// The file from entries in key order: the bytes encodeFile writes.
QByteArray joinEntries(const std::vector<const QByteArray *> &entries);
using Write = std::function<bool(QByteArrayView)>;
// The same bytes handed to `write` a piece at a time, while it is true, entry
// `i` made by `entry` when the file reaches it, `at` bytes from its start.
using EntryWriter = std::function<bool(size_t i, qint64 at, const Write &write)>;
void writeEntries(size_t count, const EntryWriter &entry, const Write &write);

// What the engine keeps of an entry between saves instead of its bytes: enough
// to tell whether a new encoding differs, and to copy it from the file it wrote.
using Digest = std::array<char, 32>;  // BLAKE2b-256
Digest digest(QByteArrayView bytes);
struct EntryPlace {
  qint64 offset = -1;  // in the file last written; -1: not there
  qint64 size = 0;
  Digest digest{};
};
// The pending file's form of a record: compact, so an item with a long
// thread weighs there what its own file does.
QByteArray encodePendingEntry(const QString &id, const ShingleRecord &record);
QByteArray joinPendingEntries(const std::vector<const QByteArray *> &entries);
}  // namespace SyncStateCoding

// A state file an earlier save wrote, held open (the caller has checked it
// is still that file) so the next save copies the entries that did not change.
class SyncStateSource {
 public:
  explicit SyncStateSource(int fd = -1) : fd_(fd) {}
  ~SyncStateSource();
  SyncStateSource(const SyncStateSource &) = delete;
  SyncStateSource &operator=(const SyncStateSource &) = delete;
  // Copies the entry found at `offset` to `write` in bounded pieces, but only
  // bytes that hash to the digest kept. Returns how many of its bytes were
  // written, all of them right: fewer than its size when it is no longer
  // there as it was (the caller writes the rest from the record); -1 when
  // `write` failed.
  qint64 copy(qint64 offset, const SyncStateCoding::EntryPlace &place, const SyncStateCoding::Write &write);

 private:
  std::optional<QByteArrayView> readAt(qint64 offset, qint64 size);
  int fd_;
  QByteArray window_;  // the bytes read last, from windowAt_ on
  qint64 windowAt_ = 0;
  std::vector<size_t> pieceHashes_;
};

class SyncStateStore {
 public:
  // Without a path: the older fixed name in the Documents folder.
  explicit SyncStateStore(QString path = {});
  const QString &path() const { return path_; }

  // "<directory or Documents>/shingles-state-<suffix>.json"
  static QString fileURL(const QString &key, const QString &directory = {});
  // The key's letters and numbers (others as "-"), at most 48 characters, then
  // "-" and the key's 64-bit FNV-1a in lower-case hex.
  static QString fileSuffix(const QString &key);
  static QString legacyPath();

  // What load() reads back; save() must stay under it.
  static qint64 maxBytes();
  // The records with changes not pushed yet live beside the state file, in a
  // file of their own ("<state name>.pending.json", compact), so no size or
  // damage of the state file can take them; it is gone once they are pushed.
  QString pendingPath() const;
  static qint64 maxPendingBytes();
  // A missing file reads as empty. A file that is no state document (or too
  // large) is moved aside (and logged) before anything is written over it;
  // a record that cannot be decoded is skipped and logged, the others are
  // kept. The pending file's records are then laid over the state's, at every
  // start (without one, the unpushed records of a state file just set aside
  // are kept).
  SyncStateFile load() const;
  // The pending file's records alone (empty when there is none). Each record
  // is read alone; one whose item would pass the item file's cap (an older
  // build wrote it) is copied as it stands, a piece at a time, to
  // heldTextPath() and comes back as a stand-in that is never pushed:
  // the "loadFailed" item with the sentence that says so and where the text
  // is, its marker's last error the same sentence. Their ids go to `held`.
  ShingleRecords loadPending(std::vector<QString> *held = nullptr) const;
  // "<state name>.too-large/<id>.json"
  QString heldTextPath(const QString &id) const;
  bool savePending(const QByteArray &bytes) const;
  bool removePending() const;
  // Atomic; false when the write failed (the old file stays).
  bool save(const ShingleRecords &records) const;
  bool saveEncoded(const QByteArray &bytes) const;
  // The file of `count` entries in key order (the bytes joinEntries makes),
  // each made by `entry` as the write reaches it.
  bool saveEntries(size_t count, const SyncStateCoding::EntryWriter &entry) const;

 private:
  QString path_;
};

}  // namespace shingles
