// The sleep goal page: the goal seeded from the habit and saved a moment
// after the last edit (under the habit's edit delay), the cached rows shown
// before any fetch, the copied night report line by line, and the page
// drawn for the user's own habit and a friend's.
#include <QCoro/QCoroTask>
#include <QLocale>

#include "Backend/RemoteDataCache.h"
#include "Habits/HabitPendingEditRules.h"
#include "Health/HomePlaceStore.h"
#include "Health/Screens/SleepGoalPage.h"
#include "Kit/VTPushedPageChrome.h"
#include "SleepTestSupport.h"
#include "Vantry/HabitController/HabitControllerTestSupport.h"
#include "platform/system/Pasteboard.h"
#include "platform/ui/Clock.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Text.h"
#include "platform/ui/WindowHost.h"

#include "support/AccessibleElements.h"

#include <QAccessible>
#include "platform/ui/Testing.h"
#include "support/DeviceDays.h"
#include "support/ReferenceImages.h"

namespace vantry::testing {
namespace {

// Runs the page's state and view on a faked UI clock, so the save delay and the "Copied" mark are
// stepped through exactly instead of waited for. Tests fill the shared VerificationController or
// the cache first, then build a page over them.
class SleepGoalPageTest : public ControllerTest {
 protected:
  void SetUp() override {
    ControllerTest::SetUp();
    // The expected texts use US forms such as "11:10 PM" and "Mon, Mar 4", whatever the machine's
    // own locale.
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    ui::clock::useFake(true);
    // The signed-in user. Homes are saved under this id in the tests below, while "f1" and "f2"
    // stand for friends.
    defaults().set(QStringLiteral("user_id"), QStringLiteral("u1"));
    // Nights and cached rows left by an earlier test would otherwise be read as this test's data.
    VerificationController::resetSharedForTesting();
    RemoteDataCache::resetSharedForTesting();
  }
  void TearDown() override {
    // Undoes the set-up before the base class tears down its own part.
    VerificationController::resetSharedForTesting();
    ui::clock::useFake(false);
    QLocale::setDefault(QLocale::c());
    ControllerTest::TearDown();
  }
  // A goal is stored as one text, bedtime then wake time: "22:30-07:00".
  static UserHabit sleepHabit(const QString &goal = QStringLiteral("22:30-07:00")) {
    return makeHabit(QStringLiteral("Sleep"), VerificationType::activity, goal);
  }
  // Without an owner the page is the user's own; with one it is that friend's. It reads the shared
  // controller as it is at this call, so build it after SetUp has reset that controller.
  static std::shared_ptr<SleepGoalPageState> page(const UserHabit &h,
                                                  std::optional<QString> owner = std::nullopt,
                                                  std::vector<DayReport> reports = {}) {
    return std::make_shared<SleepGoalPageState>(h, std::move(owner), std::move(reports),
                                                VerificationController::shared());
  }
  static DayReport report(const char *day, std::optional<platform::Date> asleep,
                          std::optional<platform::Date> woke) {
    DayReport r;
    r.userId = QStringLiteral("f1");
    r.day = QString::fromLatin1(day);
    r.sleepStart = asleep;
    r.wakeAt = woke;
    return r;
  }
  // Last night as the hub's latest evaluation tells it; no quarter-hour detail.
  static void evaluated(platform::Date asleep, platform::Date woke) {
    SleepAdherenceResult r;
    r.windowStart = asleep;
    // The window ends at 07:00 on the day of waking, which ties the evaluation to that day. The
    // helper builds March dates, so the wake-up has to fall in March.
    r.windowEnd = mar(platform::Calendar::components(woke).day, 7);
    r.fellAsleepAt = asleep;
    r.wokeUpAt = woke;
    VerificationController::shared().latestSleepResult = r;
  }
};

TEST_F(SleepGoalPageTest, ClockTextsDaysAndTitles) {
  // Hours are rounded to the minute and wrapped round the day: 7.999 h is 479.94 minutes, so
  // 08:00; 24 becomes 00:00 and -0.5 becomes 23:30.
  for (const auto &[hours, text] : std::vector<std::pair<double, const char *>>{
           {22.5, "22:30"}, {7.999, "08:00"}, {24, "00:00"}, {-0.5, "23:30"}, {23.25, "23:15"}}) {
    SCOPED_TRACE(hours);
    EXPECT_EQ(SleepGoalPageState::goalClockText(hours), text);
  }
  const auto days = SleepGoalPageState::pagerDays();
  // Thirty days back, today and tomorrow: 30 + 1 + 1 = 32, from February 4 to March 6.
  ASSERT_EQ(days.size(), 32u);
  EXPECT_EQ(days.front(), mar(5, 0).addingTimeInterval(-30 * 86400.0));
  EXPECT_EQ(days.back(), mar(6, 0));
  EXPECT_EQ(SleepGoalPageState::navigationTitleText(mar(4, 0)), "Mon, Mar 4");
  // A full hour drops its minutes. The space before PM is the narrow no-break one, so an ordinary
  // space would not match.
  EXPECT_EQ(SleepGoalPageState::nightTimeText(mar(4, 23)), "11\u202fPM");
  EXPECT_EQ(SleepGoalPageState::nightTimeText(mar(4, 23, 5)), "11:05\u202fPM");
  // One month before March 31 would be February 31; the key falls back to the last day of
  // February.
  platform::Clock::setFixed(at(2025, 3, 31, 9, 0));
  EXPECT_EQ(SleepGoalPageState::reportsSinceDayKey(), "2025-02-28");
}

TEST_F(SleepGoalPageTest, SeedingSavesNothingAndOnlyTheLastEditIsSaved) {
  const UserHabit h = sleepHabit(QStringLiteral("23:15-06:45"));
  setHabits({h});
  const auto s = page(h);
  s->loadGoalEdit();
  // Clock times become decimal hours: 23:15 is 23.25 and 06:45 is 6.75.
  EXPECT_EQ(s->edit.get(), (SleepGoalEdit{23.25, 6.75}));
  EXPECT_EQ(s->lastSavedConfig, "23:15-06:45");
  // The edit still equals lastSavedConfig, so this autosave has nothing to store even once the
  // delay has passed. Without that comparison, opening the page would file an edit.
  s->autosaveGoalEdit();
  ui::clock::advance(1);
  EXPECT_TRUE(stored(h).pendingEdits.empty());

  // Three edits 0.2 s apart: one save, 0.4 s after the last, with its text.
  s->setEdit({23.0, 6.75});
  ui::clock::advance(0.2);
  s->setEdit({22.75, 6.75});
  ui::clock::advance(0.2);
  s->setEdit({22.5, 7.5});
  // 0.39 s and then 0.02 s more put the save between 0.39 and 0.41 s after the last edit.
  ui::clock::advance(0.39);
  EXPECT_TRUE(stored(h).pendingEdits.empty());
  EXPECT_EQ(stored(h).configValue, "23:15-06:45");
  ui::clock::advance(0.02);
  // A looser goal waits out the habit's edit delay.
  EXPECT_EQ(requestedGoal(stored(h)).configValue, "22:30-07:30");
  // The habit keeps its old goal while the request waits as a single pending edit, so
  // requestedGoal and configValue differ here on purpose.
  EXPECT_EQ(stored(h).configValue, "23:15-06:45");
  ASSERT_EQ(stored(h).pendingEdits.size(), 1u);

  // Away and back to the saved text within the delay saves that text once: unchanged.
  s->setEdit({22.0, 7.5});
  // 0.1 s is inside the save delay, so 22:00 is replaced before it can be written.
  ui::clock::advance(0.1);
  s->setEdit({22.5, 7.5});
  ui::clock::advance(0.5);
  EXPECT_EQ(requestedGoal(stored(h)).configValue, "22:30-07:30");

  // A friend's page never saves.
  const auto friendPage = page(h, QStringLiteral("f1"));
  friendPage->loadGoalEdit();
  friendPage->setEdit({20, 5});
  ui::clock::advance(1);
  EXPECT_EQ(requestedGoal(stored(h)).configValue, "22:30-07:30");
}

TEST_F(SleepGoalPageTest, FriendNightsFromTheCacheFirstThenTheFetch) {
  using testing_support::busyDeviceDay;
  RemoteDataCache &cache = RemoteDataCache::shared();
  // The cached bedtime of 21:00 differs from the 22:40 handed to the page below, and both differ
  // from the device days' 23:00, so each assertion shows which source answered.
  cache.saveList(std::vector<DayReport>{report("2024-03-04", mar(3, 21), mar(4, 6))},
                 QStringLiteral("day_reports"), QStringLiteral("f1"),
                 [](const DayReport &r) { return r.toJson(); });
  // Arguments are quarter-hours since midnight, the end not included: 32 to 92 is busy from 08:00
  // to 23:00, and 30 to 96 from 07:30 to midnight.
  cache.saveList(std::vector<DeviceDayRow>{busyDeviceDay(QStringLiteral("2024-03-03"), 32, 92),
                                           busyDeviceDay(QStringLiteral("2024-03-04"), 30, 96)},
                 QStringLiteral("device_days"), QStringLiteral("f1"),
                 [](const DeviceDayRow &r) { return r.toJson(); });

  const auto s =
      page(sleepHabit(), QStringLiteral("f1"), {report("2024-03-04", mar(3, 22, 40), mar(4, 7, 5))});
  // Before the device days load, the published report decides.
  EXPECT_EQ(s->nightRead(mar(4, 0))->fellAsleepAt, mar(3, 22, 40));
  s->loadCachedData();
  EXPECT_TRUE(s->didLoadFriendDays.get());
  EXPECT_EQ(s->friendDeviceDays.get().size(), 2u);
  // The cached reports have replaced the ones the page was built with.
  EXPECT_EQ(s->publishedReports.get().front().sleepStart, mar(3, 21));
  // Once loaded, the device days decide whenever they resolve an edge.
  const auto read = s->nightRead(mar(4, 0));
  ASSERT_TRUE(read);
  // The evening before was busy up to quarter 92, which is 23:00. The morning's first busy quarter
  // is 30, so 07:30, half an hour past the 07:00 goal.
  EXPECT_EQ(read->fellAsleepAt, mar(3, 23));
  EXPECT_EQ(read->wokeUpAt, mar(4, 7, 30));
  EXPECT_EQ(read->wakeEdge, (SleepGoalSummary::Edge{SleepGoalSummary::Edge::Kind::late, 30}));

  // A friend with nothing cached and no device day fetched (signed out here)
  // still ends with their days loaded, now empty.
  const auto other = page(sleepHabit(), QStringLiteral("f2"));
  other->loadCachedData();
  // An empty cache does not count as loaded; the refresh below has to settle that.
  EXPECT_FALSE(other->didLoadFriendDays.get());
  bool finished = false;
  // The state goes in by value, so the coroutine keeps it alive across its suspension, and the
  // lambda captures nothing that could go away. The flag is a reference, so `finished` must
  // outlive the run; the wait below sees to that.
  auto task = [](std::shared_ptr<SleepGoalPageState> state, bool &done) -> QCoro::Task<> {
    co_await SleepGoalPageState::refreshPageData(platform::CancellationToken(), state);
    done = true;
  };
  platform::detach(task(other, finished));
  ASSERT_TRUE(vantry_test::runUntil([&finished] { return finished; }));
  EXPECT_TRUE(other->didLoadFriendDays.get());
  EXPECT_TRUE(other->friendDeviceDays.get().empty());
}

TEST_F(SleepGoalPageTest, OwnNightReportLineByLine) {
  // Against the 22:30 and 07:00 goal, 23:10 is 40 minutes late and 06:40 is 20 minutes early, as
  // the report lines say.
  evaluated(mar(3, 23, 10), mar(4, 6, 40));
  const auto s = page(sleepHabit());
  // Any time within the day will do: 15:00 is reduced to the midnight that copiedDay holds.
  s->copyNightDiagnostics(mar(4, 15));
  EXPECT_EQ(platform::Pasteboard::string(),
            "Sleep \u2014 Yesterday\n"
            "Monday, March 4, 2024\n"
            "Goal: 22:30 \u2192 07:00\n"
            "Home: not set\n"
            "Went to bed: 11:10\u202fPM (40m too late)\n"
            "Woke up: 6:40\u202fAM (20m too early)\n"
            "Fine blocks not loaded for this day.");
  EXPECT_EQ(s->copiedDay.get(), mar(4, 0));

  // With a home and the day's quarters: the home line, its crossings and the awake blocks.
  HabitLocation home;
  // A blank name is reported as plain "set", and the radius of 150.9 is cut to 150, not rounded
  // up.
  home.locationName = QStringLiteral("  ");
  home.radius = 150.9;
  HomePlaceStore::shared().setHome(home, QStringLiteral("u1"));
  // The map is copied, changed and assigned back whole, since the value is held in an observable
  // state and replaced through assignment.
  auto quarters = VerificationController::shared().dailyQuarterBuckets.get();
  // Quarters 28 to 34 are 07:00 to 08:30 and 80 to 90 are 20:00 to 22:30, which the last report
  // line shows.
  quarters[mar(4, 0)] = quarterDay(mar(4, 0), {{28, 34}, {80, 90}});
  VerificationController::shared().dailyQuarterBuckets = quarters;
  ui::clock::advance(1);
  s->copyNightDiagnostics(mar(5, 9));  // another day meanwhile keeps its own mark
  // 1.7 s after the first copy, its mark's 1.6 s are over, yet the mark for March 5 stays: an
  // expiry that belongs to an earlier copy must not clear a later one.
  ui::clock::advance(0.7);
  EXPECT_EQ(s->copiedDay.get(), mar(5, 0));
  s->copyNightDiagnostics(mar(4, 0));
  const QStringList lines = platform::Pasteboard::string().split(u'\n');
  // One line more than before, because a saved home adds the home/away line.
  ASSERT_EQ(lines.size(), 8);
  EXPECT_EQ(lines[3], "Home: set (150m)");
  EXPECT_EQ(lines[4], "Home/away: no geofence crossings recorded for this day");
  EXPECT_EQ(lines[7],
            "Awake blocks (quarter-hour): 7:00\u202fAM\u20138:30\u202fAM, 8:00\u202fPM\u201310:30\u202fPM");
  // The March 5 copy's own expiry falls about 0.9 s into this wait and must leave the new mark
  // alone. The mark then lasts 1.6 s from its own copy: there at 1.59, gone at 1.61.
  ui::clock::advance(1.59);
  EXPECT_EQ(s->copiedDay.get(), mar(4, 0));
  ui::clock::advance(0.02);
  EXPECT_EQ(s->copiedDay.get(), std::nullopt);
}

TEST_F(SleepGoalPageTest, FriendNightReportLeavesOutTheViewersHome) {
  using testing_support::busyDeviceDay;
  HabitLocation home;
  home.locationName = QStringLiteral("Cabin");
  HomePlaceStore::shared().setHome(home, QStringLiteral("u1"));
  // Two reports for the same day. The first has no bedtime but still counts as having a night, as
  // one known moment is enough, and it is the one printed for this day.
  const auto s =
      page(sleepHabit(), QStringLiteral("f1"),
           {report("2024-03-04", std::nullopt, mar(4, 7)), report("2024-03-04", mar(3, 23), mar(4, 7))});
  // Set directly, without the cache. The flag has to go with the rows, because until it is set the
  // published reports decide the night.
  s->friendDeviceDays = {busyDeviceDay(QStringLiteral("2024-03-03"), 32, 92),
                         busyDeviceDay(QStringLiteral("2024-03-04"), 30, 96)};
  s->didLoadFriendDays = true;
  s->copyNightDiagnostics(mar(4, 0));
  // The viewer's cabin appears nowhere. Edges come from the device days (23:00 and 07:30), not
  // from the report's 07:00, and the awake block is given in decimal hours: quarter 30 is 7.50.
  EXPECT_EQ(platform::Pasteboard::string(),
            "Sleep \u2014 Yesterday\n"
            "Monday, March 4, 2024\n"
            "Goal: 22:30 \u2192 07:00\n"
            "Went to bed: 11:00\u202fPM (30m too late)\n"
            "Woke up: 7:30\u202fAM (30m too late)\n"
            "Friend night (shared activity).\n"
            "ownerId: f1\n"
            "Device-day rows: 2\n"
            "Awake blocks (quarter-hour): 7.50\u201324.00\n"
            "Published reports: 2\n"
            "Reports with a night: 2\n"
            "This day's report (2024-03-04): sleepStart=nil wakeAt=7:00\u202fAM naps=0");

  // Before its device days load, the friend's report decides; without rows it says so.
  const auto early = page(sleepHabit(), QStringLiteral("f1"), {});
  EXPECT_EQ(SleepGoalPageState::friendNightDiagnosticLines(mar(4, 0), {}, QStringLiteral("f1"), {}),
            (std::vector<QString>{
                QStringLiteral("Friend night (shared activity)."), QStringLiteral("ownerId: f1"),
                QStringLiteral("Device-day rows: 0"), QStringLiteral("Awake blocks: none from device_days"),
                QStringLiteral("Published reports: 0"), QStringLiteral("Reports with a night: 0"),
                QStringLiteral("This day's report: none")}));
  // A night without evidence still gives a report that can be pasted, and it says that no edge was
  // found.
  early->copyNightDiagnostics(mar(4, 0));
  EXPECT_TRUE(platform::Pasteboard::string().contains(QStringLiteral("No edges resolved for this night.")));
}

TEST_F(SleepGoalPageTest, OwnPageDrawn) {
  const UserHabit h = sleepHabit();
  setHabits({h});
  // The page opens on today, so the night has to end on March 5 to be the one drawn.
  evaluated(mar(4, 23, 10), mar(5, 6, 40));
  SleepGoalPage view;
  view.habit = h;
  ui::testing::Harness harness(view, QSizeF(430, 932));
  harness.advance(0.5);
  EXPECT_TRUE(harness.findText(QStringLiteral("Slept at 11:10\u202fPM")));
  EXPECT_TRUE(harness.findText(QStringLiteral("40 min late")));
  EXPECT_TRUE(harness.findText(QStringLiteral("Set your home")));
  EXPECT_TRUE(harness.find(QStringLiteral("sleep-goal-alarms")));
  // The length of the goal from 22:30 to 07:00; the night slept, 23:10 to 06:40, would be 7h 30m.
  EXPECT_TRUE(harness.findText(QStringLiteral("8h 30m")));
  EXPECT_TRUE(matchesReference(harness, "sleep-goal-own"));
}

TEST_F(SleepGoalPageTest, AScreenReadersPressOnTheAlarmsRowOpensAlarms) {
  const UserHabit h = sleepHabit();
  setHabits({h});
  SleepGoalPage view;
  view.habit = h;
  // Pressing the row pushes the alarms page, so the view has to sit in a navigation stack.
  const ui::View root = ui::NavigationStack(ui::View(view));
  ui::WindowHost window(root);
  window.host().setSize(QSizeF(430, 932));
  // One pass to build the view, then time for it to settle and a second pass, so that the
  // accessibility tree is asked about finished content.
  window.host().update();
  ui::clock::advance(0.5);
  window.host().update();
  QAccessibleInterface *row = accessibleElementWithId(QAccessible::queryAccessibleInterface(&window), QStringLiteral("sleep-goal-alarms"));
  // Stops here if the row is missing, since the lines below dereference it.
  ASSERT_NE(row, nullptr);
  ASSERT_NE(row->actionInterface(), nullptr);
  EXPECT_TRUE(row->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
  row->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  // The push is animated on the fake clock: ten steps of 0.1 s, each drawn, carry it to its end.
  for (int i = 0; i < 10; ++i) {
    ui::clock::advance(0.1);
    window.host().update();
  }
  EXPECT_NE(accessibleElementWithId(QAccessible::queryAccessibleInterface(&window), QStringLiteral("alarms-schedule-switch")), nullptr);
}

// The home page's way in: the page pushed by a presented flag.
struct PushedSleepPage : ui::Component<PushedSleepPage> {
  SleepGoalPage page;
  ui::View body(ui::Context &ctx) const {
    // Starts out presented, so the sleep page is already pushed on the first build.
    const ui::State<bool> shown = ctx.state(true);
    // The destination builder keeps a copy of its own, as it can be called after this body has
    // returned.
    const SleepGoalPage p = page;
    return ui::NavigationStack(
        pushedPageDestination(ui::Text(QStringLiteral("Home")), shown.binding(), [p] { return ui::View(p); }));
  }
};

TEST_F(SleepGoalPageTest, TheAlarmsRowOpensAlarmsOverThePushedPage) {
  const UserHabit h = sleepHabit();
  setHabits({h});
  SleepGoalPage view;
  view.habit = h;
  // The empty braces initialise the Component base, which comes first in aggregate initialisation.
  ui::testing::Harness harness(PushedSleepPage{{}, view}, QSizeF(430, 932));
  harness.advance(1.0);
  // The pager builds the days beside today too, off to either side.
  std::optional<ui::testing::Element> row;
  // Several rows share this identifier, so a plain find could return one that cannot be tapped;
  // the row that lies wholly within the 430-point width is taken.
  for (const ui::testing::Element &e : harness.findAllIdentified(QStringLiteral("sleep-goal-alarms"))) {
    if (e.frame().x() >= 0 && e.frame().right() <= 430) row = e;
  }
  ASSERT_TRUE(row);
  harness.tap(*row);
  harness.advance(1.0);
  EXPECT_TRUE(harness.find(QStringLiteral("alarms-schedule-switch")));
}

TEST_F(SleepGoalPageTest, FriendPageDrawnWithTheEmptyNightCard) {
  SleepGoalPage view;
  view.habit = sleepHabit(QStringLiteral("23:00-06:30"));
  // An owner id is what turns the view into a friend's page. With no reports or device days for
  // f1, today's card is the empty one.
  view.ownerId = QStringLiteral("f1");
  ui::testing::Harness harness(view, QSizeF(430, 932));
  harness.advance(0.5);
  EXPECT_TRUE(harness.findText(QStringLiteral("No night published for this day.")));
  // Home and alarms belong to the viewer, so a friend's page offers neither.
  EXPECT_FALSE(harness.findText(QStringLiteral("Set your home")));
  EXPECT_FALSE(harness.find(QStringLiteral("sleep-goal-alarms")));
  harness.tap(harness.find(QStringLiteral("friends-sleep-copy")));
  // 0.3 s lies well inside the 1.6 s for which the copied mark stays.
  harness.advance(0.3);
  EXPECT_TRUE(platform::Pasteboard::string().startsWith(QStringLiteral("Sleep \u2014 Today")));
  EXPECT_TRUE(harness.findText(QStringLiteral("Copied")));
  EXPECT_TRUE(matchesReference(harness, "sleep-goal-friend"));
}

}  // namespace
}  // namespace vantry::testing
