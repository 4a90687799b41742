// The signed-in user's extra keywords of the browser extension, kept by the
// native-messaging host in one file per user. Only the host process uses it.
// Every read that answers a request and every read-modify-write runs under one
// process-wide lock; host processes of two browsers rely on atomic replacement.
#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>
#include <vector>

namespace vantry::BrowserGuardKeywordStore {

using List = std::vector<QString>;

inline constexpr int kMaxEntries = 200;
inline constexpr int kMaxCharacters = 40;

// The user under "user_id" in the standard defaults; none when missing or empty.
std::optional<QString> currentUserId();
// "browser-guard-keywords_" + the id with every scalar other than a letter,
// mark, digit or "-" replaced by "-", + ".json", in the app's folder.
QString fileURL(const QString &userId);
// Trimmed, 1 to 40 characters, no control character, lower-cased; none otherwise.
std::optional<QString> normalize(const QString &word);

// The user's list; empty when the file is missing or unreadable (an unreadable
// file is moved aside and logged first).
List load(const QString &userId);
bool save(const List &list, const QString &userId, QString *error = nullptr);
// Adds the extras (cleaned, no duplicates, up to 200 entries) to the current
// user's list and saves it. For another user's request the list comes back
// unchanged and nothing is written. False when saving failed.
bool merge(const List &extras, const std::optional<QString> &keywordUserId, List &result);
bool remove(const QString &word, List &result);

// The reply to a "keywords" request.
QJsonObject handleMessage(const QJsonObject &message);
// "extras" and "userId" for a heartbeat's reply, after merging its "keywordExtras".
QJsonObject heartbeatFields(const QJsonObject &message);

}  // namespace vantry::BrowserGuardKeywordStore
