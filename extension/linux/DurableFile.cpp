#include "DurableFile.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <vector>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::DurableFile {
namespace durable_file_detail {

QString failure(const char *step, const QString &path) {
  return QStringLiteral("%1 %2: %3").arg(QLatin1String(step), path, QString::fromLocal8Bit(std::strerror(errno)));
}

bool writeAll(int fd, QByteArrayView bytes) {
  const char *p = bytes.data();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, size_t(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= n;
  }
  return true;
}

QString directoryOf(const QString &path) { return QFileInfo(path).absolutePath(); }

// A name beside the file that no other writer uses.
QString siblingName(const QString &path, const char *what) {
  return directoryOf(path) + QStringLiteral("/.") + QFileInfo(path).fileName() + QLatin1String(what) +
         QString::number(::getpid());
}

constexpr const char *kNewVersion = ".new-";

}  // namespace durable_file_detail

namespace dfd = durable_file_detail;

QString syncDirectory(const QString &directory) {
  const int fd = ::open(QFile::encodeName(directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return dfd::failure("open folder", directory);
  const bool ok = ::fsync(fd) == 0;
  const QString error = ok ? QString() : dfd::failure("sync folder", directory);
  ::close(fd);
  return error;
}

QString replace(const QString &path, const QByteArray &bytes, mode_t mode, std::optional<Owner> owner) {
  return replace(path, {QByteArrayView(bytes)}, mode, owner);
}

namespace durable_file_detail {

QString replaceFilling(const QString &path, const std::function<bool(int)> &fill, mode_t mode,
                       std::optional<Owner> owner) {
  const QString tmp = dfd::siblingName(path, kNewVersion);
  const QByteArray tmpName = QFile::encodeName(tmp);
  ::unlink(tmpName.constData());
  const int fd = ::open(tmpName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode & 0777);
  if (fd < 0) return dfd::failure("create", tmp);
  QString error;
  if (!fill(fd)) error = dfd::failure("write", tmp);
  else if (::fchmod(fd, mode) != 0) error = dfd::failure("set the mode of", tmp);
  else if (owner && ::fchown(fd, owner->uid, owner->gid) != 0) error = dfd::failure("set the owner of", tmp);
  else if (::fsync(fd) != 0) error = dfd::failure("sync", tmp);
  if (::close(fd) != 0 && error.isEmpty()) error = dfd::failure("close", tmp);
  if (error.isEmpty() && ::rename(tmpName.constData(), QFile::encodeName(path).constData()) != 0)
    error = dfd::failure("rename over", path);
  if (!error.isEmpty()) {
    ::unlink(tmpName.constData());
    return error;
  }
  return syncDirectory(dfd::directoryOf(path));
}

}  // namespace durable_file_detail

QString replace(const QString &path, std::initializer_list<QByteArrayView> pieces, mode_t mode,
                std::optional<Owner> owner) {
  return dfd::replaceFilling(
      path, [&pieces](int fd) { return std::all_of(pieces.begin(), pieces.end(), [fd](QByteArrayView piece) { return dfd::writeAll(fd, piece); }); },
      mode, owner);
}

QString replaceCopying(const QString &path, int source, mode_t mode) {
  return dfd::replaceFilling(
      path,
      [source](int fd) {
        // In the kernel where it can: a large file never passes through our memory.
        loff_t from = 0;
        for (;;) {
          const ssize_t n = ::copy_file_range(source, &from, fd, nullptr, std::size_t(1) << 30, 0);
          if (n == 0) return true;
          if (n > 0) continue;
          if (errno == EINTR) continue;
          if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) return false;
          break;
        }
        std::vector<char> buffer(std::size_t(1) << 20);
        for (;;) {
          const ssize_t n = ::pread(source, buffer.data(), buffer.size(), from);
          if (n < 0 && errno == EINTR) continue;
          if (n < 0) return false;
          if (n == 0) return true;
          if (!dfd::writeAll(fd, QByteArrayView(buffer.data(), n))) return false;
          from += n;
        }
      },
      mode, std::nullopt);
}

QString replaceWithSymlink(const QString &path, const QByteArray &target) {
  const QString tmp = dfd::siblingName(path, ".link-");
  const QByteArray tmpName = QFile::encodeName(tmp);
  ::unlink(tmpName.constData());
  if (::symlink(target.constData(), tmpName.constData()) != 0) return dfd::failure("create the link", tmp);
  if (::rename(tmpName.constData(), QFile::encodeName(path).constData()) != 0) {
    const QString error = dfd::failure("rename over", path);
    ::unlink(tmpName.constData());
    return error;
  }
  return syncDirectory(dfd::directoryOf(path));
}

QString append(const QString &path, const QByteArray &bytes, mode_t mode) {
  const QByteArray name = QFile::encodeName(path);
  bool created = false;
  int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0 && errno == ENOENT) {
    fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode & 0777);
    created = fd >= 0;
    if (created) ::fchmod(fd, mode);
  }
  if (fd < 0) return dfd::failure("open", path);
  QString error;
  if (!dfd::writeAll(fd, bytes)) error = dfd::failure("append to", path);
  else if (::fdatasync(fd) != 0) error = dfd::failure("sync", path);
  if (::close(fd) != 0 && error.isEmpty()) error = dfd::failure("close", path);
  if (error.isEmpty() && created) error = syncDirectory(dfd::directoryOf(path));
  return error;
}

int removeLeftBehind(const QString &directory) {
  // siblingName's form: ".<file>.new-<pid>".
  static const QRegularExpression leftBehind(QStringLiteral("^\\..+") +
                                             QRegularExpression::escape(QLatin1String(dfd::kNewVersion)) +
                                             QStringLiteral("[0-9]+$"));
  int removed = 0;
  QDirIterator it(directory, QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    if (leftBehind.match(it.fileName()).hasMatch() && QFile::remove(path)) ++removed;
  }
  return removed;
}

}  // namespace platform::DurableFile
