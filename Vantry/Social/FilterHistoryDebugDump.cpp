/*
 * Writes a plain-text report, section by section, into one buffer: header, rules, optional local
 * state, devices and raw events, then the intervals and coverage of each day, today's bars and
 * each device's latest event. The later sections share one grouping of the history by device id
 * and one sorted id list, so devices come in the same order in them. Account rows and bars use the
 * timelines built from both history and device list, while the per-device rows cover every id in
 * the history. The rules are fixed text, not derived from the calculations, so a change to a
 * calculation needs a matching edit there.
 */
#include "FilterHistoryDebugDump.h"

#include "Filter/FilterStatusTimeline.h"
#include "Social/DayFilterStatistics.h"

#include "filter-model/src/FilterEventKind.h"
#include "filter-model/src/FilterStopReason.h"

#include "platform/core/Calendar.h"

#include <QDateTime>
#include <QStringBuilder>
#include <QStringList>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <set>

namespace vantry::FilterHistoryDebugDump {
namespace {

namespace tl = FilterStatusTimeline;
using platform::Date;

// Stands for an absent time or reason, so that it reads differently from an empty one.
const QString kNone = QStringLiteral("—");

// The fixed rules a reader checks the numbers against.
const char *const kRules[] = {
    "## How history is calculated (rules a model must follow)",
    "- Source of truth for the History UI: RPC `filter_status_history` (collapsed same-state runs → toggle timeline).",
    "- Each event is a STATE CHANGE at `at` with `is_on` true/false on one `device_id`.",
    "- Same-instant events (identical `at`): offs apply before ons, so a recycle in one second ends on. An unstable "
    "last-wins at that second used to hold a 1s userDisabled through now.",
    "- A device claims NOTHING before its first known transition — that time is unrecorded, not off. A reinstalled "
    "device (new device_id) therefore cannot rewrite days it wasn't reporting for.",
    "- A device with NO events is unknown, not off — it does not count toward account coverage.",
    "- `total` in an accountStates row counts the devices reporting DURING that stretch, so total=0 means nothing is "
    "known about it.",
    "- Account \"on\" (Friends green) = EVERY device with a knowable state is on.",
    "- Vadezav Urer Ide % for a day = sum over accountStates of (duration * onCount/total) / elapsed_span, clamped to "
    "[0,1], span ends at min(now, dayEnd).",
    "- Coverage and the day dial ONLY count devices still in `filter_devices` (enrolled). Ghost ids in history "
    "(reinstall / deleted row) are ignored so they cannot drag % toward off.",
    "- Chrome (platform=chrome, the Vantry browser extension) is its own History device — a globe and an on/off bar, "
    "separate from the computer. The two update independently: the computer is the system network filter, Chrome is "
    "the browser extension, both written by the desktop app under different device ids. Coverage, Vadezav Urer Ide, "
    "and settlement still drop Chrome. A guard off is its own line (`browserUnguarded`), not the tunnel going down.",
    "- Launch attestations (`configEnabledAttestation`) count as ON transitions after an off (live status already "
    "treated them as on; history must match).",
    "- Devices list comes from a separate RPC (`filter_devices`); it can disagree with the latest history event if "
    "one is stale.",
    "- A RETIRED device (`retired_at` set — the owner said that install is gone) keeps every event it recorded but "
    "claims NOTHING from `retired_at` onward, and is excluded from the account's on/off count. Retiring is never "
    "automatic: \"hasn't reported in N days\" would let someone duck a forfeit by deleting the app and waiting.",
    "- A stop the OS caused on its own is NOT a state change and is dropped: reasons `providerFailed`, "
    "`systemReboot`, `systemLogout`, `systemUpdate`. The config stayed armed, so the state before the stop holds "
    "across the gap. This is the closed-lid case — a suspend tears the tunnel down and is reported as "
    "providerFailed, so a computer asleep from noon to five used to read as five hours off.",
    "- A stop that really leaves the filter down still reads off: `userDisabled`, `configurationRemoved` (both "
    "forfeit), `failedToStart`, `unknown` (Android's killed-and-stayed-dead marker), a `failOpen` that is still the "
    "last word on that device (the blackout watchdog left it down), and a stop with no reason.",
    "- A `failOpen` that a later report superseded is NOT a state change — the tunnel cancelled itself and on-demand "
    "(or a wake) brought it back, so the config was still armed. Same paint as `providerFailed`. This is the "
    "laptop-lid / DNS-hiccup case: a 24-minute gap between failOpen and the next start used to read as off.",
};

// The dump's text a line at a time, into one buffer: a week of history is tens
// of thousands of lines.
class Lines {
 public:
  // Takes whatever QString can append, so an expression built with % goes straight into the buffer
  // without a temporary QString.
  template <class Line>
  Lines &operator<<(const Line &line) {
    text_ += line;
    text_ += u'\n';
    return *this;
  }
  // Lines joined with "\n", none after the last.
  QString take() {
    // Drops the newline that the last << added. Call this last, because the text is moved out of
    // the object.
    text_.chop(1);
    return std::move(text_);
  }

