// The habits page hosted at 860×900: its pictures, its hooks (appearance and
// return refresh, the shell's requests, the filter status reloads), the
// delete through the give-up dialog, and the timeline's equality-gated cells.
#include "HomeTestSupport.h"

#include "Habits/BuiltInHabitTemplates.h"

#include "platform/core/Log.h"
#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

using namespace vantry;
using namespace vantry::testing;

namespace {

// Each test fills the shared HabitController and the stored grid settings, hosts a HomeView in a
// harness, drives it with taps, keys and simulated time, then reads back elements, reference
// pictures, controller state or the fake backend's request counts. The page starts working as soon
// as it is hosted, so habits and columns belong before the harness unless the test is about
// changing them live. update() lets the page take in a change without moving time, while advance()
// also runs its pauses and fades, and several tests depend on that difference. Controllers and
// request objects are shared across tests, so state that the fixture does not put back must be
// restored by the test itself.
class HomeViewTest : public HomeTest {
 protected:
  // One habit per built-in template, in their stored order, some done or under way.
  static std::vector<UserHabit> twelveHabits() {
    std::vector<UserHabit> out;
    for (const HabitTemplate &t : builtInHabitTemplates()) {
      UserHabit h = makeHabit(t.name);
      h.color = t.color;
      // waterHabit() replaces the whole habit, so the template's colour has to be set a second
      // time. 1250 ml of the 2000 ml goal leaves this one under way, neither untouched nor done.
      if (t.name == QLatin1String("Drink Water")) {
        h = waterHabit(1250);
        h.color = t.color;
        h.todayWaterAt = testNow();
      }
      // The completion date goes with the flag: a done flag without today's date is what
      // staleDone() uses to have the day refresh reopen a habit, and these two must still be
      // complete after the page's first refresh.
      if (t.name == QLatin1String("Reading") || t.name == QLatin1String("Brush Teeth")) {
        h.isCompletedToday = true;
        h.lastCompletedDate = testNow();
      }
      out.push_back(h);
    }
    return out;
  }
  // Both settings are written on each call, so setColumns(4) after a run without labels also
  // brings the labels back.
  static void setColumns(int columns, bool hideLabels = false) {
    defaults().set(QStringLiteral("habits.gridColumns"), columns);
    defaults().set(QStringLiteral("habits.hideLabels"), hideLabels);
  }
  // A habit done "yesterday" that the day refresh reopens: each refresh shows as its flag going false.
  static UserHabit staleDone(const QString &name) {
    UserHabit h = makeHabit(name);
    h.isCompletedToday = true;
    return h;
  }
  // Looks the habit up in the controller, because the caller's UserHabit is a copy that still says
  // done after a refresh has reopened the stored one.
  static bool isDone(const UserHabit &h) { return HabitController::shared().currentHabit(h).isCompletedToday; }
  static void markDoneAgain(const UserHabit &h) {
    // Starts from the controller's current copy, so only the flag changes and anything updated
    // since the test began is kept.
    UserHabit again = HabitController::shared().currentHabit(h);
    again.isCompletedToday = true;
    HabitController::shared().updateHabit(again);
  }
  // The habit's cell: the smallest element whose label starts with the habit's name.
  static ui::testing::Element cellOf(const ui::testing::Harness &h, const QString &name) {
    // The comma closes the name: "Reading" matches "Reading, not done" but not a longer name that
    // merely begins the same way.
    auto found = h.findAll([&name](const ui::testing::Element &e) { return e.label().startsWith(name + u','); });
    const auto area = [](const ui::testing::Element &e) { return e.frame().width() * e.frame().height(); };
    // With no match this is an empty element, on which exists() is false; min_element over an
    // empty list would return end(), which must not be dereferenced.
    return found.empty() ? ui::testing::Element()
                         : *std::min_element(found.begin(), found.end(),
                                             [&](const auto &a, const auto &b) { return area(a) < area(b); });
  }
  // A running total for the test, not a count since the last call, so callers compare with 1, 2, 3
  // and so on.
  int rpcCount(const char *name) const { return server.count("POST", QStringLiteral("/rest/v1/rpc/") + name); }
  // Until the n-th status load has fetched both lists and handed them to the page.
  bool runUntilLoaded(ui::testing::Harness &h, int n) {
    // The wait accepts n or more status calls, but the result demands exactly n history calls, so
    // a surplus reload fails the test instead of passing unseen. The background work has to finish
    // as well, since a counted request does not show that its answer was taken in.
    const bool done = vantry_test::runUntil([this, n] {
      return rpcCount("filter_device_statuses") >= n && vantry_test::backgroundWorkDone();
    });
    h.update();
    return done && rpcCount("filter_status_history") == n;
  }
};

}  // namespace

