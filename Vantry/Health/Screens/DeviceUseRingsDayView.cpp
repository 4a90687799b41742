/*
 * Draws one day as a 24-hour dial with three rings, device use outside, steps in the middle and
 * away marks inside, over a legend that links to detail pages. loadDay fills the view's states
 * from caches, the traffic store or the network; a change there, or in the observed hub for the
 * user's own day, reruns body, which rebuilds the slots and device entries through dayData. Dial
 * and legend share that one result, so their colours agree. The half-minute timeline redraws the
 * dial from it without gathering again. Times are placed as hours elapsed since the local day
 * start.
 */
#include "DeviceUseRingsDayView.h"

#include "Backend/RemoteDataCache.h"
#include "Social/SharingService.h"
#include "Filter/FilterUptimeService.h"
#include "Health/DeviceTrackColors.h"
#include "Health/DeviceUseSources.h"
#include "Health/Screens/DeviceUseTrackDayPage.h"
#include "Health/Screens/DialHands.h"
#include "Health/Screens/SleepHomePage.h"
#include "Kit/ColorHex.h"
#include "Kit/NavigationLink.h"
#include "Kit/VTHapticButtonStyle.h"
#include "Social/RingDialGeometry.h"
#include "Health/Screens/RingDialShapes.h"

#include "filter-model/src/FilterAppGroupStore.h"
#include "filter-model/src/FilterDeviceID.h"
#include "filter-model/src/FilterPlatforms.h"
#include "platform/core/Calendar.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/Context.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/GeometryReader.h"
#include "platform/ui/Image.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Task.h"
#include "platform/ui/Text.h"
#include "platform/ui/TimelineView.h"

#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <set>

