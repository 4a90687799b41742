#include "SyncState.h"

#include "JsonBytes.h"

#include "platform/core/DocumentStore.h"
#include "platform/core/Json.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

#include <cerrno>
#include <unistd.h>

namespace shingles {

using platform::Date;
using platform::Error;
using platform::Result;

DirtyState DirtyState::fresh(bool json, Date now) {
  DirtyState d;
  d.json = json;
  d.queuedAt = now;
  return d;
}

bool DirtyState::isStuck(Date now) const { return attempts > 4 || now.timeIntervalSince(queuedAt) >= 86400; }

double DirtyState::retryDelay() const {
  switch (attempts) {
    case 0: return 0;
    case 1: return 5;
    case 2: return 30;
    case 3: return 120;
    case 4: return 600;
    default: return 1800;
  }
}

bool DirtyState::isDue(Date now) const {
  return !lastAttemptAt || now.timeIntervalSince(*lastAttemptAt) >= retryDelay();
}

namespace SyncStateCoding {

namespace {
Error decodeError(const QString &why) { return Error(QStringLiteral("SyncStateFile"), 1, why); }

Result<Date> requiredDate(const QJsonObject &o, QLatin1StringView key) {
  const QJsonValue v = o.value(key);
  if (!v.isString()) return decodeError(QStringLiteral("\"%1\" is missing or not text").arg(key));
  const std::optional<Date> d = parseDate(v.toString());
  if (!d) return decodeError(QStringLiteral("\"%1\" is not a date-time").arg(key));
  return *d;
}

// Absent or null is none; anything else must be a date-time.
Result<std::optional<Date>> optionalDate(const QJsonObject &o, QLatin1StringView key) {
  const QJsonValue v = o.value(key);
  if (v.isUndefined() || v.isNull()) return std::optional<Date>();
  Result<Date> d = requiredDate(o, key);
  if (!d) return d.error();
  return std::optional<Date>(*d);
}
}  // namespace

QString dateText(Date date) {
  return platform::Iso8601::format(Date::fromUnixSeconds(std::floor(date.timeIntervalSince1970())), false);
}

std::optional<Date> parseDate(const QString &text) {
  // Whole seconds as written; a fraction written by someone else is read too.
  return platform::Iso8601::parseEither(text);
}

QJsonObject encode(const DirtyState &d) {
  QJsonObject o{{"json", d.json},
                {"mediaFilenames", QJsonArray::fromStringList(d.mediaFilenames)},
                {"queuedAt", dateText(d.queuedAt)},
                {"attempts", d.attempts}};
  if (d.lastAttemptAt) o.insert(QLatin1String("lastAttemptAt"), dateText(*d.lastAttemptAt));
  if (d.lastError) o.insert(QLatin1String("lastError"), *d.lastError);
  return o;
}

namespace {
// The record's object; a long list of steps stays out for withSteps().
QJsonObject recordObject(const ShingleRecord &r, bool withSteps) {
  QJsonArray folders;
  for (ShingleFolder f : r.remoteFolders) folders.append(rawValue(f));
  QJsonObject o{{"shingle", r.shingle.toJson(withSteps)},
                {"folder", rawValue(r.folder)},
                {"deleted", r.deleted},
                {"remoteFolders", folders}};
  if (r.dirty) o.insert(QLatin1String("dirty"), encode(*r.dirty));
  if (r.pushedAt) o.insert(QLatin1String("pushedAt"), dateText(*r.pushedAt));
  // The item's own JSON never carries this; a placeholder must stay one after a restart.
  if (r.shingle.loadFailed) o.insert(QLatin1String("loadFailed"), true);
  return o;
}

// The record's JSON in the given form, its steps written in after when apart.
QByteArray recordText(const ShingleRecord &r, QJsonDocument::JsonFormat format) {
  const bool apart = r.shingle.stepsApart();
  const QByteArray text = QJsonDocument(recordObject(r, !apart)).toJson(format);
  return apart ? Shingle::withSteps(text, r.shingle.testInstructions) : text;
}
}  // namespace

QJsonObject encode(const ShingleRecord &r) { return recordObject(r, true); }

Result<DirtyState> decodeDirty(const QJsonObject &o) {
  DirtyState d;
  if (!o.value(QLatin1String("json")).isBool()) return decodeError(QStringLiteral("\"json\" is missing or not a Boolean"));
  d.json = o.value(QLatin1String("json")).toBool();
  const QJsonValue media = o.value(QLatin1String("mediaFilenames"));
  if (!media.isArray()) return decodeError(QStringLiteral("\"mediaFilenames\" is missing or not a list"));
  for (const QJsonValue &v : media.toArray()) {
    if (!v.isString()) return decodeError(QStringLiteral("a media file name is not text"));
    d.mediaFilenames << v.toString();
  }
  Result<Date> queued = requiredDate(o, QLatin1String("queuedAt"));
  if (!queued) return queued.error();
  d.queuedAt = *queued;
  const QJsonValue attempts = o.value(QLatin1String("attempts"));
  if (!attempts.isDouble() || attempts.toDouble() != std::floor(attempts.toDouble()))
    return decodeError(QStringLiteral("\"attempts\" is missing or not a whole number"));
  d.attempts = attempts.toInteger();
  Result<std::optional<Date>> last = optionalDate(o, QLatin1String("lastAttemptAt"));
  if (!last) return last.error();
  d.lastAttemptAt = *last;
  const QJsonValue error = o.value(QLatin1String("lastError"));
  if (error.isString())
    d.lastError = error.toString();
  else if (!error.isUndefined() && !error.isNull())
    return decodeError(QStringLiteral("\"lastError\" is not text"));
  return d;
}

namespace {
// With `read`, the item as read from its own bytes (its object in `o` is empty).
Result<ShingleRecord> decodeRecordWith(const QJsonObject &o, const Result<Shingle> *read) {
  ShingleRecord r;
  const QJsonValue item = o.value(QLatin1String("shingle"));
  if (!item.isObject()) return decodeError(QStringLiteral("\"shingle\" is missing or not an object"));
  Result<Shingle> s = read ? *read : Shingle::fromJson(item.toObject());
  if (!s) return s.error();
  r.shingle = *s;
  r.shingle.loadFailed = o.value(QLatin1String("loadFailed")).toBool(false);
  const std::optional<ShingleFolder> folder = shingleFolderFromRaw(o.value(QLatin1String("folder")).toString());
  if (!folder) return decodeError(QStringLiteral("\"folder\" is missing or names no folder"));
  r.folder = *folder;
  if (!o.value(QLatin1String("deleted")).isBool())
    return decodeError(QStringLiteral("\"deleted\" is missing or not a Boolean"));
  r.deleted = o.value(QLatin1String("deleted")).toBool();
  const QJsonValue remote = o.value(QLatin1String("remoteFolders"));
  if (!remote.isArray()) return decodeError(QStringLiteral("\"remoteFolders\" is missing or not a list"));
  for (const QJsonValue &v : remote.toArray()) {
    const std::optional<ShingleFolder> f = shingleFolderFromRaw(v.toString());
    if (!f) return decodeError(QStringLiteral("\"remoteFolders\" names no folder"));
    r.remoteFolders.insert(*f);
  }
  const QJsonValue dirty = o.value(QLatin1String("dirty"));
  if (dirty.isObject()) {
    Result<DirtyState> d = decodeDirty(dirty.toObject());
    if (!d) return d.error();
    r.dirty = *d;
  } else if (!dirty.isUndefined() && !dirty.isNull()) {
    return decodeError(QStringLiteral("\"dirty\" is not an object"));
  }
  Result<std::optional<Date>> pushed = optionalDate(o, QLatin1String("pushedAt"));
  if (!pushed) return pushed.error();
  r.pushedAt = *pushed;
  return r;
}
}  // namespace

Result<ShingleRecord> decodeRecord(const QJsonObject &o) { return decodeRecordWith(o, nullptr); }

Result<ShingleRecord> decodeRecord(QByteArrayView bytes) {
  // The item by the item's own reader, straight from its bytes; what is
  // left of the record is small.
  std::optional<Result<Shingle>> item;
  QByteArray rest;
  const auto each = [&](const QList<QByteArray> &path, std::optional<QByteArrayView> object) {
    if (path.value(0) != "shingle") return false;
    item.reset();
    if (object) item = Shingle::decode(QByteArray::fromRawData(object->data(), object->size()));
    return bool(object);
  };
  if (!json::split(bytes, 1, each, rest)) {
    item.reset();
    rest = bytes.toByteArray();
  }
  const QJsonDocument doc = QJsonDocument::fromJson(rest);
  if (!doc.isObject()) return decodeError(QStringLiteral("not an object"));
  return decodeRecordWith(doc.object(), item ? &*item : nullptr);
}

QByteArray encodeFile(const ShingleRecords &records) {
  std::vector<QByteArray> entries;
  entries.reserve(records.size());
  for (const auto &[id, record] : records) entries.push_back(encodeEntry(id, record));
  std::vector<const QByteArray *> order;
  order.reserve(entries.size());
  for (const QByteArray &e : entries) order.push_back(&e);
  return joinEntries(order);
}

// The file is Qt's indented JSON of {"records": {...}, "version": 1}, four
// blanks a level. A record sits two levels deep: its own document with eight
// more blanks after each line break is the text Qt writes for it there (a
// line break inside a JSON string is always escaped). Encoding the whole
// store as one document on every save cost more than the change it saved.
QByteArray encodeEntry(const QString &id, const ShingleRecord &record) {
  // The key escaped as Qt escapes it: {"<key>":0}.
  const QByteArray key = QJsonDocument(QJsonObject{{id, 0}}).toJson(QJsonDocument::Compact);
  QByteArray body = recordText(record, QJsonDocument::Indented);
  body.chop(1);  // the document's final line break
  QByteArray entry;
  entry.reserve(body.size() + body.count('\n') * 8 + key.size() + 16);
  entry += "        ";
  entry += QByteArrayView(key).sliced(1, key.size() - 4);
  entry += ": ";
  // One pass: a replace in place moves the rest of the text at every line.
  qsizetype from = 0;
  for (qsizetype nl = body.indexOf('\n'); nl >= 0; from = nl + 1, nl = body.indexOf('\n', from)) {
    entry += QByteArrayView(body).sliced(from, nl + 1 - from);
    entry += "        ";
  }
  entry += QByteArrayView(body).sliced(from);
  return entry;
}

void writeEntries(size_t count, const EntryWriter &entry, const Write &write) {
  qint64 at = 0;
  const Write counted = [&](QByteArrayView piece) {
    at += piece.size();
    return write(piece);
  };
  if (!counted("{\n    \"records\": {\n")) return;
  for (size_t i = 0; i < count; ++i)
    if (!entry(i, at, counted) || !counted(i + 1 < count ? ",\n" : "\n")) return;
  counted("    },\n    \"version\": 1\n}\n");
}

QByteArray joinEntries(const std::vector<const QByteArray *> &entries) {
  qsizetype size = 64;
  for (const QByteArray *e : entries) size += e->size() + 2;
  QByteArray out;
  out.reserve(size);
  writeEntries(
      entries.size(), [&](size_t i, qint64, const Write &write) { return write(*entries[i]); },
      [&](QByteArrayView piece) {
        out += piece;
        return true;
      });
  return out;
}

Digest digest(QByteArrayView bytes) {
  Digest out;
  const QByteArray hash = QCryptographicHash::hash(bytes, QCryptographicHash::Blake2b_256);
  std::copy_n(hash.constData(), out.size(), out.begin());
  return out;
}

QByteArray encodePendingEntry(const QString &id, const ShingleRecord &record) {
  const QByteArray key = QJsonDocument(QJsonObject{{id, 0}}).toJson(QJsonDocument::Compact);
  return key.sliced(1, key.size() - 3) + recordText(record, QJsonDocument::Compact);
}

QByteArray joinPendingEntries(const std::vector<const QByteArray *> &entries) {
  qsizetype size = 32;
  for (const QByteArray *e : entries) size += e->size() + 1;
  QByteArray out;
  out.reserve(size);
  out += "{\"records\":{";
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i) out += ',';
    out += *entries[i];
  }
  out += "},\"version\":1}\n";
  return out;
}

}  // namespace SyncStateCoding

