#include "BrowserGuardKeywordStore.h"

#include "BrowserGuardBeat.h"

#include "platform/core/DocumentStore.h"
#include "platform/core/Paths.h"
#include "platform/core/UserDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <mutex>

namespace vantry::BrowserGuardKeywordStore {
namespace {

std::mutex &keywordLock() {
  static std::mutex lock;
  return lock;
}

bool contains(const List &list, const QString &word) { return std::find(list.begin(), list.end(), word) != list.end(); }

int graphemeCount(const QString &text) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int count = 0;
  while (finder.toNextBoundary() != -1) ++count;
  return count;
}

// A JSON array whose every element is a string; none otherwise.
std::optional<List> stringArray(const QJsonValue &value) {
  if (!value.isArray()) return std::nullopt;
  List out;
  for (const QJsonValue &v : value.toArray()) {
    if (!v.isString()) return std::nullopt;
    out.push_back(v.toString());
  }
  return out;
}

QJsonValue listValue(const List &list) {
  QJsonArray a;
  for (const QString &s : list) a.append(s);
  return a;
}

QJsonObject reply(bool ok, const std::optional<List> &extras, const std::optional<QString> &userId,
                  const QString &error = {}) {
  QJsonObject r;
  r.insert(QLatin1String("ok"), ok);
  r.insert(QLatin1String("extras"), extras ? listValue(*extras) : QJsonValue(QJsonValue::Null));
  r.insert(QLatin1String("userId"), userId ? QJsonValue(*userId) : QJsonValue(QJsonValue::Null));
  if (!error.isEmpty()) r.insert(QLatin1String("error"), error);
  return r;
}

std::optional<QString> stringValue(const QJsonObject &o, const char *key) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (!v.isString()) return std::nullopt;
  return v.toString();
}

List loadLocked(const QString &userId) {
  std::lock_guard guard(keywordLock());
  return load(userId);
}

}  // namespace

std::optional<QString> currentUserId() {
  auto id = platform::UserDefaults::standard().string(QStringLiteral("user_id"));
  if (!id || id->isEmpty()) return std::nullopt;
  return id;
}

QString fileURL(const QString &userId) {
  QString clean;
  for (const char32_t c : userId.toUcs4()) {
    const QChar::Category cat = QChar::category(c);
    const bool keep = c == U'-' || QChar::isLetterOrNumber(c) || cat == QChar::Mark_NonSpacing ||
                      cat == QChar::Mark_SpacingCombining || cat == QChar::Mark_Enclosing;
    if (keep) clean.append(QString::fromUcs4(&c, 1));
    else clean.append(QLatin1Char('-'));
  }
  return appSupportDirectory() + QStringLiteral("/browser-guard-keywords_") + clean + QStringLiteral(".json");
}

std::optional<QString> normalize(const QString &word) {
  const QString trimmed = word.trimmed();
  if (trimmed.isEmpty() || graphemeCount(trimmed) > kMaxCharacters) return std::nullopt;
  for (const QChar c : trimmed)
    if (c.unicode() < 0x20) return std::nullopt;
  return trimmed.toLower();
}

List load(const QString &userId) {
  const auto read = platform::DocumentStore::readJson(fileURL(userId), platform::store_limits::browserGuardKeywords, [](const QJsonDocument &doc) {
    return doc.isObject() && doc.object().value(QLatin1String("extras")).isArray();
  });
  List list;
  if (read.state != platform::DocumentStore::ReadState::Ok) return list;
  for (const QJsonValue &v : read.document.object().value(QLatin1String("extras")).toArray()) {
    if (!v.isString()) continue;  // one bad entry does not lose the others
    const auto word = normalize(v.toString());
    if (word && !contains(list, *word)) list.push_back(*word);
  }
  return list;
}

bool save(const List &list, const QString &userId, QString *error) {
  const QString path = fileURL(userId);
  if (!QFileInfo(platform::Paths::ensureDir(QFileInfo(path).absolutePath())).isDir()) {
    if (error) *error = QStringLiteral("cannot create %1").arg(QFileInfo(path).absolutePath());
    return false;
  }
  QJsonObject file;
  file.insert(QLatin1String("extras"), listValue(list));
  if (!platform::DocumentStore::writeAtomically(path, QJsonDocument(file).toJson(QJsonDocument::Compact))) {
    if (error) *error = QStringLiteral("cannot write %1").arg(path);
    return false;
  }
  return true;
}

bool merge(const List &extras, const std::optional<QString> &keywordUserId, List &result) {
  const auto user = currentUserId();
  if (!user) {
    result.clear();
    return true;
  }
  if (keywordUserId && !keywordUserId->isEmpty() && *keywordUserId != *user) {
    result = loadLocked(*user);
    return true;
  }
  std::lock_guard guard(keywordLock());
  List list = load(*user);
  for (const QString &extra : extras) {
    const auto word = normalize(extra);
    if (!word || contains(list, *word)) continue;
    if (int(list.size()) >= kMaxEntries) break;
    list.push_back(*word);
  }
  result = list;
  return save(list, *user);
}

bool remove(const QString &word, List &result) {
  const auto user = currentUserId();
  if (!user) {
    result.clear();
    return true;
  }
  const auto w = normalize(word);
  if (!w) {
    result = loadLocked(*user);
    return true;
  }
  std::lock_guard guard(keywordLock());
  List list = load(*user);
  list.erase(std::remove(list.begin(), list.end(), *w), list.end());
  result = list;
  return save(list, *user);
}

QJsonObject handleMessage(const QJsonObject &message) {
  const QString op = stringValue(message, "op").value_or(QStringLiteral("get"));
  const auto user = currentUserId();
  if (!user) return reply(false, std::nullopt, std::nullopt, QStringLiteral("not signed in"));
  if (op == QLatin1String("get")) return reply(true, loadLocked(*user), user);
  List list;
  bool saved = false;
  if (op == QLatin1String("merge")) {
    const List extras = stringArray(message.value(QLatin1String("extras"))).value_or(List{});
    saved = merge(extras, stringValue(message, "keywordUserId"), list);
  } else if (op == QLatin1String("add")) {
    saved = merge({stringValue(message, "word").value_or(QString())}, user, list);
  } else if (op == QLatin1String("remove")) {
    saved = remove(stringValue(message, "word").value_or(QString()), list);
  } else {
    return reply(false, loadLocked(*user), user, QStringLiteral("unknown op"));
  }
  if (!saved) return reply(false, std::nullopt, user, QStringLiteral("write failed"));
  return reply(true, list, user);
}

QJsonObject heartbeatFields(const QJsonObject &message) {
  if (const auto extras = stringArray(message.value(QLatin1String("keywordExtras")))) {
    List ignored;
    (void)merge(*extras, stringValue(message, "keywordUserId"), ignored);  // a failed save still accepts the beat
  }
  QJsonObject fields;
  const auto user = currentUserId();
  if (!user) {
    fields.insert(QLatin1String("extras"), QJsonValue::Null);
    fields.insert(QLatin1String("userId"), QJsonValue::Null);
    return fields;
  }
  fields.insert(QLatin1String("extras"), listValue(loadLocked(*user)));
  fields.insert(QLatin1String("userId"), *user);
  return fields;
}

}  // namespace vantry::BrowserGuardKeywordStore
