// The packet and DNS codec: which packets are DNS queries, the error replies
// (well-formed, counts agreeing with the bytes), wrapped answers, descriptions
// of other packets, sites, answer addresses, and which upstream datagram
// counts as the answer.
#include "support/DnsTestPackets.h"

#include "PacketCodec.h"
#include "RouteCarving.h"

#include <gtest/gtest.h>

#include <cstring>

namespace sievegate_test {
namespace packet_codec_test {

using namespace vantry;

Bytes withDnsBytes(const Bytes &dns) { return ipv4Udp("10.13.37.2", "10.13.37.1", 40000, 53, dns); }

TEST(PacketCodec, RecognisesQueriesByTheRules) {
  struct Row {
    const char *name;
    Bytes packet;
    std::optional<std::string> expected;
  };
  Bytes ihl4 = queryPacket("example.com");
  ihl4[0] = 0x44;
  Bytes noQuestion = dnsQuery("example.com");
  noQuestion[5] = 0;
  Bytes unterminated = dnsQuery("example.com");
  unterminated.resize(unterminated.size() - 5);  // the name runs to the end: no zero byte, no type
  Bytes pointer = dnsQueryLabels({"a"});
  pointer[12] = 0xC0;
  const std::vector<Row> rows = {
      {"19 bytes", Bytes(19, 0x45), std::nullopt},
      {"IPv4 header length below 20", ihl4, std::nullopt},
      {"QDCOUNT zero", withDnsBytes(noQuestion), std::nullopt},
      {"from port 53, not to it", ipv4Udp("10.13.37.2", "10.13.37.1", 53, 5353, dnsQuery("example.com")), std::nullopt},
      {"TCP", ipv4Tcp("10.13.37.1", 53, 60), std::nullopt},
      {"plain", queryPacket("example.com"), "example.com"},
      {"case as sent", queryPacket("WWW.Example.COM"), "WWW.Example.COM"},
      {"last label ends the packet", withDnsBytes(unterminated), std::nullopt},
      {"compression pointer", withDnsBytes(pointer), std::nullopt},
      {"invalid UTF-8 label", withDnsBytes(dnsQueryLabels({"a", "\xC3\x28", "b"})), std::nullopt},
      {"IPv6", queryPacket("v6.example", {}, true), "v6.example"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const auto parsed = parseDNSQuery(row.packet);
    ASSERT_EQ(parsed.has_value(), row.expected.has_value());
    if (!parsed) continue;
    EXPECT_EQ(parsed->name, *row.expected);
    EXPECT_EQ(parsed->dnsOffset, parsed->ipHeaderLength + 8);
  }
}

// The upstream must read the very name we decide on: anything it could read
// differently is refused with FORMERR, a newer EDNS version with BADVERS.
TEST(PacketCodec, QuestionsThatCannotBeReadExactlyAreRefused) {
  struct Row {
    const char *name;
    Bytes dns;
    std::uint16_t refusal;
  };
  // "ads" and a pointer to "example.com" further on: an upstream reads
  // ads.example.com; the pointer's bytes also fit as a 192-byte label.
  Bytes pointer = dnsQueryLabels({"ads"});
  pointer.resize(pointer.size() - 5);
  const std::size_t target = pointer.size() + 2 + 4;
  pointer.insert(pointer.end(), {0xC0, std::uint8_t(target), 0, 1, 0, 1});
  for (const char *label : {"\x07" "example", "\x03" "com"}) pointer.insert(pointer.end(), label, label + std::strlen(label));
  pointer.push_back(0);
  pointer.resize(pointer.size() + 200, 'x');
  Bytes twoQuestions = dnsQuery("one.example");
  twoQuestions[5] = 2;
  const Bytes second = dnsQuery("two.example");
  twoQuestions.insert(twoQuestions.end(), second.begin() + 12, second.end());
  Bytes noType = dnsQuery("short.example");
  noType.resize(noType.size() - 2);
  Bytes newerEdns = dnsQuery("edns.example", {.edns = true});
  newerEdns[newerEdns.size() - 5] = 1;  // OPT version
  const std::vector<Row> rows = {
      {"plain", dnsQuery("plain.example"), 0},
      {"EDNS 0", dnsQuery("edns.example", {.edns = true}), 0},
      {"pointer in the question", pointer, kDNSRcodeFormErr},
      {"two questions", twoQuestions, kDNSRcodeFormErr},
      {"type and class missing", noType, kDNSRcodeFormErr},
      {"dot inside a label", dnsQueryLabels({"ads.example", "com"}), kDNSRcodeFormErr},
      {"slash inside a label", dnsQueryLabels({"x/", "example", "com"}), kDNSRcodeFormErr},
      {"blank inside a label", dnsQueryLabels({"x y", "example"}), kDNSRcodeFormErr},
      {"invalid UTF-8", dnsQueryLabels({"\xFF" "ads", "example"}), kDNSRcodeFormErr},
      {"name over 255 bytes", dnsQueryLabels(std::vector<std::string>(5, std::string(60, 'a'))), kDNSRcodeFormErr},
      {"EDNS version 1", newerEdns, kDNSRcodeBadVers},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const Bytes packet = withDnsBytes(row.dns);
    const auto view = viewDNSQuery(packet);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->refusal, row.refusal);
    EXPECT_EQ(parseDNSQuery(packet).has_value(), row.refusal == 0);
    const auto bare = viewDNSMessage(row.dns);
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->refusal, row.refusal);
    if (!row.refusal) continue;
    const auto reply = makeDNSErrorReply(packet, 20, 28, view->refusal);
    ASSERT_TRUE(reply);
    const Bytes dns = dnsOf(*reply);
    std::string why;
    EXPECT_TRUE(wellFormedDNS(dns, &why)) << why;
    EXPECT_EQ(dns[3] & 0x0F, view->refusal & 0x0F);
    if (view->refusal == kDNSRcodeBadVers) {
      // BADVERS is 16: its high bits go in the OPT record, which says version 0.
      ASSERT_EQ(u16(dns, 10), 1);
      EXPECT_EQ(dns[dns.size() - 11 + 5], 1);
      EXPECT_EQ(dns[dns.size() - 11 + 6], 0);
    }
  }
}

TEST(PacketCodec, ErrorRepliesCopyOpcodeRdAndCd) {
  struct Row {
    std::uint8_t flags2, flags3;
  };
  for (const Row row : {Row{0x00, 0x10}, Row{0x01, 0x00}, Row{0x01, 0x10}, Row{0x00, 0x00}}) {
    Bytes dns = dnsQuery("flags.example");
    dns[2] = row.flags2;
    dns[3] = row.flags3;
    const auto reply = makeDNSErrorReply(withDnsBytes(dns), 20, 28, kDNSRcodeNXDomain);
    ASSERT_TRUE(reply);
    const Bytes answer = dnsOf(*reply);
    EXPECT_EQ(answer[2], 0x80 | row.flags2);
    EXPECT_EQ(answer[3], 0x83 | row.flags3);
  }
}

TEST(PacketCodec, NxdomainReplyIsAWellFormedAnswerToTheQuery) {
  const Bytes query = queryPacket("blocked.example", {.id = 0xBEEF, .edns = true, .dnssecOK = true});
  const auto reply = makeDNSErrorReply(query, 20, 28, kDNSRcodeNXDomain);
  ASSERT_TRUE(reply);
  const Bytes dns = dnsOf(*reply);
  std::string why;
  EXPECT_TRUE(wellFormedDNS(dns, &why)) << why;
  EXPECT_EQ(u16(dns, 0), 0xBEEF);
  EXPECT_EQ(dns[2], 0x81);
  EXPECT_EQ(dns[3], 0x83);
  EXPECT_EQ(u16(dns, 4), 1);
  EXPECT_EQ(u16(dns, 6), 0);
  EXPECT_EQ(u16(dns, 8), 0);
  // The query's EDNS record is answered with one of ours (DO bit kept), and counted.
  EXPECT_EQ(u16(dns, 10), 1);
  EXPECT_EQ(dns[dns.size() - 11 + 7], 0x80);
  // IP and UDP lengths agree with the datagram; addresses and ports are swapped.
  EXPECT_EQ(u16(*reply, 2), reply->size());
  EXPECT_EQ(u16(*reply, 24), reply->size() - 20);
  EXPECT_TRUE(ipv4ChecksumValid(*reply));
  EXPECT_EQ(u16(*reply, 26), 0);
  EXPECT_EQ(packetDestinationText(*reply), std::optional<std::string>("10.13.37.2"));
  EXPECT_EQ(u16(*reply, 20), 53);
  EXPECT_EQ(u16(*reply, 22), 40000);
}

TEST(PacketCodec, ErrorRepliesKeepOnlyWhatAWellFormedMessageCanCount) {
  struct Row {
    const char *name;
    Bytes dns;
    int questions;
    int additional;
  };
  Bytes trailing = dnsQuery("two.example");
  trailing[5] = 2;  // claims two questions; the second is garbage
  trailing.insert(trailing.end(), {0xFF, 0xFF, 0x01});
  Bytes cut = dnsQuery("cut.example");
  cut.resize(cut.size() - 3);  // type and class cut short
  Bytes shortHeader(6, 0);
  shortHeader[0] = 0x12;
  const std::vector<Row> rows = {
      {"plain query", dnsQuery("plain.example"), 1, 0},
      {"EDNS query", dnsQuery("edns.example", {.edns = true}), 1, 1},
      {"garbage after the first question", trailing, 1, 0},
      {"question cut short", cut, 0, 0},
      {"header cut short", shortHeader, 0, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const Bytes packet = withDnsBytes(row.dns);
    const auto reply = makeDNSErrorReply(packet, 20, 28, kDNSRcodeServFail);
    ASSERT_TRUE(reply);
    const Bytes dns = dnsOf(*reply);
    std::string why;
    EXPECT_TRUE(wellFormedDNS(dns, &why)) << why;
    EXPECT_EQ(dns[3], 0x82);
    EXPECT_EQ(u16(dns, 4), row.questions);
    EXPECT_EQ(u16(dns, 10), row.additional);
    EXPECT_EQ(u16(*reply, 2), reply->size());
  }
  EXPECT_FALSE(makeDNSErrorReply(withDnsBytes(Bytes(3, 0)), 20, 28, kDNSRcodeServFail));
}

TEST(PacketCodec, Ipv6RepliesCarryAValidChecksum) {
  const Bytes query = queryPacket("six.example", {.qtype = 28}, true);
  const auto nx = makeDNSErrorReply(query, 40, 48, kDNSRcodeNXDomain);
  ASSERT_TRUE(nx);
  EXPECT_TRUE(udp6ChecksumValid(*nx));
  EXPECT_EQ(u16(*nx, 4), nx->size() - 40);
  EXPECT_EQ(packetDestinationText(*nx), std::optional<std::string>("fd00:13:37::2"));

  const Bytes answer = dnsAnswer(dnsQuery("six.example", {.qtype = 28}), {"2001:db8::7"});
  const auto wrapped = makeDNSAnswerPacket(query, answer);
  ASSERT_TRUE(wrapped);
  EXPECT_TRUE(udp6ChecksumValid(*wrapped));
  EXPECT_EQ(answerAddresses(*wrapped), std::vector<std::string>{"2001:db8::7"});
}

TEST(PacketCodec, AnswerPacketsWrapTheUpstreamAnswer) {
  const Bytes query = queryPacket("site.example");
  const Bytes answer = dnsAnswer(dnsQuery("site.example"), {"192.0.2.1", "192.0.2.2"});
  const auto reply = makeDNSAnswerPacket(query, answer);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->size(), 28 + answer.size());
  EXPECT_EQ(u16(*reply, 2), reply->size());
  EXPECT_EQ(u16(*reply, 24), answer.size() + 8);
  EXPECT_TRUE(ipv4ChecksumValid(*reply));
  EXPECT_EQ(dnsOf(*reply), answer);
  EXPECT_FALSE(makeDNSAnswerPacket(query, Bytes(65528, 0)));
  EXPECT_FALSE(makeDNSAnswerPacket(Bytes(24, 0x45), answer));
}

TEST(PacketCodec, DescribesPacketsThatAreNoQuery) {
  struct Row {
    const char *name;
    Bytes packet;
    std::string label;
    NonDNSDescription::Verdict verdict;
    std::string detail;
  };
  Bytes v6 = queryPacket("x.example", {}, true);
  v6[6] = 6;  // TCP
  const std::vector<Row> rows = {
      {"empty", {}, "empty", NonDNSDescription::Verdict::parseFail, "0B"},
      {"not IP", Bytes(30, 0x20), "non-IP", NonDNSDescription::Verdict::parseFail, "30B"},
      {"IPv6", v6, "fd00:13:37::1", NonDNSDescription::Verdict::droppedIPv6, "ipv6 \xC2\xB7 " + std::to_string(v6.size()) + "B"},
      {"TCP to 443", ipv4Tcp("1.2.3.4", 443, 60), "1.2.3.4", NonDNSDescription::Verdict::droppedNonDNS,
       "tcp dst:443 \xC2\xB7 60B"},
      {"short IPv4", Bytes{0x45, 0, 0, 9}, "non-DNS", NonDNSDescription::Verdict::droppedNonDNS,
       "proto0 dst:0 \xC2\xB7 4B"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const NonDNSDescription d = describeNonDNSPacket(row.packet);
    EXPECT_EQ(d.label, row.label);
    EXPECT_EQ(d.verdict, row.verdict);
    EXPECT_EQ(d.detail, row.detail);
  }
}

TEST(PacketCodec, RegistrableDomain) {
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"a.b.example.co.uk", "example.co.uk"}, {"co.uk", "co.uk"},         {"a.example.com", "example.com"},
      {"example.com", "example.com"},         {"example.com.", "example.com"}, {"localhost", "localhost"},
      {"x.y.example.com.br", "example.com.br"}, {"1.2.3.4", "3.4"},
  };
  for (const auto &[name, site] : rows) EXPECT_EQ(registrableDomain(name), site) << name;
}

