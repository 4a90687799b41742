// The Time tab hosted on its own (no tab reaches it yet): the stored scope's
// pages opening on the newest, the picker storing its choice, the empty state,
// the signed-out load, and the day, week and month pages drawn.
#include "Planning/Screens/TimePeriodPage.h"
#include "Planning/Screens/TimeTabView.h"

#include "Vantry/Backend/BackendTestSupport.h"

#include "Habits/HabitController.h"
#include "Habits/VerificationType.h"
#include "Kit/ColorHex.h"
#include "platform/core/Calendar.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Testing.h"

#include "support/ReferenceImages.h"

#include <QLocale>

#include "PlanningTestSupport.h"

namespace vantry {
namespace time_tab_view_test {

using planning_test::habit;
using platform::Date;
namespace Cal = platform::Calendar;

// Drives the tab in an 860 by 900 harness with the clock fixed at noon on Wednesday, 15 April
// 2026, and reads back titles, labels and elements by identifier. The view takes its input from
// shared state, the habit controller and the stored scope, so a test fills both before it builds
// the harness. It then waits for the first load to end, because titles are checked against the
// finished pages. The derived fixture goes round the tab and its load: it builds single pages from
// tables made by hand and compares them with reference images.
class TimeTabViewTest : public testing::BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    // Titles and week boundaries depend on the default locale: with US English the week of the
    // 15th runs from Sunday to Saturday, "Apr 12 – 18".
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The controller outlives a test, so it is reset at both ends; habits left by an earlier test
    // would otherwise break the empty state test, which sets none.
    HabitController::resetSharedForTesting();
    platform::Clock::setFixed(*Cal::date(2026, 4, 15, 12));
  }
  void TearDown() override {
    HabitController::resetSharedForTesting();
    QLocale::setDefault(QLocale::c());
    BackendTest::TearDown();
  }
  // Until the tab's first load has ended.
  static bool loaded(ui::testing::Harness &h) {
    // Each poll moves the harness on by 0.05 s, so the interface can take up a finished load and
    // drop the indicator. The result is false if the indicator is still there when the polling
    // gives up.
    return vantry_test::runUntil([&] {
      h.advance(0.05);
      return !h.find(QStringLiteral("time-loading"));
    });
  }
  // The title of the page in view (its neighbours are built too).
  static QString title(ui::testing::Harness &h) {
    for (const auto &e : h.findAllIdentified(QStringLiteral("time-period-title"))) {
      // Pages lie side by side, one harness width apart, so a title whose left edge is outside 0
      // to 860 belongs to a neighbour.
      if (e.frame().x() >= 0 && e.frame().x() < 860) return e.text();
    }
    // With no title in view the empty string makes the caller's comparison fail instead of ending
    // the test run.
    return {};
  }
};

TEST_F(TimeTabViewTest, StoredScopeOpensOnTheNewestPage) {
  HabitController::shared().habits = std::vector<UserHabit>{habit(1, "Walk"), habit(2, "Read")};
  const struct {
    const char *stored;
    const char *title;  // none on day pages
    // The oldest week is 52 weeks, or 364 days, before 12 April 2026, which is 13 April 2025;
    // hence "Apr 13" and not "Apr 12". Twelve months back is April 2025.
    const char *oldest;
  } rows[] = {{"week", "Apr 12 \u2013 18", "Apr 13 \u2013 19"},
              {"month", "April 2026", "April 2025"},
              {"someday", "April 2026", "April 2025"},
              {"day", nullptr, nullptr}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.stored);
    // Stored before the view is made, since the test is about the scope the tab opens with.
    // "someday" is no known scope and must behave like "month".
    defaults().set(QStringLiteral("time.scope"), QString::fromLatin1(row.stored));
    ui::testing::Harness h(TimeTabView{}, {860, 900});
    ASSERT_TRUE(loaded(h));
    if (!row.title) {
      // Day pages carry no period title, so the label of today's ring shows that the newest day is
      // in view.
      EXPECT_FALSE(h.find(QStringLiteral("time-period-title")));
      EXPECT_TRUE(h.findLabel(QStringLiteral("Apr 15"))) << "today's ring";
      continue;
    }
    EXPECT_EQ(title(h), QString::fromUtf8(row.title));
    // Far to the left lies the oldest page: 53 weeks or 13 months in all.
    for (int i = 0; i < 60; ++i) h.scroll({430, 450}, {4000, 0}, i == 59);
    // Sixty scrolls are more than the 52 steps back to the oldest week, so the pager must also
    // stop at its end. The extra second lets it settle before the title is read.
    h.advance(1.0);
    EXPECT_EQ(title(h), QString::fromUtf8(row.oldest));
  }
}

TEST_F(TimeTabViewTest, ChoosingAPeriodStoresItAndReturnsToTheNewest) {
  HabitController::shared().habits = std::vector<UserHabit>{habit(1, "Walk")};
  ui::testing::Harness h(TimeTabView{}, {860, 900});
  ASSERT_TRUE(loaded(h));
  // This test stores no scope beforehand, so the month pages come from the fallback.
  EXPECT_EQ(title(h), "April 2026");
  // The scroll of 1000 is longer than the page width of 860, yet it moves back one page, from
  // April to March.
  h.scroll({430, 450}, {1000, 0}, true);
  h.advance(1.0);
  EXPECT_EQ(title(h), "March 2026");
  h.tap(h.findText(QStringLiteral("Week")));
  h.advance(0.5);
  EXPECT_EQ(defaults().string(QStringLiteral("time.scope")), "week");
  // The pager stood on March when the scope changed; the week shown is the one holding today, not
  // one from March.
  EXPECT_EQ(title(h), "Apr 12 \u2013 18");
  h.tap(h.findText(QStringLiteral("Month")));
  h.advance(0.5);
  EXPECT_EQ(title(h), "April 2026") << "a new pager opens on the current period";
}