TEST_F(HomeViewTest, GridPicturesAtOneTwoAndFourColumnsAndWithoutLabels) {
  setHabits(twelveHabits());
  struct Row {
    const char *reference;
    int columns;
    bool hideLabels;
  };
  for (const Row &row : std::vector<Row>{{"home-1-column", 1, false},
                                         {"home-2-columns", 2, false},
                                         {"home-4-columns", 4, false},
                                         {"home-2-columns-no-labels", 2, true}}) {
    SCOPED_TRACE(row.reference);
    setColumns(row.columns, row.hideLabels);
    ui::testing::Harness h(HomeView{}, {860, 900});
    // One second carries the page past the skeleton's fade, so the picture shows the settled grid.
    h.advance(1.0);
    EXPECT_FALSE(h.find("habits-add").exists()) << "no plus button once every template is held";
    EXPECT_TRUE(matchesReference(h, row.reference));
    h.writeArtifact(row.reference, 1);
  }
}

TEST_F(HomeViewTest, AShortLastRowKeepsTheColumnsOfTheRowsAbove) {
  std::vector<UserHabit> five;
  for (const char *name : {"Reading", "Writing", "Meal Prep", "Walk Outside", "Diet"}) five.push_back(makeHabit(name));
  setHabits(five);
  // Five habits leave these rows: one column 1-1-1-1-1, two columns 2-2-1, three columns 3-2, four
  // columns 4-1. From two columns up the last row is short, and a grid that centred it would move
  // its first cell away from the left edge.
  for (int columns = 1; columns <= 4; ++columns) {
    SCOPED_TRACE(columns);
    setColumns(columns);
    ui::testing::Harness h(HomeView{}, {860, 900});
    h.advance(1.0);
    // The first cell of the last row: Walk Outside with three columns, Diet otherwise.
    const QRectF first = h.findLabel(QStringLiteral("Reading, not done")).frame();
    const QRectF last =
        h.findLabel(columns == 3 ? QStringLiteral("Walk Outside, not done") : QStringLiteral("Diet, not done")).frame();
    EXPECT_NEAR(last.left(), first.left(), 0.5) << "the last cell stands in the first column";
    EXPECT_GT(last.top(), first.top());
  }
}

TEST_F(HomeViewTest, SkeletonShowsUntilTheFirstAppearanceRevealsTheGrid) {
  setHabits(twelveHabits());
  setColumns(2);
  // The picture has to be compared before any update() or advance(), because either would let the
  // page appear and start revealing the grid.
  ui::testing::Harness h(HomeView{}, {860, 900});
  // The first frame was built before the page appeared: the skeleton, fading out from here.
  EXPECT_TRUE(matchesReference(h, "home-skeleton"));
  h.writeArtifact("home-skeleton", 1);
  h.advance(0.5);
  EXPECT_FALSE(h.find("habits-skeleton").exists());
  EXPECT_TRUE(h.findLabel(QStringLiteral("Reading, complete")).exists());
}

// setHabits() is not called, so the page starts from the fixture's empty list.
TEST_F(HomeViewTest, WithNoHabitsTheAddCellTakesThePlaceOfThePlusButton) {
  setColumns(2);
  ui::testing::Harness h(HomeView{}, {860, 900});
  h.advance(1.0);
  const auto adds = h.findAllIdentified(QStringLiteral("habits-add"));
  // Exactly one element may carry the id, which shows that the add cell and the plus button are
  // not there together. The assert also guards the front() calls below.
  ASSERT_EQ(adds.size(), 1u);
  EXPECT_EQ(adds.front().label(), QStringLiteral("Add Habit"));
  // 430 is half of the 860 page width, so with two columns the cell's centre must lie in the left
  // half.
  EXPECT_LT(adds.front().frame().center().x(), 430) << "the add cell stands in the first column, not the corner";
  EXPECT_TRUE(matchesReference(h, "home-add-cell"));
  h.writeArtifact("home-add-cell", 1);
  h.tap(adds.front());
  h.advance(0.5);
  EXPECT_TRUE(h.find("habit-selection").exists()) << "the add-habit flow is pushed";
}