SyncStateStore::SyncStateStore(QString path) : path_(path.isEmpty() ? legacyPath() : std::move(path)) {}

QString SyncStateStore::legacyPath() { return platform::Paths::documentPath(QStringLiteral("shingles-state.json")); }

QString SyncStateStore::fileURL(const QString &key, const QString &directory) {
  const QString dir = directory.isEmpty() ? platform::Paths::documentsDir() : directory;
  return dir + QStringLiteral("/shingles-state-") + fileSuffix(key) + QStringLiteral(".json");
}

QString SyncStateStore::fileSuffix(const QString &key) {
  quint64 hash = 0xcbf29ce484222325ULL;
  for (const char byte : key.toUtf8()) {
    hash ^= quint64(quint8(byte));
    hash *= 0x100000001b3ULL;
  }
  QString readable;
  int characters = 0;
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, key);
  qsizetype start = 0;
  while (characters < 48) {
    const qsizetype end = graphemes.toNextBoundary();
    if (end < 0 || end <= start) break;
    const QString character = key.mid(start, end - start);
    const char32_t first = character.toUcs4().value(0);
    readable += QChar::isLetterOrNumber(first) ? character : QStringLiteral("-");
    ++characters;
    start = end;
  }
  return readable + u'-' + QString::number(hash, 16);
}

