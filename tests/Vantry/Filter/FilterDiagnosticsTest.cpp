// The filter's diagnostics: the direct DNS probe over a real UDP socket, the
// report's sentences and sections, the doctor's triage and self-test, and the
// system DNS readout.
#include "Filter/FilterDoctor.h"
#include "Filter/FilterListSync.h"
#include "Filter/FilterRouteProbe.h"
#include "Filter/FilterSystemDNS.h"

#include "platform/core/Async.h"
#include "platform/system/SystemDNS.h"

#include <QNetworkDatagram>
#include <QRegularExpression>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <set>

namespace vantry::testing {
namespace {

using platform::Date;
using QueryKind = FilterRouteProbe::QueryResult::Kind;
using Severity = FilterDoctorFinding::Severity;
using DiagProbe = NetworkFilterController::ProbeResult;

// A fixed present, passed to the code under test as its now, so beacon ages and event times come
// out the same on every run.
const Date kDiagNow = Date::fromUnixSeconds(1772452800.0);

// The age counts back from kDiagNow, but upFor counts back from the beacon's own time.
// diagBeacon(30, 100, 5) was sent at now − 30 s by a provider started at now − 130 s. A negative
// upFor puts the start after the beacon.
FilterTunnelHeartbeat diagBeacon(double age, double upFor, qint64 packets) {
  FilterTunnelHeartbeat h;
  h.at = kDiagNow.addingTimeInterval(-age);
  h.upSince = h.at.addingTimeInterval(-upFor);
  h.totalPackets = packets;
  return h;
}

FilterDiagSnapshot diagSnapshot(qint64 packets, std::map<QString, qint64> counts, QString source = QStringLiteral("inline")) {
  FilterDiagSnapshot s;
  s.totalPackets = packets;
  s.counts = std::move(counts);
  s.configSource = std::move(source);
  s.upstreamResolver = QStringLiteral("9.9.9.9");
  s.loadedBlockedCount = 120;
  s.loadedAllowCount = 7;
  return s;
}

// Three zero-padded digits keep text order equal to number order, so a count of 40 runs from
// n000.test to n039.test.
std::vector<QString> diagNames(const QString &prefix, int n) {
  std::vector<QString> out;
  for (int i = 0; i < n; ++i) out.push_back(prefix + QStringLiteral("%1.test").arg(i, 3, 10, QChar(u'0')));
  return out;
}

TEST(FilterRouteProbeTables, QueryMessageBytes) {
  const QByteArray m = FilterRouteProbe::queryMessage(QStringLiteral("Mask.iCloud.com"));
  // The 12-byte DNS header: the fixed id 7a11, flags 0100 (recursion desired), one question, and
  // zero for the other three counts.
  EXPECT_EQ(m.left(12).toHex(), QByteArray("7a1101000001000000000000"));
  // After the header each label follows its length byte, and a zero byte ends the name before type
  // and class. The size 21 is passed because the literal holds zero bytes, and the literal is
  // split before "com" because the c would otherwise be read as another hex digit of \x03.
  EXPECT_EQ(m.mid(12), QByteArray("\x04Mask\x06iCloud\x03" "com\x00\x00\x01\x00\x01", 21)) << "case kept, A/IN";
  // Empty pieces add nothing; a long label is cut to 63 bytes.
  EXPECT_EQ(FilterRouteProbe::queryMessage(QStringLiteral("a..b.")), FilterRouteProbe::queryMessage(QStringLiteral("a.b")));
  // The length byte sits at offset 12 and the 63 kept bytes fill 13 to 75, so the next label has
  // to start at 13 + 63 = 76. DNS allows no label above 63 bytes.
  const QByteArray longOne = FilterRouteProbe::queryMessage(QString(70, u'x') + QStringLiteral(".io"));
  EXPECT_EQ(quint8(longOne.at(12)), 63);
  EXPECT_EQ(longOne.mid(13 + 63, 3), QByteArray("\x02io"));
}

// A reply needs at least four bytes, since the response code is the low four bits of the fourth:
// 0x83 gives 3 (NXDOMAIN), 0x80 gives 0, 0x82 gives 2. A code without a name here, such as 5, is
// shown as its number. The second NOERROR-style row carries the id 1234, so the id is not
// compared.
TEST(FilterRouteProbeTables, RepliesAndResponseCodes) {
  const struct {
    QByteArray reply;
    QueryKind kind;
    const char *text;
  } cases[] = {
      {QByteArray(), QueryKind::noAnswer, ""},
      {QByteArray("\x7a\x11\x81", 3), QueryKind::noAnswer, ""},
      {QByteArray("\x7a\x11\x81\x83", 4), QueryKind::answered, "NXDOMAIN (blocked, which is correct)"},
      {QByteArray("\x12\x34\x81\x80", 4), QueryKind::answered, "NOERROR (it answered — NOT blocked)"},
      {QByteArray("\x7a\x11\x81\x82\x00", 5), QueryKind::answered, "SERVFAIL"},
      {QByteArray("\x7a\x11\x81\x05", 4), QueryKind::answered, "5"},
  };
  for (const auto &c : cases) {
    // readReply works on bytes alone, so these cases need no socket. query is tested over a real
    // one below.
    const FilterRouteProbe::QueryResult r = FilterRouteProbe::readReply(c.reply);
    EXPECT_EQ(r.kind, c.kind) << c.reply.toHex().constData();
    EXPECT_EQ(r.text, QString::fromUtf8(c.text)) << c.reply.toHex().constData();
  }
}

// A resolver on loopback that answers each query with `reply` (nothing when empty).
struct DiagUdpResolver {
  // Bound to port 0, so the system picks a free port and tests can run side by side. Callers read
  // the chosen one through port().
  QUdpSocket socket;
  // Read afresh for each datagram, so a test can change it between lookups without building a new
  // resolver.
  QByteArray reply;
  QByteArray lastQuery;
  int queries = 0;
  DiagUdpResolver() {
    socket.bind(QHostAddress::LocalHost, 0);
    // The socket is also the context object, so the connection ends with it. The lambda keeps a
    // pointer to this struct, which must therefore stay where it was built.
    QObject::connect(&socket, &QUdpSocket::readyRead, &socket, [this] {
      // One readyRead can stand for several datagrams, so the slot drains the queue. Leaving one
      // unread would also hold back later signals.
      while (socket.hasPendingDatagrams()) {
        const QNetworkDatagram d = socket.receiveDatagram();
        lastQuery = d.data();
        // Counted before the reply is chosen, so a query that is met with silence still shows up
        // in the total.
        ++queries;
        if (!reply.isEmpty()) socket.writeDatagram(d.makeReply(reply));
      }
    });
  }
  quint16 port() const { return socket.localPort(); }
};

// waitFor spins the event loop of this same thread, which is what lets the resolver's slot run
// while the lookup is waiting. A plain blocking wait would leave the query unanswered.
TEST(FilterRouteProbeQuery, OverARealSocket) {
  DiagUdpResolver resolver;
  resolver.reply = QByteArray("\x00\x01\x81\x83", 4);  // another id: still read
  const auto answered = QCoro::waitFor(
      FilterRouteProbe::query(QStringLiteral("mask.icloud.com"), QStringLiteral("127.0.0.1"), resolver.port(), 10));
  EXPECT_EQ(answered, (FilterRouteProbe::QueryResult{QueryKind::answered, "NXDOMAIN (blocked, which is correct)"}));
  // What arrived on the wire is the same message the byte test checks, so the two tests together
  // cover building and sending.
  EXPECT_EQ(resolver.lastQuery, FilterRouteProbe::queryMessage(QStringLiteral("mask.icloud.com")));

  resolver.reply = QByteArray("\x7a\x11\x81", 3);
  EXPECT_EQ(QCoro::waitFor(FilterRouteProbe::query(QStringLiteral("a.test"), QStringLiteral("127.0.0.1"),
                                                   resolver.port(), 0.3))
                .kind,
            QueryKind::noAnswer)
      << "a short reply is no answer, and the time-out ends it";

  // An empty reply makes the resolver stay silent, so only the time-out can end this lookup.
  resolver.reply.clear();
  EXPECT_EQ(QCoro::waitFor(FilterRouteProbe::query(QStringLiteral("a.test"), QStringLiteral("127.0.0.1"),
                                                   resolver.port(), 0.2))
                .kind,
            QueryKind::noAnswer);
  // One datagram for each of the three lookups above: nothing is sent again, not even while a
  // lookup runs into its time-out.
  EXPECT_EQ(resolver.queries, 3);

  // An address that does not parse is a failure with a reason, not a missing answer. The two kinds
  // must stay apart because the report words them differently: "could not send" against "NO
  // reply".
  const auto bad = QCoro::waitFor(FilterRouteProbe::query(QStringLiteral("a.test"), QStringLiteral("not-an-address"), 53, 1));
  EXPECT_EQ(bad.kind, QueryKind::failed);
  EXPECT_TRUE(bad.text.contains(QStringLiteral("not-an-address")));
}

TEST(FilterRouteProbeTables, ReachabilityLines) {
  using R = FilterRouteProbe::QueryResult;
  const QString v4 = QStringLiteral("10.13.37.1");
  // The last argument says whether the provider's packet count rose during the probe, with nullopt
  // when the provider could not be asked. An answer of any code, even SERVFAIL, proves that
  // packets flow both ways.
  auto lines = FilterRouteProbe::ipv4Lines(v4, R{QueryKind::answered, "SERVFAIL"}, 12, true);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], QStringLiteral("DNS sent straight to the tunnel (10.13.37.1): ANSWERED in 12ms, rcode SERVFAIL."));
  EXPECT_TRUE(lines[1].startsWith(QStringLiteral("  → the IPv4 packet flow works.")));

