/*
 * Reads and writes one bare Git repository by running the `git` command. Single objects come from
 * a long-lived `cat-file --batch` process that `object` starts on first use and replaces when it
 * breaks; other git commands run as a short process each. Branch names turn into commit ids in
 * `head`, and the lookups by path build on that id. Writing has two routes: `commit` and
 * `seedFromFolder` send files, commit and branch update in one fast-import run, while `writeBlob`,
 * `writeTree` and `writeCommit` only add objects, which no branch shows until `moveBranch` points
 * at them. Failures come back as an empty value, false or nullopt.
 */
#include "GitRepository.h"

#include "platform/core/Date.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>

namespace fake {

namespace {

// Git's null object id. `writeTree` pairs it with mode 0 to remove a path, and `moveBranch` passes
// it as the old value to say that the branch must not exist yet.
const QString kZeroSha = QStringLiteral("0000000000000000000000000000000000000000");

// Full lower-case ids only: an abbreviated or upper-case id is refused here, and `resolveCommit`
// then takes it for a branch name.
bool isSha(const QString &s) {
  static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{40}$"));
  return hex.match(s).hasMatch();
}

// A branch name git accepts under refs/heads/, checked before it names a file.
bool validBranchName(const QString &name) {
  // `head` appends the name to "<dir>/refs/heads/", so ".." must not get through: it could lead
  // out of that folder.
  if (name.isEmpty() || name.endsWith(QLatin1Char('/')) || name.endsWith(QLatin1String(".lock")) ||
      name.contains(QLatin1String("..")) || name.contains(QLatin1String("@{")))
    return false;
  for (const QChar c : name)
    if (c.unicode() < 0x20 || c.unicode() == 0x7f || QStringLiteral(" ~^:?*[\\").contains(c)) return false;
  // Splitting also finds empty segments: "feature//x" gives "feature", "", "x" and is refused, as
  // is a leading slash.
  for (const QString &segment : name.split(QLatin1Char('/')))
    if (segment.isEmpty() || segment.startsWith(QLatin1Char('.'))) return false;
  return true;
}

// The environment every git run gets: no user or system configuration, a fixed
// identity, and the dates of platform::Clock, so tests with a fixed clock get
// the same commit ids every run.
QProcessEnvironment gitEnvironment() {
  // Starts from the system environment because git must still be found on PATH. The variables
  // removed next would override or redirect the repository, index or object store, for instance
  // when the tests are themselves run from a Git hook.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char *name : {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE", "GIT_OBJECT_DIRECTORY",
                           "GIT_ALTERNATE_OBJECT_DIRECTORIES", "GIT_NAMESPACE"})
    env.remove(QString::fromLatin1(name));
  env.insert(QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1"));
  env.insert(QStringLiteral("GIT_CONFIG_GLOBAL"), QStringLiteral("/dev/null"));
  // With no terminal prompt git fails at once where it would otherwise wait for an answer, which
  // matters because `runGit` waits without a time limit.
  env.insert(QStringLiteral("GIT_TERMINAL_PROMPT"), QStringLiteral("0"));
  env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
  // Whole seconds since 1970 and a fixed UTC offset, for example "1700000000 +0000"; the fraction
  // is cut off. Read anew on each call, so a commit gets the clock's time at its own run.
  const QString date = QStringLiteral("%1 +0000").arg(qint64(platform::Clock::now().timeIntervalSince1970()));
  for (const char *who : {"AUTHOR", "COMMITTER"}) {
    env.insert(QStringLiteral("GIT_%1_NAME").arg(QLatin1String(who)), QStringLiteral("Fake Code Host"));
    env.insert(QStringLiteral("GIT_%1_EMAIL").arg(QLatin1String(who)), QStringLiteral("fake@code-host.invalid"));
    env.insert(QStringLiteral("GIT_%1_DATE").arg(QLatin1String(who)), date);
  }
  return env;
}

struct GitRun {
  // Stays -1 when git could not be started, and is set to -1 when it crashed, so testing for
  // non-zero covers these cases too.
  int exitCode = -1;
  QByteArray out;
  QByteArray err;
};

// Runs git once and blocks the calling thread until it ends. Output and error text are gathered
// separately and returned as raw bytes, since file contents may pass through them.
GitRun runGit(const QStringList &args, const QByteArray &input, const QProcessEnvironment &env) {
  QProcess process;
  process.setProcessEnvironment(env);
  process.setProgram(QStringLiteral("git"));
  process.setArguments(args);
  process.start();
  GitRun run;
  if (!process.waitForStarted()) {
    run.err = "git cannot be started: " + process.errorString().toUtf8();
    return run;
  }
  if (!input.isEmpty()) process.write(input);
  // Commands that read standard input, such as fast-import or `hash-object --stdin`, go on until
  // end of file; without this the unlimited wait below would never return. Bytes still queued are
  // written before the channel closes.
  process.closeWriteChannel();
  process.waitForFinished(-1);
  run.out = process.readAllStandardOutput();
  run.err = process.readAllStandardError();
  run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  return run;
}

// A path as fast-import reads it: C-quoted, so spaces and quotes pass.
QByteArray quotedPath(const QString &path) {
  QByteArray out = "\"";
  for (const char c : path.toUtf8()) {
    // A path a"b becomes "a\"b" with the outer quotes. A line feed has to be spelled as backslash
    // and n, because a real one would end the fast-import command.
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + '"';
}

// The byte count comes first, so the content may hold line feeds or text that looks like a
// command: "hi" becomes "data 2", a line feed, "hi" and a closing line feed that is not counted.
QByteArray dataBlock(const QByteArray &bytes) { return "data " + QByteArray::number(bytes.size()) + '\n' + bytes + '\n'; }

QString trimmed(const QByteArray &out) { return QString::fromUtf8(out).trimmed(); }

}  // namespace

GitRepository::GitRepository(QString dir, QString branch) : dir_(std::move(dir)), branch_(std::move(branch)) {
  QDir().mkpath(dir_);
  // A folder with a HEAD file is taken as an existing repository and keeps its commits; `branch`
  // then does not change the HEAD stored there. A failed init is only printed, so it shows up
  // later as failing reads and writes.
  if (!QFileInfo::exists(dir_ + QStringLiteral("/HEAD"))) {
    const GitRun run = runGit({QStringLiteral("init"), QStringLiteral("--quiet"), QStringLiteral("--bare"),
                               QStringLiteral("--initial-branch=") + branch_, dir_},
                              {}, gitEnvironment());
    if (run.exitCode != 0) fprintf(stderr, "fake code host: git init %s failed: %s\n", qPrintable(dir_), run.err.constData());
  }
}

GitRepository::~GitRepository() {
  if (batch_) {
    // End of input is what makes `cat-file --batch` exit by itself; the kill is for a process that
    // has not done so after five seconds.
    batch_->closeWriteChannel();
    if (!batch_->waitForFinished(5000)) batch_->kill();
  }
}

std::optional<GitRepository::Object> GitRepository::object(const QString &name) const {
  // The batch protocol takes one name per line, so a line feed inside a name would ask two
  // questions and leave the second answer to be read as the reply to a later call.
  if (name.isEmpty() || name.contains(QLatin1Char('\n'))) return std::nullopt;
  // The process is kept between calls to spare a start for each object. It is started again after
  // `broken` dropped it or when it ended on its own.
  if (!batch_ || batch_->state() != QProcess::Running) {
    batch_ = std::make_unique<QProcess>();
    batch_->setProcessEnvironment(gitEnvironment());
    batch_->start(QStringLiteral("git"), {QStringLiteral("--git-dir=") + dir_, QStringLiteral("cat-file"), QStringLiteral("--batch")});
    if (!batch_->waitForStarted()) return std::nullopt;
  }
  QProcess &p = *batch_;
  // A reply not read to its end would answer the next question: start afresh.
  const auto broken = [this] {
    batch_->kill();
    batch_->waitForFinished();
    batch_.reset();
    return std::nullopt;
  };
  p.write(name.toUtf8() + '\n');
  // "<sha> <type> <size>\n<bytes>\n", or "<name> missing\n".
  while (!p.canReadLine())
    if (!p.waitForReadyRead(30000)) return broken();
  const QList<QByteArray> fields = p.readLine().trimmed().split(' ');
  // The "missing" reply for an id has two fields and no bytes after it, so nothing is left unread
  // and the process can be used again.
  if (fields.size() != 3) return std::nullopt;
  const qint64 size = fields[2].toLongLong();
  QByteArray bytes;
  // Reads the object and the line feed git adds after it: for a blob of 5 bytes the loop ends at 6
  // and the chop leaves 5. An empty object still needs that one byte read, or it would stand
  // before the next reply.
  while (bytes.size() < size + 1) {
    if (p.bytesAvailable() == 0 && !p.waitForReadyRead(30000)) return broken();
    bytes += p.read(size + 1 - bytes.size());
  }
  bytes.chop(1);
  return Object{QString::fromLatin1(fields[0]), QString::fromLatin1(fields[1]), bytes};
}

// Returns the output only when git exits with 0; `error`, if given, is written on failure alone
// and otherwise keeps what it held.
std::optional<QByteArray> GitRepository::git(const QStringList &args, const QByteArray &input, QString *error) const {
  const GitRun run = runGit(QStringList{QStringLiteral("--git-dir=") + dir_} + args, input, gitEnvironment());
  if (run.exitCode != 0) {
    if (error) *error = QString::fromUtf8(run.err).trimmed();
    return std::nullopt;
  }
  return run.out;
}

QString GitRepository::head(const QString &branch) const {
  const QString name = branchOrDefault(branch);
  if (!validBranchName(name)) return {};
  // The loose ref file: no process for the question every request asks.
  QFile loose(dir_ + QStringLiteral("/refs/heads/") + name);
  if (loose.open(QIODevice::ReadOnly)) {
    const QString sha = trimmed(loose.readAll());
    if (isSha(sha)) return sha;
  }
  // Git may keep a ref in its packed-refs file with no loose file, so git itself decides when the
  // quick read finds no id. An unknown branch, or one without commits, ends as an empty string.
  const auto out = git({QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"),
                        QStringLiteral("refs/heads/%1^{commit}").arg(name)});
  return out ? trimmed(*out) : QString();
}

QString GitRepository::resolveCommit(const QString &refOrSha) const {
  // Forty hex digits are taken as an id, never as a branch name. The id of a tree or blob, or one
  // that is not in the repository, gives an empty string.
  if (!isSha(refOrSha)) return head(refOrSha);
  return objectType(refOrSha) == QLatin1String("commit") ? refOrSha : QString();
}

namespace {

// The header lines and message of a commit object.
struct CommitText {
  // Empty in a parsed commit only if no "tree " line was found in the header.
  QString tree;
  QStringList parents;
  QString message;
};

std::optional<CommitText> parseCommit(const std::optional<GitRepository::Object> &object) {
  if (!object || object->type != QLatin1String("commit")) return std::nullopt;
  CommitText c;
  // The first blank line ends the header. Only lines before it are searched, so a message line
  // beginning with "parent " does not count as a parent.
  const qsizetype blank = object->bytes.indexOf("\n\n");
  for (const QByteArray &line : object->bytes.left(blank < 0 ? object->bytes.size() : blank).split('\n')) {
    if (line.startsWith("tree ")) c.tree = QString::fromLatin1(line.mid(5));
    if (line.startsWith("parent ")) c.parents.append(QString::fromLatin1(line.mid(7)));
  }
  if (blank >= 0) c.message = QString::fromUtf8(object->bytes.mid(blank + 2));
  return c;
}

}  // namespace

QString GitRepository::treeOf(const QString &commit) const {
  if (!isSha(commit)) return {};
  const auto c = parseCommit(object(commit));
  return c ? c->tree : QString();
}

QString GitRepository::objectType(const QString &sha) const {
  if (!isSha(sha)) return {};
  const auto found = object(sha);
  return found ? found->type : QString();
}

namespace {

// "<mode> SP <type> SP <sha> SP+ <size>\t<path>" records of `ls-tree -z -l`.
QList<GitTreeNode> parseLsTree(const QByteArray &out) {
  // For "100644 blob <40 digits>      12<tab>README" the spaces are at s1 = 6, s2 = 11 and s3 =
  // 52, which gives the mode, 4 characters of type and 40 of id. The size is padded on the left,
  // hence the trim. The path is all that follows the first tab, so it may contain spaces and tabs
  // itself.
  QList<GitTreeNode> nodes;
  qsizetype at = 0;
  while (at < out.size()) {
    qsizetype end = out.indexOf('\0', at);
    if (end < 0) end = out.size();
    const QByteArrayView record(out.constData() + at, end - at);
    at = end + 1;
    const qsizetype tab = record.indexOf('\t');
    const qsizetype s1 = record.indexOf(' ');
    const qsizetype s2 = s1 < 0 ? -1 : record.indexOf(' ', s1 + 1);
    const qsizetype s3 = s2 < 0 ? -1 : record.indexOf(' ', s2 + 1);
    if (tab < 0 || s3 < 0 || s3 > tab) continue;
    GitTreeNode node;
    node.mode = QString::fromLatin1(record.first(s1));
    node.type = QString::fromLatin1(record.sliced(s1 + 1, s2 - s1 - 1));
    node.sha = QString::fromLatin1(record.sliced(s2 + 1, s3 - s2 - 1));
    bool ok = false;
    const qint64 size = record.sliced(s3 + 1, tab - s3 - 1).trimmed().toLongLong(&ok);
    // Git prints "-" as the size of a tree, which does not parse and becomes -1.
    node.size = ok ? size : -1;
    node.path = QString::fromUtf8(record.sliced(tab + 1));
    nodes.append(node);
  }
  return nodes;
}

}  // namespace

std::optional<GitTreeNode> GitRepository::entryAt(const QString &commit, const QString &path) const {
  // The root has no entry in any tree, so one is built from the commit's tree id, with an empty
  // path and no size.
  if (path.isEmpty()) {
    const QString tree = treeOf(commit);
    if (tree.isEmpty()) return std::nullopt;
    return GitTreeNode{QStringLiteral("040000"), QStringLiteral("tree"), tree, QString(), -1};
  }
  if (!isSha(commit)) return std::nullopt;
  const auto out = git({QStringLiteral("ls-tree"), QStringLiteral("-z"), QStringLiteral("-l"),
                        QStringLiteral("--full-tree"), commit, QStringLiteral("--"), path});
  if (!out) return std::nullopt;
  // Only an exact path counts: "docs/" makes ls-tree list what is inside the folder, and none of
  // those entries equals the path asked for.
  for (const GitTreeNode &node : parseLsTree(*out))
    if (node.path == path) return node;
  return std::nullopt;
}

QList<GitTreeNode> GitRepository::listTree(const QString &treeish, bool recursive) const {
  QStringList args{QStringLiteral("ls-tree"), QStringLiteral("-z"), QStringLiteral("-l")};
  // `-r` alone lists only what lies inside the folders; `-t` adds the folders' own entries.
  if (recursive) args << QStringLiteral("-r") << QStringLiteral("-t");
  args << treeish;
  const auto out = git(args);
  // A failed run and an empty tree both give an empty list; a caller that must tell them apart has
  // to check the id first.
  return out ? parseLsTree(*out) : QList<GitTreeNode>();
}

QByteArray GitRepository::readBlob(const QString &sha) const {
  if (!isSha(sha)) return {};
  const auto found = object(sha);
  // Empty bytes mean either an empty blob or no blob of that id. `readFile` separates the two by
  // looking up the id first, returning nullopt only when the path is no file.
  return found && found->type == QLatin1String("blob") ? found->bytes : QByteArray();
}

std::optional<QByteArray> GitRepository::readFile(const QString &path, const QString &branch) const {
  const QString sha = blobSha(path, branch);
  if (sha.isEmpty()) return std::nullopt;
  return readBlob(sha);
}

QString GitRepository::blobSha(const QString &path, const QString &branch) const {
  const QString commit = head(branch);
  if (commit.isEmpty() || path.isEmpty()) return {};
  const auto node = entryAt(commit, path);
  return node && node->type == QLatin1String("blob") ? node->sha : QString();
}

QStringList GitRepository::parents(const QString &commit) const {
  if (!isSha(commit)) return {};
  const auto c = parseCommit(object(commit));
  return c ? c->parents : QStringList();
}

QString GitRepository::commitMessage(const QString &commit) const {
  if (!isSha(commit)) return {};
  const auto c = parseCommit(object(commit));
  return c ? c->message : QString();
}

bool GitRepository::isAncestor(const QString &ancestor, const QString &descendant) const {
  if (!isSha(ancestor) || !isSha(descendant)) return false;
  // Exit code 0 means yes; "no" and an error are both non-zero and give false. A commit counts as
  // its own ancestor.
  return git({QStringLiteral("merge-base"), QStringLiteral("--is-ancestor"), ancestor, descendant}).has_value();
}

bool GitRepository::cloneTo(const QString &folder, const QString &branch) const {
  const GitRun run = runGit({QStringLiteral("clone"), QStringLiteral("--quiet"), QStringLiteral("--branch"), branchOrDefault(branch),
                             dir_, folder},
                            {}, gitEnvironment());
  if (run.exitCode != 0) fprintf(stderr, "fake code host: clone to %s failed: %s\n", qPrintable(folder), run.err.constData());
  return run.exitCode == 0;
}

QString GitRepository::hashBlob(const QByteArray &bytes) {
  QCryptographicHash hash(QCryptographicHash::Sha1);
  // Git hashes a header with the content: for "hi" the input is "blob 2", a zero byte, then "hi".
  // This gives the id `writeBlob` would return, without storing anything or running git.
  hash.addData("blob " + QByteArray::number(bytes.size()) + '\0');
  hash.addData(bytes);
  return QString::fromLatin1(hash.result().toHex());
}

namespace {

// One fast-import stream that commits `changes` on `branch` over `parent`
// (everything replaced first when `replaceAll`): one git run for any number of files.
QByteArray fastImportStream(const QString &branch, const QString &parent, const QString &message, const FileChanges &changes,
                            bool replaceAll) {
  QByteArray stream = "commit refs/heads/" + branch.toUtf8() + '\n';
  const qint64 when = qint64(platform::Clock::now().timeIntervalSince1970());
  stream += "committer Fake Code Host <fake@code-host.invalid> " + QByteArray::number(when) + " +0000\n";
  stream += dataBlock(message.toUtf8());
  // Without a parent the line is left out and the commit becomes the first of its history.
  if (!parent.isEmpty()) stream += "from " + parent.toLatin1() + '\n';
  // Empties the tree taken over from the parent, so files missing from `changes` disappear, while
  // the parent stays in the history.
  if (replaceAll) stream += "deleteall\n";
  for (const FileChange &change : changes) {
    if (change.bytes) {
      stream += "M 100644 inline " + quotedPath(change.path) + '\n';
      stream += dataBlock(*change.bytes);
    } else {
      stream += "D " + quotedPath(change.path) + '\n';
    }
  }
  return stream;
}

}  // namespace

// The new tip is read back through `head` after the import. An empty list of changes still makes a
// commit, with the tree of its parent.
QString GitRepository::commit(const FileChanges &changes, const QString &message, const QString &branch) {
  const QString name = branchOrDefault(branch);
  const QString parent = head(name);
  QString error;
  if (!git({QStringLiteral("fast-import"), QStringLiteral("--quiet")}, fastImportStream(name, parent, message, changes, false), &error)) {
    fprintf(stderr, "fake code host: commit on %s failed: %s\n", qPrintable(name), qPrintable(error));
    return {};
  }
  return head(name);
}

QString GitRepository::seedFromFolder(const QString &folder, const QString &message, const QString &branch) {
  const QDir root(folder);
  if (!root.exists()) return {};
  FileChanges changes;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = it.next();
    const QString path = root.relativeFilePath(file);
    // Leaves out the folder's own Git data, whether ".git" is a directory or a file; ".github/x"
    // does not match and is kept.
    if (path == QLatin1String(".git") || path.startsWith(QLatin1String(".git/"))) continue;
    QFile f(file);
    // One unreadable file gives up the whole seeding before git has run, so no partial commit
    // appears.
    if (!f.open(QIODevice::ReadOnly)) return {};
    changes.append({path, f.readAll()});
  }
  // Directory iteration has no fixed order; sorting makes the stream the same for the same files.
  std::sort(changes.begin(), changes.end(), [](const FileChange &a, const FileChange &b) { return a.path < b.path; });
  const QString name = branchOrDefault(branch);
  QString error;
  if (!git({QStringLiteral("fast-import"), QStringLiteral("--quiet")}, fastImportStream(name, head(name), message, changes, true), &error)) {
    fprintf(stderr, "fake code host: seeding from %s failed: %s\n", qPrintable(folder), qPrintable(error));
    return {};
  }
  return head(name);
}