namespace vantry {

namespace T = DeviceUseRingTimeline;
using Entry = DeviceUseRingsDayView::DeviceEntry;
using Geometry = DeviceUseRingsDayView::Geometry;

namespace {

// A block covers slotSeconds from its start, so one that began before midnight and runs past it
// belongs to both days. One that ends exactly at S is outside, as is one that starts at E.
bool overlapsDay(platform::Date start, platform::Date S, platform::Date E) {
  return start < E && start.addingTimeInterval(T::slotSeconds) > S;
}

std::optional<QString> signedInUser() {
  const std::optional<QString> id = platform::UserDefaults::standard().string(QStringLiteral("user_id"));
  if (!id || id->isEmpty()) return std::nullopt;
  return id;
}

// Parameters are taken by value because the coroutine can outlive the call that starts it; the
// states are handles through which results reach the view. The user's own day finishes without
// awaiting anything, while a friend's day is shown from the cache first and replaced when the
// fetch succeeds.
QCoro::Task<> loadDay(platform::CancellationToken token, DeviceUseRingsDayView view,
                      ui::State<std::vector<FilterTrafficBlock>> localBlocks,
                      ui::State<DeviceUseRingsDayView::FriendDay> friendDay,
                      ui::State<std::vector<FilterDeviceShareStatus>> roster) {
  const platform::Date S = platform::Calendar::startOfDay(view.day);
  const platform::Date E = platform::Calendar::nextStartOfDay(S);
  const std::optional<QString> person = view.ownerId ? view.ownerId : signedInUser();
  if (person) {
    // An empty cache leaves the roster as it is, so a list already shown is not wiped.
    std::vector<FilterDeviceShareStatus> cached = SharingService::shared().cachedFilterDevices(*person);
    if (!cached.empty()) roster = std::move(cached);
  }
  if (!view.ownerId) {
    VerificationController &hub = VerificationController::shared();
    hub.loadQuarterBuckets(S);
    hub.loadHourlyBuckets(S);
    std::vector<FilterTrafficBlock> mine;
    for (const FilterTrafficBlock &b : loadTrafficBlocks(filterAppGroupDefaults()))
      if (overlapsDay(b.start, S, E)) mine.push_back(b);
    localBlocks = std::move(mine);
    co_return;
  }
  const QString owner = *view.ownerId;
  const std::vector<DeviceDayRow> cachedRows =
      RemoteDataCache::shared()
          .readList<DeviceDayRow>(QStringLiteral("device_days"), owner,
                                  [](const QJsonValue &v) { return DeviceDayRow::fromJson(v); })
          .value_or(std::vector<DeviceDayRow>{});
  friendDay = DeviceUseRingsDayView::friendDay(cachedRows, S, E);
  const QString first = deviceDayText(S);
  // E already belongs to the next day, so the last day asked for is named from one second earlier;
  // from E itself the range could take in a day too many.
  const QString last = deviceDayText(E.addingTimeInterval(-1));
  const std::optional<std::vector<DeviceDayRow>> fetched = co_await FilterUptimeService::shared().fetchDeviceDays(
      first, last, FilterUptimeService::DeviceDayScope::all, owner);
  // A cancelled task must not write over the states its successor fills, and a failed fetch leaves
  // the cached day standing.
  if (token.isCancelled() || !fetched) co_return;
  friendDay = DeviceUseRingsDayView::friendDay(*fetched, S, E);
}

// The day's inputs to the timeline, gathered once per pass.
struct DayData {
  std::vector<FilterRemoteTrafficBlock> rows;
  std::vector<T::Slot> slots;
  std::vector<Entry> entries;
};

// Friend data comes already reduced from friendDay; for the user's own day the other devices'
// steps are the base and the hub's buckets are laid over them. The larger count wins and nothing
// is added up, so a walk counted by two devices is not doubled: 300 and 420 in one hour give 420,
// not 720.
DayData dayData(const DeviceUseRingsDayView &view, const std::vector<FilterTrafficBlock> &localBlocks,
                const DeviceUseRingsDayView::FriendDay &friendDay, const std::vector<FilterDeviceShareStatus> &roster) {
  const platform::Date S = platform::Calendar::startOfDay(view.day);
  DayData d;
  std::map<int, qint64> byHour, byQuarter;
  if (view.ownerId) {
    d.rows = friendDay.uses;
    byHour = friendDay.stepsByHour;
    byQuarter = friendDay.stepsByQuarter;
  } else {
    device_use_sources::OwnDay own = device_use_sources::ownDay(VerificationController::shared(), S);
    d.rows = DeviceUseRingsDayView::ownDeviceRows(own.otherDeviceBlocks, localBlocks);
    byHour = std::move(own.otherDeviceHourSteps);
    byQuarter = std::move(own.otherDeviceQuarterSteps);
    for (const ActivityBucket &b : own.quarterBuckets.value_or(std::vector<ActivityBucket>{}))
      if (b.hasData && b.steps > 0) {
        qint64 &v = byQuarter[T::slotIndex(b.start, S)];
        v = std::max(v, b.steps);
      }
    for (const ActivityBucket &b : own.hourlyBuckets.value_or(std::vector<ActivityBucket>{}))
      if (b.hasData) {
        // Unlike the quarters, an hour with data and no steps is kept, as 0, so the map tells it
        // from an hour without data.
        qint64 &v = byHour[T::hourOfDay(b.start, S, platform::Calendar::nextStartOfDay(S))];
        v = std::max(v, b.steps);
      }
  }
  d.slots = T::slots(view.day, d.rows, byHour, byQuarter, platform::Clock::now());
  d.entries = DeviceUseRingsDayView::deviceEntries(roster, d.rows);
  return d;
}

// Hour 0 sits at the top and time runs clockwise: taking off 90 degrees puts 6 at 0 degrees on the
// right and 12 at 90 on the bottom. Geometry::pointAt must keep the same mapping, or marks and
// arcs drift apart.
ui::Path arcPath(const Geometry &g, double rho, double fromHour, double toHour) {
  ui::Path p;
  p.addArc(g.center, rho, ui::Angle::degrees(fromHour / 24 * 360 - 90), ui::Angle::degrees(toHour / 24 * 360 - 90),
           false);
  return p;
}

// Drawn afresh on each timeline tick from data it shares but cannot change. The scrub state
// belongs to the enclosing view, so a tick during a drag doesn't lose the finger's place.
struct DialFace : ui::Component<DialFace> {
  DeviceUseRingsDayView view;
  std::shared_ptr<const DayData> data;
  Geometry g;
  platform::Date now;
  std::vector<platform::Date> awayMarks;
  ui::State<std::optional<double>> scrubHour;

