/*
 * Loads and saves lists of JSON records, either as one file keyed by user id or as one array per
 * key in the user defaults. A caller reads the whole user object, changes it in memory and writes
 * it back whole; keepOutbox only edits that object, so its result lasts only once writeUsers has
 * run.
 */
#include "UserListFile.h"

#include "platform/core/DocumentStore.h"
#include "platform/core/Json.h"
#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonDocument>

namespace vantry::user_list_file {

std::optional<QJsonObject> readUsers(const QString &path, const platform::StoreLimit &store) {
  namespace ds = platform::DocumentStore;
  const auto result = ds::readJson(path, store, [](const QJsonDocument &doc) {
    if (!doc.isObject()) return false;
    const QJsonObject users = doc.object();
    // One entry that is not an array makes the whole document fail the check, not just that user's
    // part.
    for (auto it = users.begin(); it != users.end(); ++it)
      if (!it.value().isArray()) return false;
    return true;
  });
  if (result.state == ds::ReadState::Ok) return result.document.object();
  // Only a file still in place blocks the caller. If nothing is left at the path, the empty object
  // below lets a new file be started.
  if (result.state == ds::ReadState::Unreadable && QFileInfo::exists(path)) {
    platform::logWarning(QStringLiteral("%1 could not be read; leaving it untouched").arg(path));
    return std::nullopt;
  }
  return QJsonObject{};
}

bool writeUsers(const QString &path, const QJsonObject &users) {
  return platform::DocumentStore::writeAtomically(path, platform::json::compact(users));
}

void keepOutbox(QJsonObject &users, const QString &userId, const QJsonValue &outbox, qsizetype count,
                const QString &what) {
  if (count == 0) {
    users.remove(userId);
    return;
  }
  platform::logInfo(QStringLiteral("kept %1 unsent %2 for the next sign-in").arg(count).arg(what));
  users.insert(userId, outbox);
}

QJsonArray readGuestList(const QString &key) {
  auto &defaults = platform::UserDefaults::standard();
  const auto data = defaults.data(key);
  if (!data) return {};
  const auto doc = platform::json::parse(*data);
  if (doc && doc->isArray()) return doc->array();
  const QString aside = key + QStringLiteral(".unreadable-") +
                        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  // The copy is stored before the key is removed, so the data is under at least one key at each
  // step.
  defaults.setData(aside, *data);
  defaults.remove(key);
  platform::logWarning(QStringLiteral("user default %1 could not be decoded; kept it as %2").arg(key, aside));
  return {};
}

bool writeGuestList(const QString &key, const QJsonArray &list) {
  return platform::UserDefaults::standard().setData(key, platform::json::compact(list));
}

}  // namespace vantry::user_list_file
