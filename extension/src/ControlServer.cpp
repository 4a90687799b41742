#include "ControlServer.h"

#include "SenderAccounts.h"

#include "extension/linux/DurableFile.h"

#include "platform/core/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <pwd.h>
#include <set>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace vantry {
namespace control_server_detail {

using SteadyClock = std::chrono::steady_clock;

struct Client {
  int fd = -1;
  uid_t uid = 0;
  ControlFrameReader reader;
  std::string out;                // framed replies waiting to be written
  std::uint64_t nextRequest = 0;  // sequence of the next request
  std::uint64_t nextReply = 0;    // sequence of the next reply to write
  std::map<std::uint64_t, std::string> ready;  // replies that arrived, by sequence
  std::size_t readyBytes = 0;
  SteadyClock::time_point lastActivity = SteadyClock::now();
  SteadyClock::time_point lastWrite = SteadyClock::now();
  std::optional<SteadyClock::time_point> frameStartedAt;  // a frame is partly here
  bool peerClosed = false;

  std::size_t outstanding() const { return std::size_t(nextRequest - nextReply); }
  std::size_t unwritten() const { return out.size() + readyBytes; }
  explicit Client(std::size_t maxFrame) : reader(maxFrame, true) {}
};

void info(const QString &m) { platform::logInfo(QStringLiteral("[VTYFilter] control: ") + m); }

// Refused clients, by account (an account's subordinate uids are that
// account): the first of an account is logged at once, the others of the
// same interval are counted and summed up when it is over. At most
// `lines` accounts are logged so in an interval; the rest are only counted,
// in one line at its end.
class RefusalLog {
 public:
  RefusalLog(std::chrono::milliseconds interval, std::size_t lines, std::function<std::uint32_t(std::uint32_t)> accountOf)
      : interval_(interval), lines_(lines), accountOf_(std::move(accountOf)) {}

  void refused(uid_t uid, pid_t pid, SteadyClock::time_point now) {
    const std::uint32_t account = accountOf_ ? accountOf_(uid) : uid;
    auto it = accounts_.find(account);
    if (it != accounts_.end() && now - it->second.since < interval_) {
      it->second.note(uid);
      return;
    }
    if (it != accounts_.end()) {
      report(account, it->second);
      accounts_.erase(it);
    }
    if (leftOut_.clients == 0 && now - windowSince_ >= interval_) {
      windowSince_ = now;
      logged_ = 0;
    }
    if (logged_ >= lines_) {
      // Past the bound: counted, never logged one by one.
      if (leftOut_.clients++ == 0) leftOut_.since = now;
      if (leftOut_.accounts.size() < kAccountsCounted) leftOut_.accounts.insert(account);
      return;
    }
    ++logged_;
    info(QStringLiteral("refused a client with uid %1 (pid %2%3): neither root nor the owner")
             .arg(uid)
             .arg(pid)
             .arg(account == uid ? QString() : QStringLiteral(", %1").arg(accountText(account))));
    accounts_[account] = Window{now, uid};
  }

  // Sums up the intervals that are over.
  void flush(SteadyClock::time_point now) {
    for (auto it = accounts_.begin(); it != accounts_.end();) {
      if (now - it->second.since < interval_) {
        ++it;
        continue;
      }
      report(it->first, it->second);
      it = accounts_.erase(it);
    }
    if (leftOut_.clients > 0 && now - leftOut_.since >= interval_) {
      info(QStringLiteral("refused %1 clients of %2%3 more accounts in the last %4s, left out of the log: neither "
                          "root nor the owner")
               .arg(leftOut_.clients)
               .arg(leftOut_.accounts.size() >= kAccountsCounted ? QStringLiteral("at least ") : QString())
               .arg(leftOut_.accounts.size())
               .arg(seconds()));
      leftOut_ = LeftOut{};
      windowSince_ = now;
      logged_ = 0;
    }
  }

