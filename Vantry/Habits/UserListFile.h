// Reading and writing the per-user list files of the verification stores (a
// JSON object from user id to an array of records) and their signed-out copies
// in user defaults. A file or copy that cannot be decoded is moved aside before
// anything new is written; a record that cannot be decoded is skipped by the
// reader but left in place in the stored array, so no save ever drops it.
#pragma once

#include "platform/core/StoreLimits.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace vantry::user_list_file {

// The user dictionary; nothing when the file exists but could not be read and
// is still in place (then it must not be overwritten).
std::optional<QJsonObject> readUsers(const QString &path, const platform::StoreLimit &store);
bool writeUsers(const QString &path, const QJsonObject &users);

// Sign-out of `userId`: its entry keeps only `outbox`, the `count` records the
// backend never confirmed, which that user's next sign-in sends; with none
// left the entry goes. `what` names the records in the log line.
void keepOutbox(QJsonObject &users, const QString &userId, const QJsonValue &outbox, qsizetype count,
                const QString &what);

// The array under a user-defaults data key; a value that is not a JSON array
// is kept under "<key>.unreadable-<time>" and removed from the key.
QJsonArray readGuestList(const QString &key);
bool writeGuestList(const QString &key, const QJsonArray &list);

}  // namespace vantry::user_list_file
