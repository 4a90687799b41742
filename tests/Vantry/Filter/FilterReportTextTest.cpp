// The diagnostics report and the inspector's full report, built from fixed
// sources: sections, their conditions and caps.
#include "Filter/FilterDiagnosticsReport.h"
#include "Filter/FilterFullReport.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace vantry::testing {
namespace {

using platform::Date;
// Exactly noon UTC. The ages in these tests are counted back from this instant, not from the
// system clock, so "29s ago" comes out the same on each run.
const Date kReportNow = Date::fromUnixSeconds(1772452800.0);

// Holds only what the tests share. Run state, beacon and provider log are left at their defaults,
// and a test sets the ones its section depends on.
FilterDiagnosticsSources reportSources() {
  FilterDiagnosticsSources s;
  s.now = kReportNow;
  s.buildNumber = QStringLiteral("812");
  s.commit = QStringLiteral("abc123def");
  s.branch = QStringLiteral("main");
  s.saved.adultFilterEnabled = false;
  s.saved.vpnFilterEnabled = false;
  s.providerIdentifier = QStringLiteral("sievegate.service");
  s.deviceId = QStringLiteral("0A1B2C3D-0000-4000-8000-000000000001");
  return s;
}

QStringList reportLines(const FilterDiagnosticsSources &s, const std::optional<FilterDiagSnapshot> &snapshot = std::nullopt,
                        const std::vector<QString> &reach = {}, const std::vector<QString> &trailer = {}) {
  // The split keeps empty lines, which sectionOf needs to find where a section ends.
  return buildDiagnosticsReport(s, snapshot, {}, reach, trailer).split(u'\n');
}

// The body lines under a heading that starts with `heading`, up to the section's empty line.
QStringList sectionOf(const QStringList &lines, const QString &heading) {
  QStringList body;
  // The first line with the prefix wins, so a short prefix such as "LISTS" must not also begin an
  // earlier line. With no match, i stops at the size, the second loop never runs and the body is
  // empty; a caller that indexes into the result therefore relies on the section being there.
  qsizetype i = 0;
  while (i < lines.size() && !lines[i].startsWith(heading)) ++i;
  for (++i; i < lines.size() && !lines[i].isEmpty(); ++i) body << lines[i];
  return body;
}

// The failure streak, the enforced lists and the events are left unset, so the reports must word
// their absence. The counts are given out of name order, while the diagnostics report is expected
// to list answered, blocked, forwarded.
FilterDiagSnapshot reportSnapshot() {
  FilterDiagSnapshot p;
  p.totalPackets = 12;
  p.counts = {{QStringLiteral("forwarded"), 9}, {QStringLiteral("answered"), 7}, {QStringLiteral("blocked"), 2}};
  p.configSource = QStringLiteral("inline");
  p.upstreamResolver = QStringLiteral("9.9.9.9");
  return p;
}

TEST(FilterDiagnosticsReportText, FilterOffWithoutProvider) {
  FilterDiagnosticsSources s = reportSources();
  s.runState = FilterRunState::disabled;
  const QStringList lines = reportLines(s, std::nullopt, {QStringLiteral("skipped — the filter is off, so there is nothing to reach.")});
  EXPECT_EQ(lines[0], QStringLiteral("— Vantry filter diagnostics —"));
  // Only the end of the line is compared, which leaves the formatted time in front of it out of
  // the test.
  EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" · build 812 (abc123def, main) · macos")));
  EXPECT_TRUE(sectionOf(lines, "VERDICT")[0].startsWith(QStringLiteral("  The filter is not running (state: Off).")));
  // The reach line was passed in without indentation; the report adds the two spaces. Comparing
  // the whole list also proves that nothing else stands in the section.
  EXPECT_EQ(sectionOf(lines, "REACHABILITY"), QStringList{"  skipped — the filter is off, so there is nothing to reach."});
  EXPECT_TRUE(sectionOf(lines, "SYSTEM DNS")[1].startsWith(QStringLiteral("    → the filter is off")));
  EXPECT_EQ(sectionOf(lines, "PROVIDER — live IPC"), QStringList{"  NO REPLY — the filter is off, so there is no provider process"});
  // These two sections must be left out altogether, heading included. QStringList::contains
  // compares whole lines, so the full heading text is needed here.
  EXPECT_FALSE(lines.contains(QStringLiteral("RECENT TRAFFIC — last 30 packets the tunnel saw")));
  EXPECT_FALSE(lines.contains(QStringLiteral("DNS SELF-TEST")));
  // The section's own title is not indented; its other lines are.
  const QStringList lists = sectionOf(lines, "LISTS");
  EXPECT_EQ(lists[0], QStringLiteral("— Catching up / list sync —"));
  EXPECT_EQ(lists[1], QStringLiteral("  protecting: false"));
  EXPECT_EQ(sectionOf(lines, "TUNNEL")[0], QStringLiteral("  run state: disabled (Off)"));
  // Only the first 13 characters of the device id are shown. The keyring copy was never set in the
  // sources, hence MISSING.
  EXPECT_EQ(sectionOf(lines, "TUNNEL")[3], QStringLiteral("  device id: 0A1B2C3D-0000 · keyring copy: MISSING"));
  EXPECT_EQ(sectionOf(lines, "BEACON")[0], QStringLiteral("  NONE — the provider has not run since this build was installed"));
  EXPECT_EQ(sectionOf(lines, "COMPUTER UPDATE"), QStringList{"  No update reconciliation recorded."});
  EXPECT_EQ(sectionOf(lines, "CONFIG")[4], QStringLiteral("  IP pins: off (no pinned bundle is blocked)"));
  // With no trailer the provider log closes the report, so its placeholder for an empty log is the
  // last line.
  EXPECT_EQ(lines.back(), QStringLiteral("  (empty — the provider has not written a line since this build was installed)"));
}