 private:
  static constexpr std::size_t kAccountsCounted = 4096;
  struct Window {
    SteadyClock::time_point since;
    uid_t first = 0;
    std::uint64_t more = 0;
    bool otherUids = false;  // some of them another uid of the account's
    void note(uid_t uid) {
      ++more;
      otherUids = otherUids || uid != first;
    }
  };
  struct LeftOut {
    SteadyClock::time_point since;
    std::uint64_t clients = 0;
    std::set<std::uint32_t> accounts;
  };
  static QString accountText(std::uint32_t account) {
    return account == SenderAccounts::kNoAccount ? QStringLiteral("no account's uid")
                                                 : QStringLiteral("a uid of account %1").arg(account);
  }
  qint64 seconds() const { return std::chrono::duration_cast<std::chrono::seconds>(interval_).count(); }
  void report(std::uint32_t account, const Window &w) const {
    if (w.more == 0) return;
    if (!w.otherUids && w.first == account)
      info(QStringLiteral("refused %1 more clients with uid %2 in the last %3s: neither root nor the owner")
               .arg(w.more)
               .arg(account)
               .arg(seconds()));
    else
      info(QStringLiteral("refused %1 more clients with %2 in the last %3s: neither root nor the owner")
               .arg(w.more)
               .arg(account == SenderAccounts::kNoAccount ? QStringLiteral("uids of no account")
                                                          : QStringLiteral("uids of account %1").arg(account))
               .arg(seconds()));
  }
  std::chrono::milliseconds interval_;
  std::size_t lines_;
  std::function<std::uint32_t(std::uint32_t)> accountOf_;
  std::map<std::uint32_t, Window> accounts_;
  SteadyClock::time_point windowSince_{};
  std::size_t logged_ = 0;  // accounts logged at once since windowSince_
  LeftOut leftOut_;
};

}  // namespace control_server_detail

namespace csd = control_server_detail;

// Replies come back from other threads and find their client here.
struct ControlServer::Shared {
  std::mutex mutex;
  std::set<std::uint64_t> live;
  std::map<std::uint64_t, std::map<std::uint64_t, std::string>> replies;  // client → sequence → frame
  int wakeFd = -1;
  bool stopping = false;

  void wake() {
    const std::uint64_t one = 1;
    if (wakeFd >= 0) [[maybe_unused]] auto r = ::write(wakeFd, &one, sizeof one);
  }
};

ControlServer::ControlServer(Options options, Handler handler)
    : options_(std::move(options)), handler_(std::move(handler)), shared_(std::make_shared<Shared>()) {}

ControlServer::~ControlServer() { stop(); }