TEST_F(TimeTabViewTest, WithoutHabitsTheEmptyStateShows) {
  ui::testing::Harness h(TimeTabView{}, {860, 900});
  ASSERT_TRUE(loaded(h));
  // No habits were set after the reset in SetUp. The picker stays usable in this state, while no
  // period page is built.
  EXPECT_TRUE(h.findText(QStringLiteral("Add habits to see your progress over time.")));
  EXPECT_TRUE(h.find(QStringLiteral("time-scope-picker")));
  EXPECT_FALSE(h.find(QStringLiteral("time-period-title")));
}

TEST_F(TimeTabViewTest, SignedOutTheIndicatorGoesWithoutARequest) {
  HabitController::shared().habits = std::vector<UserHabit>{habit(1, "Walk")};
  ui::testing::Harness h(TimeTabView{}, {860, 900});
  ASSERT_TRUE(loaded(h));
  // Waiting for background work first matters: a request sent late would otherwise miss the check
  // of the server's log.
  EXPECT_TRUE(waitForBackgroundWork());
  EXPECT_TRUE(server.log().empty());
  EXPECT_EQ(title(h), "April 2026");
}

// Pages drawn from tables made here: a walk, a sleep habit with its night's
// drift, a reading habit tracked from the 8th and the filter with both gauges.
class TimePageLook : public TimeTabViewTest {
 protected:
  // The tables built in days() address these habits by their index in the list that monthSegments
  // returns, so adding or reordering habits here can change who gets which credit.
  std::shared_ptr<const std::vector<MonthSegment>> segments() const {
    UserHabit sleep = habit(2, "Sleep");
    sleep.icon = QStringLiteral("moon.fill");
    sleep.verificationMethod.type = VerificationType::activity;
    sleep.configValue = QStringLiteral("22:30-07:00");
    UserHabit walk = habit(1, "Walk");
    walk.icon = QStringLiteral("figure.walk");
    UserHabit read = habit(3, "Reading");
    read.icon = QStringLiteral("book.fill");
    read.startedTrackingAt = *Cal::date(2026, 4, 8, 9);
    UserHabit tech = habit(4, "Healthy tech");
    tech.icon = QStringLiteral("iphone");
    return std::make_shared<const std::vector<MonthSegment>>(monthSegments({walk, sleep, read, tech}));
  }
  std::shared_ptr<const TimeDayTables> days(const std::vector<MonthSegment> &segments) const {
    VerifiedDays verified;
    std::map<Date, double> sleep;
    std::map<Date, SleepDayRead> reads;
    FilterDayCredits filter, phones, computers;
    // The loop ends on the fixed today. On the 15th the walk is missing (15 divides by 3), reading
    // is missing (15 is odd), sleep has full credit, and the filter has coverage 0.6 and was off
    // (15 divides by 5).
    for (int d = 1; d <= 15; ++d) {
      const Date day = *Cal::date(2026, 4, d);
      if (d % 3 != 0) verified[day].insert(*segments[1].recordKey);  // the walk
      if (d % 2 == 0) verified[day].insert(*segments[2].recordKey);  // reading
      sleep[day] = d % 4 == 0 ? 0.0 : 1.0;
      filter[day] = {d % 5 == 0 ? 0.6 : 1.0, d % 5 == 0};
      phones[day] = {d % 5 == 0 ? 0.3 : 1.0, d % 5 == 0};
      computers[day] = {0.9, false};
    }
    // The values sit on either side of the 15 that sleepTimingLine still calls on time: 75 is well
    // past it, 4 within it.
    reads[*Cal::date(2026, 4, 15)] = {75, 4};
    return std::make_shared<const TimeDayTables>(buildDayTables(*Cal::date(2025, 4, 1), segments, verified, filter,
                                                                phones, computers, sleep, reads));
  }
  ui::View page(TimeScope scope, bool dark) const {
    TimePeriodPage p;
    p.scope = scope;
    // Date::now() follows the fixed clock, so offset 0 is the same day, week and month on every
    // run and the images stay comparable.
    p.interval = periodInterval(scope, 0, Date::now());
    p.segments = segments();
    // Credits are matched to habits by position, so the tables must be built from the very list
    // given to the page.
    p.days = days(*p.segments);
    p.darkScheme = dark;
    p.width = 860;
    return ui::View(p).background(ui::View(colorFromHex(dark ? u"#241F18" : u"#C9C6BC")).ignoresSafeArea());
  }
};

TEST_F(TimePageLook, DayWeekAndMonthPages) {
  const struct {
    TimeScope scope;
    bool dark;
    const char *name;
  } rows[] = {{TimeScope::day, false, "time-day-page"},
              {TimeScope::week, false, "time-week-page"},
              {TimeScope::month, true, "time-month-page-dark"}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    ui::testing::Harness h(page(row.scope, row.dark), {860, 900});
    // The page's own flag and the host's colour scheme are set separately; both must be dark
    // before the frame is advanced and compared.
    if (row.dark) h.host().setColorScheme(ui::ColorScheme::dark);
    h.advance(0.1);
    EXPECT_TRUE(matchesReference(h, QString::fromLatin1(row.name)));
  }
}

}  // namespace time_tab_view_test
}  // namespace vantry
