/*
 * Answers a code host's REST calls for trees, contents, blobs, refs and commits from a git
 * repository. `answer` picks a handler by method and path; the handler checks its input, works
 * through GitRepository and builds the reply. Reads of git objects carry an ETag made from their
 * ids, so a repeated read can end in a 304. Writes come in two forms: the contents calls make a
 * whole commit at once, while `postTree`, `postCommit` and `patchRef` are steps that a client
 * takes in that order. Trees of commits and finished tree bodies are cached between requests.
 */
#include "CodeHostRoutes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QRegularExpression>

namespace fake {

namespace {

const QString kDocs = QStringLiteral("https://docs.github.com/rest");

// Full lower-case ids only. A shortened or upper-case id does not match, and `getTree` then looks
// it up as a branch name.
bool isSha(const QString &s) {
  static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{40}$"));
  return hex.match(s).hasMatch();
}

// Without an `etag` the header is left out. Replies to writes and to ref reads go out that way,
// since a branch can point elsewhere by the next call.
CodeHostReply jsonReply(int status, const QJsonDocument &doc, const QByteArray &etag = {}) {
  CodeHostReply r;
  r.status = status;
  r.body = doc.toJson(QJsonDocument::Compact);
  r.headers.append({QByteArray("Content-Type"), QByteArray("application/json; charset=utf-8")});
  if (!etag.isEmpty()) r.headers.append({QByteArray("ETag"), etag});
  return r;
}

// Text as it goes between the quotes of a JSON string.
QByteArray jsonEscaped(const QString &text) {
  // Most text needs no escaping and is returned as it is. The cast to unsigned matters where char
  // is signed: the bytes of a non-ASCII letter would be negative there and pass for control
  // characters.
  const QByteArray utf8 = text.toUtf8();
  if (std::none_of(utf8.begin(), utf8.end(), [](char c) { return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20; }))
    return utf8;
  QByteArray out;
  for (const char c : utf8) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      out += "\\u00" + QByteArray::number(static_cast<unsigned char>(c), 16).rightJustified(2, '0');
    } else {
      out += c;
    }
  }
  return out;
}

// A git id is a hash of the content, so an equal tag means an equal object and a tag does not go
// stale.
QByteArray etagOf(const QString &id) { return "W/\"" + id.toLatin1() + '"'; }

// "If-None-Match" holds a list of tags, weak or strong, or "*".
bool etagMatches(const CodeHostRequest &request, const QByteArray &etag) {
  const QByteArray header = request.header("If-None-Match");
  if (header.isEmpty()) return false;
  // Drops the weak mark, so that "abc" and W/"abc" compare as equal. The quotes stay on both
  // sides.
  const auto bare = [](QByteArray tag) {
    tag = tag.trimmed();
    if (tag.startsWith("W/")) tag = tag.mid(2);
    return tag;
  };
  // Splitting at commas is enough here, because tags made by `etagOf` from ids and their suffixes
  // contain none.
  for (const QByteArray &tag : header.split(','))
    if (tag.trimmed() == "*" || bare(tag) == bare(etag)) return true;
  return false;
}

CodeHostReply notModified(const QByteArray &etag) {
  CodeHostReply r;
  r.status = 304;
  r.headers.append({QByteArray("ETag"), etag});
  return r;
}

// The git data handlers answer an empty repository with this 409, whereas `getContents` uses a 404
// with its own message.
CodeHostReply emptyRepository() { return errorReply(409, QStringLiteral("Git Repository is empty.")); }
CodeHostReply notFound() { return errorReply(404, QStringLiteral("Not Found")); }
CodeHostReply notSupplied(const char *field) {
  return errorReply(422, QStringLiteral("Invalid request.\n\n\"%1\" wasn't supplied.").arg(QLatin1String(field)));
}

// Base64 broken into lines of 60 characters, each ending in a line feed, as the service sends file contents.
QString wrappedBase64(const QByteArray &bytes) {
  // 100 bytes give 136 characters, sent as lines of 60, 60 and 16, or 139 characters with the
  // three line feeds. The reservation comes to 136 + 2 + 1, the same number. Empty input gives an
  // empty string.
  const QByteArray plain = bytes.toBase64();
  QByteArray out;
  out.reserve(plain.size() + plain.size() / 60 + 1);
  for (qsizetype i = 0; i < plain.size(); i += 60) out += plain.mid(i, 60) + '\n';
  return QString::fromLatin1(out);
}

