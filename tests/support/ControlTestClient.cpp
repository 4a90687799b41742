/*
 * Speaks to a Unix stream socket in whole frames: a request is encoded and sent in full, and
 * received bytes gather in one reader until a frame is complete. The constructor connects or
 * leaves the descriptor at -1, which request() checks before it sends. All reads share that
 * reader, so a frame left over from one read answers the next.
 */
#include "ControlTestClient.h"

#include "ControlFrame.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace sievegate_test {

ControlTestClient::ControlTestClient(const QString &socketPath) {
  const QByteArray path = QFile::encodeName(socketPath);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // At most one byte less than the field holds is copied, so the zeroed address keeps a closing
  // NUL.
  std::memcpy(address.sun_path, path.constData(), std::min<std::size_t>(std::size_t(path.size()), sizeof address.sun_path - 1));
  fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (::connect(fd_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

ControlTestClient::~ControlTestClient() {
  if (fd_ >= 0) ::close(fd_);
}

bool ControlTestClient::sendRaw(const QByteArray &bytes) {
  std::size_t sent = 0;
  while (sent < std::size_t(bytes.size())) {
    const ssize_t n = ::send(fd_, bytes.constData() + sent, std::size_t(bytes.size()) - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += std::size_t(n);
  }
  return true;
}

std::optional<QByteArray> ControlTestClient::readReply(int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  char buffer[65536];
  for (;;) {
    // Buffered frames come first: one recv may bring more than one.
    if (auto frame = reader_.next()) return QByteArray::fromStdString(*frame);
    // The time left is worked out anew each round, so a reply arriving in pieces cannot stretch
    // the wait.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, int(left.count())) <= 0) return std::nullopt;
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n == 0 || (n < 0 && errno == ECONNRESET)) closedByDaemon_ = true;
    if (n <= 0) return std::nullopt;
    reader_.append(buffer, std::size_t(n));
  }
}

std::optional<QByteArray> ControlTestClient::request(const QByteArray &json, int timeoutMs) {
  if (fd_ < 0) return std::nullopt;
  if (!sendRaw(QByteArray::fromStdString(vantry::encodeControlFrame(json.toStdString())))) return std::nullopt;
  return readReply(timeoutMs);
}

}  // namespace sievegate_test
