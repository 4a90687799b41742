// The texts and choices of the device-use pages: the day pager's pages, the
// dial's legend, arcs and friend rows, the track and stretch pages, the gauge.
#include "Health/Screens/DeviceUseRingsDayPage.h"
#include "Health/Screens/DeviceUseRingsDayView.h"
#include "Health/Screens/DeviceUseRunDetailPage.h"
#include "Health/Screens/DeviceUseTrackDayPage.h"
#include "Health/DeviceTrackColors.h"
#include "Health/Screens/TechUseDeviceGauge.h"

#include "filter-model/src/FilterDeviceID.h"
#include "filter-model/src/FilterPlatforms.h"
#include "platform/core/Calendar.h"
#include "tests/support/ZoneScope.h"

#include <gtest/gtest.h>

#include <QPainterPath>

#include <cmath>

using namespace vantry;
namespace T = DeviceUseRingTimeline;
using platform::Date;

namespace {
// Builds a 2025 time in the zone in force at the call, so a test that changes the zone must do so
// first. The result is dereferenced unchecked and the date has to exist.
Date local(int month, int day, int hour = 0, int minute = 0) { return *platform::Calendar::date(2025, month, day, hour, minute); }

// The platform may be missing and unlocked time may be absent, which the pages treat differently
// from an empty device or zero seconds.
FilterRemoteTrafficBlock block(const QString &device, std::optional<QString> platform, Date start,
                               std::optional<qint64> unlocked, qint64 domains = 0, std::optional<qint64> queries = {}) {
  FilterRemoteTrafficBlock b;
  b.deviceId = device;
  b.platform = std::move(platform);
  b.blockStart = start;
  b.unlockedSeconds = unlocked;
  b.distinctDomainCount = domains;
  b.totalQueryCount = queries;
  return b;
}

// A device without a retirement date counts as still in use.
FilterDeviceShareStatus status(const char *id, const char *platform, std::optional<Date> retired = {}) {
  FilterDeviceShareStatus s;
  s.deviceId = QString::fromLatin1(id);
  s.platform = QString::fromLatin1(platform);
  s.retiredAt = retired;
  return s;
}

// Makes a slot of 900 seconds, the quarter hour the pages work in. The last argument lets a test
// mark a slot as having no data even though it carries readings.
T::Slot slotAt(Date start, std::vector<T::DeviceReading> readings, qint64 steps = 0, bool began = true) {
  T::Slot s;
  s.start = start;
  s.end = start.addingTimeInterval(900);
  s.readings = std::move(readings);
  s.steps = steps;
  s.hasData = began;
  return s;
}

// Needs at least one slot, in time order, as the run spans from the first start to the last end.
// Braced initialisers are evaluated left to right, so both times are read before the slots are
// moved away.
T::Run runOf(std::vector<T::Slot> slots) { return {slots.front().start, slots.back().end, std::move(slots)}; }
}  // namespace

TEST(DeviceUseDayPagerTest, PagesReachTheOpeningDay) {
  const Date now = local(6, 15, 14);
  const Date today = platform::Calendar::startOfDay(now);
  // The pager covers today and the 30 days before it, 31 pages, and grows only when the opening
  // day lies outside. Ten days back lands on index 20 of the same 31, 90 days back makes 91 pages
  // starting there, and three days ahead adds three for 34.
  struct Case {
    int offset;  // opening day from today
    std::size_t pages;
    std::size_t landing;  // index of the opening day
  } cases[] = {{0, 31, 30}, {-10, 31, 20}, {-90, 91, 0}, {3, 34, 33}, {-31, 32, 0}, {-30, 31, 0}};
  for (const Case &c : cases) {
    const Date opening = platform::Calendar::addingDays(now, c.offset);
    const auto days = DeviceUseRingsDayPage::pageDays(opening, now);
    // Must hold before the landing index is used on the list.
    ASSERT_EQ(days.size(), c.pages) << c.offset;
    EXPECT_EQ(days[c.landing], platform::Calendar::startOfDay(opening)) << c.offset;
    EXPECT_TRUE(std::is_sorted(days.begin(), days.end()));
    // Today stays among the pages exactly once, also when the pager is stretched into the past or
    // the future.
    EXPECT_EQ(std::count(days.begin(), days.end(), today), 1);
  }
  testing_support::ZoneScope zone("Europe/Berlin");
  // Berlin's clocks went forward on 30 March 2025, making that day 23 hours long. Going back a
  // fixed 24 hours from midnight on the 31st would give 23:00 on the 29th, so the days have to be
  // stepped by calendar.
  const auto spring = DeviceUseRingsDayPage::pageDays(local(3, 31, 12), local(3, 31, 12));
  EXPECT_EQ(spring[29], local(3, 30)) << "day starts across the clock change";
}

