/*
 * Drives the QA harness screen through the UI test harness and checks what it shows against the
 * shared runner, tour, screenshot and defaults stores. A tap starts a suite or the tour, the
 * stores' observable fields change as the flow runs, and the next update or advance lets the tests
 * read the new rows and labels. The clock is fixed at the start of each test, so waits end when a
 * test advances the harness and progress can be checked at exact moments. Because those stores are
 * process-wide, the fixture resets them around each test. The static helpers for the log text and
 * the displayed suite are also called directly, with hand-made result rows.
 */
#include "Developer/QADebugMenuView.h"
#include "Developer/QARunnerStore.h"
#include "Developer/QAScreenshotStore.h"
#include "Developer/QAUITour.h"
#include "Developer/SharedShinglesViewModel.h"
#include "Developer/TapIndicator.h"
#include "Kit/QATapModifier.h"

#include "platform/core/Async.h"
#include "platform/core/Date.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/Presentation.h"
#include "platform/ui/Testing.h"
#include "tests/support/ReferenceImages.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

using namespace vantry;
using platform::Result;

namespace {

// The instant every test starts at, also passed as the log's generation time, so repeated logs
// carry the same stamp.
const platform::Date kStart = platform::Date::fromUnixSeconds(1800000000.0);

// The failure text is taken by value because the coroutine suspends before it reads it; a
// reference could dangle by then. An empty text means the check passes.
QCoro::Task<Result<void>> harnessCheckBody(double seconds, QString failure) {
  co_await platform::sleepOnClock(seconds);
  if (failure.isEmpty()) co_return Result<void>{};
  co_return deviceCheckFailed(failure);
}

// Every check of both lists as a small real body: a wait on the clock, then a
// pass, or the failure given for its name.
void installChecks(const QHash<QString, QString> &failures) {
  // Reads the lists of the current shared store, so it has to run after the fixture has reset that
  // store and before a test starts a suite.
  for (const SmokeTestSuite *suite : {&QARunnerStore::shared().smokeSuite, &QARunnerStore::shared().ciSuite})
    for (const SmokeTestEntry &e : suite->tests.get()) {
      // A name missing from the hash yields an empty string, which the check body treats as a
      // pass. So installChecks({}) makes both suites pass throughout.
      const QString failure = failures.value(e.name);
      // The capture is a copy, since the check runs long after this loop variable is gone. A name
      // found in both lists is installed twice with the same outcome, so the order of the suites
      // does not matter.
      QARunnerStore::installCheck(e.name, [failure] { return harnessCheckBody(0.2, failure); });
    }
}

// Builds a result row without running a check. The duration is in seconds, although the screen and
// the log print milliseconds. A missing message and an empty one are different inputs: the log
// writes an error line for the empty one too.
SmokeTestResult resultRow(const QString &name, SmokeTestStatus status, double seconds,
                    std::optional<QString> message = std::nullopt) {
  return {QUuid::createUuid(), name, status, seconds, std::move(message)};
}

// Opens the harness as a sheet, as the developer tools index does, so its
// buttons that close it have something to close.
struct Presenter : ui::Component<Presenter> {
  ui::View body(ui::Context &ctx) const {
    // Starts as true, so the sheet opens without a tap; tests advance the harness by half a second
    // before they look inside it. Closing the sheet writes false through the binding, and the
    // button sets it to true again for a new presentation.
    const ui::State<bool> shown = ctx.state(true);
    return ui::Button("Open QA", [shown] { shown = true; })
        .accessibilityIdentifier("open-harness")
        .sheet(shown.binding(), [] { return ui::View(QADebugMenuView{}); });
  }
};

// Fixture that gives each test fresh shared stores and a fixed clock. Cleaning up on both sides
// matters: SetUp guards against what other tests left behind, and TearDown keeps this test's
// checks, results and tour away from those that follow.
class QADebugMenuViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Clock::setFixed(kStart);
    platform::UserDefaults::resetForTesting();
    // The defaults file outlives the reset: no test account from another test.
    platform::UserDefaults::standard().remove(QAUITour::testEmailKey);
    QARunnerStore::resetSharedForTesting();
    QARunnerStore::removeInstalledChecksForTesting();
    QAUITour::resetSharedForTesting();
  }
  void TearDown() override {
    QAUITour::resetSharedForTesting();
    TapIndicator::resetSharedForTesting();
    TapPositions::resetSharedForTesting();
    QARunnerStore::removeInstalledChecksForTesting();
    QARunnerStore::resetSharedForTesting();
    // SetUp does not clear the screenshots, so this line is what lets another test expect no
    // Screenshots section.
    QAScreenshotStore::shared().setScreenshots({});
    platform::UserDefaults::standard().remove(QAUITour::testEmailKey);
    platform::UserDefaults::resetForTesting();
    // Tests outside this fixture that run later in the same process would otherwise still see the
    // fixed time.
    platform::Clock::useSystem();
  }

  // Returns the states in the order the rows are found, which the tests rely on to match an index
  // with a check's place in its suite: index 13 is "API: Fetch Habits" in the smoke suite.
  static QStringList rowStates(ui::testing::Harness &h) {
    QStringList out;
    for (const auto &e : h.findAllIdentified("qa-result-row")) out << e.value();
    return out;
  }
  // Steps the clock until neither suite runs, for at most 400 steps of 0.1 s, or 40 s. With the
  // 0.2 s checks installed here, 23 smoke checks need about 4.6 s. The cap turns a run that never
  // ends into a false result instead of an endless loop.
  static bool runUntilIdle(ui::testing::Harness &h) {
    // Adding the two flags gives a nonzero number while at least one suite is running.
    for (int i = 0; i < 400 && QARunnerStore::shared().smokeSuite.isRunning.get() +
                                       QARunnerStore::shared().ciSuite.isRunning.get();
         ++i)
      h.advance(0.1);
    return !QARunnerStore::shared().smokeSuite.isRunning.get() && !QARunnerStore::shared().ciSuite.isRunning.get();
  }
};

