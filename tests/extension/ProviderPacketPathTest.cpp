// The whole packet path through a socketpair flow: blocked and allowed names,
// IPv4 and IPv6, EDNS, packets that are no query, malformed packets, and the
// events each leaves in the diagnostics ring.
#include "TunnelFixture.h"

#include "FilterBuiltInTables.h"

namespace sievegate_test {
namespace provider_packet_path_test {

using namespace vantry;
using Verdict = FilterDiagEvent::Verdict;

// Each test applies lists, sends raw packets through the fixture's host and checks the replies,
// then asks for a snapshot to see what the same packets left in the events, counts or traffic
// blocks. Packets that get no reply are followed by a query that does, and its arrival shows that
// the earlier ones were handled. Names meant to pass are answered by the fixture's own upstream,
// which also counts the queries that reach it.
class PacketPath : public TunnelFixture {};

TEST_F(PacketPath, BlockedNamesGetNxdomainAndTheRestTheUpstreamsAnswer) {
  startProvider();
  const FilterDiagSnapshot applied = applyLists({"example.com", "Ads.Tracker.NET"}, {"mail.example.com"});
  EXPECT_TRUE(applied.configSource.startsWith(QStringLiteral("liveEdit")));
  upstream_->setAnswer("mail.example.com", {"192.0.2.25"});

  struct Row {
    const char *name;
    std::string query;
    bool ipv6;
    bool blocked;
  };
  // A mandatory host that is in neither list applied above, so its block has to come from the
  // built-in table.
  const std::string relay = mandatoryBlockedHosts().front().toStdString();
  const std::vector<Row> rows = {
      {"listed name", "example.com", false, true},
      {"subdomain", "sub.example.com", false, true},
      {"case and www", "WWW.EXAMPLE.COM", false, true},
      {"fully qualified (the wire has no trailing dot)", "ads.tracker.net.", false, true},
      {"allowed under a blocked parent", "mail.example.com", false, false},
      {"subdomain of the allowed name", "a.mail.example.com", false, false},
      {"lookalike", "badexample.com", false, false},
      {"unlisted", "other.example", false, false},
      {"IPv6 query for a blocked name", "sub.example.com", true, true},
      {"IPv6 query for another name", "v6.example", true, false},
      {"always-blocked host", relay, false, true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Type 28 is AAAA and 1 is A. The id is fixed so that the check below can see it echoed in
    // bytes 0 and 1 of the reply.
    const Bytes query = queryPacket(row.query, {.id = 0x5151, .qtype = std::uint16_t(row.ipv6 ? 28 : 1)}, row.ipv6);
    const Bytes reply = roundTrip(query);
    ASSERT_FALSE(reply.empty());
    const Bytes dns = dnsOf(reply);
    std::string why;
    EXPECT_TRUE(wellFormedDNS(dns, &why)) << why;
    EXPECT_EQ(u16(dns, 0), 0x5151);
    EXPECT_EQ(rcodeOf(reply), row.blocked ? 3 : 0);
    // IPv6 has no header checksum, so the mandatory UDP checksum is verified there, and the IPv4
    // header checksum otherwise.
    EXPECT_TRUE(row.ipv6 ? udp6ChecksumValid(reply) : ipv4ChecksumValid(reply));
    if (!row.blocked) {
      EXPECT_EQ(answerAddresses(reply),
                std::vector<std::string>{row.query == "mail.example.com" ? "192.0.2.25" : "192.0.2.7"});
    }
  }

  const FilterDiagSnapshot s = message(FilterProviderCommand::getDiag);
  // Eleven rows give eleven packets: six blocked and five passed on. Each of those five is counted
  // once as forwarded and once as answered, but the upstream's reply does not add to the packet
  // total.
  EXPECT_EQ(s.totalPackets, qint64(rows.size()));
  EXPECT_EQ(s.counts.at(QStringLiteral("blocked")), 6);
  EXPECT_EQ(s.counts.at(QStringLiteral("forwarded")), 5);
  EXPECT_EQ(s.counts.at(QStringLiteral("answered")), 5);
  // The events name the query as sent; details carry the sizes.
  const auto blockedEvent = std::find_if(s.events.begin(), s.events.end(), [](const FilterDiagEvent &e) {
    // Matching is case-insensitive, yet the label keeps the capitals of the query, so the search
    // must use them too.
    return e.label == QStringLiteral("WWW.EXAMPLE.COM");
  });
  ASSERT_NE(blockedEvent, s.events.end());
  EXPECT_EQ(blockedEvent->verdict, Verdict::blocked);
  EXPECT_TRUE(blockedEvent->detail.startsWith(QStringLiteral("NXDOMAIN · ")));
  const auto forwarded = std::find_if(s.events.begin(), s.events.end(),
                                      [](const FilterDiagEvent &e) { return e.verdict == Verdict::forwarded; });
  ASSERT_NE(forwarded, s.events.end());
  EXPECT_TRUE(forwarded->detail.startsWith(QStringLiteral("→ 127.0.0.1 · ")));
  const auto answered = std::find_if(s.events.begin(), s.events.end(),
                                     [](const FilterDiagEvent &e) { return e.verdict == Verdict::answered; });
  ASSERT_NE(answered, s.events.end());
  EXPECT_TRUE(answered->detail.endsWith(QStringLiteral("B injected")));
}

TEST_F(PacketPath, EdnsQueriesGetAnOptRecordBack) {
  startProvider();
  applyLists({"edns.example"}, {});
  const Bytes reply = roundTrip(queryPacket("edns.example", {.edns = true}));
  const Bytes dns = dnsOf(reply);
  std::string why;
  EXPECT_TRUE(wellFormedDNS(dns, &why)) << why;
  // Bytes 10 and 11 of a DNS header are the count of additional records, here just the OPT record.
  EXPECT_EQ(u16(dns, 10), 1);
  // An OPT record without options is 11 bytes long and comes last: a one-byte root name, then the
  // type. The type therefore starts 10 bytes before the end, and 41 is OPT.
  EXPECT_EQ(u16(dns, dns.size() - 10), 41);
  // Forwarded EDNS queries reach the upstream whole.
  const Bytes forwarded = roundTrip(queryPacket("open.example", {.edns = true}));
  EXPECT_EQ(rcodeOf(forwarded), 0);
}

TEST_F(PacketPath, PacketsThatAreNoQueryAreDroppedAndDescribed) {
  startProvider();
  applyLists({"marker.example"}, {});
  struct Row {
    const char *name;
    Bytes packet;
    Verdict verdict;
    QString label;
  };
  // The last two rows fail at different depths. 0x13 has version nibble 1, so it is not IP at all,
  // while the 7 bytes sent to port 53 are a valid UDP payload but shorter than the 12-byte DNS
  // header.
  const std::vector<Row> rows = {
      {"TCP to 443", ipv4Tcp("1.2.3.4", 443, 60), Verdict::droppedNonDNS, QStringLiteral("1.2.3.4")},
      {"UDP to another port", ipv4Udp("10.13.37.2", "9.9.9.9", 5000, 443, Bytes(20, 1)), Verdict::droppedNonDNS,
       QStringLiteral("9.9.9.9")},
      {"IPv6 that is no query", ipv6Udp("fd00:13:37::2", "2001:db8::5", 5000, 443, Bytes(20, 1)),
       Verdict::droppedIPv6, QStringLiteral("2001:db8::5")},
      {"not IP", Bytes(33, 0x13), Verdict::parseFail, QStringLiteral("non-IP")},
      {"truncated header", ipv4Udp("10.13.37.2", "10.13.37.1", 4000, 53, Bytes(7, 0)), Verdict::droppedNonDNS,
       QStringLiteral("10.13.37.1")},
  };
  for (const Row &row : rows) host_->send(row.packet);
  // Replies keep the order of the packets: the first reply is the marker's.
  const Bytes reply = roundTrip(queryPacket("marker.example"));
  EXPECT_EQ(rcodeOf(reply), 3);

  const FilterDiagSnapshot s = message(FilterProviderCommand::getDiag);
  // One event per dropped packet plus one for the blocked marker, in order of arrival, so index i
  // of the events belongs to row i.
  ASSERT_EQ(s.events.size(), rows.size() + 1);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(s.events[i].verdict, rows[i].verdict);
    EXPECT_EQ(s.events[i].label, rows[i].label);
  }
  EXPECT_EQ(s.events[0].detail, QStringLiteral("tcp dst:443 · 60B"));
}

TEST_F(PacketPath, QueriesWhoseNameAnUpstreamCouldReadOtherwiseAreRefusedNotForwarded) {
  startProvider();
  applyLists({"example.com"}, {});
  // "ads", then a pointer to "example.com" placed after the question.
  Bytes pointer = dnsQueryLabels({"ads"});
  // Cuts the root label, type and class, 1 + 2 + 2 bytes, from the end. What remains is the
  // 12-byte header and the label "ads", 16 bytes in all.
  pointer.resize(pointer.size() - 5);
  // 0xC0 marks a compression pointer and the next byte is its target. With size 16 the target is
  // 22: two pointer bytes and four of type and class fill 16 to 21, and the 7 at offset 22 is the
  // length of "example". Changing the bytes in between means changing the 6.
  pointer.insert(pointer.end(), {0xC0, std::uint8_t(pointer.size() + 6), 0, 1, 0, 1, 7});
  // The literal is split because a hex escape takes in every hex digit that follows, so "\x03com"
  // would swallow the c.
  for (char c : std::string("example\x03" "com")) pointer.push_back(std::uint8_t(c));
  pointer.push_back(0);
  pointer.resize(pointer.size() + 200, 'x');
  Bytes newerEdns = dnsQuery("open.example", {.edns = true});
  // From the end, an OPT record without options has two length bytes, two flag bytes and then the
  // version, which is the fifth byte from the end.
  newerEdns[newerEdns.size() - 5] = 1;  // OPT version
  struct Row {
    const char *name;
    Bytes dns;
    int rcode;
  };
  // Code 1 is FORMERR. The slash and dot rows would read as names under the blocked example.com if
  // joined as text, but they expect a refusal and not NXDOMAIN. For EDNS, BADVERS is 16 and does
  // not fit the header's four bits, which then hold 0, so a 0 in that row does not by itself mean
  // success.
  const std::vector<Row> rows = {
      {"pointer", pointer, 1},
      {"slash makes the text normalization cut the name", dnsQueryLabels({"x/", "example", "com"}), 1},
      {"dot inside a label", dnsQueryLabels({"ads.example", "com"}), 1},
      {"EDNS version 1", newerEdns, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const Bytes reply = roundTrip(ipv4Udp("10.13.37.2", "10.13.37.1", 4000, 53, row.dns));
    EXPECT_EQ(rcodeOf(reply), row.rcode);
    std::string why;
    EXPECT_TRUE(wellFormedDNS(dnsOf(reply), &why)) << why;
  }
  // This is what tells a refusal from a forwarded query, above all for the EDNS row with its code
  // 0.
  EXPECT_EQ(upstream_->queries(), 0);
  const FilterDiagSnapshot s = message(FilterProviderCommand::getDiag);
  // A verdict that never occurred has no entry in the counts, so absence is tested instead of a
  // zero.
  EXPECT_FALSE(s.counts.count(QStringLiteral("forwarded")));
  EXPECT_EQ(s.counts.at(QStringLiteral("parseFail")), qint64(rows.size()));
}

TEST_F(PacketPath, TheRingKeepsTheLast400EventsAndTheCountsKeepCounting) {
  startProvider();
  // Each packet has its own port, 1000 to 1400, so the detail of an event tells which packet it
  // came from.
  for (int i = 0; i < 401; ++i) host_->send(ipv4Tcp("1.2.3.4", std::uint16_t(1000 + i), 40));
  applyLists({"marker.example"}, {});
  roundTrip(queryPacket("marker.example"));
  const FilterDiagSnapshot s = message(FilterProviderCommand::getDiag);
  EXPECT_EQ(s.events.size(), 400u);
  // Counts are kept apart from the ring: all 401 drops are counted although the ring no longer
  // holds the first two.
  EXPECT_EQ(s.counts.at(QStringLiteral("droppedNonDNS")), 401);
  EXPECT_EQ(s.totalPackets, 402);
  // The oldest two fell out: the ring starts at the third packet.
  EXPECT_EQ(s.events.front().detail, QStringLiteral("tcp dst:1002 · 40B"));
  EXPECT_EQ(s.events.back().label, QStringLiteral("marker.example"));

  // The reply to clearDiag already shows the cleared state, so no second command is needed.
  const FilterDiagSnapshot cleared = message(FilterProviderCommand::clearDiag);
  EXPECT_TRUE(cleared.events.empty());
  EXPECT_TRUE(cleared.counts.empty());
  EXPECT_EQ(cleared.totalPackets, 0);
}

TEST_F(PacketPath, QueriesAreTalliedPerBlockBlockedOrNot) {
  // 800 seconds into its block. The clock stands still, so all 451 queries fall into that one
  // block however long the test runs.
  platform::Clock::setFixed(platform::Date::fromUnixSeconds(1'700'000'000));  // inside one 15-minute block
  startProvider();
  applyLists({"blocked.example"}, {});
  std::vector<Bytes> queries;
  for (int i = 0; i < 150; ++i) queries.push_back(queryPacket("www.site" + std::to_string(i) + ".blocked.example"));
  for (int i = 0; i < 150; ++i) queries.push_back(queryPacket("host" + std::to_string(i) + ".example.org"));
  for (int i = 0; i < 150; ++i) queries.push_back(queryPacket("n" + std::to_string(i) + ".blocked.example"));
  queries.push_back(queryPacket("7.2.0.192.in-addr.arpa"));
  // Waiting for every reply ensures that all queries are tallied before the blocks are requested.
  ASSERT_EQ(exchange(queries).size(), 451u);

  const FilterDiagSnapshot s = message(FilterProviderCommand::getTrafficBlocks);
  ASSERT_TRUE(s.trafficBlocks);
  ASSERT_EQ(s.trafficBlocks->size(), 1u);
  const FilterTrafficBlock &block = s.trafficBlocks->front();
  EXPECT_EQ(block.totalQueryCount, 451);
  // Sites: blocked.example and example.org; the reverse zone is never a site.
  EXPECT_EQ(block.distinctDomainCount, 2);
  // The block reports how many sites there were without listing them.
  EXPECT_TRUE(block.domains.empty());
}

TEST_F(PacketPath, SitesBeyondAHundredPerBlockAreNotKept) {
  platform::Clock::setFixed(platform::Date::fromUnixSeconds(1'700'000'000));
  startProvider();
  // Under example each sN.example is its own site, so 150 queries offer 150 sites. The limit of
  // 100 applies to the sites alone, and the query total still reaches 150.
  applyLists({"example"}, {});
  std::vector<Bytes> queries;
  for (int i = 0; i < 150; ++i) queries.push_back(queryPacket("s" + std::to_string(i) + ".example"));
  ASSERT_EQ(exchange(queries).size(), 150u);
  const FilterDiagSnapshot s = message(FilterProviderCommand::getTrafficBlocks);
  ASSERT_TRUE(s.trafficBlocks && s.trafficBlocks->size() == 1);
  EXPECT_EQ(s.trafficBlocks->front().distinctDomainCount, 100);
  EXPECT_EQ(s.trafficBlocks->front().totalQueryCount, 150);
  // The next block keeps its own sites again.
  platform::Clock::setFixed(platform::Date::fromUnixSeconds(1'700'000'000 + 900));
  ASSERT_EQ(exchange({queryPacket("a.example"), queryPacket("b.example"), queryPacket("www.a.example")}).size(), 3u);
  const FilterDiagSnapshot next = message(FilterProviderCommand::getTrafficBlocks);
  ASSERT_TRUE(next.trafficBlocks && next.trafficBlocks->size() == 2);
  EXPECT_EQ(next.trafficBlocks->back().distinctDomainCount, 2);
  EXPECT_EQ(next.trafficBlocks->back().totalQueryCount, 3);
}

}  // namespace provider_packet_path_test
}  // namespace sievegate_test