TEST(DeviceUseRingsDayViewTest, LegendOrderColoursAndNames) {
  // Platform knowledge is shared by the process, so it is cleared before names and order are
  // checked.
  resetFilterPlatformsForTesting();
  const Date t = local(6, 15, 9);
  const std::vector<FilterRemoteTrafficBlock> rows{block(QStringLiteral("phone-bbbbbbbb"), QStringLiteral("ios"), t, 300),
                                                   block(QStringLiteral("chrome-x"), QStringLiteral("chrome"), t, 70),
                                                   block(QStringLiteral("old-mac"), QStringLiteral("macos"), t, 5)};
  // Two phones share a platform, one retired Mac has a row and the other has none. The device
  // chrome-x is known only from its row and still has to get an entry.
  const std::vector<FilterDeviceShareStatus> roster{status("phone-aaaaaaaa", "ios"), status("phone-bbbbbbbb", "ios"),
                                                    status("old-mac", "macos", t), status("gone-mac", "macos", t)};
  const auto entries = DeviceUseRingsDayView::deviceEntries(roster, rows);
  std::vector<QString> ids;
  for (const auto &e : entries) ids.push_back(e.deviceId);
  EXPECT_EQ(ids, (std::vector<QString>{QStringLiteral("phone-aaaaaaaa"), QStringLiteral("phone-bbbbbbbb"),
                                       QStringLiteral("old-mac"), QStringLiteral("chrome-x")}))
      << "a retired device without rows is left out, one with rows stays";
  // Colours are given out over all five known devices before the retired one without rows is
  // dropped. Colouring only the visible ones would give old-mac index 2, and a device's colour
  // would then depend on which others are shown.
  EXPECT_EQ(entries[2].colorHex, QString::fromLatin1(deviceTrackPalette[3])) << "the hidden device keeps its place";
  EXPECT_EQ(entries[3].colorHex, QString::fromLatin1(deviceTrackPalette[4]));
  // The short id appears only where two shown devices would have the same name. The hidden Mac
  // doesn't count, so old-mac goes without one.
  EXPECT_TRUE(entries[0].needsShortId);
  EXPECT_FALSE(entries[2].needsShortId);
  // The short id is the first eight characters of the device id.
  EXPECT_EQ(entries[1].displayName(), QStringLiteral("iPhone · phone-bb"));
  EXPECT_EQ(entries[3].displayName(), QStringLiteral("Chrome"));
  EXPECT_TRUE(DeviceUseRingsDayView::deviceEntries({}, {}).empty());
}

