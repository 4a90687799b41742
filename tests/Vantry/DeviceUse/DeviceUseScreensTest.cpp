// The device-use screens drawn headless: a friend's and the user's own rings
// day view (scrubbed on the ring), the track and stretch pages, the pager's
// landing, and the device gauge.
#include "Health/Screens/DeviceUseRingsDayPage.h"
#include "Health/Screens/DeviceUseRingsDayView.h"
#include "Health/Screens/DeviceUseRunDetailPage.h"
#include "Health/Screens/DeviceUseTrackDayPage.h"
#include "Health/Screens/TechUseDeviceGauge.h"

#include "Account/AuthManager.h"
#include "Backend/RemoteDataCache.h"
#include "Kit/ColorHex.h"

#include "filter-model/src/FilterAppGroupStore.h"
#include "filter-model/src/FilterDeviceID.h"
#include "platform/core/Calendar.h"
#include "platform/core/DateFormat.h"
#include "platform/system/Pasteboard.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

using namespace vantry;
namespace T = DeviceUseRingTimeline;
using platform::Date;

namespace {
// FixedClock's default moment: 15 May 2024, 09:30 UTC (the tests run in UTC).
const Date kNow = Date::fromUnixSeconds(1715765400);
// Its midnight in UTC, written out: a namespace's constants are made before
// the test main sets the zone, in whatever zone the machine has.
const Date kDay = Date::fromUnixSeconds(1715731200);

// Fractions are quarters of an hour here: at(7.5) is 07:30. Adding plain seconds gives the right
// wall-clock time because the tests run in UTC, which has no clock changes.
Date at(double hour) { return kDay.addingTimeInterval(hour * 3600); }

// Fills the half-open slot range [fromSlot, toSlot): 28 to 33 means 07:00 up to 08:15, five
// quarters. The range must stay within the 96 slots, since the index is not checked.
DeviceDayRow friendRow(const QString &device, const QString &platform, int fromSlot, int toSlot, qint64 seconds) {
  DeviceDayRow row;
  row.deviceId = device;
  row.platform = platform;
  row.day = deviceDayText(kDay);
  row.unlockedSeconds = DeviceDayRow::Slots(96);
  row.distinctDomains = DeviceDayRow::Slots(96, 0);
  for (int i = fromSlot; i < toSlot; ++i) (*row.unlockedSeconds)[std::size_t(i)] = seconds;
  return row;
}

// The pager's paper behind a page.
ui::View onPaper(ui::View page) { return std::move(page).background(colorFromHex(u"#C9C6BC")); }

// The dial's centre and radius, from where its two hour labels stand.
struct DialSpot {
  QPointF center;
  double radius;
};
DialSpot dialSpot(ui::testing::Harness &h) {
  const QPointF top = h.findText(QStringLiteral("midnight")).center();
  const QPointF bottom = h.findText(QStringLiteral("noon")).center();
  // The two labels stand 0.36 radii above and below the centre, 0.72 apart in all: a distance of
  // 108 gives a radius of 150. If the dial's labels move, this factor must follow, or the presses
  // below miss the ring.
  return {(top + bottom) / 2, (bottom.y() - top.y()) / 0.72};
}

// Three joined quarters from 07:30 to 08:15 with 500 steps. They cross an hour boundary: 420 steps
// fall in hour 7 and 80 in hour 8.
T::Run stepsRun() {
  std::vector<T::Slot> slots;
  for (int i = 0; i < 3; ++i) {
    T::Slot s;
    s.start = at(7.5 + 0.25 * i);
    s.end = s.start.addingTimeInterval(900);
    s.steps = std::vector<qint64>{120, 300, 80}[std::size_t(i)];
    s.hasData = true;
    slots.push_back(s);
  }
  return {slots.front().start, slots.back().end, slots};
}
}  // namespace

