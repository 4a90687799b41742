/*
 * Checks what a block set means once loaded: how its JSON is read and written, which names it
 * blocks and how a single name or the whole set is described. Blocked names come from enabled
 * bundles, custom names, the VPN table and bundles pulled in by a trigger name, and they are
 * cleaned before use. The same names are worked out twice in the code, as a set and as a sorted
 * list, and the tests hold the two against each other. Several tests install their own small
 * catalogue with useSeed, since bundle ids are looked up there.
 */
#include "FilterModelFixture.h"

#include "FilterBlockSet.h"
#include "FilterBuiltInTables.h"

namespace vantry::testing {
namespace {

using FilterBlockSetTest = FilterModelTest;

// A new set has both filters on. Turning them off leaves only the names a test adds, so exact
// comparisons are possible. Encoding and decoding such a set would turn them on again.
FilterBlockSet emptySet() {
  FilterBlockSet s;
  s.adultFilterEnabled = false;
  s.vpnFilterEnabled = false;
  return s;
}

// Stored false values are overridden on reading, so editing the stored JSON cannot turn either
// filter off. The lists that are absent here read as empty.
TEST_F(FilterBlockSetTest, DecodedSetAlwaysHasBothFiltersOn) {
  const auto s = FilterBlockSet::fromJson(parseObject(
      R"({"adultFilterEnabled":false,"vpnFilterEnabled":false,"enabledBundleIds":[],"customDomains":[]})"));
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->adultFilterEnabled);
  EXPECT_TRUE(s->vpnFilterEnabled);
  EXPECT_TRUE(s->allowedDomains.empty());
  EXPECT_TRUE(s->pendingEdits.empty());
}

// Covers the two stored forms of the delay: seconds with an optional planned change, and the older
// switch with an off time.
TEST_F(FilterBlockSetTest, DecodingDelaysClampsAndReadsTheOlderForm) {
  struct Row {
    const char *name;
    const char *json;
    double delay;
    // The planned delay and its time after decoding; an empty value means there must be none,
    // which differs from a planned delay of 0.
    std::optional<double> pending;
    std::optional<double> changeAt;
  };
  // The current delay is held between 0 and 86400 on reading, but a planned one is kept as stored,
  // so 5 stays 5. In the last row the null delay makes the reader use the older form, and the
  // planned 9 of the newer form is then ignored.
  const std::vector<Row> rows = {
      {"negative clamps to 0", R"({"enabledBundleIds":[],"customDomains":[],"lockDelaySeconds":-5})", 0, {}, {}},
      {"above a day clamps", R"({"enabledBundleIds":[],"customDomains":[],"lockDelaySeconds":100000})", 86400, {}, {}},
      {"pending kept unclamped",
       R"({"enabledBundleIds":[],"customDomains":[],"lockDelaySeconds":600,"pendingLockDelaySeconds":5,"lockDelayChangeAt":12.5})",
       600, 5, 12.5},
      {"older form on", R"({"enabledBundleIds":[],"customDomains":[],"lockDelayEnabled":true,"lockDelayOffAt":99})",
       7200, 0, 99},
      {"older form off", R"({"enabledBundleIds":[],"customDomains":[],"lockDelayEnabled":false})", 0, {}, {}},
      {"null delay selects the older form",
       R"({"enabledBundleIds":[],"customDomains":[],"lockDelaySeconds":null,"lockDelayEnabled":true,"pendingLockDelaySeconds":9})",
       7200, {}, {}},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    const auto s = FilterBlockSet::fromJson(parseObject(row.json));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->lockDelaySeconds, row.delay);
    EXPECT_EQ(s->pendingLockDelaySeconds, row.pending);
    EXPECT_EQ(s->lockDelayChangeAt.has_value(), row.changeAt.has_value());
    // Tested before the value is read, since most rows have no time and reading an empty optional
    // is undefined.
    if (row.changeAt) {
      EXPECT_EQ(s->lockDelayChangeAt->timeIntervalSinceReferenceDate(), *row.changeAt);
    }
  }
}

// One bad part rejects the whole set, so a caller cannot get a set that has silently lost an edit
// or a list. Both lists are required even if empty, and each edit needs a known kind and a landing
// time.
TEST_F(FilterBlockSetTest, DecodingFailsAsAWholeOnBadInput) {
  const std::vector<std::pair<const char *, const char *>> rows = {
      {"missing customDomains", R"({"enabledBundleIds":[]})"},
      {"missing enabledBundleIds", R"({"customDomains":[]})"},
      {"wrong type", R"({"enabledBundleIds":"a","customDomains":[]})"},
      {"unknown edit kind",
       R"({"enabledBundleIds":[],"customDomains":[],"pendingEdits":[{"kind":"dropAll","value":"x","landsAt":1}]})"},
      {"edit without landsAt",
       R"({"enabledBundleIds":[],"customDomains":[],"pendingEdits":[{"kind":"allowDomain","value":"x"}]})"},
  };
  for (const auto &[name, json] : rows) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(FilterBlockSet::fromJson(parseObject(json)));
  }
}

