#include "SyncRemote.h"

#include "ShinglesKit/core/GitHubClientError.h"
#include "ShinglesKit/core/JsonBytes.h"

#include "platform/core/DocumentStore.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <array>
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

namespace {

// The nodes under `listKey` of a document, as the document reader checks them.
platform::Result<GitTree> documentNodes(const QJsonObject &o, const char *listKey) {
  const QJsonValue nodes = o.value(QLatin1String(listKey));
  if (!nodes.isArray()) return bad(missingOrNotText(listKey, true));
  GitTree t;
  for (const QJsonValue &v : nodes.toArray()) {
    platform::Result<TreeNode> node = treeNode(v);
    if (!node) return node.error();
    t.append(node->path, node->type, node->sha);
  }
  t.squeeze();
  return t;
}

// A contents answer as it streams past, checked as the document reader checks
// it: "content" text, null or absent, "sha" text; the last of a repeated
// member counts.
class ContentsEvents final : public json::Events {
 public:
  bool Null() override { return value(Kind::null); }
  bool Bool(bool) override { return value(Kind::other); }
  bool Int64(int64_t) override { return value(Kind::other); }
  bool Double(double) override { return value(Kind::other); }
  bool String(const char *s, unsigned n, bool) override { return value(Kind::text, s, n); }
  bool Key(const char *s, unsigned n, bool) override {
    if (depth_ == 1) key_ = QByteArray(s, qsizetype(n));
    return true;
  }
  bool StartObject() override { return open(true); }
  bool StartArray() override { return open(false); }
  bool EndObject(unsigned) override { return --depth_, true; }
  bool EndArray(unsigned) override { return --depth_, true; }

  platform::Result<ContentsBytes> result() {
    if (!rootIsObject_) return notAnObject();
    if (content_.kind == Kind::other)
      return bad(QStringLiteral("The data couldn't be read because \"content\" is not text."));
    if (sha_.kind != Kind::text) return bad(missingOrNotText("sha", sha_.kind == Kind::absent));
    ContentsBytes c;
    if (content_.kind == Kind::text) c.content = std::move(content_.bytes);
    c.sha = QString::fromUtf8(sha_.bytes);
    return c;
  }

 private:
  enum class Kind { absent, null, text, other };
  struct Member {
    Kind kind = Kind::absent;
    QByteArray bytes;
  };
  bool open(bool object) {
    if (depth_ == 0) rootIsObject_ = object;
    else value(Kind::other);
    ++depth_;
    return true;
  }
  bool value(Kind kind, const char *s = nullptr, unsigned n = 0) {
    if (depth_ != 1 || !rootIsObject_) return true;
    Member *m = key_ == "content" ? &content_ : key_ == "sha" ? &sha_ : nullptr;
    if (m) *m = {kind, kind == Kind::text ? QByteArray(s, qsizetype(n)) : QByteArray()};
    return true;
  }

  int depth_ = 0;
  bool rootIsObject_ = false;
  QByteArray key_;
  Member content_, sha_;
};

// A tree's nodes as they stream past, checked as the document reader checks
// them (the last of a repeated member counts; the first bad node fails the
// read), kept in the compact table only. At the top: the list under
// `listKey` and one more member, "truncated" (a Boolean) or "etag" (text).
class TreeEvents final : public json::Events {
 public:
  enum class Flag { truncated, etag };
  TreeEvents(QByteArrayView listKey, Flag flag) : listKey_(listKey), flag_(flag) {}

  // After a whole read: the nodes, or the error the document reader gives.
  std::optional<platform::Error> error() const {
    if (!rootIsObject_) return notAnObject();
    if (list_ != State::ok) return bad(missingOrNotText(listKey_.data(), true));
    if (other_ != State::ok) return bad(missingOrNotText(flag_ == Flag::truncated ? "truncated" : "etag", true));
    return nodeError_;
  }
  GitTree takeTree() {
    tree_.squeeze();
    return std::move(tree_);
  }
  bool truncated() const { return truncated_; }
  const QString &etag() const { return etag_; }