std::optional<ControlServer::Owner> ControlServer::readOwner(const QString &path) {
  struct stat st {};
  const QByteArray encoded = QFile::encodeName(path);
  if (::lstat(encoded.constData(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  // A file others could write would let anyone name themselves the owner.
  if ((st.st_uid != 0 && st.st_uid != ::geteuid()) || (st.st_mode & (S_IWGRP | S_IWOTH))) {
    platform::logOnce(QStringLiteral("sievegate-owner-file-unsafe:") + path,
                      QStringLiteral("[VTYFilter] control: ignoring %1: it must belong to root and be writable by "
                                     "root only")
                          .arg(path));
    return std::nullopt;
  }
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  const QList<QByteArray> lines = f.read(4096).split('\n');
  const QString text = QString::fromUtf8(lines.value(0)).trimmed();
  if (text.isEmpty()) return std::nullopt;
  bool ok = false;
  const uint uid = text.toUInt(&ok, 10);
  if (!ok) {
    // A user name: the account of that name is the owner.
    const QByteArray name = text.toUtf8();
    if (const passwd *pw = ::getpwnam(name.constData())) return Owner{pw->pw_uid, QByteArray(pw->pw_name), QByteArray(pw->pw_dir)};
    return std::nullopt;
  }
  Owner owner{uid_t(uid), {}, {}};
  if (lines.size() >= 3 && !lines[1].isEmpty()) {
    owner.name = lines[1];
    owner.home = lines[2];
  }
  return owner;
}

namespace {

void logNeedsActivation(const QString &path, uid_t uid, const QString &why) {
  platform::logOnce(QStringLiteral("sievegate-owner-incomplete:%1:%2").arg(path).arg(uid),
                    QStringLiteral("[VTYFilter] control: %1 names uid %2 alone, as an older activation wrote it, and %3; "
                                   "uid %2 is refused and its switches do not count until the filter is activated "
                                   "again (sievegate-activate)")
                        .arg(path)
                        .arg(uid)
                        .arg(why));
}

// When the folder came to be: its birth where the file system keeps one, else
// its last change (never earlier than its birth).
std::optional<timespec> madeAt(const QByteArray &path) {
  struct statx st {};
  if (::statx(AT_FDCWD, path.constData(), 0, STATX_BTIME | STATX_CTIME, &st) != 0) return std::nullopt;
  const statx_timestamp t = (st.stx_mask & STATX_BTIME) ? st.stx_btime : st.stx_ctime;
  return timespec{time_t(t.tv_sec), long(t.tv_nsec)};
}

// Whether a folder above the home is one the unit's sandbox made
// inaccessible (mode 0, not searchable without the capabilities the daemon
// has not): a home of mode 0700 is searched by its parent, so it alone never
// makes this true.
bool homesHidden(QByteArray folder) {
  for (;;) {
    while (folder.endsWith('/')) folder.chop(1);
    const qsizetype slash = folder.lastIndexOf('/');
    if (slash <= 0) return false;
    folder.truncate(slash);
    struct stat st {};
    if (::stat(folder.constData(), &st) == 0 && (st.st_mode & 07777) == 0 && ::access(folder.constData(), X_OK) != 0)
      return true;
  }
}

bool before(const timespec &a, const timespec &b) { return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec); }

}  // namespace

bool ControlServer::accountStands(const Owner &owner, const QString &path) {
  if (!owner.name || !owner.home) return false;
  std::vector<char> buffer(16384);
  passwd entry {};
  passwd *found = nullptr;
  if (::getpwuid_r(owner.uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
      *owner.name != found->pw_name || *owner.home != found->pw_dir)
    return false;
  struct stat file {};
  if (::stat(QFile::encodeName(path).constData(), &file) != 0) return false;
  // As completion asks, but of the home's birth alone: its last change moves
  // with every file the owner writes there. An account without a home (none
  // made, or none left), or on a file system that keeps no birth, has
  // nothing to tell by; a home that cannot be looked at is not older.
  // A home the unit hides (ProtectHome=yes, as earlier releases' units had,
  // loaded until the upgrade reloads them) cannot be looked at either: the
  // owner file and the account database (name, uid and home as recorded)
  // are all there is to judge by then.
  struct statx home {};
  if (::statx(AT_FDCWD, owner.home->constData(), 0, STATX_BTIME, &home) != 0)
    return errno == ENOENT || (errno == EACCES && homesHidden(*owner.home));
  if (!(home.stx_mask & STATX_BTIME)) return true;
  return before(timespec{time_t(home.stx_btime.tv_sec), long(home.stx_btime.tv_nsec)}, file.st_mtim);
}

bool ControlServer::ownerAccountStands(const Owner &owner, const QString &path) {
  if (!owner.name || !owner.home) {
    logNeedsActivation(path, owner.uid, QStringLiteral("cannot be completed"));
    return false;
  }
  const bool stands = accountStands(owner, path);
  if (!stands)
    platform::logOnce(QStringLiteral("sievegate-owner-gone:%1:%2:%3").arg(path).arg(owner.uid).arg(QString::fromUtf8(*owner.name)),
                      QStringLiteral("[VTYFilter] control: the owner named in %1 (%2, uid %3, home %4) has no account "
                                     "any more, or one whose home is newer than the file (a later account given the "
                                     "same uid, name and home); uid %3 is refused until the filter is activated again "
                                     "(sievegate-activate)")
                          .arg(path, QString::fromUtf8(*owner.name))
                          .arg(owner.uid)
                          .arg(QString::fromUtf8(*owner.home)));
  return stands;
}

ControlServer::Completion ControlServer::completeOwnerFile(const QString &path) {
  const std::optional<Owner> owner = readOwner(path);
  if (!owner) return Completion::none;
  if (owner->name) return Completion::complete;
  std::vector<char> buffer(16384);
  passwd entry {};
  passwd *found = nullptr;
  if (::getpwuid_r(owner->uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found) {
    logNeedsActivation(path, owner->uid, QStringLiteral("that uid has no account"));
    return Completion::needsActivation;
  }
  const QByteArray name(found->pw_name), home(found->pw_dir);
  struct stat file {};
  const std::optional<timespec> homeMade = madeAt(home);
  if (::stat(QFile::encodeName(path).constData(), &file) != 0) return Completion::none;
  if (!homeMade || !before(*homeMade, file.st_mtim)) {
    logNeedsActivation(path, owner->uid,
                       QStringLiteral("the home of its account now (%1, %2) is not older than the file: the uid may "
                                      "have passed to a later account")
                           .arg(QString::fromUtf8(name), QString::fromUtf8(home)));
    return Completion::needsActivation;
  }
  // Names and homes holding a line break cannot be written one a line.
  if (name.contains('\n') || home.contains('\n')) {
    logNeedsActivation(path, owner->uid, QStringLiteral("its account's name or home holds a line break"));
    return Completion::needsActivation;
  }
  const QString error = platform::DurableFile::replace(path, QByteArray::number(owner->uid) + '\n' + name + '\n' + home + '\n', 0644,
                                                       platform::DurableFile::Owner{file.st_uid, file.st_gid});
  if (!error.isEmpty()) {
    platform::logError(QStringLiteral("[VTYFilter] control: cannot complete %1: %2").arg(path, error));
    return Completion::needsActivation;
  }
  csd::info(QStringLiteral("completed %1, written by an older activation, with the owner's account: %2, home %3")
           .arg(path, QString::fromUtf8(name), QString::fromUtf8(home)));
  return Completion::completed;
}

std::optional<uid_t> ControlServer::ownerUid(const QString &path) {
  const std::optional<Owner> owner = readOwner(path);
  if (!owner || !ownerAccountStands(*owner, path)) return std::nullopt;
  return owner->uid;
}

QString ControlServer::start() {
  const QString dir = QFileInfo(options_.socketPath).absolutePath();
  if (!QDir(dir).exists()) {
    QDir().mkpath(dir);
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                   QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
  }
  const QByteArray path = QFile::encodeName(options_.socketPath);
  sockaddr_un address{};
  if (std::size_t(path.size()) >= sizeof address.sun_path)
    return QStringLiteral("socket path too long: ") + options_.socketPath;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return QStringLiteral("socket: ") + QString::fromLocal8Bit(std::strerror(errno));
  ::unlink(path.constData());  // a socket an earlier run left behind
  if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0) {
    const QString error = QString::fromLocal8Bit(std::strerror(errno));
    ::close(fd);
    return QStringLiteral("cannot listen on %1: %2").arg(options_.socketPath, error);
  }
  ::chmod(path.constData(), 0666);
  listenFd_ = fd;
  shared_->wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  // The ordinary priority: a configuration of a million names is read here
  // while the app waits for its reply; at nice 10 a busy packet path left it
  // a tenth of the core.
  thread_ = std::thread([this] {
    // Named, so a profile (and the load benchmark) can tell a save's own work.
    ::pthread_setname_np(::pthread_self(), "sg-control");
    run();
  });
  return {};
}

std::shared_ptr<std::string> ControlServer::takeLargeRequest() {
  if (!largeRequest_ || !*largeRequest_) return nullptr;
  std::optional<std::string> &frame = *largeRequest_;
  largeRequest_ = nullptr;
  auto taken = std::make_shared<std::string>(std::move(*frame));
  frame.reset();
  return taken;
}

void ControlServer::stop() {
  {
    std::lock_guard lock(shared_->mutex);
    if (shared_->stopping) return;
    shared_->stopping = true;
  }
  shared_->wake();
  if (thread_.joinable()) thread_.join();
  if (listenFd_ >= 0) {
    ::close(listenFd_);
    ::unlink(QFile::encodeName(options_.socketPath).constData());
    listenFd_ = -1;
  }
  std::lock_guard lock(shared_->mutex);
  if (shared_->wakeFd >= 0) ::close(shared_->wakeFd);
  shared_->wakeFd = -1;
}

void ControlServer::run() {
  std::map<std::uint64_t, std::unique_ptr<csd::Client>> clients;
  std::uint64_t nextId = 1;
  std::uint64_t largeSender = 0;  // the client allowed a large partial frame, 0 for none
  const std::shared_ptr<Shared> shared = shared_;
  const Options &o = options_;
  // Without a mapping of its own, the accounts of this machine's files.
  std::function<std::uint32_t(std::uint32_t)> accountOf = o.accountOf;
  if (!accountOf) {
    auto accounts = std::make_shared<SenderAccounts>();
    accountOf = [accounts](std::uint32_t uid) { return accounts->accountOf(uid); };
  }
  csd::RefusalLog refusals(o.refusalLogInterval, o.refusalLinesPerInterval, std::move(accountOf));

  auto drop = [&](std::uint64_t id) {
    auto it = clients.find(id);
    if (it == clients.end()) return;
    ::close(it->second->fd);
    clients.erase(it);
    if (largeSender == id) largeSender = 0;
    std::lock_guard lock(shared->mutex);
    shared->live.erase(id);
    shared->replies.erase(id);
  };
  // Takes the client's complete requests while it is within its limits.
  auto replyTo = [shared](std::uint64_t id, std::uint64_t seq) -> Reply {
    return [shared, id, seq](std::optional<QByteArray> reply) {
      std::lock_guard lock(shared->mutex);
      if (shared->stopping || !shared->live.count(id)) return;
      shared->replies[id][seq] = encodeControlFrame(reply ? reply->toStdString() : std::string());
      const std::uint64_t one = 1;
      if (shared->wakeFd >= 0) [[maybe_unused]] auto r = ::write(shared->wakeFd, &one, sizeof one);
    };
  };
  auto takeRequests = [&](std::uint64_t id, csd::Client &c) {
    while (c.outstanding() < o.maxOutstanding && c.unwritten() <= o.replyBudget) {
      auto frame = c.reader.next();
      if (!frame) {
        // A frame past the cap is answered in its turn, and read past.
        const std::size_t announced = c.reader.takeOversized();
        if (!announced) break;
        csd::info(QStringLiteral("a client sent a frame of %1 bytes, over %2: answered, not read").arg(announced).arg(o.maxFrame));
        Reply reply = replyTo(id, c.nextRequest++);
        if (o.oversized) o.oversized(announced, std::move(reply));
        else reply(std::nullopt);
        continue;
      }
      const std::uint64_t seq = c.nextRequest++;
      // A large frame (a configuration is tens of megabytes) is not copied:
      // the handler reads it during the call only.
      const bool large = frame->size() >= o.largeFrame;
      const QByteArray request = large ? QByteArray::fromRawData(frame->data(), qsizetype(frame->size()))
                                       : QByteArray::fromStdString(*frame);
      largeRequest_ = large ? &frame : nullptr;
      handler_(request, replyTo(id, seq));
      largeRequest_ = nullptr;
    }
  };
  // Whether the client may send more now: not while its requests wait, and a
  // large frame only while no other client sends one.
  auto mayRead = [&](std::uint64_t id, const csd::Client &c) {
    if (c.reader.hasFrame()) return false;
    if (c.reader.buffered() < o.largeFrame) return true;
    if (largeSender == 0) largeSender = id;
    return largeSender == id;
  };

  for (;;) {
    std::vector<pollfd> fds = {{listenFd_, POLLIN, 0}, {shared->wakeFd, POLLIN, 0}};
    std::vector<std::uint64_t> ids;
    for (auto &[id, c] : clients) {
      const short events = short((mayRead(id, *c) ? POLLIN : 0) | (c->out.empty() ? 0 : POLLOUT));
      fds.push_back({c->fd, events, 0});
      ids.push_back(id);
    }
    if (::poll(fds.data(), nfds_t(fds.size()), 1000) < 0 && errno != EINTR) break;
    {
      std::lock_guard lock(shared->mutex);
      if (shared->stopping) break;
    }
    const auto now = csd::SteadyClock::now();
    refusals.flush(now);

    // Replies that came back, written in request order.
    if (fds[1].revents) {
      std::uint64_t v;
      [[maybe_unused]] auto r = ::read(shared->wakeFd, &v, sizeof v);
      std::lock_guard lock(shared->mutex);
      for (auto &[id, replies] : shared->replies) {
        auto c = clients.find(id);
        if (c == clients.end()) continue;
        for (auto &[seq, frame] : replies) {
          c->second->readyBytes += frame.size();
          c->second->ready[seq] = std::move(frame);
        }
        replies.clear();
      }
    }
    for (auto &[id, c] : clients) {
      for (auto it = c->ready.find(c->nextReply); it != c->ready.end(); it = c->ready.find(c->nextReply)) {
        if (c->out.empty()) c->lastWrite = now;  // the write clock runs from when there is something to write
        c->readyBytes -= it->second.size();
        c->out += it->second;
        c->ready.erase(it);
        ++c->nextReply;
      }
    }

    if (fds[0].revents & POLLIN) {
      for (;;) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) break;
        if (clients.size() >= o.maxClients) {
          platform::logOnce(QStringLiteral("sievegate-control-full"),
                            QStringLiteral("[VTYFilter] control: %1 clients at once; more are turned away").arg(o.maxClients));
          ::close(fd);
          continue;
        }
        ucred cred{};
        socklen_t len = sizeof cred;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) {
          ::close(fd);
          continue;
        }
        // The account is looked up only for a client of the owner's uid.
        const auto owner = cred.uid == 0 ? std::nullopt : readOwner(options_.ownerFile);
        if (cred.uid != 0 && !(owner && owner->uid == cred.uid && ownerAccountStands(*owner, options_.ownerFile))) {
          refusals.refused(cred.uid, cred.pid, now);
          ::close(fd);
          continue;
        }
        auto client = std::make_unique<csd::Client>(options_.maxFrame);
        client->fd = fd;
        client->uid = cred.uid;
        const std::uint64_t id = nextId++;
        {
          std::lock_guard lock(shared->mutex);
          shared->live.insert(id);
        }
        clients.emplace(id, std::move(client));
      }
    }

    std::vector<std::uint64_t> gone;
    for (std::size_t i = 0; i < ids.size(); ++i) {
      const pollfd &p = fds[i + 2];
      auto it = clients.find(ids[i]);
      if (it == clients.end()) continue;
      csd::Client &c = *it->second;
      const std::uint64_t id = ids[i];
      if ((p.events & POLLIN) && (p.revents & (POLLIN | POLLHUP | POLLERR))) {
        char buffer[65536];
        while (mayRead(id, c)) {
          // The rest of a large frame is read straight into it.
          std::size_t room = 0;
          char *direct = c.reader.directSpace(room);
          const ssize_t n = direct ? ::read(c.fd, direct, room) : ::read(c.fd, buffer, sizeof buffer);
          if (n > 0) {
            c.lastActivity = now;
            if (direct) c.reader.commit(std::size_t(n));
            else if (!c.reader.append(buffer, std::size_t(n))) break;
            continue;
          }
          if (n == 0) c.peerClosed = true;
          break;
        }
        if (c.reader.failed()) {
          csd::info(QStringLiteral("dropped a client that sent a frame over %1 bytes").arg(options_.maxFrame));
          gone.push_back(id);
          continue;
        }
      } else if (p.revents & (POLLHUP | POLLERR)) {
        c.peerClosed = true;
      }
      takeRequests(id, c);
      if (largeSender == id && c.reader.buffered() < o.largeFrame) largeSender = 0;
      // A frame begun must be finished in time, unless it waits on us.
      const bool waitsItsTurn = c.reader.buffered() >= o.largeFrame && largeSender != id;
      if ((c.reader.buffered() == 0 && !c.reader.skipping()) || c.reader.hasFrame() || waitsItsTurn)
        c.frameStartedAt.reset();
      // Read the clock again: the handlers above may have taken a while, which
      // is no time the client had to send.
      else if (!c.frameStartedAt) c.frameStartedAt = csd::SteadyClock::now();
      if (!c.out.empty()) {
        const ssize_t n = ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
        if (n > 0) {
          c.out.erase(0, std::size_t(n));
          c.lastActivity = c.lastWrite = now;
          takeRequests(id, c);
        } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
          gone.push_back(id);
          continue;
        }
      }
      const bool waiting = c.outstanding() > 0 || !c.out.empty();
      if (c.peerClosed && !waiting) gone.push_back(id);
      else if (c.frameStartedAt && now - *c.frameStartedAt > o.frameTimeout) {
        csd::info(QStringLiteral("dropped a client that left a frame half sent"));
        gone.push_back(id);
      } else if (!c.out.empty() && now - c.lastWrite > o.writeTimeout) {
        csd::info(QStringLiteral("dropped a client that does not read its replies"));
        gone.push_back(id);
      } else if (!waiting && now - c.lastActivity > o.idleTimeout) {
        gone.push_back(id);
      }
    }
    for (std::uint64_t id : gone) drop(id);
  }
  for (auto &[id, c] : clients) ::close(c->fd);
  std::lock_guard lock(shared->mutex);
  shared->live.clear();
  shared->replies.clear();
}

}  // namespace vantry
