#include "DocumentStore.h"

#include "Log.h"
#include "Json.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::DocumentStore {

std::optional<QByteArray> readBytes(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  return f.readAll();
}

ReadResult readJson(const QString &path) {
  if (!QFileInfo::exists(path)) return {};
  const auto bytes = readBytes(path);
  if (!bytes) {
    logWarning(QStringLiteral("cannot read %1").arg(path));
    return {ReadState::Unreadable, {}};
  }
  auto doc = json::parse(*bytes);
  if (!doc) {
    moveAside(path);
    return {ReadState::Unreadable, {}};
  }
  return {ReadState::Ok, *doc};
}

namespace {

// The mode a new file gets, as open(2) would give it: 0666 less the umask
// (read from /proc, since umask(2) cannot be asked without changing it).
mode_t newFileMode() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (status.open(QIODevice::ReadOnly))
    for (const QByteArray &line : status.readAll().split('\n'))
      if (line.startsWith("Umask:")) return 0666 & ~mode_t(line.mid(6).trimmed().toUInt(nullptr, 8));
  return 0644;
}

bool failWrite(const QString &path, const char *step, int fd = -1, const QByteArray &temp = {}) {
  const int error = errno;
  if (fd >= 0) ::close(fd);
  if (!temp.isEmpty()) ::unlink(temp.constData());
  logWarning(QStringLiteral("cannot write %1 (%2): %3").arg(path, QLatin1String(step), QString::fromLocal8Bit(strerror(error))));
  return false;
}

}  // namespace

bool writeAtomically(const QString &path, const QByteArray &bytes) {
  // A whole new file beside the old one, synced, then renamed over it: a
  // reader, a crash or a kill sees the old file or the new one, never part of
  // one. Every byte is checked: a full disk must fail here, not leave a torn
  // file in place of a good one.
  const QFileInfo info(path);
  const QString target = info.isSymLink() ? info.symLinkTarget() : path;
  const QString dir = QFileInfo(target).absolutePath();
  QDir().mkpath(dir);
  const QByteArray targetName = QFile::encodeName(target);
  QByteArray temp = targetName + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return failWrite(path, "create");
  struct stat old {};
  const mode_t mode = ::stat(targetName.constData(), &old) == 0 ? (old.st_mode & 07777) : newFileMode();
  if (::fchmod(fd, mode) != 0) return failWrite(path, "mode", fd, temp);
  for (qsizetype done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return failWrite(path, "write", fd, temp);
    done += n;
  }
  if (::fsync(fd) != 0) return failWrite(path, "sync", fd, temp);
  if (::close(fd) != 0) return failWrite(path, "close", -1, temp);
  if (::rename(temp.constData(), targetName.constData()) != 0) return failWrite(path, "rename", -1, temp);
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

QString moveAside(const QString &path) {
  QString target = path + QStringLiteral(".unreadable-") +
                   QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  for (int n = 2; QFileInfo::exists(target); ++n)
    target = path + QStringLiteral(".unreadable-") +
             QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")) +
             QStringLiteral("-%1").arg(n);
  if (QFile::rename(path, target))
    logWarning(QStringLiteral("%1 could not be decoded; kept it as %2").arg(path, target));
  else
    logWarning(QStringLiteral("%1 could not be decoded and could not be moved aside").arg(path));
  return target;
}

}  // namespace platform::DocumentStore