TEST(FilterDiagnosticsReportText, BeaconLines) {
  // The age is counted back from the report time and the up time back from the beat. Deafness
  // therefore runs up to the last beat: age 29.9 with up 100 gives "deaf for: 100s", not 129s.
  auto beacon = [](double age, double up, qint64 packets, std::optional<qint64> reads, std::optional<qint64> empty) {
    FilterTunnelHeartbeat b;
    b.at = kReportNow.addingTimeInterval(-age);
    b.upSince = b.at.addingTimeInterval(-up);
    b.totalPackets = packets;
    b.readCallbacks = reads;
    b.readEmptyCallbacks = empty;
    return b;
  };
  // The fragments are matched in order, one for each body line. The first two cases sit on either
  // side of the 30 s limit: 29.9 is cut down to 29 and still fresh, 30 is already stale. An unset
  // read count drops the reads line, while a count of 0 prints it with a warning below.
  const struct {
    const char *what;
    FilterTunnelHeartbeat beacon;
    std::vector<const char *> lines;  // after "  " (times left out)
  } cases[] = {
      {"29.9 s fresh, no reads", beacon(29.9, 100, 0, std::nullopt, std::nullopt),
       {"last beat: 29s ago (fresh — the provider is running)", "packets reaching the tunnel: 0  ← NOTHING is reaching it", " · deaf for: 100s", "recording armed in the provider: no"}},
      {"30 s stale, never called back", beacon(30, 100, 0, 0, std::nullopt),
       {"last beat: 30s ago (STALE — the provider is gone)", "packets reaching the tunnel: 0  ← NOTHING", " · deaf for: 100s", "recording armed", "reads delivered to us: 0 callback(s)", "  → the packet flow has NEVER called back"}},
      {"wedged", beacon(1, 100, 0, 5, 5),
       {"last beat: 1s ago", "packets", " · deaf for: 100s", "recording", "reads delivered to us: 5 callback(s), 5 of them empty", "  → the flow calls back but hands over nothing"}},
      {"packets: never deaf", beacon(1, 100, 4, 5, std::nullopt),
       {"last beat", "packets reaching the tunnel: 4", " · deaf for: 0s", "recording", "reads delivered to us: 5 callback(s)"}},
  };
  for (const auto &c : cases) {
    FilterDiagnosticsSources s = reportSources();
    s.beacon = c.beacon;
    const QStringList body = sectionOf(reportLines(s), "BEACON");
    // Stops before the loop could index past the body, and also catches an extra line that no
    // fragment would notice.
    ASSERT_EQ(size_t(body.size()), c.lines.size()) << c.what;
    for (size_t i = 0; i < c.lines.size(); ++i)
      EXPECT_TRUE(body[qsizetype(i)].contains(QString::fromUtf8(c.lines[i]))) << c.what << ": " << body[qsizetype(i)].toStdString();
  }
}

