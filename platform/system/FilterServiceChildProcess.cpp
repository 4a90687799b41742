/*
 * Runs the filter daemon as a QProcess and keeps a status that three sources move: startDaemon and
 * stopDaemon, the process's own signals, and datagrams on a private Unix socket. The socket's path
 * reaches the daemon in NOTIFY_SOCKET, so a start passes from connecting to connected when READY=1
 * is read, not when the program is launched. The end of the process leads back to disconnected. A
 * finished process is replaced by a fresh QProcess at the next start, so the signal handlers
 * compare pointers before they touch the status.
 */
#include "FilterServiceChildProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <QCoroSignal>

#include <chrono>

#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

FilterServiceChildProcess::FilterServiceChildProcess(FilterServicePaths paths, QString program, QStringList arguments,
                                                     int packetFd)
    : FilterService(std::move(paths)), program_(std::move(program)), arguments_(std::move(arguments)),
      packetFd_(packetFd) {
  // Beside the control socket: a folder the caller made for this daemon.
  notifyPath_ = QFileInfo(this->paths().controlSocket).absolutePath() +
                QStringLiteral("/notify-%1.sock").arg(quintptr(this), 0, 16);
  // A socket file left under the same name would make bind fail, so it is removed first.
  const QByteArray path = QFile::encodeName(notifyPath_);
  ::unlink(path.constData());
  // Non-blocking, because readNotify reads until the queue is empty and must then return to the
  // event loop.
  notifyFd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The strict comparison leaves at least one zero byte after the path. Without a socket or with
  // too long a path there is no notifier, and a running daemon stays at connecting.
  if (notifyFd_ >= 0 && std::size_t(path.size()) < sizeof address.sun_path) {
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    ::bind(notifyFd_, reinterpret_cast<sockaddr *>(&address), sizeof address);
    notifier_ = new QSocketNotifier(qintptr(notifyFd_), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &FilterServiceChildProcess::readNotify);
  }
}

FilterServiceChildProcess::~FilterServiceChildProcess() {
  if (process_) {
    // Disconnected before the kill, or finished would call setStatus on an object being destroyed
    // while waitForFinished runs.
    process_->disconnect(this);
    process_->kill();
    process_->waitForFinished(5000);
  }
  // The notifier goes before the descriptor it watches is closed.
  delete notifier_;
  if (notifyFd_ >= 0) ::close(notifyFd_);
  ::unlink(QFile::encodeName(notifyPath_).constData());
}

qint64 FilterServiceChildProcess::processId() const { return process_ ? process_->processId() : 0; }

void FilterServiceChildProcess::setStatus(FilterServiceStatus status) {
  status_ = status;
  Q_EMIT statusChanged();
}

void FilterServiceChildProcess::readNotify() {
  char buffer[512];
  for (;;) {
    const ssize_t n = ::recv(notifyFd_, buffer, sizeof buffer, 0);
    if (n <= 0) return;
    const QByteArray text(buffer, int(n));
    // READY=1 counts only while connecting: one that arrives after stopDaemon must not turn
    // disconnecting back into connected.
    if (text.contains("READY=1") && status_ == FilterServiceStatus::connecting) {
      connectedDate_ = Clock::now();
      setStatus(FilterServiceStatus::connected);
    } else if (text.contains("STOPPING=1") && status_ != FilterServiceStatus::disconnected) {
      setStatus(FilterServiceStatus::disconnecting);
    }
  }
}

QCoro::Task<std::optional<FilterServiceError>> FilterServiceChildProcess::startDaemon() {
  std::optional<FilterServiceConfig> config;
  QString error;
  if (!load(&config, &error) || !config || !config->enabled)
    co_return FilterServiceError{QStringLiteral("sievegate.configuration"), 1,
                                 error.isEmpty() ? QStringLiteral("The filter configuration is not enabled") : error};
  if (process_ && process_->state() != QProcess::NotRunning) {
    // Already starting or running counts as success.
    if (status_ != FilterServiceStatus::disconnecting) co_return std::nullopt;
    // A start while the last daemon is still stopping comes after it, as a
    // service manager queues a start behind a stop; it was lost before.
    QProcess *stopping = process_.get();
    // An empty result means ten seconds passed; then the process is killed and awaited without a
    // limit.
    if (!co_await qCoro(stopping, &QProcess::finished, std::chrono::seconds(10))) {
      stopping->kill();
      if (stopping->state() != QProcess::NotRunning) co_await qCoro(stopping, &QProcess::finished);
    }
    // Another start may have resumed first and put a new process in place during the wait.
    if (process_ && process_->state() != QProcess::NotRunning) co_return std::nullopt;
  }
  process_ = std::make_unique<QProcess>();
  process_->setProgram(program_);
  process_->setArguments(arguments_);
  process_->setProcessChannelMode(QProcess::ForwardedChannels);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("NOTIFY_SOCKET"), notifyPath_);
  process_->setProcessEnvironment(environment);
  const int fd = packetFd_;
  process_->setChildProcessModifier([fd] {
    // Between fork and exec: async-signal-safe calls only. The daemon ends
    // with the app that started it, even when the app dies.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // dup2 of 3 onto itself would leave close-on-exec set, so that flag is cleared by hand. Any
    // other descriptor is copied to 3, and the copy survives exec.
    if (fd == 3) ::fcntl(3, F_SETFD, 0);
    else if (fd >= 0 && ::dup2(fd, 3) < 0) ::_exit(126);
  });
  QProcess *process = process_.get();
  connect(process, &QProcess::finished, this, [this, process] {
    if (process_.get() == process) setStatus(FilterServiceStatus::disconnected);
  });
  // A program that cannot be launched emits no finished signal, so this is its way back to
  // disconnected.
  connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError e) {
    if (e == QProcess::FailedToStart && process_.get() == process) setStatus(FilterServiceStatus::disconnected);
  });
  // Set before start(), so that it cannot overwrite a failure reported during the launch.
  setStatus(FilterServiceStatus::connecting);
  process_->start();
  co_return std::nullopt;
}

QCoro::Task<std::optional<FilterServiceError>> FilterServiceChildProcess::stopDaemon() {
  // Asks with SIGTERM and returns at once; the finished handler reports the end.
  if (process_ && process_->state() != QProcess::NotRunning) {
    setStatus(FilterServiceStatus::disconnecting);
    process_->terminate();
  }
  co_return std::nullopt;
}

}  // namespace platform
