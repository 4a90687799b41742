#include "DocumentStore.h"

#include "Log.h"
#include "Json.h"
#include "Paths.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <utility>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform::DocumentStore {

namespace {

struct Notices {
  std::mutex lock;
  std::function<void(const Notice &)> handler;
  std::vector<Notice> early;         // found before a handler was installed
  std::set<QString> refusedPaths;    // a refused write is told once per path
};
Notices &notices() {
  static auto *n = new Notices;  // never destroyed: stores write at exit
  return *n;
}

void tell(Notice notice) {
  std::function<void(const Notice &)> handler;
  {
    auto &n = notices();
    std::lock_guard lock(n.lock);
    if (!n.handler) {
      if (n.early.size() < 16) n.early.push_back(std::move(notice));
      return;
    }
    handler = n.handler;
  }
  handler(notice);
}

QString sizeText(qint64 bytes) {
  return bytes >= store_limits::MiB ? QStringLiteral("%1 MB").arg(bytes / store_limits::MiB)
                                    : QStringLiteral("%1 KB").arg(bytes / store_limits::KiB);
}

enum class Raw { missing, ok, cannotOpen, notAFile, oversized };

QString oversizedReason(const StoreLimit &store) {
  return QStringLiteral("is larger than the %1 %2 may hold").arg(sizeText(store.maxBytes), QLatin1String(store.name));
}

// Opens a regular file of at most `maxBytes` (its size is checked before a
// byte is read); `fd` is open only when ok. A FIFO or device at the path never
// blocks (O_NONBLOCK) and is not read.
Raw openBounded(const QString &path, qint64 maxBytes, int &fd, qint64 &size, int &error, bool followLinks) {
  fd = ::open(QFile::encodeName(path).constData(),
              O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (followLinks ? 0 : O_NOFOLLOW));
  if (fd < 0) {
    error = errno;
    if (error == ELOOP) return Raw::notAFile;  // a link not followed
    return error == ENOENT ? Raw::missing : Raw::cannotOpen;
  }
  struct stat st {};
  Raw result = Raw::ok;
  if (::fstat(fd, &st) != 0) {
    error = errno;
    result = Raw::cannotOpen;
  } else if (!S_ISREG(st.st_mode)) {
    result = Raw::notAFile;
  } else if (st.st_size > maxBytes) {
    result = Raw::oversized;
  }
  size = st.st_size;
  if (result != Raw::ok) {
    ::close(fd);
    fd = -1;
  }
  return result;
}

// Reads at most the store's limit: a file that grows while it is read stops
// the read one byte past it.
Raw readBounded(const QString &path, qint64 maxBytes, QByteArray &out, int &error, bool followLinks = true) {
  int fd = -1;
  qint64 size = 0;
  Raw result = openBounded(path, maxBytes, fd, size, error, followLinks);
  if (result != Raw::ok) return result;
  out.resize(qsizetype(size) + 1);
  qsizetype done = 0;
  for (;;) {
    if (done == out.size()) {
      if (done > maxBytes) {
        result = Raw::oversized;
        break;
      }
      out.resize(std::min<qsizetype>(qsizetype(maxBytes) + 1, done * 2 + 4096));
    }
    const ssize_t n = ::read(fd, out.data() + done, size_t(out.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errno;
      result = Raw::cannotOpen;
      break;
    }
    if (n == 0) break;
    done += n;
    // The size it had, read short of the byte past it: the end (no second read for it).
    if (done == size && done < out.size()) break;
  }
  out.truncate(done);
  ::close(fd);
  if (result != Raw::ok) out.clear();
  return result;
}

// Missing, cannot-open and ok pass through (false for all but ok); a file we
// must not read is moved aside.
bool passes(Raw raw, const QString &path, const StoreLimit &store, int error, bool &present) {
  present = true;
  switch (raw) {
    case Raw::ok: return true;
    case Raw::missing: present = false; return false;
    case Raw::cannotOpen:
      logWarning(QStringLiteral("cannot read %1: %2").arg(path, QString::fromLocal8Bit(strerror(error))));
      return false;
    case Raw::notAFile: moveAside(path, store, QStringLiteral("is not a regular file")); return false;
    case Raw::oversized: moveAside(path, store, oversizedReason(store)); return false;
  }
  return false;
}

std::optional<QByteArray> readChecked(const QString &path, const StoreLimit &store, bool &present) {
  QByteArray bytes;
  int error = 0;
  const Raw raw = readBounded(path, store.maxBytes, bytes, error);
  if (!passes(raw, path, store, error, present)) return std::nullopt;
  return bytes;
}

}  // namespace

void setNoticeHandler(std::function<void(const Notice &)> handler) {
  std::vector<Notice> early;
  {
    auto &n = notices();
    std::lock_guard lock(n.lock);
    n.handler = handler;
    if (handler) early = std::exchange(n.early, {});
  }
  for (const Notice &notice : early) handler(notice);
}

OutsideRead readOutsideFile(const QString &path, qint64 maxBytes, bool followLinks) {
  OutsideRead r;
  int error = 0;
  switch (readBounded(path, maxBytes, r.bytes, error, followLinks)) {
    case Raw::ok: r.state = OutsideRead::State::ok; break;
    case Raw::missing: r.state = OutsideRead::State::missing; break;
    case Raw::cannotOpen: r.state = OutsideRead::State::cannotOpen; break;
    case Raw::notAFile: r.state = OutsideRead::State::notAFile; break;
    case Raw::oversized: r.state = OutsideRead::State::oversized; break;
  }
  return r;
}

std::optional<QByteArray> readBytes(const QString &path, const StoreLimit &store) {
  bool present = false;
  return readChecked(path, store, present);
}

PieceReader::PieceReader(PieceReader &&other) noexcept
    : fd_(std::exchange(other.fd_, -1)), left_(other.left_), path_(std::move(other.path_)), store_(other.store_) {}

PieceReader::~PieceReader() {
  if (fd_ >= 0) ::close(fd_);
}

qint64 PieceReader::read(char *into, qint64 room) {
  if (fd_ < 0) return -1;
  for (;;) {
    // One byte past the limit is asked for: getting it means the file grew past it.
    const ssize_t n = ::read(fd_, into, size_t(std::min(room, left_ + 1)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      logWarning(QStringLiteral("cannot read %1: %2").arg(path_, QString::fromLocal8Bit(strerror(errno))));
      return -1;
    }
    left_ -= n;
    if (left_ < 0) {
      logWarning(QStringLiteral("%1 %2 (it grew while read)").arg(path_, oversizedReason(store_)));
      return -1;
    }
    return n;
  }
}

std::optional<PieceReader> openBytes(const QString &path, const StoreLimit &store) {
  int fd = -1, error = 0;
  qint64 size = 0;
  bool present = false;
  if (!passes(openBounded(path, store.maxBytes, fd, size, error, true), path, store, error, present)) return std::nullopt;
  PieceReader reader;
  reader.fd_ = fd;
  reader.left_ = store.maxBytes;
  reader.path_ = path;
  reader.store_ = store;
  return reader;
}

ReadResult readJson(const QString &path, const StoreLimit &store) {
  bool present = false;
  const auto bytes = readChecked(path, store, present);
  if (!present) return {};
  if (!bytes) return {ReadState::Unreadable, {}};
  auto doc = json::parse(*bytes);
  if (!doc) {
    moveAside(path, store);
    return {ReadState::Unreadable, {}};
  }
  return {ReadState::Ok, *doc};
}

namespace {

bool failWrite(const QString &path, const char *step, int fd = -1, const QByteArray &temp = {}) {
  const int error = errno;
  if (!temp.isEmpty()) ::unlink(temp.constData());
  if (fd >= 0) ::close(fd);
  logWarning(QStringLiteral("cannot write %1 (%2): %3").arg(path, QLatin1String(step), QString::fromLocal8Bit(strerror(error))));
  return false;
}

bool refuseLink(const QString &path) {
  {
    auto &n = notices();
    std::lock_guard lock(n.lock);
    if (!n.refusedPaths.insert(path).second) return false;
  }
  logWarning(QStringLiteral("refused to write %1: it is a symbolic link, and nothing is written through one").arg(path));
  Notice notice;
  notice.kind = Notice::Kind::writeRefused;
  notice.path = path;
  notice.reason = QStringLiteral("is a symbolic link");
  tell(std::move(notice));
  return false;
}

// "<name>." and six letters or digits, as mkstemp(3) names them.
QByteArray temporaryName(const QByteArray &name) {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  QByteArray temp = name + '.';
  for (int i = 0; i < 6; ++i) temp += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)];
  return temp;
}

}  // namespace

