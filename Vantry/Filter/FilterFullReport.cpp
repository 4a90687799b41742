/*
 * Writes the traffic inspector's state as plain text, section by section: status, network checks,
 * provider, then the latest packets. Everything printed comes from the state passed in, including
 * the time and the build stamp, so nothing is fetched here. Lines are gathered in one list and
 * joined at the end. Without a provider snapshot the report stops after the provider section,
 * because all that follows is read from the snapshot.
 */
#include "FilterFullReport.h"

#include "FilterRouteProbe.h"

#include "platform/core/DateFormat.h"

#include <QStringList>

namespace vantry {

namespace {
// Upper limit on the packet lines; the heading prints the number really shown.
constexpr size_t kPacketsShown = 40;
}

QString fullReportText(const FilterFullReportState &s) {
  using platform::DateFormat::Style;
  using platform::DateFormat::styled;
  QStringList l;
  l << QStringLiteral("Filter report — ") + platform::DateFormat::fromTemplate(s.now, QStringLiteral("yMMMdjmmss"));
  l << QStringLiteral("App build: ") + s.buildStamp + QStringLiteral(" · macos");
  l << QString();
  l << QStringLiteral("== Status (from the OS) ==");
  l << QStringLiteral("Run state: ") + filterRunStateName(s.runState);
  for (const auto &[label, value] : s.statusRows) l << label + QStringLiteral(": ") + value;
  if (s.lastError) l << QStringLiteral("Filter error: ") + *s.lastError;
  l << QString();
  l << QStringLiteral("== Network checks (from the app) ==");
  if (s.checks.empty()) l << QStringLiteral("(not run)");
  // A check has three states: no result yet "·", passed "✓", failed "✗". The empty case is tested
  // first, so the optional is read only when it holds a value.
  for (const NetworkFilterController::NetCheck &c : s.checks)
    l << QStringLiteral("[") + (!c.pass ? QStringLiteral("·") : *c.pass ? QStringLiteral("✓") : QStringLiteral("✗")) +
             QStringLiteral("] ") + c.name + QStringLiteral(": ") + c.outcome;
  l << QString();
  l << QStringLiteral("== Provider (over IPC) ==");
  // The run state separates a provider that should have answered from one that isn't running. The
  // IPC error is added only in the first case.
  if (!s.snapshot) {
    l << (s.runState == FilterRunState::on
              ? QStringLiteral("NO REPLY — session up but provider silent (wedged/zombie). ") + s.ipcError.value_or(QString())
              : QStringLiteral("Provider not running (filter off)."));
    return l.join(u'\n');
  }
  const FilterDiagSnapshot &p = *s.snapshot;
  l << QStringLiteral("Total packets: %1").arg(p.totalPackets);
  l << QStringLiteral("Loaded blocked/allow: %1/%2").arg(p.loadedBlockedCount).arg(p.loadedAllowCount);
  l << QStringLiteral("Config source: ") + p.configSource + QStringLiteral(" · Daemon reads shared folder: ") +
           (p.appGroupReadable ? QStringLiteral("true") : QStringLiteral("false"));
  l << QStringLiteral("Upstream: ") + p.upstreamResolver + QStringLiteral(" · failure streak: ") +
           (p.upstreamFailureStreak ? QString::number(*p.upstreamFailureStreak) : QStringLiteral("n/a"));
  if (p.startedAt) l << QStringLiteral("Up since: ") + styled(*p.startedAt, Style::shortStyle, Style::shortStyle);
  // Both lists are needed for this block; with only one, the report says the state was not
  // reported. A missing adult or VPN flag prints as false.
  if (p.enforcedBlockedDomains && p.enforcedAllowedDomains) {
    auto joined = [](const std::vector<QString> &names) {
      QStringList list;
      for (const QString &n : names) list << n;
      return list.join(QStringLiteral(", "));
    };
    l << QStringLiteral("Enforcing: adult=%1 vpn=%2 blocked=%3 allowed=%4")
             .arg(p.enforcedAdultFilter.value_or(false) ? QStringLiteral("true") : QStringLiteral("false"))
             .arg(p.enforcedVPNFilter.value_or(false) ? QStringLiteral("true") : QStringLiteral("false"))
             .arg(p.enforcedBlockedDomains->size())
             .arg(p.enforcedAllowedDomains->size());
    // Names are added by concatenation and not through arg(), so a "%1" inside one would stay as
    // it is.
    l << QStringLiteral("Blocked list: ") + joined(*p.enforcedBlockedDomains);
    l << QStringLiteral("Allowed list: ") + joined(*p.enforcedAllowedDomains);
  } else {
    l << QStringLiteral("Enforced state: not reported (older provider build)");
  }
  if (!p.counts.empty()) {
    QStringList items;  // the map keeps its keys in ascending order
    for (const auto &[key, count] : p.counts) items << key + u'=' + QString::number(count);
    l << QStringLiteral("Verdict counts: ") + items.join(u' ');
  }
  l << QString();
  const size_t k = std::min(kPacketsShown, p.events.size());
  l << QStringLiteral("== Last %1 packets (newest first) ==").arg(k);
  for (size_t i = 0; i < k; ++i) {
    // Events are read from the back, which gives newest first as long as they are stored oldest
    // first. With 100 events k is 40 and the index runs from 99 down to 60. With none the loop
    // doesn't run, so the subtraction never goes below zero.
    const FilterDiagEvent &e = p.events[p.events.size() - 1 - i];
    l << styled(e.at, Style::none, Style::medium) + QStringLiteral("  ") + FilterRouteProbe::verdictWord(e.verdict) +
             QStringLiteral("  ") + e.label + QStringLiteral("  ") + e.detail;
  }
  return l.join(u'\n');
}

}  // namespace vantry
