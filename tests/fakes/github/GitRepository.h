// A bare Git repository on disk, driven by the system's `git` program, so the
// blob, tree and commit ids the fake code host hands out are the real ones.
// Every call runs git to completion (no shell, an argument vector); a git that
// fails is a broken fixture and aborts the call with a message on stderr.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QProcess;

namespace fake {

// One change of a commit: new bytes for a path, or none to delete it.
struct FileChange {
  QString path;
  std::optional<QByteArray> bytes;
};
using FileChanges = QList<FileChange>;

// One node of a recursive tree listing, as `git ls-tree -r -t -l` prints it.
struct GitTreeNode {
  QString mode;  // "100644", "040000", …
  QString type;  // "blob", "tree", "commit"
  QString sha;
  QString path;
  qint64 size = -1;  // blobs only
};

class GitRepository {
 public:
  // Creates a bare repository at `dir` (made when missing) whose default
  // branch is `branch`; the branch exists once the first commit lands.
  GitRepository(QString dir, QString branch);
  ~GitRepository();
  GitRepository(const GitRepository &) = delete;
  GitRepository &operator=(const GitRepository &) = delete;

  QString dir() const { return dir_; }
  QString branch() const { return branch_; }

  // Runs `git <args>` in the repository; stdout, or nullopt when git failed
  // (its stderr goes to `error` when given).
  std::optional<QByteArray> git(const QStringList &args, const QByteArray &input = {}, QString *error = nullptr) const;

  // --- reading ---
  // The commit a branch points at; empty when the branch has no commit yet.
  QString head(const QString &branch = {}) const;
  bool isEmpty() const { return head().isEmpty(); }
  // Resolves a branch name or an object id to a commit id; empty when neither.
  QString resolveCommit(const QString &refOrSha) const;
  QString treeOf(const QString &commit) const;  // the commit's root tree id
  QString objectType(const QString &sha) const;  // "blob", "tree", "commit", or empty
  // An object by name ("<sha>" or "<commit>:<path>"): its id, type and bytes,
  // through one long-running `git cat-file --batch`, so reads start no process.
  struct Object {
    QString sha;
    QString type;
    QByteArray bytes;
  };
  std::optional<Object> object(const QString &name) const;
  // The object at `path` in the commit's tree: its id and type ("" at the root
  // gives the root tree); nullopt when the path does not exist.
  std::optional<GitTreeNode> entryAt(const QString &commit, const QString &path) const;
  QList<GitTreeNode> listTree(const QString &treeish, bool recursive) const;  // recursive includes subtrees
  QByteArray readBlob(const QString &sha) const;
  // The file at `path` on a branch (default: the repository's); nullopt when absent.
  std::optional<QByteArray> readFile(const QString &path, const QString &branch = {}) const;
  QString blobSha(const QString &path, const QString &branch = {}) const;  // empty when absent
  QStringList parents(const QString &commit) const;
  QString commitMessage(const QString &commit) const;
  // True when `ancestor` is `descendant` or one of its ancestors.
  bool isAncestor(const QString &ancestor, const QString &descendant) const;
  // The id git gives these bytes as a blob ("blob <size>\0<bytes>", SHA-1), without storing them.
  static QString hashBlob(const QByteArray &bytes);

  // A working copy of the branch at `folder` (made when missing), as a
  // developer's checkout of the repository would be; false when git refused.
  bool cloneTo(const QString &folder, const QString &branch = {}) const;

  // --- writing ---
  // Commits the changes on top of the branch (default: the repository's) and
  // moves the branch: what a coding agent pushing meanwhile does. Returns the
  // new commit id. `repo.commit({{"a.json", bytes}, {"old.json", std::nullopt}})`.
  QString commit(const FileChanges &changes, const QString &message = QStringLiteral("Commit from elsewhere"),
                 const QString &branch = {});
  // Commits every file under `folder` (paths relative to it, ".git" left out),
  // replacing the branch's tree. Returns the new commit id, empty when the folder is unreadable.
  QString seedFromFolder(const QString &folder, const QString &message = QStringLiteral("Seed"), const QString &branch = {});
  QString writeBlob(const QByteArray &bytes);  // stores a blob, returns its id
  // A new tree: `base` (a tree id, or empty) with the paths set to existing
  // blob ids (mode "100644" or "100755") or removed (an empty sha). Empty when git refused.
  struct TreeEdit {
    QString path;
    QString mode = QStringLiteral("100644");
    QString sha;  // empty: remove the path
  };
  QString writeTree(const QString &base, const QList<TreeEdit> &edits, QString *error = nullptr);
  // A new commit object (no branch moves); empty when git refused.
  QString writeCommit(const QString &tree, const QStringList &parents, const QString &message, QString *error = nullptr);
  // Moves the branch from `expectedOld` (empty: it must not exist yet) to `sha`
  // atomically; false when the branch was elsewhere.
  bool moveBranch(const QString &branch, const QString &sha, const QString &expectedOld);

 private:
  QString branchOrDefault(const QString &branch) const { return branch.isEmpty() ? branch_ : branch; }

  QString dir_;
  QString branch_;
  mutable std::unique_ptr<QProcess> batch_;
};

}  // namespace fake