TEST_F(QADebugMenuViewTest, BeforeAnyRunThereAreNoResultsAndTheConfigCountsTheLists) {
  ui::testing::Harness h(QADebugMenuView{}, {430, 1400});
  h.update();
  EXPECT_TRUE(h.findText("QA Harness"));
  EXPECT_FALSE(h.findText("Results"));
  EXPECT_FALSE(h.findText("⚡ Live Results"));
  EXPECT_TRUE(h.findText("23 registered"));
  EXPECT_TRUE(h.findText("10 registered"));
  EXPECT_TRUE(h.findText(QADebugMenuView::versionText()));
  // Elements with an identifier are left out, so the count of two covers just the plain texts, not
  // an identified element that reports the same text.
  EXPECT_EQ(h.findAll([](const ui::testing::Element &e) { return e.text() == "click to load" && e.identifier().isEmpty(); }).size(),
            2u);
  // Nothing pending until the QA tool syncs: the count is 0 and the panel button absent.
  EXPECT_TRUE(h.find("qa-pending-shingles").label().endsWith("0"));
  EXPECT_FALSE(h.find("qa-open-testing-panel"));
  EXPECT_FALSE(h.findText("Screenshots"));
  EXPECT_TRUE(h.find("qa-run-smoke").isEnabled());

  // The section depends on the store having an image, so filling the store and updating is enough
  // to make it appear in a screen that is already open.
  QAScreenshotStore::shared().setScreenshots({{"Habits", QImage(4, 4, QImage::Format_ARGB32)}});
  h.update();
  EXPECT_TRUE(h.findText("Screenshots"));
  EXPECT_TRUE(h.find("qa-view-screenshots"));
}