TEST(DeviceUseRingsDayViewTest, FriendRowsAndOwnBlocksFoldIntoTheLocalDay) {
  testing_support::ZoneScope zone("Asia/Tokyo");  // local midnight is 15:00 UTC the day before
  // The start and end of the local day. In UTC it runs from 15:00 on the 14th to 15:00 on the
  // 15th, so it takes parts of two day rows.
  const Date S = local(6, 15), E = local(6, 16);
  DeviceDayRow before, on;
  before.deviceId = on.deviceId = QStringLiteral("phone");
  before.day = QStringLiteral("2025-06-14");
  on.day = QStringLiteral("2025-06-15");
  // Creates 96 empty slots, so only those filled below count as readings.
  before.unlockedSeconds = DeviceDayRow::Slots(96);
  (*before.unlockedSeconds)[59] = 100;  // 14:45 UTC: the day before locally
  (*before.unlockedSeconds)[60] = 200;  // 15:00 UTC: local midnight
  before.steps = DeviceDayRow::Slots(24);
  (*before.steps)[14] = 40;
  (*before.steps)[15] = 50;
  on.stepsQuarter = DeviceDayRow::Slots(96);
  (*on.stepsQuarter)[1] = 7;  // 00:15 UTC = 09:15 local
  // Only the 200 seconds and the 50 steps from 15:00 UTC onward belong to this day. The keys are
  // local: 15:00 UTC becomes hour 0, and 00:15 UTC becomes 09:15, quarter 9 × 4 + 1 = 37.
  const auto day = DeviceUseRingsDayView::friendDay({before, on}, S, E);
  ASSERT_EQ(day.uses.size(), 1u);
  EXPECT_EQ(day.uses[0].unlockedSeconds, 200);
  EXPECT_EQ(day.stepsByHour, (std::map<int, qint64>{{0, 50}}));
  EXPECT_EQ(day.stepsByQuarter, (std::map<int, qint64>{{37, 7}}));

  FilterTrafficBlock mine;
  mine.start = local(6, 15, 8);
  mine.unlockedSeconds = 30;
  mine.distinctDomainCount = 2;
  // Stands for this device's own block coming back from the server, with the same device id and
  // start as the local one.
  FilterRemoteTrafficBlock uploaded = FilterRemoteTrafficBlock::fromLocal(mine, FilterDeviceID::current());
  uploaded.unlockedSeconds = 90;
  // The two copies of this device's block become one with the larger time, 90 over 30. The phone's
  // block has the same start but another device, so it stays separate.
  const auto rows = DeviceUseRingsDayView::ownDeviceRows({uploaded, block(QStringLiteral("phone"), {}, mine.start, 5)}, {mine});
  ASSERT_EQ(rows.size(), 2u) << "one block per device and start";
  const auto me = std::find_if(rows.begin(), rows.end(), [](const auto &b) { return b.deviceId == FilterDeviceID::current(); });
  EXPECT_EQ(me->unlockedSeconds, 90);
  EXPECT_EQ(me->platform, QStringLiteral("macos"));
}

TEST(DeviceUseRingsDayViewTest, ArcsKeepTheirRoundEndsInsideTheRun) {
  const auto g = DeviceUseRingsDayView::Geometry::forSize({860, 600});
  EXPECT_DOUBLE_EQ(g.radius, 276);
  EXPECT_DOUBLE_EQ(g.trackWidth, 0.13 * 276);
  const double rho = g.outer(), w = g.trackWidth;
  // The round end adds half a track width beyond the arc. Divided by the radius that is an angle
  // in radians, which is then turned into hours of a 24-hour circle.
  const double cap = (w / 2) / rho / (2 * M_PI) * 24;
  // A quarter hour has no room for a round end on both sides, so it is drawn as a dot: an arc of
  // 0.001 hours whose cap ends at 10.25. INFINITY as the current time means that nothing is cut
  // off.
  const auto [d0, d1] = DeviceUseRingsDayView::arcHours(10, 10.25, INFINITY, w, rho);
  EXPECT_NEAR(d1, 10.25 - cap, 1e-9) << "a dot's clockwise edge at the run's end";
  EXPECT_NEAR(d0, d1 - 0.001, 1e-9);
  // A long run is shortened by one cap at each end, so the drawn shape covers exactly 8 to 12.
  const auto [l0, l1] = DeviceUseRingsDayView::arcHours(8, 12, INFINITY, w, rho);
  EXPECT_NEAR(l0, 8 + cap, 1e-9);
  EXPECT_NEAR(l1, 12 - cap, 1e-9);
  // With 10.1 as the current time, the run is cut there first and the cap is taken off afterwards.
  const auto [n0, n1] = DeviceUseRingsDayView::arcHours(8, 12, 10.1, w, rho);
  EXPECT_NEAR(n1, 10.1 - cap, 1e-9) << "today's run stops at now";
  (void)n0;
  // The dial has 24 hours with midnight at the top and runs clockwise: 6 is on the right and 12 at
  // the bottom. Screen y grows downward, so the top has the smaller y.
  const QPointF top = g.pointAt(100, 0), right = g.pointAt(100, 6), bottom = g.pointAt(100, 12);
  EXPECT_NEAR(top.y(), g.center.y() - 100, 1e-9);
  EXPECT_NEAR(right.x(), g.center.x() + 100, 1e-9);
  EXPECT_NEAR(bottom.y(), g.center.y() + 100, 1e-9);
}

