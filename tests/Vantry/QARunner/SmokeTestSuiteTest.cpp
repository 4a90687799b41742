/*
 * Drives the smoke test suite and the shared store that owns its two check lists, using made-up
 * checks and a clock that stands still until a test moves it. The made-up checks sleep on that
 * clock, so a run advances only while a test polls it and steps the time. Progress is then read
 * from the suite's observable fields, both in the middle of a run and after it. The store tests
 * add a second fixture that also clears stored defaults, the shared store and installed check
 * bodies, because these are static and would carry over between tests.
 */
#include "Developer/QARunnerStore.h"
#include "Developer/SmokeTestSuite.h"

#include "platform/core/Async.h"
#include "platform/core/Date.h"
#include "platform/core/UserDefaults.h"
#include "tests/support/Waits.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace vantry;
using platform::Result;

namespace {

// Both parameters are taken by value because the coroutine suspends in the sleep and still reads
// the failure text afterwards. An empty text means the check passes.
QCoro::Task<Result<void>> waitThen(double seconds, QString failure) {
  co_await platform::sleepOnClock(seconds);
  if (failure.isEmpty()) co_return Result<void>{};
  co_return deviceCheckFailed(failure);
}

SmokeCheck check(double seconds, const QString &failure = {}) {
  // Captures copies, so the check can be started long after the caller's arguments are gone.
  return [seconds, failure] { return waitThen(seconds, failure); };
}

QStringList names(const SmokeTestSuite &suite) {
  QStringList out;
  for (const SmokeTestEntry &e : suite.tests.get()) out << e.name;
  return out;
}

class SmokeTestSuiteTest : public ::testing::Test {
 protected:
  // With the clock fixed, measured durations come from the steps a test takes and not from the
  // machine's speed.
  void SetUp() override { platform::Clock::setFixed(platform::Date::fromUnixSeconds(1800000000.0)); }
  void TearDown() override { platform::Clock::useSystem(); }

  // Advances the fixed clock in small steps until the run is over.
  static bool finish(QCoro::Task<> &run) {
    return vantry_test::runUntil([&] {
      // Looks before stepping, so a run that is already over does not move the clock.
      if (run.isReady()) return true;
      platform::Clock::advance(0.05);
      return run.isReady();
    });
  }
};

TEST(SmokeTestStatusTest, RawValuesRoundTripAndNothingElseParses) {
  for (SmokeTestStatus s : {SmokeTestStatus::pending, SmokeTestStatus::running, SmokeTestStatus::pass,
                            SmokeTestStatus::fail, SmokeTestStatus::skipped})
    EXPECT_EQ(smokeTestStatusFromRaw(rawValue(s)), s);
  EXPECT_EQ(rawValue(SmokeTestStatus::pass), "pass");
  // Near misses: empty, wrong case, a longer word and a leading space. Parsing neither trims nor
  // folds case.
  for (const char *bad : {"", "Pass", "passed", " fail"}) EXPECT_FALSE(smokeTestStatusFromRaw(bad)) << bad;
  EXPECT_EQ(deviceCheckFailed("Camera denied").localizedDescription(), "Camera denied");
}

TEST_F(SmokeTestSuiteTest, EmptySuiteStampsTheRunAndEndsIdle) {
  SmokeTestSuite suite;
  QCoro::Task<> run = suite.runAll();
  ASSERT_TRUE(finish(run));
  EXPECT_TRUE(suite.lastRunDate.get().has_value());
  EXPECT_TRUE(suite.results.get().empty());
  EXPECT_FALSE(suite.isRunning.get());
  // -1 is the index when no check is running, also after a run that had nothing to do.
  EXPECT_EQ(suite.currentTestIndex.get(), -1);
}

// A failing check in the middle: the run goes on, rows are replaced (fresh
// ids), counts cover finished rows only, and a second start is ignored.
TEST_F(SmokeTestSuiteTest, RunsEveryCheckInOrderThroughAFailure) {
  SmokeTestSuite suite;
  suite.addTest("first", check(0.1));
  suite.addTest("middle", check(0.2, "Location denied"));
  suite.addTest("first", check(0.3));  // names need not be unique

  // A set, so a row seen in several notifications counts once and only a replaced row adds an id.
  QSet<QUuid> ids;
  const auto token = suite.subscribe([&] {
    for (const SmokeTestResult &r : suite.results.get()) ids.insert(r.id);
  });
  QCoro::Task<> run = suite.runAll();
  // Nothing has polled or moved the clock yet: runAll gets as far as the first check's sleep
  // before it returns.
  ASSERT_TRUE(suite.isRunning.get());
  EXPECT_EQ(suite.currentTestIndex.get(), 0);
  ASSERT_EQ(suite.results.get().size(), 3u);
  EXPECT_EQ(suite.results.get()[0].status, SmokeTestStatus::running);
  EXPECT_EQ(suite.results.get()[1].status, SmokeTestStatus::pending);
  // The running row counts neither as completed nor towards the duration.
  EXPECT_EQ(suite.completedCount(), 0);
  EXPECT_EQ(suite.totalDuration(), 0.0);

  QCoro::Task<> second = suite.runAll();
  // The ignored start is finished at once instead of waiting for the run in progress.
  EXPECT_TRUE(second.isReady());

  ASSERT_TRUE(vantry_test::runUntil([&] {
    platform::Clock::advance(0.05);
    // Stops as soon as the middle check becomes current, which leaves the first row finished and
    // the run still open.
    return suite.currentTestIndex.get() == 1;
  }));
  EXPECT_EQ(suite.results.get()[0].status, SmokeTestStatus::pass);
  EXPECT_EQ(suite.completedCount(), 1);
  // The clock moves in steps of 0.05, so a check may be noticed one step late: 0.1 may be measured
  // as 0.15. The extra 0.001 absorbs floating-point rounding.
  EXPECT_NEAR(suite.totalDuration(), 0.1, 0.051);

  ASSERT_TRUE(finish(run));
  // The callback writes to the local set, so it is detached once the run is over.
  suite.unsubscribe(token);
  const auto &rows = suite.results.get();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].status, SmokeTestStatus::fail);
  EXPECT_EQ(rows[1].errorMessage, QString("Location denied"));
  EXPECT_NEAR(rows[1].duration, 0.2, 0.051);
  EXPECT_EQ(rows[2].status, SmokeTestStatus::pass);
  // A pass leaves the message unset, not merely empty.
  EXPECT_FALSE(rows[2].errorMessage);
  EXPECT_EQ(rows[2].name, "first");
  EXPECT_EQ(suite.failedCount(), 1);
  EXPECT_EQ(suite.passedCount(), 2);
  EXPECT_EQ(suite.skippedCount(), 0);
  EXPECT_EQ(suite.completedCount(), 3);
  EXPECT_FALSE(suite.isRunning.get());
  EXPECT_EQ(suite.currentTestIndex.get(), -1);
  // Three pending rows, then running and an end for each: nine distinct ids.
  EXPECT_EQ(ids.size(), 9);
}