TEST(FilterDiagnosticsReportText, ProviderLogAndTraffic) {
  FilterDiagnosticsSources s = reportSources();
  s.runState = FilterRunState::on;
  for (int i = 0; i < 220; ++i) s.appGroupProviderLog.push_back(QStringLiteral("10:00:%1 line %2").arg(i % 60, 2, 10, QChar(u'0')).arg(i));
  FilterDiagSnapshot p = reportSnapshot();
  p.providerLog = std::vector<QString>{s.appGroupProviderLog[5]};  // shown once, where the app group has it
  // Five events more than the section shows: n0 to n4 fall away and n5 to n34 remain, oldest
  // first.
  for (int i = 0; i < 35; ++i)
    p.events.push_back(FilterDiagEvent::make(kReportNow, QStringLiteral("n%1.test").arg(i), FilterDiagEvent::Verdict::answered, "A"));
  QStringList lines = reportLines(s, p);
  EXPECT_EQ(sectionOf(lines, "PROVIDER — live IPC")[1], QStringLiteral("  verdicts: answered 7, blocked 2, forwarded 9"));
  EXPECT_EQ(sectionOf(lines, "PROVIDER — live IPC")[3], QStringLiteral("  upstream resolver: 9.9.9.9 · failure streak: —"));
  const QStringList traffic = sectionOf(lines, "RECENT TRAFFIC");
  ASSERT_EQ(traffic.size(), 30);
  EXPECT_TRUE(traffic.front().endsWith(QStringLiteral(" answered n5.test (A)")));
  EXPECT_TRUE(traffic.back().endsWith(QStringLiteral(" answered n34.test (A)")));
  const qsizetype logAt = lines.indexOf(QStringLiteral("TUNNEL LOG — the provider's own account, oldest first"));
  EXPECT_EQ(lines.size() - logAt - 1, 220) << "220 lines, no note about older ones";

  s.appGroupProviderLog.push_back(QStringLiteral("10:59:59 the newest"));
  lines = reportLines(s, p, {}, {QStringLiteral("trailer")});
  const qsizetype at = lines.indexOf(QStringLiteral("TUNNEL LOG — the provider's own account, oldest first"));
  EXPECT_EQ(lines[at + 1], QStringLiteral("  (1 older line(s) not shown)"));
  EXPECT_EQ(lines[at + 2], QStringLiteral("  10:00:01 line 1"));
  EXPECT_EQ(lines.mid(lines.size() - 3), (QStringList{"  10:59:59 the newest", "", "trailer"}));
}

TEST(FilterDiagnosticsReportText, MaskPrefixLengths) {
  // Each octet adds its leading one bits: 8 + 8 + 4 + 0 = 20.
  EXPECT_EQ(maskPrefixLength(QStringLiteral("255.255.240.0")), 20);
  EXPECT_EQ(maskPrefixLength(QStringLiteral("255.255.255.x")), 24);
  // The empty octet and the out-of-range 256 add nothing, yet the last 255 still counts: 8 + 0 + 0
  // + 8 = 16.
  EXPECT_EQ(maskPrefixLength(QStringLiteral("255..256.255")), 16);
}

