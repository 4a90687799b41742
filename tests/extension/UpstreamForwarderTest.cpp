// The forwarder's cap on clients' queries: which domain is turned away when
// it is full (what the packet path asks before handing a query over), and the
// oldest query of the busiest domain giving way to another domain's.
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

  void ask(UpstreamForwarder &forwarder, const std::string &name, const std::string &domain) {
    forwarder.query(upstream_.address(), upstream_.port(), dnsQuery(name), std::chrono::seconds(60),
                    [this, name](UpstreamForwarder::Outcome outcome) {
                      std::lock_guard lock(mutex_);
                      outcomes_[name] = outcome.kind;
                      changed_.notify_all();
                    },
                    false, domain);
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

TEST_F(ForwarderCap, AFullCapTurnsAwayTheDomainThatFillsItAndLetsOthersIn) {
  struct Case {
    std::vector<std::string> filling;  // domains of the queries waiting, the cap is their number
    std::string turnedAway;            // a domain turned away once they are all counted
    std::string asked;
    bool askedTurnedAway;
  };
  const std::vector<Case> cases = {
      {{"flood.example", "flood.example", "flood.example", "flood.example"}, "flood.example", "good.example", false},
      {{"flood.example", "flood.example", "flood.example", "good.example"}, "flood.example", "good.example", false},
      // Each domain holds one: a newcomer would only push out an equal.
      {{"a.example", "b.example", "c.example", "d.example"}, "e.example", "a.example", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.turnedAway + " / " + c.asked);
    UpstreamForwarder forwarder(UpstreamForwarder::Options{0, c.filling.size()});
    EXPECT_FALSE(forwarder.turnsAway(c.turnedAway)) << "nothing waits yet";
    // The upstream never answers these names, whatever domain they count against.
    for (std::size_t i = 0; i < c.filling.size(); ++i)
      ask(forwarder, "q" + std::to_string(i) + "." + c.filling[i] + ".flood.example", c.filling[i]);
    ASSERT_TRUE(becomes([&] { return forwarder.turnsAway(c.turnedAway); }));
    EXPECT_EQ(forwarder.turnsAway(c.asked), c.askedTurnedAway);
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

}  // namespace upstream_forwarder_test
}  // namespace sievegate_test