  // When the send itself fails there is one line and no conclusion, since nothing was learnt about
  // the tunnel.
  lines = FilterRouteProbe::ipv4Lines(v4, R{QueryKind::failed, "Network unreachable"}, 0, std::nullopt);
  EXPECT_EQ(lines, std::vector<QString>{"DNS sent straight to the tunnel (10.13.37.1): could not send — Network unreachable."});

  // A default result means no answer. With a raised packet count the fault lies in replying, not
  // in routing, and the second line says so.
  lines = FilterRouteProbe::ipv4Lines(v4, R{}, 3001, true);
  EXPECT_TRUE(lines[0].endsWith(QStringLiteral("the packet ARRIVED (the provider's count went up) but no reply came back in 3001ms.")));
  EXPECT_EQ(lines[1], QStringLiteral("  → the tunnel is being handed traffic and is failing to answer it."));

  // nullopt and false both read as a count that did not move. Only nullopt adds that the figure
  // comes from the beacon, because the provider itself gave none.
  lines = FilterRouteProbe::ipv4Lines(v4, R{}, 3000, std::nullopt);
  EXPECT_TRUE(lines[0].endsWith(QStringLiteral(
      "NO reply in 3000ms, and the provider's packet count did not move (it did not answer, so this is from its beacon).")));
  lines = FilterRouteProbe::ipv4Lines(v4, R{}, 3000, false);
  EXPECT_TRUE(lines[0].endsWith(QStringLiteral("did not move.")));
  EXPECT_TRUE(lines[1].startsWith(QStringLiteral("  → not even a packet")));

