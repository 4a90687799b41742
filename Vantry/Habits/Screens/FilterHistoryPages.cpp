/*
 * Draws a person's filter history as a week of day bars, and one device's events as a list opened
 * from it. Both start from status events, which the timeline code turns into on/off intervals for
 * a day and then into segments marked confirmed or not. The history page shows the lists it was
 * given until the fetches return, and merges the browser guard's rows into either version. One
 * colour order serves both the device icons and the bars, so a device looks the same in both. A
 * tapped off stretch becomes one selection that all the day bars read.
 */
#include "FilterHistoryPages.h"

#include "Filter/BrowserGuardFilterHistory.h"
#include "Social/SharingService.h"
#include "Filter/BrowserGuardService.h"
#include "Filter/FilterDiagnosticsReport.h"
#include "Filter/FilterDurationText.h"
#include "Filter/FilterRouteProbe.h"
#include "Filter/FilterUptimeService.h"
#include "Filter/NetworkFilterController.h"
#include "Social/FilterHistoryDebugDump.h"
#include "Habits/FilterDeviceHelpers.h"
#include "Health/DeviceTrackColors.h"
#include "Kit/CentredColumn.h"
#include "Kit/ColorHex.h"
#include "Kit/NavigationLink.h"
#include "Kit/VTHapticButtonStyle.h"
#include "Habits/Screens/WrappingIconRows.h"

#include "filter-model/src/FilterAppGroupStore.h"
#include "filter-model/src/FilterDeviceID.h"
#include "filter-model/src/FilterPlatforms.h"

#include "platform/core/Async.h"
#include "platform/core/Calendar.h"
#include "platform/core/DateFormat.h"
#include "platform/core/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/GeometryReader.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/system/Pasteboard.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <set>

