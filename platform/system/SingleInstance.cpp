#include "SingleInstance.h"

#include "platform/core/Log.h"
#include "platform/core/Paths.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform {
namespace single_instance_detail {

// The folder exists, is no symlink, is ours and nobody else may enter it.
bool isPrivate(const QString &path, QString *why) {
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
    *why = QStringLiteral("missing");
    return false;
  }
  if (!S_ISDIR(st.st_mode)) *why = QStringLiteral("not a folder");
  else if (st.st_uid != ::getuid()) *why = QStringLiteral("owned by user %1").arg(st.st_uid);
  else if ((st.st_mode & 077) != 0) *why = QStringLiteral("mode %1").arg(st.st_mode & 0777, 0, 8);
  else return true;
  return false;
}

// The holder of a flock on the file of `device` and `inode` in /proc/locks,
// whose lines read "1: FLOCK  ADVISORY  WRITE 4242 fd:01:1234 0 EOF" (a waiter's
// line carries "->" after the number).
std::optional<qint64> flockHolder(dev_t device, ino_t inode) {
  QFile locks(QStringLiteral("/proc/locks"));
  if (!locks.open(QIODevice::ReadOnly)) return std::nullopt;
  const QList<QByteArray> lines = locks.readAll().split('\n');
  for (const QByteArray &line : lines) {
    const QList<QByteArray> fields = line.simplified().split(' ');
    if (fields.size() < 6 || fields[1] != "FLOCK") continue;
    const QList<QByteArray> id = fields[5].split(':');
    bool ok[4] = {};
    const qint64 pid = fields[4].toLongLong(&ok[0]);
    if (id.size() != 3) continue;
    const uint devMajor = id[0].toUInt(&ok[1], 16), devMinor = id[1].toUInt(&ok[2], 16);
    const qulonglong ino = id[2].toULongLong(&ok[3]);
    if (ok[0] && ok[1] && ok[2] && ok[3] && pid > 0 && devMajor == major(device) && devMinor == minor(device) &&
        ino == qulonglong(inode))
      return pid;
  }
  return std::nullopt;
}

}  // namespace single_instance_detail

bool SingleInstance::ensurePrivateFolder(const QString &path) {
  const QByteArray native = QFile::encodeName(path);
  if (::mkdir(native.constData(), 0700) != 0 && errno == ENOENT) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    ::mkdir(native.constData(), 0700);
  }
  QString why;
  if (single_instance_detail::isPrivate(path, &why)) return true;
  logOnce(QStringLiteral("instance-folder-") + path,
          QStringLiteral("not using %1 for the instance socket: %2").arg(path, why));
  return false;
}

QString SingleInstance::defaultSocketPath() {
  // The runtime folder counts only when it is truly the user's own: a missing
  // XDG_RUNTIME_DIR must not lead to a shared, guessable /tmp folder.
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  QString why;
  if (!runtime.isEmpty() && single_instance_detail::isPrivate(runtime, &why) &&
      ensurePrivateFolder(runtime + QStringLiteral("/vantry")))
    return runtime + QStringLiteral("/vantry/instance.sock");
  const QString cache = Paths::cacheHome() + QStringLiteral("/vantry");
  const QString fallback = cache + QStringLiteral("/run");
  QDir().mkpath(cache);
  if (ensurePrivateFolder(fallback)) return fallback + QStringLiteral("/instance.sock");
  return {};
}

SingleInstance::SingleInstance(QString socketPath) : path_(std::move(socketPath)) {}

SingleInstance::~SingleInstance() {
  server_.reset();
  if (lockFd_ >= 0) ::close(lockFd_);
}

bool SingleInstance::sendToRunning(const QStringList &messages, int timeoutMs) const {
  if (path_.isEmpty()) return false;
  QLocalSocket socket;
  socket.connectToServer(path_);
  if (!socket.waitForConnected(timeoutMs)) return false;
  QByteArray bytes;
  for (const QString &m : messages) {
    QString line = m;
    line.remove(u'\n');
    bytes += line.toUtf8() + '\n';
  }
  if (socket.write(bytes) != bytes.size()) return false;
  const QDeadlineTimer deadline(timeoutMs);
  while (socket.bytesToWrite() > 0 && !deadline.hasExpired())
    if (!socket.waitForBytesWritten(int(deadline.remainingTime()))) break;
  // Bytes still queued here, or a socket that failed on the way, never reached the instance.
  const bool delivered = socket.bytesToWrite() == 0 && socket.error() == QLocalSocket::UnknownSocketError;
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
  return delivered;
}