  bool Null() override { return value(Kind::other); }
  bool Bool(bool b) override { return value(Kind::boolean, {}, b); }
  bool Int64(int64_t) override { return value(Kind::other); }
  bool Double(double) override { return value(Kind::other); }
  bool String(const char *s, unsigned n, bool) override { return value(Kind::text, QByteArrayView(s, qsizetype(n))); }
  bool Key(const char *s, unsigned n, bool) override {
    const QByteArrayView key(s, qsizetype(n));
    if (depth_ == 1 && rootIsObject_)
      rootKey_ = key == listKey_ ? RootKey::list : key == flagKey() ? RootKey::flag : RootKey::none;
    else if (depth_ == 3 && inNode_)
      field_ = key == "path" ? 0 : key == "type" ? 1 : key == "sha" ? 2 : -1;
    return true;
  }
  bool StartObject() override { return open(Kind::object); }
  bool StartArray() override { return open(Kind::array); }
  bool EndObject(unsigned) override {
    if (--depth_ == 2 && inNode_) endNode();
    return true;
  }
  bool EndArray(unsigned) override {
    if (--depth_ == 1) inList_ = false;
    return true;
  }

 private:
  enum class Kind { object, array, text, boolean, other };
  enum class State { missing, wrongType, ok };
  enum class RootKey { none, list, flag };
  struct Field {
    State state = State::missing;
    QString text;
  };

  QByteArrayView flagKey() const { return flag_ == Flag::truncated ? "truncated" : "etag"; }

  bool open(Kind kind) {
    value(kind);
    ++depth_;
    return true;
  }

  // A value begins at the current depth.
  bool value(Kind kind, QByteArrayView text = {}, bool b = false) {
    if (depth_ == 0) {
      rootIsObject_ = kind == Kind::object;
    } else if (depth_ == 1 && rootIsObject_) {
      if (rootKey_ == RootKey::list) {
        // A repeated list replaces the one before it.
        tree_.clear();
        nodeError_.reset();
        list_ = kind == Kind::array ? State::ok : State::wrongType;
        inList_ = kind == Kind::array;
      } else if (rootKey_ == RootKey::flag) {
        const bool right = flag_ == Flag::truncated ? kind == Kind::boolean : kind == Kind::text;
        other_ = right ? State::ok : State::wrongType;
        if (right && flag_ == Flag::truncated) truncated_ = b;
        if (right && flag_ == Flag::etag) etag_ = QString::fromUtf8(text);
      }
    } else if (depth_ == 2 && inList_) {
      inNode_ = kind == Kind::object;
      if (inNode_) fields_ = {};
      else if (!nodeError_) nodeError_ = nodeNotAnObject();
    } else if (depth_ == 3 && inNode_ && field_ >= 0) {
      Field &f = fields_[size_t(field_)];
      f.state = kind == Kind::text ? State::ok : State::wrongType;
      if (kind == Kind::text) f.text = QString::fromUtf8(text);
      field_ = -1;
    }
    return true;
  }

  void endNode() {
    inNode_ = false;
    if (nodeError_) return;  // only the first bad node is told
    static const char *const kNames[] = {"path", "type", "sha"};
    QString why;
    for (size_t i = 0; i < 3; ++i)
      if (fields_[i].state != State::ok) why = missingOrNotText(kNames[i], fields_[i].state == State::missing);
    if (!why.isEmpty()) nodeError_ = bad(why);
    else tree_.append(fields_[0].text, fields_[1].text, fields_[2].text);
  }

  const QByteArrayView listKey_;
  const Flag flag_;
  int depth_ = 0;
  bool rootIsObject_ = false, inList_ = false, inNode_ = false;
  RootKey rootKey_ = RootKey::none;
  int field_ = -1;
  std::array<Field, 3> fields_{};
  State list_ = State::missing, other_ = State::missing;
  bool truncated_ = false;
  QString etag_;
  GitTree tree_;
  std::optional<platform::Error> nodeError_;
};

}  // namespace

platform::Result<Tree> tree(const QJsonDocument &doc) {
  if (!doc.isObject()) return notAnObject();
  const QJsonObject o = doc.object();
  const QJsonValue truncated = o.value(QStringLiteral("truncated"));
  if (!o.value(QStringLiteral("tree")).isArray()) return bad(missingOrNotText("tree", true));
  if (!truncated.isBool()) return bad(missingOrNotText("truncated", true));
  platform::Result<GitTree> nodes = documentNodes(o, "tree");
  if (!nodes) return nodes.error();
  return Tree{std::move(nodes).value(), truncated.toBool()};
}

