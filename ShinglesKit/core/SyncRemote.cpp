#include "SyncRemote.h"

#include "ShinglesKit/core/GitHubClientError.h"
#include "ShinglesKit/core/JsonBytes.h"

#include <QJsonArray>
#include <QJsonObject>

#include <rapidjson/document.h>

#include <algorithm>
#include <numeric>

namespace shingles {

void sortByUpdatedDescending(std::vector<Shingle> &items) {
  // Sorts positions, then moves each item once: an item is a large value.
  std::vector<size_t> order(items.size());
  std::iota(order.begin(), order.end(), size_t(0));
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return items[a].updatedAt > items[b].updatedAt; });
  std::vector<Shingle> sorted;
  sorted.reserve(items.size());
  for (const size_t i : order) sorted.push_back(std::move(items[i]));
  items = std::move(sorted);
}

namespace {
// What is left of a pass's time below which a request is not sent at all.
constexpr qint64 kShortestRequestMs = 250;
constexpr int kNotSentCode = 1;
}  // namespace

bool pastDeadline(const RequestDeadline &deadline) {
  return deadline && !deadline->isForever() && deadline->remainingTime() < kShortestRequestMs;
}

platform::Error notSentPastDeadline() {
  return platform::Error(QStringLiteral("SyncRemote"), kNotSentCode,
                         QStringLiteral("Not sent: its sync or listing had already timed out."));
}

bool isNotSentPastDeadline(const platform::Error &error) {
  return error.domain == u"SyncRemote" && error.code == kNotSentCode;
}

Shingle loadFailurePlaceholder(const QString &id, const QString &path, const platform::Error &error) {
  const std::optional<GitHubClientError> known = GitHubClientError::of(error);
  const QString reason = known ? known->placeholderReason() : error.localizedDescription();
  Shingle s;
  s.id = id;
  s.description = QStringLiteral("⚠️ ") + id + QStringLiteral(" — ") + reason;
  s.testInstructions = {QStringLiteral("Failed to load this shingle. Path: ") + path};
  s.createdAt = isoTimestampNow();
  s.updatedAt = s.createdAt;
  s.loadFailed = true;
  return s;
}

namespace GitHubRecords {

namespace {

platform::Error bad(const QString &what) { return platform::Error(QStringLiteral("GitHubRecords"), 1, what); }

QString missingOrNotText(const char *key, bool missing) {
  return QStringLiteral("The data couldn't be read because \"%1\" is %2.")
      .arg(QLatin1String(key), missing ? QStringLiteral("missing") : QStringLiteral("not text"));
}

platform::Error notAnObject() { return bad(QStringLiteral("The data couldn't be read because it isn't an object.")); }
platform::Error nodeNotAnObject() {
  return bad(QStringLiteral("The data couldn't be read because a tree node isn't an object."));
}

// A required text member; the error names it.
std::optional<QString> requiredText(const QJsonObject &o, const char *key, QString &why) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (v.isString()) return v.toString();
  why = missingOrNotText(key, v.isUndefined());
  return std::nullopt;
}
std::optional<QString> requiredText(const rapidjson::Value *v, const char *key, QString &why) {
  if (v && v->IsString()) return json::text(*v);
  why = missingOrNotText(key, !v);
  return std::nullopt;
}

// An optional text member: absent or null is none; another type is an error.
bool optionalText(const QJsonObject &o, const char *key, std::optional<QString> &out, QString &why) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (v.isUndefined() || v.isNull()) return true;
  if (!v.isString()) {
    why = QStringLiteral("The data couldn't be read because \"%1\" is not text.").arg(QLatin1String(key));
    return false;
  }
  out = v.toString();
  return true;
}

}  // namespace

platform::Result<Contents> contents(const QJsonDocument &doc) {
  if (!doc.isObject()) return notAnObject();
  QString why;
  Contents c;
  if (!optionalText(doc.object(), "content", c.content, why)) return bad(why);
  const std::optional<QString> sha = requiredText(doc.object(), "sha", why);
  if (!sha) return bad(why);
  c.sha = *sha;
  return c;
}

platform::Result<TreeNode> treeNode(const QJsonValue &value) {
  if (!value.isObject()) return nodeNotAnObject();
  const QJsonObject o = value.toObject();
  QString why;
  const std::optional<QString> path = requiredText(o, "path", why), type = requiredText(o, "type", why),
                               sha = requiredText(o, "sha", why);
  if (!path || !type || !sha) return bad(why);
  return TreeNode{*path, *type, *sha};
}