 private:
  QString text_;
};

QString flag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
QString stamp(Date d) { return platform::Iso8601::format(d, true); }
QString stamp(const std::optional<Date> &d) { return d ? stamp(*d) : kNone; }
// The UTC date of the day's local start.
QString dayLabel(Date d) { return d.toQDateTime().toUTC().date().toString(Qt::ISODate); }
// Cuts the fraction off instead of rounding: two stretches of 59.9 s each print 59, while their
// span of 119.8 s prints 119. Printed durations can therefore add up to slightly less than the
// printed span.
QString wholeSeconds(double seconds) { return QString::number(qint64(std::trunc(seconds))); }
// The ellipsis is added even to an id of eight characters or fewer. Two ids with the same first
// eight characters look alike here; the full ones are in the distinct_device_ids line.
QString shortId(const QString &id) { return id.left(8) + u'…'; }

QString idList(const std::vector<QString> &ids) {
  QStringList quoted;
  for (const QString &id : ids) quoted << u'"' + id + u'"';
  return u'[' + quoted.join(QStringLiteral(", ")) + u']';
}

// Ascending by code point: UTF-16 units with surrogates moved above U+FFFF.
int codePointRank(QChar c) {
  // Swaps two ranges without overlap: surrogates D800–DFFF move to F800–FFFF, and E000–FFFF moves
  // down to D800–F7FF. For example, U+FFFD ranks F7FD and the surrogate D83D ranks F83D, so a
  // character beyond U+FFFF sorts after U+FFFD, which plain UTF-16 order would reverse.
  const int u = c.unicode();
  if (c.isSurrogate()) return u + 0x2000;
  return u >= 0xE000 ? u - 0x800 : u;
}
// Compares unit by unit without regard to language or case rules: "B" comes before "a", and a
// prefix comes before the longer id. The output order thus does not depend on the locale.
bool byCodePoint(const QString &a, const QString &b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](QChar x, QChar y) { return codePointRank(x) < codePointRank(y); });
}
// Takes its own copy to sort, so a caller that still needs its original order can pass it without
// a move.
std::vector<QString> sortedIds(std::vector<QString> ids) {
  std::stable_sort(ids.begin(), ids.end(), byCodePoint);
  return ids;
}

QString uptimeLine(const FilterUptimeEvent &e) {
  return QStringLiteral("at=") + stamp(e.clientAt) + QStringLiteral(" kind=") + rawValue(e.kind) +
         QStringLiteral(" stop=") + (e.stopReason ? rawValue(*e.stopReason) : kNone) + QStringLiteral(" device=") +
         e.deviceId + QStringLiteral(" platform=") + e.platform + QStringLiteral(" id=") +
         e.id.toString(QUuid::WithoutBraces).toUpper();
}