// A path a write may name: relative, no empty, "." or ".." component, nothing
// under ".git", no control character.
bool writablePath(const QString &path) {
  // A leading, trailing or doubled slash yields an empty segment in the loop below, so "/a", "a/"
  // and "a//b" are refused there.
  if (path.isEmpty() || std::any_of(path.begin(), path.end(), [](QChar c) { return c.unicode() < 0x20; })) return false;
  for (const QString &segment : path.split(QLatin1Char('/')))
    if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String("..") || segment == QLatin1String(".git"))
      return false;
  return true;
}

// The node's type is tested before its mode, since a directory and a submodule are told by type,
// while a symbolic link is a blob that differs from a file by mode 120000.
QString contentsType(const GitTreeNode &node) {
  if (node.type == QLatin1String("tree")) return QStringLiteral("dir");
  if (node.type == QLatin1String("commit")) return QStringLiteral("submodule");
  if (node.mode == QLatin1String("120000")) return QStringLiteral("symlink");
  return QStringLiteral("file");
}

QString lastComponent(const QString &path) { return path.section(QLatin1Char('/'), -1); }

// The branch a write names, or the repository's own.
QString branchOf(const GitRepository &repo, const QJsonObject &body) {
  // A branch that is missing, null or not a string reads as empty, and the repository's own branch
  // is used.
  const QString branch = body.value(QStringLiteral("branch")).toString();
  return branch.isEmpty() ? repo.branch() : branch;
}

}  // namespace

// The status appears twice: as the HTTP status and, as text, in the body.
CodeHostReply errorReply(int status, const QString &message) {
  return jsonReply(status, QJsonDocument(QJsonObject{{QStringLiteral("message"), message},
                                                     {QStringLiteral("documentation_url"), kDocs},
                                                     {QStringLiteral("status"), QString::number(status)}}));
}

QString CodeHostRoutes::repoUrl(const CodeHostRequest &request) const { return baseUrl_ + QStringLiteral("/repos/") + request.repo; }

// Remembers the tree of a commit. A commit's id fixes its tree, so entries need no clearing. The
// key includes the repository's folder because one cache serves several repositories. A failed
// look-up is not stored, since the commit may be written later.
QString CodeHostRoutes::treeOfCommit(GitRepository &repo, const QString &commit) {
  const QString key = repo.dir() + QLatin1Char(':') + commit;
  const auto it = treeOfCommit_.find(key);
  if (it != treeOfCommit_.end()) return it->second;
  const QString tree = repo.treeOf(commit);
  if (!tree.isEmpty()) treeOfCommit_[key] = tree;
  return tree;
}

// `rest` is the part of the path after the repository. A method and path that match no handler get
// a 404.
CodeHostReply CodeHostRoutes::answer(GitRepository &repo, const CodeHostRequest &request, const QString &rest,
                                     const RouteLimits &limits) {
  const QByteArray &method = request.request.method;
  const auto after = [&rest](const char *prefix) { return rest.mid(qsizetype(qstrlen(prefix))); };
  const bool contents = rest == QLatin1String("contents") || rest.startsWith(QLatin1String("contents/"));
  // Nine is the length of "contents/". A bare "contents" has eight characters, so `mid` gives an
  // empty string, which stands for the root directory. Trailing slashes are cut next, so
  // "contents/docs/" means "docs".
  QString contentsPath = contents ? rest.mid(9) : QString();
  while (contentsPath.endsWith(QLatin1Char('/'))) contentsPath.chop(1);

  if (method == "GET") {
    if (rest.startsWith(QLatin1String("git/trees/"))) return getTree(repo, request, after("git/trees/"), limits);
    if (contents) return getContents(repo, request, contentsPath, limits);
    if (rest.startsWith(QLatin1String("git/blobs/"))) return getBlob(repo, request, after("git/blobs/"));
    // Reading uses the singular "git/ref/heads/", updating the plural "git/refs/heads/" further
    // down. What follows the prefix is taken whole, so a branch name may contain slashes.
    if (rest.startsWith(QLatin1String("git/ref/heads/"))) return getRef(repo, request, after("git/ref/heads/"));
    if (rest.startsWith(QLatin1String("git/commits/"))) return getCommit(repo, request, after("git/commits/"));
  } else if (method == "PUT" && contents) {
    return putContents(repo, request, contentsPath);
  } else if (method == "DELETE" && contents) {
    return deleteContents(repo, request, contentsPath);
  } else if (method == "POST" && rest == QLatin1String("git/trees")) {
    return postTree(repo, request);
  } else if (method == "POST" && rest == QLatin1String("git/commits")) {
    return postCommit(repo, request);
  } else if (method == "PATCH" && rest.startsWith(QLatin1String("git/refs/heads/"))) {
    return patchRef(repo, request, after("git/refs/heads/"));
  }
  return notFound();
}