namespace {
constexpr platform::StoreLimit kStateLimit = platform::store_limits::shinglesState;
// Edited items not pushed yet: a handful at the item file's cap each.
constexpr platform::StoreLimit kPendingLimit{"your QA tool's unsent changes", 32 * Shingle::kMaxFileBytes, true};

bool isStateDocument(const QJsonDocument &doc) {
  return doc.isObject() && doc.object().value(QLatin1String("records")).isObject() &&
         doc.object().value(QLatin1String("version")).isDouble();
}

Result<ShingleRecord> recordNotAnObject() { return Error(QStringLiteral("SyncStateFile"), 1, QStringLiteral("not an object")); }

// A decoded record into `into`; one that failed is skipped and logged, and
// with pendingOnly only a pending record is kept (from a pending or an aside file).
void keep(ShingleRecords &into, const QString &id, Result<ShingleRecord> r, bool pendingOnly) {
  if (!r) {
    platform::logWarning(QStringLiteral("QA tool state: record %1 skipped: %2").arg(id, r.error().description));
    return;
  }
  if (!pendingOnly || r->dirty) into.insert_or_assign(id, std::move(r.value()));
}

// The records of a state document.
void readRecords(const QJsonDocument &document, ShingleRecords &into, bool pendingOnly) {
  const QJsonObject records = document.object().value(QLatin1String("records")).toObject();
  for (auto it = records.begin(); it != records.end(); ++it)
    keep(into, it.key(),
         it.value().isObject() ? SyncStateCoding::decodeRecord(it.value().toObject()) : recordNotAnObject(),
         pendingOnly);
}

// The same as the bytes (or a file's pieces) stream past, a record at a
// time: a store of large items is never one document in memory. None where
// only QJsonDocument can read them; false when they are no state document.
template <class Source>
std::optional<bool> streamRecords(const Source &source, ShingleRecords &into, bool pendingOnly) {
  ShingleRecords found;
  QByteArray rest;
  const auto each = [&](const QList<QByteArray> &path, std::optional<QByteArrayView> object) {
    if (path.value(0) != "records") return false;
    const QString id = QString::fromUtf8(path.value(1));
    // As a document keeps it, the last of a repeated id counts.
    found.erase(id);
    keep(found, id, object ? SyncStateCoding::decodeRecord(*object) : recordNotAnObject(), pendingOnly);
    return true;
  };
  if (!json::split(source, 2, each, rest)) return std::nullopt;
  if (!isStateDocument(QJsonDocument::fromJson(rest))) return false;
  for (auto &[id, record] : found) into.insert_or_assign(id, std::move(record));
  return true;
}

// A state or pending file read as readJson reads it (moved aside when it is
// no state document), its records into `into`.
platform::DocumentStore::ReadState readStateFile(const QString &path, const platform::StoreLimit &limit,
                                                 ShingleRecords &into, bool pendingOnly) {
  using platform::DocumentStore::ReadState;
  const QFileInfo info(path);
  if (!info.exists() && !info.isSymLink()) return ReadState::Missing;
  std::optional<platform::DocumentStore::PieceReader> file = platform::DocumentStore::openBytes(path, limit);
  if (!file) return ReadState::Unreadable;
  std::optional<bool> read = streamRecords(json::piecesOf(*file), into, pendingOnly);
  file.reset();
  if (!read) {
    // Only QJsonDocument reads it, or it changed while read: read again, whole.
    const std::optional<QByteArray> bytes = platform::DocumentStore::readBytes(path, limit);
    if (!bytes) return ReadState::Unreadable;
    const std::optional<QJsonDocument> document = platform::json::parse(*bytes);
    read = document && isStateDocument(*document);
    if (*read) readRecords(*document, into, pendingOnly);
  }
  if (*read) return ReadState::Ok;
  platform::DocumentStore::moveAside(path, limit);
  return ReadState::Unreadable;
}

// A state file just set aside may still hold changes not pushed: they are
// taken from it (read once, up to a few times the limit) and pushed; the
// rest comes back from the repository.
ShingleRecords pendingFromAside(const QString &path) {
  const QFileInfo info(path);
  const QFileInfoList aside = info.dir().entryInfoList({info.fileName() + QStringLiteral(".unreadable-*")},
                                                       QDir::Files | QDir::Hidden, QDir::Time);
  if (aside.isEmpty()) return {};
  const platform::DocumentStore::OutsideRead read =
      platform::DocumentStore::readOutsideFile(aside.first().filePath(), 4 * kStateLimit.maxBytes, false);
  if (!read.ok()) return {};
  ShingleRecords pending;
  if (!streamRecords(read.bytes, pending, true)) {
    const QJsonDocument document = QJsonDocument::fromJson(read.bytes);
    if (!document.isObject()) return {};
    readRecords(document, pending, true);
  }
  if (!pending.empty())
    platform::logWarning(QStringLiteral("QA tool state: %1 unpushed change(s) kept from %2")
                             .arg(pending.size())
                             .arg(aside.first().filePath()));
  return pending;
}
}  // namespace