TEST(DeviceUseTrackDayPageTest, StretchTextsAndCopiedSteps) {
  const Date nine = local(6, 15, 9);
  // Makes a reading with an empty second member, as these texts don't need it.
  const auto reading = [](const char *id, std::optional<qint64> s) { return T::DeviceReading{QString::fromLatin1(id), QString(), s}; };
  DeviceUseTrackDayPage device{{}, nine, QStringLiteral("Mac"), QStringLiteral("#879C73"), QStringLiteral("mac"), {}, {}};
  // The text shows the longest single slot and not the sum: 75 and 20 seconds give 1m 15s. When no
  // slot has more than zero seconds, no time is stated.
  struct Case {
    std::vector<std::optional<qint64>> seconds;
    const char *detail;
  } cases[] = {{{std::nullopt, 0}, "use ≥ bar"}, {{75, 20}, "in use 1m 15s"}, {{59}, "in use 59s"}, {{900}, "in use 15m 0s"}};
  for (const Case &c : cases) {
    std::vector<T::Slot> slots;
    // Each slot also gets 800 seconds from another device. If the page mixed devices, those would
    // show up as 13m 20s in the shorter cases.
    for (std::size_t i = 0; i < c.seconds.size(); ++i)
      slots.push_back(slotAt(nine.addingTimeInterval(900.0 * double(i)), {reading("mac", c.seconds[i]), reading("other", 800)}));
    EXPECT_EQ(device.runDetailText(runOf(slots)), QString::fromUtf8(c.detail));
  }
  EXPECT_EQ(device.emptyText(), QStringLiteral("Mac recorded nothing for this day — either it was asleep the whole time, "
                                               "or it wasn't reporting."));
  EXPECT_TRUE(device.footerText().contains(QStringLiteral("for 60+ seconds of a 15-minute slot")));
  EXPECT_EQ(DeviceUseTrackDayPage::durationText(45), QStringLiteral("45s"));

  // A page without a device id is the steps track, with its own texts for an empty day, a stretch
  // and copying.
  DeviceUseTrackDayPage steps{{}, nine, QStringLiteral("Steps"), QStringLiteral("#BE8B5D"), std::nullopt, {}, {}};
  EXPECT_EQ(steps.emptyText(), QStringLiteral("No steps recorded for this day yet."));
  EXPECT_EQ(steps.stepsCopyText(), steps.titleText() + QStringLiteral("\nTotal\t0"));
  // The two stretches share the hour from 10: this one has 40 steps at 10:45, the other 30 at
  // 10:00.
  const T::Run late = runOf({slotAt(local(6, 15, 10, 45), {}, 40), slotAt(local(6, 15, 11), {}, 0)});
  const T::Run early = runOf({slotAt(local(6, 15, 9, 15), {}, 120), slotAt(local(6, 15, 9, 30), {}, 300),
                              slotAt(local(6, 15, 9, 45), {}, 80), slotAt(local(6, 15, 10), {}, 30)});
  // Put in reverse order on purpose, so the copied text has to sort the hours itself.
  steps.runs = {late, early};
  EXPECT_EQ(steps.runDetailText(early), QStringLiteral("300 steps"));
  EXPECT_EQ(steps.runDetailText(runOf({slotAt(nine, {}, 0)})), QStringLiteral("0 steps"));
  // Formats the hour with the same function as the page, so the test doesn't depend on the
  // machine's time format.
  const auto line = [](int hour, int steps) { return platform::Format::shortTime(local(6, 15, hour)) + QStringLiteral("\t%1\n").arg(steps); };
  // Hour 9 takes 300 out of 120, 300 and 80, hour 10 takes 40 over 30, and hour 11 keeps its zero
  // line. The total adds up these hourly values, 300 + 40 + 0 = 340, not the single slots.
  EXPECT_EQ(steps.stepsCopyText(), steps.titleText() + u'\n' + line(9, 300) + line(10, 40) + line(11, 0) + QStringLiteral("Total\t340"))
      << "an hour takes its largest slot of any stretch, in time order";
  EXPECT_TRUE(steps.titleText().startsWith(QStringLiteral("Steps — ")));
}