QString GitRepository::writeBlob(const QByteArray &bytes) {
  const auto out = git({QStringLiteral("hash-object"), QStringLiteral("-w"), QStringLiteral("--stdin")}, bytes);
  return out ? trimmed(*out) : QString();
}

QString GitRepository::writeTree(const QString &base, const QList<TreeEdit> &edits, QString *error) {
  // A private index: read the base, apply the edits, write the tree.
  QTemporaryDir scratch(dir_ + QStringLiteral("/index-XXXXXX"));
  QProcessEnvironment env = gitEnvironment();
  env.insert(QStringLiteral("GIT_INDEX_FILE"), scratch.filePath(QStringLiteral("index")));
  const auto run = [&](const QStringList &args, const QByteArray &input) -> std::optional<QByteArray> {
    const GitRun r = runGit(QStringList{QStringLiteral("--git-dir=") + dir_} + args, input, env);
    if (r.exitCode != 0) {
      if (error) *error = QString::fromUtf8(r.err).trimmed();
      return std::nullopt;
    }
    return r.out;
  };
  if (!run(base.isEmpty() ? QStringList{QStringLiteral("read-tree"), QStringLiteral("--empty")}
                          : QStringList{QStringLiteral("read-tree"), base},
           {}))
    return {};
  QByteArray info;
  for (const TreeEdit &edit : edits) {
    // An empty id stands for removal, written as mode 0 with the null id. Records end in a zero
    // byte to match `-z`, so paths need no quoting.
    if (edit.sha.isEmpty())
      info += "0 " + kZeroSha.toLatin1() + '\t' + edit.path.toUtf8() + '\0';
    else
      info += edit.mode.toLatin1() + ' ' + edit.sha.toLatin1() + '\t' + edit.path.toUtf8() + '\0';
  }
  if (!info.isEmpty() && !run({QStringLiteral("update-index"), QStringLiteral("-z"), QStringLiteral("--index-info")}, info))
    return {};
  // Fails if an entry names an object the repository does not have. With no edits the result is
  // the base's own tree id.
  const auto out = run({QStringLiteral("write-tree")}, {});
  return out ? trimmed(*out) : QString();
}

