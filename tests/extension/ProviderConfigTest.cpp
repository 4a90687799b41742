// Where the enforced block set comes from (provider configuration, app-group
// suite, default), change detection on the configuration bytes, the
// enforced-lists snapshot, the settings re-apply on a change, the tunnel
// settings themselves and route carving.
#include "TunnelFixture.h"

#include "BlockSetNames.h"
#include "ContentDigest.h"
#include "FilterAppGroupStore.h"
#include "FilterBuiltInTables.h"
#include "FilterCatalog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace sievegate_test {
namespace provider_config_test {

using namespace vantry;
using Command = FilterProviderCommand;

class Config : public TunnelFixture {
 protected:
  void saveProviderConfig(const FilterBlockSet &set, const std::optional<FilterEnforcedLists::Snapshot> &lists = {}) {
    ASSERT_TRUE(configuration_->save({set.encode(), lists ? std::optional<QByteArray>(lists->encode()) : std::nullopt}));
  }
};

// What tells one configuration from another: the same bytes in any pieces
// digest alike, and a byte moved across a field's end, or changed, does not.
TEST(ConfigurationDigest, PiecesDigestAlikeAndFieldsStayApart) {
  std::string bytes;
  for (int i = 0; i < 1000; ++i) bytes += "n" + std::to_string(i * 7919) + ".example,";
  const auto digest = [](const std::vector<std::vector<std::string_view>> &fields) {
    ContentDigest d;
    for (const auto &pieces : fields) {
      for (std::string_view piece : pieces) d.add(piece.data(), piece.size());
      d.endField();
    }
    return d.result();
  };
  const std::string_view all(bytes);
  const auto whole = digest({{all}, {"x"}});
  for (std::size_t cut : {std::size_t(0), std::size_t(1), std::size_t(15), std::size_t(16), std::size_t(17),
                          std::size_t(4099), all.size()})
    EXPECT_EQ(digest({{all.substr(0, cut), all.substr(cut)}, {"x"}}), whole) << cut;
  std::vector<std::string_view> bytewise;
  for (std::size_t i = 0; i < all.size(); ++i) bytewise.push_back(all.substr(i, 1));
  EXPECT_EQ(digest({bytewise, {"x"}}), whole);
  EXPECT_NE(digest({{all.substr(0, all.size() - 1)}, {all.substr(all.size() - 1), "x"}}), whole);
  EXPECT_NE(digest({{"ab"}, {"c"}}), digest({{"a"}, {"bc"}}));
  EXPECT_NE(digest({{std::string_view("\0", 1)}}), digest({{""}}));
  std::string changed = bytes;
  changed[2000] ^= 1;
  EXPECT_NE(digest({{changed}, {"x"}}), whole);
}

TEST_F(Config, TheSourceIsTheProviderConfigurationThenTheSuiteThenTheDefault) {
  struct Row {
    const char *name;
    std::optional<QByteArray> provider;
    std::optional<QByteArray> suite;
    QString label;
    bool suiteReadable;
    QString blocks;
  };
  const QByteArray a = blockSetWith({QStringLiteral("from-provider.example")}, {}).encode();
  const QByteArray b = blockSetWith({QStringLiteral("from-suite.example")}, {}).encode();
  const std::vector<Row> rows = {
      {"nothing anywhere", std::nullopt, std::nullopt, QStringLiteral("default"), false, QString()},
      {"provider configuration only", a, std::nullopt, QStringLiteral("providerConfig"), false,
       QStringLiteral("from-provider.example")},
      {"both", a, b, QStringLiteral("providerConfig"), true, QStringLiteral("from-provider.example")},
      {"suite only", std::nullopt, b, QStringLiteral("appGroup"), true, QStringLiteral("from-suite.example")},
      {"provider bytes that do not decode", QByteArray("{\"oops\":1}"), b, QStringLiteral("appGroup"), true,
       QStringLiteral("from-suite.example")},
      {"suite bytes that do not decode", std::nullopt, QByteArray("[]"), QStringLiteral("appGroup"), true, QString()},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    provider_.reset();
    ASSERT_TRUE(configuration_->save({row.provider, std::nullopt}));
    // Each row is a machine that never kept a configuration before.
    QFile::remove(configuration_->lastGoodPath());
    platform::UserDefaults *suite = filterAppGroupDefaults();
    if (row.suite) suite->setData(QStringLiteral("networkFilter.blockSet"), *row.suite);
    else suite->remove(QStringLiteral("networkFilter.blockSet"));
    provider_.reset();
    createProvider(defaultOptions());
    provider_->loadConfig();
    const FilterDiagSnapshot s = message(Command::getDiag);
    EXPECT_EQ(s.configSource, row.label);
    EXPECT_EQ(s.appGroupReadable, row.suiteReadable);
    if (!row.blocks.isEmpty()) {
      EXPECT_TRUE(provider_->isBlocked(row.blocks));
    }
    EXPECT_TRUE(provider_->isBlocked(vpnAndEncryptedDNSHosts().front()));
    // Only when no block set was loaded from anywhere.
    EXPECT_EQ(countLogLines(QStringLiteral("APP GROUP UNREADABLE")), row.label == QLatin1String("default") ? 1 : 0);
  }
}

TEST_F(Config, UnchangedBytesApplyOnceAndSoDoesNoConfiguration) {
  createProvider(defaultOptions());
  for (int i = 0; i < 3; ++i) provider_->loadConfig();
  EXPECT_EQ(countLogLines(QStringLiteral("config loaded from default")), 1);
  EXPECT_EQ(countLogLines(QStringLiteral("APP GROUP UNREADABLE")), 1);

  saveProviderConfig(blockSetWith({QStringLiteral("one.example")}, {}));
  for (int i = 0; i < 3; ++i) provider_->loadConfig();
  EXPECT_EQ(countLogLines(QStringLiteral("config loaded from providerConfig")), 1);
  saveProviderConfig(blockSetWith({QStringLiteral("two.example")}, {}));
  provider_->loadConfig();
  EXPECT_EQ(countLogLines(QStringLiteral("config loaded from providerConfig")), 2);
  EXPECT_TRUE(provider_->isBlocked(QStringLiteral("two.example")));
  EXPECT_FALSE(provider_->isBlocked(QStringLiteral("one.example")));

  // A live edit stays until the configuration bytes change.
  applyLists({QStringLiteral("live.example")}, {});
  provider_->loadConfig();
  EXPECT_TRUE(provider_->isBlocked(QStringLiteral("live.example")));
}

// On a fresh install (no configuration anywhere) a live edit stays in force
// tick after tick, as it does over a saved configuration, until a
// configuration arrives; removing that brings the default set back.
TEST_F(Config, ALiveEditOnAFreshInstallStaysUntilAConfigurationArrives) {
  startProvider();
  applyLists({QStringLiteral("live.example")}, {});
  for (int tick = 0; tick < 5; ++tick) {
    platform::Clock::advance(3);
    provider_->controlTick();
    provider_->syncOnDiagQueue([] {});
    SCOPED_TRACE(tick);
    EXPECT_TRUE(provider_->isBlocked(QStringLiteral("live.example")));
    EXPECT_TRUE(message(Command::getDiag).configSource.startsWith(QStringLiteral("liveEdit")));
  }
  EXPECT_EQ(countLogLines(QStringLiteral("config loaded from default")), 1);

  saveProviderConfig(blockSetWith({QStringLiteral("saved.example")}, {}));
  provider_->loadConfig();
  EXPECT_TRUE(provider_->isBlocked(QStringLiteral("saved.example")));
  EXPECT_FALSE(provider_->isBlocked(QStringLiteral("live.example")));
}

// Running out of descriptors, or a file cut short, must never swap the
// user's list for the default set: the set in force stays until a readable
// configuration arrives, and the trouble is logged once.
TEST_F(Config, AConfigurationThatCannotBeReadLeavesTheOneInForce) {
  createProvider(defaultOptions());
  saveProviderConfig(blockSetWith({QStringLiteral("kept.example")}, {}));
  provider_->loadConfig();
  ASSERT_TRUE(provider_->isBlocked(QStringLiteral("kept.example")));
  const QString path = configuration_->path();

  // Cannot be opened (here: a folder where the file was).
  ASSERT_TRUE(QFile::remove(path));
  ASSERT_TRUE(QDir().mkdir(path));
  for (int i = 0; i < 3; ++i) provider_->loadConfig();
  EXPECT_TRUE(provider_->isBlocked(QStringLiteral("kept.example")));
  ASSERT_TRUE(QDir().rmdir(path));

  // Cut short.
  QByteArray cut = ProviderConfigurationStore::encode({blockSetWith({QStringLiteral("cut.example")}, {}).encode(), {}});
  cut.chop(10);
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(cut);
  }
  for (int i = 0; i < 3; ++i) provider_->loadConfig();
  EXPECT_TRUE(provider_->isBlocked(QStringLiteral("kept.example")));
  EXPECT_FALSE(provider_->isBlocked(QStringLiteral("cut.example")));
  EXPECT_EQ(countLogLines(QStringLiteral("configuration cannot be read")), 1);
  EXPECT_EQ(countLogLines(QStringLiteral("config loaded from")), 1);

