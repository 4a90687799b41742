// The month calendar screen hosted on its own over the fake backend: the
// spinner until its load applies, the opening month at the top, the percent
// and legend of the month in view, and nothing loaded without a user.
#include "Planning/Screens/MonthHabitsView.h"

#include "Vantry/Backend/BackendTestSupport.h"

#include "Habits/HabitCompletionHistory.h"
#include "Habits/HabitController.h"
#include "Habits/HabitEntryLog.h"
#include "platform/core/Calendar.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Testing.h"

#include "support/ReferenceImages.h"
#include "support/Waits.h"

#include "PlanningTestSupport.h"

namespace vantry {
namespace {

using planning_test::habit;
using planning_test::uuid;
using platform::Date;

Date month(int m) { return *platform::Calendar::date(2026, m, 1); }

class MonthHabitsViewTest : public testing::BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    HabitController::resetSharedForTesting();
    HabitCompletionHistory::resetSharedForTesting();
    platform::Clock::setFixed(*platform::Calendar::date(2026, 4, 15, 12));
  }
  void TearDown() override {
    EXPECT_TRUE(vantry_test::runUntil(vantry_test::backgroundWorkDone));
    HabitController::resetSharedForTesting();
    HabitCompletionHistory::resetSharedForTesting();
    BackendTest::TearDown();
  }

  // March to May 2026, opening on April, today the 15th of April.
  static ui::View screen() {
    return ui::NavigationStack(MonthHabitsView{{}, {month(3), month(4), month(5)}, month(4), month(4)});
  }

  // Walk verified on April 1 to 10, Read on April 1 to 5: the days' means are
  // 1 five times, 0.5 five times and 0 up to today, so April is 50% complete.
  void seedApril(const QString &userId) {
    HabitEntryLog::shared().loadForUser(userId);
    UserHabit walk = habit(1, "Walk");
    walk.color = QStringLiteral("#5D7A4F");
    UserHabit read = habit(2, "Read");
    read.color = QStringLiteral("#C0703E");
    HabitController::shared().habits = std::vector<UserHabit>{walk, read};
    const auto verify = [&](int habitNumber, int day) {
      server.tables().insert(
          QStringLiteral("verification_records"),
          QJsonObject{{"id", newUuid()},
                      {"user_id", userId},
                      {"habit_id", uuid(habitNumber).toString(QUuid::WithoutBraces).toUpper()},
                      {"timestamp", QStringLiteral("2026-04-%1T12:00:00Z").arg(day, 2, 10, QLatin1Char('0'))},
                      {"is_verified", true}});
    };
    for (int day = 1; day <= 10; ++day) verify(1, day);
    for (int day = 1; day <= 5; ++day) verify(2, day);
  }

  static ui::testing::Element spinner(const ui::testing::Harness &h) {
    const auto found = h.findAll(
        [](const ui::testing::Element &e) { return e.hasTrait(ui::AccessibilityTrait::updatesFrequently); });
    return found.empty() ? ui::testing::Element() : found.front();
  }
  // Until the screen's load has applied: the spinner goes only then.
  static bool loaded(ui::testing::Harness &h) {
    const bool done = vantry_test::runUntil([&] {
      h.update();
      return !spinner(h).exists();
    });
    settle(h);
    return done;
  }
  // Runs the screen's queued scrolls and the passes they start.
  static void settle(ui::testing::Harness &h) {
    EXPECT_TRUE(vantry_test::deliverPostedEvents());
    h.update();
  }
  // The month section titled `title`, not the top bar's title of the same text.
  static ui::testing::Element sectionTitle(const ui::testing::Harness &h, const QString &title) {
    // Section titles sit at the leading edge; the bar's title is centred.
    const auto found = h.findAll([&](const ui::testing::Element &e) {
      return e.text() == title && e.frame().left() < 10 && e.frame().height() < 20;
    });
    return found.empty() ? ui::testing::Element() : found.front();
  }
  static double topBarBottom(const ui::testing::Harness &h) {
    const auto labels = h.findAll([](const ui::testing::Element &e) { return e.text() == QStringLiteral("S"); });
    return labels.empty() ? 0 : labels.front().frame().bottom() + 6;
  }
};

