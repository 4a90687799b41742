// The filter history page, its day bars and the device page: hit tests, the
// day's summary line, the tracks of a day, and the rendered pages.
#include "Habits/Screens/FilterHistoryPages.h"

#include "Filter/BrowserGuardFilterHistory.h"

#include "Filter/BrowserGuardService.h"
#include "Filter/FilterDurationText.h"

#include "platform/core/Calendar.h"
#include "platform/core/DateFormat.h"
#include "platform/ui/Navigation.h"

#include "support/ReferenceImages.h"
#include "Vantry/BrowserGuard/GuardHome.h"

#include <gtest/gtest.h>

namespace vantry {
namespace {

using platform::Date;
using vantry_testing::FixedClock;
using vantry_testing::matchesReference;
namespace tl = FilterStatusTimeline;

// Noon, so today has twelve hours behind it.
const Date kNow = Date::fromUnixSeconds(1715774400);  // 2024-05-15 12:00 UTC
// Adds elapsed hours to the fixed day's midnight, so 9.5 is 9:30 today, -40 is 8:00 two days
// earlier and 36 is noon tomorrow.
Date today(double hours) { return platform::Calendar::startOfDay(kNow).addingTimeInterval(hours * 3600); }

FilterStatusEvent report(const char *id, const char *platform, Date at, bool on, const char *reason = nullptr) {
  // The reason starts out empty and is filled in below only for a non-null pointer; converting a
  // null one would store a null string, which is not the same as having no reason.
  FilterStatusEvent e{QString::fromLatin1(id), QString::fromLatin1(platform), at, on, std::nullopt, std::nullopt};
  if (reason) e.reason = QString::fromLatin1(reason);
  return e;
}

FilterDeviceShareStatus device(const char *id, const char *platform, std::optional<Date> enrolled = std::nullopt,
                               std::optional<Date> last = std::nullopt) {
  FilterDeviceShareStatus d;
  d.deviceId = QString::fromLatin1(id);
  d.platform = QString::fromLatin1(platform);
  d.enrolledAt = enrolled;
  d.lastEventAt = last;
  return d;
}

// A width of 240 gives ten units to the hour, so x = 112 is hour 11.2. That lies in the on stretch
// between two stops, 0.2 h after the first ends and 0.3 h before the second starts, and the nearer
// one wins.
TEST(FilterDayBarsPieces, ATapPicksTheOffStretchUnderItOrWithinAnHour) {
  const Date start = today(0);
  FilterDayBarsView::Track track;
  track.id = QStringLiteral("dev");
  // The third member tells on from off: the two off stretches run from 10:40 to 11:00 and from
  // 11:30 to 13:00.
  track.intervals = {{today(0), today(10 + 40.0 / 60), true},
                     {today(10 + 40.0 / 60), today(11), false},
                     {today(11), today(11.5), true},
                     {today(11.5), today(13), false}};
  struct Case {
    double x, w;
    std::optional<double> pickedStartHour;
  };
  const Case cases[] = {
      {100, 240, 10 + 40.0 / 60},  // hour 10, 0.67 h before the first stop
      {112, 240, 10 + 40.0 / 60},  // hour 11.2: between, nearer the first stop's end (0.2 h)
      {125, 240, 11.5},            // hour 12.5: inside the second
      {-50, 240, std::nullopt},    // hour 0: more than an hour away
      {500, 240, std::nullopt},    // hour 24
      {100, 0, std::nullopt},      // no width
  };
  for (const Case &c : cases) {
    const auto hit = FilterDayBarsView::hitOff(track, c.x, c.w, start);
    // Leaves the test at the first mismatch, so inside the branch below the expected hour is known
    // to be present and can be dereferenced.
    ASSERT_EQ(hit.has_value(), c.pickedStartHour.has_value()) << c.x;
    if (hit) {
      EXPECT_EQ(hit->trackId, track.id);
      EXPECT_NEAR(FilterDayBarsView::hourOf(hit->interval.start, start), *c.pickedStartHour, 1e-9) << c.x;
    }
  }
  FilterDayBarsView::Track farOff = track;
  farOff.intervals = {{today(0), today(11.5), true}, {today(11.5), today(13), false}};
  EXPECT_FALSE(FilterDayBarsView::hitOff(farOff, 100, 240, start)) << "1.5 h away";
  // Times outside the day clamp to its edges instead of running past the bar: three hours before
  // midnight gives 0, hour 30 gives 24.
  EXPECT_EQ(FilterDayBarsView::hourOf(today(-3), start), 0);
  EXPECT_EQ(FilterDayBarsView::hourOf(today(30), start), 24);
}

TEST(FilterDayBarsPieces, TheDaysSummaryLine) {
  // summaryText is handed the tracks and the day's start but no current time, so the clock has to
  // stay at noon while the rows are compared.
  const FixedClock clock(kNow);
  const Date start = today(0);
  const auto track = [](std::vector<tl::Interval> intervals, std::optional<Date> reported) {
    FilterDayBarsView::Track t;
    t.intervals = std::move(intervals);
    t.reportedThrough = reported;
    return t;
  };
  // Built with the platform formatter rather than written out, so the expected time follows the
  // same locale and clock style as the page.
  const QString quiet = QStringLiteral("Quiet since ") +
                        platform::DateFormat::styled(today(9), platform::DateFormat::Style::none,
                                                     platform::DateFormat::Style::shortStyle);
  // The report time decides between the texts when the bars are fully on: none given or noon reads
  // as on all day, 9:00 as quiet since then, and 22:00 of the day before as nothing reported. With
  // two tracks, the one that fell silent sets the line.
  const std::vector<std::pair<std::vector<FilterDayBarsView::Track>, QString>> rows = {
      {{}, QStringLiteral("No data")},
      {{track({}, std::nullopt)}, QStringLiteral("No data")},
      {{track({{start, today(12), true}}, std::nullopt)}, QStringLiteral("On all day")},
      {{track({{start, today(12), true}}, today(12))}, QStringLiteral("On all day")},
      {{track({{start, today(5), true}, {today(5), today(5).addingTimeInterval(90), false},
               {today(5).addingTimeInterval(90), today(12), true}},
              std::nullopt)},
       QStringLiteral("Off ") + formatDuration(90)},
      {{track({{start, today(12), true}}, today(12)), track({{start, today(12), true}}, today(9))}, quiet},
      {{track({{start, today(12), true}}, today(-2))}, QStringLiteral("Nothing reported")},
  };
  for (const auto &[tracks, text] : rows) EXPECT_EQ(FilterDayBarsView::summaryText(tracks, start), text);
}

TEST(FilterHistoryPageTracks, DevicesInPlatformOrderWithIdNotesOrOnePerEventId) {
  const FixedClock clock(kNow);
  const std::vector<FilterDeviceShareStatus> devices{device("mac-bbbbbbbb", "macos", today(-48)),
                                                     device("phone-aaaaaa", "ios"),
                                                     device("mac-aaaaaaaa", "macos", today(-72))};
  // The phone moves ahead of the Macs although it is given second, and the Mac enrolled 72 hours
  // before midnight precedes the one enrolled 48 hours before.
  const auto sorted = FilterDetailView::sortedDevices(devices);
  ASSERT_EQ(sorted.size(), 3u);
  EXPECT_EQ(sorted[0].deviceId, QStringLiteral("phone-aaaaaa"));
  EXPECT_EQ(sorted[1].deviceId, QStringLiteral("mac-aaaaaaaa")) << "enrolled earlier";
  const std::vector<FilterStatusEvent> history{report("mac-aaaaaaaa", "macos", today(-30), true),
                                               report("mac-aaaaaaaa", "macos", today(8), false),
                                               report("ghost", "macos", today(1), true)};
  // The device list decides the rows here: "ghost" has an event today but no entry in the list, so
  // three devices still give three tracks.
  const auto tracks = FilterDetailView::dayTracks(sorted, {}, history, kNow, kNow);
  ASSERT_EQ(tracks.size(), 3u);
  EXPECT_FALSE(tracks[0].note) << "the only phone";
  EXPECT_EQ(tracks[1].note, QStringLiteral("mac-aaaa"));
  // The start from the day before is carried over midnight as an on stretch from 0:00; the stop at
  // 8:00 then runs to the current time, noon, not to the end of the day.
  EXPECT_EQ(tracks[1].intervals, (std::vector<tl::Interval>{{today(0), today(8), true}, {today(8), today(12), false}}));
  EXPECT_TRUE(tracks[2].intervals.empty()) << "a device without events keeps its row";

  // No device list: one track per id in the events, by id, each with its note.
  const auto loose = FilterDetailView::dayTracks({}, {}, history, kNow, kNow);
  ASSERT_EQ(loose.size(), 2u);
  EXPECT_EQ(loose[0].id, QStringLiteral("ghost"));
  EXPECT_EQ(loose[0].note, QStringLiteral("ghost"));
  EXPECT_EQ(loose[1].reportedThrough, today(8));
  EXPECT_TRUE(FilterDetailView::dayTracks(sorted, {}, history, today(36), kNow).empty()) << "tomorrow";
}

class FilterHistoryPagesRender : public ::testing::Test {
 protected:
  // The own page starts the browser guard: its files go to a home of this test's own.
  vantry_test::GuardHome home;
  FixedClock clock{kNow};
  // The guard service is shared by the whole process, so it is reset first; the uploader is then
  // replaced by one that finishes at once and sends nothing.
  void SetUp() override {
    BrowserGuardService::resetSharedForTesting();
    BrowserGuardService::setUploader([](BrowserGuardReport) -> QCoro::Task<> { co_return; });
    // Whatever browsers run on this machine.
    BrowserGuardService::setBrowserRunningForTesting(false);
  }
  // Undoes each override, so that later tests in the same process do not inherit the empty
  // uploader or the forced browser state.
  void TearDown() override {
    BrowserGuardService::resetSharedForTesting();
    BrowserGuardService::setUploader({});
    BrowserGuardService::setBrowserRunningForTesting(std::nullopt);
  }
  // The last-event times are later than the newest history rows, 11:30 against 10:15 for the first
  // Mac: a device can be heard from without changing state.
  std::vector<FilterDeviceShareStatus> devices{device("3F2A9C1E-mac", "macos", today(-96), today(11.5)),
                                               device("8B1D44E0-phone", "ios", today(-200), today(9)),
                                               device("C0FFEE00-mac", "macos", today(-20), today(11.9))};
  // The first Mac has a three-hour stop two days ago and two gaps today: a reboot from 7:00 to
  // 7:12 and a user stop from 9:30 to 10:15. The second Mac's stop runs over midnight, from 14:00
  // yesterday to 3:00 today.
  std::vector<FilterStatusEvent> history{
      report("3F2A9C1E-mac", "macos", today(-150), true),
      report("3F2A9C1E-mac", "macos", today(-40), false, "userDisabled"),
      report("3F2A9C1E-mac", "macos", today(-37), true),
      report("3F2A9C1E-mac", "macos", today(7), false, "systemReboot"),
      report("3F2A9C1E-mac", "macos", today(7.2), true),
      report("3F2A9C1E-mac", "macos", today(9.5), false, "userDisabled"),
      report("3F2A9C1E-mac", "macos", today(10.25), true),
      report("8B1D44E0-phone", "ios", today(-100), true),
      report("C0FFEE00-mac", "macos", today(-20), true),
      report("C0FFEE00-mac", "macos", today(-10), false, "userDisabled"),
      report("C0FFEE00-mac", "macos", today(3), true),
  };
};

TEST_F(FilterHistoryPagesRender, HistoryPageWithASelectedOffStretch) {
  FilterDetailView page;
  page.name = QStringLiteral("History");
  page.devices = devices;
  page.history = history;
  page.isSelf = true;
  ui::testing::Harness h(ui::NavigationStack(ui::View(page)), {660, 1500});
  h.update();
  EXPECT_TRUE(h.find(QStringLiteral("filter-devices-row")).exists());
  // The own page: this computer's browser guard, judged but never heard from, is a device of its own.
  EXPECT_TRUE(h.find(QStringLiteral("filter-device-") + chromeGuardDeviceId().left(8)).exists());
  EXPECT_TRUE(h.find(QStringLiteral("filter-device-3F2A9C1E")).exists());
  EXPECT_TRUE(h.findText(QStringLiteral("3F2A9C1E")).exists()) << "two Macs: each shows its id";
  // Today's first bar is the phone's; the first Mac's stop at 9:30 is on the second.
  const auto bars = h.findAllIdentified(QStringLiteral("filter-day-bar-3F2A9C1E"));
  ASSERT_FALSE(bars.empty());
  const QRectF bar = bars.front().frame();
  // The bar spans 24 hours, so this fraction of its width is 9:48, well inside the stop from 9:30
  // to 10:15.
  h.tap(QPointF(bar.left() + bar.width() * 9.8 / 24, bar.center().y()));
  // The tap changes the selection; the readout is looked up after another update, when the page
  // has been built again.
  h.update();
  const auto readout = h.findAllIdentified(QStringLiteral("filter-off-readout"));
  ASSERT_FALSE(readout.empty());
  EXPECT_TRUE(h.findText(formatDuration(45 * 60)).exists()) << "the picked stop's length";
  EXPECT_TRUE(matchesReference(h, QStringLiteral("filter-history-selected-off")));
}

TEST_F(FilterHistoryPagesRender, DevicePage) {
  FilterDeviceDetailView page;
  page.device = devices[0];
  page.color = FilterDayBarsView::onColor();
  page.devices = devices;
  page.history = history;
  page.isThisDevice = true;
  ui::testing::Harness h(ui::NavigationStack(ui::View(page)), {660, 900});
  h.update();
  EXPECT_TRUE(h.find(QStringLiteral("filter-device-detail-3F2A9C1E")).exists());
  EXPECT_TRUE(h.find(QStringLiteral("filter-device-day-Today")).exists());
  // Today's total is the user's stop alone, 45 minutes; counting the 12-minute reboot would make
  // it 57.
  EXPECT_TRUE(h.findText(QStringLiteral("Off ") + formatDuration(45 * 60)).exists()) << "a reboot is no stop";
  // Today's log: carried in, the reboot held over, the 45-minute stop, and the quiet end.
  for (const char *text : {"Overnight", "Still on", "Stopped by the OS", "Already on — no change", "No new report"})
    EXPECT_TRUE(h.findText(QString::fromUtf8(text)).exists()) << text;
  EXPECT_TRUE(matchesReference(h, QStringLiteral("filter-device-page")));
}

}  // namespace
}  // namespace vantry
