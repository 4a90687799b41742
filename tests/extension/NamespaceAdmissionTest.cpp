// The forwarder's door inside a network namespace, against a flood that
// spreads itself over what the door used to count: hundreds of source
// ports, and names each in a domain and top-level zone of their own.
#include "NamespaceDaemon.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <thread>

namespace sievegate_test {
namespace namespace_admission_test {

// One local program (uid 4242) asks never-answered names, each in a domain
// and top-level zone of its own, from 256 ports: another program's good
// names, in new domains and in a known one, are all answered meanwhile.
TEST_F(NamespaceDaemon, AFloodFromManyPortsOfOneProgramNeverTurnsOthersAway) {
  writeBlockSet({QStringLiteral("blocked.example")});
  upstream_->setSilentSuffix("silent");
  auto daemon = startDaemon({QStringLiteral("--max-in-flight"), QStringLiteral("64")});
  ASSERT_TRUE(daemon->started());
  ASSERT_EQ(rcodeFor("good.example"), 0);  // known from here on

  std::vector<int> ports;
  std::thread opener([&] {
    inside([&] {
      ::syscall(SYS_setfsuid, 4242);  // this thread only: its new sockets are uid 4242's
      for (int i = 0; i < 256; ++i) {
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(53);
        ::inet_pton(AF_INET, "10.13.37.1", &a.sin_addr);
        if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0) ports.push_back(fd);
        else ::close(fd);
      }
      ::syscall(SYS_setfsuid, 0);
    });
  });
  opener.join();
  ASSERT_EQ(ports.size(), 256u);

  std::atomic<long> sent{0};
  std::atomic<bool> done{false};
  std::thread flooder([&] {
    // 2,000 a second for 6 s, each from the next port.
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto next = start;
    for (long i = 0; Clock::now() - start < std::chrono::seconds(6);) {
      for (int k = 0; k < 2; ++k, ++i) {
        const std::string n = std::to_string(i);
        const Bytes q = dnsQuery("n.d" + n + ".t" + n + "silent", {.id = std::uint16_t(i)});
        if (::send(ports[std::size_t(i) % ports.size()], q.data(), q.size(), MSG_DONTWAIT) > 0) ++sent;
      }
      next += std::chrono::milliseconds(1);
      std::this_thread::sleep_until(next);  // pacing of the load, not a wait for the daemon
    }
    done = true;
  });
  std::map<std::string, int> wrong, total;
  std::map<std::string, std::string> codes;
  while (!done)
    for (const std::string kind : {"new", "known"}) {
      const int n = total[kind]++;
      const std::string name = kind == "new" ? "www.site" + std::to_string(n) + ".example" : "good.example";
      if (const int code = rcodeFor(name); code != 0) {
        if (++wrong[kind] <= 20) codes[kind] += " " + std::to_string(code);
      }
    }
  flooder.join();
  for (int fd : ports) ::close(fd);
  EXPECT_GT(sent.load(), 6000);
  for (const std::string kind : {"new", "known"})
    EXPECT_EQ(wrong[kind], 0) << kind << " of " << total[kind] << ", the first answered:" << codes[kind];
  stopCleanly(*daemon);
}

// A program whose sockets the kernel can no longer tell (each datagram from
// a socket closed right after it was sent) gets the share of one sender: at
// 10,000 and 20,000 a second the daemon keeps its core and another uid's
// good names are answered, in known and new domains.
TEST_F(NamespaceDaemon, AFloodFromSocketsAlreadyClosedTakesNoMoreThanOneSendersShare) {
  writeBlockSet({QStringLiteral("blocked.example")});
  upstream_->setSilentSuffix("silent");
  auto daemon = startDaemon();
  ASSERT_TRUE(daemon->started());
  ASSERT_EQ(rcodeFor("good.example"), 0);
  for (const char *rate : {"10000", "20000"}) {
    auto flood = startFlood({QStringLiteral("fresh"), QStringLiteral("--rate"), QLatin1String(rate)}, asUid(4242));
    long sent = 0;
    double seconds = 0;
    const Probed p = probeDuringFlood(*flood, sent, seconds);
    EXPECT_GT(double(sent), seconds * std::atof(rate) / 2) << rate;
    expectServed(p, std::string("a flood from closed sockets at ") + rate + " q/s");
  }
  stopCleanly(*daemon);
}

}  // namespace namespace_admission_test
}  // namespace sievegate_test