CodeHostReply CodeHostRoutes::getTree(GitRepository &repo, const CodeHostRequest &request, const QString &treeish,
                                      const RouteLimits &limits) {
  if (repo.isEmpty()) return emptyRepository();
  // A branch, or a commit or tree id.
  QString tree;
  // Text that looks like a full id is treated as one before branches are considered. A blob's id
  // gives an empty tree and ends in the 404 below.
  if (isSha(treeish)) {
    const QString type = repo.objectType(treeish);
    tree = type == QLatin1String("tree") ? treeish : type == QLatin1String("commit") ? treeOfCommit(repo, treeish) : QString();
  } else {
    const QString commit = repo.head(treeish);
    tree = commit.isEmpty() ? QString() : treeOfCommit(repo, commit);
  }
  if (tree.isEmpty()) return notFound();
  // The parameter's presence decides, not its value, so "recursive=0" also lists the whole depth.
  const bool recursive = request.request.queryValue(QStringLiteral("recursive")).has_value();
  // The key holds what shapes the list: repository, tree, depth and entry limit. Without the
  // limit, a body cut short under a low limit would be served again after the limit was raised.
  const QString key = repo.dir() + QLatin1Char(':') + tree + (recursive ? QStringLiteral(":r:") : QStringLiteral(":1:")) +
                      QString::number(limits.treeEntryLimit);
  auto it = treeBodies_.find(key);
  if (it == treeBodies_.end()) {
    // Written by hand: a tree of many thousand nodes is the one large answer.
    const QList<GitTreeNode> nodes = repo.listTree(tree, recursive);
    // A negative limit counts as 0. With 5 nodes and a limit of 3, three are shown and `truncated`
    // is true.
    const qsizetype shown = std::min<qsizetype>(nodes.size(), std::max(0, limits.treeEntryLimit));
    const QByteArray url = jsonEscaped(repoUrl(request));
    QByteArray entries;
    entries.reserve(shown * 200);
    for (qsizetype i = 0; i < shown; ++i) {
      const GitTreeNode &node = nodes[i];
      const bool blob = node.type == QLatin1String("blob");
      entries += i ? ",{" : "{";
      entries += "\"path\":\"" + jsonEscaped(node.path) + "\",\"mode\":\"" + node.mode.toLatin1() + "\",\"type\":\"" + node.type.toLatin1() +
                 "\",\"sha\":\"" + node.sha.toLatin1() + '"';
      if (blob) entries += ",\"size\":" + QByteArray::number(node.size);
      // Blobs and trees get a link; a submodule's commit belongs to another repository, so it gets
      // neither a link nor a size.
      if (blob || node.type == QLatin1String("tree")) {
        entries += ",\"url\":\"" + url + (blob ? "/git/blobs/" : "/git/trees/") + node.sha.toLatin1() + '"';
      }
      entries += '}';
    }
    const QByteArray body = "{\"sha\":\"" + tree.toLatin1() + "\",\"url\":\"" + url + "/git/trees/" + tree.toLatin1() + "\",\"tree\":[" + entries + "],\"truncated\":" +
            (shown < nodes.size() ? "true" : "false") + '}';
    // The tag names what the body shows: the tree, how deep, how far (when cut short).
    QString tag = tree;
    // Without these endings a client that holds the top level would get a 304 when it asks for the
    // full depth. For a tree T cut after 3 entries at the top level, the tag is T.top.first3; a
    // complete recursive listing is plain T.
    if (!recursive) tag += QStringLiteral(".top");
    if (shown < nodes.size()) tag += QStringLiteral(".first%1").arg(shown);
    // The tag and the body are stored as one string with a line feed between them. The tag
    // contains none, so the first line feed found below is the divider.
    it = treeBodies_.emplace(key, etagOf(tag) + '\n' + body).first;
  }
  const qsizetype newline = it->second.indexOf('\n');
  const QByteArray etag = it->second.left(newline);
  if (etagMatches(request, etag)) return notModified(etag);
  CodeHostReply r;
  r.status = 200;
  r.body = it->second.mid(newline + 1);
  r.headers = {{"Content-Type", "application/json; charset=utf-8"}, {"ETag", etag}};
  return r;
}

