// The program started from a large list it finds in its state folder (as
// every restart and boot does), then asked every listed name and as many
// unlisted ones over its packet descriptor: listed names get NXDOMAIN,
// unlisted ones the upstream's answer, and the daemon lives on. The names
// are random labels under many suffixes, from a fixed seed.
#include "support/DaemonProcess.h"
#include "support/DnsTestPackets.h"
#include "support/FakeUpstream.h"

#include "ProviderConfigurationStore.h"

#include "FilterBlockSet.h"
#include "FilterEnforcedLists.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <optional>
#include <poll.h>
#include <random>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <unordered_set>
#include <utility>
#include <vector>

namespace sievegate_test {
namespace saved_list_start_test {

using namespace vantry;

// An AddressSanitizer build (scripts/test-sanitizers) runs it with a million names.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kListed = 1'000'000;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr std::size_t kListed = 1'000'000;
#else
constexpr std::size_t kListed = 100'000;
#endif
#else
constexpr std::size_t kListed = 100'000;
#endif
constexpr std::size_t kUnlisted = 100'000;

// Names like "inhut66058.co.uk": a random label and a number under one of a
// few hundred suffixes of one or two labels. An unlisted name ends its first
// label with '-', which no listed name does.
class NameMaker {
 public:
  explicit NameMaker(std::uint64_t seed) : random_(seed) {
    for (const char *s : {"com", "net", "org", "io", "co.uk", "info", "xyz", "de", "com.au", "co.jp", "ru", "fr"})
      suffixes_.emplace_back(s);
    while (suffixes_.size() < 400) {
      std::string s = letters(2 + random_() % 4);
      if (random_() % 4 == 0) s = letters(2 + random_() % 2) + '.' + s;
      suffixes_.push_back(std::move(s));
    }
  }
  std::string name(bool listed) {
    std::string n = letters(3 + random_() % 6) + std::to_string(random_() % 100000);
    if (!listed) n += '-';
    return n + '.' + suffixes_[random_() % suffixes_.size()];
  }

 private:
  std::string letters(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s.push_back(char('a' + random_() % 26));
    return s;
  }
  std::mt19937_64 random_;
  std::vector<std::string> suffixes_;
};

std::vector<std::string> distinctNames(NameMaker &maker, std::size_t count, bool listed) {
  std::unordered_set<std::string> seen;
  std::vector<std::string> out;
  out.reserve(count);
  while (out.size() < count) {
    std::string n = maker.name(listed);
    if (seen.insert(n).second) out.push_back(std::move(n));
  }
  return out;
}

// The configuration file as the daemon writes it after the app saved the
// names: the block set and its enforced lists.
QByteArray savedConfiguration(const std::vector<std::string> &names) {
  FilterBlockSet set;
  FilterEnforcedLists::Snapshot lists;
  set.customDomains.reserve(names.size());
  for (const std::string &n : names) set.customDomains.push_back(QString::fromStdString(n));
  lists.blocked = set.customDomains;
  std::sort(lists.blocked.begin(), lists.blocked.end());
  lists.catalogVersion = 1;
  return ProviderConfigurationStore::encode({set.encode(), lists.encode()});
}

// Asks each name, a window of queries in flight at a time, as a resolver
// client does: a query whose answer was lost (a full buffer drops a datagram,
// on the loopback as on a TUN queue) or that got SERVFAIL is asked again
// after a second. `rcodes[i]` is the answer's rcode, -1 for none. Stops when
// the daemon closes its end, or nothing is answered for 20 s.
struct Asked {
  std::vector<int> rcodes;
  std::size_t forwarded = 0;  // answers holding the upstream's address
  std::size_t answered = 0;
};
Asked askAll(int fd, const std::vector<const std::string *> &names) {
  using Clock = std::chrono::steady_clock;
  constexpr std::size_t kWindow = 64;
  Asked out;
  out.rcodes.assign(names.size(), -1);
  struct Pending {
    std::size_t name = SIZE_MAX;
    Clock::time_point sent;
    Bytes query;
  };
  std::vector<Pending> byId(kWindow);
  std::vector<std::uint16_t> freeIds;
  for (std::size_t id = kWindow; id-- > 0;) freeIds.push_back(std::uint16_t(id));
  const auto ask = [&](std::uint16_t id) {
    QueryOptions options;
    options.id = id;
    Bytes &query = byId[id].query;
    query = queryPacket(*names[byId[id].name], options);
    byId[id].sent = Clock::now();
    return ::send(fd, query.data(), query.size(), MSG_NOSIGNAL) == ssize_t(query.size());
  };
  std::size_t next = 0;
  Clock::time_point lastAnswer = Clock::now(), lastLook = lastAnswer;
  Bytes buffer(65536);
  while (out.answered < names.size()) {
    while (next < names.size() && !freeIds.empty()) {
      const std::uint16_t id = freeIds.back();
      freeIds.pop_back();
      byId[id].name = next++;
      if (!ask(id)) return out;
    }
    const Clock::time_point now = Clock::now();
    if (now - lastAnswer > std::chrono::seconds(20)) return out;
    if (now - lastLook > std::chrono::milliseconds(200)) {
      lastLook = now;
      for (std::uint16_t id = 0; id < kWindow; ++id)
        if (byId[id].name != SIZE_MAX && now - byId[id].sent > std::chrono::seconds(1) && !ask(id)) return out;
    }
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 200) == 0) continue;
    const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
    if (n <= 0) return out;
    const Bytes reply(buffer.begin(), buffer.begin() + n);
    const Bytes dns = dnsOf(reply);
    if (dns.size() < 12 || u16(dns, 0) >= kWindow || byId[u16(dns, 0)].name == SIZE_MAX) continue;
    const std::uint16_t id = u16(dns, 0);
    // (A late answer to an ID's earlier name: its question tells.)
    const Bytes question = dnsOf(byId[id].query);
    if (dns.size() < question.size() || !std::equal(question.begin() + 12, question.end(), dns.begin() + 12)) continue;
    const int rcode = rcodeOf(reply);
    if (rcode == 2) continue;  // asked again in a while
    const std::size_t i = std::exchange(byId[id].name, SIZE_MAX);
    freeIds.push_back(id);
    out.rcodes[i] = rcode;
    if (answerAddresses(reply) == std::vector<std::string>{"192.0.2.7"}) ++out.forwarded;
    ++out.answered;
    lastAnswer = Clock::now();
  }
  return out;
}

