#include "FilterControlClient.h"

#include "ControlFrame.h"

#include "platform/core/Log.h"

#include <QCoroLocalSocket>
#include <QCoroSignal>
#include <QLocalSocket>
#include <QTimer>

#include <algorithm>
#include <sys/socket.h>

namespace vantry {

FilterControlClient::FilterControlClient(QString socketPath, uid_t peerUid)
    : path_(std::move(socketPath)), peerUid_(peerUid), timer_(new QTimer(this)) {
  timer_->setSingleShot(true);
  connect(timer_, &QTimer::timeout, this, [this] {
    platform::logWarning(QStringLiteral("[VTYFilter] the filter daemon did not answer in time"));
    failAll();
  });
}

FilterControlClient::~FilterControlClient() = default;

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
  // A large frame goes out a megabyte at a time as the daemon reads, so the
  // main thread never copies all of it at once.
  constexpr qsizetype kChunk = qsizetype(1) << 20;
  while (socket_ && !outgoing_.empty() && socket_->bytesToWrite() < kChunk) {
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