  // The next save keeps the unreadable file aside and applies at once.
  saveProviderConfig(blockSetWith({QStringLiteral("next.example")}, {}));
  provider_->loadConfig();
  EXPECT_TRUE(provider_->isBlocked(QStringLiteral("next.example")));
  EXPECT_FALSE(provider_->isBlocked(QStringLiteral("kept.example")));
  EXPECT_EQ(countLogLines(QStringLiteral("configuration readable again")), 1);
  const QStringList aside = QFileInfo(path).dir().entryList({QFileInfo(path).fileName() + QStringLiteral(".unreadable-*")});
  EXPECT_EQ(aside.size(), 1);
}

// Entries are compared as DNS carries names: lower case, no root dot, IDNA.
TEST_F(Config, EntriesWithATrailingDotOrInUnicodeBlock) {
  createProvider(defaultOptions());
  FilterEnforcedLists::Snapshot lists;
  lists.blocked = {QStringLiteral("Snapshot-Dot.example."), QStringLiteral("München.example")};
  lists.catalogVersion = FilterCatalog::current().version;
  for (const bool snapshot : {false, true}) {
    SCOPED_TRACE(snapshot ? "enforced-lists snapshot" : "block set");
    if (snapshot) saveProviderConfig(blockSetWith({}, {}), lists);
    else saveProviderConfig(blockSetWith({QStringLiteral("trailingdot.example."), QStringLiteral("BÜCHER.example")}, {}));
    provider_->loadConfig();
    const std::vector<QString> names =
        snapshot ? std::vector<QString>{QStringLiteral("snapshot-dot.example"), QStringLiteral("xn--mnchen-3ya.example")}
                 : std::vector<QString>{QStringLiteral("trailingdot.example"), QStringLiteral("xn--bcher-kva.example"),
                                        QStringLiteral("www.xn--bcher-kva.example")};
    for (const QString &name : names) EXPECT_TRUE(provider_->isBlocked(name)) << name.toStdString();
  }
}

