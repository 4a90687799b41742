#include "FilterControlClient.h"

#include "ControlFrame.h"

#include "platform/core/Async.h"
#include "platform/core/Log.h"
#include "platform/core/SerialQueue.h"

#include <QCoroLocalSocket>
#include <QCoroSignal>
#include <QLocalSocket>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vantry {

FilterControlClient::FilterControlClient(QString socketPath, uid_t peerUid)
    : path_(std::move(socketPath)), peerUid_(peerUid), timer_(new QTimer(this)) {
  timer_->setSingleShot(true);
  connect(timer_, &QTimer::timeout, this, [this] {
    platform::logWarning(QStringLiteral("[VTYFilter] the filter daemon did not answer in time"));
    failAll();
  });
}

FilterControlClient::~FilterControlClient() {
  if (writing_ && socket_) ::shutdown(int(socket_->socketDescriptor()), SHUT_RDWR);
}

QCoro::Task<bool> FilterControlClient::ensureConnected() {
  if (socket_ && socket_->state() == QLocalSocket::ConnectedState) co_return true;
  if (socket_) {
    socket_->disconnect(this);
    socket_->deleteLater();
  }
  socket_ = new QLocalSocket(this);
  reader_ = std::make_unique<ControlFrameReader>();
  QLocalSocket *socket = socket_;
  connect(socket, &QLocalSocket::readyRead, this, &FilterControlClient::readReplies);
  connect(socket, &QLocalSocket::bytesWritten, this, [this] {
    // The daemon is taking our bytes: still alive.
    if (timer_->isActive()) timer_->start(timeout_);
    pump();
  });
  connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
    if (socket_ == socket) failAll();
  });
  socket->connectToServer(path_);
  // Refused or missing fails at once; only a full backlog leaves it connecting.
  if (socket->state() == QLocalSocket::UnconnectedState) co_return false;
  if (socket->state() != QLocalSocket::ConnectedState) {
    const bool connected = co_await qCoro(socket).waitForConnected(timeout_);
    if (!connected || socket_ != socket) co_return false;
  }
  // Only the daemon may hear our lists and answer for it.
  ucred peer{};
  socklen_t length = sizeof peer;
  if (::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 ||
      peer.uid != peerUid_) {
    platform::logOnce(QStringLiteral("filter-peer"),
                      QStringLiteral("[VTYFilter] refusing %1: its owner is uid %2, not %3").arg(path_).arg(peer.uid).arg(peerUid_));
    socket->abort();
    co_return false;
  }
  co_return true;
}

QCoro::Task<std::optional<QByteArray>> FilterControlClient::request(QByteArray frame) {
  const bool connected = co_await ensureConnected();
  if (!connected) co_return std::nullopt;
  const quint64 id = nextId_++;
  waiting_.push_back(id);
  outgoing_.push_back(std::move(frame));
  pump();
  if (!timer_->isActive()) timer_->start(timeout_);
  while (!done_.contains(id)) co_await qCoro(this, &FilterControlClient::settled);
  auto node = done_.extract(id);
  co_return std::move(node.mapped());
}

void FilterControlClient::pump() {
  constexpr qsizetype kChunk = qsizetype(1) << 20;
  while (socket_ && !writing_ && !outgoing_.empty() && socket_->bytesToWrite() < kChunk) {
    if (outgoingOffset_ == 0 && outgoing_.front().size() >= kChunk && socket_->bytesToWrite() == 0) {
      // A large frame (a configuration is tens of megabytes) never passes
      // through the main thread: a worker writes it as the daemon reads.
      QByteArray frame = std::move(outgoing_.front());
      outgoing_.pop_front();
      writeLargeFrame(std::move(frame));
      return;
    }
    const QByteArray &front = outgoing_.front();
    const qsizetype n = std::min(kChunk, front.size() - outgoingOffset_);
    socket_->write(front.constData() + outgoingOffset_, n);
    outgoingOffset_ += n;
    if (outgoingOffset_ == front.size()) {
      outgoing_.pop_front();
      outgoingOffset_ = 0;
    }
  }
}

void FilterControlClient::writeLargeFrame(QByteArray frame) {
  const int fd = ::fcntl(int(socket_->socketDescriptor()), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) {
    failAll();
    return;
  }
  writing_ = true;
  const quint64 run = ++writeRun_;
  const std::weak_ptr<int> life = life_;
  // Runs on the main thread while this client lives and still waits for this frame.
  const auto report = [this, life, run](bool finished, bool ok) {
    platform::onMain([this, life, run, finished, ok] {
      if (life.expired() || run != writeRun_) return;
      if (timer_->isActive()) timer_->start(timeout_);  // the daemon is taking our bytes: still alive
      if (!finished) return;
      writing_ = false;
      if (!ok) failAll();
      else pump();
    });
  };
  static platform::SerialQueue *queue =
      new platform::SerialQueue(QStringLiteral("filter-control-write"), platform::SerialQueue::Priority::background);
  queue->async([fd, frame = std::move(frame), report, life] {
    // A client gone stops the write; one that gave the frame up shut the socket.
    const auto current = [&life] { return !life.expired(); };
    qsizetype at = 0;
    bool ok = true;
    auto lastReport = std::chrono::steady_clock::now();
    while (at < frame.size()) {
      pollfd p{fd, POLLOUT, 0};
      const int ready = ::poll(&p, 1, 100);
      if (!current()) {
        ok = false;
        break;
      }
      if (ready < 0 && errno != EINTR) {
        ok = false;
        break;
      }
      if (ready <= 0) continue;
      const ssize_t n = ::send(fd, frame.constData() + at, std::size_t(frame.size() - at), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
      if (n <= 0) {
        ok = false;
        break;
      }
      at += n;
      if (const auto now = std::chrono::steady_clock::now(); now - lastReport > std::chrono::milliseconds(200)) {
        lastReport = now;
        report(false, true);
      }
    }
    ::close(fd);
    report(true, ok);
  });
}

void FilterControlClient::readReplies() {
  const QByteArray bytes = socket_->readAll();
  if (!reader_->append(bytes.constData(), std::size_t(bytes.size()))) {
    failAll();
    return;
  }
  bool any = false;
  while (auto frame = reader_->next()) {
    if (waiting_.empty()) break;
    done_.emplace(waiting_.front(), QByteArray::fromStdString(*frame));
    waiting_.pop_front();
    any = true;
  }
  if (waiting_.empty()) timer_->stop();
  else if (any) timer_->start(timeout_);
  if (any) Q_EMIT settled();
}

void FilterControlClient::failAll() {
  timer_->stop();
  if (writing_ && socket_) {
    // The worker's copy of the descriptor would keep the connection open: shut it for both.
    ::shutdown(int(socket_->socketDescriptor()), SHUT_RDWR);
  }
  writing_ = false;
  ++writeRun_;
  for (const quint64 id : waiting_) done_.emplace(id, std::nullopt);
  const bool any = !waiting_.empty();
  waiting_.clear();
  outgoing_.clear();
  outgoingOffset_ = 0;
  if (socket_) {
    socket_->disconnect(this);
    socket_->abort();
    socket_->deleteLater();
    socket_ = nullptr;
  }
  if (any) Q_EMIT settled();
}

}  // namespace vantry
