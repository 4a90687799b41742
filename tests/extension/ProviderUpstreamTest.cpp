// Forwarding: retries on the next resolver, SERVFAIL when none answers,
// rotation of the primary, answers that must match the query, and the
// fail-open check: the daemon's own health checks of the upstream, then its
// reachability probe.
#include "TunnelFixture.h"

#include "FilterAppGroupStore.h"
#include "FilterUptimeEvent.h"

#include "platform/core/Date.h"
#include "platform/core/DocumentStore.h"

namespace sievegate_test {
namespace provider_upstream_test {

using namespace vantry;
using Verdict = FilterDiagEvent::Verdict;

class Upstream : public TunnelFixture {
 protected:
  // Two resolvers on one port, 127.0.0.1 and 127.0.0.2.
  PacketTunnelProvider::Options twoResolvers(std::uint16_t port, int timeoutMs) {
    PacketTunnelProvider::Options o = defaultOptions();
    o.upstreamResolvers = {"127.0.0.1", "127.0.0.2"};
    o.upstreamPort = port;
    o.upstreamTimeout = std::chrono::milliseconds(timeoutMs);
    return o;
  }

  std::vector<FilterUptimeEvent> uptimeEvents() {
    std::vector<FilterUptimeEvent> events;
    const auto bytes = platform::DocumentStore::readBytes(uptimeEventsFilePath(), platform::store_limits::filterEvidence);
    for (const QByteArray &line : bytes.value_or(QByteArray()).split('\n'))
      if (auto e = FilterUptimeEvent::fromUptimeLine(line)) events.push_back(*e);
    return events;
  }

