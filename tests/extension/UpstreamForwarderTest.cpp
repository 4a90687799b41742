// The forwarder's cap on clients' queries: a query let in keeps its slot
// (never given up for another), the rest waits or is turned away, so that no
// domain, source or parent zone holds the slots the others need and new
// domains never take those kept for domains the upstream answers; and which
// domain is turned away at once (what the packet path asks before handing a
// query over).
#include "UpstreamForwarder.h"

#include "support/DnsTestPackets.h"
#include "support/FakeUpstream.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

namespace sievegate_test {
namespace upstream_forwarder_test {

using namespace vantry;
using Kind = UpstreamForwarder::Outcome::Kind;

// The door alone, with no room to wait in: what it lets in at once.
UpstreamForwarder::Options doorAlone(std::size_t slots) {
  UpstreamForwarder::Options o;
  o.maxInFlight = slots;
  o.waitingRoom = 0;
  return o;
}

// An upstream that answers only when told: the queries it holds, in the
// order they came.
class HeldUpstream {
 public:
  HeldUpstream() { fd_ = loopbackSocket(SOCK_DGRAM, port_); }
  ~HeldUpstream() { ::close(fd_); }
  std::uint16_t port() const { return port_; }
  // The first labels of the next `count` queries, in the order they came
  // (fewer when the upstream waited 30 s for one).
  std::vector<std::string> take(std::size_t count) {
    std::vector<std::string> names;
    while (names.size() < count) {
      pollfd ready{fd_, POLLIN, 0};
      if (::poll(&ready, 1, 30000) != 1) break;
      Held h;
      h.query.resize(4096);
      h.fromLength = sizeof h.from;
      const ssize_t n = ::recvfrom(fd_, h.query.data(), h.query.size(), 0, reinterpret_cast<sockaddr *>(&h.from),
                                   &h.fromLength);
      if (n <= 13) continue;
      h.query.resize(std::size_t(n));
      names.emplace_back(reinterpret_cast<const char *>(h.query.data() + 13), h.query[12]);
      held_.push_back(std::move(h));
    }
    return names;
  }
  // Answers every query it holds (NOERROR, no records).
  void answerAll() {
    for (Held &h : held_) {
      h.query[2] |= 0x80;
      h.query[3] = 0;
      ::sendto(fd_, h.query.data(), h.query.size(), 0, reinterpret_cast<sockaddr *>(&h.from), h.fromLength);
    }
    held_.clear();
  }

 private:
  struct Held {
    Bytes query;
    sockaddr_storage from{};
    socklen_t fromLength = 0;
  };
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::vector<Held> held_;
};

class ForwarderCap : public ::testing::Test {
 protected:
  void SetUp() override { upstream_.setSilentSuffix("flood.example"); }

  void ask(UpstreamForwarder &forwarder, const std::string &name, const std::string &domain,
           const std::string &source = {}, std::uint16_t port = 0,
           std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
    forwarder.query(upstream_.address(), port ? port : upstream_.port(), dnsQuery(name), timeout,
                    [this, name](UpstreamForwarder::Outcome outcome) {
                      std::lock_guard lock(mutex_);
                      outcomes_[name] = outcome.kind;
                      changed_.notify_all();
                    },
                    false, domain, source);
  }

  std::size_t outcomeCount() {
    std::lock_guard lock(mutex_);
    return outcomes_.size();
  }

  std::optional<Kind> outcomeOf(const std::string &name) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(30), [&] { return outcomes_.count(name) > 0; });
    if (!outcomes_.count(name)) return std::nullopt;
    return outcomes_[name];
  }