// The daemon reads the large lists straight from the configuration's bytes;
// whatever a document holds, it must enforce what the model derives from it.
TEST_F(Config, TheBlockSetReadFromItsBytesBlocksWhatTheModelDerives) {
  struct Row {
    const char *name;
    QByteArray json;
  };
  const QByteArray tail = R"(,"monasteryAllowlist":["Allowed.example"],"lockDelaySeconds":0,"pendingEdits":[]})";
  const std::vector<Row> rows = {
      {"ordinary and odd names",
       R"({"enabledBundleIds":[],"customDomains":["Plain.Example","trailing.example..","www.www.double.example",)"
       R"("https://Site.example/path?q=1","  spaced.example  ","10.0.0.1","www.192.0.2.4","2001:DB8:0:0::1",)"
       R"("cafe.be","","ftp://","a b.example","b\u00FCcher.example","esc\/aped.example","tab\tbed.example"])" +
           tail},
      {"names that trigger bundles, and an enabled one",
       R"({"enabledBundleIds":["netflix","no-such-bundle"],"customDomains":["m.youtube.com","twitter.com.","com"])" + tail},
      {"keys in another order, blanks between tokens",
       R"( { "pendingEdits" : [ ] , "customDomains" : [ "one.example" , "TWO.example" ] , "enabledBundleIds" : [ ] } )"},
      {"the list twice", R"({"enabledBundleIds":[],"customDomains":["first.example"],"customDomains":["second.example"]})"},
      {"a list holding a number", R"({"enabledBundleIds":[],"customDomains":["ok.example",7]})"},
      {"a string that does not end", R"({"enabledBundleIds":[],"customDomains":["ok.example","cut)"},
      {"a bad escape", R"({"enabledBundleIds":[],"customDomains":["ok.example","bad\q.example"]})"},
      {"no list", R"({"enabledBundleIds":[]})"},
  };
  createProvider(defaultOptions());
  // A document the model refuses leaves the set in force before it.
  FilterBlockSet expected = loadFilterBlockSet(filterAppGroupDefaults());
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(configuration_->save({row.json, std::nullopt}));
    provider_->loadConfig();
    const std::optional<FilterBlockSet> model = FilterBlockSet::decode(row.json);
    if (model) expected = *model;
    const FilterNameSet derived = expected.blockedDomains();
    std::vector<QString> blocked(derived.begin(), derived.end());
    // Entries that are no name ("a b.example") stay in the model and out of the set.
    std::erase_if(blocked, [](const QString &n) { return !usableListName(n.toStdString()); });
    std::sort(blocked.begin(), blocked.end());
    const FilterDiagSnapshot s = message(Command::getEnforcedState);
    EXPECT_EQ(s.configSource, QStringLiteral("providerConfig"));
    EXPECT_EQ(*s.enforcedBlockedDomains, blocked);
    EXPECT_EQ(provider_->tunneledIPs(), expected.tunneledIPs());
  }
}