// --- a pending file with records past the item cap ---

namespace {

// A record this much larger than the item file's cap cannot hold an item the
// repository would take: it is never read whole.
constexpr qint64 kWholeRecordBytes = Shingle::kMaxFileBytes + 64 * 1024;
constexpr qint64 kScanPiece = 1024 * 1024;

// Where each record of a state document lies, found a byte at a time without
// building a value: the strings' escapes and the nesting are followed, no
// more. The records themselves are read (and checked) by the caller.
class RecordSpans {
 public:
  struct Span {
    QString id;
    qint64 from = 0, size = -1;  // size -1: its value is no object
  };
  std::vector<Span> spans;

  bool feed(QByteArrayView piece) {
    for (const char c : piece) {
      if (!step(c)) return false;
      ++at_;
    }
    return true;
  }
  // A whole document: one object with "records" an object and "version" a number.
  bool finished() const { return rootClosed_ && records_ && version_; }

 private:
  bool step(char c) {
    if (rootClosed_) return c == ' ' || c == '\n' || c == '\r' || c == '\t';
    if (inString_) {
      if (escaped_) escaped_ = false;
      else if (c == '\\') escaped_ = true;
      else if (c == '"') {
        inString_ = false;
        return !isKey_ || endKey();
      }
      if (isKey_ && open_.size() <= 2) {
        if (key_.size() >= 4096) return false;
        key_ += c;
      }
      return true;
    }
    const bool separator = c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == ',' || c == ':' || c == '}' || c == ']';
    if (separator) scalar_ = false;
    switch (c) {
      case ' ': case '\n': case '\r': case '\t': return true;
      case '"':
        if (open_.empty()) return false;
        inString_ = true;
        isKey_ = inObject() && expectKey_.back();
        key_.clear();
        if (!isKey_) value(c);
        return true;
      case '{': case '[':
        if (open_.empty() ? c != '{' : !value(c)) return false;
        if (open_.size() == 1 && rootKey_ == "records") records_ = c == '{';
        open_.push_back(c);
        expectKey_.push_back(c == '{');
        return true;
      case '}': case ']':
        if (open_.empty() || open_.back() != (c == '}' ? '{' : '[')) return false;
        open_.pop_back();
        expectKey_.pop_back();
        if (open_.size() == 2 && inRecords() && !spans.empty() && spans.back().size == 0)
          spans.back().size = at_ + 1 - spans.back().from;
        rootClosed_ = open_.empty();
        return true;
      case ':': return inObject() && !expectKey_.back();
      case ',':
        if (inObject()) expectKey_.back() = true;
        return !open_.empty();
      default:
        if (open_.empty() || (inObject() && expectKey_.back())) return false;
        if (!scalar_) value(c);
        scalar_ = true;
        return true;
    }
  }
  bool inObject() const { return !open_.empty() && open_.back() == '{'; }
  bool inRecords() const { return rootKey_ == "records"; }
  bool endKey() {
    expectKey_.back() = false;
    if (open_.size() > 2) return true;
    const QJsonDocument doc = QJsonDocument::fromJson("[\"" + key_ + "\"]");
    if (!doc.isArray() || !doc.array().at(0).isString()) return false;
    if (open_.size() == 1) rootKey_ = doc.array().at(0).toString().toUtf8();
    else if (inRecords()) id_ = doc.array().at(0).toString();
    return true;
  }
  // A value begins at `at_` with `first`.
  bool value(char first) {
    if (inObject() && expectKey_.back()) return false;
    if (open_.size() == 1 && rootKey_ == "version") version_ = first == '-' || (first >= '0' && first <= '9');
    if (open_.size() == 2 && inRecords() && inObject()) spans.push_back({id_, at_, first == '{' ? 0 : -1});
    return true;
  }

