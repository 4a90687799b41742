/*
 * Pins the contents of the filter's built-in host and address tables and exercises the lookups
 * that go with them. Classification, verdicts and rule matching compare a name with its rules at
 * dot boundaries, and the longest matching rule decides. Later tests set fields on a
 * FilterBlockSet and read back what it derives from them: a sentinel name, or the list of tunneled
 * addresses. CIDR parsing comes last and needs no block set.
 */
#include "FilterModelFixture.h"

#include "FilterBlockSet.h"
#include "FilterBuiltInTables.h"
#include "FilterDomainFunction.h"
#include "FilterDomainVerdict.h"

#include <map>

namespace vantry::testing {
namespace {

using FilterBuiltInTablesTest = FilterModelTest;

// The expected numbers are literals, so adding or removing a table entry fails here until the
// matching number is changed as well.
TEST_F(FilterBuiltInTablesTest, TablesKeepTheirSizesAndPerKindCounts) {
  EXPECT_EQ(mandatoryBlockedHosts().size(), 3u);
  EXPECT_EQ(alwaysAllowedDomains().size(), 2u);
  EXPECT_EQ(vpnAndEncryptedDNSHosts().size(), 32u);
  EXPECT_EQ(tunnelOwnAddresses().size(), 4u);
  EXPECT_EQ(publicResolverAddressesV4().size(), 18u);
  EXPECT_EQ(publicResolverAddressesV6().size(), 12u);
  EXPECT_EQ(FilterBuiltInTables::healthCheckSentinels().size(), 6u);
  const auto &table = FilterBuiltInTables::domainFunctionTable();
  EXPECT_EQ(table.size(), 160u);
  std::map<FilterDomainFunction, int> counts;
  QSet<QString> hosts;
  // Hosts are normalized before they are collected, so two spellings of one name would merge and
  // leave fewer than 160.
  for (const auto &[host, f] : table) {
    ++counts[f];
    hosts.insert(normalizeFilterDomain(host));
  }
  EXPECT_EQ(hosts.size(), 160);
  // Indexed by the enumerator's integer value, so reordering FilterDomainFunction shifts these
  // numbers. They add up to 160, the table size checked above. The 0 stands for a kind without
  // hosts, and counts[] yields 0 for a key it has not seen.
  const int expected[] = {15, 4, 3, 1, 3, 7, 6, 2, 3, 3, 2, 3, 2, 0, 1, 40, 30, 32, 1, 2};
  for (int i = 0; i < kFilterDomainFunctionCount; ++i) {
    SCOPED_TRACE(rawValue(FilterDomainFunction(i)).toStdString());
    EXPECT_EQ(counts[FilterDomainFunction(i)], expected[i]);
  }
  EXPECT_EQ(fromRaw<FilterDomainFunction>(QStringLiteral("VPN / private DNS")), FilterDomainFunction::vpnDoH);
}

TEST_F(FilterBuiltInTablesTest, ClassificationUsesExactThenLongestParentKey) {
  EXPECT_EQ(classifyFilterDomain(QStringLiteral("HTTPS://WWW.YouTube.com/watch")), FilterDomainFunction::socialVideo);
  EXPECT_EQ(classifyFilterDomain(QStringLiteral("adservice.google.com")), FilterDomainFunction::ads);
  // Has to inherit from its nearest parent: adservice.google.com is ads, while mail.google.com
  // under the same google.com is googleServices.
  EXPECT_EQ(classifyFilterDomain(QStringLiteral("x.adservice.google.com")), FilterDomainFunction::ads);
  EXPECT_EQ(classifyFilterDomain(QStringLiteral("mail.google.com")), FilterDomainFunction::googleServices);
  // Ends in the text youtube.com, but no dot stands before it, so it is no subdomain.
  EXPECT_FALSE(classifyFilterDomain(QStringLiteral("notyoutube.com")));
  EXPECT_FALSE(classifyFilterDomain(QStringLiteral("   ")));
}

TEST_F(FilterBuiltInTablesTest, VerdictsExplainTheDecidingRule) {
  const FilterNameSet blocked = {QStringLiteral("shop.test")};
  // The mandatory host is also put in the allow set, which shows below that an allow rule cannot
  // lift a mandatory block.
  const FilterNameSet allowed = {QStringLiteral("mail.shop.test"), mandatoryBlockedHosts().front()};
  // A single label, or a dot at either end with nothing beyond it, gives no verdict at all, which
  // differs from the unfiltered outcome at the end.
  for (const QString &host : {QStringLiteral("localhost"), QStringLiteral(".test"), QStringLiteral("test.")}) {
    SCOPED_TRACE(host.toStdString());
    EXPECT_FALSE(FilterDomainVerdict::evaluate(host, blocked, allowed));
  }
  const auto relay = FilterDomainVerdict::evaluate(mandatoryBlockedHosts().front(), blocked, allowed);
  ASSERT_TRUE(relay);
  EXPECT_EQ(relay->outcome, FilterDomainVerdict::Outcome::blocked);
  EXPECT_TRUE(relay->isMandatoryBlock);
  EXPECT_EQ(relay->matchedRule, mandatoryBlockedHosts().front());

  const auto mail = FilterDomainVerdict::evaluate(QStringLiteral("a.mail.shop.test"), blocked, allowed);
  // Both sets match here: mail.shop.test allows and its parent shop.test blocks. The longer allow
  // rule wins, and the verdict still reports the block rule it overrode.
  EXPECT_EQ(mail, (FilterDomainVerdict{QStringLiteral("a.mail.shop.test"), FilterDomainVerdict::Outcome::allowed,
                                       QStringLiteral("mail.shop.test"), QStringLiteral("shop.test"), false}));
  const auto www = FilterDomainVerdict::evaluate(QStringLiteral("www.shop.test"), blocked, allowed);
  EXPECT_EQ(www->host, QStringLiteral("shop.test"));
  EXPECT_EQ(www->outcome, FilterDomainVerdict::Outcome::blocked);
  EXPECT_EQ(www->matchedRule, QStringLiteral("shop.test"));
  EXPECT_EQ(FilterDomainVerdict::evaluate(QStringLiteral("other.test"), blocked, allowed)->outcome,
            FilterDomainVerdict::Outcome::unfiltered);
}

// A few entries compared directly, a set looked up by parent name: one rule either way.
TEST_F(FilterBuiltInTablesTest, LongestRuleMatchOfFewAndManyEntries) {
  // The null string must not match anything, not even the empty host in the last case.
  const std::vector<QString> few = {QStringLiteral("b.c"), QStringLiteral("a.b.c"), QStringLiteral("x.c"), QString()};
  FilterNameSet many(few.begin(), few.end());
  // Twenty fillers bring the set to 24 names without matching a case, so both containers must give
  // the same answers.
  for (int i = 0; i < 20; ++i) many.insert(QStringLiteral("filler%1.test").arg(i));
  // z.a.b.c lies under both b.c and a.b.c and takes the longer one. zb.c merely ends in the same
  // letters as b.c. x.c. finds nothing because this function does not strip the trailing dot.
  const std::pair<const char *, const char *> cases[] = {
      {"a.b.c", "a.b.c"}, {"z.a.b.c", "a.b.c"}, {"b.c", "b.c"}, {"zb.c", nullptr}, {"q.zb.c", nullptr},
      {"c", nullptr},     {"q.x.c", "x.c"},     {"x.c.", nullptr}, {".b.c", "b.c"}, {"", nullptr},
  };
  for (const auto &[host, expected] : cases) {
    SCOPED_TRACE(host);
    const auto want = expected ? std::optional(QString::fromLatin1(expected)) : std::nullopt;
    EXPECT_EQ(longestRuleMatch(QString::fromLatin1(host), few), want);
    EXPECT_EQ(longestRuleMatch(QString::fromLatin1(host), many), want);
  }
}

TEST_F(FilterBuiltInTablesTest, SentinelSearchSkipsBlockedNames) {
  const auto &sentinels = FilterBuiltInTables::healthCheckSentinels();
  FilterBlockSet s;
  EXPECT_EQ(s.firstUnblockedSentinel(), sentinels[0]);
  s.customDomains = {sentinels[0]};
  EXPECT_EQ(s.firstUnblockedSentinel(), sentinels[1]);
  // With every sentinel blocked, the search falls back to the first always-allowed domain instead
  // of returning nothing.
  s.customDomains = sentinels;
  EXPECT_EQ(s.firstUnblockedSentinel(), alwaysAllowedDomains().front());
}

TEST_F(FilterBuiltInTablesTest, TunneledAddressesFromResolversAndBlockedLiterals) {
  FilterBlockSet s;
  FilterTunneledIPs t = s.tunneledIPs();
  // A default block set already yields 18 and 12 addresses, the sizes of the two resolver tables.
  EXPECT_EQ(t.v4.size(), 18u);
  EXPECT_EQ(t.v6.size(), 12u);
  // The order is that of strings, not of numeric addresses: 10.x would come before 9.x.
  EXPECT_TRUE(std::is_sorted(t.v4.begin(), t.v4.end()));
  EXPECT_EQ(t.v4.front(), QStringLiteral("1.0.0.1"));
  EXPECT_EQ(t.v4[1], QStringLiteral("1.1.1.1"));

  // Allowing a resolver's address takes just that one out, 18 - 1 = 17.
  s.allowedDomains = {QStringLiteral("8.8.8.8")};
  t = s.tunneledIPs();
  EXPECT_EQ(t.v4.size(), 17u);
  EXPECT_EQ(std::count(t.v4.begin(), t.v4.end(), QStringLiteral("8.8.8.8")), 0);

  FilterBlockSet off;
  off.vpnFilterEnabled = false;
  off.customDomains = {QStringLiteral("203.0.113.9"), QStringLiteral("10.13.37.1"), QStringLiteral("2001:DB8::AB"),
                       QStringLiteral("example.com")};
  t = off.tunneledIPs();
  EXPECT_EQ(t.v4, std::vector<QString>{QStringLiteral("203.0.113.9")});
  EXPECT_EQ(t.v6, std::vector<QString>{QStringLiteral("2001:db8::ab")});
}

TEST_F(FilterBuiltInTablesTest, CidrParsing) {
  struct Row {
    const char *text;
    std::optional<QString> mask;
  };
  // A mask of nullopt means the text must be refused. For /27, three full octets leave 3 bits, and
  // 128 + 64 + 32 = 224. A prefix above 32, a short address and a text without a slash fail.
  const std::vector<Row> v4 = {{"10.0.0.0/8", QStringLiteral("255.0.0.0")},
                               {"10.0.0.0/0", QStringLiteral("0.0.0.0")},
                               {"192.0.2.0/27", QStringLiteral("255.255.255.224")},
                               {"10.0.0.0/33", std::nullopt},
                               {"10.0.0/8", std::nullopt},
                               {"10.0.0.0", std::nullopt}};
  for (const auto &row : v4) {
    SCOPED_TRACE(row.text);
    const auto net = FilterIPv4Net::parseCIDR(QString::fromLatin1(row.text));
    EXPECT_EQ(net.has_value(), row.mask.has_value());
    if (net && row.mask) {
      EXPECT_EQ(net->mask, *row.mask);
    }
  }
  EXPECT_EQ(FilterIPv4Net::parseCIDR(QStringLiteral("192.0.2.0/27"))->cidrText(), QStringLiteral("192.0.2.0/27"));
  EXPECT_EQ(FilterIPv6Net::parseCIDR(QStringLiteral("fd00::/64"))->prefixLength, 64);
  EXPECT_FALSE(FilterIPv6Net::parseCIDR(QStringLiteral("fd00::/129")));
  EXPECT_FALSE(FilterIPv6Net::parseCIDR(QStringLiteral("fd00/64")));
  EXPECT_FALSE(FilterIPv4Net::parseCIDR(QStringLiteral("0.0.0.0/0"))->isSafeRoute());
  EXPECT_TRUE(FilterIPv4Net::parseCIDR(QStringLiteral("10.0.0.0/8"))->isSafeRoute());
  EXPECT_FALSE(FilterIPv6Net::parseCIDR(QStringLiteral("2000::/3"))->isSafeRoute());
}

}  // namespace
}  // namespace vantry::testing
