// A function served as the README's start serves it, under an ordinary
// account's limit of 1,024 open files, against clients that hold
// connections: more idle ones than it has files, heads that never end, bodies
// sent a byte at a time. It keeps answering, drops what it cannot take, and
// each held connection is closed by it in the end.
#include "DenoFunction.h"

#include "support/Waits.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <vector>

namespace function_serving_test {

// Connections to 127.0.0.1:port, each sending `first` once connected.
class Clients {
 public:
  Clients(int port, int count, const QByteArray &first) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // In batches the listener's queue holds: past it the kernel would keep a
    // connection the client counts as open and the function never sees.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (int(fds_.size()) < count && std::chrono::steady_clock::now() < until) {
      std::vector<pollfd> batch;
      for (int i = 0; i < 200 && int(fds_.size()) + int(batch.size()) < count; ++i) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (fd < 0) return;
        ::connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to);
        batch.push_back({fd, POLLOUT, 0});
      }
      // Each one connected, then its first bytes.
      for (size_t done = 0; done < batch.size() && std::chrono::steady_clock::now() < until;) {
        poll(batch.data(), batch.size(), 1000);
        for (pollfd &p : batch) {
          if (p.fd < 0 || !(p.revents & (POLLOUT | POLLERR | POLLHUP))) continue;
          if (!first.isEmpty() && ::send(p.fd, first.constData(), size_t(first.size()), MSG_NOSIGNAL) != first.size()) ++failed_;
          fds_.push_back(p.fd);
          p.fd = -p.fd - 1;  // poll skips it from now on
          ++done;
        }
      }
      for (const pollfd &p : batch)
        if (p.fd >= 0) ::close(p.fd);
    }
  }
  ~Clients() {
    for (int fd : fds_) ::close(fd);
  }
  int count() const { return int(fds_.size()); }
  int failedToSend() const { return failed_; }
  // Sends one more byte on each connection still open (a trickling body).
  void trickle() {
    for (int fd : fds_) ::send(fd, "x", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
  }
  // How many the server has closed: a read gives their end, or an error (what
  // it answered before, if anything, is read past).
  int closedByServer() {
    closed_.resize(fds_.size(), false);
    for (size_t i = 0; i < fds_.size(); ++i) {
      char bytes[4096];
      for (ssize_t n = 1; !closed_[i] && n > 0;) {
        n = ::recv(fds_[i], bytes, sizeof bytes, MSG_DONTWAIT);
        closed_[i] = n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
      }
    }
    return int(std::count(closed_.begin(), closed_.end(), true));
  }
  // Waits up to `ms` for something to happen on a connection still open.
  void waitForEvents(int ms) {
    std::vector<pollfd> open;
    for (size_t i = 0; i < fds_.size(); ++i)
      if (i >= closed_.size() || !closed_[i]) open.push_back({fds_[i], POLLIN | POLLRDHUP, 0});
    poll(open.data(), open.size(), ms);
  }

 private:
  std::vector<int> fds_;
  std::vector<bool> closed_;
  int failed_ = 0;
};

// The function's answer to a plain request, once it gives one.
int statusOf(const QString &url) {
  QNetworkAccessManager network;
  QNetworkRequest request{QUrl(url)};
  request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
  request.setRawHeader("Authorization", "Bearer some-token");
  request.setTransferTimeout(10000);
  QNetworkReply *reply = network.post(request, QByteArray("{}"));
  if (!vantry_test::runUntil([reply] { return reply->isFinished(); }, 15000)) return -1;
  reply->deleteLater();
  return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

TEST(FunctionServing, NoClientStopsAFunction) {
  // The test holds more connections than the function has files.
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = std::min<rlim_t>(files.rlim_max, 8192);
  setrlimit(RLIMIT_NOFILE, &files);
  if (files.rlim_cur < 3000) GTEST_SKIP() << "this account may open only " << files.rlim_cur << " files";

  backend_testing::DenoFunction::Environment bare;
  bare.openFileLimit = 1024;
  bare.more = {{"FUNCTION_HEAD_TIMEOUT_MS", "1000"}, {"FUNCTION_BODY_BYTES_PER_SECOND", "1000"}};
  backend_testing::DenoFunction f(QStringLiteral("chat-push"), bare);
  ASSERT_EQ(f.failure(), QString());
  const int port = QUrl(f.url()).port();
  // Unset up, it answers every request 503 at once: its answer shows it serves.
  ASSERT_EQ(statusOf(f.url()), 503);

  const auto allClosed = [&f](Clients &c, int withinSeconds, bool trickle) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(withinSeconds);
    while (c.closedByServer() < c.count() && std::chrono::steady_clock::now() < until) {
      if (trickle) c.trickle();
      c.waitForEvents(200);
      if (!f.running()) return false;
    }
    return c.closedByServer() == c.count();
  };
  {
    // Idle connections, more than its files; then heads that never end.
    Clients idle(port, 1500, {});
    Clients heads(port, 500, "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-");
    // A request among them may be dropped while those before it in the
    // listener's queue take their turns; it is answered in the end.
    int answered = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (answered != 503 && f.running() && std::chrono::steady_clock::now() < until) answered = statusOf(f.url());
    EXPECT_EQ(answered, 503) << "a request while they are held";
    EXPECT_TRUE(allClosed(idle, 120, false)) << idle.closedByServer() << " of " << idle.count() << " idle ones closed";
    EXPECT_TRUE(allClosed(heads, 120, false)) << heads.closedByServer() << " of " << heads.count() << " heads closed";
    ASSERT_TRUE(f.running());
  }
  {
    // Bodies sent a byte at a time, far below the least rate.
    Clients bodies(port, 200, "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100000\r\n\r\n{");
    EXPECT_TRUE(allClosed(bodies, 120, true)) << bodies.closedByServer() << " of " << bodies.count() << " bodies closed";
  }
  ASSERT_TRUE(f.running());
  EXPECT_EQ(statusOf(f.url()), 503) << "a request after them";
}

}  // namespace function_serving_test