  qint64 at_ = 0;
  std::vector<char> open_;
  std::vector<bool> expectKey_;
  QByteArray key_, rootKey_;
  QString id_;
  bool inString_ = false, escaped_ = false, isKey_ = false, scalar_ = false;
  bool rootClosed_ = false, records_ = false, version_ = false;
};

// A record's small members from its bytes as they stream past: a text or a
// list longer than kLong is written empty, so what is left reads as the
// record with its item's long texts and lists cut out. None past kMaxBytes.
class RecordSkeleton {
 public:
  void feed(QByteArrayView piece) {
    for (const char c : piece) {
      if (overflow_) return;
      step(c);
    }
  }
  std::optional<QByteArray> bytes() const {
    if (overflow_ || depth_ != 0) return std::nullopt;
    return out_;
  }

 private:
  static constexpr qsizetype kLong = 4096, kMaxBytes = 256 * 1024;
  void put(char c) {
    if (skipArray_ || skipString_) return;
    out_ += c;
    if (out_.size() > kMaxBytes) overflow_ = true;
    if (arrayAt_ >= 0 && out_.size() - arrayAt_ > kLong) {
      out_.truncate(arrayAt_);
      out_ += "[]";
      skipArray_ = true;
    }
  }
  void step(char c) {
    if (inString_) {
      const bool ends = !escaped_ && c == '"';
      escaped_ = !escaped_ && c == '\\';
      if (ends) {
        inString_ = false;
        put(c);
        skipString_ = false;
        return;
      }
      put(c);
      if (!skipArray_ && !skipString_ && out_.size() - stringAt_ > kLong) {
        out_.truncate(stringAt_);
        out_ += "\"\"";
        skipString_ = true;
      }
      return;
    }
    if (c == '"') {
      inString_ = true;
      stringAt_ = out_.size();
      put(c);
      return;
    }
    if (c == '{' || c == '[') {
      ++depth_;
      if (c == '[' && arrayAt_ < 0 && !skipArray_) {
        arrayAt_ = out_.size();
        arrayDepth_ = depth_;
      }
      put(c);
      return;
    }
    if (c == '}' || c == ']') {
      put(c);
      if (arrayAt_ >= 0 && depth_ == arrayDepth_) {
        arrayAt_ = -1;
        skipArray_ = false;
      }
      --depth_;
      return;
    }
    put(c);
  }

