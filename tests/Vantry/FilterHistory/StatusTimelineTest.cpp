// The on/off timeline rules, the account's combined stretches, the day's
// coverage built on them, and the small pieces the history pages share with
// the device-use dial (track order and colours, wrapping icon rows).
#include "Filter/FilterStatusTimeline.h"
#include "Filter/SeededGenerator.h"
#include "Health/DeviceTrackColors.h"
#include "Social/DayFilterStatistics.h"
#include "Habits/Screens/WrappingIconRows.h"

#include "platform/core/Calendar.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Testing.h"

#include <gtest/gtest.h>

namespace vantry {
namespace {

namespace tl = FilterStatusTimeline;
using platform::Date;

// A fixed UTC day; times are hours since its midnight.
const Date kDay = Date::fromUnixSeconds(1709251200);  // 2024-03-01 00:00 UTC
// Negative and fractional hours work, so h(-5) is 19:00 on the day before and h(24) is the
// midnight that ends the day.
Date h(double hours) { return kDay.addingTimeInterval(hours * 3600); }

// Builds one event on platform "ios". A null reason leaves the optional unset, and the timeline
// counts an off without a reason as a real stop: the h(-2) event below puts the whole window off.
// Coverage ends are written out as full FilterStatusEvent values, because this helper has no
// argument for them.
FilterStatusEvent ev(const char *id, Date at, bool on, const char *reason = nullptr) {
  FilterStatusEvent e;
  e.deviceId = QString::fromLatin1(id);
  e.platform = QStringLiteral("ios");
  e.at = at;
  e.isOn = on;
  if (reason) e.reason = QString::fromLatin1(reason);
  return e;
}

// One row of the rule table. An expected Interval reads start, end, isOn, and the stretches must
// come back in time order because the vectors are compared element by element.
struct TimelineCase {
  const char *name;
  std::vector<FilterStatusEvent> events;
  Date from, to;
  std::vector<tl::Interval> expected;
};

// Runs each row through tl::intervals on its own. A single device id, "A", is used throughout, as
// the function is about one device's state; combining devices is left to accountIntervals.
TEST(StatusTimeline, IntervalsFollowTheCountingRules) {
  const Date from = h(0), to = h(24);
  // The brief-off limit is strict. An off from 12:00:00 to 12:00:45 vanishes and its two on
  // neighbours join into 10:00 to 24:00, while one of exactly 60 seconds splits the day into three
  // stretches. The window end closes an open off in the same way: one starting 30 seconds before
  // midnight is too short and reads on. A fail-open stop depends on what follows: at 05:00 with an
  // on at 07:00 it disappears, but at 20:00 with nothing after it, it gives an off until midnight.
  const std::vector<TimelineCase> cases = {
      {"an OS-caused stop between two ons is no change",
       {ev("A", h(1), true), ev("A", h(5), false, "providerFailed"), ev("A", h(9), true)},
       from, to, {{h(1), to, true}}},
      {"each OS-caused reason holds the state",
       {ev("A", h(1), true), ev("A", h(2), false, "systemReboot"), ev("A", h(3), false, "systemLogout"),
        ev("A", h(4), false, "systemUpdate")},
       from, to, {{h(1), to, true}}},
      {"a reason of another case counts (exact comparison)",
       {ev("A", h(1), true), ev("A", h(5), false, "SystemReboot")},
       from, to, {{h(1), h(5), true}, {h(5), to, false}}},
      {"a 45-second off is absorbed",
       {ev("A", h(10), true), ev("A", h(12), false, "userDisabled"), ev("A", h(12).addingTimeInterval(45), true)},
       from, to, {{h(10), to, true}}},
      {"an off of exactly 60 seconds stays",
       {ev("A", h(10), true), ev("A", h(12), false, "userDisabled"), ev("A", h(12).addingTimeInterval(60), true)},
       from, to,
       {{h(10), h(12), true}, {h(12), h(12).addingTimeInterval(60), false}, {h(12).addingTimeInterval(60), to, true}}},
      {"off and on at one instant, given on first: ends on, no empty stretch",
       {ev("A", h(2), true), ev("A", h(6), true), ev("A", h(6), false)},
       from, to, {{h(2), to, true}}},
      {"nothing is claimed before the first counted event",
       {ev("A", h(8), false, "userDisabled"), ev("A", h(9), true)},
       from, to, {{h(8), h(9), false}, {h(9), to, true}}},
      {"only events before the window set its state",
       {ev("A", h(-5), true), ev("A", h(-2), false)},
       from, to, {{from, to, false}}},
      {"a superseded fail-open stop is no change",
       {ev("A", h(1), true), ev("A", h(5), false, "failOpen"), ev("A", h(7), true)},
       from, to, {{h(1), to, true}}},
      {"a fail-open stop that is the last word counts",
       {ev("A", h(1), true), ev("A", h(20), false, "failOpen")},
       from, to, {{h(1), h(20), true}, {h(20), to, false}}},
      {"an off under a minute before the window end reads on",
       {ev("A", h(1), true), ev("A", to.addingTimeInterval(-30), false)},
       from, to, {{h(1), to, true}}},
      {"a coverage end cuts the window",
       {ev("A", h(1), true), FilterStatusEvent{"A", "ios", h(15), false, std::nullopt, true}},
       from, to, {{h(1), h(15), true}}},
      {"a first counted event at the window end gives nothing", {ev("A", to, true)}, from, to, {}},
      {"only OS-caused stops give nothing", {ev("A", h(3), false, "systemUpdate")}, from, to, {}},
      {"an empty window gives nothing", {ev("A", h(1), true)}, to, to, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tl::intervals(c.events, c.from, c.to), c.expected);
    // Consecutive stretches alternate and no off is under a minute.
    const auto got = tl::intervals(c.events, c.from, c.to);
    // These checks hold for any input, so they also cover a new row whose expected list was
    // written wrongly. Two neighbours with the same state would mean that a merge was missed.
    for (size_t i = 0; i < got.size(); ++i) {
      // The first stretch has no predecessor, and i - 1 would wrap around for the unsigned index.
      if (i) {
        EXPECT_NE(got[i].isOn, got[i - 1].isOn);
      }
      if (!got[i].isOn) {
        EXPECT_GE(got[i].end.timeIntervalSince(got[i].start), 60);
      }
    }
  }
}

TEST(StatusTimeline, FailOpenDropAndBriefOffMerge) {
  // With nothing after it, a fail-open stop is the device's latest word and is kept.
  const std::vector<FilterStatusEvent> one{ev("A", h(1), false, "failOpen")};
  EXPECT_EQ(droppingFailOpenEvents(one), one);
  // The later event need not be an on: a second fail-open stop is enough to supersede the first,
  // so only the one at 02:00 remains.
  const std::vector<FilterStatusEvent> two{ev("A", h(1), false, "failOpen"), ev("A", h(2), false, "failOpen")};
  EXPECT_EQ(droppingFailOpenEvents(two), (std::vector<FilterStatusEvent>{two[1]}));
  // The 59-second off is dropped and the on stretches around it become one, 01:00 to 03:00. The
  // hour-long off at the end is untouched. The input is already in order and without gaps.
  EXPECT_EQ(tl::mergingBriefOffs({{h(1), h(2), true}, {h(2), h(2).addingTimeInterval(59), false},
                                  {h(2).addingTimeInterval(59), h(3), true}, {h(3), h(4), false}}),
            (std::vector<tl::Interval>{{h(1), h(3), true}, {h(3), h(4), false}}));
}

TEST(StatusTimeline, AccountStretchesCountReportingDevices) {
  // An AccountInterval reads start, end, devices on, devices reporting. A device joins the second
  // count only from its first event, so a device that has not yet spoken does not lower the share.
  const Date from = h(0), to = h(24);
  // One on all day, one reporting only from noon (off).
  const std::vector<FilterStatusEvent> events{ev("A", h(-3), true), ev("B", h(12), false)};
  // A's event three hours before the window already sets its state at midnight. B raises the
  // reporting count at noon but not the on count, which is why the stretch changes from 1 of 1 to
  // 1 of 2.
  EXPECT_EQ(tl::accountIntervals(events, from, to),
            (std::vector<tl::AccountInterval>{{from, h(12), 1, 1}, {h(12), to, 1, 2}}));
  // The share weighs each stretch's ratio by its length: (12 h × 1/1 + 12 h × 1/2) / 24 h = 0.75.
  // Dividing summed on time by summed reporting time would give 24/36 instead.
  EXPECT_DOUBLE_EQ(tl::onShare(tl::accountIntervals(events, from, to), from, to), 0.75);
  // Nobody reports before 08:00.
  EXPECT_EQ(tl::accountIntervals({ev("A", h(8), true)}, from, to),
            (std::vector<tl::AccountInterval>{{from, h(8), 0, 0}, {h(8), to, 1, 1}}));
  // Only listed devices count; an empty list leaves none.
  EXPECT_EQ(tl::accountIntervals(events, from, to, std::set<QString>{QStringLiteral("B")}),
            (std::vector<tl::AccountInterval>{{from, h(12), 0, 0}, {h(12), to, 0, 1}}));
  // An empty set differs from passing no set at all, which counts both devices. It also differs
  // from a listed device that is still silent: that one yields a 0 of 0 stretch, while an empty
  // set yields no stretches.
  EXPECT_TRUE(tl::accountIntervals(events, from, to, std::set<QString>{}).empty());
  // A window whose end lies before its start gives an empty result rather than a stretch of
  // negative length.
  EXPECT_TRUE(tl::accountIntervals(events, to, from).empty());
}

TEST(StatusTimeline, EnrolledDevicesAndRetirement) {
  // The first device stays enrolled, with no retirement date; the second leaves at 18:00. The id
  // "old" has events but no device record.
  FilterDeviceShareStatus a, retired;
  a.deviceId = QStringLiteral("A");
  retired.deviceId = QStringLiteral("R");
  retired.platform = QStringLiteral("macos");
  retired.retiredAt = h(18);
  const std::vector<FilterStatusEvent> events{ev("A", h(1), true), ev("R", h(2), true), ev("old", h(3), false)};
  EXPECT_EQ(tl::eventsForEnrolledDevices(events, {}), events) << "an empty list keeps every event";
  // The "old" event is filtered out, and R's retirement adds one event of its own, so three go in
  // and three come out.
  const auto kept = tl::eventsForEnrolledDevices(events, {a, retired});
  // Stops the test here if the count is wrong, before kept[1] and kept[2] are read.
  ASSERT_EQ(kept.size(), 3u);
  // The added event takes its platform from the device record, "macos", not from R's earlier
  // event, which says "ios". It is marked as a coverage end and carries no reason.
  EXPECT_EQ(kept[2], (FilterStatusEvent{"R", "macos", h(18), false, std::nullopt, true}));
  // The coverage end closes the on stretch at 18:00 and no off stretch follows, so a retired
  // device is not shown as switched off for the rest of the day.
  EXPECT_EQ(tl::intervals({kept[1], kept[2]}, h(0), h(24)), (std::vector<tl::Interval>{{h(2), h(18), true}}));
  // Retirement takes R out of both counts, from 2 of 2 to 1 of 1. Counting it as off would give 1
  // of 2 and pull the account's share down.
  EXPECT_EQ(tl::accountIntervals(kept, h(0), h(24)),
            (std::vector<tl::AccountInterval>{{h(0), h(1), 0, 0}, {h(1), h(2), 1, 1}, {h(2), h(18), 2, 2},
                                              {h(18), h(24), 1, 1}}));
}

// Grouping once for many windows gives each enrolled device its events in
// timeline order (off before on at one instant, input order otherwise), its
// retirement last, and no group for other ids or for devices without events.
TEST(StatusTimeline, EventsGroupedByDeviceOnce) {
  FilterDeviceShareStatus a, retired, silent;
  a.deviceId = QStringLiteral("A");
  retired.deviceId = QStringLiteral("R");
  retired.retiredAt = h(18);
  silent.deviceId = QStringLiteral("S");
  // Same device, instant and state: only the platform text tells these two apart, which makes a
  // sort that swaps equal events visible.
  FilterStatusEvent tieFirst = ev("A", h(5), true, nullptr), tieSecond = ev("A", h(5), true, nullptr);
  tieFirst.platform = QStringLiteral("first");
  tieSecond.platform = QStringLiteral("second");
  // The input is out of time order on purpose, and A's off at 05:00 stands after an on at the same
  // instant.
  const std::vector<FilterStatusEvent> events{ev("R", h(2), true), ev("A", h(9), true),   tieFirst,
                                              ev("old", h(3), false), ev("A", h(5), false), tieSecond,
                                              ev("a", h(1), true)};
  // The devices are passed as R, S, A, so the sorted ids expected next cannot come from the list's
  // own order.
  const tl::EventsByDevice grouped(events, {retired, silent, a});
  ASSERT_EQ(grouped.ids(), (std::vector<QString>{"A", "R"}));
  EXPECT_FALSE(grouped.indexOf(QStringLiteral("S"))) << "no events, no group";
  EXPECT_FALSE(grouped.indexOf(QStringLiteral("a"))) << "ids are exact text";
  // The group hands out pointers. Copying the events lets the comparison below look at their
  // values instead of addresses.
  std::vector<FilterStatusEvent> ofA;
  for (const FilterStatusEvent *e : grouped.events(*grouped.indexOf(QStringLiteral("A")))) ofA.push_back(*e);
  EXPECT_EQ(ofA, (std::vector<FilterStatusEvent>{ev("A", h(5), false), tieFirst, tieSecond, ev("A", h(9), true)}));
  const auto &ofR = grouped.events(*grouped.indexOf(QStringLiteral("R")));
  ASSERT_EQ(ofR.size(), 2u);
  // R had a single event at 02:00, so the second entry can only be the one made from its
  // retirement date.
  EXPECT_EQ(ofR[1]->at, h(18));
  EXPECT_TRUE(ofR[1]->endsCoverage.value_or(false));
  // The same stretches as the one-window functions.
  for (size_t i = 0; i < grouped.ids().size(); ++i) {
    // tl::intervals expects the events of one device, so the filtered list is split by id first.
    std::vector<FilterStatusEvent> own;
    for (const auto &e : tl::eventsForEnrolledDevices(events, {retired, silent, a}))
      if (e.deviceId == grouped.ids()[i]) own.push_back(e);
    // ready() runs parallel to ids(): the same index means the same device in both.
    EXPECT_EQ(grouped.ready()[i].intervals(h(0), h(24)), tl::intervals(own, h(0), h(24)));
  }
  // With no device list every id has its group.
  const tl::EventsByDevice all(events, {});
  // Without a list nothing is filtered, so "a" and "old" appear too. The order is case-sensitive,
  // with capitals before small letters.
  EXPECT_EQ(all.ids(), (std::vector<QString>{"A", "R", "a", "old"}));
}

// The fourth Segment field is false where the state is in doubt. The second argument is the time
// up to which the device is known to have reported.
TEST(StatusTimeline, SegmentsDoubtOnlyUnreportedOnTime) {
  const std::vector<tl::Interval> day{{h(0), h(6), false}, {h(6), h(20), true}};
  // A report at 10:00 falls inside the on stretch from 06:00 to 20:00 and splits it: on time up to
  // 10:00 stands, the rest is doubted.
  EXPECT_EQ(tl::segments(day, h(10)),
            (std::vector<tl::Segment>{{h(0), h(6), false, true}, {h(6), h(10), true, true}, {h(10), h(20), true, false}}));
  // A report at 03:00 falls inside the off stretch, which is neither split nor doubted. The later
  // on stretch is doubted as a whole.
  EXPECT_EQ(tl::segments(day, h(3)),
            (std::vector<tl::Segment>{{h(0), h(6), false, true}, {h(6), h(20), true, false}}));
  // A report exactly at the end of the on stretch leaves no empty doubted piece behind.
  EXPECT_EQ(tl::segments(day, h(20)),
            (std::vector<tl::Segment>{{h(0), h(6), false, true}, {h(6), h(20), true, true}}));
  // With no report time known, nothing is doubted.
  EXPECT_EQ(tl::segments(day, std::nullopt),
            (std::vector<tl::Segment>{{h(0), h(6), false, true}, {h(6), h(20), true, true}}));
}

// The home's day figures follow the timeline: a brief stop or an OS-caused one
// is not off time, and coverage is the account stretches' share.
TEST(StatusTimeline, DayStatisticsUseTheTimelineRules) {
  // This test uses today in the calendar's own zone, not the fixed UTC day, so its times come from
  // at() and not from h().
  const Date noon = platform::Calendar::startOfDay(platform::Date::now()).addingTimeInterval(12 * 3600);
  const Date day = platform::Calendar::startOfDay(noon);
  const auto at = [&](double hours) { return day.addingTimeInterval(hours * 3600); };
  const std::vector<FilterStatusEvent> events{
      ev("A", at(-1), true), ev("A", at(2), false, "systemReboot"), ev("A", at(3), true),
      ev("A", at(5), false, "userDisabled"), ev("A", at(5).addingTimeInterval(30), true),
      ev("A", at(8), false, "userDisabled")};
  // The reboot stop at 02:00 and the 30-second stop at 05:00 do not count, which leaves 08:00 to
  // noon: 4 hours. Time after noon is not counted.
  EXPECT_DOUBLE_EQ(dayFilterOffSeconds(events, noon, noon, {}), 4 * 3600);
  // The same stretches give 8 hours on out of the 12 that have passed.
  EXPECT_DOUBLE_EQ(dayFilterCoverage(events, noon, noon, {}), 8.0 / 12.0);
}

TEST(DeviceTracks, OrderAndColours) {
  // An empty enrolledHours leaves enrolledAt unset, which the order has to cope with, as for mac0.
  const auto device = [](const char *id, const char *platform, std::optional<double> enrolledHours) {
    FilterDeviceShareStatus d;
    d.deviceId = QString::fromLatin1(id);
    d.platform = QString::fromLatin1(platform);
    if (enrolledHours) d.enrolledAt = h(*enrolledHours);
    return d;
  };
  const auto row = [](const char *id, const char *platform) {
    FilterRemoteTrafficBlock b;
    b.deviceId = QString::fromLatin1(id);
    b.platform = QString::fromLatin1(platform);
    return b;
  };
  // Enrolled devices come first, then ids known only from traffic rows; in both groups ios
  // precedes macos, and chrome comes last. "phone" is given three times, twice as a device and
  // once as a row, yet takes one place.
  const std::vector<QString> order = deviceTrackOrder(
      {device("mac2", "macos", 5), device("phone", "ios", 9), device("mac1", "macos", 1), device("mac0", "macos", {}),
       device("phone", "ios", 1)},
      {row("web", "chrome"), row("zmac", "macos"), row("aphone", "ios"), row("phone", "ios")});
  EXPECT_EQ(order, (std::vector<QString>{"phone", "mac0", "mac1", "mac2", "aphone", "zmac", "web"}));
  EXPECT_TRUE(deviceTrackOrder({}, {}).empty());
  // A colour follows from the position in the order. "phone" is at index 0 and "web" at index 6,
  // and both get the same colour, so the palette holds six and starts over.
  EXPECT_EQ(deviceTrackColorHex(QStringLiteral("phone"), order), QStringLiteral("#879C73"));
  EXPECT_EQ(deviceTrackColorHex(QStringLiteral("zmac"), order), QStringLiteral("#738C6E"));
  EXPECT_EQ(deviceTrackColorHex(QStringLiteral("web"), order), QStringLiteral("#879C73")) << "the seventh repeats";
  // An id outside the order gets a neutral colour of its own instead of borrowing a track's.
  EXPECT_EQ(deviceTrackColorHex(QStringLiteral("none"), order), QStringLiteral("#8C8A82"));
}

TEST(WrappingIconRowsLayout, RowsWrapAndCentre) {
  using Row = WrappingIconRows::Row;
  const std::vector<QSizeF> three(3, QSizeF(40, 40));
  // A Row reads first index, end index (exclusive), width, height. Two icons need 40 + 12 + 40 =
  // 92 of the 100 available; a third would need 144 and wraps.
  EXPECT_EQ(WrappingIconRows::wrappingRows(three, 100, 12), (std::vector<Row>{{0, 2, 92, 40}, {2, 3, 40, 40}}));
  // The oversized first item must not leave an empty row before it, and the row reports its true
  // width of 150, beyond the limit.
  EXPECT_EQ(WrappingIconRows::wrappingRows({QSizeF(150, 10), QSizeF(20, 30)}, 100, 12),
            (std::vector<Row>{{0, 1, 150, 10}, {1, 2, 20, 30}}))
      << "a subview wider than the row keeps a row of its own";
  EXPECT_TRUE(WrappingIconRows::wrappingRows({}, 100, 12).empty());

  // Placed: the second row is centred, and a shorter icon sits in its row's middle.
  ui::Views icons;
  for (int i = 0; i < 3; ++i)
    icons.push_back(ui::Rectangle().frame(40, i == 1 ? 20 : 40).accessibilityIdentifier(QStringLiteral("icon-%1").arg(i)));
  ui::testing::Harness harness(ui::View(WrappingIconRows(12, 8, false, icons)).frame(100, 200, ui::Alignment::topLeading()),
                               {100, 200});
  // The first row is 92 wide in a frame of 100, so it starts at (100 - 92) / 2 = 4.
  EXPECT_EQ(harness.find(QStringLiteral("icon-0")).frame(), QRectF(4, 0, 40, 40));
  // x is 4 + 40 + 12 = 56; the 20-high icon in a 40-high row sits at (40 - 20) / 2 = 10.
  EXPECT_EQ(harness.find(QStringLiteral("icon-1")).frame(), QRectF(56, 10, 40, 20));
  // x is (100 - 40) / 2 = 30; y is the first row's height plus the row gap, 40 + 8 = 48.
  EXPECT_EQ(harness.find(QStringLiteral("icon-2")).frame(), QRectF(30, 48, 40, 40));
}

TEST(SeededGenerator, SameSeedSameSequenceAndBoundedDraws) {
  SeededGenerator a(42), b(42);
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(a.next(), b.next());
    EXPECT_LT(a.below(7), 7u);
    // b has to make the same draw as a, or the two would be out of step at the next comparison.
    b.below(7);
  }
}

}  // namespace
}  // namespace vantry