// The app sends a set as a live edit and then saves the same as the
// configuration: applied once. A large live edit is read from its bytes, and
// one the ordinary decoder refuses is refused too.
TEST_F(Config, ALiveEditThenTheSameConfigurationSavedApplyOnce) {
  std::vector<QString> names;
  for (int i = 0; i < 5000; ++i) names.push_back(QStringLiteral("site%1.example").arg(i));
  FilterBlockSet set = blockSetWith(names, {QStringLiteral("allowed.site1.example")});
  const FilterProviderMessage live = FilterProviderMessage::applying(set);
  const QByteArray bytes = live.encode();
  ASSERT_GE(bytes.size(), 1 << 16);  // the byte reader's size
  createProvider(defaultOptions());

  struct Odd {
    const char *name;
    QByteArray from, to;
  };
  // Each breaks one part the byte reader reads apart from the rest.
  const std::vector<Odd> refused = {
      {"block set not base64", "\"blockSet\":\"", "\"blockSet\":\"*"},
      {"lists without their blocked names", "\"blocked\":", "\"blockedNot\":"},
      {"lists holding a number", "\"blocked\":[", "\"blocked\":[7,"},
      {"an unknown command", "applyBlockSet", "applyEverything"},
  };
  for (const Odd &odd : refused) {
    SCOPED_TRACE(odd.name);
    QByteArray broken = bytes;
    ASSERT_TRUE(broken.contains(odd.from));
    broken.replace(odd.from, odd.to);
    EXPECT_FALSE(FilterProviderMessage::decode(broken).has_value());
    messageBytes(broken);
    EXPECT_FALSE(provider_->isBlocked(QStringLiteral("site7.example")));
  }
  EXPECT_EQ(countLogLines(QStringLiteral("config loaded from liveEdit")), 0);

  messageBytes(bytes);
  EXPECT_EQ(countLogLines(QStringLiteral("config loaded from liveEdit+lists: 5032 blocked")), 1);
  EXPECT_TRUE(provider_->isBlocked(QStringLiteral("www.site4999.example")));
  EXPECT_FALSE(provider_->isBlocked(QStringLiteral("allowed.site1.example")));
  saveProviderConfig(set, live.enforcedLists);
  provider_->loadConfig();
  EXPECT_EQ(countLogLines(QStringLiteral("config loaded from")), 1);

  // Another set saved applies; the same live edit again then applies again.
  set.customDomains.push_back(QStringLiteral("added.example"));
  saveProviderConfig(set, FilterEnforcedLists::snapshot(set));
  provider_->loadConfig();
  EXPECT_EQ(countLogLines(QStringLiteral("config loaded from providerConfig+lists: 5033 blocked")), 1);
  EXPECT_TRUE(provider_->isBlocked(QStringLiteral("added.example")));
  messageBytes(bytes);
  EXPECT_EQ(countLogLines(QStringLiteral("config loaded from liveEdit+lists")), 2);
  EXPECT_FALSE(provider_->isBlocked(QStringLiteral("added.example")));
}