// The % chain is joined in one allocation at the return, which matters because the raw history
// prints every event twice.
QString statusLine(const FilterStatusEvent &e) {
  return QStringLiteral("at=") % stamp(e.at) % QStringLiteral(" is_on=") % flag(e.isOn) % QStringLiteral(" device=") %
         e.deviceId % QStringLiteral(" platform=") % e.platform % QStringLiteral(" reason=") % e.reason.value_or(kNone);
}

QString stretch(Date start, Date end) { return stamp(start) % QStringLiteral(" .. ") % stamp(end); }

// "ON " is padded to the width of "OFF" so that the times line up in a column.
QString intervalLine(const tl::Interval &i) {
  return QStringLiteral("    ") % (i.isOn ? QStringLiteral("ON ") : QStringLiteral("OFF")) % u' ' % stretch(i.start, i.end) %
         QStringLiteral(" dur_s=") % wholeSeconds(i.end.timeIntervalSince(i.start));
}

// `heading` must bring its own separator, since the count is appended directly to it. The events
// come by value because they are sorted here; the caller's list keeps its order.
void uptimeEvents(Lines &out, const QString &heading, std::vector<FilterUptimeEvent> events) {
  out << heading + QString::number(events.size());
  // A stable sort leaves events with the same `clientAt` in the order they were given.
  std::stable_sort(events.begin(), events.end(),
                   [](const FilterUptimeEvent &a, const FilterUptimeEvent &b) { return a.clientAt < b.clientAt; });
  for (const FilterUptimeEvent &e : events) out << QStringLiteral("  ") + uptimeLine(e);
}

void localSection(Lines &out, const LocalExtras &x) {
  out << QStringLiteral("## This device (local)") << QStringLiteral("device_id: ") + x.thisDeviceId
      << QStringLiteral("platform: ") + x.thisPlatform;
  // The two tunnel lines are left out when their value is unknown, so a missing line does not mean
  // false. The event lists below differ: they print their count even when it is 0.
  if (x.liveTunnelState) out << QStringLiteral("tunnel_run_state: ") + *x.liveTunnelState;
  if (x.liveTunnelProtecting) out << QStringLiteral("tunnel_is_protecting: ") + flag(*x.liveTunnelProtecting);
  uptimeEvents(out, QStringLiteral("buffered_app_group_events: "), x.bufferedEvents);
  uptimeEvents(out, QStringLiteral("pending_file_events (not yet uploaded): "), x.pendingFileEvents);
  if (!x.liveDeviceStatuses.empty()) {
    // In these rows is_on is worked out from the latest kind, and the raw kind and stop are
    // printed beside it so that the step can be checked.
    out << QStringLiteral("live_device_statuses (FilterUptimeService, this account):");
    for (const FilterDeviceStatus &s : x.liveDeviceStatuses)
      out << QStringLiteral("  device=") + s.deviceId + QStringLiteral(" platform=") + s.platform +
                 QStringLiteral(" is_on=") + flag(isOnKind(s.latestKind)) + QStringLiteral(" kind=") +
                 rawValue(s.latestKind) + QStringLiteral(" stop=") + (s.stopReason ? rawValue(*s.stopReason) : kNone) +
                 QStringLiteral(" at=") + stamp(s.at) + QStringLiteral(" status=\"") + s.label() + u'"';
  }
  if (!x.amazonGuardLines.empty()) {
    out << QStringLiteral("amazon_guard:");
    for (const QString &l : x.amazonGuardLines) out << QStringLiteral("  ") + l;
  }
  out << QString();
}