namespace vantry {
namespace filter_pages_detail {

namespace tl = FilterStatusTimeline;
using platform::Date;

const QString kPaper = QStringLiteral("C9C6BC");
const QString kCard = QStringLiteral("D6CFB8");

// Serves as the visible tag and as part of accessibility identifiers; an id shorter than 8
// characters is used whole.
QString shortId(const QString &deviceId) { return deviceId.left(8); }

QString deviceLabel(const QString &deviceId, const QString &resolvedPlatform) {
  return filterDeviceDisplayName(deviceId, resolvedPlatform);
}

ui::View sectionHeading(const QString &text) {
  return ui::Text(text)
      .tracking(0.8)
      .font(ui::Font::caption())
      .fontWeight(ui::Font::Weight::semibold)
      .textCase(ui::TextCase::uppercase)
      .foregroundStyle(ui::ShapeStyle::secondary());
}

// The frame both filter pages share: paper under a scrolling column at most 620 wide.
ui::View filterPage(ui::Views sections, const QString &title) {
  return ui::ScrollView(ui::verticalAxis, true,
                        centredColumn(ui::VStack(ui::HorizontalAlignment::leading(), 22.0, std::move(sections)).padding(20)))
      .background(ui::View(colorFromHex(kPaper)).ignoresSafeArea())
      .navigationTitle(title);
}

// summaryText and body both get their segments here, so the caption and the bar split a track at
// the same point.
std::vector<tl::Segment> trackSegments(const FilterDayBarsView::Track &t) {
  return tl::segments(t.intervals, t.reportedThrough);
}

// Rebuilds an interval from the segment so it can be compared whole with the picked one. The track
// must match as well, since two devices can be off during the same hours.
bool sameOff(const std::optional<FilterDayBarsView::OffSelection> &selection, const FilterDayBarsView::Track &t,
             const tl::Segment &s) {
  return selection && selection->trackId == t.id && selection->label == t.label && selection->symbol == t.symbol &&
         selection->interval == tl::Interval{s.start, s.end, s.isOn};
}

}  // namespace filter_pages_detail

// ---- Day bars.

ui::Color FilterDayBarsView::onColor() {
  static const ui::Color color = colorFromHex(u"#93A97E");
  return color;
}

ui::Color FilterDayBarsView::offColor() {
  static const ui::Color color = colorFromHex(u"#C0836F");
  return color;
}

// Position on the bar's 24-hour scale: 06:30 gives 6.5. Times outside the day are pinned to its
// edges, so an interval that began the evening before starts at 0.
double FilterDayBarsView::hourOf(platform::Date t, platform::Date dayStart) {
  return std::clamp(t.timeIntervalSince(dayStart) / 3600.0, 0.0, 24.0);
}

// Turns a tap on the bar into an off interval. A tap inside one wins at once; otherwise the
// nearest is taken if it is close enough, because a short stop is too thin to hit exactly.
std::optional<FilterDayBarsView::OffSelection> FilterDayBarsView::hitOff(const Track &track, double x, double w,
                                                                         platform::Date dayStart) {
  // Written as a negation so that a NaN width is turned away along with zero and negative ones,
  // before the division below.
  if (!(w > 0)) return std::nullopt;
  // A tap at x = 150 on a bar 300 wide gives 12.0, the middle of the day. The clamp keeps taps
  // past the ends within 0 to 24.
  const double tap = std::clamp(x, 0.0, w) / w * 24.0;
  const FilterStatusTimeline::Interval *nearest = nullptr;
  double nearestDistance = 0;
  for (const auto &i : track.intervals) {
    if (i.isOn) continue;
    const double from = hourOf(i.start, dayStart), to = hourOf(i.end, dayStart);
    // The end is exclusive, so a tap exactly where an off interval stops isn't inside it.
    if (from <= tap && tap < to) return OffSelection{track.id, track.label, track.symbol, i};
    // Measured from the edge that faces the tap. Neither distance can be negative here, because
    // the containing case has already returned.
    const double distance = tap < from ? from - tap : tap - to;
    // The strict comparison keeps the first of two equally near intervals.
    if (!nearest || distance < nearestDistance) {
      nearest = &i;
      nearestDistance = distance;
    }
  }
  // The reach is one hour on the scale. For a stop from 13.0 to 13.1, a tap at 12.4 is 0.6 away
  // and picks it, while one at 11.5 is 1.5 away and picks nothing.
  if (!nearest || nearestDistance > 1) return std::nullopt;
  return OffSelection{track.id, track.label, track.symbol, *nearest};
}

// Pools the intervals and segments of all the tracks before asking for the text, so a day with
// several devices gets one caption.
QString FilterDayBarsView::summaryText(const std::vector<Track> &tracks, platform::Date dayStart) {
  std::vector<FilterStatusTimeline::Interval> intervals;
  std::vector<FilterStatusTimeline::Segment> segments;
  for (const Track &t : tracks) {
    intervals.insert(intervals.end(), t.intervals.begin(), t.intervals.end());
    const auto own = filter_pages_detail::trackSegments(t);
    segments.insert(segments.end(), own.begin(), own.end());
  }
  return FilterStatusTimeline::daySummaryText(intervals, segments, dayStart);
}

// The 0.38 here has to stay equal to the opacity body gives unconfirmed segments, or the key no
// longer matches the bars.
ui::View FilterDayBarsView::legend() {
  const auto item = [](ui::Color color, double opacity, const char *text) {
    return ui::View(ui::HStack(ui::VerticalAlignment::center(), 5.0,
                               {ui::Capsule(ui::RoundedCornerStyle::continuous).fill(color).opacity(opacity).frame(14, 8),
                                ui::Text(QString::fromUtf8(text))
                                    .font(ui::Font::caption())
                                    .foregroundStyle(ui::ShapeStyle::secondary())}));
  };
  return WrappingIconRows(14, 6, true,
                          {item(onColor(), 1, "On"), item(offColor(), 1, "Off"), item(onColor(), 0.38, "Not reported yet")});
}

ui::View FilterDayBarsView::body(ui::Context &ctx) const {
  namespace d = filter_pages_detail;
  const platform::Date dayStart = platform::Calendar::startOfDay(day);
  const bool dark = ctx.environment<ui::ColorSchemeKey>() == ui::ColorScheme::dark;
  // Looks at the intervals themselves, so an off stretch that is still unconfirmed colours the
  // caption too.
  bool anyOff = false;
  for (const Track &t : tracks)
    for (const auto &i : t.intervals) anyOff = anyOff || !i.isOn;

  ui::Views rows;
  rows.push_back(ui::HStack(ui::VerticalAlignment::firstTextBaseline(), std::nullopt,
                            {ui::Text(title).font(ui::Font::headline()).foregroundStyle(colorFromHex(u"000000")).lineLimit(1),
                             ui::Spacer(8.0),
                             ui::Text(summaryText(tracks, dayStart))
                                 .font(ui::Font::subheadline())
                                 .fontWeight(ui::Font::Weight::semibold)
                                 .lineLimit(1)
                                 .minimumScaleFactor(0.8)
                                 .foregroundStyle(anyOff ? ui::ShapeStyle(offColor()) : ui::ShapeStyle::secondary())})
                     .padding(ui::Edge::bottom, 6));
  // The message is given the height of a bar, so an empty day takes as much room as a day with one
  // track.
  if (tracks.empty()) {
    rows.push_back(ui::Text(QStringLiteral("No status reported"))
                       .font(ui::Font::subheadline())
                       .foregroundStyle(ui::ShapeStyle::secondary())
                       .frame(std::nullopt, barHeight));
  }
  // One note is enough to give all the rows a note column, blank where a track has none. Otherwise
  // the bars would start at different places and their hours wouldn't line up.
  const bool anyNote = std::any_of(tracks.begin(), tracks.end(), [](const Track &t) { return t.note.has_value(); });
  for (const Track &t : tracks) {
    ui::Views row;
    row.push_back(ui::Image::system(t.symbol)
                      .font(ui::Font::system(14))
                      .foregroundStyle(t.color)
                      .frame(iconWidth, std::nullopt)
                      .accessibilityLabel(t.label));
    if (anyNote)
      row.push_back(ui::Text(t.note.value_or(QString()))
                        .font(ui::Font::caption2())
                        .foregroundStyle(ui::ShapeStyle::secondary())
                        .lineLimit(1)
                        .frame(58, std::nullopt, ui::Alignment::leading()));
    const std::vector<FilterStatusTimeline::Segment> segments = d::trackSegments(t);
    const double height = barHeight;
    // The drawing and tap closures take copies, so they don't depend on this view object still
    // existing when they run.
    const auto pick = onSelectOff;
    const auto chosen = selection;
    row.push_back(
        ui::GeometryReader([t, segments, dayStart, height, pick, chosen, dark](const ui::GeometryProxy &g) {
          const double w = g.size().width();
          ui::Views layers;
          // The faint full-width capsule lies under the segments, so hours without a report show
          // as empty track and not as on or off.
          layers.push_back(ui::Capsule(ui::RoundedCornerStyle::continuous)
                               .fill(dark ? ui::Color::white().opacity(0.07) : ui::Color::black().opacity(0.05)));
          for (const auto &s : segments) {
            const double hours = std::max(0.0, hourOf(s.end, dayStart) - hourOf(s.start, dayStart));
            // While something is picked, the other off segments fade and the on segments keep
            // their strength.
            const bool dimmed = chosen && !s.isOn && !d::sameOff(chosen, t, s);
            // The two opacities multiply: an unconfirmed off segment that isn't the picked one is
            // drawn at 0.38 times 0.35, about 0.13. The width has a floor of 2, since a one-minute
            // stop on a bar 300 wide would come to about 0.2 and vanish.
            layers.push_back(ui::Rectangle()
                                 .fill(s.isOn ? onColor() : offColor())
                                 .opacity(s.confirmed ? 1.0 : 0.38)
                                 .opacity(dimmed ? 0.35 : 1.0)
                                 .frame(std::max(hours * w / 24.0, 2.0), height)
                                 .offset(hourOf(s.start, dayStart) * w / 24.0, 0));
          }
          // Clipping comes after the segments are laid out, so the first and last take on the
          // rounded ends. The same capsule is set as the tap area.
          return ui::View(ui::ZStack(ui::Alignment::leading(), std::move(layers)))
              .frame(w, height, ui::Alignment::leading())
              .clipShape(ui::Capsule(ui::RoundedCornerStyle::continuous))
              .shadow(ui::Color::black().opacity(0.13), 5, 0, 2)
              .contentShape(ui::Capsule(ui::RoundedCornerStyle::continuous))
              .onTapGestureAt(1, [t, w, dayStart, pick](QPointF at) {
                // A tap that finds no off interval does nothing, and so does a bar that was given
                // no handler.
                if (const auto hit = hitOff(t, at.x(), w, dayStart); hit && pick) pick(*hit);
              });
        })
            .frame(std::nullopt, barHeight)
            .accessibilityIdentifier(QStringLiteral("filter-day-bar-") + t.id.left(8)));
    rows.push_back(ui::HStack(ui::VerticalAlignment::center(), 10.0, std::move(row)));
  }
  return ui::VStack(ui::HorizontalAlignment::leading(), 10.0, std::move(rows));
}

ui::View FilterOffReadout::body(ui::Context &) const {
  namespace d = filter_pages_detail;
  const QString range = pick ? QStringLiteral("Off ") + formatTimeRange(pick->interval.start, pick->interval.end, false)
                             : QStringLiteral("Off");
  const QString length =
      pick ? formatDuration(pick->interval.end.timeIntervalSince(pick->interval.start)) : QStringLiteral("0m");
  return ui::HStack(ui::VerticalAlignment::center(), 10.0,
                    {ui::Text(range).font(ui::Font::subheadline()).foregroundStyle(ui::ShapeStyle::secondary()).lineLimit(2),
                     ui::Spacer(8.0),
                     ui::Text(length)
                         .font(ui::Font::subheadline())
                         .fontWeight(ui::Font::Weight::semibold)
                         .foregroundStyle(FilterDayBarsView::offColor())})
      .frameMaxWidth(ui::infinity, ui::Alignment::leading())
      .opacity(pick ? 1.0 : 0.0)
      .accessibilityHidden(!pick)
      .accessibilityIdentifier(QStringLiteral("filter-off-readout"));
}

// ---- History page.

bool FilterDetailView::sortsBefore(const FilterDeviceShareStatus &a, const FilterDeviceShareStatus &b) {
  // Orders by platform, then by enrolment date, then by id. The id settles ties, so the order of
  // two devices doesn't depend on how the list arrived.
  const int ra = filterPlatformOrder(resolvedFilterPlatform(a.platform, a.deviceId));
  const int rb = filterPlatformOrder(resolvedFilterPlatform(b.platform, b.deviceId));
  if (ra != rb) return ra < rb;
  // A device without an enrolment date counts as the oldest and comes first within its platform.
  const platform::Date ea = a.enrolledAt.value_or(platform::Date::distantPast());
  const platform::Date eb = b.enrolledAt.value_or(platform::Date::distantPast());
  if (ea != eb) return ea < eb;
  return a.deviceId < b.deviceId;
}

// Sorts its own copy, so the caller's list keeps its order.
std::vector<FilterDeviceShareStatus> FilterDetailView::sortedDevices(std::vector<FilterDeviceShareStatus> devices) {
  std::stable_sort(devices.begin(), devices.end(), sortsBefore);
  return devices;
}

namespace filter_pages_detail {

// Builds the tracks of one day. With devices known there is one track per device, in the order
// given, even for a device with no events. Without any, the tracks come from the ids found in the
// events, so history can still be drawn when the device list is empty.
std::vector<FilterDayBarsView::Track> tracksOfDay(const std::vector<FilterDeviceShareStatus> &sorted,
                                                  const std::vector<QString> &colourOrder,
                                                  const FilterStatusTimeline::EventsByDevice &grouped, Date day, Date now) {
  const Date dayStart = platform::Calendar::startOfDay(day);
  // Today ends at `now`, so no state is drawn for hours that haven't come yet.
  const Date end = std::min(platform::Calendar::nextStartOfDay(dayStart), now);
  // A day that starts at or after `now` has no length and gets no tracks.
  if (!(dayStart < end)) return {};
  std::vector<FilterDayBarsView::Track> tracks;
  if (!sorted.empty()) {
    const auto groups = groupFilterDevicesByPlatform(sorted);
    for (const auto &device : sorted) {
      const QString platform = resolvedFilterPlatform(device.platform, device.deviceId);
      const auto group = groups.find(platform);
      // The short id is added as a note when two or more devices share a platform, as their
      // symbols are then alike.
      const bool shared = group != groups.end() && group->second.size() > 1;
      const std::optional<size_t> events = grouped.indexOf(device.deviceId);
      FilterDayBarsView::Track t;
      t.id = device.deviceId;
      t.label = deviceLabel(device.deviceId, platform);
      t.symbol = filterPlatformSymbol(platform);
      t.color = colorFromHex(deviceTrackColorHex(device.deviceId, colourOrder));
      if (shared) t.note = shortId(device.deviceId);
      // A device that the events don't mention keeps an empty interval list and so shows a bare
      // bar.
      if (events) t.intervals = grouped.ready()[*events].intervals(dayStart, end);
      // Marks how far the device has reported; trackSegments passes it on when the segments are
      // made.
      t.reportedThrough = device.lastEventAt;
      tracks.push_back(std::move(t));
    }
    return tracks;
  }
  const std::vector<QString> &ids = grouped.ids();  // ascending
  // The index reads ids, events and ready alike, so the code relies on those lists running in
  // parallel.
  for (size_t i = 0; i < ids.size(); ++i) {
    const QString &id = ids[i];
    const auto &events = grouped.events(i);
    // Taking the front event relies on an id being listed with at least one event.
    const QString platform = resolvedFilterPlatform(events.front()->platform, id);
    FilterDayBarsView::Track t;
    t.id = id;
    t.label = deviceLabel(id, platform);
    t.symbol = filterPlatformSymbol(platform);
    t.color = colorFromHex(deviceTrackColorHex(id, ids));
    if (ids.size() > 1) t.note = shortId(id);
    t.intervals = grouped.ready()[i].intervals(dayStart, end);
    // With no device record to supply the last report, the latest event time stands in for it,
    // whatever order the events are in.
    for (const FilterStatusEvent *e : events)
      if (!t.reportedThrough || *t.reportedThrough < e->at) t.reportedThrough = e->at;
    tracks.push_back(std::move(t));
  }
  return tracks;
}

}  // namespace filter_pages_detail

std::vector<FilterDayBarsView::Track> FilterDetailView::dayTracks(const std::vector<FilterDeviceShareStatus> &sorted,
                                                                  const std::vector<QString> &colourOrder,
                                                                  const std::vector<FilterStatusEvent> &history,
                                                                  platform::Date day, platform::Date now) {
  // Grouping is the step that the weekly version does once for all its days; this one does it for
  // a single day.
  const FilterStatusTimeline::EventsByDevice grouped(history, sorted);
  return filter_pages_detail::tracksOfDay(sorted, colourOrder, grouped, day, now);
}

std::vector<std::vector<FilterDayBarsView::Track>> FilterDetailView::weekTracks(
    const std::vector<FilterDeviceShareStatus> &sorted, const std::vector<QString> &colourOrder,
    const std::vector<FilterStatusEvent> &history, const std::vector<platform::Date> &days, platform::Date now) {
  // Groups the history once and reuses the result for the whole week, instead of going through all
  // the events again for each day.
  const FilterStatusTimeline::EventsByDevice grouped(history, sorted);
  return weekTracks(sorted, colourOrder, grouped, days, now);
}

// The result runs parallel to `days`, with an empty list for a day that has no tracks, so the
// caller can pair the two by index.
std::vector<std::vector<FilterDayBarsView::Track>> FilterDetailView::weekTracks(
    const std::vector<FilterDeviceShareStatus> &sorted, const std::vector<QString> &colourOrder,
    const FilterStatusTimeline::EventsByDevice &grouped, const std::vector<platform::Date> &days, platform::Date now) {
  std::vector<std::vector<FilterDayBarsView::Track>> out;
  out.reserve(days.size());
  for (const platform::Date day : days)
    out.push_back(filter_pages_detail::tracksOfDay(sorted, colourOrder, grouped, day, now));
  return out;
}

namespace filter_pages_detail {

// What the page has fetched so far, held as one state value so that a write replaces it in a
// single step.
struct Refreshed {
  // Unset means not fetched yet, and the page then shows the list it was opened with. A fetched
  // list that is empty is a real answer and replaces that list.
  std::optional<std::vector<FilterDeviceShareStatus>> devices;
  std::optional<std::vector<FilterStatusEvent>> history;
  // The browser guard's devices and events as the backend has them (own page only).
  std::vector<FilterDeviceShareStatus> guardDevices;
  std::vector<FilterStatusEvent> guardHistory;
};

// Both fetches start together and are taken in a fixed order: devices, then
// history; the own page then reads its browser guard's rows back.
QCoro::Task<> refreshHistoryPage(platform::CancellationToken token, QString ownerId, bool isSelf,
                                 ui::State<Refreshed> refreshed) {
  // Comes before the check for an owner id, so one's own page starts the guard service even when
  // there is no id to fetch with.
  if (isSelf) BrowserGuardService::shared().start();
  if (ownerId.isEmpty()) co_return;
  SharingService &sharing = SharingService::shared();
  auto devicesTask = sharing.fetchFilterDeviceStatuses(ownerId, true);
  auto historyTask = sharing.fetchFilterStatusHistory(ownerId, true);
  std::vector<FilterDeviceShareStatus> devices = co_await std::move(devicesTask);
  std::vector<FilterStatusEvent> history = co_await std::move(historyTask);
  // Checked after the waits, so a task cancelled meanwhile doesn't write its results into the
  // page.
  if (token.isCancelled()) co_return;
  // Alters a copy of the current value, which keeps the guard lists already there, and assigns it
  // once, so devices and history change together.
  Refreshed next = refreshed.get();
  next.devices = std::move(devices);
  next.history = std::move(history);
  // Published before the guard's rows are fetched, so the main lists don't have to wait for that
  // further request.
  refreshed = next;
  if (!isSelf) co_return;
  const std::vector<FilterStatusEvent> rows = co_await FilterUptimeService::shared().fetchChromeGuardHistory();
  if (token.isCancelled()) co_return;
  std::vector<ChromeGuardRow> guardRows;
  guardRows.reserve(rows.size());
  for (const FilterStatusEvent &e : rows) guardRows.push_back({e.deviceId, e.platform, e.at, e.isOn, e.reason});
  std::pair<FilterDevices, FilterEvents> guard = chromeGuardStatusesAndEvents(guardRows);
  // Read again because another wait lies between this and the first write; going on from the older
  // copy could undo a change made in that time.
  next = refreshed.get();
  next.guardDevices = std::move(guard.first);
  next.guardHistory = std::move(guard.second);
  refreshed = next;
}

// This computer's facts for the debug text of the own page.
FilterHistoryDebugDump::LocalExtras localDebugExtras() {
  FilterHistoryDebugDump::LocalExtras x;
  x.thisDeviceId = FilterDeviceID::current();
  x.thisPlatform = QStringLiteral("macos");  // the platform word the backend knows this app by
  const FilterRunState state = NetworkFilterController::shared().runState.get();
  x.liveTunnelProtecting = state == FilterRunState::on;
  x.liveTunnelState = filterRunStateName(state);
  x.bufferedEvents = loadBufferedFilterEvents(filterAppGroupDefaults());
  // Events in the file that were already uploaded are left out, so the pending list holds just
  // those whose ids aren't among the uploaded ones.
  const QSet<QUuid> uploaded = uploadedUptimeFileIds();
  for (const FilterUptimeEvent &e : readUptimeEventsFile())
    if (!uploaded.contains(e.id)) x.pendingFileEvents.push_back(e);
  x.liveDeviceStatuses = FilterUptimeService::shared().deviceStatuses.get();
  x.amazonGuardLines = currentChromeGuardDebugLines();
  return x;
}

// The flag goes back 2 s after a copy; the first of several resets clears it.
QCoro::Task<> resetCopiedFlag(ui::State<bool> copied) {
  co_await platform::sleepOnClock(2);
  copied = false;
}

// One tappable device icon. Colour and id tag are decided by the caller, because both depend on
// the other devices in the row; a retired device is drawn at half strength.
ui::View deviceCell(const FilterDeviceShareStatus &device, const ui::Color &color, bool compact, bool showsId,
                    std::function<ui::View()> destination) {
  const QString platform = resolvedFilterPlatform(device.platform, device.deviceId);
  ui::Views label;
  label.push_back(ui::Image::system(filterPlatformSymbol(platform))
                      .font(ui::Font::system(compact ? 32 : 40, ui::Font::Weight::medium))
                      .foregroundStyle(color)
                      .frame(compact ? 48 : 56, compact ? 48 : 56));
  if (showsId)
    label.push_back(ui::Text(shortId(device.deviceId))
                        .font(ui::Font::system(10, ui::Font::Weight::medium))
                        .foregroundStyle(ui::ShapeStyle::secondary()));
  return NavigationLink(std::move(destination), ui::VStack(ui::HorizontalAlignment::center(), 2.0, std::move(label))
                                                    .opacity(device.isRetired() ? 0.5 : 1.0)
                                                    .contentShape(ui::Rectangle()))
      .buttonStyle(VTHapticButtonStyle::plainTap())
      .accessibilityLabel(deviceLabel(device.deviceId, platform))
      .accessibilityIdentifier(QStringLiteral("filter-device-") + shortId(device.deviceId));
}

}  // namespace filter_pages_detail

// Merges the guard's data into the given lists without altering them. body and the copy button
// both use it, so the copied text is built by the same rules as what is on screen.
FilterDetailView::Shown FilterDetailView::withBrowserGuard(const std::vector<FilterDeviceShareStatus> &devices,
                                                          const std::vector<FilterStatusEvent> &history, bool isSelf,
                                                          const BrowserGuardReport &report,
                                                          const std::vector<FilterDeviceShareStatus> &remoteGuardDevices,
                                                          const std::vector<FilterStatusEvent> &remoteGuardHistory) {
  Shown shown;
  // History has to come first: the device step below reads the merged events, not the ones passed
  // in.
  shown.history = withChromeGuardEvents(history, isSelf, report, remoteGuardHistory);
  shown.devices =
      withChromeGuardHistory(withChromeGuardDeviceStatus(devices, isSelf, report, remoteGuardDevices), shown.history);
  return shown;
}

QString FilterDetailView::debugReport(const std::vector<FilterDeviceShareStatus> &shownDevices,
                                      const std::vector<FilterStatusEvent> &shownHistory, platform::Date now) const {
  // Facts about this computer are gathered for one's own page and left unset for someone else's,
  // where they would describe the wrong person's device.
  std::optional<FilterHistoryDebugDump::LocalExtras> extras;
  if (isSelf) extras = filter_pages_detail::localDebugExtras();
  return FilterHistoryDebugDump::filterHistoryDebugDump(ownerId, isSelf, name, shownDevices, shownHistory, liveSelfOn, now,
                                                        7, extras);
}

ui::View FilterDetailView::body(ui::Context &ctx) const {
  namespace d = filter_pages_detail;
  // One selection for the whole week, so picking a stretch on one day replaces a pick on another.
  auto selectedOff = ctx.state<std::optional<FilterDayBarsView::OffSelection>>(std::nullopt);
  auto refreshed = ctx.state<d::Refreshed>({});
  auto copiedDebug = ctx.state<bool>(false);

  // Observing the service redraws the page when its report changes, with no new fetch.
  const BrowserGuardReport &guardReport = ctx.observe(BrowserGuardService::shared()).report.get();
  // Devices and history fall back separately to the lists the page was opened with.
  const Shown shown = withBrowserGuard(refreshed->devices ? *refreshed->devices : devices,
                                       refreshed->history ? *refreshed->history : history, isSelf, guardReport,
                                       refreshed->guardDevices, refreshed->guardHistory);
  const std::vector<FilterStatusEvent> &shownHistory = shown.history;
  const std::vector<FilterDeviceShareStatus> &shownDevices = shown.devices;
  const std::vector<FilterDeviceShareStatus> sorted = sortedDevices(shownDevices);
  // Taken once from the merged list and used for the icons and the bars alike; separate orders
  // could give one device two colours.
  const std::vector<QString> colourOrder = deviceTrackOrder(shownDevices);
  // One instant for the whole pass, so the days of the week are all cut off at the same moment.
  const platform::Date now = platform::Date::now();
  // From three devices on, the icons and the gaps between them shrink to fit the row.
  const bool compact = sorted.size() >= 3;

  // Counts devices per platform, so the id tag under an icon appears just where two or more would
  // look the same.
  std::map<QString, size_t> perPlatform;
  for (const auto &device : sorted) ++perPlatform[resolvedFilterPlatform(device.platform, device.deviceId)];

  ui::Views devicesSection{d::sectionHeading(QStringLiteral("Devices"))};
  if (sorted.empty()) {
    devicesSection.push_back(ui::Text(QStringLiteral("No devices enrolled yet."))
                                 .font(ui::Font::subheadline())
                                 .foregroundStyle(ui::ShapeStyle::secondary()));
  } else {
    ui::Views cells;
    for (const auto &device : sorted) {
      const ui::Color color = colorFromHex(deviceTrackColorHex(device.deviceId, colourOrder));
      FilterDeviceDetailView page;
      page.device = device;
      page.color = color;
      // The device page gets the full list and history and not just its own part, because its days
      // method filters by all enrolled devices first.
      page.devices = sorted;
      page.history = shownHistory;
      page.isThisDevice = FilterDeviceDetailView::isThisDeviceFor(isSelf, device.deviceId);
      // The page is captured by value, so the link owns what it will show. The lists in it are
      // those of this pass.
      cells.push_back(d::deviceCell(device, color, compact,
                                    perPlatform[resolvedFilterPlatform(device.platform, device.deviceId)] > 1,
                                    [page] { return ui::View(page); }));
    }
    devicesSection.push_back(ui::View(WrappingIconRows(compact ? 22 : 40, 12, true, std::move(cells)))
                                 .accessibilityIdentifier(QStringLiteral("filter-devices-row")));
  }

  ui::Views historySection;
  // Either list is enough to draw the week: enrolled devices without events still get bars.
  if (shownHistory.empty() && sorted.empty()) {
    historySection.push_back(ui::Label(QStringLiteral("No filter activity yet"), QStringLiteral("clock"))
                                 .font(ui::Font::subheadline())
                                 .foregroundStyle(ui::ShapeStyle::secondary()));
  } else {
    // Tapping the picked stretch again clears it; tapping another one moves the pick there.
    const auto select = [selectedOff](const FilterDayBarsView::OffSelection &pick) {
      selectedOff = selectedOff.get() == pick ? std::nullopt : std::optional(pick);
    };
    ui::Views days;
    const std::vector<platform::Date> week = recentDayStartsNewestFirst(7);
    // Indexed like `week`, which the loop below depends on.
    std::vector<std::vector<FilterDayBarsView::Track>> weekOfTracks =
        weekTracks(sorted, colourOrder, shownHistory, week, now);
    for (size_t i = 0; i < week.size(); ++i) {
      const platform::Date day = week[i];
      FilterDayBarsView bars;
      // Moved out to avoid a copy; no entry is read a second time.
      bars.tracks = std::move(weekOfTracks[i]);
      bars.day = day;
      bars.title = dayCaption(day);
      // Given to all seven days, so a pick on one day also fades the off stretches of the others.
      bars.selection = selectedOff.get();
      bars.onSelectOff = select;
      const auto &pick = selectedOff.get();
      FilterOffReadout readout;
      // The details appear under the day on which the picked interval starts. The other days keep
      // an empty readout, so their spacing is the same.
      if (pick && platform::Calendar::isSameDay(pick->interval.start, day)) readout.pick = pick;
      days.push_back(ui::VStack(ui::HorizontalAlignment::center(), 16.0, {ui::View(bars), ui::View(readout)}));
    }
    historySection.push_back(ui::VStack(ui::HorizontalAlignment::center(), 22.0, std::move(days)));
    historySection.push_back(FilterDayBarsView::legend());
  }

  // Keeps a copy of the page and the state handles, and merges again at the tap. The text
  // therefore reflects fetches and guard reports that have come in by then.
  const auto copyDebugReport = [page = *this, refreshed, copiedDebug] {
    const d::Refreshed &r = *refreshed;
    const Shown lists = withBrowserGuard(r.devices ? *r.devices : page.devices, r.history ? *r.history : page.history,
                                         page.isSelf, BrowserGuardService::shared().report.get(), r.guardDevices,
                                         r.guardHistory);
    const QString text = page.debugReport(lists.devices, lists.history, platform::Clock::now());
    platform::Pasteboard::clearContents();
    // If the pasteboard refuses the text, the label doesn't change and so doesn't claim a copy was
    // made.
    if (!platform::Pasteboard::setString(text)) return;
    copiedDebug = true;
    // Detached so that the tap handler returns at once while the reset waits in the background.
    platform::detach(d::resetCopiedFlag(copiedDebug));
  };
  const ui::View copyButton =
      ui::Button(copyDebugReport,
                 ui::Label(*copiedDebug ? QStringLiteral("Copied — paste into a chat") : QStringLiteral("Copy history for debugging"),
                           *copiedDebug ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("doc.on.doc"))
                     .font(ui::Font::subheadline())
                     .fontWeight(ui::Font::Weight::semibold)
                     .frameMaxWidth(ui::infinity, ui::Alignment::leading())
                     .padding(ui::Edges::vertical(), 12)
                     .padding(ui::Edges::horizontal(), 14)
                     .background(colorFromHex(d::kCard), ui::AnyShape(ui::RoundedRectangle(12))))
          .buttonStyle(VTHapticButtonStyle::plainTap())
          .accessibilityIdentifier(QStringLiteral("filter-history-copy-debug"));
  const ui::View debugSection = ui::VStack(
      ui::HorizontalAlignment::leading(), 8.0,
      {d::sectionHeading(QStringLiteral("Debug")), copyButton,
       ui::Text(QStringLiteral("Copies the last week's raw events, device states and coverage math, ready to paste into a model."))
           .font(ui::Font::caption2())
           .foregroundStyle(ui::ShapeStyle::secondary())});

  // The refresh is attached to the finished page and keyed by the owner's id. It gets the state
  // handle, through which its results reach the next pass.
  return d::filterPage({ui::VStack(ui::HorizontalAlignment::leading(), 12.0, std::move(devicesSection)),
                        ui::VStack(ui::HorizontalAlignment::leading(), 22.0, std::move(historySection)), debugSection},
                       name)
      .task(ui::AnyHashable(ownerId), &d::refreshHistoryPage, ownerId, isSelf, refreshed);
}

// ---- Device page.

bool FilterDeviceDetailView::isThisDeviceFor(bool openerIsSelf, const QString &deviceId) {
  // An equal id isn't enough: the page must also have been opened from the user's own history.
  return openerIsSelf && deviceId == FilterDeviceID::current();
}

// Builds the event list for up to seven days, newest first. Captions come from the same timeline
// functions as the bars, but for this device alone, so they can differ from a caption that covers
// several devices.
std::vector<FilterDeviceEventLog::Day> FilterDeviceDetailView::days(platform::Date now) const {
  std::vector<FilterStatusEvent> own;
  // The enrolment filter runs over the whole device list before this device's events are picked
  // out.
  for (const auto &e : FilterStatusTimeline::eventsForEnrolledDevices(history, devices))
    if (e.deviceId == device.deviceId) own.push_back(e);
  // Prepared once outside the loop and then asked for the intervals of each day.
  const FilterStatusTimeline::DeviceEvents ready(own);
  std::vector<FilterDeviceEventLog::Day> out;
  for (const platform::Date start : recentDayStartsNewestFirst(7)) {
    // Today is cut off at `now`, as in tracksOfDay, so the list and the bars cover the same span.
    const platform::Date end = std::min(platform::Calendar::nextStartOfDay(start), now);
    // A day with no time in it yet is left out altogether, where the history page would show it
    // without tracks.
    if (!(start < end)) continue;
    const std::vector<FilterStatusTimeline::Interval> intervals = ready.intervals(start, end);
    const std::vector<FilterStatusTimeline::Segment> segments = FilterStatusTimeline::segments(intervals, device.lastEventAt);
    out.push_back({start, FilterStatusTimeline::daySummaryText(intervals, segments, start),
                   FilterDeviceEventLog::rows(own, intervals, segments, start, end)});
  }
  return out;
}

// One line of the list: time, title with optional detail, and a length for off rows. The title's
// colour follows the state, while the strength of the whole line tells whether the report counted.
ui::View FilterDeviceDetailView::eventRow(const FilterDeviceEventLog::Row &row) {
  using Kind = FilterDeviceEventLog::Row::Role::Kind;
  // A held row has the word "Overnight" in the time column in place of a clock time.
  const bool held = row.role.kind == Kind::held;
  const ui::Color tone = row.isOn ? FilterDayBarsView::onColor() : FilterDayBarsView::offColor();
  ui::Views text{ui::Text(row.title()).font(ui::Font::subheadline()).fontWeight(ui::Font::Weight::semibold).foregroundStyle(tone)};
  const QString detail = row.detailText();
  if (!detail.isEmpty())
    text.push_back(ui::Text(detail).font(ui::Font::caption()).foregroundStyle(ui::ShapeStyle::secondary()));
  ui::Views line{ui::Text(held ? QStringLiteral("Overnight") : platform::Format::shortTime(row.at))
                     .font(ui::Font::caption())
                     .foregroundStyle(ui::ShapeStyle::secondary())
                     .frame(78, std::nullopt, ui::Alignment::leading()),
                 ui::VStack(ui::HorizontalAlignment::leading(), 3.0, std::move(text)), ui::Spacer(8.0)};
  // On rows leave the length out even when they have one.
  if (row.duration && !row.isOn)
    line.push_back(ui::Text(formatDuration(*row.duration))
                       .font(ui::Font::subheadline())
                       .fontWeight(ui::Font::Weight::semibold)
                       .foregroundStyle(tone));
  // Rows that are neither held nor counted are faded, which keeps them in the list while showing
  // that they had no effect on the day's result.
  return ui::HStack(ui::VerticalAlignment::firstTextBaseline(), 12.0, std::move(line))
      .opacity(held || row.role.kind == Kind::counted ? 1.0 : 0.55);
}

ui::View FilterDeviceDetailView::body(ui::Context &) const {
  namespace d = filter_pages_detail;
  const QString platform = resolvedFilterPlatform(device.platform, device.deviceId);
  const platform::Date now = platform::Date::now();

  ui::Views titleRow{ui::Text(d::shortId(device.deviceId))
                         .font(ui::Font::subheadline())
                         .fontWeight(ui::Font::Weight::semibold)
                         .foregroundStyle(colorFromHex(u"000000"))};
  // The badge relies on the flag set by the opening page; the ids aren't compared again here.
  if (isThisDevice)
    titleRow.push_back(ui::Text(QStringLiteral("This device"))
                           .font(ui::Font::caption2())
                           .fontWeight(ui::Font::Weight::semibold)
                           .foregroundStyle(ui::ShapeStyle::secondary())
                           .padding(ui::Edges::horizontal(), 6)
                           .padding(ui::Edges::vertical(), 2)
                           .background(colorFromHex(d::kCard), ui::AnyShape(ui::Capsule(ui::RoundedCornerStyle::continuous))));
  ui::Views text{ui::HStack(ui::VerticalAlignment::center(), 6.0, std::move(titleRow)),
                 ui::Text(filterDeviceStatusCaption(device)).font(ui::Font::caption()).foregroundStyle(ui::ShapeStyle::secondary())};
  // The date is shown when the device has also reported at least once, not for enrolment alone.
  if (device.enrolledAt && device.lastEventAt)
    text.push_back(ui::Text(QStringLiteral("Added ") + shortTimestampText(*device.enrolledAt))
                       .font(ui::Font::caption())
                       .foregroundStyle(ui::ShapeStyle::secondary()));
  // The whole card, icon and text together, is faded for a device that has a retirement date.
  const ui::View card =
      ui::HStack(ui::VerticalAlignment::center(), 16.0,
                 {ui::Image::system(filterPlatformSymbol(platform))
                      .font(ui::Font::system(44, ui::Font::Weight::medium))
                      .foregroundStyle(color)
                      .frame(60, std::nullopt),
                  ui::VStack(ui::HorizontalAlignment::leading(), 4.0, std::move(text)), ui::Spacer(8.0)})
          .padding(ui::Edges::vertical(), 14)
          .padding(ui::Edges::horizontal(), 16)
          .frameMaxWidth(ui::infinity, ui::Alignment::leading())
          .background(colorFromHex(d::kCard), ui::AnyShape(ui::RoundedRectangle(14)))
          .opacity(device.retiredAt ? 0.6 : 1.0)
          .accessibilityIdentifier(QStringLiteral("filter-device-detail-") + d::shortId(device.deviceId));

  ui::Views daySections;
  for (const FilterDeviceEventLog::Day &day : days(now)) {
    const QString caption = dayCaption(day.day);
    // The colour is chosen from the caption's wording, so it depends on off days starting with
    // "Off " including the space. Rewording the summary text means changing this test too.
    const bool off = day.caption.startsWith(QStringLiteral("Off "));
    ui::Views section{ui::HStack(ui::VerticalAlignment::firstTextBaseline(), std::nullopt,
                                 {ui::Text(caption).font(ui::Font::headline()).foregroundStyle(colorFromHex(u"000000")),
                                  ui::Spacer(),
                                  ui::Text(day.caption)
                                      .font(ui::Font::subheadline())
                                      .fontWeight(ui::Font::Weight::semibold)
                                      .foregroundStyle(off ? ui::ShapeStyle(FilterDayBarsView::offColor())
                                                           : ui::ShapeStyle::secondary())})};
    // A day that supplies its own empty text shows that line in place of the rows.
    if (const auto empty = day.emptyText()) {
      section.push_back(ui::Text(*empty).font(ui::Font::subheadline()).foregroundStyle(ui::ShapeStyle::secondary()));
    } else {
      ui::Views rows;
      for (const auto &row : day.rows) rows.push_back(eventRow(row));
      section.push_back(ui::VStack(ui::HorizontalAlignment::leading(), 14.0, std::move(rows)));
    }
    // The day's caption is part of the identifier, so the sections can be told apart.
    daySections.push_back(ui::VStack(ui::HorizontalAlignment::leading(), 12.0, std::move(section))
                              .accessibilityIdentifier(QStringLiteral("filter-device-day-") + caption));
  }

  return d::filterPage(
      {card,
       ui::Text(QStringLiteral("Every report from this device, and whether it counted toward the day's on or off."))
           .font(ui::Font::caption())
           .foregroundStyle(ui::ShapeStyle::secondary()),
       ui::View(ui::VStack(ui::HorizontalAlignment::leading(), 28.0, std::move(daySections)))
           .accessibilityIdentifier(QStringLiteral("filter-device-events")),
       ui::Text(QStringLiteral("Stops shorter than a minute, and stops the OS caused on its own, don't count as off."))
           .font(ui::Font::caption())
           .foregroundStyle(ui::ShapeStyle::secondary())},
      d::deviceLabel(device.deviceId, platform));
}

}  // namespace vantry