// Lists are written even when empty, while the two fields of a planned delay change appear only if
// they hold a value.
TEST_F(FilterBlockSetTest, EncodingWritesListsAlwaysAndOptionalsOnlyWhenSet) {
  FilterBlockSet s;
  QJsonObject o = s.toJson();
  EXPECT_TRUE(o.value(QLatin1String("monasteryAllowlist")).isArray());
  EXPECT_TRUE(o.value(QLatin1String("pendingEdits")).isArray());
  EXPECT_FALSE(o.contains(QLatin1String("pendingLockDelaySeconds")));
  EXPECT_FALSE(o.contains(QLatin1String("lockDelayChangeAt")));
  EXPECT_TRUE(o.contains(QLatin1String("adultFilterEnabled")));

  s.customDomains = {QStringLiteral("a.com")};
  s.allowedDomains = {QStringLiteral("b.com")};
  s.lockDelaySeconds = 3600;
  s.pendingLockDelaySeconds = 600;
  // 123.25 here and 7.5 below have exact binary forms, so the times come back equal after passing
  // through JSON text.
  s.lockDelayChangeAt = platform::Date::fromReferenceSeconds(123.25);
  s.pendingEdits = {{FilterPendingEdit::Kind::unblockDomain, QStringLiteral("a.com"),
                     platform::Date::fromReferenceSeconds(7.5)}};
  // Each field set above differs from its default, so one that was not written or not read would
  // break the comparison.
  const auto back = FilterBlockSet::decode(s.encode());
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, s);
}

// Follows names from each source into the blocked set, first alone and then with the VPN table and
// trigger names.
TEST_F(FilterBlockSetTest, BlockedSetJoinsBundlesCustomNamesVpnTableAndTriggers) {
  FilterCatalog c;
  c.bundles = {bundle(QStringLiteral("video"), {QStringLiteral("WWW.Video.Example")}),
               bundle(QStringLiteral("pulled"), {QStringLiteral("cdn.pulled.test")}, {QStringLiteral("video.example.com")})};
  useSeed(c);

  FilterBlockSet s = emptySet();
  s.enabledBundleIds = {QStringLiteral("video"), QStringLiteral("missing")};
  s.customDomains = {QStringLiteral(" Other.COM "), QStringLiteral("https://")};
  const FilterNameSet blocked = s.blockedDomains();
  EXPECT_EQ(blocked, (FilterNameSet{QStringLiteral("video.example"), QStringLiteral("other.com")}));

  s.vpnFilterEnabled = true;
  // The VPN table adds 32 names, none of which is among the two already there.
  EXPECT_EQ(s.blockedDomains().size(), 2 + 32);

  // The trigger video.example.com is pulled in by a parent, an equal or a child name.
  for (const QString &name : {QStringLiteral("example.com"), QStringLiteral("cdn.video.example.com"),
                              QStringLiteral("video.example.com")}) {
    SCOPED_TRACE(name.toStdString());
    // A new set each time, so a name from an earlier turn cannot fire the trigger.
    FilterBlockSet t = emptySet();
    t.customDomains = {name};
    EXPECT_TRUE(t.blockedDomains().contains(QStringLiteral("cdn.pulled.test")));
  }
  FilterBlockSet other = emptySet();
  other.customDomains = {QStringLiteral("other.com")};
  // Guards against a bundle that is pulled in whatever is blocked.
  EXPECT_FALSE(other.blockedDomains().contains(QStringLiteral("cdn.pulled.test")));
}