// Devices print in the order given, repeated ids included, so the count matches the number of
// rows.
void devicesSection(Lines &out, const std::vector<FilterDeviceShareStatus> &devices) {
  out << QStringLiteral("## Devices (friend-share RPC / cached)") << QStringLiteral("count: ") + QString::number(devices.size());
  if (devices.empty()) out << QStringLiteral("(none)");
  for (const FilterDeviceShareStatus &d : devices)
    out << QStringLiteral("  device=") + d.deviceId + QStringLiteral(" platform=") + d.platform + QStringLiteral(" is_on=") +
               flag(d.isOn) + QStringLiteral(" signed_out=") + flag(d.signedOut) + QStringLiteral(" last_event_at=") +
               stamp(d.lastEventAt) + QStringLiteral(" last_off_at=") + stamp(d.lastOffAt) +
               QStringLiteral(" enrolled_at=") + stamp(d.enrolledAt) + QStringLiteral(" retired_at=") + stamp(d.retiredAt);
  out << QString();
}

void rawHistorySection(Lines &out, const std::vector<FilterStatusEvent> &history) {
  out << QStringLiteral("## Raw history events (newest first as returned; full list)")
      << QStringLiteral("count: ") + QString::number(history.size());
  // An empty history ends the section here, with its own blank line, so neither listing heading
  // appears.
  if (history.empty()) {
    out << QStringLiteral("(none — UI shows \"No filter activity yet\"; coverage is 0 / unknown)") << QString();
    return;
  }
  out << QStringLiteral("-- as_returned (newest first) --");
  for (const FilterStatusEvent &e : history) out << QStringLiteral("  ") % statusLine(e);
  out << QStringLiteral("-- chronological (oldest first) --");
  // Sorts pointers instead of copying every event. They point into `history`, which must stay
  // unchanged until the loop below has finished.
  std::vector<const FilterStatusEvent *> chronological;
  chronological.reserve(history.size());
  for (const FilterStatusEvent &e : history) chronological.push_back(&e);
  // Events with an equal `at` keep their order from `history`, so a tied pair appears the same way
  // round in both listings, even though the rest is reversed.
  std::stable_sort(chronological.begin(), chronological.end(),
                   [](const FilterStatusEvent *a, const FilterStatusEvent *b) { return a->at < b->at; });
  for (const FilterStatusEvent *e : chronological) out << QStringLiteral("  ") % statusLine(*e);
  out << QString();
}

}  // namespace

