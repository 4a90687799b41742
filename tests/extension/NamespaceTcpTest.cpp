// DNS over TCP to the daemon inside a network namespace, from the kernel's
// own TCP as every program on the machine uses it: names nobody answers,
// bursts of connects and programs that hold connections open never take
// TCP lookups away from the others.
#include "NamespaceDaemon.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <sys/syscall.h>
#include <thread>

namespace sievegate_test {
namespace namespace_tcp_test {

int rcode(const Bytes &message) { return message[3] & 0x0F; }

class NamespaceTcp : public NamespaceDaemon {
 protected:
  // `count` connections opened as fast as the kernel makes them, from this
  // thread inside the namespace (with `uid` as the sockets' owner); those that opened.
  std::vector<int> openMany(int count, std::optional<std::uint32_t> uid = std::nullopt) {
    std::vector<int> fds;
    inside([&] {
      if (uid) ::syscall(SYS_setfsuid, *uid);  // this thread only: its new sockets are uid's
      for (int i = 0; i < count; ++i)
        if (const int fd = tcpConnectHere(5); fd >= 0) fds.push_back(fd);
      if (uid) ::syscall(SYS_setfsuid, 0);
    });
    return fds;
  }
};

// Forty connections each waiting for a name nobody answers all reach the
// upstream at once, and another program's TCP lookup is answered meanwhile.
TEST_F(NamespaceTcp, NamesNobodyAnswersHoldUpNoOtherTcpLookup) {
  writeBlockSet({QStringLiteral("blocked.example")});
  upstream_->setSilentSuffix("silent.example");
  auto daemon = startDaemon({QStringLiteral("--upstream-timeout-ms"), QStringLiteral("60000")});
  ASSERT_TRUE(daemon->started());
  std::vector<int> held;
  for (int i = 0; i < 40; ++i) {
    const int fd = tcpClient();
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(sendFramed(fd, dnsQuery("n" + std::to_string(i) + ".silent.example", {.id = std::uint16_t(i + 1)})));
    held.push_back(fd);
  }
  EXPECT_TRUE(upstream_->waitForTcpQueries(40, std::chrono::seconds(30)))
      << upstream_->tcpQueries() << " of 40 reached the upstream";
  const auto good = askOverTcp(dnsQuery("good.example", {.id = 0x4242}));
  ASSERT_GE(good.size(), 12u) << "no answer over TCP while names nobody answers wait";
  EXPECT_EQ(u16(good, 0), 0x4242);
  EXPECT_EQ(rcode(good), 0);
  const auto blocked = askOverTcp(dnsQuery("www.blocked.example", {.id = 0x4243}));
  ASSERT_GE(blocked.size(), 12u);
  EXPECT_EQ(rcode(blocked), 3);
  for (int fd : held) {
    EXPECT_FALSE(readFramed(fd, 0)) << "a name nobody answers got a reply before its time-out";
    ::close(fd);
  }
  stopCleanly(*daemon);
}

// More connects at once than the daemon keeps places (300 against 256, as a
// burst from other programs): none is reset before it asks, every one that
// then asks is answered, and a lookup from elsewhere is answered meanwhile.
TEST_F(NamespaceTcp, ABurstOfConnectsResetsNoConnectionBeforeItsFirstQuery) {
  writeBlockSet({QStringLiteral("blocked.example")});
  auto daemon = startDaemon();
  ASSERT_TRUE(daemon->started());
  std::vector<int> idle = openMany(300);
  EXPECT_EQ(idle.size(), 300u);
  const Bytes good = askOverTcp(dnsQuery("good.example", {.id = 0x4301}));
  ASSERT_GE(good.size(), 12u) << "no TCP lookup while the burst's connections are open";
  EXPECT_EQ(rcode(good), 0);
  int answered = 0;
  for (std::size_t i = 0; i < idle.size(); ++i) {
    const int fd = idle[i];
    if (sendFramed(fd, dnsQuery("www.blocked.example", {.id = std::uint16_t(i + 1)})))
      if (const auto reply = readFramed(fd, 10000); reply && reply->size() >= 12 && rcode(*reply) == 3) ++answered;
    ::close(fd);
  }
  EXPECT_EQ(answered, int(idle.size())) << "connections reset or unanswered after their handshake";
  stopCleanly(*daemon);
}

// One program (one owner) opens more connections than there are places and
// keeps each busy with a part of a query that it completes and begins again
// every two seconds: everyone else's lookups still get through.
TEST_F(NamespaceTcp, OneOwnerCannotHoldEveryPlace) {
  writeBlockSet({QStringLiteral("blocked.example")});
  auto daemon = startDaemon();
  ASSERT_TRUE(daemon->started());
  const Bytes query = dnsQuery("www.blocked.example", {.id = 0x4401});
  Bytes framed = {std::uint8_t(query.size() >> 8), std::uint8_t(query.size())};
  framed.insert(framed.end(), query.begin(), query.end());
  const std::size_t half = framed.size() / 2;
  std::atomic<bool> holding{false}, stop{false};
  std::thread holder([&] {
    std::vector<int> fds = openMany(300, 4242);
    for (int fd : fds) ::send(fd, framed.data(), half, MSG_NOSIGNAL | MSG_DONTWAIT);
    holding = true;
    holding.notify_all();
    // Bounded: at most 20 rounds of two seconds.
    for (int round = 0; round < 20 && !stop; ++round) {
      std::this_thread::sleep_for(std::chrono::seconds(2));  // the attack's own pace
      std::uint8_t drain[4096];
      for (int fd : fds) {
        while (::recv(fd, drain, sizeof drain, MSG_DONTWAIT) > 0) {
        }
        ::send(fd, framed.data() + half, framed.size() - half, MSG_NOSIGNAL | MSG_DONTWAIT);
        ::send(fd, framed.data(), half, MSG_NOSIGNAL | MSG_DONTWAIT);
      }
    }
    for (int fd : fds) ::close(fd);
  });
  holding.wait(false);
  // Asked after the holder's first refresh, when a frame begun anew would keep its place.
  std::this_thread::sleep_for(std::chrono::seconds(3));  // the attack's pace, not a wait for the daemon
  int answered = 0;
  for (int i = 0; i < 3; ++i) {
    const Bytes reply = askOverTcp(dnsQuery("good.example", {.id = std::uint16_t(0x4500 + i)}));
    if (reply.size() >= 12 && rcode(reply) == 0) ++answered;
  }
  stop = true;
  holder.join();
  EXPECT_EQ(answered, 3) << "lookups of another owner went unanswered";
  stopCleanly(*daemon);
}

// One owner's connections each wait for a name nobody answers, more of them
// than there are places: the places it may take run out before the table
// does, and another owner's lookup is answered while they wait.
TEST_F(NamespaceTcp, OneOwnersWaitingQueriesLeaveRoomForOthers) {
  writeBlockSet({QStringLiteral("blocked.example")});
  upstream_->setSilentSuffix(".silent");
  auto daemon = startDaemon({QStringLiteral("--upstream-timeout-ms"), QStringLiteral("60000")});
  ASSERT_TRUE(daemon->started());
  std::vector<int> held;
  std::thread holder([&] {
    held = openMany(300, 4242);
    for (std::size_t i = 0; i < held.size(); ++i)
      sendFramed(held[i], dnsQuery("n.d" + std::to_string(i) + ".silent", {.id = std::uint16_t(i + 1)}));
  });
  holder.join();
  EXPECT_EQ(held.size(), 300u);
  ASSERT_TRUE(upstream_->waitForTcpQueries(64, std::chrono::seconds(30))) << upstream_->tcpQueries();
  const Bytes good = askOverTcp(dnsQuery("good.example", {.id = 0x4601}));
  ASSERT_GE(good.size(), 12u) << "another owner's lookup found no place";
  EXPECT_EQ(rcode(good), 0);
  RecordProperty("held_queries_forwarded", upstream_->tcpQueries());
  EXPECT_LT(upstream_->tcpQueries(), 256) << "one owner took every place";
  for (int fd : held) ::close(fd);
  stopCleanly(*daemon);
}

// A few owners (4 × 70 connections, 8 × 40) each ask names nobody answers
// on every connection, asking again as soon as the SERVFAIL comes back: a
// program of another owner still has its TCP lookups answered.
TEST_F(NamespaceTcp, AFewOwnersWaitingOnEveryPlaceLockNobodyOut) {
  writeBlockSet({QStringLiteral("blocked.example")});
  upstream_->setSilentSuffix(".silent");
  auto daemon = startDaemon();
  ASSERT_TRUE(daemon->started());
  struct Spread {
    unsigned owners;
    int connections;
  };
  for (const Spread spread : {Spread{4, 70}, Spread{8, 40}}) {
    const int before = upstream_->tcpQueries();
    std::vector<std::unique_ptr<QProcess>> floods;
    for (unsigned k = 0; k < spread.owners; ++k)
      floods.push_back(startFlood({QStringLiteral("tcp"), QStringLiteral("--connections"),
                                   QString::number(spread.connections), QStringLiteral("--suffix"), QStringLiteral(".silent")},
                                  asUid(5000 + k)));
    // The places are taken once the queries reach the upstream.
    ASSERT_TRUE(upstream_->waitForTcpQueries(before + 240, std::chrono::seconds(30)))
        << upstream_->tcpQueries() - before << " held queries reached the upstream";
    int asked = 0, answered = 0;
    // Over more than one round of the holders' 4-s time-outs, and five
    // lookups at least however long each takes.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(9);
    while (std::chrono::steady_clock::now() < end || asked < 5) {
      // A reply says the lookup found a place; its rcode may be an upstream's
      // time-out on a busy machine.
      const Bytes reply = askOverTcp(dnsQuery("good.example", {.id = std::uint16_t(0x4700 + asked)}));
      ++asked;
      if (reply.size() >= 12) ++answered;
    }
    for (auto &flood : floods) EXPECT_GT(finishFlood(*flood), 0);
    EXPECT_EQ(answered, asked) << spread.owners << " owners × " << spread.connections
                               << " connections: another owner's TCP lookups went unanswered";
  }
  stopCleanly(*daemon);
}

}  // namespace namespace_tcp_test
}  // namespace sievegate_test