TEST_F(QADebugMenuViewTest, SmokeRunTurnsRowsFromPendingToPassOrFailLive) {
  // One failing check among passing ones shows that the run carries on after a failure.
  installChecks({{"API: Fetch Habits", "offline"}});
  ui::testing::Harness h(QADebugMenuView{}, {430, 1700});
  h.update();
  h.tap(h.find("qa-run-smoke"));
  h.update();

  EXPECT_TRUE(h.findText("⚡ Live Results"));
  EXPECT_TRUE(h.findText("Running test 1 of 23..."));
  EXPECT_TRUE(h.findText("0%"));
  QStringList states = rowStates(h);
  // All rows exist from the moment the run starts: one running and 22 pending.
  ASSERT_EQ(states.size(), 23);
  EXPECT_EQ(states[0], "running");
  EXPECT_EQ(states.count("pending"), 22);
  // Nothing else starts while a suite runs.
  for (const char *id : {"qa-run-smoke", "qa-run-ci", "qa-run-tour", "qa-run-auth-test", "qa-share-logs"})
    EXPECT_FALSE(h.find(id).isEnabled()) << id;
  EXPECT_TRUE(vantry_testing::matchesReference(h, "qa-harness-running", {.scale = 1}));

  // 0.25 s is past the first check's 0.2 s wait but short of the second's end at 0.4 s, so exactly
  // one check is done. 1 of 23 is 4.35 percent, shown as 4%.
  h.advance(0.25);
  states = rowStates(h);
  EXPECT_EQ(states[0], "pass");
  EXPECT_EQ(states[1], "running");
  EXPECT_TRUE(h.findText("Running test 2 of 23..."));
  EXPECT_TRUE(h.findText("4%"));

  ASSERT_TRUE(runUntilIdle(h));
  h.update();
  EXPECT_TRUE(h.findText("Results"));
  EXPECT_FALSE(h.findText("⚡ Live Results"));
  EXPECT_TRUE(h.findText("Complete"));
  EXPECT_TRUE(h.findText("100%"));
  states = rowStates(h);
  EXPECT_EQ(states.count("pass"), 22);
  EXPECT_EQ(states[13], "fail");
  EXPECT_TRUE(h.findText("offline"));
  EXPECT_TRUE(h.find("qa-results-summary").label().contains("22"));
  EXPECT_TRUE(h.find("qa-results-summary").label().contains("1"));
  for (const char *id : {"qa-run-smoke", "qa-run-ci", "qa-run-tour", "qa-run-auth-test", "qa-share-logs"})
    EXPECT_TRUE(h.find(id).isEnabled()) << id;
  EXPECT_TRUE(vantry_testing::matchesReference(h, "qa-harness-after-run", {.scale = 1}));

  // The log holds the rows as they were at the press.
  h.tap(h.find("qa-share-logs"));
  // Gives the share sheet time to open before its text is read.
  h.advance(0.5);
  const ui::testing::Element sheet = h.find("qa-log-share");
  ASSERT_TRUE(sheet);
  const QStringList lines = sheet.text().split('\n');
  ASSERT_EQ(lines.size(), 3 + 1 + 23 + 1 + 1);
  EXPECT_EQ(lines[0], "Vantry QA Logs");
  EXPECT_TRUE(lines[1].startsWith("Generated: "));
  EXPECT_EQ(lines[3], "=== Smoke Tests ===");
  EXPECT_TRUE(lines[4].startsWith("[PASS] UI: Habits Tab Loads (")) << lines[4].toStdString();
  EXPECT_TRUE(lines[17].startsWith("[FAIL] API: Fetch Habits (")) << lines[17].toStdString();
  EXPECT_EQ(lines[18], "  Error: offline");
  EXPECT_EQ(lines.back(), "");

  // The tester copies it from the sheet.
  const auto copyable = h.findAll([](const ui::testing::Element &e) {
    return e.actionNames().contains("Copy") && e.text().startsWith("Vantry QA Logs");
  });
  ASSERT_FALSE(copyable.empty());
  // Clearing first means the comparison below cannot pass on text left over from before.
  QGuiApplication::clipboard()->clear();
  EXPECT_TRUE(copyable.back().performAction("Copy"));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), sheet.text());
}

TEST_F(QADebugMenuViewTest, ASuiteWithNoChecksEndsAtZeroPercent) {
  // With no checks there is nothing to wait for, so the run is complete by the next update without
  // advancing the clock. The percentage for zero of zero must come out as 0%, not as a division by
  // zero or as 100%.
  QARunnerStore::shared().ciSuite.tests = {};
  ui::testing::Harness h(QADebugMenuView{}, {430, 1400});
  h.update();
  h.tap(h.find("qa-run-ci"));
  h.update();
  EXPECT_TRUE(h.findText("Results"));
  EXPECT_TRUE(h.findText("Complete"));
  EXPECT_TRUE(h.findText("0%"));
  EXPECT_TRUE(h.findText("0 registered"));
}

TEST_F(QADebugMenuViewTest, TheLastStartedSuiteStaysShownUntilTheScreenOpensAgain) {
  installChecks({});
  // The harness screen needs a presenter here, because the test closes it and opens it again to
  // get a new presentation.
  ui::testing::Harness h(Presenter{}, {430, 2000});
  h.advance(0.5);
  h.tap(h.find("qa-run-smoke"));
  ASSERT_TRUE(runUntilIdle(h));
  h.tap(h.find("qa-run-ci"));
  h.update();
  EXPECT_EQ(rowStates(h).size(), 10);
  ASSERT_TRUE(runUntilIdle(h));
  h.update();
  EXPECT_EQ(rowStates(h).size(), 10);  // the CI rows, though the smoke suite has rows too

  // A new presentation forgets which suite it started: the smoke rows come first.
  h.tap(h.findLabel("Close"));
  // The closing animation has to finish before the old screen counts as gone and the button
  // beneath is tapped.
  h.advance(0.6);
  ASSERT_FALSE(h.find("qa-harness"));
  h.tap(h.find("open-harness"));
  h.advance(0.6);
  EXPECT_EQ(rowStates(h).size(), 23);
}