  // The IPv6 probe gives a single sentence and takes no packet count, so it draws no conclusion of
  // its own.
  EXPECT_EQ(FilterRouteProbe::ipv6Line(QStringLiteral("fd00:13:37::1"), R{}, 3002),
            QStringLiteral("DNS sent straight to the tunnel IPv6 (fd00:13:37::1): NO reply in 3002ms."));

  // Off: one line, nothing sent.
  auto &controller = NetworkFilterController::shared();
  // The controller is one shared object for the whole process, so the state set here outlives the
  // call and has to be changed back below.
  controller.runState.set(FilterRunState::disabled);
  EXPECT_EQ(QCoro::waitFor(FilterRouteProbe::reachabilityLines(controller, std::nullopt)),
            std::vector<QString>{"skipped — the filter is off, so there is nothing to reach."});
  // Left at disabled, the shared controller would carry this test's state into later tests in the
  // same process.
  controller.runState.set(FilterRunState::notInstalled);
}

TEST(FilterRouteProbeTables, FreshNameProbe) {
  const QString name = FilterRouteProbe::probeName();
  // Eight hex digits make each name new. A name nobody has asked for cannot come out of a
  // resolver's cache, so the lookup has to travel, and the tunnel either sees it or does not.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^vty-probe-[0-9a-f]{8}\\.[a-z.]+example\\.com$")).match(name).hasMatch())
      << name.toStdString();
  EXPECT_NE(name, FilterRouteProbe::probeName());

  const QString head = QStringLiteral("System resolver asked for a brand-new name (") + name + QStringLiteral("): ");
  // Without a snapshot there are no events to search, so even a lookup that resolved proves
  // nothing about the path it took.
  EXPECT_EQ(FilterRouteProbe::freshNameLines(name, DiagProbe::resolved, 4, std::nullopt),
            std::vector<QString>{head + "the provider did not answer, so we cannot say whether it saw it — inconclusive."});

  FilterDiagSnapshot seen = diagSnapshot(5, {});
  // The event carries the name in capitals with a trailing dot, so the match has to ignore case
  // and the root dot. A plain comparison would report a tunnel that did see the name as one that
  // never did.
  seen.events.push_back(FilterDiagEvent::make(kDiagNow, name.toUpper() + u'.', FilterDiagEvent::Verdict::forwarded, {}));
  EXPECT_EQ(FilterRouteProbe::freshNameLines(name, DiagProbe::resolved, 4, seen),
            std::vector<QString>{head + "the tunnel SAW it (resolved in 4ms) — the device's DNS is going through the tunnel."});

  // None of these snapshots holds the event, so the first line is the same apart from the outcome.
  // The result then picks the explanation: an answer came from elsewhere, a block came from
  // elsewhere, or the query got lost.
  const struct {
    DiagProbe result;
    const char *outcome, *why;
  } unseen[] = {{DiagProbe::resolved, "resolved in 9ms", "got an answer from somewhere"},
                {DiagProbe::blocked, "NXDOMAIN in 9ms", "got NXDOMAIN without"},
                {DiagProbe::inconclusive, "no answer in 9ms", "timed out and never reached us"}};
  for (const auto &c : unseen) {
    const auto lines = FilterRouteProbe::freshNameLines(name, c.result, 9, diagSnapshot(5, {}));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], head + "the tunnel never saw it (" + c.outcome + ").");
    EXPECT_TRUE(lines[1].contains(QString::fromUtf8(c.why))) << c.why;
    // The verdict finds this case by reading the finished lines, so changing the wording of "the
    // tunnel never saw it" also changes what the verdict can detect.
    EXPECT_TRUE(FilterRouteProbe::mentionsTunnelNeverSaw(lines));
  }
}