TEST(DeviceUseRunDetailPageTest, SlotAndBlockTexts) {
  resetFilterPlatformsForTesting();
  const Date nine = local(6, 15, 9);
  const auto reading = [](const char *id, std::optional<qint64> s) { return T::DeviceReading{QString::fromLatin1(id), QString(), s}; };
  const QString me = FilterDeviceID::current();
  DeviceUseRunDetailPage page{{}, QStringLiteral("Mac"), QStringLiteral("#879C73"), me, {}, {}};
  // A slot with no reading from the page's device differs from one whose reading has no value.
  // Other devices are counted from 60 seconds, so 59 isn't mentioned, and they are left out
  // altogether when the slot has no data.
  struct Case {
    std::vector<T::DeviceReading> readings;
    bool began;
    const char *text;
  } cases[] = {
      {{reading("p", 300)}, true, "said nothing"},
      {{T::DeviceReading{me, {}, std::nullopt}}, true, "no probe data"},
      {{T::DeviceReading{me, {}, 0}}, true, "in use 0s"},
      {{T::DeviceReading{me, {}, 300}, reading("a", 59)}, true, "in use 300s"},
      {{T::DeviceReading{me, {}, 300}, reading("a", 60)}, true, "in use 300s · 1 other device"},
      {{T::DeviceReading{me, {}, 300}, reading("a", 60), reading("b", 900)}, true, "in use 300s · 2 other devices"},
      {{T::DeviceReading{me, {}, 300}, reading("a", 600)}, false, "in use 300s"},
  };
  for (const Case &c : cases) EXPECT_EQ(page.slotDetailText(slotAt(nine, c.readings, 0, c.began)), QString::fromUtf8(c.text));
  EXPECT_EQ(DeviceUseRunDetailPage::stepsSlotDetailText(slotAt(nine, {}, 412)), QStringLiteral("412 steps this hour"));

  // The stretch runs from 9:00 to 9:30, and the blocks below are placed around its edges.
  page.run = runOf({slotAt(nine, {}), slotAt(nine.addingTimeInterval(900), {})});
  // A block lasts 900 seconds, so one starting 899 seconds before 9:00 still overlaps by a second
  // and is kept. One starting 900 seconds before only touches the start, and one 1800 seconds
  // after only touches the end, so both are left out. Zero seconds is left out too, while this
  // device's block without a value stays.
  page.rows = {block(QStringLiteral("zz-phone"), QStringLiteral("ios"), nine.addingTimeInterval(-899), 10),
               block(QStringLiteral("a-phone"), QStringLiteral("ios"), nine.addingTimeInterval(-900), 10),
               block(QStringLiteral("a-phone"), QStringLiteral("ios"), nine.addingTimeInterval(1800), 10),
               block(QStringLiteral("quiet"), QStringLiteral("ios"), nine, 0),
               block(me, QString(), nine, std::nullopt),
               block(QStringLiteral("abc"), QStringLiteral("android"), nine, 60)};
  const auto chosen = page.runBlocks();
  ASSERT_EQ(chosen.size(), 3u);
  const auto groups = groupTrafficBlocksByDevice(chosen);
  // This device comes first and the others follow in an order of their own, not the order of the
  // rows, where zz-phone was ahead.
  EXPECT_EQ(page.deviceSectionOrder(groups), (std::vector<QString>{me, QStringLiteral("abc"), QStringLiteral("zz-phone")}));
  EXPECT_EQ(page.deviceHeaderText(me), QStringLiteral("This Linux computer ") + me.left(8) + QStringLiteral("… — this stretch"));
  // An id shorter than eight characters is shown whole, with the same ellipsis.
  EXPECT_EQ(page.deviceHeaderText(QStringLiteral("abc")), QStringLiteral("Android phone abc…"));
  // The wording depends on whose block it is: this device is "attended", another one is
  // "unlocked", and the texts for a missing value differ in the same way.
  EXPECT_EQ(DeviceUseRunDetailPage::blockDetailText(block(me, QString(), nine, std::nullopt)), QStringLiteral("no attendance data"));
  EXPECT_EQ(DeviceUseRunDetailPage::blockDetailText(block(QStringLiteral("p"), QStringLiteral("ios"), nine, std::nullopt)),
            QStringLiteral("no unlock data"));
  // A query total that is present is shown even when it is 0. Only without one does the text fall
  // back to the number of sites, as in the next check.
  EXPECT_EQ(DeviceUseRunDetailPage::blockDetailText(block(me, QString(), nine, 120, 0, 0)), QStringLiteral("attended 120s · 0 queries"));
  EXPECT_EQ(DeviceUseRunDetailPage::blockDetailText(block(me, QString(), nine, 120, 7)), QStringLiteral("attended 120s · 7 sites"));
  EXPECT_EQ(DeviceUseRunDetailPage::blockDetailText(block(QStringLiteral("p"), QStringLiteral("ios"), nine, 45)),
            QStringLiteral("unlocked 45s"));
  EXPECT_TRUE(page.explanationText().contains(QStringLiteral("for 60+ seconds of a 15-minute slot, sampled every 15s by the probe.")));
  EXPECT_EQ(page.title(), QStringLiteral("Mac use"));
  // Turns the page into the one for steps. The rows are still set, so the empty result comes from
  // the missing device id alone.
  page.deviceId.reset();
  EXPECT_TRUE(page.runBlocks().empty()) << "the steps track lists no device";
}