// Pins the precedence one rule at a time: a running suite wins, smoke before CI; then the suite
// this screen started, even without rows; then a suite that has rows, again smoke before CI;
// otherwise null.
TEST_F(QADebugMenuViewTest, DisplayedSuiteFollowsRunningThenActiveThenRows) {
  QARunnerStore &runner = QARunnerStore::shared();
  using A = QADebugMenuView::ActiveSuite;
  EXPECT_EQ(QADebugMenuView::displayedSuite(runner, A::none), nullptr);
  EXPECT_EQ(QADebugMenuView::displayedSuite(runner, A::ci), &runner.ciSuite);
  runner.ciSuite.results = {resultRow("App Launch", SmokeTestStatus::pass, 0.1)};
  EXPECT_EQ(QADebugMenuView::displayedSuite(runner, A::none), &runner.ciSuite);
  runner.smokeSuite.results = {resultRow("App Launch", SmokeTestStatus::pass, 0.1)};
  EXPECT_EQ(QADebugMenuView::displayedSuite(runner, A::none), &runner.smokeSuite);
  EXPECT_EQ(QADebugMenuView::displayedSuite(runner, A::ci), &runner.ciSuite);
  runner.ciSuite.isRunning = true;
  // CI is running, so it is shown although the screen last started smoke.
  EXPECT_EQ(QADebugMenuView::displayedSuite(runner, A::smoke), &runner.ciSuite);
  runner.smokeSuite.isRunning = true;
  EXPECT_EQ(QADebugMenuView::displayedSuite(runner, A::ci), &runner.smokeSuite);
  runner.smokeSuite.isRunning = false;
  runner.ciSuite.isRunning = false;
}

TEST_F(QADebugMenuViewTest, LogTextLinesFollowTheRowsOfEachSuite) {
  QARunnerStore &runner = QARunnerStore::shared();
  // The stamp line is taken from the real output, so the expected texts below do not depend on how
  // the date is formatted.
  const QString generated = QADebugMenuView::logText(runner, kStart).split('\n')[1];
  EXPECT_TRUE(generated.startsWith("Generated: ")) << generated.toStdString();
  EXPECT_GT(generated.size(), QString("Generated: ").size());

  EXPECT_EQ(QADebugMenuView::logText(runner, kStart), "Vantry QA Logs\n" + generated + "\n");

  // Covers three formats: 1.23456 s becomes 1234.56ms, 0.0004 s becomes 0.40ms, and a message that
  // is present but empty still gets its error line.
  runner.ciSuite.results = {resultRow("API: Fetch Habits", SmokeTestStatus::fail, 1.23456, "offline"),
                            resultRow("Quick", SmokeTestStatus::pass, 0.0004),
                            resultRow("Empty message", SmokeTestStatus::skipped, 0, QString())};
  EXPECT_EQ(QADebugMenuView::logText(runner, kStart), "Vantry QA Logs\n" + generated +
                                                          "\n\n=== CI Suite ===\n"
                                                          "[FAIL] API: Fetch Habits (1234.56ms)\n"
                                                          "  Error: offline\n"
                                                          "[PASS] Quick (0.40ms)\n"
                                                          "[SKIPPED] Empty message (0.00ms)\n"
                                                          "  Error: ");

  runner.smokeSuite.results = {resultRow("App Launch", SmokeTestStatus::running, 0),
                               resultRow("Camera Access", SmokeTestStatus::pending, 0)};
  // Unfinished rows are logged as well. The smoke section ends with a blank line that separates it
  // from the CI section; the CI section ends without a newline.
  EXPECT_EQ(QADebugMenuView::logText(runner, kStart), "Vantry QA Logs\n" + generated +
                                                          "\n\n=== Smoke Tests ===\n"
                                                          "[RUNNING] App Launch (0.00ms)\n"
                                                          "[PENDING] Camera Access (0.00ms)\n"
                                                          "\n=== CI Suite ===\n"
                                                          "[FAIL] API: Fetch Habits (1234.56ms)\n"
                                                          "  Error: offline\n"
                                                          "[PASS] Quick (0.40ms)\n"
                                                          "[SKIPPED] Empty message (0.00ms)\n"
                                                          "  Error: ");
}