TEST(FilterRouteProbeTables, VerdictSentences) {
  // Only the phrase matters to the verdict, so the text before the colon can be anything.
  const std::vector<QString> neverSaw{QStringLiteral("x: the tunnel never saw it (resolved in 3ms).")};
  // The rows follow the order in which the causes are ruled out: state, beacon, routing, snapshot,
  // then counters. An earlier cause hides a later one, as in "no beacon", where a snapshot with
  // packets is there and still does not decide.
  const struct {
    const char *what;
    FilterRunState state;
    // A beacon counts as gone at 30 s and as alive at 29.9 s. Uptime runs to the beacon, not to
    // now: start now − 130.6 and beacon now − 29.9 give 100.7, shown as 100s. A start after the
    // beacon shows 0s, not a negative time.
    std::optional<FilterTunnelHeartbeat> beacon;
    // A snapshot's packet count wins over the beacon's: with 9 and 7 the sentence says 9, and it
    // falls back to 7 only without a snapshot. Three forwarded queries without an answer are too
    // few to blame the upstream resolver; four are enough, and only three let the DEFAULT config
    // sentence through.
    std::optional<FilterDiagSnapshot> snapshot;
    std::vector<QString> reach;
    const char *starts;
  } cases[] = {
      {"off", FilterRunState::connecting, std::nullopt, std::nullopt, {}, "The filter is not running (state: Turning on…)."},
      {"no beacon", FilterRunState::on, std::nullopt, diagSnapshot(5, {}), {}, "The tunnel says it is on, but the provider has never"},
      {"beacon 30 s old", FilterRunState::on, diagBeacon(30, 100, 5), std::nullopt, {}, "The provider is GONE: its last beacon was 30s ago"},
      {"beacon 29.9 s old, deaf", FilterRunState::on, diagBeacon(29.9, 100.7, 0), std::nullopt, {}, "The provider is alive but DEAF: up 100s"},
      {"up since after at", FilterRunState::on, diagBeacon(1, -50, 0), std::nullopt, {}, "The provider is alive but DEAF: up 0s"},
      {"never saw", FilterRunState::on, diagBeacon(1, 100, 5), diagSnapshot(5, {}), neverSaw, "The tunnel can answer when spoken to"},
      {"no snapshot", FilterRunState::on, diagBeacon(1, 100, 7), std::nullopt, {}, "Traffic IS reaching the tunnel (7 packets)"},
      {"nothing parsed", FilterRunState::on, diagBeacon(1, 100, 7), diagSnapshot(9, {{"answered", 3}}), {}, "Packets are arriving (9)"},
      {"blocked only parses", FilterRunState::on, diagBeacon(1, 100, 7), diagSnapshot(9, {{"blocked", 5}}), {}, "The tunnel looks healthy: 9 packets, 5 blocked, 0 answered, enforcing 120 blocked domains from inline."},
      {"forwarded 3, none answered", FilterRunState::on, diagBeacon(1, 100, 7), diagSnapshot(9, {{"forwarded", 3}}, "default"), {}, "The tunnel is filtering, but it is enforcing the DEFAULT config"},
      {"forwarded 4, none answered", FilterRunState::on, diagBeacon(1, 100, 7), diagSnapshot(9, {{"forwarded", 4}}), {}, "DNS is reaching the tunnel and being forwarded, but ZERO answers are coming back from 9.9.9.9 —"},
  };
  // Only the start is compared, so the advice after it can be reworded freely. The whole sentence
  // is built again for the failure message.
  for (const auto &c : cases)
    EXPECT_TRUE(FilterRouteProbe::verdictSentence(c.state, c.snapshot, c.beacon, c.reach, kDiagNow).startsWith(QString::fromUtf8(c.starts)))
        << c.what << ": " << FilterRouteProbe::verdictSentence(c.state, c.snapshot, c.beacon, c.reach, kDiagNow).toStdString();
}

