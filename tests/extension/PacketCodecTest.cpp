// The packet and DNS codec: which packets are DNS queries, the error replies
// (well-formed, counts agreeing with the bytes), wrapped answers, descriptions
// of other packets, sites, answer addresses, and which upstream datagram
// counts as the answer.
#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <thread>

#include "PacketCodec.h"
#include "RouteCarving.h"
#include "support/DnsTestPackets.h"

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
      {"one label", queryPacket("localhost"), "localhost"},
      {"many labels", queryPacket("a.bb.ccc.dddd.eeeee.example"), "a.bb.ccc.dddd.eeeee.example"},
      {"UTF-8 labels", queryPacket("b\xC3\xBC" "cher.\xE4\xBE\x8B.example"), "b\xC3\xBC" "cher.\xE4\xBE\x8B.example"},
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
    // Written over a longer name, as the packet path reuses its strings.
    std::string reused(300, 'z');
    dnsQueryName(row.packet, *viewDNSQuery(row.packet), reused);
    EXPECT_EQ(reused, *row.expected);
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

// Labels of every length and mix, in names of every length up to past the
// limit: refused exactly when some label holds a separator, blank, control
// byte or broken UTF-8, or the name is too long, wherever the name ends.
TEST(PacketCodec, RandomLabelsAreRefusedExactlyWhenOneIsAmbiguous) {
  std::mt19937 random(5);
  const std::vector<std::string> fragments = {"a", "Z", "0", "-", "_", "x", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                                           ".", "/", " ", "\x7F", "\x01", std::string(1, '\0'), "\xFF", "\x80",
                                           "\xC3", "\xED\xA0\x80", "\xC0\xAF"};
  const auto ambiguous = [](const std::string &label) {
    for (const unsigned char c : label)
      if (c <= 0x20 || c == 0x7F || c == '.' || c == '/') return true;
    const QByteArray bytes(label.data(), qsizetype(label.size()));
    return QString::fromUtf8(bytes).toUtf8() != bytes;
  };
  int refused = 0;
  for (int round = 0; round < 4000; ++round) {
    std::vector<std::string> labels;
    bool expected = false;
    std::size_t wire = 1;
    for (int i = 0, count = 1 + int(random() % 8); i < count; ++i) {
      std::string label;
      const std::size_t length = 1 + random() % (random() % 4 == 0 ? 63 : 12);
      while (label.size() < length) {
        const std::string &fragment = fragments[random() % 40 ? random() % 6 : random() % fragments.size()];
        if (label.size() + fragment.size() <= 63) label += fragment;
        else label += 'q';
      }
      expected |= ambiguous(label);
      wire += 1 + label.size();
      labels.push_back(label);
    }
    expected |= wire > 255;
    SCOPED_TRACE(round);
    for (const bool edns : {false, true}) {
      const auto view = viewDNSQuery(withDnsBytes(dnsQueryLabels(labels, {.edns = edns})));
      ASSERT_TRUE(view);
      ASSERT_EQ(view->refusal != 0, expected);
      ASSERT_EQ(view->labelCount, labels.size());
    }
    refused += expected;
  }
  EXPECT_GT(refused, 800) << "too few refused to tell";
  EXPECT_LT(refused, 3200) << "too few read to tell";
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

// A viewed query of the usual shape is answered by patching a copy of it:
// the same bytes as the general writer builds, whatever its size and flags.
TEST(PacketCodec, TheUsualQuerysReplyIsTheGeneralOne) {
  struct Row {
    const char *name;
    Bytes packet;
  };
  const auto patched = [](Bytes p, std::size_t at, std::uint8_t value) {
    p[at] = value;
    return p;
  };
  const auto withTrailing = [](Bytes p) {
    p.insert(p.end(), {0xAB, 0xCD, 0xEF});
    return p;
  };
  // Every header byte the reply keeps at 0xFF (ID, TTL, addresses): the
  // header's sum carries out of its 16 bits most often.
  const auto highHeader = [](Bytes p) {
    for (const std::size_t at : {4, 5, 8, 12, 13, 14, 15, 16, 17, 18, 19}) p[at] = 0xFF;
    return p;
  };
  const std::string longName = std::string(60, 'l') + "." + std::string(40, 'm') + ".example";
  const std::vector<Row> rows = {
      {"a header of high bytes", highHeader(queryPacket("high.example"))},
      {"a header of high bytes and don't fragment", patched(highHeader(queryPacket("high.example")), 6, 0x40)},
      {"a short name", queryPacket("a.io")},
      {"a name of 64 bytes in all", queryPacket("abcdefghij.example")},
      {"a name over 64 bytes in all", queryPacket("abcdefghijk.example")},
      {"a name over 96 bytes in all", queryPacket(longName)},
      {"RD, CD and an opcode", withDnsBytes(patched(patched(dnsQuery("flags.example"), 2, 0x11), 3, 0x10))},
      {"don't fragment and an IP ID", patched(patched(queryPacket("df.example"), 6, 0x40), 4, 0x9A)},
      {"a first fragment", patched(queryPacket("first.example"), 6, 0x20)},
      {"bytes after the question", withTrailing(queryPacket("trailing.example"))},
      {"an answer count", withDnsBytes(patched(dnsQuery("answer.example"), 7, 1))},
      {"EDNS", queryPacket("edns.example", {.edns = true, .dnssecOK = true})},
  };
  for (const Row &row : rows)
    for (const std::uint16_t rcode : {kDNSRcodeNXDomain, kDNSRcodeServFail, kDNSRcodeFormErr})
      for (const bool truncated : {false, true}) {
        SCOPED_TRACE(std::string(row.name) + ", rcode " + std::to_string(rcode) + (truncated ? ", TC" : ""));
        const auto view = viewDNSQuery(row.packet);
        ASSERT_TRUE(view);
        Bytes viewed(row.packet.size() + 64, 0xEE), general(row.packet.size() + 64, 0xEE);
        const std::size_t n = writeDNSErrorReply(row.packet, *view, rcode, viewed, truncated);
        const std::size_t m =
            writeDNSErrorReply(row.packet, view->ipHeaderLength, view->dnsOffset, rcode, general, truncated);
        ASSERT_GT(n, 0u);
        EXPECT_EQ(n, m);
        EXPECT_EQ(viewed, general);
        viewed.resize(n);
        EXPECT_TRUE(ipv4ChecksumValid(viewed));
        // A buffer one byte short takes no reply.
        Bytes small(n - 1);
        EXPECT_EQ(writeDNSErrorReply(row.packet, *view, rcode, small, truncated), 0u);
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

// An OPT record: the payload size 1232, this version, and these option bytes.
Bytes optRecord(std::uint8_t version, const Bytes &rdata, std::optional<std::uint16_t> rdlength = std::nullopt) {
  const std::uint16_t n = rdlength.value_or(std::uint16_t(rdata.size()));
  Bytes r = {0, 0, 41, 0x04, 0xD0, 0, version, 0, 0, std::uint8_t(n >> 8), std::uint8_t(n)};
  r.insert(r.end(), rdata.begin(), rdata.end());
  return r;
}

Bytes queryWithAdditional(const std::vector<Bytes> &records) {
  Bytes q = dnsQuery("example.com");
  for (const Bytes &r : records) q.insert(q.end(), r.begin(), r.end());
  q[11] = std::uint8_t(records.size());
  return q;
}

// RFC 6891: one OPT at most, its options whole within it; otherwise FORMERR,
// never forwarded, in the usual error-reply form.
TEST(PacketCodec, EdnsRecordsTheStandardRefusesGetFormerr) {
  struct Row {
    const char *name;
    Bytes dns;
    std::uint16_t refusal;
  };
  const Bytes cookie = {0, 10, 0, 8, 1, 2, 3, 4, 5, 6, 7, 8};
  const std::vector<Row> rows = {
      {"one OPT with a whole option", queryWithAdditional({optRecord(0, cookie)}), 0},
      {"one OPT without options", queryWithAdditional({optRecord(0, {})}), 0},
      {"two OPT records", queryWithAdditional({optRecord(0, {}), optRecord(0, {})}), kDNSRcodeFormErr},
      {"an option length past the OPT's end", queryWithAdditional({optRecord(0, {0, 10, 0, 40, 1, 2})}), kDNSRcodeFormErr},
      {"an option header cut by the OPT's end", queryWithAdditional({optRecord(0, {0, 10, 0})}), kDNSRcodeFormErr},
      {"an OPT longer than the message", queryWithAdditional({optRecord(0, {}, 30)}), kDNSRcodeFormErr},
      {"EDNS version 1", queryWithAdditional({optRecord(1, {})}), kDNSRcodeBadVers},
      {"two OPT records, one of version 1", queryWithAdditional({optRecord(1, {}), optRecord(0, {})}), kDNSRcodeFormErr},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const Bytes packet = withDnsBytes(row.dns);
    const auto view = viewDNSQuery(packet);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->refusal, row.refusal);
    EXPECT_EQ(viewDNSMessage(row.dns)->refusal, row.refusal);  // as over TCP
    if (!row.refusal) continue;
    const auto reply = makeDNSErrorReply(packet, view->ipHeaderLength, view->dnsOffset, view->refusal);
    ASSERT_TRUE(reply);
    std::string why;
    EXPECT_TRUE(wellFormedDNS(dnsOf(*reply), &why)) << why;
    EXPECT_EQ(u16(dnsOf(*reply), 4), 1);  // the question stays
  }
}

// A datagram above the tunnel's MTU reaches us in fragments: the first gets
// TC (ask again over TCP) in one whole datagram, the others are no query.
TEST(PacketCodec, FragmentsOfALargeQueryGetTcOrNothing) {
  const Bytes big = queryWithAdditional({optRecord(0, [] {
    Bytes padding = {0, 12, 0x07, 0xD0};  // RFC 7830 padding, 2000 bytes
    padding.resize(4 + 2000, 0);
    return padding;
  }())});
  Bytes first4 = withDnsBytes(big);
  first4.resize(1500);
  first4[2] = 1500 >> 8;
  first4[3] = 1500 & 0xFF;
  first4[6] = 0x20;  // more fragments
  Bytes later4 = first4;
  later4[6] = 0x00;
  later4[7] = 185;  // offset 1480
  later4[22] = 0;
  later4[23] = 53;  // payload bytes that would read as port 53
  Bytes first6 = ipv6Udp("fd00:13:37::2", "fd00:13:37::1", 40000, 53, big);
  const std::uint8_t fragmentHeader[8] = {17, 0, 0x00, 0x01, 0, 0, 0x12, 0x34};  // offset 0, more
  first6.insert(first6.begin() + 40, fragmentHeader, fragmentHeader + 8);
  first6[6] = 44;
  first6.resize(1500);
  Bytes later6 = first6;
  later6[42] = 0x05;  // offset 1448 / 8

  for (const Bytes *packet : {&first4, &first6}) {
    SCOPED_TRACE(packet == &first4 ? "IPv4" : "IPv6");
    const auto view = viewDNSQuery(*packet);
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->tooLarge);
    EXPECT_EQ(view->refusal, 0);
    EXPECT_EQ(dnsQueryName(*packet, *view), "example.com");
    Bytes out(packet->size() + 64);
    const std::size_t n = writeDNSErrorReply(*packet, view->ipHeaderLength, view->dnsOffset, 0, out, true);
    ASSERT_GT(n, 0u);
    out.resize(n);
    const Bytes dns = dnsOf(out);
    std::string why;
    EXPECT_TRUE(wellFormedDNS(dns, &why)) << why;
    EXPECT_EQ(dns[2] & 0x02, 0x02);  // TC
    EXPECT_EQ(dns[3] & 0x0F, 0);
    if (packet == &first4) {
      EXPECT_EQ(out[6] & 0x3F, 0);  // one whole datagram
      EXPECT_EQ(out[7], 0);
      EXPECT_TRUE(ipv4ChecksumValid(out));
    } else {
      EXPECT_EQ(out[6], 17);  // no fragment header
      EXPECT_EQ(u16(out, 4), n - 40);
      EXPECT_TRUE(udp6ChecksumValid(out));
    }
  }
  EXPECT_FALSE(viewDNSQuery(later4));
  EXPECT_FALSE(viewDNSQuery(later6));
}

TEST(PacketCodec, AnswersLongerThanTheClientTakesAreCutWithTc) {
  const Bytes plain = dnsQuery("big.example", {.qtype = 16});
  const Bytes edns = dnsQuery("big.example", {.qtype = 16, .edns = true});
  EXPECT_EQ(udpAnswerLimit(plain), 512u);
  EXPECT_EQ(udpAnswerLimit(edns), 4096u);  // what the test client advertises
  Bytes tiny = queryWithAdditional({optRecord(0, {})});
  tiny[12 + 13 + 4 + 3] = 0;
  tiny[12 + 13 + 4 + 4] = 100;  // a payload size below 512 counts as 512
  EXPECT_EQ(udpAnswerLimit(tiny), 512u);

  const Bytes answer = dnsTxtAnswer(plain, 4000);
  const auto cut = truncateDNSAnswer(answer, plain, 512);
  ASSERT_TRUE(cut);
  EXPECT_LE(cut->size(), 512u);
  std::string why;
  EXPECT_TRUE(wellFormedDNS(*cut, &why)) << why;
  EXPECT_EQ((*cut)[2] & 0x02, 0x02);
  EXPECT_EQ(u16(*cut, 0), u16(answer, 0));
  EXPECT_EQ(u16(*cut, 4), 1);
  EXPECT_EQ(u16(*cut, 6), 0);
  EXPECT_FALSE(truncateDNSAnswer(dnsAnswer(plain, {"192.0.2.7"}), plain, 512));
}

// A passing answer is cut for its client from what its inspection read: the
// same bytes as cutting it afresh, with or without an OPT of its own (in the
// additional section or not, owned by the root or not, two of them, too
// large to keep), and for answers the inspection could not read whole.
TEST(PacketCodec, AnInspectedAnswerIsCutAsAFreshOneIs) {
  const Bytes plain = dnsQuery("www.start.example");
  const Bytes edns = dnsQuery("www.start.example", {.edns = true});
  const auto with = [](Bytes m, const std::vector<Bytes> &records, std::size_t countAt) {
    for (const Bytes &r : records) m.insert(m.end(), r.begin(), r.end());
    m[countAt] = std::uint8_t(m[countAt] + records.size());
    return m;
  };
  Bytes pointerOwned = optRecord(0, {});
  pointerOwned.erase(pointerOwned.begin());
  pointerOwned.insert(pointerOwned.begin(), {0xC0, 12});
  const Bytes deep = dnsDeepChainAnswer(plain, 2900, 121);
  const Bytes txt = dnsTxtAnswer(plain, 4000);
  Bytes twoQuestions = dnsTxtAnswer(plain, 4000);
  twoQuestions[5] = 2;
  Bytes broken = with(txt, {optRecord(0, {})}, 11);
  broken.push_back(0);
  const std::vector<std::pair<const char *, Bytes>> answers = {
      {"a deep chain", deep},
      {"a deep chain with an OPT", with(deep, {optRecord(0, {0, 10, 0, 2, 1, 2})}, 11)},
      {"a large one", txt},
      {"a large one with an OPT", with(txt, {optRecord(0, {})}, 11)},
      {"an OPT in the answer section", with(txt, {optRecord(0, {})}, 7)},
      {"two OPTs", with(txt, {optRecord(0, {1, 2, 0, 0}), optRecord(0, {})}, 11)},
      {"an OPT owned by a pointer", with(txt, {pointerOwned}, 11)},
      {"an OPT too large to keep", with(txt, {optRecord(0, Bytes(600, 0))}, 11)},
      {"two questions", twoQuestions},
      {"unreadable to its end", broken},
  };
  DNSAnswerNames inspected;
  for (const auto &[what, answer] : answers)
    for (const Bytes *query : {&plain, &edns})
      for (std::size_t limit : {std::size_t(512), std::size_t(1232), answer.size()}) {
        SCOPED_TRACE(std::string(what) + (query == &edns ? ", EDNS" : "") + ", limit " + std::to_string(limit));
        inspectDNSAnswer(answer, inspected);
        EXPECT_EQ(truncateDNSAnswer(answer, *query, limit, inspected), truncateDNSAnswer(answer, *query, limit));
      }
  // The OPT kept is the answer's own.
  const Bytes withOpt = with(txt, {optRecord(0, {0, 10, 0, 2, 1, 2})}, 11);
  inspectDNSAnswer(withOpt, inspected);
  const auto cut = truncateDNSAnswer(withOpt, edns, 1232, inspected);
  ASSERT_TRUE(cut);
  EXPECT_EQ(u16(*cut, 10), 1);
  EXPECT_EQ(Bytes(cut->end() - 6, cut->end()), (Bytes{0, 10, 0, 2, 1, 2}));
}

TEST(PacketCodec, AliasChainsAreFollowedFromTheQuestion) {
  struct Row {
    const char *name;
    Bytes answer;
    std::vector<std::string> chain;
  };
  const Bytes q = dnsQuery("www.Start.example");
  Bytes pointerLoop = dnsAliasAnswer(q, {"x.example"});
  // The target's name becomes a pointer to itself.
  const std::size_t target = 12 + 19 + 4 + 2 + 10;
  pointerLoop[target] = 0xC0;
  pointerLoop[target + 1] = std::uint8_t(target);
  const std::vector<Row> rows = {
      {"no alias", dnsAnswer(q, {"192.0.2.7"}), {}},
      {"one CNAME", dnsAliasAnswer(q, {"Target.example"}), {"target.example"}},
      {"several", dnsAliasAnswer(q, {"a.example", "b.example", "c.example"}), {"a.example", "b.example", "c.example"}},
      {"a loop", dnsAliasAnswer(q, {"a.example", "www.start.example"}), {"a.example"}},
      {"a DNAME at the parent", dnsAliasAnswer(q, {"other.example"}, 39), {"www.other.example"}},
      {"a name that points at itself", pointerLoop, {}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(inspectDNSAnswer(row.answer).chain, row.chain);
  }
  // However long the chain: every step of 1,001 (62 KB) is reached.
  const std::vector<std::string> hops = longChain(1001, "long-cdn.example");
  const DNSAnswerInspection whole = inspectDNSAnswer(dnsAliasAnswer(q, hops));
  EXPECT_TRUE(whole.complete);
  EXPECT_EQ(whole.chain, hops);
}

// An answer reads as DNS only when every count, length, name and pointer
// holds to its last byte; odd records of any type still read.
TEST(PacketCodec, AnAnswerIsWellFormedOnlyWhenItReadsToItsEnd) {
  const Bytes q = dnsQuery("www.start.example", {.edns = true});
  for (const NamedAnswer &row : malformedAnswers(q)) {
    SCOPED_TRACE(row.what);
    const DNSAnswerInspection inspected = inspectDNSAnswer(row.answer);
    EXPECT_FALSE(inspected.wellFormed);
    EXPECT_FALSE(inspected.complete);
  }
  for (const NamedAnswer &row : oddWellFormedAnswers(q)) {
    SCOPED_TRACE(row.what);
    EXPECT_TRUE(inspectDNSAnswer(row.answer).complete);
  }
  // A chain read up to a break keeps the names read before it.
  Bytes cut = dnsAliasAnswer(q, {"a.example", "b.example"});
  cut.resize(cut.size() - 3);
  const DNSAnswerInspection partial = inspectDNSAnswer(cut);
  EXPECT_FALSE(partial.wellFormed);
  EXPECT_EQ(partial.chain, (std::vector<std::string>{"a.example", "b.example"}));

  // DNAMEs leading into each other reach far more names than the answer has
  // records: it is well formed, but its chain cannot be followed to its end.
  const Bytes x = dnsQuery("x.a.example");
  Bytes cascade = dnsAnswer(x, {});
  const Bytes parent = {0xC0, 12 + 2};  // a.example in the question
  for (const char *below : {"b", "c"}) {
    cascade.insert(cascade.end(), parent.begin(), parent.end());
    for (std::uint16_t v : {39, 1, 0, 60, 4}) {
      cascade.push_back(std::uint8_t(v >> 8));
      cascade.push_back(std::uint8_t(v));
    }
    for (std::uint8_t b : {std::uint8_t(1), std::uint8_t(below[0]), std::uint8_t(0xC0), std::uint8_t(12 + 2)})
      cascade.push_back(b);
    ++cascade[7];
  }
  const DNSAnswerInspection endless = inspectDNSAnswer(cascade);
  EXPECT_TRUE(endless.wellFormed);
  EXPECT_FALSE(endless.complete);
  EXPECT_FALSE(endless.chain.empty());
}

// DNAMEs leading into each other (a target at or under another's owner, round
// to the first) move a name on and on or back where it was: such a chain has
// no end to follow to, however few names it reaches. A loop closed by a CNAME
// ends the chain, as CNAME loops do.
TEST(PacketCodec, DnamesLeadingIntoEachOtherHaveNoEnd) {
  const std::string longLabel(60, 'l');
  struct Row {
    const char *name;
    std::vector<AliasRecord> records;
    bool complete;
  };
  const std::vector<Row> rows = {
      {"two into each other", {{"a.example", 39, "b.example"}, {"b.example", 39, "a.example"}}, false},
      {"one into itself", {{"a.example", 39, "y.a.example"}}, false},
      {"two that lengthen the name past 255 bytes",
       {{"a.example", 39, longLabel + ".b.example"}, {"b.example", 39, longLabel + ".a.example"}}, false},
      {"three round to the first", {{"a.example", 39, "b.example"}, {"b.example", 39, "c.example"}, {"c.example", 39, "a.example"}}, false},
      {"two in a row", {{"a.example", 39, "b.example"}, {"b.example", 39, "c.example"}}, true},
      {"a DNAME and a CNAME back", {{"a.example", 39, "b.example"}, {"x.b.example", 5, "x.a.example"}}, true},
      {"a loop among DNAMEs the chain never takes", {{"m.example", 39, "n.example"}, {"n.example", 39, "m.example"}}, true},
  };
  const Bytes q = dnsQuery("x.a.example");
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const DNSAnswerInspection inspected = inspectDNSAnswer(dnsRecordsAnswer(q, row.records));
    EXPECT_TRUE(inspected.wellFormed);
    EXPECT_EQ(inspected.complete, row.complete);
    if (row.complete) EXPECT_LE(inspected.chain.size(), 2u);
  }
  // A chain that cannot be followed keeps the names read before the break.
  const DNSAnswerInspection loop = inspectDNSAnswer(dnsRecordsAnswer(q, rows[0].records));
  EXPECT_EQ(loop.chain, (std::vector<std::string>{"x.b.example"}));
}

// A name is found however it was written or formed: a DNAME's result matches
// an owner written as a label and a pointer into another record, and a
// target written the same way matches the next owner.
TEST(PacketCodec, NamesMatchHoweverTheyAreWrittenOrFormed) {
  const Bytes q = dnsQuery("www.start.example");
  Bytes m = dnsAnswer(q, {});
  const auto add = [&](std::initializer_list<int> bytes) {
    for (int b : bytes) m.push_back(std::uint8_t(b));
  };
  // start.example (in the question) DNAME b.example; www. and a pointer to
  // that b.example CNAME c.example; c and a pointer to its .example CNAME
  // Deep.Example, upper case; deep.example written out A.
  add({0xC0, 16, 0, 39, 0, 1, 0, 0, 0, 60, 0, 11, 1, 'b', 7, 'e', 'x', 'a', 'm', 'p', 'l', 'e', 0});
  add({3, 'w', 'w', 'w', 0xC0, 47, 0, 5, 0, 1, 0, 0, 0, 60, 0, 11, 1, 'c', 0xC0, 49});
  const std::size_t cAt = m.size() - 4;
  m.resize(m.size() - 2);
  add({7, 'e', 'x', 'a', 'm', 'p', 'l', 'e', 0});
  add({1, 'c', 0xC0, int(cAt + 2), 0, 5, 0, 1, 0, 0, 0, 60, 0, 14, 4, 'D', 'e', 'e', 'p', 7, 'E', 'x', 'a', 'm', 'p', 'l', 'e', 0});
  add({4, 'd', 'e', 'e', 'p', 7, 'e', 'x', 'a', 'm', 'p', 'l', 'e', 0, 0, 1, 0, 1, 0, 0, 0, 60, 0, 4, 192, 0, 2, 7});
  m[7] = 4;
  const DNSAnswerInspection inspected = inspectDNSAnswer(m);
  EXPECT_TRUE(inspected.complete);
  EXPECT_EQ(inspected.chain, (std::vector<std::string>{"www.b.example", "c.example", "deep.example"}));
}

// The screening keeps one inspection's storage from answer to answer on its
// thread: each answer, whatever came before it, reads as it does alone on a
// fresh thread (deep chains with and without DNAMEs, small and broken answers
// between them, and again).
TEST(PacketCodec, AnInspectionKeptFromAnswerToAnswerReadsEachAsAlone) {
  const Bytes q = dnsQuery("www.start.example");
  Bytes cut = dnsAliasAnswer(q, {"a.example", "b.example"});
  cut.resize(cut.size() - 3);
  const std::vector<Bytes> answers = {
      dnsDeepChainAnswer(q, 2900, 121, "www.blocked.example"),
      dnsAliasAnswer(q, {"Target.example"}),
      dnsDeepChainAnswer(q, 2700, 121, "last.example", true),
      cut,
      dnsAnswer(q, {"192.0.2.7"}),
      dnsRecordsAnswer(q, {{"start.example", 39, "b.example"}, {"www.b.example", 5, "c.example"}}),
      dnsDeepChainAnswer(q, 2900, 121),
      dnsAliasAnswer(q, longChain(1001, "long-cdn.example")),
  };
  struct Alone {
    bool wellFormed, complete;
    std::vector<std::string> chain;
  };
  std::vector<Alone> alone;
  for (const Bytes &answer : answers)
    std::thread([&] {
      const DNSAnswerInspection fresh = inspectDNSAnswer(answer);
      alone.push_back({fresh.wellFormed, fresh.complete, fresh.chain});
    }).join();
  ASSERT_FALSE(alone[0].chain.empty());
  DNSAnswerNames kept;
  for (int round = 0; round < 2; ++round)
    for (std::size_t i = 0; i < answers.size(); ++i) {
      SCOPED_TRACE(i);
      inspectDNSAnswer(answers[i], kept);
      std::vector<std::string> chain;
      for (std::size_t k = 0; k < kept.size(); ++k) chain.emplace_back(kept[k]);
      EXPECT_EQ(kept.wellFormed, alone[i].wellFormed);
      EXPECT_EQ(kept.complete, alone[i].complete);
      EXPECT_EQ(chain, alone[i].chain);
    }
}

// Names of up to 32 bytes are checked and lowered in one 32-byte register
// where the processor has one: the same verdicts, label splits and lowered
// bytes as the 16-byte chunks, at the sizes where the paths change, with the
// packet ending just after the question or an OPT record after it.
TEST(PacketCodec, TheWideNameScanAgreesWithTheChunkedOne) {
  if (!useWideNameScan(true)) GTEST_SKIP() << "no 32-byte registers on this processor";
  // Labels of `size` wire bytes in all (length bytes included).
  const auto labelsOf = [](std::size_t size, std::size_t longest) {
    std::vector<std::string> labels;
    for (std::size_t left = size; left;) {
      std::size_t length = left - 1 <= longest ? left - 1 : longest;
      if (left - 1 - length == 1) --length;  // no label of zero bytes before the end
      labels.push_back(std::string(length, char('a' + labels.size() % 26)));
      left -= 1 + length;
    }
    return labels;
  };
  struct Variant {
    const char *name;
    std::string bytes;  // put into the last label's middle
    bool scanned, plain;
  };
  const std::vector<Variant> variants = {
      {"plain", "", true, true},
      {"upper case", "QZ", true, true},
      {"hyphen and underscore", "-_", true, true},
      {"digits only", "09", true, true},
      {"a byte of 0x80 alone", "\x80", false, false},
      {"two-byte UTF-8", "\xC3\xA9", true, false},
      {"a slash", "/", false, false},
      {"a dot inside", ".", false, false},
      {"DEL", "\x7F", false, false},
      {"a blank", " ", false, false},
  };
  struct Case {
    std::string name;
    std::vector<std::string> labels;
    bool scanned, plain;
  };
  std::vector<Case> cases;
  for (const std::size_t size : {2, 3, 11, 12, 15, 16, 17, 20, 26, 27, 31, 32, 33, 34, 40})
    for (const std::size_t longest : {std::size_t(7), std::size_t(63)})
      for (const Variant &v : variants) {
        std::vector<std::string> labels = labelsOf(size, longest);
        std::string &last = labels.back();
        if (last.size() < v.bytes.size()) continue;
        last.replace(last.size() / 2, v.bytes.size(), v.bytes);
        cases.push_back(
            {std::to_string(size) + " bytes, labels up to " + std::to_string(longest) + ", " + v.name, labels,
             v.scanned, v.plain});
      }
  cases.push_back({"an empty label", {"ab", "", "cd"}, true, true});
  cases.push_back({"only an empty label", {""}, false, false});

  struct Seen {
    bool viewed = false;
    std::uint16_t refusal = 0, messageRefusal = 0;
    std::size_t labels = 0, nameEnd = 0, ipHeaderLength = 0, dnsOffset = 0, nameStart = 0;
    bool terminated = false, tooLarge = false;
    bool scanned = false, plain = false, notAddress = false;
    std::vector<std::uint8_t> labelAt;
    std::string text;
    bool operator==(const Seen &) const = default;
  };
  const auto seen = [](const Bytes &packet, bool wide) {
    useWideNameScan(wide);
    Seen s;
    std::uint8_t text[272];
    std::memset(text, 0xEE, sizeof text);
    QueryNameScan scan;
    scan.text = text;
    std::optional<DNSQueryView> view;
    viewDNSQuery(packet, scan, view);
    const auto message = viewDNSMessage(dnsOf(packet));
    s.messageRefusal = message ? message->refusal : 0xFFFF;
    if (!view) return s;
    s.viewed = true;
    s.refusal = view->refusal;
    s.labels = view->labelCount;
    s.nameEnd = view->nameEnd;
    s.ipHeaderLength = view->ipHeaderLength;
    s.dnsOffset = view->dnsOffset;
    s.nameStart = view->nameStart;
    s.terminated = view->terminated;
    s.tooLarge = view->tooLarge;
    s.scanned = scan.scanned;
    if (!scan.scanned) return s;
    s.plain = scan.plain;
    s.notAddress = scan.notAddress;
    s.labelAt.assign(scan.labelAt, scan.labelAt + std::min(view->labelCount, QueryNameScan::kLabels));
    s.text.assign(reinterpret_cast<const char *>(text), view->nameEnd - view->nameStart);
    return s;
  };
  // The usual shape is viewed in one pass: every shape around it the same
  // as the general path views it.
  struct Shape {
    const char *name;
    std::function<Bytes(const Bytes &dns)> packet;
  };
  const auto patched = [](Bytes p, std::size_t at, std::uint8_t value) {
    p[at] = value;
    return p;
  };
  const std::vector<Shape> shapes = {
      {"IPv4", [](const Bytes &dns) { return withDnsBytes(dns); }},
      {"IPv6", [](const Bytes &dns) { return ipv6Udp("fd00:13:37::2", "fd00:13:37::1", 40000, 53, dns); }},
      {"a first fragment", [&](const Bytes &dns) { return patched(withDnsBytes(dns), 6, 0x20); }},
      {"a later fragment", [&](const Bytes &dns) { return patched(withDnsBytes(dns), 7, 0x08); }},
      {"another port", [](const Bytes &dns) { return ipv4Udp("10.13.37.2", "10.13.37.1", 40000, 54, dns); }},
      {"two questions", [&](const Bytes &dns) { return patched(withDnsBytes(dns), 28 + 5, 2); }},
      {"an answer count", [&](const Bytes &dns) { return patched(withDnsBytes(dns), 28 + 7, 1); }},
  };
  for (const Case &c : cases)
    for (const Shape &shape : shapes)
      for (const bool edns : {false, true}) {
        SCOPED_TRACE(c.name + ", " + shape.name + (edns ? ", with OPT" : ""));
        QueryOptions options;
        options.edns = edns;
        const Bytes packet = shape.packet(dnsQueryLabels(c.labels, options));
        const Seen wide = seen(packet, true), chunked = seen(packet, false);
        EXPECT_EQ(wide, chunked);
        if (&shape != &shapes.front()) continue;
        EXPECT_EQ(wide.scanned, c.scanned);
        EXPECT_EQ(wide.plain, c.plain);
        if (!c.scanned) continue;
        // The labels as the wire had them, each after a dot, ASCII lowered.
        std::string expected;
        for (const std::string &label : c.labels) {
          if (label.empty()) break;
          expected += '.';
          for (const char ch : label) expected += ch >= 'A' && ch <= 'Z' ? char(ch + 32) : ch;
        }
        EXPECT_EQ(wide.text, expected);
        EXPECT_EQ(wide.labels, std::size_t(std::count(expected.begin(), expected.end(), '.')));
      }
  // Cut short anywhere (the name's zero byte, type or class missing, or the
  // name itself), and with a label running past the end: the one pass
  // reads no byte the general path would not and views the same.
  for (const Case &c : cases) {
    const Bytes whole = withDnsBytes(dnsQueryLabels(c.labels));
    for (std::size_t size = 28 + 12; size <= whole.size(); ++size) {
      SCOPED_TRACE(c.name + ", cut to " + std::to_string(size) + " bytes");
      const Bytes cut(whole.begin(), whole.begin() + std::ptrdiff_t(size));
      EXPECT_EQ(seen(cut, true), seen(cut, false));
      if (size <= 28 + 12) continue;
      Bytes overlong = cut;
      overlong[28 + 12] = std::uint8_t(size - 28 - 12);  // the first label ends one byte past the packet
      EXPECT_EQ(seen(overlong, true), seen(overlong, false));
    }
  }
  useWideNameScan(true);
}

}  // namespace packet_codec_test
}  // namespace sievegate_test