  QByteArray out_;
  int depth_ = 0, arrayDepth_ = 0;
  qsizetype arrayAt_ = -1, stringAt_ = 0;
  bool inString_ = false, escaped_ = false, skipString_ = false, skipArray_ = false, overflow_ = false;
};

// The stand-in a record past the item cap leaves in the store: its id,
// folder, times and marker, the sentence in place of its description, never
// pushed (it stands for an item that failed to load) and never changed here.
ShingleRecord heldStandIn(const QString &id, ShingleRecord record, const QString &textPath, Date now) {
  const QString sentence =
      QStringLiteral("“%1” is larger than %2 MB, the most an item file holds, so it is not sent. Its text is kept in %3.")
          .arg(id)
          .arg(Shingle::kMaxFileBytes / (1024 * 1024))
          .arg(textPath);
  Shingle &item = record.shingle;
  item.id = id;
  item.description = QStringLiteral("⚠️ ") + sentence;
  item.testInstructions = {QStringLiteral("Its text is kept in ") + textPath};
  item.results.clear();
  item.imageUrls.clear();
  item.loadFailed = true;
  if (!record.dirty) record.dirty = DirtyState::fresh(true, now);
  record.dirty->lastError = sentence;
  return record;
}

// The records of a pending file, each read alone: one past the item cap is
// copied as it stands to its own file beside the state file, a piece at a
// time, and left in the store as a stand-in. None when the file is not laid
// out as a state document (the caller reads it as before).
std::optional<platform::DocumentStore::ReadState> readPendingRecords(const SyncStateStore &store, ShingleRecords &into,
                                                                     std::vector<QString> &held) {
  using platform::DocumentStore::ReadState;
  const QString path = store.pendingPath();
  const QFileInfo info(path);
  if (!info.exists() && !info.isSymLink()) return ReadState::Missing;
  RecordSpans scan;
  {
    std::optional<platform::DocumentStore::PieceReader> file = platform::DocumentStore::openBytes(path, kPendingLimit);
    if (!file) return ReadState::Unreadable;
    QByteArray piece(kScanPiece, Qt::Uninitialized);
    for (;;) {
      const qint64 n = file->read(piece.data(), piece.size());
      if (n < 0) return ReadState::Unreadable;
      if (n == 0) break;
      if (!scan.feed(QByteArrayView(piece.constData(), n))) return std::nullopt;
    }
  }
  if (!scan.finished()) return std::nullopt;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return ReadState::Unreadable;
  bool asideNeeded = false;
  std::vector<std::pair<QString, ShingleRecord>> standIns;
  for (const RecordSpans::Span &span : scan.spans) {
    if (span.size < 0) {
      keep(into, span.id, recordNotAnObject(), true);
      continue;
    }
    const QString textPath = store.heldTextPath(span.id);
    std::optional<Result<ShingleRecord>> record;
    bool copied = false;
    if (span.size <= kWholeRecordBytes) {
      if (!file.seek(span.from)) return ReadState::Unreadable;
      const QByteArray bytes = file.read(span.size);
      if (bytes.size() != span.size) return ReadState::Unreadable;
      record = SyncStateCoding::decodeRecord(bytes);
      // The item's own file is never longer than its record here: only a
      // record past the cap is encoded again to be sure.
      if (!*record || !(*record)->dirty || span.size <= Shingle::kMaxFileBytes ||
          (*record)->shingle.encode().size() <= Shingle::kMaxFileBytes) {
        keep(into, span.id, std::move(*record), true);
        continue;
      }
      copied = platform::DocumentStore::writeAtomically(textPath, bytes);
    } else {
      RecordSkeleton skeleton;
      if (!file.seek(span.from)) return ReadState::Unreadable;
      copied = platform::DocumentStore::writeAtomically(textPath, [&](const platform::DocumentStore::Write &write) {
        for (qint64 done = 0; done < span.size;) {
          const QByteArray piece = file.read(std::min(kScanPiece, span.size - done));
          if (piece.isEmpty()) return;
          skeleton.feed(piece);
          if (!write(piece)) return;
          done += piece.size();
        }
      });
      const std::optional<QByteArray> small = skeleton.bytes();
      record = small ? SyncStateCoding::decodeRecord(*small) : Result<ShingleRecord>(recordNotAnObject());
      if (*record && !(*record)->dirty) {
        QFile::remove(textPath);
        continue;
      }
      if (!*record) record = ShingleRecord{};
    }
    asideNeeded |= !copied;
    standIns.emplace_back(span.id, std::move(record->value()));
  }
  if (standIns.empty()) return ReadState::Ok;
  // Where a copy could not be written, the whole file is the text's home.
  QString aside;
  if (asideNeeded) {
    file.close();
    aside = platform::DocumentStore::moveAside(path, kPendingLimit, QStringLiteral("holds an item larger than the item file's cap"));
  }
  const Date now = Date::now();
  for (auto &[id, record] : standIns) {
    const QString textPath = asideNeeded && !QFileInfo::exists(store.heldTextPath(id)) ? aside : store.heldTextPath(id);
    platform::logWarning(QStringLiteral("QA tool state: unsent item %1 is larger than the item file's cap; kept in %2")
                             .arg(id, textPath));
    into.insert_or_assign(id, heldStandIn(id, std::move(record), textPath, now));
    held.push_back(id);
  }
  return ReadState::Ok;
}

}  // namespace

