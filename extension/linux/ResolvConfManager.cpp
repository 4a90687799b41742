#include "ResolvConfManager.h"

#include "DurableFile.h"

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
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace resolv_conf_detail {

QByteArray readAll(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

// The original as kept in the state folder: its mode and owner on the first
// line, then its bytes. (An older run kept the bytes alone.)
constexpr const char *kSavedMagic = "sievegate-saved-file ";

struct SavedFile {
  QByteArray bytes;
  mode_t mode = 0644;
  uid_t uid = 0;
  gid_t gid = 0;
};

QByteArray encodeSaved(const SavedFile &f) {
  return QByteArray(kSavedMagic) + QByteArray::number(uint(f.mode), 8) + ' ' + QByteArray::number(uint(f.uid)) + ' ' +
         QByteArray::number(uint(f.gid)) + '\n' + f.bytes;
}

SavedFile decodeSaved(const QByteArray &raw) {
  SavedFile f;
  const qsizetype eol = raw.indexOf('\n');
  if (!raw.startsWith(kSavedMagic) || eol < 0) {
    f.bytes = raw;
    return f;
  }
  const QList<QByteArray> fields = raw.mid(qsizetype(std::strlen(kSavedMagic)), eol - qsizetype(std::strlen(kSavedMagic))).split(' ');
  bool ok[3] = {};
  if (fields.size() == 3) {
    const uint mode = fields[0].toUInt(&ok[0], 8);
    const uint uid = fields[1].toUInt(&ok[1]);
    const uint gid = fields[2].toUInt(&ok[2]);
    if (ok[0] && ok[1] && ok[2]) {
      f.mode = mode_t(mode & 07777);
      f.uid = uid_t(uid);
      f.gid = gid_t(gid);
    }
  }
  f.bytes = raw.mid(eol + 1);
  return f;
}

// The new contents in place of the old, never an empty file in between: by a
// rename where the folder allows it, else (the file is a bind mount of a
// container or sandbox) rewritten over the old bytes and then cut to length.
QString replaceContents(const QString &path, const QByteArray &bytes, mode_t mode, DurableFile::Owner owner) {
  const QString renamed = DurableFile::replace(path, bytes, mode, owner);
  if (renamed.isEmpty()) return {};
  const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return renamed;
  bool ok = true;
  for (qsizetype done = 0; ok && done < bytes.size();) {
    const ssize_t n = ::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done), off_t(done));
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += n;
  }
  ok = ok && ::ftruncate(fd, off_t(bytes.size())) == 0 && ::fsync(fd) == 0;
  ::close(fd);
  return ok ? QString() : renamed;
}

// The original's lines a resolver still needs while the filter runs: the
// search list and the options (the name servers are ours).
QByteArray keptLines(const QByteArray &original) {
  QByteArray out;
  for (const QByteArray &line : original.split('\n')) {
    const QByteArray t = line.simplified();
    const QByteArray keyword = t.left(t.indexOf(' '));
    if (keyword == "search" || keyword == "domain" || keyword == "options") out += t + '\n';
  }
  return out;
}

constexpr const char *kHeader = "# Written by sievegate while the network filter runs; the previous file returns when it stops.\n";

bool isOurs(const QByteArray &bytes) { return bytes.startsWith(kHeader); }

}  // namespace resolv_conf_detail

namespace rcm = resolv_conf_detail;

ResolvConfManager::ResolvConfManager(QString path, QString stateDir)
    : path_(std::move(path)), stateDir_(std::move(stateDir)) {}

ResolvConfManager::~ResolvConfManager() { stopWatching(); }

QString ResolvConfManager::description(const QString &) const { return QStringLiteral("managed ") + path_; }

QByteArray ResolvConfManager::contentsFor(const std::vector<QString> &servers, const QByteArray &original) {
  QByteArray out(rcm::kHeader);
  for (const QString &s : servers) out += "nameserver " + s.toLatin1() + "\n";
  out += rcm::keptLines(original);
  return out;
}