TEST_F(MonthHabitsViewTest, LoadsBehindTheSpinnerThenShowsTheOpeningMonthWithItsPercent) {
  seedApril(signIn().id);
  ui::testing::Harness h(screen(), {860, 900});
  EXPECT_TRUE(spinner(h).exists()) << "the first load runs behind the spinner";
  EXPECT_FALSE(h.find(QStringLiteral("calendar-month-percent")).exists());
  ASSERT_TRUE(loaded(h));
  h.advance(0.1);

  EXPECT_EQ(h.find(QStringLiteral("calendar-month-percent")).text(), QStringLiteral("50%"));
  EXPECT_TRUE(h.findLabel(QStringLiteral("50 percent complete this month")).exists());
  EXPECT_TRUE(h.findLabel(QStringLiteral("Read, Walk")).exists()) << "the legend reads as one element";

  // April's section is at the top, under the bar; March is scrolled past.
  const auto april = sectionTitle(h, QStringLiteral("April 2026"));
  ASSERT_TRUE(april.exists()) << qPrintable(h.dump());
  EXPECT_NEAR(april.frame().top(), topBarBottom(h), 2);
  EXPECT_FALSE(sectionTitle(h, QStringLiteral("March 2026")).exists() &&
               sectionTitle(h, QStringLiteral("March 2026")).frame().bottom() > topBarBottom(h));
  // April 2026 starts on a Wednesday (weekday 4): the blanks before it push
  // day 1 under its weekday; the seven columns are centred in the page.
  const auto ones = h.findAll([&](const ui::testing::Element &e) {
    return e.label() == QStringLiteral("1") && e.frame().top() > april.frame().top() &&
           e.frame().top() < april.frame().bottom() + 30;
  });
  ASSERT_EQ(ones.size(), 1u);
  const auto first = ones.front();
  const double cell = std::floor((860.0 - 8) / 7);
  const int blanks = (4 - platform::Calendar::firstWeekday() + 7) % 7;
  EXPECT_NEAR(first.frame().left(), (860 - 7 * cell) / 2 + blanks * cell, 0.5);
  EXPECT_EQ(first.frame().width(), cell);
  EXPECT_EQ(first.frame().height(), 2 * cell);

  EXPECT_TRUE(matchesReference(h, QStringLiteral("month-habits-view")));
  h.writeArtifact(QStringLiteral("month-habits-view"));
}

TEST_F(MonthHabitsViewTest, TitleAndPercentFollowTheMonthScrolledTo) {
  seedApril(signIn().id);
  ui::testing::Harness h(screen(), {860, 900});
  ASSERT_TRUE(loaded(h));
  h.advance(0.1);
  ASSERT_EQ(h.find(QStringLiteral("calendar-month-percent")).text(), QStringLiteral("50%"));

  // Down to May: nothing of it has counted yet.
  for (int i = 0; i < 6 && !h.findText(QStringLiteral("—")).exists(); ++i) {
    h.scroll({430, 450}, {0, -400});
    h.advance(0.5);
  }
  settle(h);
  EXPECT_EQ(h.find(QStringLiteral("calendar-month-percent")).text(), QStringLiteral("—"));
  // Only rows near the view are drawn: the ones scrolled into it are.
  const auto mayTitle = sectionTitle(h, QStringLiteral("May 2026"));
  ASSERT_TRUE(mayTitle.exists());
  const auto daysInView = h.findAll([&](const ui::testing::Element &e) {
    return e.label() == QStringLiteral("1") && e.frame().top() > mayTitle.frame().top() && e.frame().bottom() < 900;
  });
  EXPECT_EQ(daysInView.size(), 1u) << "May's first day is drawn";
  EXPECT_TRUE(h.findLabel(QStringLiteral("No completion yet this month")).exists());
  EXPECT_TRUE(h.findAll([](const ui::testing::Element &e) {
                 return e.text() == QStringLiteral("May 2026") && e.frame().bottom() <= 44 && e.frame().left() > 10;
               }).size() > 0)
      << "the top bar names the month in view";
}

