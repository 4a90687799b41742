/*
 * Pins down the pure text rules for filter names: normalization, recognition of IP literals, and
 * the two ways a name is compared with a set. Normalization turns what a user may type into the
 * form that the set comparisons expect. The comparisons work on whole dot-separated labels, and
 * they treat an IP address as one unit that has no parent domains. No fixture is needed, since the
 * cases depend on their arguments alone.
 */
#include <gtest/gtest.h>

#include "FilterDomainRules.h"

namespace vantry {
namespace {

// One normalization case; the name is printed when the row fails.
struct NormalizeRow {
  const char *name;
  QString input;
  QString expected;
};

TEST(FilterDomainRules, NormalizationFollowsItsStepsInOrder) {
  const std::vector<NormalizeRow> rows = {
      {"scheme, www, path and spaces", QStringLiteral("  FTP://WWW.Example.COM/path?q=1 "), QStringLiteral("example.com")},
      {"port stays", QStringLiteral("example.com:8080/x"), QStringLiteral("example.com:8080")},
      {"www dropped once", QStringLiteral("www.www.example.com"), QStringLiteral("www.example.com")},
      {"cidr keeps the address", QStringLiteral("10.0.0.0/8"), QStringLiteral("10.0.0.0")},
      {"bare scheme is empty", QStringLiteral("ftp://"), QString()},
      {"ipv6 canonical", QStringLiteral("2001:DB8:0:0::1"), QStringLiteral("2001:db8::1")},
      {"www before an address is dropped after the literal check", QStringLiteral("www.1.2.3.4"),
       QStringLiteral("1.2.3.4")},
      {"query without slash stays", QStringLiteral("example.com?x=1"), QStringLiteral("example.com?x=1")},
      {"trailing dot dropped", QStringLiteral("example.com."), QStringLiteral("example.com")},
      {"Unicode to its IDNA form", QStringLiteral("bücher.example"), QStringLiteral("xn--bcher-kva.example")},
      {"Unicode upper case, www and a trailing dot", QStringLiteral("WWW.BÜCHER.Example."),
       QStringLiteral("xn--bcher-kva.example")},
      {"already ASCII form", QStringLiteral("XN--BCHER-KVA.example"), QStringLiteral("xn--bcher-kva.example")},
      {"address with a trailing dot", QStringLiteral("1.2.3.4."), QStringLiteral("1.2.3.4")},
      {"inner space stays", QStringLiteral("a.com b.com"), QStringLiteral("a.com b.com")},
      {"newlines trimmed", QStringLiteral("\n\tExample.org\r\n"), QStringLiteral("example.org")},
      {"already normal stays", QStringLiteral("a-b_c.example"), QStringLiteral("a-b_c.example")},
      {"letters a to f only, no address", QStringLiteral("abc.def"), QStringLiteral("abc.def")},
      {"digits and dots only, no address", QStringLiteral("1.2.3"), QStringLiteral("1.2.3")},
      {"leading and doubled dots stay", QStringLiteral(".a..b"), QStringLiteral(".a..b")},
      {"www without its dot stays", QStringLiteral("www"), QStringLiteral("www")},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(normalizeFilterDomain(row.input), row.expected);
  }
}

TEST(FilterDomainRules, CanonicalIPLiteralAcceptsOnlyAddresses) {
  EXPECT_EQ(canonicalIPLiteral(QStringLiteral(" 1.2.3.4 ")), QStringLiteral("1.2.3.4"));
  // Letters are lowered and the run of zero groups collapses to "::", so different spellings of
  // one address compare equal as text.
  EXPECT_EQ(canonicalIPLiteral(QStringLiteral("FD00:13:37:0:0:0:0:1")), QStringLiteral("fd00:13:37::1"));
  // An IPv4-mapped address stays IPv6 and is not reduced to 1.2.3.4.
  EXPECT_EQ(canonicalIPLiteral(QStringLiteral("::ffff:1.2.3.4")), QStringLiteral("::ffff:1.2.3.4"));
  // Three-part shorthand is refused, and so is an address with a zone suffix such as "%eth0"
  // below.
  EXPECT_FALSE(canonicalIPLiteral(QStringLiteral("1.2.3")));
  EXPECT_FALSE(canonicalIPLiteral(QStringLiteral("example.com")));
  EXPECT_FALSE(canonicalIPLiteral(QStringLiteral("fe80::1%eth0")));
  EXPECT_FALSE(canonicalIPLiteral(QString()));
  EXPECT_FALSE(canonicalIPLiteral(QStringLiteral("abc.def")));
  EXPECT_FALSE(canonicalIPLiteral(QStringLiteral("1.2.3.4x")));
  EXPECT_TRUE(isIPv4Literal(QStringLiteral(" 10.0.0.1 ")));
  EXPECT_FALSE(isIPv4Literal(QStringLiteral("::1")));
  EXPECT_FALSE(isIPv4Literal(QStringLiteral("a.b.c.d")));
}

TEST(FilterDomainRules, SuffixRuleMatchesSubdomainsOnly) {
  const FilterNameSet set = {QStringLiteral("example.com"), QStringLiteral("2.3.4")};
  EXPECT_TRUE(domainMatchesSuffixSet(QStringLiteral("example.com"), set));
  EXPECT_TRUE(domainMatchesSuffixSet(QStringLiteral("ads.example.com"), set));
  // The text ends in "example.com" but not at a dot, so it is a different domain.
  EXPECT_FALSE(domainMatchesSuffixSet(QStringLiteral("badexample.com"), set));
  EXPECT_FALSE(domainMatchesSuffixSet(QStringLiteral("1.2.3.4"), set));
  // The rule runs one way: a listed child does not match its parent.
  EXPECT_FALSE(domainMatchesSuffixSet(QStringLiteral("example.com"), {QStringLiteral("ads.example.com")}));
  EXPECT_FALSE(domainMatchesSuffixSet(QStringLiteral("a.b"), {QString()}));
}

TEST(FilterDomainRules, OverlapRuleLooksUpAndDown) {
  // Unlike the suffix rule, this one also finds a listed name below the one asked about.
  EXPECT_TRUE(domainOverlapsSet(QStringLiteral("example.com"), {QStringLiteral("ads.example.com")}));
  EXPECT_TRUE(domainOverlapsSet(QStringLiteral("ads.example.com"), {QStringLiteral("example.com")}));
  // Four labels alone do not make an address, so this name is walked up to its last label, "d".
  EXPECT_TRUE(domainOverlapsSet(QStringLiteral("a.b.c.d"), {QStringLiteral("d")}));
  EXPECT_FALSE(domainOverlapsSet(QString(), {QString()}));
  EXPECT_FALSE(domainOverlapsSet(QStringLiteral("1.2.3.4"), {QStringLiteral("2.3.4")}));
  // An address can still overlap, but by being equal.
  EXPECT_TRUE(domainOverlapsSet(QStringLiteral("1.2.3.4"), {QStringLiteral("1.2.3.4")}));
  EXPECT_FALSE(domainOverlapsSet(QStringLiteral("example.com"), {QStringLiteral("myexample.com")}));
}

}  // namespace
}  // namespace vantry