std::vector<std::string> ResolvConfManager::searchDomainsBefore(const QString &path, const QString &stateDir) {
  ResolvConfManager files(path, stateDir);
  QByteArray original;
  // As the start decides: a file another program put there while no run
  // watched (a new network while the daemon was down) is the original now,
  // whatever an earlier run kept.
  if (!files.oursInPlace() && !files.noNetworksFile()) {
    original = rcm::readAll(path);
  } else if (QFile::exists(files.savedLinkPath())) {
    // The link's target is left as it was: read there.
    const QString target = QFile::decodeName(rcm::readAll(files.savedLinkPath()));
    original = rcm::readAll(QFileInfo(target).isAbsolute() ? target : QFileInfo(path).dir().filePath(target));
  } else if (QFile::exists(files.savedContentPath())) {
    original = rcm::decodeSaved(rcm::readAll(files.savedContentPath())).bytes;
  } else {
    original = rcm::readAll(path);
  }
  // As glibc reads it: the last "search" or "domain" line wins.
  std::vector<std::string> domains;
  for (const QByteArray &line : original.split('\n')) {
    const QList<QByteArray> words = line.simplified().split(' ');
    if (words.size() < 2 || (words[0] != "search" && words[0] != "domain")) continue;
    domains.clear();
    for (qsizetype i = 1; i < words.size(); ++i) {
      QByteArray domain = words[i].toLower();
      while (domain.endsWith('.')) domain.chop(1);
      if (!domain.isEmpty()) domains.push_back(domain.toStdString());
    }
  }
  return domains;
}

QString ResolvConfManager::savedContentPath() const { return stateDir_ + QStringLiteral("/resolv.conf.saved"); }
QString ResolvConfManager::savedLinkPath() const { return stateDir_ + QStringLiteral("/resolv.conf.saved-link"); }
QString ResolvConfManager::savedAbsentPath() const { return stateDir_ + QStringLiteral("/resolv.conf.saved-absent"); }

bool ResolvConfManager::oursInPlace() const {
  return !QFileInfo(path_).isSymLink() && rcm::isOurs(rcm::readAll(path_));
}

bool ResolvConfManager::noNetworksFile() const {
  const QFileInfo now(path_);
  return !now.isSymLink() && (!now.exists() || rcm::readAll(path_).isEmpty());
}

void ResolvConfManager::restoreSaved() {
  const QString absentMarker = savedAbsentPath();
  auto done = [](const QString &error, const QString &saved) {
    if (error.isEmpty()) QFile::remove(saved);
    else logError(QStringLiteral("[VTYFilter] cannot restore the original resolver file: ") + error);
  };
  const bool kept = QFile::exists(savedLinkPath()) || QFile::exists(savedContentPath()) || QFile::exists(absentMarker);
  // Only what is still the filter's own goes back: a file another program
  // wrote since (a new network while no run watched) is newer than the one
  // kept, which is dropped. A file gone or cut empty is no network's.
  if (kept && !oursInPlace() && !noNetworksFile()) {
    logInfo(QStringLiteral("[VTYFilter] %1 is another program's now, newer than the file kept to restore: left as it is")
                .arg(path_));
    for (const QString &saved : {savedLinkPath(), savedContentPath(), absentMarker}) QFile::remove(saved);
    return;
  }
  if (QFile::exists(savedLinkPath())) {
    done(DurableFile::replaceWithSymlink(path_, rcm::readAll(savedLinkPath())), savedLinkPath());
  } else if (QFile::exists(savedContentPath())) {
    const rcm::SavedFile saved = rcm::decodeSaved(rcm::readAll(savedContentPath()));
    done(rcm::replaceContents(path_, saved.bytes, saved.mode, {saved.uid, saved.gid}), savedContentPath());
  } else if (QFile::exists(absentMarker)) {
    QFile::remove(path_);
    QFile::remove(absentMarker);
  }
}

QString ResolvConfManager::keepCurrentAsOriginal() {
  const QByteArray encoded = QFile::encodeName(path_);
  char target[4096];
  const ssize_t n = ::readlink(encoded.constData(), target, sizeof target - 1);
  struct stat st {};
  QString error;
  QString kept;
  original_ = {};
  mode_ = 0644;
  owner_ = {};
  if (n > 0) {
    kept = savedLinkPath();
    error = DurableFile::replace(kept, QByteArray(target, n), 0600);
    original_ = rcm::readAll(path_);  // what the link points at, for its search and options
  } else if (::stat(encoded.constData(), &st) == 0) {
    rcm::SavedFile saved{rcm::readAll(path_), mode_t(st.st_mode & 07777), st.st_uid, st.st_gid};
    kept = savedContentPath();
    error = DurableFile::replace(kept, rcm::encodeSaved(saved), 0600);
    original_ = saved.bytes;
    mode_ = saved.mode;
    owner_ = {saved.uid, saved.gid};
  } else {
    kept = savedAbsentPath();
    error = DurableFile::replace(kept, QByteArray(), 0600);
  }
  if (!error.isEmpty()) return error;
  // Only the new one is left to restore (removed after it is written: a crash
  // in between leaves one original or the other, never none).
  for (const QString &other : {savedLinkPath(), savedContentPath(), savedAbsentPath()})
    if (other != kept) QFile::remove(other);
  return {};
}