TEST(FilterRouteProbeTables, ProviderRestarts) {
  const QString up = QStringLiteral(" startTunnel — provider process up");
  // Builds log lines the way the provider writes a start. Lines without this text are not counted
  // as starts, which matters for the KILLED line below.
  auto starts = [&](std::initializer_list<const char *> times) {
    std::vector<QString> out;
    for (const char *t : times) out.push_back(QString::fromLatin1(t) + up);
    return out;
  };
  // A single start is no restart and leaves no gap to measure, so there is nothing to report.
  EXPECT_FALSE(providerRestartLines(starts({"10:00:00"})));
  // The log carries no date, so across midnight the gap comes out negative (60 − 86340 s). It is
  // dropped rather than wrapped, and with no gap left only the count remains.
  EXPECT_EQ(*providerRestartLines(starts({"23:59:00", "00:01:00"})),
            std::vector<QString>{"2 provider starts in the log window"});
  // The gaps are 120 and 480 s. With an even number of gaps the typical one is the upper of the
  // middle two, here 480. At that pace the restart warning stays away even though the shortest gap
  // is 120 s.
  EXPECT_EQ(*providerRestartLines(starts({"10:00:00", "10:02:00", "10:10:00"})),
            (std::vector<QString>{"3 provider starts in the log window",
                                  "gaps between starts: 120s shortest · 480s typical · 480s longest"}));
  // Gaps of 60 and 60 s bring the restart warning. The KILLED line adds a sentence of its own but
  // does not raise the number of starts, or there would be a zero gap between 10:02:00 and itself.
  std::vector<QString> restarting = starts({"10:00:00", "10:01:00", "10:02:00"});
  restarting.push_back(QStringLiteral("10:02:00 previous process was KILLED"));
  const auto lines = *providerRestartLines(restarting);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], QStringLiteral("gaps between starts: 60s shortest · 60s typical · 60s longest"));
  EXPECT_TRUE(lines[2].startsWith(QStringLiteral("→ the extension is being restarted every couple of minutes.")));
  EXPECT_EQ(lines[3], QStringLiteral("1 of those starts found the previous process had been killed rather than stopped"));

  // Hours, minutes and seconds are added up and fractions dropped: 10:02:03.456 is 36000 + 120 + 3
  // = 36123. Ranges are not checked, so 00:99:00 gives 99 × 60 = 5940, and single digits are
  // accepted. Fewer than three fields or a field that is no number gives nullopt.
  const struct {
    const char *line;
    std::optional<int> seconds;
  } times[] = {{"10:02:03.456 x", 36123}, {"00:99:00", 5940}, {"1:2:3", 3723}, {"10:02", std::nullopt},
               {"ab:02:03", std::nullopt}, {"", std::nullopt}};
  for (const auto &t : times) EXPECT_EQ(logLineSecondsOfDay(QString::fromLatin1(t.line)), t.seconds) << t.line;

  // Repeats are dropped within a list as well as across the two, and the first appearance fixes
  // the position.
  EXPECT_EQ(mergeLogLines({"a", "b", "a"}, {"c", "b", "d"}), (std::vector<QString>{"a", "b", "c", "d"}));
}