TEST_F(Config, TheEnforcedListsSnapshotWinsUnlessTheCatalogueIsNewer) {
  const qint64 version = FilterCatalog::current().version;
  FilterEnforcedLists::Snapshot lists;
  lists.blocked = {QStringLiteral("snap.example")};
  lists.allowed = {QStringLiteral("ok.snap.example")};
  lists.catalogVersion = version;
  saveProviderConfig(blockSetWith({QStringLiteral("own.example")}, {}), lists);
  createProvider(defaultOptions());
  provider_->loadConfig();
  FilterDiagSnapshot s = message(Command::getEnforcedState);
  EXPECT_EQ(s.configSource, QStringLiteral("providerConfig+lists"));
  EXPECT_EQ(*s.enforcedBlockedDomains, std::vector<QString>{QStringLiteral("snap.example")});
  EXPECT_TRUE(provider_->isBlocked(QStringLiteral("a.snap.example")));
  EXPECT_FALSE(provider_->isBlocked(QStringLiteral("ok.snap.example")));
  EXPECT_FALSE(provider_->isBlocked(QStringLiteral("own.example")));

  // Built from an older catalogue: the daemon's own derivation is added; the allowed list is not merged.
  lists.catalogVersion = version - 1;
  saveProviderConfig(blockSetWith({QStringLiteral("own.example")}, {}), lists);
  provider_->loadConfig();
  s = message(Command::getEnforcedState);
  EXPECT_TRUE(provider_->isBlocked(QStringLiteral("own.example")));
  EXPECT_TRUE(provider_->isBlocked(QStringLiteral("snap.example")));
  EXPECT_EQ(*s.enforcedAllowedDomains, std::vector<QString>{QStringLiteral("ok.snap.example")});
}

// Lists keep what was saved, but a hosts-file line, a "*." form, a comment or
// an adblock rule is no name: it blocks nothing, is never counted as blocked
// or allowed, and the reply to the save says how many there are.
TEST_F(Config, EntriesThatAreNoNamesAreCountedApartAndBlockNothing) {
  startProvider();
  const FilterDiagSnapshot before = applyLists({QStringLiteral("good.example")}, {});
  EXPECT_EQ(before.unusableListEntries, std::optional<qint64>(0));
  // Too long for any query name, or with a label no query has.
  const QString huge = QString(59996, u'a') + QStringLiteral(".example");
  const QString wideLabel = QString(100, u'b') + QStringLiteral(".example");
  const FilterDiagSnapshot s =
      applyLists({QStringLiteral("good.example"), QStringLiteral("0.0.0.0 ads.example"), QStringLiteral("*.track.example"),
                  QStringLiteral("# my blocklist"), QStringLiteral("||rule.example^"), QStringLiteral(".lead.example"), huge,
                  wideLabel},
                 {QStringLiteral("*.fine.example"), QStringLiteral("mine.example"), wideLabel});
  EXPECT_EQ(s.loadedBlockedCount, before.loadedBlockedCount);
  EXPECT_EQ(s.loadedAllowCount, before.loadedAllowCount + 1);
  EXPECT_EQ(s.unusableListEntries, std::optional<qint64>(9));
  EXPECT_TRUE(waitForLog(QStringLiteral("9 entries are no name and block nothing")));
  const FilterDiagSnapshot enforced = message(Command::getEnforcedState);
  for (const QString &name : *enforced.enforcedBlockedDomains) EXPECT_TRUE(usableListName(name.toStdString())) << name.toStdString();
  EXPECT_TRUE(provider_->isBlocked(QStringLiteral("www.good.example")));
  for (const char *name : {"ads.example", "x.track.example", "rule.example", "lead.example"})
    EXPECT_FALSE(provider_->isBlocked(QString::fromLatin1(name))) << name;
}