  ui::View body(ui::Context &ctx) const {
    const bool dark = ctx.environment<ui::ColorSchemeKey>() == ui::ColorScheme::dark;
    const platform::Date S = platform::Calendar::startOfDay(view.day);
    const bool today = platform::Calendar::isSameDay(now, view.day);
    // Infinity on days other than today makes the cut at the present in arcHours a no-op.
    const double nowHour = today ? now.timeIntervalSince(S) / 3600 : INFINITY;
    const double w = g.trackWidth;
    const ui::Color shadow = ui::Color::black().opacity(dark ? 0.45 : 0.22);
    const ui::StrokeStyle roundStroke{w, ui::LineCap::round, ui::LineJoin::round, 10, {}, 0};
    ui::Views layers;
    for (const double rho : {g.outer(), g.middle(), g.inner()})
      layers.push_back(ui::Circle()
                           .stroke(ui::Color::white().opacity(dark ? 0.02 : 0.06), w)
                           .frame(2 * rho, 2 * rho)
                           .position(g.center.x(), g.center.y()));
    const auto arc = [&](platform::Date start, platform::Date end, double rho, const ui::Color &color) {
      const auto [e0, e1] = DeviceUseRingsDayView::arcHours(start.timeIntervalSince(S) / 3600,
                                                            end.timeIntervalSince(S) / 3600, nowHour, w, rho);
      return ui::PathShape(arcPath(g, rho, e0, e1)).stroke(color, roundStroke).shadow(shadow, 5, 0, 3);
    };
    for (const T::DeviceRun &run : T::deviceRuns(data->slots)) {
      const auto entry = std::find_if(data->entries.begin(), data->entries.end(),
                                      [&](const Entry &e) { return e.deviceId == run.deviceId; });
      // A run whose device has no entry is still drawn, in the colour for unplaced devices, rather
      // than dereferencing the end iterator.
      const QString hex = entry == data->entries.end() ? QLatin1String(kUnplacedDeviceHex) : entry->colorHex;
      layers.push_back(arc(run.run.start, run.run.end, g.outer(), colorFromHex(hex)));
    }
    for (const T::Run &run : T::stepRuns(data->slots))
      layers.push_back(arc(run.start, run.end, g.middle(), colorFromHex(QString::fromLatin1(kStepsHex))));
    for (const platform::Date mark : awayMarks) {
      const QPointF at = g.pointAt(g.inner(), mark.timeIntervalSince(S) / 3600);
      layers.push_back(ui::Circle()
                           .fill(colorFromHex(QString::fromLatin1(kAwayHex)))
                           .frame(w, w)
                           .shadow(shadow, 5, 0, 3)
                           .position(at.x(), at.y()));
    }
    for (const int hour : {0, 12}) {
      const QPointF at = g.pointAt(0.36 * g.radius, hour);
      layers.push_back(ui::Text(hour == 0 ? QStringLiteral("midnight") : QStringLiteral("noon"))
                           .font(ui::Font::system(11, ui::Font::Weight::medium))
                           .foregroundStyle(ui::ShapeStyle::secondary())
                           .fixedSize()
                           .position(at.x(), at.y()));
    }
    if (today) layers.push_back(DialTimeHand{{}, nowHour, g.center, g.radius});
    // The dial stays still while a finger scrubs: kept as one finished layer,
    // only the scrub's hand and time above it are drawn again.
    ui::Views dial{ui::ZStack(std::move(layers)).drawingGroup()};
    if (const std::optional<double> scrub = *scrubHour) {
      dial.push_back(DialTimeHand{{}, *scrub, g.center, g.radius});
      dial.push_back(DialCenterTime{{}, platform::Format::shortTime(S.addingTimeInterval(*scrub * 3600)), g.center});
    }
    // The touch band reaches 8 points past the inner and outer tracks; the clamp keeps its inner
    // radius from going negative on a small dial. Touches nearer the centre or in the corners do
    // not start a scrub.
    const double hitInner = std::max(0.0, g.inner() - w / 2 - 8);
    const double hitOuter = g.outer() + w / 2 + 8;
    const QPointF c = g.center;
    const ui::State<std::optional<double>> scrub = scrubHour;
    return ui::ZStack(std::move(dial))
        .contentShape(RingBand(hitInner, hitOuter))
        .highPriorityGesture(ui::DragGesture(0)
                                 .onChanged([scrub, c](const ui::DragValue &v) { scrub = dialHourAtPoint(v.location, c); })
                                 .onEnded([scrub](const ui::DragValue &) { scrub = std::nullopt; }));
  }
};

// The icon's frame is 16 points larger than the glyph, 56 for 40 and 48 for 32, and the
// rectangular content shape lets the gaps around the glyph take the tap as well.
ui::View legendLabel(const QString &symbol, const ui::Color &color, double iconSize, const std::optional<QString> &caption) {
  return ui::VStack(ui::HorizontalAlignment::center(), 2.0,
                    ui::Views{ui::Image::system(symbol)
                                  .font(ui::Font::system(iconSize, ui::Font::Weight::medium))
                                  .foregroundColor(color)
                                  .frame(iconSize + 16, iconSize + 16),
                              ui::when(bool(caption), [&] {
                                return ui::Text(*caption)
                                    .font(ui::Font::system(10, ui::Font::Weight::medium))
                                    .foregroundStyle(ui::ShapeStyle::secondary());
                              })})
      .contentShape(ui::Rectangle());
}

ui::View legendLink(std::function<ui::View()> destination, ui::View label, const QString &spoken) {
  return NavigationLink(std::move(destination), std::move(label))
      .buttonStyle(VTHapticButtonStyle::plainTap())
      .accessibilityLabel(spoken);
}

// Fewer than three devices get larger icons and gaps. The device rows hold up to four, so five
// entries make a row of four and a row of one; with no devices the bottom row stands alone.
ui::View legend(const DeviceUseRingsDayView &view, const std::shared_ptr<const DayData> &data) {
  const bool few = data->entries.size() < 3;
  const double spacing = few ? 40 : 22, icon = few ? 40 : 32;
  const platform::Date day = view.day;
  ui::Views rows;
  for (std::size_t i = 0; i < data->entries.size(); i += 4) {
    ui::Views items;
    for (std::size_t j = i; j < std::min(i + 4, data->entries.size()); ++j) {
      const Entry &e = data->entries[j];
      // The page is built now and captured whole, so the link holds the runs and rows of the pass
      // that drew it.
      const DeviceUseTrackDayPage page{{}, day, e.displayName(), e.colorHex, e.deviceId,
                                       T::useRuns(data->slots, e.deviceId), data->rows};
      items.push_back(legendLink([page] { return ui::View(page); },
                                 legendLabel(filterPlatformSymbol(e.platform), colorFromHex(e.colorHex), icon,
                                             e.needsShortId ? std::optional(e.deviceId.left(8)) : std::nullopt),
                                 e.displayName())
                          .id(ui::AnyHashable(e.deviceId)));
    }
    rows.push_back(ui::HStack(ui::VerticalAlignment::top(), spacing, std::move(items)));
  }
  const DeviceUseTrackDayPage steps{{}, day, QStringLiteral("Steps"), QLatin1String(kStepsHex), std::nullopt,
                                    T::stepRuns(data->slots), data->rows};
  ui::Views bottom{legendLink([steps] { return ui::View(steps); },
                              legendLabel(QStringLiteral("figure.walk"), colorFromHex(QString::fromLatin1(kStepsHex)), icon,
                                          std::nullopt),
                              QStringLiteral("Steps"))};
  if (!view.ownerId) {
    const QString user = signedInUser().value_or(QString());
    bottom.push_back(legendLink([] { return ui::View(SleepHomePage{}); },
                                legendLabel(QStringLiteral("house.fill"), colorFromHex(QString::fromLatin1(kAwayHex)), icon,
                                            std::nullopt),
                                device_use_sources::homeLabel(user, platform::Clock::now())));
  }
  rows.push_back(ui::HStack(ui::VerticalAlignment::top(), spacing, std::move(bottom)));
  return ui::VStack(ui::HorizontalAlignment::center(), spacing, std::move(rows));
}

}  // namespace

// A name known for the device wins outright. Without one the platform label is used, and the first
// eight characters of the id are added when another shown device has the same platform, since the
// labels alone could be alike.
QString DeviceUseRingsDayView::DeviceEntry::displayName() const {
  if (const std::optional<QString> name = filterDeviceName(deviceId)) return *name;
  const QString label = filterDeviceLabel(deviceId, platform);
  return needsShortId ? label + QStringLiteral(" · ") + deviceId.left(8) : label;
}

// Steps are kept by their start, use blocks by overlap, so a block running over midnight shows on
// both days while a step count falls on one. Two rows reporting the same hour or quarter leave the
// larger count.
DeviceUseRingsDayView::FriendDay DeviceUseRingsDayView::friendDay(const std::vector<DeviceDayRow> &rows,
                                                                  platform::Date S, platform::Date E) {
  FriendDay d;
  const auto inDay = [&](platform::Date t) { return !(t < S) && t < E; };
  // Each row's blocks first, so the day's list is allocated once at its size.
  std::vector<std::vector<FilterRemoteTrafficBlock>> blocksOfRows;
  std::size_t blockCount = 0;
  for (const DeviceDayRow &row : rows) {
    // A row is one UTC day: one wholly outside the local day gives nothing.
    const QDate date = QDate::fromString(row.day, QStringLiteral("yyyy-MM-dd"));
    // A date that doesn't parse does not drop the row; the tests on the start times below still
    // keep other days out.
    if (date.isValid()) {
      const platform::Date utcDay = platform::Date::fromQDateTime(QDateTime(date, QTime(0, 0), QTimeZone::utc()));
      // At UTC+2 the local 5 March runs from 22:00 UTC on the 4th to 22:00 on the 5th, so the rows
      // of 4 and 5 March pass and those of 3 and 6 March are skipped.
      if (!(utcDay < E) || !(utcDay.addingTimeInterval(86400) > S)) continue;
    }
    blocksOfRows.push_back(row.trafficBlocks());
    blockCount += blocksOfRows.back().size();
    for (const auto &[start, steps] : row.hourlySteps())
      if (inDay(start)) {
        qint64 &v = d.stepsByHour[T::hourOfDay(start, S, E)];
        v = std::max(v, steps);
      }
    for (const auto &[start, steps] : row.quarterSteps())
      if (inDay(start)) {
        qint64 &v = d.stepsByQuarter[T::slotIndex(start, S)];
        v = std::max(v, steps);
      }
  }
  d.uses.reserve(blockCount);
  for (std::vector<FilterRemoteTrafficBlock> &blocks : blocksOfRows)
    for (FilterRemoteTrafficBlock &b : blocks)
      if (overlapsDay(b.blockStart, S, E)) d.uses.push_back(std::move(b));
  return d;
}

// Local blocks are first given this device's id, which puts them in the same form as the others;
// one map then takes both, so blocks that T::mergeBlock joins come out as a single row.
std::vector<FilterRemoteTrafficBlock> DeviceUseRingsDayView::ownDeviceRows(
    const std::vector<FilterRemoteTrafficBlock> &others, const std::vector<FilterTrafficBlock> &local) {
  T::BlockMap map;
  for (const FilterRemoteTrafficBlock &b : others) T::mergeBlock(b, map);
  const QString me = FilterDeviceID::current();
  for (const FilterTrafficBlock &b : local) T::mergeBlock(FilterRemoteTrafficBlock::fromLocal(b, me), map);
  std::vector<FilterRemoteTrafficBlock> rows;
  rows.reserve(map.size());
  for (auto &entry : map) rows.push_back(std::move(entry.second));
  return rows;
}

// Roster platforms are written after those of the rows and so win over them. A retired device is
// left out unless it has use that day. With the order A, B, C and B retired and idle, A and C are
// shown; if those two share a platform, both need the short id.
std::vector<Entry> DeviceUseRingsDayView::deviceEntries(const std::vector<FilterDeviceShareStatus> &roster,
                                                        const std::vector<FilterRemoteTrafficBlock> &rows) {
  const std::vector<QString> order = deviceTrackOrder(roster, rows);
  std::map<QString, QString> platformOf;
  std::set<QString> seen, retired;
  for (const FilterRemoteTrafficBlock &r : rows) {
    platformOf[r.deviceId] = resolvedFilterPlatform(r.platform, r.deviceId);
    seen.insert(r.deviceId);
  }
  for (const FilterDeviceShareStatus &s : roster) {
    platformOf[s.deviceId] = resolvedFilterPlatform(s.platform, s.deviceId);
    if (s.retiredAt) retired.insert(s.deviceId);
  }
  std::vector<QString> shown;
  for (const QString &id : order)
    if (!retired.count(id) || seen.count(id)) shown.push_back(id);
  std::map<QString, int> perPlatform;
  for (const QString &id : shown) ++perPlatform[platformOf[id]];
  std::vector<Entry> entries;
  for (const QString &id : shown) {
    const QString platform = platformOf[id];
    // The colour of the id's place in the whole order: a hidden device shifts no colour.
    entries.push_back({id, platform, deviceTrackColorHex(id, order), perPlatform[platform] > 1});
  }
  return entries;
}

// A margin of 24 points is left around the radius: 348 by 400 gives half of 348 less 24, a radius
// of 150, and a track 19.5 wide.
Geometry Geometry::forSize(QSizeF size) {
  Geometry g;
  g.center = QPointF(size.width() / 2, size.height() / 2);
  g.radius = std::min(size.width(), size.height()) / 2 - 24;
  g.trackWidth = 0.13 * g.radius;
  return g;
}

QPointF Geometry::pointAt(double r, double hour) const {
  const double theta = hour / 24 * 2 * M_PI - M_PI / 2;
  return center + r * QPointF(std::cos(theta), std::sin(theta));
}

// Round caps stick out half a stroke past both ends, so the arc is drawn shorter by that much,
// turned from length into hours on radius rho. With width 20 and rho 100 the cap is about 0.38 h,
// and a run from 8 to 10 is stroked from 8.38 to 9.62. A run from 8 to 8.5 is too short for two
// caps: it becomes a dot at about 8.12 that still ends at 8.5 and reaches back before 8. The end
// is first cut at the present hour.
std::pair<double, double> DeviceUseRingsDayView::arcHours(double a, double b, double nowHour, double trackWidth,
                                                          double rho) {
  const double cap = (trackWidth / 2) / std::max(1.0, rho) / (2 * M_PI) * 24;
  const double e1 = std::min(nowHour, b) - cap;
  // The 0.001 keeps the start below the end, so a short run neither collapses to zero length nor
  // turns into nearly a whole circle.
  const double e0 = a + cap < e1 ? a + cap : e1 - 0.001;
  return {e0, e1};
}

ui::View DeviceUseRingsDayView::body(ui::Context &ctx) const {
  const auto localBlocks = ctx.state(std::vector<FilterTrafficBlock>{});
  const auto friendData = ctx.state(FriendDay{});
  const auto roster = ctx.state(std::vector<FilterDeviceShareStatus>{});
  const auto scrubHour = ctx.state(std::optional<double>());
  if (!ownerId) ctx.observe(VerificationController::shared());
  const platform::Date S = platform::Calendar::startOfDay(day);
  const auto data = std::make_shared<const DayData>(dayData(*this, *localBlocks, *friendData, *roster));
  const DeviceUseRingsDayView view = *this;

  const ui::View dial =
      ui::TimelineView(ui::TimelineSchedule::periodic(platform::Date::now(), 30),
                       [view, data, scrubHour, S](const ui::TimelineContext &t) {
                         const platform::Date now = t.date;
                         std::vector<platform::Date> away;
                         if (!view.ownerId) {
                           const platform::Date E = platform::Calendar::nextStartOfDay(S);
                           // Today's away marks stop at the present; other days run to their end.
                           const platform::Date end = platform::Calendar::isSameDay(now, view.day) ? std::min(E, now) : E;
                           away = device_use_sources::awayQuarterMidpoints(S, end, signedInUser().value_or(QString()));
                         }
                         return ui::View(ui::GeometryReader([view, data, scrubHour, now, away](const ui::GeometryProxy &p) {
                           return ui::View(DialFace{{}, view, data, Geometry::forSize(p.size()), now, away, scrubHour});
                         }));
                       })
          .aspectRatio(1.0, ui::ContentMode::fit)
          .layoutPriority(1);
  // The task is keyed by the day start, so redraws leave a running load alone and another day
  // starts a new one.
  return ui::VStack(ui::HorizontalAlignment::center(), std::optional<double>(),
                    ui::Views{ui::Spacer(), dial, legend(*this, data).offset(0, -20), ui::Spacer()})
      .task(ui::AnyHashable(S.timeIntervalSinceReferenceDate()), &loadDay, view, localBlocks, friendData, roster);
}

}  // namespace vantry