TEST(FilterListSyncSection, Lines) {
  FilterBlockSet saved;
  saved.adultFilterEnabled = false;
  saved.vpnFilterEnabled = false;
  saved.customDomains = {QStringLiteral("b.test"), QStringLiteral("a.test")};
  // The expected lists are taken from the block set itself, so the test holds no copy of the names
  // it may add on its own.
  const FilterNameSet savedBlocked = saved.blockedDomains();
  const FilterNameSet savedAllowed = saved.allowedDomainSet();

  // With the filter off the section stops after three lines, even with a snapshot in hand:
  // comparing with a tunnel that is meant to be off would say nothing.
  EXPECT_EQ(listSyncDiagnosticsSection(saved, diagSnapshot(1, {}), false).back(), QStringLiteral("in_sync: n/a (filter is off)"));
  EXPECT_EQ(listSyncDiagnosticsSection(saved, diagSnapshot(1, {}), false).size(), 3u);
  const auto silent = listSyncDiagnosticsSection(saved, std::nullopt, true);
  ASSERT_EQ(silent.size(), 4u);
  EXPECT_EQ(silent[3], QStringLiteral("tunnel_reply: none — the filter is on but the provider has not answered"));

  FilterDiagSnapshot noLists = diagSnapshot(1, {}, QStringLiteral("default"));
  noLists.catalogVersion = 7;
  // nullopt is a third answer beside true and false. Lists that were not reported are unknown, and
  // calling them out of sync would raise a false alarm.
  EXPECT_EQ(enforcedListsMatch(saved, noLists), std::nullopt);
  const auto missing = listSyncDiagnosticsSection(saved, noLists, true);
  EXPECT_EQ(missing[2], QStringLiteral("in_sync: unknown (lists missing from reply)"));
  EXPECT_TRUE(missing[5].endsWith(QStringLiteral(" · tunnel v7")));
  EXPECT_EQ(missing[6], QStringLiteral("lists_from: —"));
  EXPECT_TRUE(missing[7].startsWith(QStringLiteral("note: the running daemon did not report")));
  // The note at index 7 pushes what follows down by one: the adult line is at 8 here and at 7 in
  // the in-sync section below. A new line in the section moves these indexes too.
  EXPECT_EQ(missing[8], QStringLiteral("adult saved/live: false/—"));
  EXPECT_TRUE(missing[10].endsWith(QStringLiteral(" · live blocked: —")));
  EXPECT_TRUE(missing[12].startsWith(QStringLiteral("note: config_source=default")));
  // Without live lists the differences cannot be worked out, so one line per list names what is
  // missing instead.
  EXPECT_EQ(missing[13], QStringLiteral("live blocked list: missing from provider reply (need getEnforcedState)"));
  EXPECT_EQ(missing[14], QStringLiteral("live allowed list: missing from provider reply (need getEnforcedState)"));

  // The same names, one repeated: in sync, counted once.
  FilterDiagSnapshot same = diagSnapshot(1, {});
  same.enforcedBlockedDomains = std::vector<QString>(savedBlocked.begin(), savedBlocked.end());
  // A repeated name makes the live list one longer than the saved set. Comparing sizes or sorted
  // lists would then fail, so the match has to work on distinct names.
  same.enforcedBlockedDomains->push_back(*savedBlocked.begin());
  same.enforcedAllowedDomains = std::vector<QString>(savedAllowed.begin(), savedAllowed.end());
  same.enforcedFromSnapshot = true;
  // The live adult switch differs from the saved one, yet the section stays in sync: the match
  // compares the names, and the switch is only shown.
  same.enforcedAdultFilter = true;
  EXPECT_EQ(enforcedListsMatch(saved, same), true);
  const auto inSync = listSyncDiagnosticsSection(saved, same, true);
  EXPECT_EQ(inSync[2], QStringLiteral("in_sync: true"));
  EXPECT_EQ(inSync[6], QStringLiteral("lists_from: app snapshot"));
  EXPECT_EQ(inSync[7], QStringLiteral("adult saved/live: false/on"));
  // Both places take the size of the set, so the live count has to leave out the repeated name.
  EXPECT_EQ(inSync[9], QStringLiteral("saved blocked: %1 · live blocked: %1").arg(savedBlocked.size()));
  // The four difference lines are printed even when empty, and they come last, so the checks can
  // count from the end whatever notes come before.
  EXPECT_EQ(std::vector<QString>(inSync.end() - 4, inSync.end()),
            (std::vector<QString>{"only in saved blocked (app has, tunnel does not): (none)",
                                  "only in live blocked (tunnel has, app does not): (none)",
                                  "only in saved allowed: (none)", "only in live allowed: (none)"}));

  FilterDiagSnapshot behind = same;
  // Every copy of the name (the repeated one above may be this one).
  std::erase(*behind.enforcedBlockedDomains, QStringLiteral("a.test"));
  // One name is missing and another is extra, each in a different list, so the two directions of
  // the comparison are tested apart.
  behind.enforcedAllowedDomains->push_back(QStringLiteral("extra.test"));
  EXPECT_EQ(enforcedListsMatch(saved, behind), false);
  const auto lagging = listSyncDiagnosticsSection(saved, behind, true);
  EXPECT_EQ(lagging[2], QStringLiteral("in_sync: false"));
  EXPECT_EQ(lagging[lagging.size() - 4], QStringLiteral("only in saved blocked (app has, tunnel does not) (1): a.test"));
  EXPECT_EQ(lagging.back(), QStringLiteral("only in live allowed (1): extra.test"));

  std::vector<QString> excerpt;
  // Forty names is the most that are written out. With 41 the excerpt still ends at n039.test, and
  // the rest becomes "+1 more".
  appendListExcerpt(excerpt, QStringLiteral("forty"), diagNames(QStringLiteral("n"), 40));
  appendListExcerpt(excerpt, QStringLiteral("forty-one"), diagNames(QStringLiteral("n"), 41));
  EXPECT_TRUE(excerpt[0].startsWith(QStringLiteral("forty (40): n000.test, n001.test")));
  EXPECT_TRUE(excerpt[0].endsWith(QStringLiteral("n039.test")));
  EXPECT_TRUE(excerpt[1].endsWith(QStringLiteral("n039.test … +1 more")));
}