// A saved list entry holding a byte that is no UTF-8 (0xff) or one JSON
// wants escaped (NUL) is one entry that is no name: refused and counted, the
// rest of the list in force.
TEST_F(Config, AnEntryWithBytesThatAreNoTextIsRefusedAndTheRestKept) {
  startProvider();
  const auto list = [](const char *odd, std::size_t length) {
    QByteArray json = R"({"enabledBundleIds":[],"customDomains":["first.example",")";
    json.append(odd, qsizetype(length));
    json += R"(","last.example"]})";
    return json;
  };
  struct Row {
    const char *name;
    QByteArray blockSet;
  };
  const std::vector<Row> rows = {
      {"a 0xff byte", list("bad\xff.example", 12)},
      {"a NUL byte", list("nul\0.example", 12)},
      {"a cut UTF-8 sequence", list("cut\xc3.example", 12)},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(configuration_->save({row.blockSet, std::nullopt}));
    provider_->loadConfig();
    const FilterDiagSnapshot s = message(Command::getDiag);
    EXPECT_EQ(s.configSource, QStringLiteral("providerConfig"));
    EXPECT_EQ(s.unusableListEntries, std::optional<qint64>(1));
    EXPECT_TRUE(provider_->isBlocked(QStringLiteral("first.example")));
    EXPECT_TRUE(provider_->isBlocked(QStringLiteral("last.example")));
    EXPECT_EQ(PacketTunnelProvider::configurationProblem(row.blockSet, std::nullopt), std::nullopt);
  }
}

// A save overtaken by a newer one before it is in force is dropped, waiting
// or midway through its apply: only the newer one goes in force, and the
// older one's names never do.
TEST_F(Config, ASaveOvertakenBeforeItIsInForceIsDropped) {
  startProvider();
  const std::int64_t version = FilterCatalog::current().version;
  FilterEnforcedLists::Snapshot big, small;
  for (int i = 0; i < 400000; ++i) big.blocked.push_back(QStringLiteral("n%1.big.example").arg(i));
  small.blocked = {QStringLiteral("small.example")};
  big.catalogVersion = small.catalogVersion = version;
  const QByteArray blockSet = blockSetWith({}, {}).encode();
  const QByteArray bigLists = big.encode(), smallLists = small.encode();
  provider_->configurationArriving(blockSet, bigLists);
  provider_->configurationArriving(blockSet, smallLists);
  EXPECT_TRUE(waitForLog(QStringLiteral("a saved configuration was dropped before it was in force")));
  ASSERT_TRUE(waitForLog(QStringLiteral("config loaded from providerConfig+lists: 1 blocked")));
  EXPECT_TRUE(provider_->isBlocked(QStringLiteral("small.example")));
  EXPECT_FALSE(provider_->isBlocked(QStringLiteral("n7.big.example")));
  // Had the large one gone in force, its line would have come before.
  EXPECT_FALSE(waitForLog(QStringLiteral("config loaded from providerConfig+lists: 400"), 0));
}

TEST_F(Config, AnEmptyListIsSaidInTheLog) {
  createProvider(defaultOptions());
  FilterBlockSet nothing;
  nothing.vpnFilterEnabled = false;  // only a set held in memory can have it off
  provider_->applyConfig(nothing, QStringLiteral("liveEdit"), std::nullopt);
  EXPECT_EQ(countLogLines(QStringLiteral("config loaded from liveEdit: 0 blocked, 2 allowed, adult on, vpn off  ← "
                                         "NOTHING IS BLOCKED by this config")),
            1);
}

TEST_F(Config, TheSettingsGoAgainOnlyWhenBlockedNamesOrAddressesChange) {
  startProvider();
  const std::size_t atStart = host_->applied().size();
  applyLists({QStringLiteral("a.example")}, {});
  EXPECT_EQ(host_->applied().size(), atStart + 1);
  EXPECT_EQ(countLogLines(QStringLiteral("block list changed — re-applying tunnel settings to flush the DNS cache")), 1);
  applyLists({QStringLiteral("a.example")}, {QStringLiteral("b.example")});
  EXPECT_EQ(host_->applied().size(), atStart + 1);  // only the allowed list changed
  applyLists({QStringLiteral("a.example"), QStringLiteral("203.0.113.9")}, {QStringLiteral("b.example")});
  EXPECT_EQ(host_->applied().size(), atStart + 2);
  EXPECT_EQ(countLogLines(QStringLiteral("IP allow/block changed — re-applying tunnel settings so those addresses take effect")), 1);
  const TunnelNetworkSettings last = host_->applied().back();
  EXPECT_NE(std::find(last.ipv4IncludedRoutes.begin(), last.ipv4IncludedRoutes.end(),
                      TunnelNetworkSettings::IPv4Route{QStringLiteral("203.0.113.9"), QStringLiteral("255.255.255.255")}),
            last.ipv4IncludedRoutes.end());
}