bool writeAtomically(const QString &path, const QByteArray &bytes) {
  return writeAtomically(path, [&](const Write &write) { write(bytes); });
}

bool writeAtomically(const QString &path, const std::function<void(const Write &)> &produce) {
  // A whole new file beside the old one, synced, then renamed over it: a
  // reader, a crash or a kill sees the old file or the new one, never part of
  // one. Every byte is checked: a full disk must fail here, not leave a torn
  // file in place of a good one.
  const QFileInfo info(path);
  const QByteArray name = QFile::encodeName(info.absoluteFilePath());
  // The path itself is replaced, never what a link there points at: a link
  // planted at a store would send the person's data anywhere they can write.
  struct stat old {};
  const bool exists = ::lstat(name.constData(), &old) == 0;
  if (exists && S_ISLNK(old.st_mode)) return refuseLink(path);
  const QString dir = info.absolutePath();
  Paths::ensureDir(dir);
  const mode_t mode = exists ? (old.st_mode & 07777) : 0600;
  QByteArray temp;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temp = temporaryName(name);
    fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return failWrite(path, "create");
  // Held until the rename: a start tidying the folder leaves a live write's file alone.
  ::flock(fd, LOCK_EX);
  if (::fchmod(fd, mode) != 0) return failWrite(path, "mode", fd, temp);
  bool written = true;
  int writeError = 0;  // kept from the failed write: making the next piece may change errno
  produce([&](QByteArrayView bytes) {
    for (qsizetype done = 0; written && done < bytes.size();) {
      const ssize_t n = ::write(fd, bytes.data() + done, size_t(bytes.size() - done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        written = false;
        writeError = n < 0 ? errno : ENOSPC;
      } else {
        done += n;
      }
    }
    return written;
  });
  if (!written) {
    errno = writeError;
    return failWrite(path, "write", fd, temp);
  }
  if (::fsync(fd) != 0) return failWrite(path, "sync", fd, temp);
  if (::rename(temp.constData(), name.constData()) != 0) return failWrite(path, "rename", fd, temp);
  if (::close(fd) != 0) logWarning(QStringLiteral("closing %1 after its rename failed").arg(path));
  // The rename itself lasts only once the folder is synced.
  const int dirFd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    if (::fsync(dirFd) != 0) logWarning(QStringLiteral("cannot sync the folder of %1").arg(path));
    ::close(dirFd);
  }
  return true;
}