// The sorted list is worked out without the set: it must hold the same names.
TEST_F(FilterBlockSetTest, SortedBlockedListHoldsTheBlockedSetsNames) {
  FilterCatalog c;
  c.bundles = {
      // Added by "pulled" after its turn: never triggered (the catalogue's order decides).
      bundle(QStringLiteral("early"), {QStringLiteral("early.test")}, {QStringLiteral("cdn.pulled.test")}),
      bundle(QStringLiteral("video"), {QStringLiteral("WWW.Video.Example"), QStringLiteral("www.www.deep.example"),
                                       QString(), QStringLiteral("1.2.3.4"), QStringLiteral("HTTPS://Sched.example/path")}),
      bundle(QStringLiteral("pulled"), {QStringLiteral("cdn.pulled.test"), QStringLiteral("WWW.www.x.test")},
             {QStringLiteral("video.example.com")}),
      bundle(QStringLiteral("chain"), {QStringLiteral("chained.test"), QStringLiteral("a.example")},
             {QStringLiteral("x.test")}),
  };
  useSeed(c);
  // The second list mixes forms the cleaning step has to handle: blanks, repeats that differ in
  // case or a final dot, international names, addresses and text that is no host. The third has
  // names with a long common start, which the sort must still tell apart, and video.example.com,
  // which fires the trigger of "pulled" even when no bundle is enabled.
  const std::vector<std::vector<QString>> customLists = {
      {},
      {QStringLiteral(" Other.COM "), QStringLiteral("https://"), QString(), QStringLiteral(""),
       QStringLiteral("www.www.a.example"), QStringLiteral("a.example"), QStringLiteral("A.example"),
       QStringLiteral("a.example."), QStringLiteral("bücher.example"), QStringLiteral("xn--bcher-kva.example"),
       QStringLiteral("::1"), QStringLiteral("0:0::1"), QStringLiteral("192.168.0.1"), QStringLiteral("foo bar"),
       QStringLiteral("-"), QStringLiteral("www."), QStringLiteral("a") + QChar(0) + QStringLiteral("b.example")},
      {QStringLiteral("averyveryverylongprefix.one"), QStringLiteral("averyveryverylongprefix.two"),
       QStringLiteral("averyveryverylongprefix.one"), QStringLiteral("averyveryverylongprefix"),
       QStringLiteral("averyveryverylongprefix.on"), QStringLiteral("video.example.com"), QStringLiteral("zz"),
       QStringLiteral("a"), QStringLiteral("Video.Example")},
  };
  // Tries each combination: 2 VPN settings, 3 bundle choices and 3 custom lists make 18 cases. The
  // last bundle choice names its ids in another order than the catalogue.
  for (const bool vpn : {false, true})
    for (const std::vector<QString> &bundles :
         {std::vector<QString>{}, std::vector<QString>{QStringLiteral("video"), QStringLiteral("missing")},
          std::vector<QString>{QStringLiteral("pulled"), QStringLiteral("early"), QStringLiteral("chain")}})
      for (const std::vector<QString> &custom : customLists) {
        SCOPED_TRACE(::testing::Message() << "vpn " << vpn << ", " << bundles.size() << " bundles, " << custom.size()
                                        << " custom names");
        FilterBlockSet s = emptySet();
        s.vpnFilterEnabled = vpn;
        s.enabledBundleIds = bundles;
        s.customDomains = custom;
        const FilterNameSet set = s.blockedDomains();
        EXPECT_FALSE(set.contains(QString()));  // an empty name blocks nothing
        // The set has no order, so it is sorted with QString's own comparison to give the expected
        // list. Its names are unique already, so a repeat in the sorted list would show up as a
        // difference.
        std::vector<QString> expected(set.begin(), set.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(s.sortedBlockedDomains(), expected);
      }
}

// sortUniqueNames works in place and must give the same result as std::sort followed by
// std::unique.
TEST_F(FilterBlockSetTest, SortingNamesMatchesQStringOrderAndDropsRepeats) {
  const std::vector<std::vector<QString>> rows = {
      {},
      {QString()},
      {QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("b"), QString(), QStringLiteral("")},
      // Ties in the packed first twelve units, and names ending inside them.
      {QStringLiteral("abcdefghijkl.one"), QStringLiteral("abcdefghijkl.two"), QStringLiteral("abcdefghijkl"),
       QStringLiteral("abcdefghijk"), QStringLiteral("abcdefghijkl.one"), QStringLiteral("abcd"),
       QStringLiteral("ab") + QChar(0), QStringLiteral("ab"), QStringLiteral("ab") + QChar(0) + QStringLiteral("x")},
      // Units above 0x7fff and surrogates sort by code unit, as QString does.
      {QString::fromUtf16(u"\xffff"), QString::fromUtf16(u"\U0001F600"), QString::fromUtf16(u"\u00e9"),
       QStringLiteral("e"), QString::fromUtf16(u"\uffffa"), QString::fromUtf16(u"\U0001F600")},
  };
  for (const std::vector<QString> &row : rows) {
    std::vector<QString> expected = row;
    std::sort(expected.begin(), expected.end());
    // A null and an empty QString compare equal, so the third row shrinks from five names to
    // three: the empty one, a and b. Unlike the blocked list, this function keeps the empty name.
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    std::vector<QString> sorted = row;
    sortUniqueNames(sorted);
    EXPECT_EQ(sorted, expected);
  }
  // A large list in the bench's shape, and the same list twice over.
  std::vector<QString> many;
  // 7919 has no factor in common with 20000, so the products reach each number below 20000 once.
  // The list is shuffled but free of repeats, and expected needs no std::unique.
  for (int i = 0; i < 20000; ++i) many.push_back(QStringLiteral("site%1.example").arg((i * 7919) % 20000));
  std::vector<QString> twice = many;
  twice.insert(twice.end(), many.begin(), many.end());
  std::vector<QString> expected = many;
  std::sort(expected.begin(), expected.end());
  // 40000 names go in and each appears twice, so exactly half must be left.
  sortUniqueNames(twice);
  EXPECT_EQ(twice, expected);
}

// Order of strength: a mandatory host is blocked even when the user has allowed it, then an
// allowed name beats a blocked parent, then the blocked names apply.
TEST_F(FilterBlockSetTest, AllowedNamesWinAndMandatoryHostsAlwaysBlock) {
  FilterBlockSet s = emptySet();
  s.customDomains = {QStringLiteral("example.com")};
  s.allowedDomains = {QStringLiteral("mail.example.com"), mandatoryBlockedHosts().front()};
  EXPECT_FALSE(s.blocks(QStringLiteral("mail.example.com")));
  EXPECT_TRUE(s.blocks(QStringLiteral("www.example.com")));
  EXPECT_TRUE(s.blocks(mandatoryBlockedHosts().front()));
  // A blank name has nothing left after trimming and is not blocked.
  EXPECT_FALSE(s.blocks(QStringLiteral("  ")));
  // This set includes the names that are always allowed, though the user listed none of them.
  EXPECT_TRUE(s.allowedDomainSet().contains(alwaysAllowedDomains().front()));
}

// Works on two sets taken out once, so many names can be looked up without building them again for
// each.
TEST_F(FilterBlockSetTest, DomainStatusPrefersAllowedAndSeesParentsAndChildren) {
  FilterBlockSet s = emptySet();
  s.customDomains = {QStringLiteral("example.com")};
  s.allowedDomains = {QStringLiteral("mail.example.com")};
  const auto [allowed, blocked] = s.allowedAndBlockedSets();
  // The pair holds only the user's own allowances. domainStatus has to check the always-allowed
  // names itself, as the api. case below shows.
  EXPECT_FALSE(allowed.contains(alwaysAllowedDomains().front()));
  using S = FilterBlockSet::DomainStatus;
  // Allowed through its parent mail.example.com, although example.com above that is blocked.
  EXPECT_EQ(FilterBlockSet::domainStatus(QStringLiteral("a.mail.example.com"), allowed, blocked), S::allowed);
  EXPECT_EQ(FilterBlockSet::domainStatus(QStringLiteral("WWW.ads.example.com"), allowed, blocked), S::blocked);
  // A name whose subdomain is allowed counts as allowed: the allowance wins.
  EXPECT_EQ(FilterBlockSet::domainStatus(QStringLiteral("example.com"), allowed, blocked), S::allowed);
  // Nobody listed "com", but it has mail.example.com below it, and one allowed child is enough.
  EXPECT_EQ(FilterBlockSet::domainStatus(QStringLiteral("com"), allowed, blocked), S::allowed);
  EXPECT_EQ(FilterBlockSet::domainStatus(QStringLiteral("api.") + alwaysAllowedDomains().back(), allowed, blocked),
            S::allowed);
  EXPECT_EQ(FilterBlockSet::domainStatus(QStringLiteral("other.org"), allowed, blocked), S::none);
}

// The line lists the filters that are on, then bundles, and shows custom names as a count. With
// nothing on it falls back to a general title.
TEST_F(FilterBlockSetTest, SummaryLineNamesWhatIsOn) {
  FilterCatalog c;
  c.bundles = {bundle(QStringLiteral("news"), {QStringLiteral("news.test")})};
  useSeed(c);
  struct Row {
    const char *name;
    FilterBlockSet set;
    QString expected;
  };
  FilterBlockSet custom = emptySet();
  custom.customDomains = {QStringLiteral("a.com"), QStringLiteral("b.com"), QStringLiteral("c.com")};
  // Not made with emptySet, so both filters are on and appear before the bundle.
  FilterBlockSet withBundles;
  // "missing" is not in the catalogue and is left out of the line, even though it stands first in
  // the list.
  withBundles.enabledBundleIds = {QStringLiteral("missing"), QStringLiteral("news")};
  const std::vector<Row> rows = {
      {"nothing", emptySet(), QStringLiteral("Network filter")},
      {"three custom", custom, QStringLiteral("Block: 3 custom")},
      {"default", FilterBlockSet::defaultSet(), QStringLiteral("Block: Adult sites, VPNs")},
      {"bundles skip unknown ids", withBundles, QStringLiteral("Block: Adult sites, VPNs, NEWS")},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.set.summaryLine(), row.expected);
  }
}

}  // namespace
}  // namespace vantry::testing