TEST_F(Config, TunnelSettingsAndTheirSummary) {
  startProvider();
  const TunnelNetworkSettings s = provider_->makeTunnelSettings();
  EXPECT_EQ(s.ipv4Addresses, std::vector<QString>{QStringLiteral("10.13.37.2")});
  EXPECT_EQ(s.dnsServers, (std::vector<QString>{QStringLiteral("10.13.37.1"), QStringLiteral("fd00:13:37::1")}));
  EXPECT_EQ(s.dnsMatchDomains, std::vector<QString>{QString()});
  EXPECT_TRUE(s.ipv4ExcludedRoutes.empty());
  // The resolver route, then the public resolvers the VPN filter captures.
  EXPECT_EQ(s.ipv4IncludedRoutes.size(), 1 + publicResolverAddressesV4().size());
  EXPECT_EQ(s.ipv4IncludedRoutes.front().destination, QStringLiteral("10.13.37.1"));
  EXPECT_EQ(provider_->settingsSummary(),
            QStringLiteral("address 10.13.37.2/255.255.255.255 · %1 v4 route(s) · ipv6 fd00:13:37::2 · %2 v6 route(s) · "
                           "DNS 10.13.37.1,fd00:13:37::1 · vpnFilter on")
                .arg(1 + publicResolverAddressesV4().size())
                .arg(1 + publicResolverAddressesV6().size()));
  EXPECT_EQ(countLogLines(QStringLiteral("tunnel settings applied — address 10.13.37.2/255.255.255.255")), 1);
}

TEST_F(Config, AllowedAnswersInsideAPinnedNetAreCarvedBeforeTheyAreDelivered) {
  FilterEnforcedLists::Snapshot lists;
  lists.blocked = {QStringLiteral("blocked.example")};
  lists.allowed = {QStringLiteral("pinned.example")};
  lists.catalogVersion = FilterCatalog::current().version;
  lists.pinnedV4 = {QStringLiteral("10.0.0.0/8"), QStringLiteral("not-a-net")};
  saveProviderConfig(FilterBlockSet{}, lists);
  startProvider();
  upstream_->setAnswer("pinned.example", {"10.1.2.3"});
  upstream_->setAnswer("other.example", {"10.9.9.9"});

  // An unlisted name answered inside the net: no carve, delivered at once.
  EXPECT_EQ(answerAddresses(roundTrip(queryPacket("other.example"))), std::vector<std::string>{"10.9.9.9"});

  host_->holdCompletions(true);
  host_->send(queryPacket("pinned.example"));
  ASSERT_TRUE(host_->waitForHeld(1));
  EXPECT_EQ(countLogLines(QStringLiteral("allowed pinned.example answers inside a pinned range — routing 10.1.2.3 around the tunnel")), 1);
  // Held: nothing reaches the asking program until the routes are in.
  EXPECT_FALSE(host_->receive(0));
  const TunnelNetworkSettings carved = host_->applied().back();
  const std::vector<TunnelNetworkSettings::IPv4Route> excluded = {{QStringLiteral("10.1.2.3"), QStringLiteral("255.255.255.255")}};
  EXPECT_EQ(carved.ipv4ExcludedRoutes, excluded);
  host_->holdCompletions(false);
  host_->releaseHeld();
  const auto held = host_->receive();
  ASSERT_TRUE(held);
  EXPECT_EQ(answerAddresses(*held), std::vector<std::string>{"10.1.2.3"});

  // The same answer again carves nothing new and comes at once.
  EXPECT_EQ(answerAddresses(roundTrip(queryPacket("pinned.example"))), std::vector<std::string>{"10.1.2.3"});
  EXPECT_EQ(provider_->carvedAddresses().first, std::vector<QString>{QStringLiteral("10.1.2.3")});
}