class QARunnerStoreTest : public SmokeTestSuiteTest {
 protected:
  // The base fixture fixes the clock first, and TearDown undoes the steps in reverse, so the
  // system clock comes back last.
  void SetUp() override {
    SmokeTestSuiteTest::SetUp();
    platform::UserDefaults::resetForTesting();
    QARunnerStore::resetSharedForTesting();
    QARunnerStore::removeInstalledChecksForTesting();
  }
  void TearDown() override {
    QARunnerStore::removeInstalledChecksForTesting();
    QARunnerStore::resetSharedForTesting();
    platform::UserDefaults::resetForTesting();
    SmokeTestSuiteTest::TearDown();
  }
};

TEST_F(QARunnerStoreTest, BothListsHoldTheirChecksInOrder) {
  const QARunnerStore &store = QARunnerStore::shared();
  // Order matters beyond display: other tests pick rows by position, such as 10 to 12 for the
  // three Auth checks. Five names stand in both lists, so a body installed under one of them is
  // not tied to a single list.
  EXPECT_EQ(names(store.smokeSuite),
            QStringList({"UI: Habits Tab Loads", "UI: Verification Tab Loads", "UI: Screen Time Tab Loads",
                         "UI: History Tab Loads", "UI: Account Tab Loads", "Keychain Token Stored",
                         "HealthKit Access", "Camera Access", "Location Access", "Offline Handling",
                         "Auth: Sign In", "Auth: Session Valid", "Auth: Sign Out", "API: Fetch Habits",
                         "API: Create Habit", "API: Delete Habit", "API: Fetch Carrots", "API: Load Carrots",
                         "App Launch", "Main Tab Navigation", "Habit List Loads", "Verification Hub",
                         "Screen Time Tab"}));
  EXPECT_EQ(names(store.ciSuite),
            QStringList({"App Launch", "Main Tab Navigation", "Habit List Loads", "Verification Hub",
                         "Screen Time Tab", "History Tab", "Account Tab", "UserDefaults Read/Write",
                         "HabitController Load", "Auth State Check"}));
  EXPECT_EQ(&store, &QARunnerStore::shared());
}

// A check whose body the app has not installed fails and says so; an
// installed body runs under its name; the defaults check really reads back.
TEST_F(QARunnerStoreTest, ChecksRunWhatIsInstalledAndNeverPassUnseen) {
  int launches = 0;
  // The body holds a reference to the local counter, so the run has to end inside this test.
  QARunnerStore::installCheck("App Launch", [&launches] {
    ++launches;
    return waitThen(0.1, {});
  });
  // Zero seconds, with a failure text of its own, to tell an installed check that fails from one
  // that is not installed.
  QARunnerStore::installCheck("Account Tab", [] { return waitThen(0, "No page for the Account tab"); });
  SmokeTestSuite &ci = QARunnerStore::shared().ciSuite;
  QCoro::Task<> run = ci.runAll();
  ASSERT_TRUE(finish(run));
  const auto &rows = ci.results.get();
  ASSERT_EQ(rows.size(), 10u);
  EXPECT_EQ(launches, 1);
  EXPECT_EQ(rows[0].status, SmokeTestStatus::pass);
  EXPECT_EQ(rows[1].status, SmokeTestStatus::fail);
  EXPECT_EQ(rows[1].errorMessage, QString("No check installed: Main Tab Navigation"));
  EXPECT_EQ(rows[6].errorMessage, QString("No page for the Account tab"));
  // Row 7 passes although this test installed nothing for it, and the next line shows that its
  // scratch key is removed again.
  EXPECT_EQ(rows[7].status, SmokeTestStatus::pass) << rows[7].errorMessage.value_or("").toStdString();
  EXPECT_FALSE(platform::UserDefaults::standard().string("qa_scratch_read_write"));
  EXPECT_EQ(ci.passedCount(), 2);
  // Ten rows: 0 and 7 pass, row 6 fails with its own text, and the other seven have no body
  // installed.
  EXPECT_EQ(ci.failedCount(), 8);
}

}  // namespace