TEST(FilterSystemDNSReadout, Sentences) {
  const QString v4 = QStringLiteral("10.13.37.1"), v6 = QStringLiteral("fd00:13:37::1");
  const struct {
    const char *what;
    std::vector<QString> servers;
    bool on;
    // One entry for each line expected, so the number of entries also fixes the length of the
    // readout.
    std::vector<const char *> starts;
  } cases[] = {
      {"off, none", {}, false, {"servers the OS hands this app: (none)", "  → the filter is off"}},
      {"v4 only", {v4}, true, {"servers the OS hands this app: 10.13.37.1", "  → our in-tunnel resolver (IPv4 10.13.37.1) IS the system's DNS server", "  → IPv6 resolver is missing"}},
      {"v6 only", {v6}, true, {"servers the OS hands this app: fd00:13:37::1", "  → our in-tunnel resolver (IPv6 fd00:13:37::1) IS"}},
      {"both", {v6, v4}, true, {"servers the OS hands this app: fd00:13:37::1, 10.13.37.1", "  → our in-tunnel resolver (IPv4 10.13.37.1 and IPv6 fd00:13:37::1) IS"}},
      {"others", {QStringLiteral("192.168.1.1"), QStringLiteral("010.13.37.1")}, true, {"servers the OS hands this app: 192.168.1.1, 010.13.37.1", "  → our in-tunnel resolver (10.13.37.1) is NOT in that list", "  → check `resolvectl status`"}},
      {"none", {}, true, {"servers the OS hands this app: (none)", "  → the resolver configuration names NO servers at all", "  → check `resolvectl status`"}},
  };
  for (const auto &c : cases) {
    const std::vector<QString> lines = systemDNSReadout(c.servers, v4, c.on);
    // Has to stop the test on a mismatch, because the loop below indexes the expected starts by
    // the number of lines.
    ASSERT_EQ(lines.size(), c.starts.size()) << c.what;
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_TRUE(lines[i].startsWith(QString::fromUtf8(c.starts[i]))) << c.what << i;
  }

  EXPECT_EQ(platform::SystemDNS::resolvConfServers("# comment\nnameserver 10.13.37.1\n  nameserver\tfe80::1%eth0 \n"
                                                   "nameserver 0.0.0.0\nnameserver ::\nsearch lan\nnameserver 10.13.37.1\n"),
            (std::vector<QString>{"10.13.37.1", "fe80::1", "10.13.37.1"}));
  EXPECT_TRUE(platform::SystemDNS::onlyResolvedStub({"127.0.0.53"}));
  EXPECT_FALSE(platform::SystemDNS::onlyResolvedStub({"127.0.0.53", "10.13.37.1"}));
  EXPECT_FALSE(platform::SystemDNS::onlyResolvedStub({}));
}

TEST(FilterDoctorTriage, Findings) {
  using F = std::vector<std::pair<Severity, const char *>>;
  // Builds the state of a running filter. nullopt stands for a provider that has not replied yet.
  auto on = [](std::optional<FilterDiagSnapshot> s) {
    FilterDoctorState st;
    st.runState = FilterRunState::on;
    st.snapshot = std::move(s);
    return st;
  };
  FilterDoctorState off;
  off.runState = FilterRunState::disabled;
  // The snapshot has zero packets on purpose: while the filter is off, that must not bring up "No
  // packets reach the tunnel".
  off.snapshot = diagSnapshot(0, {});
  FilterDoctorState offWithError = off;
  offWithError.lastError = QStringLiteral("boom");
  FilterDoctorState waiting = on(std::nullopt);
  // Exactly 30 s old, the age at which the verdict sentence also gives a beacon up.
  waiting.liveness = diagBeacon(30, 10, 4);
  FilterDoctorState silent = waiting;
  silent.providerUnreachable = true;
  // A fresh beacon with no packets, from a provider that seems to start after it. This one counts
  // as deaf rather than stopped, and its uptime has to show as 0s.
  silent.liveness = diagBeacon(1, -5, 0);

  const struct {
    const char *what;
    FilterDoctorState state;
    // The full list in order, so an extra finding fails too. The limits lie between neighbouring
    // rows: 3 and 4 forwarded with no answer, 5 and 6 queries all blocked, and no-replies equal to
    // the answers (3 and 3) against one more (4). Between the limits a list may be empty, with
    // neither a fault nor "healthy".
    F expected;
  } cases[] = {
      {"off", off, {{Severity::warn, "Filter is not running"}}},
      {"off, error", offWithError, {{Severity::warn, "Filter is not running"}, {Severity::bad, "Controller error"}}},
      {"waiting, stale beacon", waiting, {{Severity::bad, "Provider is not responding"}, {Severity::warn, "The provider stopped beating"}}},
      {"silent, deaf beacon", silent, {{Severity::bad, "Provider is not responding"}, {Severity::bad, "No traffic is reaching the filter"}}},
      {"no packets, default", on(diagSnapshot(0, {}, "default")), {{Severity::bad, "No packets reach the tunnel"}}},
      {"forwarded 3", on(diagSnapshot(9, {{"forwarded", 3}})), {}},
      {"forwarded 4, default", on(diagSnapshot(9, {{"forwarded", 4}, {"blocked", 9}}, "default")),
       {{Severity::bad, "Upstream resolver is unreachable"}, {Severity::warn, "Provider is enforcing the DEFAULT config"}}},
      {"5 all blocked", on(diagSnapshot(5, {{"blocked", 5}})), {}},
      {"6 all blocked", on(diagSnapshot(6, {{"blocked", 6}})), {{Severity::warn, "Every DNS query matches the block set"}}},
      {"answered 3 noReply 3", on(diagSnapshot(9, {{"answered", 3}, {"noReply", 3}, {"forwarded", 6}})), {{Severity::ok, "Filter looks healthy"}}},
      {"answered 3 noReply 4", on(diagSnapshot(9, {{"answered", 3}, {"noReply", 4}, {"forwarded", 7}})),
       {{Severity::warn, "Most upstream replies are failing"}, {Severity::info, "Some lookups ARE succeeding"}}},
      {"nothing parses", on(diagSnapshot(9, {{"answered", 1}})),
       {{Severity::warn, "Packets arrive but none are DNS queries"}, {Severity::info, "Some lookups ARE succeeding"}}},
  };
  for (const auto &c : cases) {
    const auto findings = doctorFindings(c.state, kDiagNow);
    // Stops the test before the loop could read past the end of the expected list.
    ASSERT_EQ(findings.size(), c.expected.size()) << c.what;
    for (size_t i = 0; i < findings.size(); ++i) {
      EXPECT_EQ(findings[i].severity, c.expected[i].first) << c.what;
      EXPECT_EQ(findings[i].title, QString::fromUtf8(c.expected[i].second)) << c.what;
    }
  }
  // The first 57 characters are this sentence exactly, ending at "packets". The text after it is
  // free to change.
  EXPECT_EQ(doctorFindings(silent, kDiagNow)[1].detail.left(57),
            QStringLiteral("The provider has been up 0s and has been handed 0 packets"));
  // The beacon gives no callback count, so a dash stands in its place. A zero would claim
  // something the provider did not say.
  EXPECT_TRUE(doctorFindings(silent, kDiagNow)[1].detail.contains(QStringLiteral("(— callback(s))")));
  // The waiting and the silent state share a title, and only the detail tells them apart. Until
  // the provider is marked unreachable, the page speaks of waiting.
  EXPECT_EQ(doctorFindings(waiting, kDiagNow)[0].detail, QStringLiteral("Waiting for the first diagnostics reply…"));
  EXPECT_EQ(doctorFindings(off, kDiagNow)[0].detail,
            QStringLiteral("Run state is “Off”. Nothing is being filtered or blocked by the tunnel right now."));
  EXPECT_EQ(severityName(Severity::warn), QStringLiteral("warn"));
}

