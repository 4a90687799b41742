/*
 * Turns a device's report history into the explained rows of one time window, and words those rows
 * for display. rows() sorts the history, reduces it to the meaningful reports, then walks the
 * reports in the window and gives each a role by looking it up in that reduced list. The lookup
 * and the next-report search both reach outside the window, which is why the whole history has to
 * be passed in. title(), detailText() and emptyText() then make their text from the stored role,
 * reason, duration and caption.
 */
#include "FilterDeviceEventLog.h"

#include "FilterDurationText.h"

#include "filter-model/src/FilterStopReason.h"

#include <algorithm>
#include <cmath>

namespace vantry::FilterDeviceEventLog {
namespace {

namespace tl = FilterStatusTimeline;
using platform::Date;
using Reason = Row::NotCountedReason;

constexpr double kSameInstant = 0.5;  // seconds either side
using tl::endsCoverage;
using tl::kBriefOffSeconds;

// Strictly under half a second in either direction: 0.4 s apart matches, 0.5 s does not. It ties
// reports to interval and segment edges without needing exact equality.
bool near(Date a, Date b) { return std::abs(a.timeIntervalSince(b)) < kSameInstant; }
bool isTeardown(const FilterStatusEvent &e) { return !e.isOn && tl::isSystemCausedStop(e.reason); }

// An unknown raw reason is shown as it was recorded, so a reason this build has no title for is
// still visible.
QString reasonText(const std::optional<QString> &reason) {
  if (!reason || reason->isEmpty()) return QStringLiteral("No reason recorded");
  if (const auto known = fromRaw<FilterStopReason>(*reason)) return title(*known);
  return *reason;
}

// The reports that count, in timeline order: no coverage ends, no OS
// teardowns, no fail-open stops a later report superseded.
std::vector<FilterStatusEvent> meaningful(const std::vector<FilterStatusEvent> &sorted) {
  // Coverage ends and teardowns go first, so droppingFailOpenEvents judges a fail-open stop only
  // against the reports that remain.
  std::vector<FilterStatusEvent> kept;
  kept.reserve(sorted.size());
  for (const FilterStatusEvent &e : sorted)
    if (!endsCoverage(e) && !isTeardown(e)) kept.push_back(e);
  return droppingFailOpenEvents(kept);
}

// Where `e` sits in the meaningful reports (same report: equal in every field).
std::optional<size_t> positionIn(const std::vector<FilterStatusEvent> &m, const FilterStatusEvent &e) {
  // The binary search needs m in time order. Several reports can share one instant, so the loop
  // then tries each of them for full equality. Identical duplicates all get the position of the
  // first.
  auto it = std::lower_bound(m.begin(), m.end(), e.at, [](const FilterStatusEvent &x, Date t) { return x.at < t; });
  for (; it != m.end() && it->at == e.at; ++it)
    if (*it == e) return size_t(it - m.begin());
  return std::nullopt;
}

}  // namespace

std::vector<Row> rows(const std::vector<FilterStatusEvent> &events, const std::vector<tl::Interval> &intervals,
                      const std::vector<tl::Segment> &segments, Date windowStart, Date windowEnd) {
  const std::vector<FilterStatusEvent> sorted = tl::sortedEvents(events);
  const std::vector<FilterStatusEvent> m = meaningful(sorted);

  // An off period with no later report runs to here: the window's end, or the first coverage end
  // in the whole history if that comes sooner.
  Date visibleEnd = windowEnd;
  const auto coverageEnd = std::find_if(sorted.begin(), sorted.end(), endsCoverage);
  if (coverageEnd != sorted.end()) visibleEnd = std::min(coverageEnd->at, windowEnd);

  // The last meaningful report before the window, if any.
  const auto firstInWindow =
      std::lower_bound(m.begin(), m.end(), windowStart, [](const FilterStatusEvent &x, Date t) { return x.at < t; });
  // Points into m, so m must stay alive and unchanged while carried is in use.
  const FilterStatusEvent *carried = firstInWindow == m.begin() ? nullptr : &*std::prev(firstInWindow);

  std::vector<const FilterStatusEvent *> window;
  for (const FilterStatusEvent &e : sorted)
    if (!(e.at < windowStart) && e.at < windowEnd) window.push_back(&e);

  std::vector<Row> out;
  out.reserve(window.size() + 2);
  // The held row needs an interval that begins at the window's start and an earlier report to
  // quote. A day that is on from its start with no reports gets no held row, which leaves the list
  // free for emptyText() unless a quiet row is added.
  if (!intervals.empty() && near(intervals.front().start, windowStart) && carried &&
      !(intervals.front().isOn && window.empty())) {
    const tl::Interval &first = intervals.front();
    Row held{QStringLiteral("held-") + shortestSecondsText(windowStart), windowStart, first.isOn, Row::Role::held(),
             carried->reason, carried->at, std::nullopt};
    if (!first.isOn) held.duration = first.end.timeIntervalSince(first.start);
    out.push_back(std::move(held));
  }

  // The state in force before the next report. It stays empty when nothing precedes the window,
  // and an empty value equals neither true nor false, so the first report of a history is not
  // taken as unchanged.
  std::optional<bool> previous;
  if (carried) previous = carried->isOn;
  for (size_t k = 0; k < window.size(); ++k) {
    const FilterStatusEvent &e = *window[k];
    // The index k keeps ids apart when two reports have the same time and state.
    Row row{shortestSecondsText(e.at) + u'-' + QString::number(k) + u'-' +
                (e.isOn ? QStringLiteral("true") : QStringLiteral("false")),
            e.at, e.isOn, Row::Role::counted(), e.reason, std::nullopt, std::nullopt};
    // Coverage ends and teardowns were never put in m, so they are not looked up. Any other report
    // missing from m was dropped as a fail-open stop.
    const std::optional<size_t> inM = endsCoverage(e) || isTeardown(e) ? std::nullopt : positionIn(m, e);
    if (endsCoverage(e)) {
      row.isOn = false;
      row.role = Row::Role::notCounted(Reason::coverageEnd);
    } else if (isTeardown(e)) {
      row.role = Row::Role::notCounted(Reason::teardown);
    } else if (!inM) {
      row.role = Row::Role::notCounted(Reason::recoveredFailOpen);
    } else if (previous == e.isOn) {
      row.role = Row::Role::notCounted(Reason::unchanged);
    } else if (!e.isOn) {
      // The next meaningful report may lie after the window. Off at 10:00:00 with the next report
      // at 10:00:40 gives d = 40, which is brief.
      const Date end = *inM + 1 < m.size() ? m[*inM + 1].at : visibleEnd;
      const double d = end.timeIntervalSince(e.at);
      if (d < kBriefOffSeconds) {
        row.role = Row::Role::notCounted(Reason::briefOff);
        // d is negative when visibleEnd lies before this report, so the stored duration is held at
        // zero.
        row.duration = std::max(0.0, d);
      } else {
        row.duration = d;
        const auto off = std::find_if(intervals.begin(), intervals.end(),
                                      [&](const tl::Interval &i) { return !i.isOn && near(i.start, e.at); });
        // The timeline's own interval wins over d where one starts at this report, so the row
        // agrees with the drawn timeline.
        if (off != intervals.end()) row.duration = off->end.timeIntervalSince(off->start);
      }
    }
    // Moves on for a brief off too, so the "on" that ends it counts as a change. Teardowns,
    // coverage ends and dropped fail-open stops leave the state as it was.
    if (inM) previous = e.isOn;
    out.push_back(std::move(row));
  }

  // Only the first unconfirmed segment is marked, and not when it begins at or before the window's
  // start or within half a second of an existing row.
  const auto quiet = std::find_if(segments.begin(), segments.end(), [](const tl::Segment &s) { return !s.confirmed; });
  if (quiet != segments.end() && windowStart < quiet->start &&
      std::none_of(out.begin(), out.end(), [&](const Row &r) { return near(r.at, quiet->start); }))
    out.push_back({QStringLiteral("quiet-") + shortestSecondsText(quiet->start), quiet->start, true, Row::Role::quiet(),
                   std::nullopt, std::nullopt, std::nullopt});
  return out;
}

QString Row::title() const {
  switch (role.kind) {
    case Role::Kind::held:
      return isOn ? QStringLiteral("Still on") : QStringLiteral("Still off");
    case Role::Kind::quiet:
      return QStringLiteral("No new report");
    case Role::Kind::notCounted:
      // The other not-counted reasons leave the switch and are titled by their state, like a
      // counted row.
      if (role.reason == Reason::teardown) return QStringLiteral("Stopped by the OS");
      if (role.reason == Reason::coverageEnd) return QStringLiteral("Written off");
      break;
    case Role::Kind::counted:
      break;
  }
  return isOn ? QStringLiteral("Turned on") : QStringLiteral("Turned off");
}

QString Row::detailText() const {
  switch (role.kind) {
    case Role::Kind::held: {
      QString text = pinAt ? QStringLiteral("Held from ") + formatTimeOrDateTime(*pinAt, platform::Clock::now())
                           : QStringLiteral("Held overnight");
      if (!isOn) text += QStringLiteral(". ") + reasonText(reason);
      return text;
    }
    case Role::Kind::counted:
      return isOn ? QString() : reasonText(reason);
    case Role::Kind::quiet:
      return QStringLiteral("Last state is still held from here, but this device hasn't confirmed it");
    case Role::Kind::notCounted:
      break;
  }
  // Reached only by notCounted rows, as the other kinds returned above; role.reason has no meaning
  // for those.
  switch (role.reason) {
    case Reason::briefOff:
      return QStringLiteral("Lasted ") + (duration ? formatDuration(*duration) : QStringLiteral("under a minute")) +
             QStringLiteral(" — under a minute, so it didn't count as off");
    case Reason::teardown:
      return reasonText(reason) + QStringLiteral(". Last state held.");
    case Reason::recoveredFailOpen:
      return QStringLiteral("The filter came back after a DNS hiccup, so this didn't count as off");
    case Reason::unchanged:
      return isOn ? QStringLiteral("Already on — no change") : QStringLiteral("Already off — no change");
    case Reason::coverageEnd:
      return QStringLiteral("This install was marked gone. Nothing after this counts.");
  }
  return {};
}

std::optional<QString> Day::emptyText() const {
  if (!rows.empty()) return std::nullopt;
  // The choice rests on the caption's exact wording, so these literals must change together with
  // FilterStatusTimeline::daySummaryText.
  if (caption == QLatin1String("On all day")) return QStringLiteral("No events — stayed on");
  if (caption == QLatin1String("Nothing reported")) return QStringLiteral("No events today — last report was before this day");
  if (caption.startsWith(QLatin1String("Quiet since"))) return QStringLiteral("No events after the last report");
  return QStringLiteral("No status reported");
}

}  // namespace vantry::FilterDeviceEventLog