TEST(PacketCodec, AnswerAddressesAndPinnedNets) {
  Bytes answer = dnsAnswer(dnsQuery("pinned.example"), {"10.1.2.3", "2001:db8::1", "192.0.2.9"});
  EXPECT_EQ(parseDNSAnswerAddresses(answer), (std::vector<std::string>{"10.1.2.3", "2001:db8::1", "192.0.2.9"}));
  EXPECT_TRUE(parseDNSAnswerAddresses(Bytes(11, 0)).empty());
  Bytes cut = answer;
  cut.resize(40);  // inside the first record
  EXPECT_TRUE(parseDNSAnswerAddresses(cut).empty());

  struct Row {
    const char *name;
    std::vector<FilterIPv4Net> v4;
    std::vector<FilterIPv6Net> v6;
    std::vector<std::string> inside;
  };
  const std::vector<Row> rows = {
      {"/8 holds 10.1.2.3", {{"10.0.0.0", "255.0.0.0"}}, {}, {"10.1.2.3"}},
      {"a mask of three parts holds nothing", {{"10.0.0.0", "255.0.0"}}, {}, {}},
      {"an address of five parts holds nothing", {{"10.0.0.0.0", "255.0.0.0"}}, {}, {}},
      {"IPv6 prefix 0 holds every IPv6 answer", {}, {{"::", 0}}, {"2001:db8::1"}},
      {"IPv6 /32", {}, {{"2001:db8::", 32}}, {"2001:db8::1"}},
      {"IPv6 elsewhere", {}, {{"2001:db9::", 32}}, {}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(answersInsidePinnedNets(answer, row.v4, row.v6), row.inside);
  }
}

TEST(PacketCodec, OnlyTheMatchingDatagramIsTheAnswer) {
  const Bytes query = dnsQuery("match.example", {.id = 0x4242});
  const Bytes good = dnsAnswer(query, {"192.0.2.1"});
  struct Row {
    const char *name;
    Bytes answer;
    bool matches;
  };
  Bytes otherId = good;
  otherId[1] ^= 1;
  Bytes notAResponse = good;
  notAResponse[2] &= 0x7F;
  Bytes upperCase = good;
  upperCase[13] = 'M';
  Bytes otherType = good;
  otherType[12 + 16] = 28;  // the low byte of QTYPE, after "\x05match\x07example\x00"
  Bytes otherName = dnsAnswer(dnsQuery("other.example", {.id = 0x4242}), {"192.0.2.1"});
  Bytes noQuestion = good;
  noQuestion[5] = 0;
  noQuestion.resize(12);
  const std::vector<Row> rows = {
      {"same ID and question", good, true},
      {"another ID", otherId, false},
      {"not a response", notAResponse, false},
      {"name in another case", upperCase, true},
      {"another type", otherType, false},
      {"another name", otherName, false},
      {"no question", noQuestion, false},
      {"short", Bytes(good.begin(), good.begin() + 11), false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(dnsAnswerMatchesQuery(row.answer, query), row.matches);
  }
}

}  // namespace packet_codec_test
}  // namespace sievegate_test