// One state is carried through four stages and each changes only some fields, so a new stage
// inherits whatever the earlier ones set.
TEST(FilterFullReportText, Sections) {
  FilterFullReportState st;
  st.now = kReportNow;
  st.buildStamp = QStringLiteral("abc123def · #812");
  st.runState = FilterRunState::disabled;
  st.statusRows = {{QStringLiteral("Service"), QStringLiteral("installed")}};
  QStringList lines = fullReportText(st).split(u'\n');
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Filter report — ")));
  EXPECT_EQ(lines[1], QStringLiteral("App build: abc123def · #812 · macos"));
  EXPECT_EQ(lines.mid(3, 3), (QStringList{"== Status (from the OS) ==", "Run state: Off", "Service: installed"}));
  EXPECT_EQ(lines.mid(lines.size() - 5),
            (QStringList{"== Network checks (from the app) ==", "(not run)", "", "== Provider (over IPC) ==",
                         "Provider not running (filter off)."}));

  // The filter is on but there is still no snapshot, which turns the provider section from "not
  // running" into "NO REPLY".
  st.runState = FilterRunState::on;
  st.lastError = QStringLiteral("boom");
  // The optional result picks the mark: true gives a tick, false a cross, and no value a dot for a
  // check without a verdict.
  st.checks = {{"Raw", "ok", true}, {"DNS", "dead", false}, {"Skip", "n/a", std::nullopt}};
  lines = fullReportText(st).split(u'\n');
  EXPECT_TRUE(lines.contains(QStringLiteral("Filter error: boom")));
  EXPECT_TRUE(lines.contains(QStringLiteral("[✓] Raw: ok")));
  EXPECT_TRUE(lines.contains(QStringLiteral("[✗] DNS: dead")));
  EXPECT_TRUE(lines.contains(QStringLiteral("[·] Skip: n/a")));
  // The space at the end belongs to the expected text, since the comparison is exact.
  EXPECT_EQ(lines.back(), QStringLiteral("NO REPLY — session up but provider silent (wedged/zombie). "));

  FilterDiagSnapshot p = reportSnapshot();
  p.counts = {{QStringLiteral("blocked"), 3}, {QStringLiteral("answered"), 12}};
  // A streak of zero is a reported value and prints as 0, unlike an unset one, which the
  // diagnostics report shows as a dash.
  p.upstreamFailureStreak = 0;
  st.snapshot = p;
  lines = fullReportText(st).split(u'\n');
  EXPECT_TRUE(lines.contains(QStringLiteral("Upstream: 9.9.9.9 · failure streak: 0")));
  EXPECT_TRUE(lines.contains(QStringLiteral("Enforced state: not reported (older provider build)")));
  EXPECT_TRUE(lines.contains(QStringLiteral("Verdict counts: answered=12 blocked=3")));
  // The packet heading is printed even without events, with a count of 0.
  EXPECT_EQ(lines.back(), QStringLiteral("== Last 0 packets (newest first) =="));

  p.counts.clear();
  // Given in reverse order on purpose of the check below: the report keeps the order it receives
  // and does not sort.
  p.enforcedBlockedDomains = std::vector<QString>{"b.test", "a.test"};
  // An empty list is not the same as an unset one: it counts as reported and gives allowed=0. The
  // VPN flag stays unset and prints as false.
  p.enforcedAllowedDomains = std::vector<QString>{};
  p.enforcedAdultFilter = true;
  for (int i = 0; i < 100; ++i)
    p.events.push_back(FilterDiagEvent::make(kReportNow, QStringLiteral("n%1.test").arg(i), FilterDiagEvent::Verdict::noReply, "x"));
  st.snapshot = p;
  lines = fullReportText(st).split(u'\n');
  // Searches inside the lines, so it fails on a counts line with any content; an empty set of
  // counts must leave no line at all.
  EXPECT_FALSE(lines.filter(QStringLiteral("Verdict counts")).size());
  EXPECT_TRUE(lines.contains(QStringLiteral("Enforcing: adult=true vpn=false blocked=2 allowed=0")));
  EXPECT_TRUE(lines.contains(QStringLiteral("Blocked list: b.test, a.test")));
  const qsizetype head = lines.indexOf(QStringLiteral("== Last 40 packets (newest first) =="));
  // indexOf gives -1 for a missing heading, which would make the arithmetic below meaningless.
  ASSERT_GT(head, 0);
  EXPECT_EQ(lines.size() - head - 1, 40);
  // Of n0 to n99 the newest 40 are kept and turned round, so the list runs from n99 down to n60.
  EXPECT_TRUE(lines[head + 1].endsWith(QStringLiteral("  noReply  n99.test  x")));
  EXPECT_TRUE(lines.back().endsWith(QStringLiteral("  n60.test  x")));
}

}  // namespace
}  // namespace vantry::testing
