#include "ResolvConfManager.h"

#include "platform/core/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace platform {
namespace resolv_conf_detail {

QByteArray readAll(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

bool writeFile(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  const bool ok = f.write(bytes) == bytes.size();
  f.close();
  return ok;
}

// Replaces the file through a rename; where the file is a mount point (a
// container's bind mount) it is rewritten in place instead.
bool replaceContents(const QString &path, const QByteArray &bytes) {
  const QString tmp = QFileInfo(path).absolutePath() + QStringLiteral("/.") + QFileInfo(path).fileName() +
                      QStringLiteral(".sievegate");
  QFile::remove(tmp);
  if (!writeFile(tmp, bytes)) return writeFile(path, bytes);
  QFile::setPermissions(tmp, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
  if (::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(path).constData()) == 0) return true;
  QFile::remove(tmp);
  return writeFile(path, bytes);
}

bool replaceWithLink(const QString &path, const QByteArray &target) {
  const QString tmp = QFileInfo(path).absolutePath() + QStringLiteral("/.") + QFileInfo(path).fileName() +
                      QStringLiteral(".sievegate-link");
  QFile::remove(tmp);
  if (::symlink(target.constData(), QFile::encodeName(tmp).constData()) != 0) return false;
  if (::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(path).constData()) == 0) return true;
  QFile::remove(tmp);
  return false;
}

}  // namespace resolv_conf_detail

namespace rcm = resolv_conf_detail;

ResolvConfManager::ResolvConfManager(QString path, QString stateDir)
    : path_(std::move(path)), stateDir_(std::move(stateDir)) {}

ResolvConfManager::~ResolvConfManager() { stopWatching(); }

QString ResolvConfManager::description() const { return QStringLiteral("managed ") + path_; }

QByteArray ResolvConfManager::contentsFor(const std::vector<QString> &servers) {
  QByteArray out("# Written by sievegate while the network filter runs; the previous file returns when it stops.\n");
  for (const QString &s : servers) out += "nameserver " + s.toLatin1() + "\n";
  return out;
}

QString ResolvConfManager::savedContentPath() const { return stateDir_ + QStringLiteral("/resolv.conf.saved"); }
QString ResolvConfManager::savedLinkPath() const { return stateDir_ + QStringLiteral("/resolv.conf.saved-link"); }

void ResolvConfManager::restoreSaved() {
  const QString absentMarker = stateDir_ + QStringLiteral("/resolv.conf.saved-absent");
  if (QFile::exists(savedLinkPath())) {
    if (rcm::replaceWithLink(path_, rcm::readAll(savedLinkPath()))) QFile::remove(savedLinkPath());
  } else if (QFile::exists(savedContentPath())) {
    if (rcm::replaceContents(path_, rcm::readAll(savedContentPath()))) QFile::remove(savedContentPath());
  } else if (QFile::exists(absentMarker)) {
    QFile::remove(path_);
    QFile::remove(absentMarker);
  }
}

QString ResolvConfManager::apply(int, const QString &, const std::vector<QString> &servers) {
  std::lock_guard lock(mutex_);
  QDir().mkpath(stateDir_);
  if (!active_) {
    // A killed run left its original behind: that is the one to keep.
    restoreSaved();
    const QByteArray encoded = QFile::encodeName(path_);
    char target[4096];
    const ssize_t n = ::readlink(encoded.constData(), target, sizeof target - 1);
    bool saved = false;
    if (n > 0) saved = rcm::writeFile(savedLinkPath(), QByteArray(target, n));
    else if (QFile::exists(path_)) saved = rcm::writeFile(savedContentPath(), rcm::readAll(path_));
    else saved = rcm::writeFile(stateDir_ + QStringLiteral("/resolv.conf.saved-absent"), QByteArray());
    if (!saved) return QStringLiteral("cannot keep the original %1 in %2").arg(path_, stateDir_);
  }
  managed_ = contentsFor(servers);
  if (!writeManaged()) return QStringLiteral("cannot write %1: %2").arg(path_, QString::fromLocal8Bit(std::strerror(errno)));
  if (!active_) {
    active_ = true;
    watch();
  }
  return {};
}

bool ResolvConfManager::writeManaged() { return rcm::replaceContents(path_, managed_); }

bool ResolvConfManager::repairIfChanged() {
  std::lock_guard lock(mutex_);
  if (!active_) return false;
  if (!QFileInfo(path_).isSymLink() && rcm::readAll(path_) == managed_) return false;
  if (!writeManaged()) return false;
  ++repairs_;
  logInfo(QStringLiteral("[VTYFilter] %1 was rewritten by another program — putting the tunnel's servers back").arg(path_));
  return true;
}

void ResolvConfManager::watch() {
  inotifyFd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (inotifyFd_ < 0 || wakeFd_ < 0) return;
  const QString dir = QFileInfo(path_).absolutePath();
  ::inotify_add_watch(inotifyFd_, QFile::encodeName(dir).constData(),
                      IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_MOVED_FROM);
  const QByteArray name = QFile::encodeName(QFileInfo(path_).fileName());
  watcher_ = std::thread([this, name] {
    alignas(inotify_event) char buffer[8192];
    for (;;) {
      pollfd fds[2] = {{inotifyFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
      if (fds[1].revents) return;
      bool ours = false;
      for (;;) {
        const ssize_t n = ::read(inotifyFd_, buffer, sizeof buffer);
        if (n <= 0) break;
        for (char *p = buffer; p < buffer + n;) {
          const auto *e = reinterpret_cast<const inotify_event *>(p);
          if (e->len && name == e->name) ours = true;
          p += sizeof(inotify_event) + e->len;
        }
      }
      if (ours) repairIfChanged();
    }
  });
}

void ResolvConfManager::stopWatching() {
  if (wakeFd_ >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] auto r = ::write(wakeFd_, &one, sizeof one);
  }
  if (watcher_.joinable()) watcher_.join();
  if (inotifyFd_ >= 0) ::close(inotifyFd_);
  if (wakeFd_ >= 0) ::close(wakeFd_);
  inotifyFd_ = wakeFd_ = -1;
}

void ResolvConfManager::restore() {
  stopWatching();
  std::lock_guard lock(mutex_);
  if (!active_) return;
  active_ = false;
  restoreSaved();
}

}  // namespace platform