// Returns a JSON object for a file and an array for a directory. The ref is resolved to a commit
// once, so the look-ups that follow see the same state even if the branch moves.
CodeHostReply CodeHostRoutes::getContents(GitRepository &repo, const CodeHostRequest &request, const QString &path,
                                          const RouteLimits &limits) {
  if (repo.isEmpty()) return errorReply(404, QStringLiteral("This repository is empty."));
  const QString ref = request.request.queryValue(QStringLiteral("ref")).value_or(repo.branch());
  const QString commit = repo.resolveCommit(ref);
  if (commit.isEmpty()) return errorReply(404, QStringLiteral("No commit found for the ref %1").arg(ref));
  // A file comes with its bytes in one look-up; directories and the rest through ls-tree.
  std::optional<GitTreeNode> node;
  QByteArray bytes;
  // The root has no path to look up and goes straight to `entryAt`. A directory, a submodule or a
  // missing path ends up there too.
  if (const auto found = path.isEmpty() ? std::nullopt : repo.object(commit + QLatin1Char(':') + path);
      found && found->type == QLatin1String("blob")) {
    node = GitTreeNode{QStringLiteral("100644"), found->type, found->sha, path, found->bytes.size()};
    bytes = found->bytes;
  } else {
    node = repo.entryAt(commit, path);
  }
  if (!node) return notFound();
  // The tag is the object's own id, not the commit's, so commits that leave this file or directory
  // alone still allow a 304.
  const QByteArray etag = etagOf(node->sha);
  if (etagMatches(request, etag)) return notModified(etag);
  const auto item = [&](const GitTreeNode &n, const QString &itemPath) {
    QJsonObject o{{QStringLiteral("name"), lastComponent(itemPath)},
                  {QStringLiteral("path"), itemPath},
                  {QStringLiteral("sha"), n.sha},
                  {QStringLiteral("size"), double(std::max<qint64>(n.size, 0))},
                  {QStringLiteral("type"), contentsType(n)},
                  {QStringLiteral("url"), repoUrl(request) + QStringLiteral("/contents/") + itemPath + QStringLiteral("?ref=") + ref}};
    if (n.type == QLatin1String("blob")) o.insert(QStringLiteral("git_url"), repoUrl(request) + QStringLiteral("/git/blobs/") + n.sha);
    if (n.type == QLatin1String("tree")) o.insert(QStringLiteral("git_url"), repoUrl(request) + QStringLiteral("/git/trees/") + n.sha);
    return o;
  };
  if (node->type == QLatin1String("tree")) {
    QJsonArray items;
    // The child paths are relative to the listed directory, so its path is put in front: "a.md" in
    // "docs" becomes "docs/a.md". At the root there is nothing to add, not even a slash.
    for (const GitTreeNode &child : repo.listTree(node->sha, false))
      items.append(item(child, path.isEmpty() ? child.path : path + QLatin1Char('/') + child.path));
    return jsonReply(200, QJsonDocument(items), etag);
  }
  QJsonObject o = item(*node, path);
  if (node->type == QLatin1String("blob")) {
    // Large files come without their bytes; the blob API has them.
    const bool tooLarge = node->size > limits.contentsSizeLimit;
    o.insert(QStringLiteral("encoding"), tooLarge ? QStringLiteral("none") : QStringLiteral("base64"));
    // `bytes` is empty when the node came from `entryAt` or when the file itself is empty; reading
    // the blob covers both.
    o.insert(QStringLiteral("content"), tooLarge ? QString() : wrappedBase64(bytes.isEmpty() ? repo.readBlob(node->sha) : bytes));
  }
  return jsonReply(200, QJsonDocument(o), etag);
}

// Sends a blob of whatever size, so this is the way to get a file that `getContents` leaves
// without its bytes.
CodeHostReply CodeHostRoutes::getBlob(GitRepository &repo, const CodeHostRequest &request, const QString &sha) {
  if (repo.isEmpty()) return emptyRepository();
  if (repo.objectType(sha) != QLatin1String("blob")) return notFound();
  const QByteArray etag = etagOf(sha);
  // Tested before the blob is read, so a 304 does not cost the read.
  if (etagMatches(request, etag)) return notModified(etag);
  const QByteArray bytes = repo.readBlob(sha);
  // A client that accepts the raw type gets the bytes themselves, with no JSON or Base64 around
  // them.
  if (request.header("Accept").contains("application/vnd.github.raw")) {
    CodeHostReply r;
    r.status = 200;
    r.body = bytes;
    r.headers = {{"Content-Type", "application/vnd.github.raw"}, {"ETag", etag}};
    return r;
  }
  return jsonReply(200,
                   QJsonDocument(QJsonObject{{QStringLiteral("sha"), sha},
                                             {QStringLiteral("size"), double(bytes.size())},
                                             {QStringLiteral("url"), repoUrl(request) + QStringLiteral("/git/blobs/") + sha},
                                             {QStringLiteral("content"), wrappedBase64(bytes)},
                                             {QStringLiteral("encoding"), QStringLiteral("base64")}}),
                   etag);
}

