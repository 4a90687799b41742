/*
 * Imports the state that earlier layouts left on disk into the single state file that the sync
 * engine's store reads. An older state file is simply moved into place. Otherwise the cached
 * folder listings become clean records, and the outbox entries are then replayed over them in
 * queue order, marking what they touch as dirty. Decoding is strict and returns errors, and the
 * import skips whatever fails to decode. The old directories are removed only after the store has
 * saved, and the presence of the state file keeps the import from running again.
 */
#include "SyncMigration.h"

#include "platform/core/DocumentStore.h"
#include "platform/core/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace shingles::SyncMigration {

using platform::Date;
using platform::Error;
using platform::Result;

namespace {

constexpr platform::StoreLimit kLegacyLimit = platform::store_limits::shinglesState;

Error legacyError(const QString &why) { return Error(QStringLiteral("LegacyOp"), 1, why); }

Result<ShingleFolder> folderAt(const QJsonObject &o, QLatin1StringView key) {
  const std::optional<ShingleFolder> f = shingleFolderFromRaw(o.value(key).toString());
  if (!f) return legacyError(QStringLiteral("\"%1\" names no folder").arg(key));
  return *f;
}

Result<Shingle> shingleAt(const QJsonObject &o) {
  if (!o.value(QLatin1String("shingle")).isObject()) return legacyError(QStringLiteral("\"shingle\" is missing"));
  return Shingle::fromJson(o.value(QLatin1String("shingle")).toObject());
}

Result<QString> textAt(const QJsonObject &o, QLatin1StringView key) {
  if (!o.value(key).isString()) return legacyError(QStringLiteral("\"%1\" is missing").arg(key));
  return o.value(key).toString();
}

// The operation is an object with one known key naming the kind and holding its payload, such as
// {"move": {"id": …, "from": …, "to": …}}. Both an unknown kind (no known key) and two known keys
// are refused, which also guarantees that `chosen` is set when it is read. A payload that is not
// an object turns into an empty one and then fails the field checks below.
Result<LegacyOp> decodeOp(const QJsonObject &o) {
  static const std::pair<const char *, LegacyOp::Kind> kCases[] = {{"create", LegacyOp::Kind::create},
                                                                   {"update", LegacyOp::Kind::update},
                                                                   {"verdict", LegacyOp::Kind::verdict},
                                                                   {"move", LegacyOp::Kind::move},
                                                                   {"cleanup", LegacyOp::Kind::cleanup}};
  std::optional<std::pair<LegacyOp::Kind, QJsonObject>> chosen;
  int named = 0;
  for (const auto &[key, kind] : kCases)
    if (o.contains(QLatin1String(key))) {
      ++named;
      chosen = std::make_pair(kind, o.value(QLatin1String(key)).toObject());
    }
  if (named != 1) return legacyError(QStringLiteral("Invalid number of keys found, expected one."));
  LegacyOp op;
  op.kind = chosen->first;
  const QJsonObject &p = chosen->second;
  switch (op.kind) {
    case LegacyOp::Kind::create:
    case LegacyOp::Kind::update: {
      Result<Shingle> s = shingleAt(p);
      Result<ShingleFolder> f = folderAt(p, QLatin1String("folder"));
      if (!s) return s.error();
      if (!f) return f.error();
      op.shingle = *s;
      op.folder = *f;
      break;
    }
    case LegacyOp::Kind::verdict: {
      Result<Shingle> s = shingleAt(p);
      Result<ShingleFolder> from = folderAt(p, QLatin1String("source"));
      Result<ShingleFolder> to = folderAt(p, QLatin1String("destination"));
      if (!s) return s.error();
      if (!from) return from.error();
      if (!to) return to.error();
      op.shingle = *s;
      op.source = *from;
      op.destination = *to;
      break;
    }
    case LegacyOp::Kind::move: {
      Result<QString> id = textAt(p, QLatin1String("id"));
      Result<ShingleFolder> from = folderAt(p, QLatin1String("from"));
      Result<ShingleFolder> to = folderAt(p, QLatin1String("to"));
      if (!id) return id.error();
      if (!from) return from.error();
      if (!to) return to.error();
      op.id = *id;
      op.source = *from;
      op.destination = *to;
      break;
    }
    case LegacyOp::Kind::cleanup: {
      Result<QString> id = textAt(p, QLatin1String("id"));
      Result<ShingleFolder> f = folderAt(p, QLatin1String("folder"));
      if (!id) return id.error();
      if (!f) return f.error();
      op.id = *id;
      op.folder = *f;
      break;
    }
  }
  return op;
}

ShingleRecord newRecord(const Shingle &item) {
  ShingleRecord r;
  r.shingle = item;
  return r;
}

// `json` says whether the item itself is waiting to be written; deletions pass false. Queue time
// and attempt count carry over from the entry, so an imported change keeps its age and its count
// of earlier tries.
DirtyState entryDirty(const LegacyEntry &e, bool json, QStringList media) {
  DirtyState d;
  d.json = json;
  d.mediaFilenames = std::move(media);
  d.queuedAt = e.queuedAt;
  d.attempts = e.attempts;
  return d;
}

// Replays one entry on the records built so far, so entries must arrive oldest first: a move finds
// only a record that a listing or an earlier entry has created.
void applyEntry(ShingleRecords &records, const LegacyEntry &e, const QString &outbox, const QString &mediaRoot) {
  const LegacyOp &op = e.operation;
  switch (op.kind) {
    case LegacyOp::Kind::create:
    case LegacyOp::Kind::update:
    case LegacyOp::Kind::verdict: {
      const QString id = op.shingle.id;
      auto it = records.find(id);
      ShingleRecord r = it != records.end() ? it->second : newRecord(op.shingle);
      r.shingle = op.shingle;
      if (op.kind == LegacyOp::Kind::verdict) {
        r.folder = op.destination;
        // Inserted, not assigned, so folders already known to hold the item stay listed. An item
        // cached in queue with a verdict from queue to done ends with folder done and
        // remoteFolders {queue}.
        r.remoteFolders.insert(op.source);
      } else {
        r.folder = op.folder;
      }
      r.dirty = entryDirty(e, true, e.mediaFilenames);
      records[id] = r;
      moveLegacyMedia(e, id, outbox, mediaRoot);
      break;
    }
    case LegacyOp::Kind::move: {
      auto it = records.find(op.id);
      // A move carries only an id, so without a record there is no item content to keep and the
      // entry is dropped.
      if (it == records.end()) break;
      it->second.folder = op.destination;
      it->second.remoteFolders.insert(op.source);
      it->second.dirty = entryDirty(e, true, {});
      break;
    }
    case LegacyOp::Kind::cleanup: {
      auto it = records.find(op.id);
      if (it == records.end()) {
        Shingle placeholder;
        placeholder.id = op.id;
        placeholder.createdAt = platform::Iso8601::format(Date::now(), true);
        placeholder.updatedAt = placeholder.createdAt;
        ShingleRecord r = newRecord(placeholder);
        r.folder = op.folder;
        r.deleted = true;
        r.remoteFolders = {op.folder};
        r.dirty = entryDirty(e, false, {});
        records[op.id] = r;
      } else if (it->second.folder == op.folder) {
        it->second.deleted = true;
        it->second.dirty = entryDirty(e, false, {});
      } else {
        // The item now belongs elsewhere, so only the old folder's copy is meant and the record
        // survives. After a verdict from queue to done, a cleanup of queue leaves the item in
        // done. A dirty state already present is kept, because replacing it would lose its media
        // names and queue time.
        it->second.remoteFolders.insert(op.folder);
        if (!it->second.dirty) it->second.dirty = entryDirty(e, true, {});
      }
      break;
    }
  }
}

}  // namespace