platform::Result<Tree> tree(const QJsonDocument &doc) {
  if (!doc.isObject()) return notAnObject();
  const QJsonObject o = doc.object();
  const QJsonValue nodes = o.value(QStringLiteral("tree")), truncated = o.value(QStringLiteral("truncated"));
  if (!nodes.isArray()) return bad(missingOrNotText("tree", true));
  if (!truncated.isBool()) return bad(missingOrNotText("truncated", true));
  Tree t;
  t.truncated = truncated.toBool();
  const QJsonArray a = nodes.toArray();
  t.tree.reserve(size_t(a.size()));
  for (const QJsonValue &v : a) {
    platform::Result<TreeNode> node = treeNode(v);
    if (!node) return node.error();
    t.tree.push_back(std::move(node).value());
  }
  return t;
}

namespace {
// A node's type: nearly every one is a blob or a tree, shared rather than made per node.
std::optional<QString> nodeType(const rapidjson::Value *v, QString &why) {
  static const QString kBlob = QStringLiteral("blob"), kTree = QStringLiteral("tree");
  if (v && v->IsString()) {
    const QByteArrayView type(v->GetString(), qsizetype(v->GetStringLength()));
    if (type == "blob") return kBlob;
    if (type == "tree") return kTree;
  }
  return requiredText(v, "type", why);
}
}  // namespace

platform::Result<Tree> tree(const QByteArray &body) {
  // A recursive listing has a node per file of the repository: read from
  // rapidjson's tree, as the document reads it, unless only the document can.
  rapidjson::Document doc;
  if (!json::parse(body, doc)) return tree(QJsonDocument::fromJson(body));
  if (!doc.IsObject()) return notAnObject();
  static constexpr QByteArrayView kTreeKeys[] = {"tree", "truncated"};
  static constexpr QByteArrayView kNodeKeys[] = {"path", "type", "sha"};
  const auto [nodes, truncated] = json::members<rapidjson::Value>(doc, kTreeKeys);
  if (!nodes || !nodes->IsArray()) return bad(missingOrNotText("tree", true));
  if (!truncated || !truncated->IsBool()) return bad(missingOrNotText("truncated", true));
  Tree t;
  t.truncated = truncated->GetBool();
  t.tree.reserve(nodes->Size());
  for (const rapidjson::Value &v : nodes->GetArray()) {
    if (!v.IsObject()) return nodeNotAnObject();
    const auto [pathValue, typeValue, shaValue] = json::members(v, kNodeKeys);
    QString why;
    std::optional<QString> path = requiredText(pathValue, "path", why), type = nodeType(typeValue, why),
                           sha = requiredText(shaValue, "sha", why);
    if (!path || !type || !sha) return bad(why);
    t.tree.push_back({std::move(*path), std::move(*type), std::move(*sha)});
  }
  return t;
}

platform::Result<std::vector<DirectoryItem>> directory(const QJsonDocument &doc) {
  if (!doc.isArray()) return bad(QStringLiteral("The data couldn't be read because it isn't a list."));
  std::vector<DirectoryItem> items;
  for (const QJsonValue &v : doc.array()) {
    if (!v.isObject()) return bad(QStringLiteral("The data couldn't be read because an entry isn't an object."));
    const QJsonObject o = v.toObject();
    QString why;
    const std::optional<QString> name = requiredText(o, "name", why), path = requiredText(o, "path", why),
                                 sha = requiredText(o, "sha", why), type = requiredText(o, "type", why);
    if (!name || !path || !sha || !type) return bad(why);
    items.push_back({*name, *path, *sha, *type});
  }
  return items;
}

platform::Result<PutContents> putContents(const QJsonDocument &doc) {
  if (!doc.isObject()) return notAnObject();
  const QJsonValue content = doc.object().value(QStringLiteral("content"));
  PutContents p;
  if (content.isUndefined() || content.isNull()) return p;
  if (!content.isObject()) return bad(QStringLiteral("The data couldn't be read because \"content\" is not an object."));
  QString why;
  if (!optionalText(content.toObject(), "sha", p.storedSha, why)) return bad(why);
  return p;
}

}  // namespace GitHubRecords

}  // namespace shingles
