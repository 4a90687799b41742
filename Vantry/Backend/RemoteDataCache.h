// The last rows fetched from the backend, kept on disk per kind of row (the
// key) and per user (the id), so screens can show something offline and before
// a fetch ends. A plain store of JSON documents: no network, no expiry, nothing
// ever deleted. All file work runs synchronously on one serial queue.
//
// A file that is not JSON, or not the shape the reader expects, is moved aside
// and logged; inside a readable list an unreadable row is skipped and the rest
// kept. Ids come from outside (friends' user ids), so only plain names
// (letters, digits, ".", "_", "-", not starting with ".") reach a file name.
#pragma once

#include "platform/core/Date.h"
#include "platform/core/Json.h"
#include "platform/core/SerialQueue.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace vantry {

class RemoteDataCache {
 public:
  static RemoteDataCache &shared();
  static void resetSharedForTesting();

  const QString &dir() const { return dir_; }
  // dir + key + "_" + id + ".json"; none when the name would not be a plain file name.
  std::optional<QString> filePath(const QString &key, const QString &id) const;

  std::optional<QJsonValue> readValue(const QString &key, const QString &id);
  void saveValue(const QJsonValue &value, const QString &key, const QString &id);

  template <class T, class F>
  std::optional<std::vector<T>> readList(const QString &key, const QString &id, F decode) {
    const auto value = readValue(key, id);
    if (!value) return std::nullopt;
    if (!value->isArray()) {
      moveAside(key, id);
      return std::nullopt;
    }
    return platform::json::decodeList<T>(
        value->toArray(), [&decode](const QJsonValue &v) { return decode(v); }, "cached row");
  }
  template <class T, class F>
  void saveList(const std::vector<T> &items, const QString &key, const QString &id, F encode) {
    QJsonArray a;
    for (const T &item : items) a.append(encode(item));
    saveValue(a, key, id);
  }

  std::optional<platform::Date> readDate(const QString &key, const QString &id);
  void saveDate(platform::Date date, const QString &key, const QString &id);

 private:
  RemoteDataCache();
  void moveAside(const QString &key, const QString &id);

  QString dir_;
  std::unique_ptr<platform::SerialQueue> queue_;
};

}  // namespace vantry