  // A query whose every resolver refuses at once; returns its SERVFAIL reply.
  void failOneQuery(int i) {
    const Bytes reply = roundTrip(queryPacket("q" + std::to_string(i) + ".example"));
    ASSERT_FALSE(reply.empty());
    ASSERT_EQ(rcodeOf(reply), 2);
  }
};

TEST_F(Upstream, SilentResolversAreTriedInTurnThenTheQueryGetsServfail) {
  upstream_->setMode(FakeUpstream::Mode::silent);
  FakeUpstream second("127.0.0.2", upstream_->port());
  ASSERT_TRUE(second.isOpen());
  second.setMode(FakeUpstream::Mode::silent);
  startProvider(twoResolvers(upstream_->port(), 150));

  const Bytes reply = roundTrip(queryPacket("slow.example", {.id = 0x7777}));
  const Bytes dns = dnsOf(reply);
  EXPECT_EQ(rcodeOf(reply), 2);
  EXPECT_EQ(u16(dns, 0), 0x7777);
  std::string why;
  EXPECT_TRUE(wellFormedDNS(dns, &why)) << why;
  // Each resolver was sent it twice: once more a quarter into its time-out.
  EXPECT_EQ(upstream_->queries(), 2);
  EXPECT_EQ(second.queries(), 2);

  const FilterDiagSnapshot s = message(FilterProviderCommand::getDiag);
  ASSERT_EQ(s.events.size(), 3u);
  EXPECT_EQ(s.events[0].verdict, Verdict::forwarded);
  EXPECT_EQ(s.events[0].detail.left(14), QStringLiteral("→ 127.0.0.1 · "));
  EXPECT_EQ(s.events[1].verdict, Verdict::forwarded);
  EXPECT_EQ(s.events[1].detail, QStringLiteral("retry next resolver (upstream timeout (0s) · 127.0.0.1)"));
  EXPECT_EQ(s.events[2].verdict, Verdict::noReply);
  EXPECT_EQ(s.events[2].detail, QStringLiteral("upstream timeout (0s) · 127.0.0.2"));
  // The failure makes the daemon check the upstream itself; that check starts the streak.
  ASSERT_TRUE(waitForLog(QStringLiteral("upstream FAILURE streak begins: no resolver answered the health check")));
  EXPECT_GE(message(FilterProviderCommand::getDiag).upstreamFailureStreak, 1);
  // A small pool of sockets per resolver, whatever the number of queries.
  EXPECT_LE(provider_->openUpstreamSockets(), 2u * 4u);

  // Any answer ends the streak.
  upstream_->setMode(FakeUpstream::Mode::answer);
  EXPECT_EQ(rcodeOf(roundTrip(queryPacket("fast.example"))), 0);
  EXPECT_EQ(message(FilterProviderCommand::getDiag).upstreamFailureStreak, 0);
}

TEST_F(Upstream, EveryThirdFailureMovesThePrimary) {
  startProvider(twoResolvers(closedPort(false), 2000));
  for (int i = 1; i <= 6; ++i) {
    failOneQuery(i);
    const FilterDiagSnapshot s = message(FilterProviderCommand::getDiag);
    SCOPED_TRACE(i);
    EXPECT_EQ(s.upstreamResolver, i >= 3 && i < 6 ? QStringLiteral("127.0.0.2") : QStringLiteral("127.0.0.1"));
  }
  const FilterDiagSnapshot s = message(FilterProviderCommand::getDiag);
  const auto refused = std::find_if(s.events.begin(), s.events.end(), [](const FilterDiagEvent &e) {
    return e.verdict == Verdict::noReply && e.detail.startsWith(QStringLiteral("upstream no answer · "));
  });
  EXPECT_NE(refused, s.events.end());
}

TEST_F(Upstream, OnlyTheDatagramMatchingTheQueryIsTakenAsTheAnswer) {
  startProvider();
  upstream_->setMode(FakeUpstream::Mode::wrongIdThenAnswer);
  const Bytes good = roundTrip(queryPacket("right.example"));
  EXPECT_EQ(rcodeOf(good), 0);
  EXPECT_EQ(answerAddresses(good), std::vector<std::string>{"192.0.2.7"});
}

TEST_F(Upstream, ADatagramForAnotherQuestionIsNeverDelivered) {
  PacketTunnelProvider::Options o = defaultOptions();
  o.upstreamTimeout = std::chrono::milliseconds(200);
  startProvider(o);
  upstream_->setMode(FakeUpstream::Mode::onlyWrongQuestion);
  const Bytes reply = roundTrip(queryPacket("asked.example"));
  // The spoofed answer (203.0.113.66) never reaches the asking program.
  EXPECT_EQ(rcodeOf(reply), 2);
  EXPECT_TRUE(answerAddresses(reply).empty());
  EXPECT_EQ(upstream_->queries(), 2);  // the first datagram and the one sent again
}

TEST_F(Upstream, ADatagramLostOnTheWayIsSentOnceMoreAndItsAnswerDelivered) {
  // A resolver whose full buffer dropped the query: without a second datagram
  // the asking program would get SERVFAIL at the time-out.
  PacketTunnelProvider::Options o = defaultOptions();
  o.upstreamTimeout = std::chrono::milliseconds(2000);
  startProvider(o);
  upstream_->setMode(FakeUpstream::Mode::onlyRepeats);
  const Bytes reply = roundTrip(queryPacket("dropped.example", {.id = 0x4242}));
  EXPECT_EQ(rcodeOf(reply), 0);
  EXPECT_EQ(u16(dnsOf(reply), 0), 0x4242);
  EXPECT_EQ(answerAddresses(reply), std::vector<std::string>{"192.0.2.7"});
  EXPECT_EQ(upstream_->queries(), 2);
  // Answered at the first try: the next query goes to the same resolver, sent once.
  upstream_->setMode(FakeUpstream::Mode::answer);
  EXPECT_EQ(rcodeOf(roundTrip(queryPacket("next.example"))), 0);
  EXPECT_EQ(upstream_->queries(), 3);
}

TEST_F(Upstream, ALongStreakOfFailedHealthChecksWhileTheNetworkAnswersFailsOpen) {
  platform::Clock::setFixed(platform::Date::fromUnixSeconds(1'700'000'000));
  TcpListener reachable;
  PacketTunnelProvider::Options o = twoResolvers(closedPort(false), 2000);
  o.probePort = reachable.port();
  o.healthCheckGap = std::chrono::milliseconds(10);
  startProvider(o);

  failOneQuery(1);  // starts the checks; from here on they run by themselves
  ASSERT_TRUE(waitForLog(QStringLiteral("upstream FAILURE streak begins: no resolver answered the health check")));
  EXPECT_FALSE(host_->waitForCancel(0));  // not before 20 s
  platform::Clock::advance(60);
  const auto error = host_->waitForCancel();
  ASSERT_TRUE(error);
  EXPECT_EQ(*error, QStringLiteral("Upstream DNS unreachable — failed open to protect the network"));
  EXPECT_EQ(countLogLines(QStringLiteral("fail-open check: the network by IP is REACHABLE — so the black hole is ours")), 1);
  EXPECT_EQ(countLogLines(QStringLiteral("upstream health checks in a row with no answer — cancelling the tunnel")), 1);

  // The host stops the provider after the cancel; the stop is recorded once,
  // and as what it was: the filter stopped answering DNS.
  provider_->stopTunnel(2, nullptr);
  const auto events = uptimeEvents();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, FilterEventKind::tunnelStarted);
  EXPECT_EQ(events[1].kind, FilterEventKind::tunnelStopped);
  EXPECT_EQ(events[1].stopReason, FilterStopReason::failOpen);
  EXPECT_EQ(countLogLines(QStringLiteral("stopTunnel — reason failOpen (stop cause 2: the daemon gave DNS back)")), 1);
}

TEST_F(Upstream, NamesTheUpstreamNeverAnswersDoNotCountAgainstAHealthyUpstream) {
  platform::Clock::setFixed(platform::Date::fromUnixSeconds(1'700'000'000));
  TcpListener reachable;
  PacketTunnelProvider::Options o = defaultOptions();
  o.upstreamTimeout = std::chrono::milliseconds(100);
  o.probePort = reachable.port();
  startProvider(o);
  upstream_->setSilentSuffix("never.example");
  for (int i = 0; i < 30; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rcodeOf(roundTrip(queryPacket("n" + std::to_string(i) + ".never.example"))), 2);
    if (i == 14) platform::Clock::advance(60);
  }
  // Every check the failures asked for has found the upstream answering.
  provider_->syncOnDiagQueue([] {});
  EXPECT_EQ(message(FilterProviderCommand::getDiag).upstreamFailureStreak, 0);
  EXPECT_EQ(countLogLines(QStringLiteral("upstream FAILURE streak begins")), 0);
  EXPECT_EQ(countLogLines(QStringLiteral("fail-open check:")), 0);
  EXPECT_FALSE(host_->waitForCancel(0));
}

TEST_F(Upstream, AnOfflineNetworkForgivesTheStreak) {
  platform::Clock::setFixed(platform::Date::fromUnixSeconds(1'700'000'000));
  PacketTunnelProvider::Options o = twoResolvers(closedPort(false), 2000);  // the probe port is closed: offline
  o.healthCheckGap = std::chrono::milliseconds(10);
  startProvider(o);
  failOneQuery(1);
  ASSERT_TRUE(waitForLog(QStringLiteral("upstream FAILURE streak begins")));
  EXPECT_EQ(countLogLines(QStringLiteral("fail-open check:")), 0);
  platform::Clock::advance(60);
  ASSERT_TRUE(waitForLog(QStringLiteral("the network by IP is unreachable — the device is offline, not the filter")));
  const FilterDiagSnapshot s = message(FilterProviderCommand::getDiag);
  ASSERT_EQ(s.events.back().label, QStringLiteral("fail-open"));
  EXPECT_EQ(s.events.back().verdict, Verdict::noReply);
  EXPECT_EQ(s.events.back().detail,
            QStringLiteral("held — no internet by IP either; the network is down, not the filter"));
  EXPECT_EQ(s.upstreamFailureStreak, 0);
  EXPECT_FALSE(host_->waitForCancel(0));
}

TEST_F(Upstream, NoProbeWhileTheSystemSleeps) {
  platform::Clock::setFixed(platform::Date::fromUnixSeconds(1'700'000'000));
  TcpListener reachable;
  PacketTunnelProvider::Options o = twoResolvers(closedPort(false), 2000);
  o.probePort = reachable.port();
  startProvider(o);
  provider_->sleep(nullptr);
  for (int i = 1; i <= 6; ++i) failOneQuery(i);
  platform::Clock::advance(60);
  for (int i = 7; i <= 14; ++i) failOneQuery(i);
  provider_->syncOnDiagQueue([] {});
  EXPECT_EQ(countLogLines(QStringLiteral("fail-open check:")), 0);
  EXPECT_FALSE(host_->waitForCancel(0));
  // Waking starts a fresh streak.
  provider_->wake();
  EXPECT_EQ(message(FilterProviderCommand::getDiag).upstreamFailureStreak, 0);
}

// An upstream answer that aliases a name (CNAME or DNAME) to a blocked one is
// answered as the blocked name would be, and counted blocked; a question the
// person allowed, or a built-in always-allowed name, keeps its answer.
TEST_F(Upstream, AnAnswerAliasingABlockedNameIsAnsweredNxdomain) {
  struct Row {
    const char *name;
    std::string question;
    std::vector<std::string> chain;
    std::uint16_t type;
    int rcode;
  };
  const std::vector<Row> rows = {
      {"one CNAME to a blocked name", "one.example", {"www.blocked.example"}, 5, 3},
      {"several, the last blocked", "several.example", {"a.cdn.example", "b.cdn.example", "BLOCKED.example"}, 5, 3},
      {"several, none blocked", "clean.example", {"a.cdn.example", "b.cdn.example"}, 5, 0},
      {"a loop through a blocked name", "loop.example", {"x.blocked.example", "loop.example"}, 5, 3},
      {"a loop of allowed names", "loop2.example", {"y.cdn.example", "loop2.example"}, 5, 0},
      {"a DNAME under a blocked name", "x.dname.example", {"blocked.example"}, 39, 3},
      {"to a name allowed under the blocked one", "via-allowed.example", {"ok.blocked.example"}, 5, 0},
      {"a question the person allowed", "mine.example", {"www.blocked.example"}, 5, 0},
      {"a built-in always-allowed question", "api.vantry.app", {"www.blocked.example"}, 5, 0},
  };
  startProvider();
  applyLists({QStringLiteral("blocked.example")}, {QStringLiteral("mine.example"), QStringLiteral("ok.blocked.example")});
  for (const Row &row : rows) {
    const std::vector<std::string> chain = row.chain;
    const std::uint16_t type = row.type;
    upstream_->setCustomAnswer(row.question, [chain, type](ByteView query) { return dnsAliasAnswer(query, chain, type); });
  }
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    message(FilterProviderCommand::clearDiag);
    const Bytes reply = roundTrip(queryPacket(row.question));
    std::string why;
    ASSERT_TRUE(wellFormedDNS(dnsOf(reply), &why)) << why;
    EXPECT_EQ(rcodeOf(reply), row.rcode);
    EXPECT_EQ(answerAddresses(reply).empty(), row.rcode != 0);
    const FilterDiagSnapshot s = message(FilterProviderCommand::getDiag);
    EXPECT_EQ(s.counts.count(QStringLiteral("blocked")) ? s.counts.at(QStringLiteral("blocked")) : 0, row.rcode ? 1 : 0);
  }
}

// The chain is followed however long it is (the 1,001-step one fills 62 KB);
// an answer read only in part is never passed: NXDOMAIN when a name read
// before the break is blocked, else SERVFAIL.
TEST_F(Upstream, AnAliasChainOfAnyLengthIsInspectedToItsEnd) {
  struct Row {
    const char *name;
    std::string question;
    std::vector<std::string> chain;
    std::size_t cutTo;  // the answer cut to this many bytes less, 0: whole
    int rcode;
  };
  const std::vector<Row> rows = {
      {"33 steps to a blocked name", "c33.example", longChain(33, "long-cdn.example", "www.blocked.example"), 0, 3},
      {"1,001 steps to a blocked name", "c1001.example", longChain(1001, "long-cdn.example", "x.blocked.example"), 0, 3},
      {"40 steps, none blocked", "clean40.example", longChain(40, "long-cdn.example"), 0, 0},
      {"a blocked name, then a record cut short", "cut1.example", {"a.cdn.example", "blocked.example", "b.cdn.example"}, 3, 3},
      {"no blocked name, then a record cut short", "cut2.example", {"a.cdn.example", "b.cdn.example"}, 3, 2},
  };
  startProvider();
  applyLists({QStringLiteral("blocked.example")}, {});
  for (const Row &row : rows) {
    const std::vector<std::string> chain = row.chain;
    const std::size_t cut = row.cutTo;
    upstream_->setCustomAnswer(row.question, [chain, cut](ByteView query) {
      Bytes m = dnsAliasAnswer(query, chain);
      m.resize(m.size() - cut);
      return m;
    });
  }
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    message(FilterProviderCommand::clearDiag);
    const Bytes query = dnsQuery(row.question, {.id = 0x3301, .edns = true});
    const Bytes reply = roundTrip(ipv4Udp("10.13.37.2", "10.13.37.1", 53001, 53, query));
    ASSERT_FALSE(reply.empty());
    EXPECT_EQ(rcodeOf(reply), row.rcode);
    if (row.rcode == 0) {
      EXPECT_EQ(dnsOf(reply), dnsAliasAnswer(query, row.chain));
      continue;
    }
    std::string why;
    EXPECT_TRUE(wellFormedDNS(dnsOf(reply), &why)) << why;
    EXPECT_TRUE(answerAddresses(reply).empty());
    const FilterDiagSnapshot s = message(FilterProviderCommand::getDiag);
    EXPECT_EQ(s.counts.count(QStringLiteral("blocked")) ? s.counts.at(QStringLiteral("blocked")) : 0, row.rcode == 3 ? 1 : 0);
  }
}

// DNAMEs leading into each other move a name on and on or back where it was:
// such an answer is never passed (NXDOMAIN when a name reached is blocked,
// else SERVFAIL once the next resolver says the same). The densest chains a
// 64 KB answer holds are followed to their end, DNAMEs beside them or not.
TEST_F(Upstream, AnAnswerWhoseChainNeverEndsIsNeverPassed) {
  const std::string longLabel(60, 'l');
  struct Row {
    const char *name;
    std::string question;
    std::function<Bytes(ByteView)> answer;
    int rcode;
  };
  const auto records = [](std::vector<AliasRecord> r) { return [r](ByteView q) { return dnsRecordsAnswer(q, r); }; };
  const std::vector<Row> rows = {
      {"two DNAMEs into each other", "x.a.example", records({{"a.example", 39, "b.example"}, {"b.example", 39, "a.example"}}), 2},
      {"the same through a blocked zone", "x.c.example",
       records({{"c.example", 39, "blocked.example"}, {"blocked.example", 39, "c.example"}}), 3},
      {"two that lengthen the name", "x.d.example",
       records({{"d.example", 39, longLabel + ".e.example"}, {"e.example", 39, longLabel + ".d.example"}}), 2},
      {"two in a row, no loop", "x.f.example", records({{"f.example", 39, "g.example"}, {"g.example", 39, "h.example"}}), 0},
      {"2,900 names of 121 labels to a blocked one", "deep1.example",
       [](ByteView q) { return dnsDeepChainAnswer(q, 2900, 121, "www.blocked.example"); }, 3},
      {"2,700 of them beside DNAMEs of every label count", "deep2.example",
       [](ByteView q) { return dnsDeepChainAnswer(q, 2700, 121, "www.blocked.example", true); }, 3},
      {"2,900 of them, none blocked", "deep3.example", [](ByteView q) { return dnsDeepChainAnswer(q, 2900, 121); }, 0},
  };
  startProvider();
  applyLists({QStringLiteral("blocked.example")}, {});
  for (const Row &row : rows) upstream_->setCustomAnswer(row.question, row.answer);
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    message(FilterProviderCommand::clearDiag);
    const Bytes reply = roundTrip(queryPacket(row.question));
    ASSERT_FALSE(reply.empty());
    EXPECT_EQ(rcodeOf(reply), row.rcode);
    std::string why;
    EXPECT_TRUE(wellFormedDNS(dnsOf(reply), &why)) << why;
    if (row.rcode) EXPECT_TRUE(answerAddresses(reply).empty());
    const FilterDiagSnapshot s = message(FilterProviderCommand::getDiag);
    EXPECT_EQ(s.counts.count(QStringLiteral("blocked")) ? s.counts.at(QStringLiteral("blocked")) : 0, row.rcode == 3 ? 1 : 0);
  }
}

// An answer that does not read as DNS never reaches the client, whatever the
// question (one the person allowed too); odd answers that read as DNS pass
// byte for byte.
TEST_F(Upstream, AnUnreadableAnswerGetsServfailAndAnOddOnePassesWhole) {
  startProvider();
  applyLists({QStringLiteral("blocked.example")}, {QStringLiteral("mine.example")});
  const Bytes sample = dnsQuery("sample.example");
  const std::size_t malformed = malformedAnswers(sample).size(), odd = oddWellFormedAnswers(sample).size();
  auto nameOf = [](const char *kind, std::size_t i) { return kind + std::to_string(i) + ".example"; };
  for (std::size_t i = 0; i < malformed; ++i)
    upstream_->setCustomAnswer(nameOf("bad", i), [i](ByteView q) { return malformedAnswers(q)[i].answer; });
  upstream_->setCustomAnswer("mine.example", [](ByteView q) { return malformedAnswers(q)[2].answer; });
  for (std::size_t i = 0; i < odd; ++i)
    upstream_->setCustomAnswer(nameOf("odd", i), [i](ByteView q) { return oddWellFormedAnswers(q)[i].answer; });

  for (std::size_t i = 0; i <= malformed; ++i) {
    const std::string name = i < malformed ? nameOf("bad", i) : "mine.example";
    SCOPED_TRACE(i < malformed ? malformedAnswers(sample)[i].what : "an allowed question");
    const Bytes reply = roundTrip(queryPacket(name, {.id = std::uint16_t(0x4400 + i), .edns = true}));
    ASSERT_FALSE(reply.empty());
    EXPECT_EQ(rcodeOf(reply), 2);
    EXPECT_EQ(u16(dnsOf(reply), 0), 0x4400 + i);
    std::string why;
    EXPECT_TRUE(wellFormedDNS(dnsOf(reply), &why)) << why;
    EXPECT_EQ(u16(dnsOf(reply), 6), 0);
  }
  for (std::size_t i = 0; i < odd; ++i) {
    const Bytes query = dnsQuery(nameOf("odd", i), {.id = std::uint16_t(0x4500 + i), .edns = true});
    SCOPED_TRACE(oddWellFormedAnswers(query)[i].what);
    const Bytes reply = roundTrip(ipv4Udp("10.13.37.2", "10.13.37.1", 53002, 53, query));
    ASSERT_FALSE(reply.empty());
    EXPECT_EQ(dnsOf(reply), oddWellFormedAnswers(query)[i].answer);
  }
  // Nothing of it was taken as blocked.
  const FilterDiagSnapshot s = message(FilterProviderCommand::getDiag);
  EXPECT_EQ(s.counts.count(QStringLiteral("blocked")), 0u);
}

// A client that did not speak EDNS takes 512 bytes over UDP: a longer answer
// comes cut to its question with TC, so it asks again over TCP.
TEST_F(Upstream, AnAnswerTooLargeForTheClientComesWithTc) {
  startProvider();
  upstream_->setCustomAnswer("big.example", [](ByteView query) { return dnsTxtAnswer(query, 4000); });
  const Bytes plain = roundTrip(queryPacket("big.example", {.qtype = 16}));
  EXPECT_LE(dnsOf(plain).size(), 512u);
  EXPECT_TRUE(dnsOf(plain)[2] & 0x02);
  std::string why;
  EXPECT_TRUE(wellFormedDNS(dnsOf(plain), &why)) << why;
  EXPECT_EQ(u16(dnsOf(plain), 4), 1);
  // One that takes 4096 bytes gets them whole, as does a small answer.
  const Bytes edns = roundTrip(queryPacket("big.example", {.qtype = 16, .edns = true}));
  EXPECT_GT(dnsOf(edns).size(), 4000u);
  EXPECT_FALSE(dnsOf(edns)[2] & 0x02);
  const Bytes small = roundTrip(queryPacket("small.example"));
  EXPECT_FALSE(dnsOf(small)[2] & 0x02);
  EXPECT_EQ(answerAddresses(small), std::vector<std::string>{"192.0.2.7"});
}

}  // namespace provider_upstream_test
}  // namespace sievegate_test