// Describes a commit for `getCommit`, `postCommit` and both contents writes. Author and committer
// are the same fixed person, whatever the commit or the request says. A first commit has an empty
// `parents` array.
QJsonObject CodeHostRoutes::commitJson(GitRepository &repo, const CodeHostRequest &request, const QString &commit) {
  QJsonArray parents;
  for (const QString &p : repo.parents(commit))
    parents.append(QJsonObject{{QStringLiteral("sha"), p}, {QStringLiteral("url"), repoUrl(request) + QStringLiteral("/git/commits/") + p}});
  const QString tree = treeOfCommit(repo, commit);
  const QJsonObject person{{QStringLiteral("name"), QStringLiteral("Fake Code Host")},
                           {QStringLiteral("email"), QStringLiteral("fake@code-host.invalid")}};
  return QJsonObject{{QStringLiteral("sha"), commit},
                     {QStringLiteral("url"), repoUrl(request) + QStringLiteral("/git/commits/") + commit},
                     {QStringLiteral("message"), repo.commitMessage(commit)},
                     {QStringLiteral("author"), person},
                     {QStringLiteral("committer"), person},
                     {QStringLiteral("tree"), QJsonObject{{QStringLiteral("sha"), tree},
                                                          {QStringLiteral("url"), repoUrl(request) + QStringLiteral("/git/trees/") + tree}}},
                     {QStringLiteral("parents"), parents}};
}

namespace {

// One file written or removed on a branch in a commit of its own: what the
// contents API does. Empty when git refused.
QString commitOneFile(GitRepository &repo, const QString &branch, const QString &head, const QString &path,
                      const QString &mode, const QString &blob, const QString &message, QString *error) {
  // An empty `head` means that the branch has no commit yet: the tree is then built from this one
  // edit, and the commit has no parent.
  const QString baseTree = head.isEmpty() ? QString() : repo.treeOf(head);
  // An empty `blob` removes the path, which is how `deleteContents` uses this function.
  const QString tree = repo.writeTree(baseTree, {{path, mode, blob}}, error);
  if (tree.isEmpty()) return {};
  const QString commit = repo.writeCommit(tree, head.isEmpty() ? QStringList() : QStringList{head}, message, error);
  // The branch moves last, so a failure before this point leaves it as it was. `head` goes along
  // as the commit that the new one was built on.
  if (commit.isEmpty() || !repo.moveBranch(branch, commit, head)) return {};
  return commit;
}

}  // namespace