TEST(TechUseDeviceGaugeTest, FillsAndRays) {
  for (const auto &[fill, clamped] : std::vector<std::pair<double, double>>{{-1, 0}, {0.5, 0.5}, {7, 1}})
    EXPECT_EQ(DeviceFillGlyph::clamped(fill), clamped);
  // The rays appear just short of a full gauge: 0.998 has none and 0.999 has them. The fill is
  // clamped first, so 7 counts as 1.
  for (const auto &[fill, rays] : std::vector<std::pair<double, bool>>{{0.998, false}, {0.999, true}, {1, true}, {7, true}})
    EXPECT_EQ(DeviceFillGlyph::clamped(fill) >= DeviceFillGlyph::fullFrom, rays) << fill;
  // 34-point glyphs: rays from 12.92 to 16.32 points out, the first right and slightly down.
  const ui::Path rays = SunRaysShape().path(QRectF(0, 0, 34, 34));
  // Refers to the path inside rays, which therefore has to stay alive while p is used.
  const QPainterPath &p = rays.qt();
  // Eight rays with two elements each, a move to the inner end and a line to the outer one. The
  // loop below relies on this count.
  ASSERT_EQ(p.elementCount(), 16);
  const QPointF c(17, 17);
  // Steps by whole rays: element i is the inner end, at 0.38 of the 34 points, and i + 1 the outer
  // end, at 0.48.
  for (int i = 0; i < 16; i += 2) {
    EXPECT_NEAR(std::hypot(p.elementAt(i).x - c.x(), p.elementAt(i).y - c.y()), 12.92, 1e-9);
    EXPECT_NEAR(std::hypot(p.elementAt(i + 1).x - c.x(), p.elementAt(i + 1).y - c.y()), 16.32, 1e-9);
  }
  EXPECT_GT(p.elementAt(0).x, c.x());
  // With y growing downward, a larger y than the centre's means below it.
  EXPECT_GT(p.elementAt(0).y, c.y());
}