// Stores the commit without moving a branch. The message goes through standard input, so its
// length and characters do not matter to the command line. With the same tree, parents, message
// and clock time the id is the same.
QString GitRepository::writeCommit(const QString &tree, const QStringList &parentIds, const QString &message, QString *error) {
  QStringList args{QStringLiteral("commit-tree"), tree};
  for (const QString &parent : parentIds) args << QStringLiteral("-p") << parent;
  args << QStringLiteral("-F") << QStringLiteral("-");
  const auto out = git(args, message.toUtf8().isEmpty() ? QByteArray("\n") : message.toUtf8(), error);
  return out ? trimmed(*out) : QString();
}

bool GitRepository::moveBranch(const QString &branch, const QString &sha, const QString &expectedOld) {
  if (!validBranchName(branch) || !isSha(sha)) return false;
  // Git compares and sets in one step: the ref moves only if it still holds `expectedOld`, so a
  // commit that landed in between makes this return false. An empty `expectedOld` only creates a
  // branch and fails if it exists. Whether the move is a fast-forward is not checked here;
  // `isAncestor` can tell.
  return git({QStringLiteral("update-ref"), QStringLiteral("refs/heads/") + branch, sha,
              expectedOld.isEmpty() ? kZeroSha : expectedOld})
      .has_value();
}

}  // namespace fake
