/*
 * Runs the daemon as a child process and follows it through two descriptors: a datagram socket on
 * which its readiness notice arrives, and a pidfd that turns readable when it ends. The
 * constructor gathers arguments and environment, forks and execs; waitReady() then polls both
 * descriptors, while waitExit() polls the pidfd and reaps the child. The exited flag is set by
 * that reaping and keeps signal() and the destructor away from a pid the kernel may have reused.
 */
#include "DaemonProcess.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace sievegate_test {

QStringList socketpairDaemonArguments(const QString &stateDir, const QString &controlSocket, const QString &ownerFile,
                                      quint16 upstreamPort) {
  return {QStringLiteral("--foreground"), QStringLiteral("--packet-fd"), QStringLiteral("3"),
          QStringLiteral("--state-dir"), stateDir, QStringLiteral("--control-socket"), controlSocket,
          QStringLiteral("--owner-file"), ownerFile, QStringLiteral("--upstream"), QStringLiteral("127.0.0.1"),
          QStringLiteral("--upstream-port"), QString::number(upstreamPort), QStringLiteral("--resolver"),
          QStringLiteral("none")};
}

QByteArray ownerEntry(uid_t uid) {
  const passwd *pw = ::getpwuid(uid);
  if (!pw) return QByteArray::number(uid) + '\n';
  return QByteArray::number(uid) + '\n' + pw->pw_name + '\n' + pw->pw_dir + '\n';
}

DaemonProcess::DaemonProcess(const QStringList &arguments, int packetFd, const QStringList &prefix) {
  // The process id and this object's address keep the sockets of daemons running side by side
  // apart.
  notifyPath_ = qEnvironmentVariable("XDG_RUNTIME_DIR", QDir::tempPath()) +
                QStringLiteral("/sievegate-notify-%1-%2.sock").arg(::getpid()).arg(quintptr(this), 0, 16);
  const QByteArray notify = QFile::encodeName(notifyPath_);
  ::unlink(notify.constData());
  notifyFd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, notify.constData(), std::size_t(notify.size()));
  ::bind(notifyFd_, reinterpret_cast<sockaddr *>(&address), sizeof address);

  std::vector<QByteArray> storage;
  for (const QString &p : prefix) storage.push_back(p.toLocal8Bit());
  storage.push_back(QByteArrayLiteral(SIEVEGATE_BINARY));
  for (const QString &a : arguments) storage.push_back(a.toLocal8Bit());
  std::vector<char *> argv;
  // argv only borrows these buffers, so storage has to stay alive and unchanged until the fork.
  for (QByteArray &s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);
  // The program is found before the fork as well: a PATH search may allocate.
  QByteArray program = storage.front();
  if (!program.contains('/')) program = QFile::encodeName(QStandardPaths::findExecutable(QFile::decodeName(program)));
  // The environment is built before the fork: the child only execs.
  QByteArray notifyEnv = "NOTIFY_SOCKET=" + notify;
  std::vector<char *> envp;
  // An inherited NOTIFY_SOCKET is dropped, so the child's environment holds just the one added
  // below.
  for (char **e = environ; *e; ++e)
    if (std::strncmp(*e, "NOTIFY_SOCKET=", 14) != 0) envp.push_back(*e);
  envp.push_back(notifyEnv.data());
  envp.push_back(nullptr);

  // Between fork and exec the child makes only async-signal-safe calls: this
  // process runs Qt's threads, whose locks may be held at the fork.
  pid_ = ::fork();
  if (pid_ == 0) {
    if (packetFd >= 0) {
      // dup2 gives a copy without close-on-exec, but does nothing when both numbers are the same,
      // so a descriptor already at 3 has the flag cleared directly.
      if (packetFd == 3) ::fcntl(3, F_SETFD, 0);
      else if (::dup2(packetFd, 3) < 0) ::_exit(126);
    }
    // The signal mask survives exec; left as it was, signals blocked in the forking thread would
    // stay blocked in the daemon.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(program.constData(), argv.data(), envp.data());
    ::_exit(127);
  }
  if (pid_ > 0) pidFd_ = int(::syscall(SYS_pidfd_open, pid_, 0));
}

DaemonProcess::~DaemonProcess() {
  // A child not yet reaped is killed and waited for, so no zombie stays behind.
  if (pid_ > 0 && !exited_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (pidFd_ >= 0) ::close(pidFd_);
  if (notifyFd_ >= 0) ::close(notifyFd_);
  ::unlink(QFile::encodeName(notifyPath_).constData());
}

bool DaemonProcess::waitReady(int timeoutMs) {
  char buffer[512];
  for (;;) {
    pollfd fds[2] = {{notifyFd_, POLLIN, 0}, {pidFd_, POLLIN, 0}};
    if (::poll(fds, 2, timeoutMs) <= 0) return false;
    // The notice is read before the pidfd is considered: a daemon that reported ready and ended at
    // once still counts as ready.
    if (fds[0].revents & POLLIN) {
      const ssize_t n = ::recv(notifyFd_, buffer, sizeof buffer - 1, 0);
      if (n > 0 && QByteArray(buffer, int(n)).contains("READY=1")) return true;
      continue;
    }
    return false;  // the daemon ended before it was ready
  }
}

void DaemonProcess::signal(int signo) {
  if (pid_ > 0 && !exited_) ::kill(pid_, signo);
}

std::optional<int> DaemonProcess::waitExit(int timeoutMs) {
  if (pid_ <= 0) return std::nullopt;
  pollfd p{pidFd_, POLLIN, 0};
  if (::poll(&p, 1, timeoutMs) <= 0) return std::nullopt;
  int status = 0;
  if (::waitpid(pid_, &status, 0) != pid_) return std::nullopt;
  exited_ = true;
  // Death by a signal becomes 128 plus its number, as in a shell: SIGKILL, 9, gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace sievegate_test