Result<LegacyEntry> decodeEntry(const QJsonObject &o) {
  LegacyEntry e;
  Result<QString> id = textAt(o, QLatin1String("id"));
  if (!id) return id.error();
  // This is the entry's own id, not the item's; it prefixes the names of the entry's media files
  // in the outbox.
  e.id = *id;
  if (!o.value(QLatin1String("operation")).isObject()) return legacyError(QStringLiteral("\"operation\" is missing"));
  Result<LegacyOp> op = decodeOp(o.value(QLatin1String("operation")).toObject());
  if (!op) return op.error();
  e.operation = *op;
  if (!o.value(QLatin1String("mediaFilenames")).isArray()) return legacyError(QStringLiteral("\"mediaFilenames\" is missing"));
  for (const QJsonValue &v : o.value(QLatin1String("mediaFilenames")).toArray()) {
    if (!v.isString()) return legacyError(QStringLiteral("a media name is not text"));
    e.mediaFilenames << v.toString();
  }
  const std::optional<Date> queued = SyncStateCoding::parseDate(o.value(QLatin1String("queuedAt")).toString());
  if (!queued) return legacyError(QStringLiteral("\"queuedAt\" is not a date-time"));
  e.queuedAt = *queued;
  if (!o.value(QLatin1String("attempts")).isDouble()) return legacyError(QStringLiteral("\"attempts\" is missing"));
  // A number that is not whole passes the check above but reads as 0 here: 3 stays 3, 2.5 becomes
  // 0.
  e.attempts = o.value(QLatin1String("attempts")).toInteger();
  return e;
}