TEST_F(QADebugMenuViewTest, RowsShowMillisecondsAndSkippedCountsOnlyWhenThereAreSome) {
  QARunnerStore &runner = QARunnerStore::shared();
  runner.smokeSuite.results = {resultRow("Quick", SmokeTestStatus::pass, 0.0004)};
  ui::testing::Harness h(QADebugMenuView{}, {430, 1500});
  h.update();
  EXPECT_TRUE(h.findText("0ms"));
  EXPECT_FALSE(h.find("qa-results-summary").label().contains("forward"));
  // Kept so that the label can be compared once a skipped row has been added.
  const QString without = h.find("qa-results-summary").label();

  runner.smokeSuite.results = {resultRow("Quick", SmokeTestStatus::pass, 0.0004),
                               resultRow("Later", SmokeTestStatus::skipped, 0.25)};
  h.update();
  EXPECT_TRUE(h.findText("250ms"));
  EXPECT_NE(h.find("qa-results-summary").label(), without);
  // The two durations add up to 0.2504 s, which rounds to 0.3 at one decimal.
  EXPECT_TRUE(h.findText("0.3s"));
}

TEST_F(QADebugMenuViewTest, TourButtonsCloseTheScreenStartTheTourAndStopTourStopsIt) {
  // Set before the screen is built, because the sign-in button's label includes the address.
  platform::UserDefaults::standard().set(QAUITour::testEmailKey, "tester@example.com");
  ui::testing::Harness h(Presenter{}, {430, 1400});
  h.advance(0.5);
  const ui::testing::Element authButton = h.find("qa-run-auth-test");
  EXPECT_TRUE(authButton.label().contains("Test: Sign In (tester@example.com)")) << authButton.label().toStdString();

  h.tap(h.find("qa-run-tour"));
  h.advance(0.6);
  EXPECT_FALSE(h.find("qa-harness"));
  QAUITour &tour = QAUITour::shared();
  EXPECT_TRUE(tour.isRunning.get());
  EXPECT_EQ(tour.toursStarted(), 1);

  h.tap(h.find("open-harness"));
  // Together with the 0.6 s spent closing the sheet this makes 1.6 s, just past the first step, so
  // step 2 is showing.
  h.advance(1.0);  // the tour's first step ends at 1.5 s
  EXPECT_FALSE(h.find("qa-run-tour"));
  const ui::testing::Element progress = h.find("qa-tour-progress");
  ASSERT_TRUE(progress);
  EXPECT_TRUE(h.findText("Friends Tab"));
  EXPECT_TRUE(h.findText("Step 2 of 10"));

  h.tap(h.find("qa-stop-tour"));
  h.update();
  EXPECT_FALSE(tour.isRunning.get());
  EXPECT_EQ(tour.currentStep.get(), "Stopped");
  EXPECT_TRUE(h.find("qa-run-tour"));
  EXPECT_TRUE(h.find("qa-run-auth-test"));
  // Long enough for the stopped flow to wake from its wait; it must not overwrite "Stopped" or
  // move on to another step.
  h.advance(2.0);
  EXPECT_EQ(tour.currentStep.get(), "Stopped");  // the flow ended at its next wait

  h.tap(h.find("qa-run-auth-test"));
  h.advance(0.6);
  EXPECT_FALSE(h.find("qa-harness"));
  EXPECT_EQ(tour.authTestsStarted(), 1);
  tour.stop();
  // Lets the stopped sign-in test reach its wait and end before TearDown resets the shared tour.
  h.advance(2.0);
}

TEST_F(QADebugMenuViewTest, ListButtonsLoadThenShowTheirCountsAndOpenOnlyTheirSheet) {
  ui::testing::Harness h(QADebugMenuView{}, {430, 1400});
  h.update();
  h.tap(h.find("qa-todo-list"));
  h.advance(0.5);
  EXPECT_TRUE(h.findText("Todo List"));
  EXPECT_FALSE(h.findText("Done List"));
  // Both rows now show their counts (none until the QA tool syncs).
  EXPECT_FALSE(h.findText("click to load"));
  // One tap loads both lists, so the Done row has its count although its sheet stayed closed.
  EXPECT_TRUE(h.find("qa-todo-list").label().contains("0"));
  EXPECT_TRUE(h.find("qa-done-list").label().contains("0"));
}

TEST_F(QADebugMenuViewTest, BannerSwitchStoresTheChoice) {
  shingles::ShinglesViewModel &vm = sharedShinglesViewModel();
  // The fixture does not reset this shared view model, so the test sets its own starting value
  // here and puts it back at the end.
  vm.setShowWhatTesting(true);
  ui::testing::Harness h(QADebugMenuView{}, {430, 1400});
  h.update();
  h.tap(h.find("qa-testing-banner"));
  h.update();
  EXPECT_FALSE(vm.showWhatTesting());
  // The fallback is true, so reading false proves that the choice was really stored.
  EXPECT_EQ(platform::UserDefaults::standard().boolValue("testing_banner_enabled", true), false);
  vm.setShowWhatTesting(true);
}

}  // namespace