qint64 SyncStateStore::maxBytes() { return kStateLimit.maxBytes; }

QString SyncStateStore::pendingPath() const {
  QString base = path_;
  if (base.endsWith(QLatin1String(".json"))) base.chop(5);
  return base + QStringLiteral(".pending.json");
}

qint64 SyncStateStore::maxPendingBytes() { return kPendingLimit.maxBytes; }

QString SyncStateStore::heldTextPath(const QString &id) const {
  QString base = path_;
  if (base.endsWith(QLatin1String(".json"))) base.chop(5);
  return base + QStringLiteral(".too-large/") + (isOnePathComponent(id) ? id : fileSuffix(id)) + QStringLiteral(".json");
}

SyncStateFile SyncStateStore::load() const {
  SyncStateFile file;
  const platform::DocumentStore::ReadState read = readStateFile(path_, kStateLimit, file.records, false);
  const bool hasPending = QFileInfo::exists(pendingPath());
  if (read == platform::DocumentStore::ReadState::Unreadable && !hasPending) {
    // A state file written before the pending file existed held its changes itself.
    for (auto &[id, record] : pendingFromAside(path_)) file.records.insert_or_assign(id, std::move(record));
  }
  if (hasPending)
    for (auto &[id, record] : loadPending(&file.held)) file.records.insert_or_assign(id, std::move(record));
  return file;
}