bool SingleInstance::listen(std::function<void(const QString &)> onMessage) {
  if (path_.isEmpty()) {
    logWarning(QStringLiteral("no private folder for the instance socket; links from other starts are not received"));
    return false;
  }
  const QString dir = QFileInfo(path_).absolutePath();
  if (!ensurePrivateFolder(dir)) return false;
  // Whoever holds the lock is (or is about to be) the running instance.
  if (lockFd_ < 0) {
    const int fd = ::open(QFile::encodeName(path_ + QStringLiteral(".lock")).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
      logWarning(QStringLiteral("cannot open the instance lock beside %1: %2").arg(path_, QString::fromLocal8Bit(strerror(errno))));
      return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      return false;
    }
    lockFd_ = fd;
  }
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  // With the lock held, a socket file left here belongs to an instance that is gone.
  QLocalServer::removeServer(path_);
  if (!server_->listen(path_)) {
    logWarning(QStringLiteral("cannot listen for links on %1: %2").arg(path_, server_->errorString()));
    return false;
  }
  QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this, onMessage] {
    while (QLocalSocket *s = server_->nextPendingConnection()) {
      auto buffer = std::make_shared<QByteArray>();
      auto drain = [s, buffer, onMessage] {
        *buffer += s->readAll();
        qsizetype nl;
        while ((nl = buffer->indexOf('\n')) >= 0) {
          const QString line = QString::fromUtf8(buffer->left(nl));
          buffer->remove(0, nl + 1);
          if (!line.isEmpty()) onMessage(line);
        }
        // Nobody sends a book: a peer that never ends its line is cut off.
        if (buffer->size() > 64 * 1024) s->abort();
      };
      QObject::connect(s, &QLocalSocket::readyRead, s, drain);
      QObject::connect(s, &QLocalSocket::disconnected, s, [s, drain] {
        drain();
        s->deleteLater();
      });
      drain();
    }
  });
  return true;
}

std::optional<SingleInstance::LockHolder> SingleInstance::lockHolder() const {
  if (path_.isEmpty()) return std::nullopt;
  struct stat st {};
  if (::stat(QFile::encodeName(path_ + QStringLiteral(".lock")).constData(), &st) != 0) return std::nullopt;
  const std::optional<qint64> pid = single_instance_detail::flockHolder(st.st_dev, st.st_ino);
  if (!pid) return std::nullopt;
  LockHolder holder;
  holder.pid = *pid;
  const QString proc = QStringLiteral("/proc/%1/").arg(*pid);
  QFile comm(proc + QStringLiteral("comm"));
  if (comm.open(QIODevice::ReadOnly)) holder.name = QString::fromUtf8(comm.readAll()).trimmed();
  holder.executable = QFileInfo(proc + QStringLiteral("exe")).symLinkTarget();
  return holder;
}

SingleInstance::Role SingleInstance::claim(const QStringList &messages,
                                           std::function<void(const QString &)> onMessage, int waitMs) {
  if (path_.isEmpty()) return Role::Failed;
  if (sendToRunning(messages)) return Role::Delivered;
  if (listen(std::move(onMessage))) return Role::Listening;
  // Another start holds the lock and is about to listen: hand over to it.
  const QDeadlineTimer deadline(waitMs);
  while (!deadline.hasExpired()) {
    if (sendToRunning(messages, int(qMin<qint64>(deadline.remainingTime(), 2000)))) return Role::Delivered;
    QThread::msleep(20);  // its socket is not there yet
  }
  logWarning(QStringLiteral("another Vantry holds the instance lock but does not answer"));
  return Role::Busy;
}

}  // namespace platform