// Creates or replaces one file in a commit of its own. The checks come before the first write, so
// a request refused by them leaves no object behind.
CodeHostReply CodeHostRoutes::putContents(GitRepository &repo, const CodeHostRequest &request, const QString &path) {
  const auto doc = QJsonDocument::fromJson(request.request.body);
  if (!doc.isObject()) return errorReply(400, QStringLiteral("Problems parsing JSON"));
  const QJsonObject body = doc.object();
  if (!writablePath(path)) return errorReply(422, QStringLiteral("path contains a malformed path component"));
  if (!body.value(QStringLiteral("message")).isString()) return notSupplied("message");
  if (!body.value(QStringLiteral("content")).isString()) return notSupplied("content");
  // Decoding is strict: one foreign character fails it. That includes line feeds, so content in
  // the wrapped form that the read calls send must be joined into one line first.
  const auto decoded = QByteArray::fromBase64Encoding(body.value(QStringLiteral("content")).toString().toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return errorReply(422, QStringLiteral("content is not valid Base64"));
  const QString branch = branchOf(repo, body);
  const QString head = repo.head(branch);
  // The first file of an empty repository starts its branch.
  if (head.isEmpty() && !(repo.isEmpty() && branch == repo.branch()))
    return errorReply(404, QStringLiteral("Branch %1 not found").arg(branch));
  const QString sha = body.value(QStringLiteral("sha")).toString();

  std::optional<GitTreeNode> existing;
  if (!head.isEmpty()) {
    // A file cannot go where a directory is, nor under a file.
    QString prefix;
    // For "docs/a/b.md" this looks at "docs", "docs/a" and then the file. The first missing part
    // ends the search, since nothing can exist below it, and `existing` stays empty, which makes
    // the write a creation.
    for (const QString &segment : path.split(QLatin1Char('/'))) {
      prefix = prefix.isEmpty() ? segment : prefix + QLatin1Char('/') + segment;
      const auto found = repo.object(head + QLatin1Char(':') + prefix);
      if (!found) break;
      if (prefix == path) {
        if (found->type != QLatin1String("blob"))
          return errorReply(409, QStringLiteral("%1 is a directory, not a file").arg(path));
        existing = repo.entryAt(head, path);  // its mode too
      } else if (found->type != QLatin1String("tree")) {
        return errorReply(409, QStringLiteral("%1 is a file, so %2 cannot be written").arg(prefix, path));
      }
    }
  }
  // To replace a file, the caller must name the blob it means to replace; to create one, it must
  // name none. A stale id is refused, so a change made in between is not overwritten unseen.
  if (existing && sha.isEmpty()) return notSupplied("sha");
  if (!sha.isEmpty() && (!existing || existing->sha != sha))
    return errorReply(422, QStringLiteral("%1 does not match %2").arg(path, sha));

  const QString blob = repo.writeBlob(decoded.decoded);
  QString error;
  // A replaced file keeps its mode, so an executable stays executable; a new one becomes a plain
  // file.
  const QString commit = commitOneFile(repo, branch, head, path, existing ? existing->mode : QStringLiteral("100644"), blob,
                                       body.value(QStringLiteral("message")).toString(), &error);
  if (commit.isEmpty()) return errorReply(409, QStringLiteral("%1 could not be written: %2").arg(path, error));
  const QJsonObject content{{QStringLiteral("name"), lastComponent(path)},
                            {QStringLiteral("path"), path},
                            {QStringLiteral("sha"), blob},
                            {QStringLiteral("size"), double(decoded.decoded.size())},
                            {QStringLiteral("type"), QStringLiteral("file")},
                            {QStringLiteral("url"), repoUrl(request) + QStringLiteral("/contents/") + path + QStringLiteral("?ref=") + branch},
                            {QStringLiteral("git_url"), repoUrl(request) + QStringLiteral("/git/blobs/") + blob}};
  // 200 tells the client that a file was replaced, 201 that it was created.
  return jsonReply(existing ? 200 : 201, QJsonDocument(QJsonObject{{QStringLiteral("content"), content},
                                                                   {QStringLiteral("commit"), commitJson(repo, request, commit)}}));
}

// Removes one file in a commit of its own. The message and the id are needed in a JSON body,
// although the method is DELETE.
CodeHostReply CodeHostRoutes::deleteContents(GitRepository &repo, const CodeHostRequest &request, const QString &path) {
  const auto doc = QJsonDocument::fromJson(request.request.body);
  if (!doc.isObject()) return errorReply(400, QStringLiteral("Problems parsing JSON"));
  const QJsonObject body = doc.object();
  if (!body.value(QStringLiteral("message")).isString()) return notSupplied("message");
  const QString sha = body.value(QStringLiteral("sha")).toString();
  if (sha.isEmpty()) return notSupplied("sha");
  const QString branch = branchOf(repo, body);
  const QString head = repo.head(branch);
  if (head.isEmpty()) return errorReply(404, QStringLiteral("Branch %1 not found").arg(branch));
  // A malformed path is treated as a file that does not exist and gets the 404, where
  // `putContents` answers 422.
  const auto existing = writablePath(path) ? repo.entryAt(head, path) : std::nullopt;
  if (!existing) return notFound();
  if (existing->type != QLatin1String("blob")) return errorReply(422, QStringLiteral("%1 is a directory, not a file").arg(path));
  // A stale id gives 409 here, while `putContents` answers the same mismatch with 422.
  if (existing->sha != sha) return errorReply(409, QStringLiteral("%1 does not match %2").arg(path, sha));
  QString error;
  // The empty blob id asks for the path's removal; the mode is passed along with it.
  const QString commit = commitOneFile(repo, branch, head, path, existing->mode, QString(),
                                       body.value(QStringLiteral("message")).toString(), &error);
  if (commit.isEmpty()) return errorReply(409, QStringLiteral("%1 could not be deleted: %2").arg(path, error));
  return jsonReply(200, QJsonDocument(QJsonObject{{QStringLiteral("content"), QJsonValue::Null},
                                                  {QStringLiteral("commit"), commitJson(repo, request, commit)}}));
}

// Sends no ETag, so a client gets the branch's present head in full each time it asks.
CodeHostReply CodeHostRoutes::getRef(GitRepository &repo, const CodeHostRequest &request, const QString &branch) {
  if (repo.isEmpty()) return emptyRepository();
  const QString head = repo.head(branch);
  if (head.isEmpty()) return notFound();
  return jsonReply(200, QJsonDocument(QJsonObject{
                            {QStringLiteral("ref"), QStringLiteral("refs/heads/") + branch},
                            {QStringLiteral("url"), repoUrl(request) + QStringLiteral("/git/refs/heads/") + branch},
                            {QStringLiteral("object"), QJsonObject{{QStringLiteral("sha"), head},
                                                                   {QStringLiteral("type"), QStringLiteral("commit")},
                                                                   {QStringLiteral("url"), repoUrl(request) + QStringLiteral("/git/commits/") + head}}}}));
}

CodeHostReply CodeHostRoutes::getCommit(GitRepository &repo, const CodeHostRequest &request, const QString &sha) {
  if (repo.isEmpty()) return emptyRepository();
  if (repo.objectType(sha) != QLatin1String("commit")) return notFound();
  // A commit cannot change under its id, so the id alone serves as the tag.
  const QByteArray etag = etagOf(sha);
  if (etagMatches(request, etag)) return notModified(etag);
  return jsonReply(200, QJsonDocument(commitJson(repo, request, sha)), etag);
}

// First of the three steps of a larger write. It stores a tree and moves no branch, so the result
// stays out of sight until a commit and a ref point to it.
CodeHostReply CodeHostRoutes::postTree(GitRepository &repo, const CodeHostRequest &request) {
  if (repo.isEmpty()) return emptyRepository();
  const auto doc = QJsonDocument::fromJson(request.request.body);
  if (!doc.isObject()) return errorReply(400, QStringLiteral("Problems parsing JSON"));
  const QJsonObject body = doc.object();
  if (!body.value(QStringLiteral("tree")).isArray()) return notSupplied("tree");
  QString base;
  // Without a base, or with null, the tree consists of the edits alone. With one, the edits are
  // laid over it. A commit's id is accepted and stands for its tree.
  if (body.contains(QStringLiteral("base_tree")) && !body.value(QStringLiteral("base_tree")).isNull()) {
    const QString given = body.value(QStringLiteral("base_tree")).toString();
    const QString type = repo.objectType(given);
    base = type == QLatin1String("tree") ? given : type == QLatin1String("commit") ? treeOfCommit(repo, given) : QString();
    if (base.isEmpty()) return errorReply(422, QStringLiteral("Invalid tree info: base_tree %1 is not a tree").arg(given));
  }
  QList<GitRepository::TreeEdit> edits;
  // Entries are checked one by one, and inline content is stored on the way. If a later entry is
  // refused, the earlier blobs remain, but no tree refers to them.
  for (const QJsonValue &value : body.value(QStringLiteral("tree")).toArray()) {
    const QJsonObject entry = value.toObject();
    const QString path = entry.value(QStringLiteral("path")).toString();
    const QString mode = entry.value(QStringLiteral("mode")).toString();
    const QString type = entry.value(QStringLiteral("type")).toString();
    if (!writablePath(path)) return errorReply(422, QStringLiteral("tree.path contains a malformed path component"));
    // Files only: the client writes, reuses and removes blobs.
    if (type != QLatin1String("blob") ||
        !(mode == QLatin1String("100644") || mode == QLatin1String("100755") || mode == QLatin1String("120000")))
      return errorReply(422, QStringLiteral("Invalid tree info: %1 must be a blob with a file mode").arg(path));
    const bool hasContent = entry.contains(QStringLiteral("content"));
    const bool hasSha = entry.contains(QStringLiteral("sha"));
    // Exactly one of the two must be there. The test is for the key, not the value, so a null
    // `sha` counts as given and reaches the removal below.
    if (hasContent == hasSha) return errorReply(422, QStringLiteral("Invalid tree info: %1 needs either content or sha").arg(path));
    if (hasContent) {
      if (!entry.value(QStringLiteral("content")).isString())
        return errorReply(422, QStringLiteral("Invalid tree info: %1 content must be text").arg(path));
      // Inline content is stored as UTF-8 text. Other bytes have to exist as a blob already and be
      // named by `sha`.
      edits.append({path, mode, repo.writeBlob(entry.value(QStringLiteral("content")).toString().toUtf8())});
    } else if (entry.value(QStringLiteral("sha")).isNull()) {
      // An empty id marks the path for removal, as in `commitOneFile`.
      edits.append({path, mode, QString()});
    } else {
      const QString sha = entry.value(QStringLiteral("sha")).toString();
      if (repo.objectType(sha) != QLatin1String("blob"))
        return errorReply(422, QStringLiteral("tree.sha %1 is not a valid blob").arg(sha));
      edits.append({path, mode, sha});
    }
  }
  QString error;
  const QString tree = repo.writeTree(base, edits, &error);
  if (tree.isEmpty()) return errorReply(422, QStringLiteral("Invalid tree info: %1").arg(error));
  QJsonArray entries;
  // Lists the top level of the new tree, not the edits: an edit to "docs/a.md" shows up as the
  // entry "docs" with its new id. The entry limit is not applied, so `truncated` is false.
  for (const GitTreeNode &node : repo.listTree(tree, false))
    entries.append(QJsonObject{{QStringLiteral("path"), node.path},
                               {QStringLiteral("mode"), node.mode},
                               {QStringLiteral("type"), node.type},
                               {QStringLiteral("sha"), node.sha}});
  return jsonReply(201, QJsonDocument(QJsonObject{{QStringLiteral("sha"), tree},
                                                  {QStringLiteral("url"), repoUrl(request) + QStringLiteral("/git/trees/") + tree},
                                                  {QStringLiteral("tree"), entries},
                                                  {QStringLiteral("truncated"), false}}));
}

// Second step of a larger write: it wraps an existing tree in a commit. The branch stays where it
// is until `patchRef` moves it.
CodeHostReply CodeHostRoutes::postCommit(GitRepository &repo, const CodeHostRequest &request) {
  if (repo.isEmpty()) return emptyRepository();
  const auto doc = QJsonDocument::fromJson(request.request.body);
  if (!doc.isObject()) return errorReply(400, QStringLiteral("Problems parsing JSON"));
  const QJsonObject body = doc.object();
  if (!body.value(QStringLiteral("message")).isString()) return notSupplied("message");
  if (!body.value(QStringLiteral("tree")).isString()) return notSupplied("tree");
  const QString tree = body.value(QStringLiteral("tree")).toString();
  if (repo.objectType(tree) != QLatin1String("tree")) return errorReply(422, QStringLiteral("Tree SHA does not exist"));
  QStringList parents;
  // A missing `parents` reads as an empty array and makes a commit without history. The parents
  // keep the order in which the client gave them.
  for (const QJsonValue &p : body.value(QStringLiteral("parents")).toArray()) {
    if (repo.objectType(p.toString()) != QLatin1String("commit"))
      return errorReply(422, QStringLiteral("Parent SHA does not exist or is not a commit object"));
    parents.append(p.toString());
  }
  QString error;
  const QString commit = repo.writeCommit(tree, parents, body.value(QStringLiteral("message")).toString(), &error);
  if (commit.isEmpty()) return errorReply(422, QStringLiteral("Commit could not be created: %1").arg(error));
  return jsonReply(201, QJsonDocument(commitJson(repo, request, commit)));
}

// Last step of a larger write: it points an existing branch at a commit. It does not create
// branches; an unknown one gets a 422, where `getRef` answers 404.
CodeHostReply CodeHostRoutes::patchRef(GitRepository &repo, const CodeHostRequest &request, const QString &branch) {
  if (repo.isEmpty()) return emptyRepository();
  const auto doc = QJsonDocument::fromJson(request.request.body);
  if (!doc.isObject()) return errorReply(400, QStringLiteral("Problems parsing JSON"));
  const QJsonObject body = doc.object();
  if (!body.value(QStringLiteral("sha")).isString()) return notSupplied("sha");
  const QString sha = body.value(QStringLiteral("sha")).toString();
  const QString current = repo.head(branch);
  if (current.isEmpty()) return errorReply(422, QStringLiteral("Reference does not exist"));
  if (repo.objectType(sha) != QLatin1String("commit")) return errorReply(422, QStringLiteral("Object does not exist"));
  const bool force = body.value(QStringLiteral("force")).toBool(false);
  // Without `force`, the present head must be an ancestor of the new commit. In a history A, B, C
  // with the branch at B, moving to C passes and moving to A is refused, as that would drop B from
  // the branch.
  if (!force && !repo.isAncestor(current, sha)) return errorReply(422, QStringLiteral("Update is not a fast forward"));
  // `current` is passed even with `force`, so the move is tied to the head that was read above.
  if (!repo.moveBranch(branch, sha, current)) return errorReply(422, QStringLiteral("Reference cannot be updated"));
  return jsonReply(200, QJsonDocument(QJsonObject{
                            {QStringLiteral("ref"), QStringLiteral("refs/heads/") + branch},
                            {QStringLiteral("url"), repoUrl(request) + QStringLiteral("/git/refs/heads/") + branch},
                            {QStringLiteral("object"), QJsonObject{{QStringLiteral("sha"), sha},
                                                                   {QStringLiteral("type"), QStringLiteral("commit")},
                                                                   {QStringLiteral("url"), repoUrl(request) + QStringLiteral("/git/commits/") + sha}}}}));
}

}  // namespace fake