bool ResolvConfManager::adoptSaved() {
  original_ = {};
  mode_ = 0644;
  owner_ = {};
  if (QFile::exists(savedLinkPath())) {
    const QString target = QFile::decodeName(rcm::readAll(savedLinkPath()));
    original_ = rcm::readAll(QFileInfo(target).isAbsolute() ? target : QFileInfo(path_).dir().filePath(target));
    return true;
  }
  if (QFile::exists(savedContentPath())) {
    const rcm::SavedFile saved = rcm::decodeSaved(rcm::readAll(savedContentPath()));
    original_ = saved.bytes;
    mode_ = saved.mode;
    owner_ = {saved.uid, saved.gid};
    return true;
  }
  return QFile::exists(savedAbsentPath());
}

QString ResolvConfManager::apply(int, const QString &, const std::vector<QString> &servers) {
  std::lock_guard lock(mutex_);
  QDir().mkpath(stateDir_);
  if (!active_) {
    // Ours still in place (a restart, a crash): the original the earlier run
    // kept stays the one to restore, and there is no moment without ours.
    // Any other file there is the system's newer one.
    // A file removed or cut empty since (in the wait between a crash and
    // the restart) is no network's either: the original kept stays until a
    // real file replaces it.
    const bool oursThere = oursInPlace();
    if (!(oursThere || noNetworksFile()) || !adoptSaved()) {
      QString error;
      if (!oursThere) error = keepCurrentAsOriginal();
      // Ours without an original kept: none to go back to but no file at all.
      else error = DurableFile::replace(savedAbsentPath(), QByteArray(), 0600);
      if (!error.isEmpty()) return QStringLiteral("cannot keep the original %1: %2").arg(path_, error);
    }
  }
  servers_ = servers;
  managed_ = contentsFor(servers, original_);
  if (const QString error = writeManaged(); !error.isEmpty()) return QStringLiteral("cannot write %1: %2").arg(path_, error);
  if (!active_) {
    active_ = true;
    watch();
  }
  return {};
}

QString ResolvConfManager::writeManaged() { return rcm::replaceContents(path_, managed_, mode_, owner_); }

bool ResolvConfManager::repairIfChanged() {
  bool newer = false;
  {
    std::lock_guard lock(mutex_);
    if (!active_) return false;
    const QFileInfo info(path_);
    const QByteArray now = rcm::readAll(path_);
    if (!info.isSymLink() && now == managed_) return false;
    // Another program's file (a new network's DHCP client renames its own in)
    // is what the system holds now: it is the one to restore, and its search
    // list and options go into ours. A file removed, or ours edited, is only
    // put back, as is an empty one: a program writing in place has just cut
    // it, and nothing without a name server is a network's settings.
    if (info.isSymLink() || (info.exists() && !now.isEmpty() && !rcm::isOurs(now))) {
      if (const QString error = keepCurrentAsOriginal(); !error.isEmpty()) {
        logError(QStringLiteral("[VTYFilter] cannot keep the new %1 as the one to restore: %2").arg(path_, error));
      } else {
        newer = true;
        managed_ = contentsFor(servers_, original_);
        // Told before ours goes back: whoever finds ours there finds the change made.
        if (originalChanged_) originalChanged_();
      }
    }
    if (!writeManaged().isEmpty()) return false;
    ++repairs_;
  }
  logInfo(newer ? QStringLiteral("[VTYFilter] %1 was replaced by another program — kept as the file to restore, "
                                 "its search list and options carried over, the tunnel's servers put back")
                      .arg(path_)
                : QStringLiteral("[VTYFilter] %1 was rewritten by another program — putting the tunnel's servers back")
                      .arg(path_));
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
  const QByteArray dirPath = QFile::encodeName(dir);
  watcher_ = std::thread([this, name, dirPath] {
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
          // A file being created is read once its writer closes it; a symlink
          // comes with its creation alone.
          const bool created = (e->mask & IN_CREATE) && !(e->mask & ~(IN_CREATE | IN_ISDIR));
          if (e->len && name == e->name && (!created || QFileInfo(QFile::decodeName(dirPath + '/' + name)).isSymLink()))
            ours = true;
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

void ResolvConfManager::leave() {
  stopWatching();
  std::lock_guard lock(mutex_);
  active_ = false;
}

void ResolvConfManager::restore() {
  stopWatching();
  std::lock_guard lock(mutex_);
  if (!active_) return;
  active_ = false;
  restoreSaved();
}

}  // namespace platform