// `now` is the single instant behind the export time, the end of the current day's span and
// today's bars, so the sections agree with each other however long the dump takes to build.
QString filterHistoryDebugDump(const QString &ownerId, bool isSelf, const QString &displayName,
                               const std::vector<FilterDeviceShareStatus> &devices,
                               const std::vector<FilterStatusEvent> &history, std::optional<bool> liveSelfOn, Date now,
                               int days, const std::optional<LocalExtras> &localExtras) {
  Lines out;
  // Needed for the UTC offset in force at `now`, which differs between summer and winter in zones
  // that change their clocks.
  const QDateTime localNow = QDateTime::fromMSecsSinceEpoch(now.toMSecsSinceEpoch(), Qt::LocalTime);
  out << QStringLiteral("— Filter history debug dump —") << QStringLiteral("exported_at: ") + stamp(now)
      << QStringLiteral("timezone: ") + QString::fromUtf8(QTimeZone::systemTimeZoneId()) +
             QStringLiteral(" (secondsFromGMT=") + QString::number(localNow.offsetFromUtc()) + u')'
      << QStringLiteral("calendar: gregorian") << QStringLiteral("owner_id: ") + ownerId
      << QStringLiteral("display_name: ") + displayName << QStringLiteral("is_self: ") + flag(isSelf);
  if (liveSelfOn) out << QStringLiteral("live_self_on (this device, local): ") + flag(*liveSelfOn);
  out << QString();
  for (const char *rule : kRules) out << QString::fromUtf8(rule);
  out << QString();
  if (localExtras) localSection(out, *localExtras);
  devicesSection(out, devices);
  rawHistorySection(out, history);

  // Devices seen in history.
  const auto groups = groupFilterEventsByDevice(history);
  std::vector<QString> historyIds;
  historyIds.reserve(groups.size());
  for (const auto &[id, events] : groups) historyIds.push_back(id);
  // Sorted once here; the per-device sections below walk this list, so their order does not hang
  // on how `groups` iterates.
  historyIds = sortedIds(std::move(historyIds));
  // A set, so a device id listed twice is reported once in the comparison below.
  std::set<QString> listed;
  for (const FilterDeviceShareStatus &d : devices) listed.insert(d.deviceId);
  // The two differences between the sources. With devices A and B listed and events from B and C,
  // `listedOnly` gets A and `historyOnly` gets C.
  std::vector<QString> listedOnly, historyOnly;
  for (const QString &id : listed)
    if (!groups.count(id)) listedOnly.push_back(id);
  for (const QString &id : historyIds)
    if (!listed.count(id)) historyOnly.push_back(id);
  out << QStringLiteral("## Devices inferred from history events")
      << QStringLiteral("distinct_device_ids: ") + idList(historyIds);
  // `listedOnly` follows the set's UTF-16 order and has to be sorted again; `historyOnly` was
  // filled from the sorted ids and is already in order.
  if (!listedOnly.empty())
    out << QStringLiteral("in_devices_rpc_but_no_history_events: ") + idList(sortedIds(std::move(listedOnly)));
  if (!historyOnly.empty()) out << QStringLiteral("in_history_but_not_devices_rpc: ") + idList(historyOnly);
  out << QString();

  // The last days re-derived. Grouped and put in timeline order once; each day takes its window.
  const Date today = platform::Calendar::startOfDay(now);
  const tl::EventsByDevice enrolled(history, devices);
  const DayFilterCoverage coverageOf(history, devices);
  // An empty device list makes every history id count as enrolled, the same rule the bars below
  // follow.
  const auto isEnrolled = [&](const QString &id) { return devices.empty() || listed.count(id) > 0; };
  std::vector<tl::DeviceEvents> perDevice;
  perDevice.reserve(historyIds.size());
  // Filled in the order of `historyIds`, because the day loop reads both lists with one index.
  // Reordering or filtering one alone would print a device's intervals under another's id.
  for (const QString &id : historyIds) perDevice.emplace_back(groups.at(id));

  out << QStringLiteral("## Reconstructed intervals + coverage (last ") + QString::number(days) +
             QStringLiteral(" calendar days, ending today)")
      << QStringLiteral("(coverage uses enrolled devices only; per-device rows still show every history id for audit)");
  // Oldest day first: with `days` 7, k runs from 6 down to 0, which is today. Zero or a negative
  // number still gives one day, today.
  for (int k = std::max(days, 1) - 1; k >= 0; --k) {
    // Steps through the calendar instead of adding 86400 seconds, since a day on which the clocks
    // change can last 23 or 25 hours.
    const Date dayStart = platform::Calendar::addingDays(today, -k);
    const Date dayEnd = platform::Calendar::addingDays(dayStart, 1);
    // A past day runs to its end, today only up to `now`. At 15:00 on a day without a clock
    // change, today's span_s is 54000.
    const Date spanEnd = std::min(dayEnd, now);
    // Printed below both as a fraction and as a rounded percentage. The four decimals keep what
    // rounding hides: 0.9967 shows as 100% although the day was not fully covered.
    const double coverage = coverageOf(dayStart, now);
    out << QStringLiteral("### day ") + dayLabel(dayStart) + QStringLiteral("  span_s=") +
               wholeSeconds(spanEnd.timeIntervalSince(dayStart)) + QStringLiteral("  coverage=") +
               QString::asprintf("%.4f", coverage) + QStringLiteral("  (") +
               QString::number(qint64(std::round(coverage * 100))) + QStringLiteral("%)");
    const auto account = tl::accountIntervals(enrolled.ready(), dayStart, spanEnd);
    if (account.empty()) out << QStringLiteral("  account_states: (none — no knowable devices)");
    // all_on needs a known device, so 0/0 sets neither flag. 2/2 gives all_on, 1/2 gives some_on,
    // and 0/2 leaves both false.
    for (const tl::AccountInterval &a : account)
      out << QStringLiteral("  account ") % stretch(a.start, a.end) % QStringLiteral(" on=") % QString::number(a.onCount) %
                 u'/' % QString::number(a.total) % QStringLiteral(" all_on=") % flag(a.total > 0 && a.onCount == a.total) %
                 QStringLiteral(" some_on=") % flag(a.onCount > 0 && a.onCount < a.total) % QStringLiteral(" dur_s=") %
                 wholeSeconds(a.end.timeIntervalSince(a.start));
    for (size_t i = 0; i < historyIds.size(); ++i) {
      const QString &id = historyIds[i];
      // The platform is that of the group's first event, which relies on every group holding at
      // least one.
      out << QStringLiteral("  device ") + shortId(id) + QStringLiteral(" (") + groups.at(id).front().platform +
                 QStringLiteral(") enrolled=") + flag(isEnrolled(id)) + u':';
      const auto own = perDevice[i].intervals(dayStart, spanEnd);
      if (own.empty()) out << QStringLiteral("    (no intervals)");
      for (const tl::Interval &interval : own) out << intervalLine(interval);
    }
  }
  out << QString();

  // Today's bars.
  out << QStringLiteral("## Today bars (one per enrolled device, as the History screen draws them)");
  {
    const Date spanEnd = std::min(platform::Calendar::addingDays(today, 1), now);
    std::vector<std::pair<QString, QString>> bars;  // id and platform
    if (!devices.empty()) {
      for (const FilterDeviceShareStatus &d : devices) {
        // Takes the platform from the first entry with this id. If an id is listed as android and
        // then as chrome, it gets two bars, both labelled android.
        const auto first = std::find_if(devices.begin(), devices.end(),
                                        [&](const FilterDeviceShareStatus &x) { return x.deviceId == d.deviceId; });
        bars.emplace_back(d.deviceId, first->platform);
      }
    } else {
      // With no device list every history id is enrolled.
      for (const QString &id : historyIds) bars.emplace_back(id, groups.at(id).front().platform);
    }
    for (const auto &[id, platform] : bars) {
      // One index serves both the events and the prepared timeline. An id that `enrolled` does not
      // know still gets its line, with events=0 and intervals=0, followed by the note that nothing
      // is claimed.
      const auto index = enrolled.indexOf(id);
      const size_t count = index ? enrolled.events(*index).size() : 0;
      const auto own = index ? enrolled.ready()[*index].intervals(today, spanEnd) : std::vector<tl::Interval>();
      out << QStringLiteral("  device=") + shortId(id) + QStringLiteral(" platform=") + platform +
                 QStringLiteral(" events=") + QString::number(count) + QStringLiteral(" intervals=") +
                 QString::number(own.size());
      if (own.empty()) out << QStringLiteral("    (nothing claimed today)");
      for (const tl::Interval &interval : own) out << intervalLine(interval);
    }
  }
  out << QString();

  // The latest event of each device: the greatest time, the first returned on a tie.
  out << QStringLiteral("## Latest event per device (quick skim)");
  for (const QString &id : historyIds) {
    const std::vector<FilterStatusEvent> &events = groups.at(id);
    // Starts from the first event and moves on only for a strictly later time, so the group need
    // not be sorted. With <= the last of several tied events would win.
    const FilterStatusEvent *latest = &events.front();
    for (const FilterStatusEvent &e : events)
      if (latest->at < e.at) latest = &e;
    out << QStringLiteral("  ") + id + QStringLiteral(": ") + (latest->isOn ? QStringLiteral("ON") : QStringLiteral("OFF")) +
               QStringLiteral(" at ") + stamp(latest->at) + QStringLiteral(" reason=") + latest->reason.value_or(kNone) +
               QStringLiteral(" platform=") + latest->platform;
  }
  out << QString() << QStringLiteral("— end dump —");
  return out.take();
}

}  // namespace vantry::FilterHistoryDebugDump