// The program on a socketpair, started on a state folder a test filled.
class SavedStateRun {
 public:
  SavedStateRun()
      : state_(dir_.filePath(QStringLiteral("state"))), owner_(dir_.filePath(QStringLiteral("owner"))) {
    QDir().mkpath(state_);
    QFile f(owner_);
    if (f.open(QIODevice::WriteOnly)) f.write(QByteArray::number(::geteuid()));
  }
  ~SavedStateRun() {
    if (packets_ >= 0) ::close(packets_);
  }
  QString path(const QString &name) const { return state_ + QLatin1Char('/') + name; }
  bool plant(const QString &name, const QByteArray &bytes) const {
    QDir().mkpath(QFileInfo(path(name)).absolutePath());
    QFile f(path(name));
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
  }
  bool start() {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) return false;
    daemon_.emplace(socketpairDaemonArguments(state_, dir_.filePath(QStringLiteral("run/control.sock")), owner_,
                                              upstream_.port()),
                    fds[1]);
    ::close(fds[1]);
    packets_ = fds[0];
    // A million names under AddressSanitizer take a while to load.
    return daemon_->started() && daemon_->waitReady(300000);
  }
  std::optional<int> stop() {
    daemon_->signal(SIGTERM);
    return daemon_->waitExit(120000);
  }
  int packets() const { return packets_; }

 private:
  QTemporaryDir dir_;
  QString state_, owner_;
  FakeUpstream upstream_;
  std::optional<DaemonProcess> daemon_;
  int packets_ = -1;
};

TEST(SievegateSavedList, StartsFromALargeSavedListAndAnswersEveryName) {
  NameMaker maker(0x5347'2026);
  const std::vector<std::string> listed = distinctNames(maker, kListed, true);
  const std::vector<std::string> unlisted = distinctNames(maker, kUnlisted, false);
  SavedStateRun run;
  ASSERT_TRUE(run.plant(QStringLiteral("provider-configuration.bin"), savedConfiguration(listed)));
  ASSERT_TRUE(run.start());

  // The file's list is in force once the daemon is ready. Listed and
  // unlisted names in turn, as they come on a machine.
  std::vector<const std::string *> order;
  order.reserve(listed.size() + unlisted.size());
  for (std::size_t i = 0; i < std::max(listed.size(), unlisted.size()); ++i) {
    if (i < listed.size()) order.push_back(&listed[i]);
    if (i < unlisted.size()) order.push_back(&unlisted[i]);
  }
  const Asked asked = askAll(run.packets(), order);
  ASSERT_EQ(asked.answered, order.size()) << "the daemon stopped answering after " << asked.answered << " answers";
  std::size_t notBlocked = 0, blocked = 0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const bool isListed = order[i] >= listed.data() && order[i] < listed.data() + listed.size();
    if (isListed && asked.rcodes[i] != 3 && notBlocked++ < 5) ADD_FAILURE() << *order[i] << " got " << asked.rcodes[i];
    if (!isListed && asked.rcodes[i] != 0 && blocked++ < 5) ADD_FAILURE() << *order[i] << " got " << asked.rcodes[i];
  }
  EXPECT_EQ(notBlocked, 0u);
  EXPECT_EQ(blocked, 0u);
  EXPECT_EQ(asked.forwarded, unlisted.size());
  EXPECT_EQ(run.stop(), std::optional<int>(0));
}

// A crash in the middle of a write leaves the new version beside its file;
// the next start removes those, and only those.
TEST(SievegateSavedList, AStartRemovesWhatACrashLeftUnfinished) {
  SavedStateRun run;
  const std::string name = "kept.example";
  ASSERT_TRUE(run.plant(QStringLiteral("provider-configuration.bin"), savedConfiguration({name})));
  const QStringList unfinished = {QStringLiteral(".provider-configuration.last-good.bin.new-4242"),
                                  QStringLiteral(".provider-configuration.bin.new-17"),
                                  QStringLiteral("private/.R7TX3MP2WQ.com.vantry.filter.json.new-99")};
  // Not of the form a write leaves.
  const QStringList others = {QStringLiteral("notes.new-12"), QStringLiteral(".draft.new-abc"),
                              QStringLiteral(".provider-configuration.bin.new-")};
  for (const QString &file : unfinished + others) ASSERT_TRUE(run.plant(file, QByteArray(4096, 'x'))) << file.toStdString();
  ASSERT_TRUE(run.start());
  for (const QString &file : unfinished) EXPECT_FALSE(QFile::exists(run.path(file))) << file.toStdString();
  for (const QString &file : others) EXPECT_TRUE(QFile::exists(run.path(file))) << file.toStdString();
  const Asked asked = askAll(run.packets(), {&name});
  ASSERT_EQ(asked.answered, 1u);
  EXPECT_EQ(asked.rcodes[0], 3);
  EXPECT_EQ(run.stop(), std::optional<int>(0));
}

}  // namespace saved_list_start_test
}  // namespace sievegate_test