ShingleRecords SyncStateStore::loadPending(std::vector<QString> *held) const {
  ShingleRecords records;
  std::vector<QString> heldIds;
  if (!readPendingRecords(*this, records, heldIds)) readStateFile(pendingPath(), kPendingLimit, records, true);
  if (held) *held = std::move(heldIds);
  return records;
}

bool SyncStateStore::savePending(const QByteArray &bytes) const {
  return platform::DocumentStore::writeAtomically(pendingPath(), bytes);
}

bool SyncStateStore::removePending() const { return !QFileInfo::exists(pendingPath()) || QFile::remove(pendingPath()); }

bool SyncStateStore::save(const ShingleRecords &records) const { return saveEncoded(SyncStateCoding::encodeFile(records)); }

bool SyncStateStore::saveEntries(size_t count, const SyncStateCoding::EntryWriter &entry) const {
  return platform::DocumentStore::writeAtomically(
      path_, [&](const platform::DocumentStore::Write &write) { SyncStateCoding::writeEntries(count, entry, write); });
}

// --- copying from an earlier file ---

namespace {
constexpr qint64 kCopyPiece = 1024 * 1024;
}

SyncStateSource::~SyncStateSource() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<QByteArrayView> SyncStateSource::readAt(qint64 offset, qint64 size) {
  // Entries are copied in file order: one read brings the next ones too.
  if (offset < windowAt_ || offset + size > windowAt_ + window_.size()) {
    window_.resize(std::max(size, kCopyPiece));
    qint64 done = 0;
    while (done < window_.size()) {
      const ssize_t n = ::pread(fd_, window_.data() + done, size_t(window_.size() - done), off_t(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += n;
    }
    window_.truncate(done);
    windowAt_ = offset;
    if (done < size) return std::nullopt;
  }
  return QByteArrayView(window_).sliced(offset - windowAt_, size);
}

qint64 SyncStateSource::copy(qint64 offset, const SyncStateCoding::EntryPlace &place, const SyncStateCoding::Write &write) {
  if (fd_ < 0 || offset < 0 || place.size <= 0) return 0;
  // Checked whole before a byte of it is written. An entry of one piece is
  // read once; a longer one is read again to be copied, each piece compared
  // with the one hashed, and the copy stops where one differs.
  QCryptographicHash hash(QCryptographicHash::Blake2b_256);
  pieceHashes_.clear();
  std::optional<QByteArrayView> piece;
  for (qint64 done = 0; done < place.size; done += kCopyPiece) {
    piece = readAt(offset + done, std::min(kCopyPiece, place.size - done));
    if (!piece) return 0;
    hash.addData(*piece);
    if (place.size > kCopyPiece) pieceHashes_.push_back(qHash(*piece));
  }
  const QByteArray found = hash.result();
  if (!std::equal(place.digest.begin(), place.digest.end(), found.constBegin(), found.constEnd())) return 0;
  if (place.size <= kCopyPiece) return write(*piece) ? place.size : -1;
  qint64 done = 0;
  for (const size_t pieceHash : pieceHashes_) {
    piece = readAt(offset + done, std::min(kCopyPiece, place.size - done));
    if (!piece || qHash(*piece) != pieceHash) return done;
    if (!write(*piece)) return -1;
    done += piece->size();
  }
  return done;
}

bool SyncStateStore::saveEncoded(const QByteArray &bytes) const {
  return platform::DocumentStore::writeAtomically(path_, bytes);
}

}  // namespace shingles
