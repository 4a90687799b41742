/*
 * Keeps JSON values as files named from a key and an id, one file per pair. A caller gets the
 * single cache from shared(); reads and writes first turn the pair into a path, then do their file
 * work as a synchronous job on the cache's queue. The date methods are built on the value methods,
 * with the date stored as bare JSON text.
 */
#include "RemoteDataCache.h"

#include "platform/core/DocumentStore.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>

namespace vantry {
namespace remote_cache_detail {

std::unique_ptr<RemoteDataCache> &instance() {
  static std::unique_ptr<RemoteDataCache> c;
  return c;
}

// A single JSON value of any kind; a bare text (a cached date) is not a
// document by itself, so it is read inside an array.
std::optional<QJsonValue> parseValue(const QByteArray &bytes) {
  // The size test matters because the brackets are added here: bytes "1,2" would become a valid
  // array of two, and an empty file an array of none. Both are refused.
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray("[") + bytes + QByteArray("]"), &error);
  if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
    return std::nullopt;
  return doc.array().at(0);
}

QByteArray encodeValue(const QJsonValue &value) {
  if (value.isArray()) return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
  if (value.isObject()) return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
  // A bare value goes out through a one-element array whose brackets are then cut off: "abc"
  // becomes ["abc"], 7 bytes, and the middle 5 are the quoted text.
  QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
  return wrapped.mid(1, wrapped.size() - 2);
}

}  // namespace remote_cache_detail

RemoteDataCache &RemoteDataCache::shared() {
  auto &c = remote_cache_detail::instance();
  if (!c) c.reset(new RemoteDataCache());
  return *c;
}

// References taken from shared() die here; the next call builds a new cache over the same folder.
void RemoteDataCache::resetSharedForTesting() { remote_cache_detail::instance().reset(); }

RemoteDataCache::RemoteDataCache()
    : dir_(platform::Paths::documentPath(QStringLiteral("remote_cache"))),
      queue_(std::make_unique<platform::SerialQueue>(QStringLiteral("RemoteDataCache"))) {
  platform::Paths::ensureDir(dir_);
}

std::optional<QString> RemoteDataCache::filePath(const QString &key, const QString &id) const {
  static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9._-]*$"));
  const QString name = key + u'_' + id;
  // Key and id are tested separately, so an empty half is refused too. Key "friends" and id "42"
  // give friends_42.json, while id "../x" fails.
  if (!plain.match(key).hasMatch() || !plain.match(id).hasMatch() || name.size() > 200) {
    platform::logWarning(QStringLiteral("remote cache: refused a key or id that is not a plain file name"));
    return std::nullopt;
  }
  return dir_ + u'/' + name + QStringLiteral(".json");
}

std::optional<QJsonValue> RemoteDataCache::readValue(const QString &key, const QString &id) {
  const auto path = filePath(key, id);
  if (!path) return std::nullopt;
  return queue_->syncResult([&]() -> std::optional<QJsonValue> {
    if (!QFileInfo::exists(*path)) return std::nullopt;
    const auto bytes = platform::DocumentStore::readBytes(*path, platform::store_limits::remoteCache);
    if (!bytes) return std::nullopt;
    auto value = remote_cache_detail::parseValue(*bytes);
    // Calls the store directly, since the member moveAside would put a second synchronous job on
    // the queue from inside this one.
    if (!value) platform::DocumentStore::moveAside(*path, platform::store_limits::remoteCache);
    return value;
  });
}

void RemoteDataCache::saveValue(const QJsonValue &value, const QString &key, const QString &id) {
  const auto path = filePath(key, id);
  if (!path) return;
  const QByteArray bytes = remote_cache_detail::encodeValue(value);
  queue_->sync([&] { platform::DocumentStore::writeAtomically(*path, bytes); });
}

void RemoteDataCache::moveAside(const QString &key, const QString &id) {
  const auto path = filePath(key, id);
  if (!path) return;
  queue_->sync([&] {
    if (QFileInfo::exists(*path)) platform::DocumentStore::moveAside(*path, platform::store_limits::remoteCache);
  });
}

std::optional<platform::Date> RemoteDataCache::readDate(const QString &key, const QString &id) {
  const auto value = readValue(key, id);
  if (!value) return std::nullopt;
  const auto date = value->isString() ? platform::Iso8601::parse(value->toString(), false) : std::nullopt;
  // Reached when the JSON was readable but is not a date, such as a number; broken JSON was
  // already handled by readValue.
  if (!date) moveAside(key, id);
  return date;
}

void RemoteDataCache::saveDate(platform::Date date, const QString &key, const QString &id) {
  saveValue(platform::Iso8601::format(date), key, id);
}

}  // namespace vantry