  // The forwarder's thread counts what it began; this waits for its count.
  static bool becomes(const std::function<bool()> &condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  FakeUpstream upstream_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, Kind> outcomes_;
};

TEST_F(ForwarderCap, AQueryLetInKeepsItsSlotAndTheRestIsTurnedAwayAtOnce) {
  // 16 slots: new domains have 4 and may borrow half of the answered
  // domains' 12 while those are free, so 10; answered domains 12.
  struct Query {
    std::string domain, source;
    bool letIn;  // else turned away at once
  };
  struct Case {
    std::string what;
    std::vector<Query> asked;  // in order; the upstream never answers them
  };
  auto many = [](int count, const std::function<Query(int)> &make) {
    std::vector<Query> out;
    for (int i = 0; i < count; ++i) out.push_back(make(i));
    return out;
  };
  auto then = [](std::vector<Query> queries, const std::vector<Query> &more) {
    queries.insert(queries.end(), more.begin(), more.end());
    return queries;
  };
  const std::vector<Case> cases = {
      {"one domain holds at most half of the slots it finds; other domains still get theirs",
       then(many(8, [](int i) { return Query{"flood.example", "s" + std::to_string(i), i < 5}; }),
            {{"other.example", "s9", true}, {"flood.example", "s10", false}})},
      {"names each in a zone of their own under one parent count as that parent",
       then(many(8, [](int i) { return Query{"z" + std::to_string(i) + ".test", "s" + std::to_string(i), i < 5}; }),
            {{"site.example", "s9", true}, {"z9.test", "s10", false}})},
      {"one source over many zones holds at most half; other sources still get theirs",
       then(many(8, [](int i) { return Query{"d.zone" + std::to_string(i), "s1", i < 5}; }),
            {{"e.other", "s2", true}, {"f.more", "s1", false}})},
      {"new domains never take the slots answered domains keep",
       then(many(11, [](int i) { return Query{"d.zone" + std::to_string(i), "s" + std::to_string(i), i < 10}; }),
            {{"good.example", "s20", true}, {"good.example", "s21", true}})},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    {
      std::lock_guard lock(mutex_);
      outcomes_.clear();
    }
    UpstreamForwarder forwarder(doorAlone(16));
    const int sentBefore = upstream_.queries();
    ask(forwarder, "www.good.example", "good.example");
    ASSERT_EQ(outcomeOf("www.good.example"), Kind::answered);
    std::size_t turnedAway = 0, letIn = 0;
    for (std::size_t i = 0; i < c.asked.size(); ++i) {
      const Query &q = c.asked[i];
      const std::string name = "q" + std::to_string(i) + ".flood.example";
      ask(forwarder, name, q.domain, q.source);
      // Decided when it reached the upstream or has its outcome.
      ASSERT_TRUE(becomes([&] { return upstream_.queries() - sentBefore + int(outcomeCount()) == int(i) + 3; })) << name;
      if (q.letIn) ++letIn;
      else ++turnedAway;
      if (q.letIn) EXPECT_EQ(upstream_.queries() - sentBefore, int(letIn) + 1) << name << " was turned away";
      else EXPECT_EQ(outcomeOf(name), Kind::overloaded) << name << " was let in";
      // No query let in before was given up for this one.
      EXPECT_EQ(outcomeCount(), 1 + turnedAway) << name;
    }
  }
}

TEST_F(ForwarderCap, OneDomainNeverHoldsMoreThanAQuarterOfTheSlots) {
  // 400 slots: a domain holds at most 100, however many are free.
  UpstreamForwarder forwarder(UpstreamForwarder::Options{0, 400});
  for (int i = 0; i < 100; ++i) ask(forwarder, "f" + std::to_string(i) + ".flood.example", "flood.example");
  ASSERT_TRUE(becomes([&] { return forwarder.turnsAway("flood.example"); }));
  EXPECT_EQ(forwarder.inFlight(), 100u);
  EXPECT_FALSE(forwarder.turnsAway("good.example"));
  ask(forwarder, "f100.flood.example", "flood.example");
  ask(forwarder, "www.good.example", "good.example");
  EXPECT_EQ(outcomeOf("f100.flood.example"), Kind::overloaded);
  EXPECT_EQ(outcomeOf("www.good.example"), Kind::answered);
  EXPECT_EQ(outcomeCount(), 2u) << "the flood's first hundred still wait";
}

// Owners flooding fill new domains down to the slots kept for senders
// holding none (one for each owner, and two): an owner whose one lookup
// the upstream never answers still has its next one let in, while the
// flooding owners stay held at the line.
TEST_F(ForwarderCap, AnOwnerWithALookupWaitingIsNotHeldAtTheLineOfManyFloodingOwners) {
  // 64 slots: new domains have 16 and may borrow 24 of the others' (40).
  UpstreamForwarder forwarder(doorAlone(64));
  int n = 0;
  // Each never answered, in a domain and zone of its own.
  auto flood = [&](const std::string &owner) {
    const std::string i = std::to_string(n++);
    ask(forwarder, "f" + i + ".flood.example", "d" + i + ".t" + i, owner);
  };
  flood("uid 7");  // its lookup nobody answers
  // Four owners in turn, as a flood spread over them comes: each takes 8,
  // and then the seven slots left are the line (two and one per owner).
  for (int round = 0; round < 30; ++round)
    for (const char *owner : {"uid 1", "uid 2", "uid 3", "uid 4"}) flood(owner);
  ASSERT_TRUE(becomes([&] { return outcomeCount() == 4 * 30 - 32; }));
  EXPECT_EQ(forwarder.inFlight(), 33u);
  ask(forwarder, "www.next.example", "next.example", "uid 7");
  EXPECT_EQ(outcomeOf("www.next.example"), Kind::answered);
  ask(forwarder, "www.other.example", "other.example", "uid 8");
  EXPECT_EQ(outcomeOf("www.other.example"), Kind::answered) << "a sender holding none";
  ask(forwarder, "again.flood.example", "again.t", "uid 4");
  EXPECT_EQ(outcomeOf("again.flood.example"), Kind::overloaded) << "a flooding owner past the line";
  // Each refusal counted by its sender as the door told them; none of those let in.
  EXPECT_EQ(forwarder.refusals(),
            (std::map<std::string, std::uint64_t>{{"uid 1", 22}, {"uid 2", 22}, {"uid 3", 22}, {"uid 4", 23}}));
}

// Hundreds of owners flooding new domains at the default 1,024 slots, some
// (with `heavy`) asking many times as often as the rest: an owner whose
// lookups the upstream answers, with one nobody answers waiting, still has
// its next one let in, and so does a sender holding none, while the flood
// is held. Half the flooding owners' mean is below one there, or the quick
// askers hold most: the owner once stood at one line with all of them. An
// answered owner goes past that line only while it holds fewer than a few.
TEST_F(ForwarderCap, AnAnsweredOwnerWithALookupWaitingGoesOnAmongHundredsOfFloodingOwners) {
  struct Row {
    int owners, heavy, weight;  // the first `heavy` ask `weight` times per round
  };
  for (const Row row : {Row{128, 0, 1}, Row{240, 0, 1}, Row{300, 0, 1}, Row{64, 4, 50}, Row{300, 10, 30}}) {
    SCOPED_TRACE(std::to_string(row.owners) + " owners, " + std::to_string(row.heavy) + " of them asking " +
                 std::to_string(row.weight) + " times as often");
    {
      std::lock_guard lock(mutex_);
      outcomes_.clear();
    }
    UpstreamForwarder forwarder(doorAlone(UpstreamForwarder::kDefaultMaxInFlight));
    int asked = 0;
    auto flood = [&](const std::string &owner) {
      const std::string i = std::to_string(asked++);
      ask(forwarder, "f" + i + ".flood.example", "d" + i + ".t" + i, owner);
    };
    for (const char *owner : {"uid 7", "uid 9"}) {
      const std::string name = std::string("www.") + owner[4] + ".known.example";
      ask(forwarder, name, "known.example", owner);
      ASSERT_EQ(outcomeOf(name), Kind::answered);
    }
    flood("uid 7");  // its lookup nobody answers
    for (int round = 0; round < 6; ++round)
      for (int k = 0; k < row.owners; ++k)
        for (int n = 0; n < (k < row.heavy ? row.weight : 1); ++n) flood("uid " + std::to_string(1000 + k));
    ask(forwarder, "www.next.example", "next.example", "uid 7");
    ask(forwarder, "www.other.example", "other.example", "uid 8");
    ask(forwarder, "again.flood.example", "again.t", "uid " + std::to_string(1000 + row.owners - 1));
    // Decided in turn: once the last has its outcome, so have the others
    // (sent on, or turned away and counted).
    EXPECT_EQ(outcomeOf("again.flood.example"), Kind::overloaded) << "a flooding owner";
    auto refused = forwarder.refusals();
    EXPECT_FALSE(refused.count("uid 7")) << "the owner with a lookup waiting was turned away";
    EXPECT_FALSE(refused.count("uid 8")) << "a sender holding none was turned away";
    EXPECT_GT(refused.size(), 1u) << "the flood was never held";
    if (row.heavy) continue;
    // Another answered owner's lookups nobody answers: past the line only
    // while it holds fewer than four.
    for (const char *name : {"v1.flood.example", "v2.flood.example", "v3.flood.example", "v4.flood.example",
                             "v5.flood.example"})
      ask(forwarder, name, std::string(name, 2) + ".v", "uid 9");
    EXPECT_EQ(outcomeOf("v5.flood.example"), Kind::overloaded);
    refused = forwarder.refusals();
    EXPECT_EQ(refused["uid 9"], 1u) << "only the fifth is turned away";
  }
}

}  // namespace upstream_forwarder_test
}  // namespace sievegate_test

