/*
 * Covers the catalogue of block bundles from decoding to its effect on a block set.
 * FilterCatalog::current() combines a seed with the bytes stored in the app group suite and keeps
 * the result in a cache, so tests that write those bytes directly must reset or reload it before
 * they look. Other tests work on catalogue values alone: merging, trigger expansion, grouping into
 * sections. Trigger expansion is compared with a plain loop written here, which serves as the
 * reference. The last test follows pinned networks through to the tunneled addresses.
 */
#include "FilterModelFixture.h"

#include "FilterBlockSet.h"
#include "FilterTunneledIPs.h"

namespace vantry::testing {
namespace {

using FilterCatalogTest = FilterModelTest;

// Collections stay empty; the merge test fills them in itself.
FilterCatalog catalogWith(qint64 version, std::vector<FilterBlockBundle> bundles) {
  FilterCatalog c;
  c.version = version;
  c.bundles = std::move(bundles);
  return c;
}

TEST_F(FilterCatalogTest, NoSeedAndNothingStoredIsTheEmptyCatalog) {
  // Without the reset, current() could answer from a cache filled earlier.
  FilterCatalog::resetCacheForTesting();
  EXPECT_EQ(FilterCatalog::current(), FilterCatalog::empty());
}

TEST_F(FilterCatalogTest, BuiltInSeedResourceLoads) {
  // Removes the seed override, so the catalogue built into the program is loaded.
  FilterCatalog::setSeedPathsForTesting({});
  const FilterCatalog seed = FilterCatalog::current();
  // Bounds rather than exact values let the shipped catalogue grow; the id youtube must stay.
  EXPECT_GE(seed.version, 1);
  EXPECT_FALSE(seed.bundles.empty());
  EXPECT_TRUE(FilterCatalog::bundle(QStringLiteral("youtube")));
}

TEST_F(FilterCatalogTest, StoredCatalogMergesIntoTheSeed) {
  FilterBlockBundle seedBundle = bundle(QStringLiteral("v"), {QStringLiteral("a"), QStringLiteral("b")});
  seedBundle.note = QStringLiteral("seed note");
  useSeed(catalogWith(5, {seedBundle}));
  FilterBlockBundle storedBundle = bundle(QStringLiteral("v"), {QStringLiteral("b"), QStringLiteral("c")});
  storedBundle.displayName = QStringLiteral("Stored name");
  // The stored version is lower than the seed's, which shows that merging does not depend on the
  // stored copy being newer.
  const FilterCatalog stored = catalogWith(3, {storedBundle, bundle(QStringLiteral("only-stored"), {QStringLiteral("x")})});
  // Writes the bytes past FilterCatalog::store, so the cache knows nothing of them until it is
  // reset.
  suite()->setData(QString::fromLatin1(FilterAppGroupKeys::kCatalog), stored.encode());
  FilterCatalog::resetCacheForTesting();

  const FilterCatalog c = FilterCatalog::current();
  // The higher of 5 and 3 is kept.
  EXPECT_EQ(c.version, 5);
  ASSERT_EQ(c.bundles.size(), 2u);
  // Seed domains come first, b is not repeated, and c is appended.
  EXPECT_EQ(c.bundles[0].domains, (std::vector<QString>{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
  EXPECT_EQ(c.bundles[0].displayName, QStringLiteral("Stored name"));
  // The stored bundle has no note, and an absent value does not erase the seed's.
  EXPECT_EQ(c.bundles[0].note, QStringLiteral("seed note"));
  EXPECT_EQ(c.bundles[1].id, QStringLiteral("only-stored"));
}

TEST_F(FilterCatalogTest, MergeIsAdditiveAndKeepsOrder) {
  FilterCatalog base = catalogWith(2, {bundle(QStringLiteral("a"), {QStringLiteral("x")})});
  base.collections = {{QStringLiteral("c1"), QStringLiteral("One"), {QStringLiteral("a")}}};
  // This bundle lists y twice on purpose of the duplicate check below.
  FilterCatalog incoming = catalogWith(1, {bundle(QStringLiteral("a"), {QStringLiteral("y"), QStringLiteral("y")}),
                                           bundle(QStringLiteral("b"), {QStringLiteral("z")})});
  incoming.collections = {{QStringLiteral("c1"), QStringLiteral("Uno"), {QStringLiteral("b"), QStringLiteral("a")}},
                          {QStringLiteral("c2"), QStringLiteral("Two"), {}}};
  const FilterCatalog m = base.merged(incoming);
  EXPECT_EQ(m.version, 2);
  // Incoming domains are checked against those the base had, not against each other: neither y is
  // in {x}, so both are added.
  EXPECT_EQ(m.bundles[0].domains, (std::vector<QString>{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("y")}));
  EXPECT_EQ(m.bundles[1].id, QStringLiteral("b"));
  EXPECT_EQ(m.collections[0].displayName, QStringLiteral("Uno"));
  // The base order holds even though the incoming list starts with b: a stays in front, b is
  // appended, and the second a is dropped.
  EXPECT_EQ(m.collections[0].bundleIds, (std::vector<QString>{QStringLiteral("a"), QStringLiteral("b")}));
  EXPECT_EQ(m.collections[1].id, QStringLiteral("c2"));
}

TEST_F(FilterCatalogTest, StoreWritesOnlyWhenTheCatalogChanges) {
  useSeed(catalogWith(1, {bundle(QStringLiteral("a"), {QStringLiteral("x")})}));
  const QString key = QString::fromLatin1(FilterAppGroupKeys::kCatalog);
  // Equal to the seed, so nothing is written and the key stays absent.
  EXPECT_FALSE(FilterCatalog::store(catalogWith(1, {bundle(QStringLiteral("a"), {QStringLiteral("x")})})));
  EXPECT_FALSE(suite()->contains(key));

  EXPECT_TRUE(FilterCatalog::store(catalogWith(2, {bundle(QStringLiteral("b"), {QStringLiteral("y")})})));
  EXPECT_TRUE(suite()->contains(key));
  EXPECT_EQ(FilterCatalog::current().version, 2);
  EXPECT_TRUE(FilterCatalog::bundle(QStringLiteral("b")));
  // This catalogue lacks bundle a, so it differs from the current one, but merging it in adds
  // nothing. The merged result decides whether there is a change, not the argument.
  EXPECT_FALSE(FilterCatalog::store(catalogWith(2, {bundle(QStringLiteral("b"), {QStringLiteral("y")})})));
}

TEST_F(FilterCatalogTest, ReloadNoticesBytesAnotherProcessStored) {
  useSeed(FilterCatalog::empty());
  EXPECT_FALSE(FilterCatalog::reloadIfChanged());  // never filled: nothing to reload
  // This call fills the cache, and from here on reloadIfChanged has something to compare the
  // stored bytes with.
  EXPECT_EQ(FilterCatalog::current().version, 0);
  EXPECT_FALSE(FilterCatalog::reloadIfChanged());
  // A second UserDefaults on the same suite path plays the other process; the cache is not told
  // about its write.
  platform::UserDefaults other(filterAppGroupSuitePath());
  other.setData(QString::fromLatin1(FilterAppGroupKeys::kCatalog),
                catalogWith(9, {bundle(QStringLiteral("n"), {QStringLiteral("n.test")})}).encode());
  EXPECT_TRUE(FilterCatalog::reloadIfChanged());
  EXPECT_EQ(FilterCatalog::current().version, 9);
  // The reload took in the new bytes, so asking again finds no difference.
  EXPECT_FALSE(FilterCatalog::reloadIfChanged());
}

TEST_F(FilterCatalogTest, BundleDecodingDefaultsAndRequiredKeys) {
  const auto b = FilterBlockBundle::fromJson(parseObject(R"({"id":"a","display_name":"A","domains":["a.com"]})"));
  ASSERT_TRUE(b);
  // Triggers and pinned networks may be left out and decode as empty lists, while an absent note
  // stays unset.
  EXPECT_TRUE(b->triggers.empty() && b->pinnedIPv4.empty() && b->pinnedIPv6.empty());
  EXPECT_FALSE(b->note);
  // There is no display_name here. The catalogue check after it shows that one bundle that cannot
  // be decoded fails the whole catalogue instead of being skipped.
  EXPECT_FALSE(FilterBlockBundle::fromJson(parseObject(R"({"id":"a","domains":[]})")));
  EXPECT_FALSE(FilterCatalog::fromJson(parseObject(
      R"({"catalog_version":1,"collections":[],"bundles":[{"id":"a","domains":[]}]})")));
  const auto round = FilterBlockBundle::fromJson(b->toJson());
  EXPECT_EQ(round, b);
}

TEST_F(FilterCatalogTest, NetworkEntriesThatCouldHijackRoutesAreDroppedAtDecode) {
  QJsonArray v4;
  for (const char *cidr : {"0.0.0.0/0", "10.0.0.0/1", "1.2.3.4.x/24", "300.1.1.1/24", "10.0.0.0/7", "10.0.0.0/8",
                           "192.0.2.0/24"})
    v4.append(QString::fromLatin1(cidr));
  QJsonArray v6;
  for (const char *cidr : {"::/0", "2000::/3", "2001:db8::/32", "not-an-address:/48", "2001:db8:1::/48"})
    v6.append(QString::fromLatin1(cidr));
  // The empty domain and the one with a space are dropped in the same way, and the bundle still
  // decodes with ok.test.
  QJsonObject o = parseObject(R"({"id":"wide","display_name":"Wide","domains":["ok.test","","bad host.test"]})");
  o.insert(QLatin1String("pinned_ipv4"), v4);
  o.insert(QLatin1String("pinned_ipv6"), v6);
  const auto b = FilterBlockBundle::fromJson(o);
  ASSERT_TRUE(b);
  // Bad entries are removed one by one; the rest keep their order.
  EXPECT_EQ(b->pinnedIPv4, (std::vector<QString>{QStringLiteral("10.0.0.0/8"), QStringLiteral("192.0.2.0/24")}));
  EXPECT_EQ(b->pinnedIPv6, (std::vector<QString>{QStringLiteral("2001:db8::/32"), QStringLiteral("2001:db8:1::/48")}));
  EXPECT_EQ(b->domains, std::vector<QString>{QStringLiteral("ok.test")});
  EXPECT_FALSE(logLines().filter(QStringLiteral("pinned network")).isEmpty());

  // A bundle cannot make an unbounded number of routes either.
  QJsonArray many;
  for (int i = 0; i < 100; ++i) many.append(QStringLiteral("10.%1.0.0/16").arg(i));
  o.insert(QLatin1String("pinned_ipv4"), many);
  EXPECT_EQ(FilterBlockBundle::fromJson(o)->pinnedIPv4.size(), size_t(FilterBlockBundle::kMaxPinnedPerFamily));
}

TEST_F(FilterCatalogTest, TriggerRule) {
  // The first trigger is normalized before matching, to video.example.com.
  const FilterBlockBundle b = bundle(QStringLiteral("t"), {QStringLiteral("t.test")},
                                     {QStringLiteral("WWW.Video.Example.com"), QStringLiteral("1.2.3.4")});
  EXPECT_TRUE(b.isTriggered({QStringLiteral("video.example.com")}));
  EXPECT_TRUE(b.isTriggered({QStringLiteral("cdn.video.example.com")}));
  // Matching works in both directions: a name below the trigger fires it, and so does a parent of
  // the trigger, since blocking example.com covers video.example.com too.
  EXPECT_TRUE(b.isTriggered({QStringLiteral("example.com")}));
  EXPECT_FALSE(b.isTriggered({QStringLiteral("other.com")}));
  EXPECT_TRUE(b.isTriggered({QStringLiteral("1.2.3.4")}));
  // Read as a domain, 2.3.4 would be a parent of 1.2.3.4. Addresses have no parents, so they match
  // whole or not at all.
  EXPECT_FALSE(b.isTriggered({QStringLiteral("2.3.4")}));
  // A bundle without triggers is not set off even by its own domain.
  EXPECT_FALSE(bundle(QStringLiteral("none"), {QStringLiteral("x.test")}).isTriggered({QStringLiteral("x.test")}));
}

TEST_F(FilterCatalogTest, TriggerExpansionWalksOnceInCatalogOrder) {
  // "first" is triggered only by a name that "second" brings in, which comes later.
  useSeed(catalogWith(1, {bundle(QStringLiteral("first"), {QStringLiteral("first.test")}, {QStringLiteral("second.test")}),
                          bundle(QStringLiteral("second"), {QStringLiteral("second.test")}, {QStringLiteral("seed.test")}),
                          bundle(QStringLiteral("third"), {QStringLiteral("third.test")}, {QStringLiteral("second.test")})}));
  // The walk passes first while the set holds just seed.test. Then second fires and adds
  // second.test, which third finds. The walk does not go back, so first stays out.
  const FilterNameSet out = FilterCatalog::applyingTriggers({QStringLiteral("seed.test")});
  EXPECT_TRUE(out.contains(QStringLiteral("second.test")));
  EXPECT_TRUE(out.contains(QStringLiteral("third.test")));
  EXPECT_FALSE(out.contains(QStringLiteral("first.test")));
}

// The expansion as the trigger rule reads, one bundle at a time in catalogue order.
FilterNameSet expandedBundleByBundle(const FilterCatalog &catalog, FilterNameSet names) {
  // The set grows during the loop, and each bundle is tested against the names added before it.
  // This makes the result depend on catalogue order. The parameter is a copy, so the caller's set
  // is unchanged.
  for (const FilterBlockBundle &b : catalog.bundles) {
    if (!b.isTriggered(names)) continue;
    // Names go in normalized, as later trigger checks compare them with normalized triggers; an
    // empty one is skipped.
    for (const QString &d : b.domains)
      if (QString n = normalizeFilterDomain(d); !n.isEmpty()) names.insert(std::move(n));
  }
  return names;
}

TEST_F(FilterCatalogTest, IndexedExpansionGivesWhatTheRuleGivesBundleByBundle) {
  // Despite its name this bundle pins no network; its trigger is an address.
  FilterBlockBundle pinnedTrigger = bundle(QStringLiteral("addr"), {QStringLiteral("addr.test")}, {QStringLiteral("1.2.3.4")});
  const FilterCatalog catalog = catalogWith(
      1, {bundle(QStringLiteral("late"), {QStringLiteral("late.test")}, {QStringLiteral("chain.test")}),
          bundle(QStringLiteral("video"), {QStringLiteral("WWW.Cdn.Video.test."), QStringLiteral("")},
                 {QStringLiteral("Video.Test"), QStringLiteral("video.test")}),
          bundle(QStringLiteral("chain"),
                 {QStringLiteral("chain.test"), QStringLiteral("video.test"), QStringLiteral("img.below.test")},
                 {QStringLiteral("cdn.video.test")}),
          bundle(QStringLiteral("below"), {QStringLiteral("below-bundle.test")}, {QStringLiteral("below.test")}),
          bundle(QStringLiteral("after"), {QStringLiteral("after.test")}, {QStringLiteral("chain.test")}),
          bundle(QStringLiteral("deep"), {QStringLiteral("deep.test")}, {QStringLiteral("a.b.parent.test")}),
          bundle(QStringLiteral("shared"), {QStringLiteral("shared.test")}, {QStringLiteral("video.test")}),
          bundle(QStringLiteral("untriggered"), {QStringLiteral("never.test")}), pinnedTrigger});
  const std::vector<std::pair<const char *, FilterNameSet>> rows = {
      {"nothing", {}},
      {"an empty name", {QString()}},
      {"a name below a trigger", {QStringLiteral("x.video.test")}},
      {"a name above a trigger", {QStringLiteral("parent.test")}},
      {"a name that only looks like a parent", {QStringLiteral("arent.test"), QStringLiteral("ideo.test")}},
      {"added names trigger later bundles only", {QStringLiteral("cdn.video.test")}},
      {"an address trigger matches only itself", {QStringLiteral("1.2.3.4")}},
      {"no parent of an address", {QStringLiteral("9.1.2.3.4"), QStringLiteral("2.3.4")}},
      {"a bundle's own name", {QStringLiteral("never.test"), QStringLiteral("late.test")}},
  };
  for (const auto &[name, names] : rows) {
    SCOPED_TRACE(name);
    // A failure here means the index and the plain walk disagree; the row's name in the trace
    // tells which kind of match is at fault.
    EXPECT_EQ(catalog.expandingTriggers(names), expandedBundleByBundle(catalog, names));
  }
  // And over many names at once, where only a few trigger anything.
  FilterNameSet many;
  // None of these names is related to a trigger. The one added after them lies below
  // a.b.parent.test and must still be found among 2001 names.
  for (int i = 0; i < 2000; ++i) many.insert(QStringLiteral("site%1.example").arg(i));
  many.insert(QStringLiteral("www.deep.a.b.parent.test"));
  EXPECT_EQ(catalog.expandingTriggers(many), expandedBundleByBundle(catalog, many));
  EXPECT_TRUE(catalog.expandingTriggers(many).contains(QStringLiteral("deep.test")));
  // Not a vacuous comparison: names a bundle adds trigger the bundles after it, never those before.
  const FilterNameSet chained = catalog.expandingTriggers({QStringLiteral("cdn.video.test")});
  // From cdn.video.test, video fires first, then chain adds chain.test, video.test and
  // img.below.test. These set off after, shared and below in turn.
  EXPECT_TRUE(chained.contains(QStringLiteral("chain.test")));
  EXPECT_TRUE(chained.contains(QStringLiteral("after.test")));
  EXPECT_TRUE(chained.contains(QStringLiteral("below-bundle.test")));
  EXPECT_TRUE(chained.contains(QStringLiteral("shared.test")));
  // When late was visited, chain.test was not in the set yet.
  EXPECT_FALSE(chained.contains(QStringLiteral("late.test")));
}

TEST_F(FilterCatalogTest, SectionsFollowTheFixedOrderThenOthersThenOther) {
  // The categories first appear as news, games, apps, Videos, so the expected titles cannot come
  // from input order. Bundle c has no category and belongs under Other, which stays last.
  const auto sections = FilterCatalog::groupedByCategory(
      {bundle(QStringLiteral("a"), {}, {}, QStringLiteral("news")), bundle(QStringLiteral("b"), {}, {}, QStringLiteral("games")),
       bundle(QStringLiteral("c"), {}, {}), bundle(QStringLiteral("d"), {}, {}, QStringLiteral("apps")),
       bundle(QStringLiteral("e"), {}, {}, QStringLiteral("Videos")), bundle(QStringLiteral("f"), {}, {}, QStringLiteral("news"))});
  std::vector<QString> titles;
  for (const auto &[title, bundles] : sections) titles.push_back(title);
  EXPECT_EQ(titles, (std::vector<QString>{QStringLiteral("News"), QStringLiteral("Apps"), QStringLiteral("Videos"),
                                          QStringLiteral("Games"), QStringLiteral("Other")}));
  // Bundles a and f are both news although others stand between them, so six bundles make five
  // sections.
  EXPECT_EQ(sections[0].second.size(), 2u);
}

TEST_F(FilterCatalogTest, PinnedNetworksOfBlockedBundlesBecomeTunneledNets) {
  FilterBlockBundle a = bundle(QStringLiteral("a"), {QStringLiteral("a.test")});
  a.pinnedIPv4 = {QStringLiteral("10.0.0.0/8"), QStringLiteral("192.0.2.0/24")};
  a.pinnedIPv6 = {QStringLiteral("2001:db8::/32")};
  FilterBlockBundle b = bundle(QStringLiteral("b"), {QStringLiteral("b.test")}, {QStringLiteral("a.test")});
  // Repeats a network of the first bundle. This bundle's own domain is not blocked, but its
  // trigger a.test is, so the shared network must still come out once.
  b.pinnedIPv4 = {QStringLiteral("10.0.0.0/8")};
  FilterBlockBundle allowedOnly = bundle(QStringLiteral("c"), {QStringLiteral("c.test")});
  allowedOnly.pinnedIPv4 = {QStringLiteral("198.51.100.0/24")};
  useSeed(catalogWith(1, {a, b, allowedOnly}));

  FilterBlockSet s;
  s.vpnFilterEnabled = false;
  s.customDomains = {QStringLiteral("a.test"), QStringLiteral("c.test")};
  s.allowedDomains = {QStringLiteral("c.test")};
  const FilterTunneledIPs t = s.tunneledIPs();
  ASSERT_EQ(t.v4Nets.size(), 2u);
  EXPECT_EQ(t.v4Nets[0], (FilterIPv4Net{QStringLiteral("10.0.0.0"), QStringLiteral("255.0.0.0")}));
  EXPECT_EQ(t.v4Nets[1].cidrText(), QStringLiteral("192.0.2.0/24"));
  ASSERT_EQ(t.v6Nets.size(), 1u);
  EXPECT_EQ(t.v6Nets[0].prefixLength, 32);
}

}  // namespace
}  // namespace vantry::testing