TEST_F(Config, CarvingStopsAt256AddressesAndTheNextAnswerComesAtOnce) {
  FilterEnforcedLists::Snapshot lists;
  lists.allowed = {QStringLiteral("pinned.example")};
  lists.catalogVersion = FilterCatalog::current().version;
  lists.pinnedV4 = {QStringLiteral("10.0.0.0/8")};
  lists.pinnedV6 = {QStringLiteral("2001:db8::/32")};
  saveProviderConfig(FilterBlockSet{}, lists);
  startProvider();

  // 255 IPv4 and one IPv6 address fill the cap, 16 to an answer (a reply stays within 512 bytes).
  auto addresses = [](int from, int count) {
    std::vector<std::string> out;
    for (int i = from; i < from + count; ++i) out.push_back("10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1));
    return out;
  };
  for (int part = 0; part < 16; ++part) {
    std::vector<std::string> answer = addresses(part * 16, part == 15 ? 15 : 16);
    if (part == 15) answer.push_back("2001:db8::1");
    const std::string name = "n" + std::to_string(part) + ".pinned.example";
    upstream_->setAnswer(name, answer);
    EXPECT_EQ(answerAddresses(roundTrip(queryPacket(name))).size(), answer.size());
  }
  const auto [v4, v6] = provider_->carvedAddresses();
  ASSERT_EQ(v4.size() + v6.size(), 256u);
  const std::size_t applies = host_->applied().size();
  const int carveLines = countLogLines(QStringLiteral("answers inside a pinned range"));

  // The 257th address: delivered at once with nothing held, neither carved nor logged.
  upstream_->setAnswer("full.pinned.example", {"10.9.9.9", "2001:db8::2"});
  host_->holdCompletions(true);
  EXPECT_EQ(answerAddresses(roundTrip(queryPacket("full.pinned.example"))), (std::vector<std::string>{"10.9.9.9", "2001:db8::2"}));
  host_->holdCompletions(false);
  EXPECT_EQ(host_->applied().size(), applies);
  EXPECT_EQ(countLogLines(QStringLiteral("answers inside a pinned range")), carveLines);
  const auto [after4, after6] = provider_->carvedAddresses();
  EXPECT_EQ(after4.size() + after6.size(), 256u);
  EXPECT_EQ(std::find(after4.begin(), after4.end(), QStringLiteral("10.9.9.9")), after4.end());
  EXPECT_EQ(provider_->makeTunnelSettings().ipv4ExcludedRoutes.size() + provider_->makeTunnelSettings().ipv6ExcludedRoutes.size(),
            256u);
}

TEST_F(Config, ARejectedStartLeavesNoEvidenceOfAStart) {
  host_->failNextApply(QStringLiteral("no such device"));
  createProvider(defaultOptions());
  std::optional<QString> error;
  provider_->startTunnel([&error](std::optional<QString> e) { error = e; });
  EXPECT_EQ(error, std::optional<QString>(QStringLiteral("no such device")));
  EXPECT_EQ(countLogLines(QStringLiteral("startTunnel FAILED to apply settings: no such device")), 1);
  EXPECT_FALSE(QFile::exists(uptimeEventsFilePath()));
  EXPECT_EQ(countLogLines(QStringLiteral("read loop armed")), 0);
}

// The file is written in pieces; its bytes are the one encoding, whichever entries are there.
TEST_F(Config, TheStoredFileIsTheEncodingOfWhatWasSaved) {
  using Contents = ProviderConfigurationStore::Contents;
  const std::vector<Contents> rows = {
      {QByteArray("{\"a\":1}"), QByteArray("lists\nwith a line break")},
      {QByteArray("only the set"), std::nullopt},
      {std::nullopt, QByteArray("only the lists")},
      {QByteArray(), QByteArray()},
  };
  for (const Contents &row : rows) {
    ASSERT_TRUE(configuration_->save(row));
    QFile f(configuration_->path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), ProviderConfigurationStore::encode(row));
    const auto back = ProviderConfigurationStore::decode(ProviderConfigurationStore::encode(row));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->blockSet, row.blockSet);
    EXPECT_EQ(back->enforcedLists, row.enforcedLists);
  }
}

}  // namespace provider_config_test
}  // namespace sievegate_test