TEST(FilterDoctorSelfTest, NamesExpectationsAndLookups) {
  FilterBlockSet none;
  none.adultFilterEnabled = false;
  none.vpnFilterEnabled = false;
  // Even with both filters off and no custom names there has to be something to look up, and none
  // of it may be blocked, or the self-test would show failures on a plain setup.
  const std::vector<QString> plain = selfTestDomains(none);
  ASSERT_FALSE(plain.empty());
  for (const QString &d : plain) EXPECT_EQ(dnsProbeExpectation(d, none), QStringLiteral("resolve (not blocked)")) << d.toStdString();

  FilterBlockSet lists = none;
  lists.customDomains = {QStringLiteral("zz.test"), QStringLiteral("bad.test")};
  // A name below the blocked bad.test. The exception must win over the block on its parent.
  lists.allowedDomains = {QStringLiteral("ok.bad.test")};
  const std::vector<QString> names = selfTestDomains(lists);
  EXPECT_EQ(names.back(), *std::min_element(lists.blockedDomains().begin(), lists.blockedDomains().end()));
  // A name that is both a standard one and a blocked one must not be probed twice.
  EXPECT_EQ(std::set<QString>(names.begin(), names.end()).size(), names.size()) << "each name once";
  EXPECT_EQ(dnsProbeExpectation(QStringLiteral("https://WWW.Bad.Test/path"), lists), QStringLiteral("NXDOMAIN (in block list)"));
  EXPECT_EQ(dnsProbeExpectation(QStringLiteral("ok.bad.test"), lists), QStringLiteral("resolve (allowed overrides block)"));
  EXPECT_EQ(dnsProbeExpectation(QStringLiteral("fine.test"), lists), QStringLiteral("resolve (not blocked)"));

  using Kind = FilterDNSProbe::Outcome::Kind;
  // Resolved and error carry text of their own. The other kinds have fixed wording and need none.
  const struct {
    FilterDNSProbe::Outcome outcome;
    const char *text;
  } texts[] = {{{Kind::resolved, "1.2.3.4"}, "resolved → 1.2.3.4"}, {{Kind::error, "boom"}, "boom"}, {{Kind::running, {}}, "…"},
               {{Kind::nxdomain, {}}, "NXDOMAIN (blocked)"}, {{Kind::timeout, {}}, "TIMED OUT — no DNS answer"}};
  for (const auto &t : texts) EXPECT_EQ(t.outcome.displayText(), QString::fromUtf8(t.text));

  // The probe's time-out only guards against a hang here: a slow machine still resolves.
  const FilterTimedProbe local = QCoro::waitFor(probeDomain(QStringLiteral("localhost"), 60));
  EXPECT_EQ(local.domain, QStringLiteral("localhost"));
  // localhost is answered on the machine itself, so the test needs no network. The IPv4 address is
  // the one shown.
  EXPECT_EQ(local.outcome, (FilterDNSProbe::Outcome{Kind::resolved, "127.0.0.1"}));
  EXPECT_LT(local.ms, 60000);
}

}  // namespace
}  // namespace vantry::testing