TEST(DeviceUseScreensTest, FriendsDialFromCachedRowsAndScrub) {
  // Holds the time at kNow, so that the cached rows for kDay belong to today in the view.
  FixedClock clock;
  AuthManager::shared();  // hands the backend layer's row cache to the filter service
  DeviceDayRow phone = friendRow(QStringLiteral("phone-1234567890"), QStringLiteral("ios"), 28, 33, 600);
  phone.stepsQuarter = DeviceDayRow::Slots(96);
  (*phone.stepsQuarter)[30] = 400;
  (*phone.stepsQuarter)[31] = 250;
  // The Mac has two rows for the same day: 01:00–05:00 and 07:30–09:30, the second ending exactly
  // at kNow. The phone's 07:00–08:15 overlaps it with more use per quarter, 600 s against 300 s.
  const std::vector<DeviceDayRow> rows{friendRow(QStringLiteral("mac-abcdef"), QStringLiteral("macos"), 4, 20, 500),
                                       friendRow(QStringLiteral("mac-abcdef"), QStringLiteral("macos"), 30, 38, 300), phone};
  // Saved under the same friend id that the view gets below, and before the harness builds the
  // view, so the rows are there when it loads.
  RemoteDataCache::shared().saveList(rows, QStringLiteral("device_days"), QStringLiteral("friend-1"),
                                     [](const DeviceDayRow &r) { return r.toJson(); });
  ui::testing::Harness h(onPaper(DeviceUseRingsDayView{{}, kNow, QStringLiteral("friend-1")}));
  h.advance(0.5);
  EXPECT_TRUE(h.findLabel(QStringLiteral("iPhone")));
  EXPECT_TRUE(h.findLabel(QStringLiteral("Mac")));
  EXPECT_TRUE(h.findLabel(QStringLiteral("Steps")));
  EXPECT_FALSE(h.findLabel(QStringLiteral("Set home"))) << "a friend's dial has no Home item";
  EXPECT_TRUE(matchesReference(h, QStringLiteral("rings-friend")));

  const DialSpot dial = dialSpot(h);
  // The dial covers 24 hours, so a quarter turn is 6 hours. Screen y grows downwards: (0, -0.92)
  // is the top, midnight, and (0.92, 0) the right side, 06:00. The case for 18:00 shows that
  // scrubbing also reaches hours after kNow.
  struct Case {
    QPointF offset;  // in radii from the centre
    double hour;
  } cases[] = {{{0, -0.92}, 0}, {{0.92, 0}, 6}, {{0, 0.92}, 12}, {{-0.92, 0}, 18}};
  for (const Case &c : cases) {
    h.press(dial.center + dial.radius * c.offset);
    h.advance(0.05);
    EXPECT_TRUE(h.findText(platform::Format::shortTime(at(c.hour)))) << c.hour;
    if (c.hour == 18) EXPECT_TRUE(matchesReference(h, QStringLiteral("rings-friend-scrub")));
    h.release(dial.center + dial.radius * c.offset);
    h.advance(0.05);
    EXPECT_FALSE(h.findText(platform::Format::shortTime(at(c.hour)))) << "the centre time goes with the finger";
  }
  // Both presses point straight up, so a press wrongly taken as a scrub would show midnight, the
  // time looked for here.
  for (const double r : {0.2, 1.2}) {  // inside the inner edge, outside the outer one
    h.press(dial.center + QPointF(0, -r * dial.radius));
    h.advance(0.05);
    EXPECT_FALSE(h.findText(platform::Format::shortTime(at(0)))) << r;
    h.release(dial.center + QPointF(0, -r * dial.radius));
  }
}

TEST(DeviceUseScreensTest, OwnDialFromThisMachinesBlocks) {
  FixedClock clock;
  std::vector<FilterTrafficBlock> blocks;
  // Six quarters in a row, 06:00 to 07:30, in the local store that the view reads when it is given
  // no friend id.
  for (int i = 0; i < 6; ++i) {
    FilterTrafficBlock b;
    b.start = at(6 + 0.25 * i);
    b.unlockedSeconds = 400;
    b.distinctDomainCount = 3;
    blocks.push_back(b);
  }
  ASSERT_TRUE(saveTrafficBlocks(blocks, filterAppGroupDefaults()));
  ui::testing::Harness h(onPaper(DeviceUseRingsDayView{{}, kNow, std::nullopt}));
  h.advance(0.5);
  EXPECT_TRUE(h.findLabel(QStringLiteral("This Linux computer"))) << "this machine is never a Mac";
  EXPECT_FALSE(h.findLabel(QStringLiteral("Mac")));
  EXPECT_TRUE(h.findLabel(QStringLiteral("Set home")));
  EXPECT_TRUE(matchesReference(h, QStringLiteral("rings-own")));
}

TEST(DeviceUseScreensTest, StepsTrackPageCopiesItsHours) {
  FixedClock clock;
  // No device id (nullopt) makes this the steps track; the empty page further down passes one and
  // becomes a device track.
  const DeviceUseTrackDayPage page{{}, kDay, QStringLiteral("Steps"), QStringLiteral("#BE8B5D"), std::nullopt,
                                   {stepsRun()}, {}};
  ui::testing::Harness h(ui::NavigationStack(page), {430, 860});
  h.advance(0.3);
  EXPECT_TRUE(matchesReference(h, QStringLiteral("track-steps")));
  // A known text first, so that the comparison after the tap proves the button wrote to the
  // pasteboard and did not find an equal text already there.
  platform::Pasteboard::setString(QStringLiteral("before"));
  h.tap(h.findText(QStringLiteral("Copy steps data")));
  h.advance(0.1);
  EXPECT_EQ(platform::Pasteboard::string(), page.stepsCopyText());
  EXPECT_TRUE(h.findText(QStringLiteral("Copied")));
  // The button's confirmation is temporary: 2.2 s after the tap its first text is back.
  h.advance(2.1);
  EXPECT_TRUE(h.findText(QStringLiteral("Copy steps data")));

  const DeviceUseTrackDayPage empty{{}, kDay, QStringLiteral("Mac"), QStringLiteral("#879C73"), QStringLiteral("mac"), {}, {}};
  h.setRoot(ui::NavigationStack(empty));
  h.advance(0.3);
  EXPECT_TRUE(h.findText(empty.emptyText()));
  EXPECT_FALSE(h.findLabel(QStringLiteral("Copy steps data"))) << "a device track copies nothing";
}

