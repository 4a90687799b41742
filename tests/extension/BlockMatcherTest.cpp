// The compact suffix set and the blocking decision: the suffix rule exactly as
// the shared model states it (checked against its reference function over a
// large random set), which rule matched, allowed over blocked, the mandatory
// hosts, and the wire-name normalization against the model's normalization.
#include "support/DnsTestPackets.h"

#include "BlockMatcher.h"
#include "BlockSetNames.h"
#include "DomainSuffixSet.h"
#include "DomainSuffixSetBatch.h"

#include "FilterBuiltInTables.h"
#include "FilterDomainRules.h"

#include <gtest/gtest.h>

#include <random>

namespace sievegate_test {
namespace block_matcher_test {

using namespace vantry;

TEST(DomainSuffixSet, SuffixRule) {
  const DomainSuffixSet set(std::vector<std::string>{"example.com", "ads.tracker.net", "1.2.3.4", "2.3.4", "com.", "x"});
  struct Row {
    const char *name;
    bool ipLiteral;
    std::optional<std::string> matched;
  };
  const std::vector<Row> rows = {
      {"example.com", false, "example.com"},
      {"ads.example.com", false, "example.com"},
      {"a.b.c.example.com", false, "example.com"},
      {"badexample.com", false, std::nullopt},
      {"example.com.evil", false, std::nullopt},
      {"tracker.net", false, std::nullopt},
      {"x.ads.tracker.net", false, "ads.tracker.net"},
      {"1.2.3.4", true, "1.2.3.4"},     // an address matches exactly…
      {"9.2.3.4", true, std::nullopt},  // …never as a subdomain
      {"foo.com.", false, "com."},
      {"y.x", false, "x"},
      {"", false, std::nullopt},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const auto m = set.match(row.name, row.ipLiteral);
    ASSERT_EQ(m.has_value(), row.matched.has_value());
    if (m) {
      EXPECT_EQ(std::string(*m), *row.matched);
    }
  }
}

TEST(DomainSuffixSet, AgreesWithTheModelsSuffixRuleOnALargeSet) {
  std::mt19937 random(7);
  auto word = [&](int minLength) {
    std::string w;
    const int n = minLength + int(random() % 8);
    for (int i = 0; i < n; ++i) w.push_back(char('a' + random() % 26));
    return w;
  };
  const std::vector<std::string> tlds = {"com", "net", "org", "co.uk", "io"};
  std::vector<std::string> members;
  FilterNameSet reference;
  for (int i = 0; i < 20000; ++i) {
    std::string name = word(3) + "." + tlds[random() % tlds.size()];
    if (random() % 4 == 0) name = word(2) + "." + name;
    members.push_back(name);
    reference.insert(QString::fromStdString(name));
  }
  const DomainSuffixSet set(members);
  EXPECT_EQ(set.size(), std::size_t(reference.size()));
  int matched = 0;
  for (int i = 0; i < 40000; ++i) {
    std::string query;
    switch (random() % 4) {
      case 0: query = members[random() % members.size()]; break;
      case 1: query = word(1) + "." + members[random() % members.size()]; break;
      case 2: query = word(3) + "." + tlds[random() % tlds.size()]; break;
      default: query = members[random() % members.size()].substr(1); break;  // lookalike
    }
    const bool expected = domainMatchesSuffixSet(QString::fromStdString(query), reference);
    const bool got = set.match(query, false).has_value();
    ASSERT_EQ(got, expected) << query;
    matched += got;
  }
  EXPECT_GT(matched, 10000);
}

TEST(DomainSuffixSet, DuplicatesCollapseAndMembersComeBack) {
  const DomainSuffixSet a(std::vector<std::string>{"b.example", "a.example", "b.example"});
  const DomainSuffixSet b(std::vector<std::string>{"a.example", "b.example"});
  const DomainSuffixSet c(std::vector<std::string>{"a.example", "c.example"});
  EXPECT_EQ(a.size(), 2u);
  auto members = a.members();
  std::sort(members.begin(), members.end());
  EXPECT_EQ(members, (std::vector<std::string>{"a.example", "b.example"}));
  EXPECT_TRUE(a.sameMembers(b));
  EXPECT_FALSE(a.sameMembers(c));
  EXPECT_TRUE(DomainSuffixSet().sameMembers(DomainSuffixSet(std::vector<std::string>{})));
  EXPECT_LT(a.memoryBytes(), 200u);
}

// Names of every length, past what a length byte holds, side by side in
// groups: each found as itself and as a parent, none found by a neighbour's
// length or bytes, every one given back once.
TEST(DomainSuffixSet, MembersOfEveryLength) {
  std::vector<std::string> names;
  for (std::size_t length = 1; length <= 300; ++length) {
    // Its length in front, so that no member is another's parent.
    std::string name(length, char('a' + length % 26));
    const std::string digits = std::to_string(length);
    name.replace(0, std::min(length, digits.size()), digits, 0, std::min(length, digits.size()));
    for (std::size_t dot = 6; dot < length; dot += 7) name[dot] = '.';
    names.push_back(name);
  }
  std::vector<std::string> input = names;
  input.push_back(names[280]);  // a duplicate among the long ones
  const DomainSuffixSet set(input);
  EXPECT_EQ(set.size(), names.size());
  for (const std::string &name : names) {
    SCOPED_TRACE(name.size());
    EXPECT_TRUE(set.contains(name));
    const std::string child = "sub." + name;
    const auto parent = set.match(child, false);
    ASSERT_TRUE(parent);
    EXPECT_EQ(std::string(*parent), name);
    EXPECT_FALSE(set.contains(name + "x"));
    EXPECT_FALSE(set.contains("x" + name.substr(1)));
  }
  auto members = set.members();
  std::sort(members.begin(), members.end());
  std::vector<std::string> expected = names;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(members, expected);
  EXPECT_TRUE(set.sameMembers(DomainSuffixSet(names)));
}


// The batched stages work out each suffix's candidate from the groups alone;
// names of one length crowd the groups with tags and lengths alike, so some
// suffixes have two candidates or walk on past a full group. Every lookup
// prepared so decides as an unprepared one, and one prepared against another
// set is never taken for this one's.
TEST(DomainSuffixSet, PreparedLookupsDecideAsPlainOnes) {
  std::vector<std::string> members;
  for (int i = 0; i < 60000; ++i) members.push_back("n" + std::to_string(1000000 + i) + ".example");
  const DomainSuffixSet set(members), other(std::vector<std::string>(members.begin(), members.begin() + 40));
  // A set built from another kind of input (as a saved list is) is another set all the same.
  PackedNames packed;
  for (int i = 0; i < 40; ++i) packed.add(members[std::size_t(i)]);
  const DomainSuffixSet fromPacked(packed);
  int unclear = 0, absent = 0, settledAtFirst = 0;
  for (int i = 0; i < 120000; ++i) {
    const std::string name = (i % 3 ? "www." : "") + ("n" + std::to_string(1000000 + i)) + ".example";
    DomainSuffixSet::Suffixes prepared;
    DomainSuffixSet::suffixesOf(name, prepared);
    DomainSuffixSet::Suffixes plain = prepared, quick = prepared, batched = prepared;
    set.prefetch(prepared);
    const bool none = set.prefetchCandidates(prepared);
    // Both stages as the batch runs them mark every suffix as the full walk does.
    ASSERT_EQ(set.prepareCandidates(batched), none) << name;
    ASSERT_EQ(batched.candidatesFor, prepared.candidatesFor);
    ASSERT_EQ(batched.at[1].candidate, prepared.at[1].candidate) << name;  // members have two labels
    // The batch's first look agrees wherever it settles a name.
    if (set.absentAtFirstGroups(quick)) {
      ++settledAtFirst;
      ASSERT_TRUE(none) << name;
      ASSERT_EQ(quick.candidatesFor, prepared.candidatesFor);
      ASSERT_EQ(quick.at[1].candidate, prepared.at[1].candidate) << name;
    }
    absent += none;
    unclear += prepared.at[1].candidate == DomainSuffixSet::Suffixes::kProbe;  // members have two labels
    const auto expected = set.match(name, plain, false);
    ASSERT_EQ(set.match(name, prepared, false), expected) << name;
    ASSERT_EQ(other.match(name, prepared, false), other.match(name, plain, false)) << name;
    ASSERT_EQ(fromPacked.match(name, prepared, false), fromPacked.match(name, plain, false)) << name;
    if (none) {
      ASSERT_FALSE(expected) << name;
    }
  }
  EXPECT_GT(unclear, 0);
  EXPECT_GT(absent, 50000);  // of the 60000 names that are none
  EXPECT_GT(settledAtFirst, 40000);
  EXPECT_LE(settledAtFirst, absent);
}
// mayMatch as the batch makes it, from the test copied out of the set.
bool quickMayMatch(const DomainSuffixSet &set, const DomainSuffixSet::Suffixes &suffixes) {
  return set.quickTest().mayMatch(suffixes);
}

// A small set rules names out from one word of hash bits before any probe:
// for members of any number of labels (and one too long for the table), a
// name it rules out is never one the set matches, and its members, their
// subdomains and one-label names are never ruled out wrongly. The batch's
// copied test says the same as mayMatch, for small sets, a large and an empty one.
TEST(DomainSuffixSet, ASmallSetRulesOutOnlyNamesItDoesNotMatch) {
  std::mt19937 random(11);
  const std::string longLabel(70, 'q');
  const std::vector<std::vector<std::string>> sets = {
      {"example.com"},
      {"a.b.c.d.e", "x.y"},
      {"com", "deep.sub.example.org", "mask.icloud.com"},
      {longLabel + "." + longLabel + "." + longLabel + "." + longLabel + ".com", "short.io"},
  };
  for (const auto &members : sets) {
    const DomainSuffixSet set(members);
    std::vector<std::string> names = {"com", "example.com", "www.example.com", "b.c.d.e", "z.a.b.c.d.e", "io", "x.io"};
    for (const std::string &m : members) {
      names.push_back(m);
      names.push_back("sub." + m);
      names.push_back(m.substr(m.find('.') + 1));
    }
    for (int i = 0; i < 200; ++i) names.push_back(std::to_string(random() % 1000) + "." + members[random() % members.size()]);
    int ruledOut = 0;
    for (const std::string &name : names) {
      SCOPED_TRACE(name);
      DomainSuffixSet::Suffixes suffixes;
      DomainSuffixSet::suffixesOf(name, suffixes);
      const bool matches = set.match(name, suffixes, false).has_value();
      if (!set.mayMatch(suffixes)) {
        ++ruledOut;
        EXPECT_FALSE(matches);
      }
      EXPECT_EQ(quickMayMatch(set, suffixes), set.mayMatch(suffixes));
      EXPECT_EQ(matches, set.match(name, false).has_value());
    }
    // A set holding a name too long for the table never rules out by the word.
    if (members.front().size() < 255) {
      EXPECT_GT(ruledOut, 0);
    }
  }
  DomainSuffixSet::Suffixes suffixes;
  DomainSuffixSet::suffixesOf("example.com", suffixes);
  EXPECT_FALSE(DomainSuffixSet().mayMatch(suffixes));
  EXPECT_FALSE(quickMayMatch(DomainSuffixSet(), suffixes));
  std::vector<std::string> many;
  for (int i = 0; i < 40; ++i) many.push_back("n" + std::to_string(i) + ".org");
  EXPECT_TRUE(quickMayMatch(DomainSuffixSet(many), suffixes));
}

TEST(BlockMatcher, DecidesAndSaysWhichRule) {
  const auto blocked = std::make_shared<const DomainSuffixSet>(std::vector<std::string>{"example.com", "shop.test"});
  const auto allowed = std::make_shared<const DomainSuffixSet>(std::vector<std::string>{"mail.example.com"});
  const BlockMatcher matcher(blocked, allowed);
  const std::string relay = mandatoryBlockedHosts().front().toStdString();
  struct Row {
    std::string name;
    bool blocked;
    BlockMatcher::Decision::Rule rule;
    std::string matched;
    std::string allowedBy;
  };
  using Rule = BlockMatcher::Decision::Rule;
  const std::vector<Row> rows = {
      {"example.com", true, Rule::blockList, "example.com", ""},
      {"www2.example.com", true, Rule::blockList, "example.com", ""},
      {"mail.example.com", false, Rule::none, "", "mail.example.com"},
      {"a.mail.example.com", false, Rule::none, "", "mail.example.com"},
      {"other.test", false, Rule::none, "", ""},
      {relay, true, Rule::mandatory, relay, ""},
      {"", false, Rule::none, "", ""},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const NormalizedName name{row.name, false};  // the decision points into it
    const auto d = matcher.decide(name);
    EXPECT_EQ(d.blocked, row.blocked);
    EXPECT_EQ(d.rule, row.rule);
    EXPECT_EQ(std::string(d.matched), row.matched);
    EXPECT_EQ(std::string(d.allowedBy), row.allowedBy);
  }
  // The mandatory hosts stay blocked even when allowed.
  const BlockMatcher allowsRelay(blocked, std::make_shared<const DomainSuffixSet>(std::vector<std::string>{relay}));
  EXPECT_TRUE(allowsRelay.isBlocked({relay, false}));
}

// A read's packets prepared together (where a lookup may already rule a name
// out) decide exactly as each name decided alone; a name prepared against one
// set is never taken as absent from another.
TEST(BlockMatcher, AReadsBatchDecidesAsEachNameAlone) {
  std::mt19937 random(3);
  auto word = [&] {
    std::string w;
    for (int i = 0, n = 2 + int(random() % 9); i < n; ++i) w.push_back(char('a' + random() % 26));
    return w;
  };
  const std::vector<std::string> tlds = {"com", "net", "co.uk", "io"};
  std::vector<std::string> members;
  for (int i = 0; i < 5000; ++i) members.push_back((random() % 3 ? "" : word() + ".") + word() + "." + tlds[random() % 4]);
  const auto set = [&] { return std::make_shared<const DomainSuffixSet>(members); };
  const BlockMatcher first(set(), std::make_shared<const DomainSuffixSet>(std::vector<std::string>{members[7]}));
  const BlockMatcher second(set(), nullptr);
  std::vector<Bytes> packets;
  for (int i = 0; i < 640; ++i) {
    const std::string &member = members[random() % members.size()];
    switch (random() % 6) {
      case 0: packets.push_back(queryPacket(member)); break;
      case 1: packets.push_back(queryPacket("WWW." + word() + "." + member)); break;
      case 2: packets.push_back(queryPacket(member.substr(1))); break;
      case 3: packets.push_back(queryPacket(word() + "." + tlds[random() % 4])); break;
      case 4: packets.push_back(ipv4Udp("10.13.37.2", "10.13.37.1", 40000, 53, dnsQueryLabels({"a.b", member}))); break;
      default: packets.push_back(Bytes(3 + random() % 30, 0x45)); break;
    }
  }
  packets.push_back(queryPacket(members[7]));  // allowed
  // Absent from the blocked names, yet blocked: the always-blocked hosts and their subdomains.
  for (const QString &host : mandatoryBlockedHosts()) {
    packets.push_back(queryPacket(host.toStdString()));
    packets.push_back(queryPacket("Edge." + host.toStdString()));
  }
  std::vector<ByteView> views(packets.begin(), packets.end());
  auto batch = std::make_unique<QueryBatch>();
  // Reads of one packet (decided without the stages), of a few, and full ones.
  for (const std::size_t readSize : {std::size_t(1), std::size_t(3), QueryBatch::kSize}) {
    SCOPED_TRACE("reads of " + std::to_string(readSize));
    int blocked = 0, decided = 0;
    for (std::size_t at = 0; at < views.size(); at += readSize) {
      const std::size_t count = std::min(readSize, views.size() - at);
      batch->run(first, views.data() + at, count, [&](std::size_t k) {
        const auto view = viewDNSQuery(views[at + k]);
        ASSERT_EQ(batch->views[k].has_value(), view.has_value());
        if (!batch->decidable(k)) return;
        const NormalizedName alone = normalizeNameText(dnsQueryName(views[at + k], *view));
        ASSERT_EQ(batch->names[k].text(), alone.text());
        ASSERT_EQ(first.isBlocked(batch->names[k]), first.isBlocked(alone)) << alone.text();
        ASSERT_EQ(second.isBlocked(batch->names[k]), second.isBlocked(alone)) << alone.text();
        ASSERT_EQ(first.decide(batch->names[k]).blocked, first.isBlocked(alone)) << alone.text();
        blocked += second.isBlocked(alone);
        ++decided;
      });
    }
    EXPECT_GT(blocked, 150);
    EXPECT_GT(decided - blocked, 150);
  }
}

// An answer's alias names are decided by the last labels of long names, once
// per suffix: the same verdict as each name decided alone through the model's
// normalization, for long and short names, addresses, "www." in front, and
// bytes that normalization changes or cuts at.
TEST(BlockMatcher, AnAnswersAliasNamesAreDecidedAsEachAlone) {
  const BlockMatcher matcher(
      std::make_shared<const DomainSuffixSet>(std::vector<std::string>{"blocked.example", "2.3.4", "1.2.3.4", "a.b.c.d.e.f"}),
      std::make_shared<const DomainSuffixSet>(std::vector<std::string>{"ok.blocked.example"}));
  std::string many;
  for (int i = 0; i < 40; ++i) many += "l" + std::to_string(i) + ".";
  const std::vector<std::string> names = {
      many + "blocked.example", many + "ok.blocked.example", many + "clean.example",
      "x." + many + "a.b.c.d.e.f", many + "b.c.d.e.f", "www.1.2.3.4", "x.1.2.3.4", "9.1.2.3.4", "1.2.3.4",
      "www.x.y.z.w.blocked.example", many + "blocked.example/other.example", "evil.example/" + many + "blocked.example",
      "http://" + many + "blocked.example", many + "bl\xc3\xb6" "cked.example", many + "BLOCKED.example", "\xc3\xa9." + many + "blocked.example",
      many + "blocked.example.",
  };
  for (const std::string &name : names) {
    SCOPED_TRACE(name);
    const bool alone = matcher.isBlocked(NormalizedName{normalizeFilterDomain(QString::fromUtf8(name.c_str())).toStdString(),
                                                        isIPLiteral(normalizeFilterDomain(QString::fromUtf8(name.c_str())))});
    EXPECT_EQ(firstBlockedAlias(matcher, {name}, false) == 0, alone);
    // Among others that share its suffix, decided before it.
    const std::vector<std::string> chain = {"l0." + many + "clean.example", "l1." + many + "clean.example", name};
    EXPECT_EQ(firstBlockedAlias(matcher, chain, false), alone ? 2u : 3u);
  }
}

// List entries are normalized in bytes as the model normalizes them as text,
// the ones that are no name too (a million hosts-file lines must not each
// take a text object): a table of odd forms, then random ASCII.
TEST(BlockSetNames, ListEntriesNormalizeLikeTheModel) {
  std::vector<std::string> entries = {
      "0.0.0.0 ads.example", "127.0.0.1\tTrack.Example", "||rule.example^", "*.wild.example", "# comment",
      "  Spaced.Example.  ", "HTTP://www.Site.Example/path?q", "https://1.2.3.4/x", "www.1.2.3.4", "ftp://[::1]/",
      "a/b.example", "www.", "...", "x..y", std::string("nul\0.example", 12), "\v\fform.example\r\n", "0x7f.1",
      "::ffff:1.2.3.4", "www.www.double.example", "a b", "@@||allow.example^$third-party", "://", "/", " ",
      "www.[::1]", "www. spaced.example", "x ./", "www.www.www.a b", "0.0.0.0 www.1.2.3.4", "www.1.2.3.4 x",
  };
  std::mt19937 random(86);
  const std::string alphabet = "aZ0.-_ /:*#|^@\t[]%wx";
  for (int i = 0; i < 3000; ++i) {
    std::string e;
    for (std::size_t n = random() % 14; n > 0; --n) e.push_back(alphabet[random() % alphabet.size()]);
    entries.push_back(e);
  }
  std::string out;
  for (const std::string &e : entries) {
    SCOPED_TRACE(e);
    const QString model = normalizeFilterDomain(QString::fromUtf8(e.data(), qsizetype(e.size())));
    const bool stable = normalizeDomainBytes(e, out);
    EXPECT_EQ(QString::fromUtf8(out.data(), qsizetype(out.size())), model);
    // A result said to be stable is skipped by the second pass: it must be
    // its own normal form and no address.
    if (stable) {
      EXPECT_EQ(normalizeFilterDomain(model), model);
      EXPECT_FALSE(isAddressLiteral(out));
    }
  }
}

// Which normalized entries can be names a query asks for.
TEST(BlockSetNames, UsableListNames) {
  const std::string label63(63, 'a'), label64(64, 'a');
  const std::vector<std::pair<std::string, bool>> rows = {
      {"example.com", true},           {"a-b_c.9.example", true},        {"x", true},
      {"example.com.", true},          {label63 + ".example", true},     {"example." + label63, true},
      {label64 + ".example", false},   {"example." + label64, false},    {label64 + ".ex ample", false},
      {"", false},                     {".lead.example", false},         {"x..y", false},
      {".", false},                    {"1.2.3.4", true},                {"::1", true},
      {"0.0.0.0 ads.example", false},  {"*.wild.example", false},        {"# comment", false},
      {"||rule.example^", false},      {"caf\xC3\xA9.example", true},  {"a\xEF\xBF\xBD.example", false},
      {std::string(254, 'a'), false},  {std::string(253, 'a'), false},   {"caf\xC3\xA9..example", false},
      {label63 + "." + label63 + "." + label63 + "." + std::string(61, 'b'), true},
      {"Example.com", false},          {"a b", false},
  };
  for (const auto &[name, usable] : rows) EXPECT_EQ(usableListName(name), usable) << name;
}

TEST(BlockMatcher, WireNamesNormalizeLikeTheModel) {
  const std::vector<std::vector<std::string>> names = {
      {"Example", "COM"},      {"www", "Example", "com"}, {"www", "www", "example", "com"},
      {"WWW", "1", "2", "3", "4"}, {"1", "2", "3", "4"},       {"dead", "beef"},
      {"caf\xC3\xA9", "example"}, {"_dmarc", "example", "com"}, {"a", "\xC3\x28", "b"},
      {"xn--bcher-kva", "ch"},  {"MiXeD-Case", "Example", "ORG"},
      {"a.b", "Com"},  // a dot inside a label
      {"ThisIsAVeryLongLabel-With_Stuff", "AND-another-LONG-one", "Example", "COM"},
      {"www", "DEADBEEF0123456789abcdefABCDEF", "x"}, {"www", "deadbeef", "cafe"},
      // Labels over 16 bytes after a dropped "www.", and as the rightmost label.
      {"www", "A-Label-Longer-Than-Sixteen", "example", "com"}, {"short", "a-rightmost-label-over-sixteen"},
      {"Z\x00Y", "com"},
  };
  for (const auto &labels : names) {
    std::string joined;
    for (const auto &l : labels) joined += (joined.empty() ? "" : ".") + l;
    SCOPED_TRACE(joined);
    const Bytes packet = ipv4Udp("10.13.37.2", "10.13.37.1", 40000, 53, dnsQueryLabels(labels));
    const auto view = viewDNSQuery(packet);
    ASSERT_TRUE(view);
    NormalizedName fast;
    normalizeQueryName(packet, *view, fast);
    const QString reference = normalizeFilterDomain(QString::fromStdString(dnsQueryName(packet, *view)));
    EXPECT_EQ(fast.text(), reference.toStdString());
    EXPECT_EQ(fast.ipLiteral, isIPLiteral(reference));
    // The suffix hashes made on the way equal those of the text.
    if (fast.hasSuffixes) {
      DomainSuffixSet::Suffixes expected;
      DomainSuffixSet::suffixesOf(fast.text(), expected);
      ASSERT_EQ(fast.suffixes.count, expected.count);
      EXPECT_EQ(fast.suffixes.nameLength, expected.nameLength);
      for (std::size_t i = 0; i < expected.count; ++i) {
        EXPECT_EQ(fast.suffixes.at[i].hash, expected.at[i].hash);
        EXPECT_EQ(fast.suffixes.at[i].start, expected.at[i].start);
      }
    }
  }
}

TEST(BlockMatcher, RandomWireNamesNormalizeLikeTheModel) {
  std::mt19937 random(11);
  const std::string alphabet = "abcdefxyzABCDEFXYZ0123456789-_.\x80\xC3\xA9 /:";
  for (int round = 0; round < 3000; ++round) {
    std::vector<std::string> labels;
    if (random() % 5 == 0) labels.push_back(random() % 2 ? "www" : "WWW");
    const int count = 1 + int(random() % 5);
    for (int i = 0; i < count; ++i) {
      std::string label;
      const int length = 1 + int(random() % (random() % 8 == 0 ? 40 : 9));
      // Mostly ordinary characters, now and then anything.
      for (int k = 0; k < length; ++k)
        label.push_back(random() % 10 ? alphabet[random() % 28] : alphabet[random() % alphabet.size()]);
      labels.push_back(label);
    }
    const Bytes dns = dnsQueryLabels(labels);
    // Sometimes the name ends the packet, sometimes more bytes follow it.
    const Bytes packet = ipv4Udp("10.13.37.2", "10.13.37.1", 40000, 53,
                                 random() % 3 ? dns : Bytes(dns.begin(), dns.end() - 4));
    const auto view = viewDNSQuery(packet);
    ASSERT_TRUE(view);
    NormalizedName fast;
    normalizeQueryName(packet, *view, fast);
    const QString reference = normalizeFilterDomain(QString::fromStdString(dnsQueryName(packet, *view)));
    ASSERT_EQ(fast.text(), reference.toStdString()) << dnsQueryName(packet, *view);
    ASSERT_EQ(fast.ipLiteral, isIPLiteral(reference));
    if (fast.hasSuffixes) {
      DomainSuffixSet::Suffixes expected;
      DomainSuffixSet::suffixesOf(fast.text(), expected);
      ASSERT_EQ(fast.suffixes.count, expected.count);
      for (std::size_t i = 0; i < expected.count; ++i) ASSERT_EQ(fast.suffixes.at[i].hash, expected.at[i].hash);
    }
  }
}

}  // namespace block_matcher_test
}  // namespace sievegate_test