// Entry "e1" with "photo.jpg" for item "i7" moves outbox/media/e1__photo.jpg to
// mediaRoot/i7/photo.jpg. An existing destination is never overwritten, and a missing source is
// passed over, so running this twice does no harm.
void moveLegacyMedia(const LegacyEntry &entry, const QString &itemId, const QString &outbox, const QString &mediaRoot) {
  if (entry.mediaFilenames.isEmpty()) return;
  // Names from old files become paths only as single components.
  if (!isOnePathComponent(itemId)) return;
  const QString dir = mediaRoot + u'/' + itemId;
  QDir().mkpath(dir);
  for (const QString &name : entry.mediaFilenames) {
    if (!isOnePathComponent(name) || !isOnePathComponent(entry.id)) continue;
    const QString source = outbox + QStringLiteral("/media/") + entry.id + QStringLiteral("__") + name;
    const QString destination = dir + u'/' + name;
    if (QFileInfo::exists(source) && !QFileInfo::exists(destination)) QFile::rename(source, destination);
  }
}

void migrateIfNeeded(const SyncStateStore &store, const QString &mediaRoot, const QString &documentsDirectory) {
  // The state file doubles as the mark that the import is done. While it is missing, for instance
  // after a failed save, the next call tries again.
  if (QFileInfo::exists(store.path())) return;
  const QString base = documentsDirectory.isEmpty() ? platform::Paths::documentsDir() : documentsDirectory;
  const QString oldState = QDir::cleanPath(base + QStringLiteral("/shingles-state.json"));
  if (oldState != QDir::cleanPath(store.path()) && QFileInfo::exists(oldState)) {
    // The rename needs the target directory to exist. When it succeeds, the cache and outbox are
    // left as they are.
    QDir().mkpath(QFileInfo(store.path()).absolutePath());
    if (QFile::rename(oldState, store.path())) return;
  }
  const QString cache = base + QStringLiteral("/Cache/shingles");
  const QString outbox = base + QStringLiteral("/Outbox");
  if (!QFileInfo(cache).isDir() && !QFileInfo(outbox).isDir()) return;

  ShingleRecords records;
  // The order decides duplicates: a later listing replaces the whole record. An id cached in both
  // done and queue ends in queue, with remoteFolders {queue}.
  for (ShingleFolder folder : {ShingleFolder::agent, ShingleFolder::human, ShingleFolder::done, ShingleFolder::queue}) {
    const std::optional<QByteArray> bytes =
        platform::DocumentStore::readBytes(cache + u'/' + rawValue(folder) + QStringLiteral(".json"), kLegacyLimit);
    if (!bytes) continue;
    const QJsonDocument doc = QJsonDocument::fromJson(*bytes);
    if (!doc.isArray()) continue;
    std::vector<Shingle> items;
    bool whole = true;
    for (const QJsonValue &v : doc.array()) {
      Result<Shingle> s = v.isObject() ? Shingle::fromJson(v.toObject()) : Result<Shingle>(legacyError(QStringLiteral("not an item")));
      if (!s) {
        whole = false;
        break;
      }
      items.push_back(*s);
    }
    // One unreadable item discards that folder's whole listing, so records never come from half a
    // listing; the other folders still load.
    if (!whole) continue;
    for (const Shingle &item : items) {
      ShingleRecord r = newRecord(item);
      r.folder = folder;
      r.remoteFolders = {folder};
      records[item.id] = r;
    }
  }

  std::vector<LegacyEntry> entries;
  for (const QString &name : QDir(outbox).entryList(QDir::Files, QDir::Name)) {
    if (!name.endsWith(QLatin1String(".json"))) continue;
    const std::optional<QByteArray> bytes = platform::DocumentStore::readBytes(outbox + u'/' + name, kLegacyLimit);
    if (!bytes) continue;
    const QJsonDocument doc = QJsonDocument::fromJson(*bytes);
    if (!doc.isObject()) continue;
    Result<LegacyEntry> e = decodeEntry(doc.object());
    if (e) entries.push_back(*e);
  }
  // Stable, so entries with equal queue times keep the file-name order in which they were read,
  // and the replay gives the same result on each run.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const LegacyEntry &a, const LegacyEntry &b) { return a.queuedAt < b.queuedAt; });
  for (const LegacyEntry &e : entries) applyEntry(records, e, outbox, mediaRoot);

  // Old data goes only once the new file holds it.
  if (!store.save(records)) return;
  QDir(outbox).removeRecursively();
  QDir(cache).removeRecursively();
}

}  // namespace shingles::SyncMigration