TEST(DeviceUseScreensTest, RunDetailPage) {
  FixedClock clock;
  const QString me = FilterDeviceID::current();
  std::vector<T::Slot> slots;
  // The page takes both the run's slots and the raw blocks. They carry the same seconds for the
  // same starts, and the blocks add domain and query counts.
  std::vector<FilterRemoteTrafficBlock> rows;
  for (int i = 0; i < 3; ++i) {
    T::Slot s;
    s.start = at(8 + 0.25 * i);
    s.end = s.start.addingTimeInterval(900);
    s.hasData = true;
    // This machine gets 240, 300 and 360 s. The phone's 90 s count as use in the middle quarter
    // only, as 10 s are below the bar; the text expected below, 300 s with one other device, fits
    // that quarter.
    s.readings = {{me, QStringLiteral("macos"), 240 + 60 * i}, {QStringLiteral("phone-77"), QStringLiteral("ios"), i == 1 ? 90 : 10}};
    slots.push_back(s);
    FilterRemoteTrafficBlock mine;
    mine.deviceId = me;
    mine.blockStart = s.start;
    mine.unlockedSeconds = 240 + 60 * i;
    mine.distinctDomainCount = 4 + i;
    mine.totalQueryCount = 30;
    rows.push_back(mine);
    FilterRemoteTrafficBlock phone;
    phone.deviceId = QStringLiteral("phone-77");
    phone.platform = QStringLiteral("ios");
    phone.blockStart = s.start;
    phone.unlockedSeconds = i == 1 ? 90 : 10;
    rows.push_back(phone);
  }
  const DeviceUseRunDetailPage page{{}, QStringLiteral("Mac"), QStringLiteral("#879C73"), me,
                                    {slots.front().start, slots.back().end, slots}, rows};
  ui::testing::Harness h(ui::NavigationStack(page), {430, 860});
  h.advance(0.3);
  EXPECT_TRUE(h.findText(QStringLiteral("in use 300s · 1 other device")));
  EXPECT_TRUE(matchesReference(h, QStringLiteral("run-detail")));
}

TEST(DeviceUseScreensTest, PagerLandsOnTheOpeningDayOnce) {
  FixedClock clock;
  const Date opening = platform::Calendar::addingDays(kDay, -10);
  ui::testing::Harness h(ui::NavigationStack(DeviceUseRingsDayPage{{}, opening, QStringLiteral("friend-2")}), {430, 860});
  // Read before time advances, so the very first frame must already carry the opening day's title
  // and not today's.
  EXPECT_TRUE(h.findText(DeviceUseRingsDayPage::titleText(opening))) << "the opening day before the landing";
  h.advance(0.3);
  EXPECT_TRUE(h.findText(DeviceUseRingsDayPage::titleText(opening)));
  // Ten days back, the button must be there; the tap needs it, hence the ASSERT. On today's page
  // it is gone again.
  ASSERT_TRUE(h.findText(QStringLiteral("Back to today")));
  h.tap(h.findText(QStringLiteral("Back to today")));
  h.advance(0.6);
  EXPECT_TRUE(h.findText(DeviceUseRingsDayPage::titleText(kDay)));
  EXPECT_FALSE(h.findText(QStringLiteral("Back to today")));
  // Waits on after the jump: a landing that ran again would pull the pager back to the opening
  // day, ten days earlier.
  h.advance(1);
  EXPECT_TRUE(h.findText(DeviceUseRingsDayPage::titleText(kDay))) << "no second landing";
}

TEST(DeviceUseScreensTest, GaugeFillsAndRays) {
  ui::Views gauges;
  // 7.0 and -1.0 lie outside 0 to 1, and so do their second values, 1 - 7 = -6 and 1 + 1 = 2.
  // 0.998 and 0.999 stand side by side, so that a change of drawing between them shows in the
  // picture.
  for (const double fill : {0.0, 0.5, 0.998, 0.999, 1.0, 7.0, -1.0})
    gauges.push_back(TechUseDeviceGauge{{}, fill, 1 - fill, colorFromHex(u"#5E9188"), 34});
  ui::testing::Harness h(ui::VStack(12.0, std::move(gauges)).padding(), {200, 420});
  h.advance(0.5);
  EXPECT_TRUE(matchesReference(h, QStringLiteral("gauge")));
}