// A scroll that brings no new row into sight builds no month again: each
// month's drawing is kept from the last pass.
TEST_F(MonthHabitsViewTest, AScrollWithinARowKeepsEveryMonthAsBuilt) {
  seedApril(signIn().id);
  ui::testing::Harness h(screen(), {860, 900});
  ASSERT_TRUE(loaded(h));
  settle(h);
  const auto before = h.host().keptSubtreeCount();
  const QRectF title = sectionTitle(h, QStringLiteral("April 2026")).frame();
  h.scroll({430, 450}, {0, -10});
  h.update();
  EXPECT_NEAR(sectionTitle(h, QStringLiteral("April 2026")).frame().top(), title.top() - 10, 0.5) << "the page scrolled";
  EXPECT_GE(h.host().keptSubtreeCount() - before, 3u) << "the three months were built again";
}

// Turning the scheme draws every month in its colours, as a page opened in
// that scheme does, and turning it back draws the light page as it was.
TEST_F(MonthHabitsViewTest, TurningTheSchemeDrawsAsAPageOpenedInIt) {
  seedApril(signIn().id);
  ui::testing::Harness h(screen(), {420, 900});
  ASSERT_TRUE(loaded(h));
  const QImage light = h.render(1.0);
  h.host().setColorScheme(ui::ColorScheme::dark);
  h.update();
  const QImage turned = h.render(1.0);

  ui::testing::Harness opened(screen(), {420, 900});
  opened.host().setColorScheme(ui::ColorScheme::dark);
  ASSERT_TRUE(loaded(opened));
  EXPECT_TRUE(turned == opened.render(1.0)) << "the turned page differs from one opened dark";
  EXPECT_FALSE(turned == light);

  h.host().setColorScheme(ui::ColorScheme::light);
  h.update();
  EXPECT_TRUE(h.render(1.0) == light) << "the light page came back otherwise";
}

TEST_F(MonthHabitsViewTest, ANarrowerWindowKeepsTheMonthAtTheTop) {
  seedApril(signIn().id);
  ui::testing::Harness h(screen(), {860, 900});
  ASSERT_TRUE(loaded(h));
  h.advance(0.1);
  h.resize({420, 900});
  h.update();
  settle(h);
  const auto april = sectionTitle(h, QStringLiteral("April 2026"));
  ASSERT_TRUE(april.exists());
  EXPECT_NEAR(april.frame().top(), topBarBottom(h), 2);
  EXPECT_EQ(h.findLabel(QStringLiteral("1")).frame().width(), std::floor((420.0 - 8) / 7));
}

TEST_F(MonthHabitsViewTest, WithoutAUserTheSpinnerGoesAndNothingIsRequested) {
  HabitController::shared().habits = std::vector<UserHabit>{habit(1, "Walk")};
  ui::testing::Harness h(screen(), {860, 900});
  ASSERT_TRUE(loaded(h));
  EXPECT_TRUE(waitForBackgroundWork());
  EXPECT_TRUE(server.log().empty());
  EXPECT_FALSE(h.find(QStringLiteral("calendar-month-percent")).exists()) << "no bottom bar without segments";
  EXPECT_FALSE(sectionTitle(h, QStringLiteral("April 2026")).exists());
  EXPECT_TRUE(h.findText(QStringLiteral("April 2026")).exists()) << "the top bar still names the current month";
}

// The screen goes while its first request is out: the load stops there and
// nothing more is fetched for a screen that is not shown.
TEST_F(MonthHabitsViewTest, AScreenThatWentAwayLoadsNoFurther) {
  seedApril(signIn().id);
  ui::testing::Harness h(screen(), {860, 900});
  ASSERT_TRUE(spinner(h).exists());
  h.setRoot(ui::View(ui::EmptyView()));
  h.update();
  ASSERT_TRUE(waitForBackgroundWork());
  std::vector<QString> paths;
  for (const fake::LoggedRequest &r : server.log()) paths.push_back(r.request.path);
  EXPECT_EQ(paths, std::vector<QString>{"/rest/v1/habit_entries"});
}

}  // namespace
}  // namespace vantry
