// The forwarder's cap on clients' queries: which query gives way when it is
// full (the busiest domain's oldest, the busiest source's, the oldest; the
// slots kept for domains the upstream answers), which domain is turned away
// at once (what the packet path asks before handing a query over).
#include "UpstreamForwarder.h"

#include "support/DnsTestPackets.h"
#include "support/FakeUpstream.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace sievegate_test {
namespace upstream_forwarder_test {

using namespace vantry;
using Kind = UpstreamForwarder::Outcome::Kind;

class ForwarderCap : public ::testing::Test {
 protected:
  void SetUp() override { upstream_.setSilentSuffix("flood.example"); }

  void ask(UpstreamForwarder &forwarder, const std::string &name, const std::string &domain,
           const std::string &source = {}) {
    forwarder.query(upstream_.address(), upstream_.port(), dnsQuery(name), std::chrono::seconds(60),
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

TEST_F(ForwarderCap, AFullCapMakesRoomFairly) {
  struct Query {
    std::string domain, source;
  };
  struct Case {
    std::string what;
    std::vector<std::string> answered;  // domains the upstream answered before
    std::vector<Query> filling;         // queries the upstream never answers; the cap is their number
    Query asked;
    int givesWay;  // the filling query that gives way to the asked one; -1: the asked one is turned away
  };
  const std::vector<Case> cases = {
      {"one domain floods: another domain's query takes its oldest's place",
       {}, {{"flood.example", "s1"}, {"flood.example", "s1"}, {"flood.example", "s1"}, {"flood.example", "s1"}},
       {"good.example", "s1"}, 0},
      {"one domain floods: its own next query is turned away",
       {}, {{"flood.example", "s1"}, {"flood.example", "s1"}, {"flood.example", "s1"}, {"flood.example", "s1"}},
       {"flood.example", "s2"}, -1},
      {"the busiest domain gives way before an older query of another",
       {}, {{"a.example", "s1"}, {"b.example", "s1"}, {"b.example", "s2"}, {"b.example", "s3"}},
       {"c.example", "s4"}, 1},
      {"a flood over many domains from one source: that source's oldest gives way",
       {}, {{"a.example", "s1"}, {"b.example", "s2"}, {"c.example", "s2"}, {"d.example", "s2"}},
       {"e.example", "s3"}, 1},
      {"over many domains and sources: the oldest gives way, the newcomer is never turned away",
       {}, {{"a.example", "s1"}, {"b.example", "s2"}, {"c.example", "s3"}, {"d.example", "s4"}},
       {"e.example", "s5"}, 0},
      {"answered domains keep their share: a new domain takes a new domain's place",
       {"good.example"}, {{"good.example", "s1"}, {"good.example", "s1"}, {"good.example", "s1"}, {"x.example", "s2"}},
       {"y.example", "s3"}, 3},
      {"an answered domain below its share takes from new domains",
       {"good.example"}, {{"x.example", "s2"}, {"y.example", "s2"}, {"z.example", "s3"}, {"good.example", "s1"}},
       {"good.example", "s2"}, 0},
      {"within answered domains, the busiest is turned away",
       {"good.example"}, {{"good.example", "s1"}, {"good.example", "s1"}, {"good.example", "s1"}, {"x.example", "s2"}},
       {"good.example", "s3"}, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    {
      std::lock_guard lock(mutex_);
      outcomes_.clear();
    }
    UpstreamForwarder forwarder(UpstreamForwarder::Options{0, c.filling.size()});
    for (const std::string &domain : c.answered) {
      ask(forwarder, "www." + domain, domain);
      ASSERT_EQ(outcomeOf("www." + domain), Kind::answered);
    }
    for (std::size_t i = 0; i < c.filling.size(); ++i)
      ask(forwarder, "q" + std::to_string(i) + ".flood.example", c.filling[i].domain, c.filling[i].source);
    ASSERT_TRUE(becomes([&] { return forwarder.inFlight() == c.filling.size(); }));
    ask(forwarder, "asked.flood.example", c.asked.domain, c.asked.source);
    const std::string gone = c.givesWay < 0 ? "asked.flood.example" : "q" + std::to_string(c.givesWay) + ".flood.example";
    EXPECT_EQ(outcomeOf(gone), Kind::overloaded);
    EXPECT_EQ(outcomeCount(), c.answered.size() + 1) << "only one query gave way";
    // Counted before the outcome was delivered: the packet path turns the
    // same query away itself, and never one that would have made room.
    EXPECT_EQ(forwarder.turnsAway(c.asked.domain), c.givesWay < 0);
  }
}

TEST_F(ForwarderCap, AnotherDomainTakesThePlaceOfTheBusiestDomainsOldestQuery) {
  UpstreamForwarder forwarder(UpstreamForwarder::Options{0, 3});
  for (int i = 0; i < 3; ++i) ask(forwarder, "f" + std::to_string(i) + ".flood.example", "flood.example");
  ASSERT_TRUE(becomes([&] { return forwarder.turnsAway("flood.example"); }));
  ask(forwarder, "www.good.example", "good.example");
  EXPECT_EQ(outcomeOf("f0.flood.example"), Kind::overloaded);
  EXPECT_EQ(outcomeOf("www.good.example"), Kind::answered);
  // The answered one's place goes to the flood again; beyond it the flood's
  // own query is turned away by the thread as well.
  ask(forwarder, "f3.flood.example", "flood.example");
  ask(forwarder, "f4.flood.example", "flood.example");
  EXPECT_EQ(outcomeOf("f4.flood.example"), Kind::overloaded);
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

}  // namespace upstream_forwarder_test
}  // namespace sievegate_test