TEST_F(HomeViewTest, DeleteAsksForThePhraseAndRemovesTheFilterOnlyWithTheTechUseHabit) {
  // The controller's remove announces itself in the log, installed or not.
  QStringList lines;
  // Puts the previous sink back when the test ends, also when an ASSERT returns early. The sink
  // writes to lines by reference, so guard must stay declared after lines: it is then destroyed
  // first, and no log line reaches a dead list.
  struct SinkGuard {
    platform::LogSink previous;
    ~SinkGuard() { platform::setLogSink(previous); }
  } guard{platform::setLogSink([&lines](platform::LogLevel, const QString &line) { lines << line; })};
  auto removalSeen = [&lines] {
    return std::any_of(lines.begin(), lines.end(), [](const QString &l) {
      return l.startsWith(QLatin1String("[VTYFilter] remove()"));
    });
  };
  UserHabit tech = techHabit();
  // Together with the activity method this gives the habit the same verification as sleepHabit(),
  // so the case shows that the filter's message and removal still apply to a tech-use habit that
  // looks like a sleep one.
  tech.configValue = QStringLiteral("22:30-07:00");  // a tech-use habit that also has a bed/wake window
  tech.verificationMethod = method(VerificationType::activity);
  tech.verificationMethods = {tech.verificationMethod};
  const UserHabit reading = makeHabit(QStringLiteral("Reading"));
  setHabits({reading, tech});
  setColumns(2);
  // One page serves both rows, so the second delete runs on the grid that the first one left
  // behind.
  ui::testing::Harness h(HomeView{}, {860, 900});
  h.advance(1.0);

  struct Row {
    const char *name;
    UserHabit habit;
    QString message;
    bool removesFilter;
  };
  const std::vector<Row> rows = {
      {"tech use with a bed/wake window", tech,
       QStringLiteral("This removes the habit and its history, and deletes the VPN configuration that runs the "
                      "filter. You can't undo it."),
       true},
      {"reading", reading, QStringLiteral("This removes the habit and its history. You can't undo it."), false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Without clearing, the removal logged for the tech-use row would still be found when Reading
    // expects none.
    lines.clear();
    // Looked up anew for each row, since deleting a habit lays the grid out again.
    const ui::testing::Element cell = cellOf(h, row.habit.templateName);
    ASSERT_TRUE(cell.exists());
    h.rightClick(cell);
    h.update();
    ASSERT_TRUE(h.findText(QStringLiteral("Delete Habit")).exists()) << qPrintable(h.dump());
    h.tap(h.findText(QStringLiteral("Delete Habit")));
    h.advance(0.3);
    ASSERT_TRUE(h.findText(QStringLiteral("Delete ") + row.habit.templateName + QStringLiteral("?")).exists());
    EXPECT_TRUE(h.findText(row.message).exists());
    if (row.removesFilter) {
      EXPECT_TRUE(matchesReference(h, "home-delete-dialog"));
      h.writeArtifact("home-delete-dialog", 1);
    }
    // The confirm button stays disabled until the phrase has been typed into the field.
    EXPECT_FALSE(h.find("give-up-confirm").isEnabled());
    h.tap(h.find("give-up-field"));
    h.type(QStringLiteral("I want to give up"));
    h.update();
    h.tap(h.find("give-up-confirm"));
    h.advance(0.3);
    EXPECT_FALSE(HabitController::shared().habitWithId(row.habit.id).has_value());
    // Waits before reading the log, so that the tech-use removal has been written and, for
    // Reading, an unwanted one would have had time to show.
    ASSERT_TRUE(waitForBackgroundWork());
    EXPECT_EQ(removalSeen(), row.removesFilter);
  }
}

TEST_F(HomeViewTest, CancellingTheDeleteKeepsTheHabit) {
  const UserHabit reading = makeHabit(QStringLiteral("Reading"));
  setHabits({reading});
  ui::testing::Harness h(HomeView{}, {860, 900});
  h.advance(1.0);
  h.rightClick(h.findLabel(QStringLiteral("Reading, not done")));
  h.update();
  h.tap(h.findText(QStringLiteral("Delete Habit")));
  h.advance(0.3);
  // Cancel is tapped with the field still empty: backing out needs no phrase.
  h.tap(h.find("give-up-cancel"));
  h.advance(0.3);
  EXPECT_FALSE(h.find("give-up-field").exists());
  EXPECT_TRUE(HabitController::shared().habitWithId(reading.id).has_value());
}

TEST_F(HomeViewTest, FirstAppearanceRefreshesAtOnceAndAReturnAfterAPauseUnlessThePageLeavesFirst) {
  const UserHabit reading = staleDone(QStringLiteral("Reading"));
  setHabits({reading});
  ui::testing::Harness h(HomeView{}, {860, 900});
  // Only update() is called, so a refresh that waited for any time to pass would leave the habit
  // done and fail the next check.
  h.update();
  EXPECT_FALSE(isDone(reading)) << "the first appearance refreshes without a pause";
  h.advance(1.0);

  // Ends with update() rather than advance(), so the time advanced afterwards is measured from the
  // return to the page.
  auto openAndClose = [&h] {
    h.tap(cellOf(h, QStringLiteral("Reading")));
    h.advance(0.5);
    h.tap(h.find("nav-back"));
    h.update();
  };
  // The earlier refresh cleared the flag, so it must be set again before another refresh can be
  // seen.
  markDoneAgain(reading);
  openAndClose();
  h.advance(0.4);
  EXPECT_TRUE(isDone(reading)) << "not before 0.45 s";
  // 0.4 s plus 0.1 s makes 0.5 s since the return, just past the 0.45 s pause.
  h.advance(0.1);
  EXPECT_FALSE(isDone(reading)) << "one refresh 0.45 s after coming back";

  markDoneAgain(reading);
  openAndClose();
  // The page is left 0.2 s into the pause; the full second that follows would be ample for the
  // refresh to run had it not been cancelled.
  h.advance(0.2);
  h.tap(cellOf(h, QStringLiteral("Reading")));
  h.advance(1.0);
  EXPECT_TRUE(isDone(reading)) << "leaving again within 0.45 s cancels the refresh";
}

TEST_F(HomeViewTest, OpenRequestsOpenAnExistingHabitAndAreConsumedEitherWay) {
  const UserHabit reading = makeHabit(QStringLiteral("Reading"));
  setHabits({reading});
  ui::testing::Harness h(HomeView{}, {860, 900});
  h.advance(1.0);
  // A fresh random id matches no stored habit. The request must still be cleared, or it would stay
  // waiting on the shared object.
  HabitOpenRequest::shared().request(QUuid::createUuid());
  h.advance(0.5);
  EXPECT_FALSE(HabitOpenRequest::shared().habitId().has_value());
  EXPECT_FALSE(h.find("nav-back").exists()) << "no habit has that id";
  HabitOpenRequest::shared().request(*reading.id);
  h.advance(0.5);
  EXPECT_FALSE(HabitOpenRequest::shared().habitId().has_value());
  EXPECT_TRUE(h.find("nav-back").exists());
}

// The tour's first clicks, made from the keyboard: Space on the focused first
// habit opens it and the tour goes on to its page; the back button's shortcut
// leaves it and the tour goes on to the plus.
TEST_F(HomeViewTest, TheTourFollowsAHabitOpenedAndLeftFromTheKeyboard) {
  TutorialController &tour = TutorialController::shared();
  // The fixture's resetShell() clears only the tour's lessonHabitId, so the test resets the tour
  // itself, here and at its end.
  tour.resetForTesting();
  const UserHabit reading = makeHabit(QStringLiteral("Reading"));
  setHabits({reading});
  ui::testing::Harness h(HomeView{}, {860, 900});
  h.advance(1.0);
  tour.start(TutorialStep::tourSteps());
  const ui::testing::Element cell = cellOf(h, QStringLiteral("Reading"));
  ASSERT_TRUE(cell);
  // Focus may rest on the cell or on an element within it, and both count.
  const auto onCell = [&] {
    const ui::testing::Element focused(&h, h.host().focusedIdentity());
    return focused.identity() == cell.identity() || focused.isInside(cell);
  };
  // At most eight Tabs are sent, so a cell that never takes focus fails the assert below instead
  // of looping forever.
  for (int i = 0; i < 8 && !onCell(); ++i) h.key(Qt::Key_Tab);
  ASSERT_TRUE(onCell());
  h.key(Qt::Key_Space);
  h.advance(0.5);
  EXPECT_TRUE(h.find("nav-back").exists());
  ASSERT_TRUE(tour.currentStep());
  EXPECT_EQ(tour.currentStep()->id, QStringLiteral("habit-page"));

  // This step is passed by hand; the following one, "back", must then move on by itself when the
  // page is left.
  tour.next();
  EXPECT_EQ(tour.currentStep()->id, QStringLiteral("back"));
  h.key(Qt::Key_BracketLeft, int(Qt::ControlModifier), QStringLiteral("["));
  h.advance(1.0);
  EXPECT_FALSE(h.find("nav-back").exists());
  ASSERT_TRUE(tour.currentStep());
  EXPECT_EQ(tour.currentStep()->id, QStringLiteral("add"));
  tour.resetForTesting();
}

TEST_F(HomeViewTest, RecorderRequestWaitsForTheActiveSceneAndClosingReturnsToItsTab) {
  setHabits({makeHabit(QStringLiteral("Reading"))});
  ui::testing::Harness h(HomeView{}, {860, 900});
  h.advance(1.0);
  // The scene goes inactive before the request is made, so the page has no chance to act on it.
  h.host().setScenePhase(ui::ScenePhase::inactive);
  h.update();
  RecorderLaunchRequest::shared().request(3);
  h.advance(0.5);
  EXPECT_TRUE(RecorderLaunchRequest::shared().isPending()) << "not while the scene is inactive";
  EXPECT_FALSE(h.find("recorder-camera").exists());

  // No second request is made: becoming active is enough for the page to take up the one it left
  // pending.
  h.host().setScenePhase(ui::ScenePhase::active);
  h.advance(0.5);
  EXPECT_FALSE(RecorderLaunchRequest::shared().isPending());
  EXPECT_TRUE(h.find("recorder-camera").exists()) << "the recorder is pushed";
  EXPECT_EQ(TabSelectionRequest::shared().requestCount(), 0) << "opening switches no tab";

  // The first visit asks for consent before anything else can be touched.
  h.tap(h.find("recorder-consent-accept"));
  h.advance(0.5);
  h.tap(h.find("recorder-close"));
  h.advance(0.5);
  // The 3 passed to request() comes back as the selected tab, and only when the recorder is
  // closed.
  EXPECT_EQ(TabSelectionRequest::shared().tab(), 3);
  EXPECT_EQ(TabSelectionRequest::shared().requestCount(), 1);
  EXPECT_FALSE(RecorderLaunchRequest::shared().returnTab().has_value());

  ProteinLogRequest::shared().request();
  h.advance(0.5);
  EXPECT_FALSE(ProteinLogRequest::shared().isPending());
  EXPECT_TRUE(h.find("protein-today-total").exists()) << "protein logging is pushed";
}

TEST_F(HomeViewTest, OwnRealtimeChangesAndFilterSwitchesReloadTheStatusAFriendsChangeDoesNot) {
  const fake::FakeUser &me = signIn();
  // Off since 9:10 on this computer: 50 minutes off by 10:00.
  server.tables().insert(QStringLiteral("filter_status_history"),
                         QJsonObject{{"user_id", me.id},
                                     {"device_id", "DEV-1"},
                                     {"platform", "macos"},
                                     {"at", "2024-03-05T08:00:00Z"},
                                     {"is_on", true}});
  server.tables().insert(QStringLiteral("filter_status_history"),
                         QJsonObject{{"user_id", me.id},
                                     {"device_id", "DEV-1"},
                                     {"platform", "macos"},
                                     {"at", platform::Iso8601::format(at(2024, 3, 5, 9, 10))},
                                     {"is_on", false}});
  setHabits({techHabit()});
  ui::testing::Harness h(HomeView{}, {860, 900});
  h.advance(1.0);
  ASSERT_TRUE(runUntilLoaded(h, 1));
  // 50 minutes is under 60, so the label names the "up to one hour" band beside the exact total.
  EXPECT_EQ(cellOf(h, QStringLiteral("Vadezav Urer Ide")).label(),
            QStringLiteral("Vadezav Urer Ide, filter off 50 minutes total, filter off up to one hour"));

  FilterStatusRealtime::shared().lastChange = FilterStatusRealtime::Change{QStringLiteral("a-friend"), 1};
  h.update();
  // Lets the background work finish first, so a reload wrongly started by the friend's change
  // would already be counted.
  ASSERT_TRUE(waitForBackgroundWork());
  EXPECT_EQ(rpcCount("filter_status_history"), 1) << "a friend's change is not ours";
  FilterStatusRealtime::shared().lastChange = FilterStatusRealtime::Change{me.id, 2};
  h.update();
  ASSERT_TRUE(runUntilLoaded(h, 2));

  NetworkFilterController::shared().runState = FilterRunState::on;
  h.update();
  // 1.9 s and then 0.2 s bracket the 2 s pause: nothing at 1.9, the reload by 2.1. A realtime
  // change has no such pause, as the second load above came after a mere update().
  h.advance(1.9);
  EXPECT_EQ(rpcCount("filter_status_history"), 2) << "not before 2 s";
  h.advance(0.2);
  ASSERT_TRUE(runUntilLoaded(h, 3));
  NetworkFilterController::shared().runState = FilterRunState::connecting;  // leaving "on" reloads too
  h.update();
  h.advance(2.1);
  ASSERT_TRUE(runUntilLoaded(h, 4));
}

TEST_F(HomeViewTest, ATimelineTickThatChangesNothingRebuildsNoCell) {
  std::vector<UserHabit> habits = twelveHabits();
  setHabits(habits);
  ui::testing::Harness h(HomeView{}, {860, 900});
  h.advance(1.0);
  // Both counters are running totals, so the test compares against their values once the page has
  // settled, not against zero.
  const long long before = HabitHomeObjectCell::contentBuilds();
  const auto kept = h.host().keptSubtreeCount();
  // 31 s is longer than half a minute, so at least one half-minute boundary is crossed wherever
  // the clock starts.
  h.advance(31.0);  // across a whole half minute of the timeline
  EXPECT_EQ(HabitHomeObjectCell::contentBuilds(), before);
  EXPECT_GE(h.host().keptSubtreeCount(), kept + 12) << "each cell keeps what it built";
  EXPECT_EQ(cellOf(h, QStringLiteral("Writing")).label(), QStringLiteral("Writing, not done"));
  // reading holds the Writing habit here, one that twelveHabits() leaves not done, so completing
  // it really changes its cell.
  UserHabit reading = HabitController::shared().currentHabit(
      *std::find_if(habits.begin(), habits.end(), [](const UserHabit &u) { return u.templateName == "Writing"; }));
  reading.isCompletedToday = true;
  reading.lastCompletedDate = platform::Date::now();
  HabitController::shared().updateHabit(reading);
  h.update();
  EXPECT_EQ(HabitHomeObjectCell::contentBuilds(), before + 1) << "only the changed cell is built again";
  EXPECT_EQ(cellOf(h, QStringLiteral("Writing")).label(), QStringLiteral("Writing, complete"));
}

TEST_F(HomeViewTest, ChangingTheGridSettingsRelaysTheGridAndLeavesThePlusButtonInItsCorner) {
  setHabits({makeHabit(QStringLiteral("Reading")), makeHabit(QStringLiteral("Writing"))});
  setColumns(2);
  ui::testing::Harness h(HomeView{}, {860, 900});
  h.advance(1.0);
  EXPECT_EQ(cellOf(h, QStringLiteral("Reading")).frame().width(), 148);
  const QRectF plus = h.find("habits-add").frame();
  // The button ends 12 short of the page's right edge, at 848.
  EXPECT_EQ(plus.right(), 860 - 12);
  // Changes the stored settings under a page already on screen, which must follow them without
  // being hosted again.
  setColumns(4, true);
  h.update();
  h.update();
  EXPECT_EQ(cellOf(h, QStringLiteral("Reading")).frame().width(), 84);
  // 6 + 58 = 64 is the whole height of a cell once labels are hidden.
  EXPECT_EQ(cellOf(h, QStringLiteral("Reading")).frame().height(), 6 + 58) << "no label row";
  // Compares the whole frame, so neither the button's place nor its size may follow the cells from
  // 148 down to 84 wide.
  EXPECT_EQ(h.find("habits-add").frame(), plus);
}

TEST_F(HomeViewTest, TheGridShowsOnceItsStillsSettleOrTheClayWaitEnds) {
  UserHabit reading = makeHabit(QStringLiteral("Reading"));
  reading.isCompletedToday = true;
  reading.lastCompletedDate = testNow();
  setHabits({reading});
  // The book of a done reading habit: clearly orange, nowhere else on the page.
  const auto showsTheBook = [](ui::testing::Harness &h) {
    const QImage img = h.render(1);
    // Checks every second pixel both ways, which is enough for an area as large as the book. Red
    // 200 with blue 60 passes (200 > 170, 140 > 100), while a light grey of 200 each fails on a
    // difference of 0.
    for (int y = 0; y < img.height(); y += 2)
      for (int x = 0; x < img.width(); x += 2) {
        const QRgb p = img.pixel(x, y);
        if (qRed(p) > 170 && qRed(p) - qBlue(p) > 100) return true;
      }
    return false;
  };
  for (const bool stillsLand : {true, false}) {
    SCOPED_TRACE(stillsLand ? "the stills land" : "the wait runs out");
    // SetUp() has loaded all stills, so the store is emptied for each pass; otherwise nothing
    // would be left in flight.
    ClayStillStore::resetSharedForTesting();
    // Taken before the page is hosted, so the loads it starts are held back. The optional lets
    // reset() release them at a chosen moment, and its destructor does so if an assert returns
    // early.
    std::optional<ClayStillStore::PoolHold> hold(std::in_place);
    ui::testing::Harness h(HomeView{}, {860, 900});
    // 0.5 s is within the 0.9 s wait, so the grid must still be hidden.
    h.advance(0.5);
    EXPECT_TRUE(ClayStillStore::shared().isInFlight(QStringLiteral("ClayReadingComplete"))) << "the page prewarms";
    EXPECT_FALSE(showsTheBook(h)) << "hidden while its stills load";
    if (stillsLand) {
      hold.reset();
      ASSERT_TRUE(vantry_test::runUntil(
          [] { return ClayStillStore::shared().isSettled(ClayStillStore::stillNames(HabitObjectKind::reading)); }));
      h.update();
      h.advance(1.0);  // the grid's fade in
      EXPECT_TRUE(showsTheBook(h));
    } else {
      // 0.5 s plus 1.5 s makes 2 s: the 0.9 s wait is over and 1.1 s remain for the fade in. The
      // hold is still in place, so the cell is shown without its book.
      h.advance(1.5);  // past the 0.9 s wait and the fade in: shown, its still still to come
      EXPECT_FALSE(showsTheBook(h));
      hold.reset();
      ASSERT_TRUE(vantry_test::runUntil([] { return ClayStillStore::shared().isSettled({"ClayReadingComplete"}); }));
      // update() alone is enough here: the grid has already faded in, so the book must appear
      // without more time passing.
      h.update();
      EXPECT_TRUE(showsTheBook(h)) << "the kept cell redraws when its still lands";
    }
  }
  // Puts the store back as SetUp() left it, with all stills loaded, after the passes above emptied
  // it.
  ClayStillStore::resetSharedForTesting();
  ASSERT_TRUE(vantry_test::loadAllClayStills());
}