namespace sievegate_test {
namespace upstream_forwarder_test {

// What the door does not let in waits, in order, and goes in as slots come
// free: one sender's burst with nobody else asking is answered whole. It
// is given up only for another sender's query that needs its place in the
// room (the sender with the most waiting gives up its latest) or when its
// own time-out passes; either counts as a refusal. 16 slots: one sender
// holds 5 of new domains, and 4 may wait (a room of 4).
TEST_F(ForwarderCap, PastItsShareAQueryWaitsInOrderUntilAnotherSenderNeedsTheRoom) {
  struct Case {
    std::string what;
    int burst, others;  // from s1, then from s2
    int shortLived;     // of the burst, the last ones have a 300 ms time-out
    std::vector<std::string> sentFirst, sentLater;  // as the upstream gets them
    std::set<std::string> turnedAway;
  };
  const std::vector<Case> cases = {
      {"one sender alone", 9, 0, 0, {"a0", "a1", "a2", "a3", "a4"}, {"a5", "a6", "a7", "a8"}, {}},
      {"another sender needs the room", 9, 5, 0, {"a0", "a1", "a2", "a3", "a4", "b0", "b1", "b2"},
       {"a5", "a6", "b3", "b4"}, {"a7", "a8"}},
      {"its time-out passes while it waits", 7, 0, 2, {"a0", "a1", "a2", "a3", "a4"}, {}, {"a5", "a6"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    {
      std::lock_guard lock(mutex_);
      outcomes_.clear();
    }
    HeldUpstream held;
    UpstreamForwarder::Options options{0, 16};
    options.waitingRoom = 4;
    UpstreamForwarder forwarder(options);
    auto names = [](const std::string &prefix, int count) {
      std::vector<std::string> out;
      for (int i = 0; i < count; ++i) out.push_back(prefix + std::to_string(i));
      return out;
    };
    const auto burst = names("a", c.burst), others = names("b", c.others);
    for (std::size_t i = 0; i < burst.size(); ++i)
      ask(forwarder, burst[i] + ".flood.example", "d" + burst[i] + ".t" + burst[i], "s1", held.port(),
          int(i) >= c.burst - c.shortLived ? std::chrono::milliseconds(300) : std::chrono::seconds(60));
    for (const std::string &n : others) ask(forwarder, n + ".flood.example", "d" + n + ".t" + n, "s2", held.port());
    for (const std::string &n : c.turnedAway) EXPECT_EQ(outcomeOf(n + ".flood.example"), Kind::overloaded) << n;
    // Decided in turn: once a sender holding none is sent on, so is all that may go.
    ask(forwarder, "end.flood.example", "end.example", "s3", held.port());
    auto expected = c.sentFirst;
    expected.push_back("end");
    EXPECT_EQ(held.take(expected.size()), expected);
    EXPECT_EQ(outcomeCount(), c.turnedAway.size()) << "a query waiting was turned away";
    held.answerAll();
    // Each sender's in order (how they interleave follows the answers' arrival).
    auto bySender = [](const std::vector<std::string> &sent) {
      std::map<char, std::vector<std::string>> out;
      for (const std::string &n : sent) out[n[0]].push_back(n);
      return out;
    };
    EXPECT_EQ(bySender(held.take(c.sentLater.size())), bySender(c.sentLater));
    held.answerAll();
    for (const auto &list : {burst, others})
      for (const std::string &n : list)
        EXPECT_EQ(outcomeOf(n + ".flood.example"), c.turnedAway.count(n) ? Kind::overloaded : Kind::answered) << n;
    auto refusals = forwarder.refusals();
    const std::map<std::string, std::uint64_t> refused =
        c.turnedAway.empty() ? std::map<std::string, std::uint64_t>{}
                             : std::map<std::string, std::uint64_t>{{"s1", c.turnedAway.size()}};
    EXPECT_EQ(refusals, refused);
  }
}

}  // namespace upstream_forwarder_test
}  // namespace sievegate_test

namespace sievegate_test {
namespace upstream_forwarder_test {

// Among many senders, each holding under a quarter of its class, what is
// past a sender's share is turned away at once: the room would only hold
// their refusals back (and cost the thread a place each) while slots it
// could take are what the others ask for. 16 slots, eight senders asking
// two names each in turn, then a ninth.
TEST_F(ForwarderCap, AmongManySendersWhatIsPastAShareIsTurnedAwayAtOnce) {
  HeldUpstream held;
  UpstreamForwarder forwarder(UpstreamForwarder::Options{0, 16});
  for (int round = 0; round < 2; ++round)
    for (int s = 1; s <= 8; ++s) {
      const std::string n = "s" + std::to_string(s) + "q" + std::to_string(round);
      ask(forwarder, n + ".flood.example", "d" + n + ".t" + n, "s" + std::to_string(s), held.port());
    }
  ask(forwarder, "end.flood.example", "end.example", "s9", held.port());
  std::vector<std::string> expected;
  for (int s = 1; s <= 8; ++s) expected.push_back("s" + std::to_string(s) + "q0");
  expected.push_back("end");
  EXPECT_EQ(held.take(expected.size()), expected);
  std::map<std::string, std::uint64_t> refused;
  for (int s = 1; s <= 8; ++s) {
    EXPECT_EQ(outcomeOf("s" + std::to_string(s) + "q1.flood.example"), Kind::overloaded) << "s" << s;
    refused["s" + std::to_string(s)] = 1;
  }
  EXPECT_EQ(outcomeCount(), 8u) << "the first of each sender was turned away or is waiting";
  EXPECT_EQ(forwarder.refusals(), refused);
  held.answerAll();
  for (int s = 1; s <= 8; ++s) EXPECT_EQ(outcomeOf("s" + std::to_string(s) + "q0.flood.example"), Kind::answered);
}

}  // namespace upstream_forwarder_test
}  // namespace sievegate_test