platform::Result<ContentsBytes> contents(const QByteArray &body) {
  ContentsEvents events;
  if (json::read(body, events)) return events.result();
  // What only the document reader reads, read as it reads it.
  platform::Result<Contents> c = contents(QJsonDocument::fromJson(body));
  if (!c) return c.error();
  return ContentsBytes{c->content ? std::optional<QByteArray>(c->content->toLatin1()) : std::nullopt, c->sha};
}

platform::Result<Tree> tree(const QByteArray &body) {
  // A recursive listing has a node per file of the repository: read as it
  // streams past, unless only the document can read it.
  TreeEvents events("tree", TreeEvents::Flag::truncated);
  if (!json::read(body, events)) return tree(QJsonDocument::fromJson(body));
  if (std::optional<platform::Error> e = events.error()) return *e;
  return Tree{events.takeTree(), events.truncated()};
}

namespace {
// A file's text handed to `events` a piece at a time; false where it cannot
// be read so (then only its whole bytes can tell why).
bool readPieces(const QString &path, const platform::StoreLimit &limit, json::Events &events) {
  std::optional<platform::DocumentStore::PieceReader> file = platform::DocumentStore::openBytes(path, limit);
  return file && json::read(json::piecesOf(*file), events);
}

platform::Error unreadableFile() { return bad(QStringLiteral("The data couldn't be read from its file.")); }

platform::Result<CachedTree> cachedTreeDocument(const QJsonDocument &doc) {
  if (!doc.isObject()) return notAnObject();
  const QJsonValue etag = doc.object().value(QStringLiteral("etag"));
  if (!doc.object().value(QStringLiteral("entries")).isArray()) return bad(missingOrNotText("entries", true));
  if (!etag.isString()) return bad(missingOrNotText("etag", true));
  platform::Result<GitTree> nodes = documentNodes(doc.object(), "entries");
  if (!nodes) return nodes.error();
  return CachedTree{etag.toString(), std::move(nodes).value()};
}

constexpr qint64 kLenientTextMaxBytes = 8 * 1024 * 1024;

// A tree's file read a piece at a time by `events`, the record made of them by
// `take`; where the pieces cannot be read so, `document` reads all its bytes
// as the document reader does (the streaming reader has refused them already).
template <class Record>
platform::Result<Record> treeFromFile(const QString &path, const platform::StoreLimit &limit, QByteArrayView listKey,
                                      TreeEvents::Flag flag, Record (*take)(TreeEvents &),
                                      platform::Result<Record> (*document)(const QJsonDocument &)) {
  {
    TreeEvents events(listKey, flag);
    if (readPieces(path, limit, events)) {
      if (std::optional<platform::Error> e = events.error()) return *e;
      return take(events);
    }
  }
  // Only the document reader may read it (an unknown escape, a control
  // character, a lone surrogate), and it holds several times the text: past a
  // few megabytes that would pass any bound on memory, so it is refused.
  if (const qint64 size = QFileInfo(path).size(); size > kLenientTextMaxBytes)
    return bad(QStringLiteral("The data couldn't be read: it is no JSON this reader takes, and at %1 MB it is too large to "
                              "read another way.")
                   .arg(size / (1024 * 1024)));
  const std::optional<QByteArray> bytes = platform::DocumentStore::readBytes(path, limit);
  if (!bytes) return unreadableFile();
  return document(QJsonDocument::fromJson(*bytes));
}
}  // namespace

platform::Result<Tree> treeFile(const QString &path, const platform::StoreLimit &limit) {
  return treeFromFile<Tree>(
      path, limit, "tree", TreeEvents::Flag::truncated, [](TreeEvents &e) { return Tree{e.takeTree(), e.truncated()}; },
      [](const QJsonDocument &doc) { return tree(doc); });
}

platform::Result<CachedTree> cachedTreeFile(const QString &path, const platform::StoreLimit &limit) {
  return treeFromFile<CachedTree>(
      path, limit, "entries", TreeEvents::Flag::etag, [](TreeEvents &e) { return CachedTree{e.etag(), e.takeTree()}; },
      cachedTreeDocument);
}

platform::Result<CachedTree> cachedTree(const QByteArray &bytes) {
  TreeEvents events("entries", TreeEvents::Flag::etag);
  if (json::read(bytes, events)) {
    if (std::optional<platform::Error> e = events.error()) return *e;
    return CachedTree{events.etag(), events.takeTree()};
  }
  return cachedTreeDocument(QJsonDocument::fromJson(bytes));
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
