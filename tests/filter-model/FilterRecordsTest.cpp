/*
 * Covers the records the filter stores, sends to the backend or shows, and the lists resolved from
 * a block set. Small records are tested for which keys may be absent and which date form they use.
 * The larger tests compare two routes to one result: a snapshot resolved in one go against the
 * block set's own queries, and hand-written JSON against Qt's writer. A block set together with
 * the current catalog is the source for the enforced lists, the tunnel's addresses and the
 * enforcement dump, so these must agree.
 */
#include "FilterModelFixture.h"

#include "CapturedDomain.h"
#include "FilterDeviceStatus.h"
#include "FilterEnforcedLists.h"
#include "FilterEnforcementDump.h"
#include "FilterRemoteTrafficBlock.h"
#include "FilterRunState.h"
#include "FilterSubscription.h"
#include "FilterTunnelHeartbeat.h"
#include "FilterUptimeEvent.h"
#include "FilterJsonReader.h"

#include <QJsonDocument>

namespace vantry::testing {
namespace {

using FilterRecordsTest = FilterModelTest;

TEST_F(FilterRecordsTest, SmallRecordsDecodeOptionalKeysAndRejectMissingOnes) {
  struct Row {
    const char *name;
    const char *json;
    bool decodes;
  };
  // Each lambda reduces a decode to whether it gave a value, which lets the lines below show only
  // the JSON that matters.
  auto traffic = [](const char *j) { return FilterTrafficBlock::fromJson(parseObject(j)).has_value(); };
  auto captured = [](const char *j) { return CapturedDomain::fromJson(parseObject(j)).has_value(); };
  auto beat = [](const char *j) { return FilterTunnelHeartbeat::fromJson(parseObject(j)).has_value(); };
  EXPECT_TRUE(traffic(R"({"start":0,"distinctDomainCount":1,"domains":[]})"));
  EXPECT_FALSE(traffic(R"({"start":0,"distinctDomainCount":1})"));
  // A count with a fraction is refused, not rounded.
  EXPECT_FALSE(traffic(R"({"start":0,"distinctDomainCount":1.5,"domains":[]})"));
  EXPECT_TRUE(captured(R"({"domain":"a","count":1,"firstSeen":0,"lastSeen":1})"));
  // The kind may be absent or null, but a given kind must match its raw text: "Site" is not
  // "site".
  EXPECT_TRUE(captured(R"({"domain":"a","count":1,"firstSeen":0,"lastSeen":1,"kind":null})"));
  EXPECT_FALSE(captured(R"({"domain":"a","count":1,"firstSeen":0,"lastSeen":1,"kind":"Site"})"));
  EXPECT_TRUE(beat(R"({"at":1,"upSince":0,"totalPackets":3,"capturing":false,"readRestarts":0})"));
  // Only readRestarts is missing compared with the line above, which shows that a heartbeat needs
  // it.
  EXPECT_FALSE(beat(R"({"at":1,"upSince":0,"totalPackets":3,"capturing":false})"));

  // The two later counters stay empty when their keys are absent, so "not recorded" remains
  // distinct from zero.
  const auto b = FilterTrafficBlock::fromJson(parseObject(R"({"start":0,"distinctDomainCount":1,"domains":[]})"));
  EXPECT_FALSE(b->totalQueryCount);
  EXPECT_FALSE(b->unlockedSeconds);
}

TEST_F(FilterRecordsTest, TrafficBlocksSitOnTheFifteenMinuteGrid) {
  // A block starts at the time rounded down to a multiple of 900 seconds. 1799.9 falls into the
  // block from 900, and 1800 opens a new one.
  EXPECT_EQ(FilterTrafficBlock::blockStart(platform::Date::fromUnixSeconds(1799.9)),
            platform::Date::fromUnixSeconds(900));
  EXPECT_EQ(FilterTrafficBlock::blockStart(platform::Date::fromUnixSeconds(1800)),
            platform::Date::fromUnixSeconds(1800));
}

TEST_F(FilterRecordsTest, RemoteBlockIdentityAndBackendRow) {
  FilterTrafficBlock local{platform::Date::fromUnixSeconds(900), 4, {QStringLiteral("a.com")}, std::nullopt, 30};
  const auto remote = FilterRemoteTrafficBlock::fromLocal(local, QStringLiteral("D1"));
  // The id joins the device and the start in seconds, with a decimal part even for whole numbers.
  // Writing "900" instead of "900.0" would give the same block a different identity.
  EXPECT_EQ(remote.id(), QStringLiteral("D1-900.0"));
  FilterRemoteTrafficBlock fractional = remote;
  fractional.blockStart = platform::Date::fromUnixSeconds(900.5);
  EXPECT_EQ(fractional.id(), QStringLiteral("D1-900.5"));

  const QJsonObject row = remote.backendRow(QStringLiteral("user-1"));
  // 900 seconds after the epoch is 00:15:00. The text carries no zone suffix.
  EXPECT_EQ(row.value(QLatin1String("block_start")).toString(), QStringLiteral("1970-01-01T00:15:00"));
  EXPECT_EQ(row.value(QLatin1String("platform")).toString(), QStringLiteral("macos"));
  // isNull() is false for a key that is missing, so this demands an explicit null in the row.
  EXPECT_TRUE(row.value(QLatin1String("total_query_count")).isNull());
  EXPECT_EQ(row.value(QLatin1String("unlocked_seconds")).toInt(), 30);
  EXPECT_EQ(FilterRemoteTrafficBlock::fromJson(remote.toJson()), remote);
}

TEST_F(FilterRecordsTest, UptimeLinesUseIsoDatesAndOmitAbsentReasons) {
  FilterUptimeEvent e;
  // Parsed from lower case, but the line below must show the id in upper case.
  e.id = QUuid::fromString(QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964ff"));
  e.deviceId = QStringLiteral("DEV");
  e.platform = QStringLiteral("macos");
  e.kind = FilterEventKind::tunnelStarted;
  // The ISO form used in uptime lines keeps whole seconds, so the .75 is lost and the event read
  // back has 1772348709.
  e.clientAt = platform::Date::fromUnixSeconds(1772348709.75);
  const QByteArray line = e.uptimeLine();
  // One event takes one line. The newline ends the record, and the compact form has no spaces.
  EXPECT_TRUE(line.endsWith("}\n"));
  EXPECT_FALSE(line.contains("stopReason"));
  EXPECT_FALSE(line.contains(' '));
  EXPECT_TRUE(line.contains(R"("clientAt":"2026-03-01T07:05:09Z")"));
  EXPECT_TRUE(line.contains(R"("id":"6F9619FF-8B86-D011-B42D-00C04FC964FF")"));
  // The user id was left unset, but its key is still written with empty text, unlike stopReason,
  // which is omitted.
  EXPECT_TRUE(line.contains(R"("userId":"")"));
  const auto back = FilterUptimeEvent::fromUptimeLine(line);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->clientAt, platform::Date::fromUnixSeconds(1772348709));
  EXPECT_EQ(back->id, e.id);

  QJsonObject withNull = parseObject(line);
  withNull.insert(QLatin1String("stopReason"), QJsonValue::Null);
  // The caller names the date form because it is not the same in each JSON use of these records. A
  // null stopReason is read like an absent one.
  EXPECT_TRUE(FilterUptimeEvent::fromJson(withNull, filter_json::DateForm::Iso8601));
  QJsonObject badKind = withNull;
  // badKind keeps the null reason that was just accepted, so the unknown kind is what causes the
  // refusal.
  badKind.insert(QLatin1String("kind"), QStringLiteral("rebooted"));
  EXPECT_FALSE(FilterUptimeEvent::fromJson(badKind, filter_json::DateForm::Iso8601));
}

TEST_F(FilterRecordsTest, StopReasonsAndStatusLabels) {
  EXPECT_EQ(fromRaw<FilterStopReason>(QStringLiteral("userDisabled")), FilterStopReason::userDisabled);
  // Matching is exact: another case, a leading space and empty text each give no reason.
  for (const QString &bad : {QStringLiteral("UserDisabled"), QStringLiteral(" userDisabled"), QString()})
    EXPECT_FALSE(fromRaw<FilterStopReason>(bad));
  EXPECT_EQ(title(FilterStopReason::systemReboot), QStringLiteral("The device shut down or restarted"));

  struct Row {
    FilterEventKind kind;
    std::optional<FilterStopReason> reason;
    QString label;
  };
  // The reason shapes the label for a stopped tunnel, and there "unknown" reads the same as none,
  // plain "Off". The enrolled row carries userDisabled and still gets its own text, so a left-over
  // reason does not show.
  const std::vector<Row> rows = {
      {FilterEventKind::tunnelStopped, std::nullopt, QStringLiteral("Off")},
      {FilterEventKind::tunnelStopped, FilterStopReason::unknown, QStringLiteral("Off")},
      {FilterEventKind::tunnelStopped, FilterStopReason::systemReboot, QStringLiteral("Off \u2014 after a reboot")},
      {FilterEventKind::tunnelStopped, FilterStopReason::failedToStart,
       QStringLiteral("Off \u2014 the filter couldn't start")},
      {FilterEventKind::learnModeEnded, std::nullopt, QStringLiteral("Filter on")},
      {FilterEventKind::learnModeStarted, std::nullopt, QStringLiteral("Learning your sites\u2026")},
      {FilterEventKind::enrolled, FilterStopReason::userDisabled, QStringLiteral("Set up \u2014 not turned on")},
      {FilterEventKind::unenrolled, std::nullopt, QStringLiteral("Signed out")},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.label.toStdString());
    FilterDeviceStatus s;
    s.latestKind = row.kind;
    s.stopReason = row.reason;
    EXPECT_EQ(s.label(), row.label);
  }
  EXPECT_EQ(fromRaw<FilterRunState>(QStringLiteral("disconnecting")), FilterRunState::disconnecting);
}

TEST_F(FilterRecordsTest, SubscriptionRowsReadSnakeCaseAndIsoDates) {
  // The row has no commitment id, which is allowed. Its dates are ISO text, with or without
  // fractions, including the landsAt nested inside the block set.
  const QJsonObject row = parseObject(
      R"({"id":"6f9619ff-8b86-d011-b42d-00c04fc964ff","user_id":"u1","stake_cents":500,"month":3,"year":2026,)"
      R"("status":"active","created_at":"2026-03-01T00:00:00.123Z",)"
      R"("block_set":{"enabledBundleIds":[],"customDomains":["a.com"],"lockDelaySeconds":60,)"
      R"("pendingEdits":[{"kind":"allowDomain","value":"b.com","landsAt":"2026-03-02T00:00:00Z"}]}})");
  const auto s = FilterSubscription::fromBackendRow(row);
  ASSERT_TRUE(s);
  EXPECT_FALSE(s->commitmentId);
  EXPECT_EQ(s->stakeCents, 500);
  EXPECT_EQ(s->blockSet.pendingEdits.at(0).landsAt, *platform::Iso8601::parse(QStringLiteral("2026-03-02T00:00:00Z"), false));
  QJsonObject noStake = row;
  noStake.remove(QLatin1String("stake_cents"));
  EXPECT_FALSE(FilterSubscription::fromBackendRow(noStake));
  QJsonObject badStatus = row;
  // "paused" is not a known status, so the row is refused instead of being given a default status.
  badStatus.insert(QLatin1String("status"), QStringLiteral("paused"));
  EXPECT_FALSE(FilterSubscription::fromBackendRow(badStatus));
  // The local JSON form is separate from the backend row and must also restore an equal
  // subscription.
  EXPECT_EQ(FilterSubscription::fromJson(s->toJson()), s);
}

TEST_F(FilterRecordsTest, EnforcedListsSnapshot) {
  FilterBlockSet s;
  s.vpnFilterEnabled = false;
  const auto snap = FilterEnforcedLists::snapshot(s);
  EXPECT_TRUE(snap.blocked.empty());
  // Even a block set with nothing configured allows the first two always-allowed domains, while
  // its blocked list is empty.
  EXPECT_EQ(snap.allowed, (std::vector<QString>{alwaysAllowedDomains()[0], alwaysAllowedDomains()[1]}));
  EXPECT_EQ(snap.catalogVersion, FilterCatalog::current().version);
  EXPECT_TRUE(snap.pinnedV4.empty() && snap.pinnedV6.empty());

  // The pin lists may be missing and then read as empty. The catalog version may not, as the next
  // refusal shows.
  const auto noPins = FilterEnforcedLists::Snapshot::decode(R"({"blocked":[],"allowed":[],"catalogVersion":2})");
  ASSERT_TRUE(noPins);
  EXPECT_TRUE(noPins->pinnedV4.empty());
  EXPECT_FALSE(FilterEnforcedLists::Snapshot::decode(R"({"blocked":[],"allowed":[]})"));
  FilterEnforcedLists::Snapshot a;
  a.pinnedV4 = {QStringLiteral("10.0.0.0/8"), QStringLiteral("192.0.2.0/24")};
  FilterEnforcedLists::Snapshot b = a;
  // Order counts in the comparison: the same two networks swapped make a different snapshot. Code
  // that builds the lists must therefore keep a stable order.
  std::swap(b.pinnedV4[0], b.pinnedV4[1]);
  EXPECT_NE(a, b);
  EXPECT_EQ(FilterEnforcedLists::Snapshot::decode(a.encode()), a);
}

TEST_F(FilterRecordsTest, ListsResolvedOnceGiveTheSameSnapshotDumpAndVerdicts) {
  // The third argument lists trigger names. Blocking one of them, or a name beneath it, brings in
  // the whole bundle, as the cdn.clip.test row shows.
  FilterBlockBundle video = bundle(QStringLiteral("video"), {QStringLiteral("video.test"), QStringLiteral("1.2.3.4")},
                                   {QStringLiteral("clip.test")});
  video.pinnedIPv4 = {QStringLiteral("192.0.2.0/24")};
  video.pinnedIPv6 = {QStringLiteral("2001:db8::/32")};
  // The seed replaces the catalog for this test, so the expected names depend on these two bundles
  // alone. The lambda is called on the spot to build it.
  useSeed([&] {
    FilterCatalog c;
    c.version = 7;
    c.bundles = {video, bundle(QStringLiteral("news"), {QStringLiteral("news.test")})};
    return c;
  }());
  const auto set = [](std::vector<QString> custom, std::vector<QString> bundles, std::vector<QString> allowed,
                      bool vpn) {
    FilterBlockSet s;
    s.vpnFilterEnabled = vpn;
    s.customDomains = std::move(custom);
    s.enabledBundleIds = std::move(bundles);
    s.allowedDomains = std::move(allowed);
    return s;
  };
  struct Row {
    const char *name;
    FilterBlockSet set;
    std::vector<std::pair<QString, bool>> verdicts;  // host, blocked
  };
  const std::vector<Row> rows = {
      {"the default set", FilterBlockSet::defaultSet(), {{QStringLiteral("video.test"), false}}},
      {"names in every form",
       set({QStringLiteral("Ads.Example.COM."), QStringLiteral("www.www.t.test"), QStringLiteral("BÜCHER.test"),
            QStringLiteral(" 10.0.0.1 "), QStringLiteral(""), QStringLiteral("2001:DB8::1")},
           {}, {}, false),
       {{QStringLiteral("x.ads.example.com"), true},
        {QStringLiteral("t.test"), true},
        {QStringLiteral("xn--bcher-kva.test"), true},
        {QStringLiteral("10.0.0.1"), true},
        {QStringLiteral("example.com"), false}}},
      {"a trigger pulls in a pinned bundle",
       set({QStringLiteral("cdn.clip.test")}, {}, {}, true),
       {{QStringLiteral("a.video.test"), true}, {QStringLiteral("news.test"), false}}},
      {"names sharing their first eight characters, or shorter",
       set({QStringLiteral("abcdefgh.test"), QStringLiteral("abcdefg.test"), QStringLiteral("abcdefgh.test.x"),
            QStringLiteral("abcd.test"), QStringLiteral("abcdefghi.test"), QStringLiteral("abcdefga.test"),
            QStringLiteral("xn--bcher-kva.test"), QStringLiteral("b.test"), QStringLiteral("ab-.test"),
            QStringLiteral("10.0.0.10"), QStringLiteral("10.0.0.9"), QStringLiteral("2001:db8::1")},
           {}, {}, false),
       {{QStringLiteral("x.abcdefg.test"), true}, {QStringLiteral("abcdefgh"), false}}},
      {"an allowed name keeps the pins out",
       set({}, {QStringLiteral("video"), QStringLiteral("news")}, {QStringLiteral("video.test")}, false),
       {{QStringLiteral("news.test"), true}, {QStringLiteral("video.test"), false}}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const auto snap = FilterEnforcedLists::snapshot(row.set);
    const FilterNameSet blockedSet = row.set.blockedDomains();
    // The name set promises no order here, so its names are sorted before they are compared. This
    // also requires that the snapshot's own list is sorted.
    std::vector<QString> blocked(blockedSet.begin(), blockedSet.end());
    std::sort(blocked.begin(), blocked.end());
    EXPECT_EQ(snap.blocked, blocked);
    const FilterNameSet allowedSet = row.set.allowedDomainSet();
    std::vector<QString> allowed(allowedSet.begin(), allowedSet.end());
    std::sort(allowed.begin(), allowed.end());
    EXPECT_EQ(snap.allowed, allowed);
    const FilterTunneledIPs ips = row.set.tunneledIPs();
    std::vector<QString> v4;
    // Pinned networks are compared unsorted, so the snapshot has to keep the order in which
    // tunneledIPs() gives them.
    for (const FilterIPv4Net &n : ips.v4Nets) v4.push_back(n.cidrText());
    EXPECT_EQ(snap.pinnedV4, v4);
    // Building the dump from lists already resolved must equal resolving them again from the set.
    // Callers can then skip the second resolution without changing the result.
    EXPECT_EQ(FilterEnforcementDump::fromLists(row.set, snap.blocked, snap.allowed),
              FilterEnforcementDump::fromBlockSet(row.set));
    // Verdicts come from the block set itself, which ties the lists checked above to what is
    // blocked in practice.
    for (const auto &[host, blocks] : row.verdicts) EXPECT_EQ(row.set.blocks(host), blocks) << host.toStdString();
  }
}

TEST_F(FilterRecordsTest, AddressesHiddenInNamesStillReachTheTunnel) {
  // Names that normalize to an address only on the second pass, or after a
  // scheme, a path or upper case, are routed; names ending in a letter never are.
  FilterBlockSet s;
  s.vpnFilterEnabled = false;
  s.customDomains = {QStringLiteral("WWW.www.www.10.0.0.7"), QStringLiteral("http://10.0.0.8/x"),
                     QStringLiteral("10.0.0.9a"), QStringLiteral("www.www.[2001:db8::5]"), QStringLiteral("a.test"),
                     QStringLiteral("HTTP://[2001:DB8::6]/")};
  const FilterTunneledIPs ips = s.tunneledIPs();
  EXPECT_EQ(ips.v4, (std::vector<QString>{QStringLiteral("10.0.0.7"), QStringLiteral("10.0.0.8")}));
  // The blocked list normalizes twice; the tunnel's look takes the third "www.".
  const FilterNameSet blocked = s.blockedDomains();
  EXPECT_TRUE(blocked.contains(QStringLiteral("www.10.0.0.7")));
  EXPECT_TRUE(blocked.contains(QStringLiteral("10.0.0.8")));
}

TEST_F(FilterRecordsTest, ListsWrittenDirectlyGiveQtsBytes) {
  // The stores, the daemon's digests and its byte readers rely on the bytes
  // Qt's writer gives: every escape, UTF-8 and a lone surrogate included.
  const QString lone = QString(QChar(0xD800)) + QStringLiteral("x.test");
  const QString astral = QString::fromUtf8("\xF0\x9F\x98\x80.test");
  const std::vector<std::vector<QString>> rows = {
      {},
      {QStringLiteral("a.example"), QStringLiteral("b.example")},
      {QStringLiteral("")},
      {QStringLiteral("quo\"te.test"), QStringLiteral("back\\slash.test"), QStringLiteral("tab\t.test")},
      {QStringLiteral("nl\n\r\b\f.test"), QString(QChar(1)) + QStringLiteral("ctl"), QString(QChar(0x7f)) + QStringLiteral("del")},
      {QStringLiteral("bücher.test"), QStringLiteral("日本.test"), astral, lone, QStringLiteral("/slash</script>")},
  };
  // Qt's compact writer is the reference that the hand-written encoders must match byte for byte.
  const auto qtBytes = [](const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    const std::vector<QString> &names = rows[i];
    FilterBlockSet set;
    set.customDomains = names;
    set.allowedDomains = names;
    set.enabledBundleIds = names;
    // The fraction checks how doubles are written: 0.1, 1.1, 2.1 and so on.
    set.lockDelaySeconds = 0.1 + double(i);
    // Odd rows fill the optional fields and even rows leave them empty, so both key layouts are
    // compared. The value 1e21 is large enough to need care with exponents, and the quote in the
    // edit's value has to be escaped.
    if (i % 2) {
      set.pendingLockDelaySeconds = 1e21;
      set.lockDelayChangeAt = platform::Date::fromReferenceSeconds(123456.789);
      set.pendingEdits = {{FilterPendingEdit::Kind::unblockDomain, QStringLiteral("a\"b"), platform::Date::fromReferenceSeconds(5)}};
    }
    EXPECT_EQ(set.encode(), qtBytes(set.toJson()));
    FilterBlockSet swapped = set;
    swapped.customDomains = {QStringLiteral("z.test")};
    // Encoding with other custom domains must give what a changed copy would give, without copying
    // the set.
    EXPECT_EQ(set.encodeWithCustomDomains(swapped.customDomains), qtBytes(swapped.toJson()));
    FilterEnforcedLists::Snapshot snap;
    snap.blocked = names;
    snap.allowed = names;
    snap.pinnedV4 = names;
    // 2^40 does not fit in 32 bits. The cast comes before the shift because shifting a plain int
    // that far is undefined.
    snap.catalogVersion = qint64(1) << 40;
    EXPECT_EQ(snap.encode(), qtBytes(snap.toJson()));
    // Cut where the one large list goes, the same bytes around it.
    const auto around = [&names](const std::pair<QByteArray, QByteArray> &cut) {
      QByteArray list;
      filter_json::appendList(list, names);
      return cut.first + list + cut.second;
    };
    FilterBlockSet named = set;
    named.customDomains = names;
    EXPECT_EQ(around(set.encodeAroundCustomDomains()), named.encode());
    EXPECT_EQ(around(snap.encodeAroundBlocked()), snap.encode());
    FilterEnforcementDump dump = FilterEnforcementDump::fromBlockSet(set);
    dump.blockedDomains = names;
    dump.pendingEditCount = qint64(i);
    EXPECT_EQ(dump.encode(), qtBytes(dump.toJson()));
    // And each reads back as it was written.
    EXPECT_EQ(FilterEnforcedLists::Snapshot::decode(snap.encode()), snap);
  }
  // Starts empty and grows by one byte per pass, so lengths 0 to 69 are tried and with them each
  // remainder modulo 3, which decides the padding.
  QByteArray bytes;
  for (int n = 0; n < 70; ++n) {
    // The leading "x" shows that the call appends and leaves what the buffer already holds.
    QByteArray out("x");
    filter_json::appendBase64(out, bytes);
    EXPECT_EQ(out, "x" + bytes.toBase64()) << n;
    // Values step by 37 and wrap at 256: the third is 274, stored as 18. This mixes high and low
    // bytes.
    bytes += char(n * 37 + 200);
  }
  // In pieces: every way of cutting a few bytes in three, empty pieces too.
  for (qsizetype n = 0; n < 12; ++n)
    for (qsizetype a = 0; a <= n; ++a)
      for (qsizetype b = a; b <= n; ++b) {
        const QByteArray whole = bytes.left(n);
        QByteArray out("x");
        // Base64 works on groups of three bytes, and a group may span pieces. Cutting four bytes
        // as 1, 1 and 2 must carry the remainder across, with padding only at the very end. The
        // bounds a <= b <= n keep the slices valid.
        filter_json::appendBase64(out, {whole.first(a), whole.sliced(a, b - a), whole.sliced(b)});
        EXPECT_EQ(out, "x" + whole.toBase64()) << n << ' ' << a << ' ' << b;
      }
}

TEST_F(FilterRecordsTest, DumpListsTheMandatoryHostsWhateverTheLists) {
  FilterBlockSet s;
  // Allowing every mandatory host must not take one of them off the dump's list.
  s.allowedDomains = mandatoryBlockedHosts();
  // Allowing a domain is queued as an edit instead of taking effect at once, which is why the
  // count below is 1.
  s.allowDomain(QStringLiteral("x.com"), now());
  const auto dump = FilterEnforcementDump::fromBlockSet(s);
  std::vector<QString> sorted = mandatoryBlockedHosts();
  // The dump lists the hosts sorted, so the expected copy is sorted too.
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(dump.privateRelayHosts, sorted);
  EXPECT_EQ(dump.pendingEditCount, 1);
  EXPECT_EQ(FilterEnforcementDump::fromJson(dump.toJson()), dump);
  // Fixes the number of keys, so adding or dropping a field in the dump's JSON shows up here.
  EXPECT_EQ(dump.toJson().size(), 7);
}

}  // namespace
}  // namespace vantry::testing