bool writeJson(const QString &path, const QJsonDocument &doc) {
  return writeAtomically(path, doc.toJson(QJsonDocument::Compact));
}

QString moveAside(const QString &path, const StoreLimit &store, const QString &reason) {
  const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  QString target = path + QStringLiteral(".unreadable-") + stamp;
  for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
    target = path + QStringLiteral(".unreadable-") + stamp + QStringLiteral("-%1").arg(n);
  // A rename, not a copy: a file of any size is set aside at no cost.
  if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(target).constData()) != 0) {
    logWarning(QStringLiteral("%1 %2 and could not be moved aside: %3")
                   .arg(path, reason, QString::fromLocal8Bit(strerror(errno))));
    return target;
  }
  logWarning(QStringLiteral("%1 %2; kept it as %3").arg(path, reason, target));
  if (store.personCares) {
    Notice notice;
    notice.kind = Notice::Kind::setAside;
    notice.storeName = QString::fromLatin1(store.name);
    notice.path = path;
    notice.asidePath = target;
    notice.reason = reason;
    tell(std::move(notice));
  }
  return target;
}

namespace {

// A file a killed writeAtomically left: "<name>.XXXXXX" beside (or in place
// of) a store, and no live writer holds its lock.
bool isLeftTemporary(const QString &filePath, const QString &fileName) {
  static const QRegularExpression pattern(QStringLiteral("^(.+)\\.[A-Za-z0-9]{6}$"));
  const auto match = pattern.match(fileName);
  if (!match.hasMatch()) return false;
  const QString stem = match.captured(1);
  const QString beside = QFileInfo(filePath).absolutePath() + u'/' + stem;
  if (!stem.endsWith(QStringLiteral(".json")) && !QFileInfo::exists(beside)) return false;
  const int fd = ::open(QFile::encodeName(filePath).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return free;
}

// Sets the mode through a descriptor opened without following links, so a
// link swapped in meanwhile is never changed in its target's place.
void bringMode(const QString &path, bool folder, mode_t want) {
  const int fd = ::open(QFile::encodeName(path).constData(),
                        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && (st.st_mode & 07777) != want && ::fchmod(fd, want) != 0)
    logWarning(QStringLiteral("cannot make %1 private: %2").arg(path, QString::fromLocal8Bit(strerror(errno))));
  ::close(fd);
}

}  // namespace

void tidyFolders(const QStringList &roots) {
  int removed = 0;
  for (const QString &root : roots) {
    const QFileInfo rootInfo(root);
    if (!rootInfo.isDir() || rootInfo.isSymLink()) continue;
    bringMode(root, true, 0700);
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      struct stat st {};
      if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || S_ISLNK(st.st_mode)) continue;
      if (S_ISDIR(st.st_mode)) {
        bringMode(path, true, 0700);
      } else if (S_ISREG(st.st_mode)) {
        if (isLeftTemporary(path, it.fileName()) && ::unlink(QFile::encodeName(path).constData()) == 0) {
          ++removed;
          continue;
        }
        bringMode(path, false, (st.st_mode & S_IXUSR) ? 0700 : 0600);
      }
    }
  }
  if (removed > 0) logInfo(QStringLiteral("removed %1 temporary file(s) an interrupted save left").arg(removed));
}

}  // namespace platform::DocumentStore
