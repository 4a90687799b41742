// Step habits: the recent 30-minute window, live updates at most every 20
// seconds, the best 30-minute window of the day, and a desktop without a
// pedometer.
#include "HabitControllerTestSupport.h"

#include "Habits/MotionAccessGate.h"

namespace vantry::testing {
namespace {

// Plays a pedometer: steps per minute of the day, answered at once.
class FakePedometer : public platform::Pedometer::Source {
 public:
  bool available = true;
  std::map<int, qint64> stepsAtMinute;  // minute of the local day → steps
  std::vector<std::pair<platform::Date, platform::Date>> queries;
  std::map<const void *, platform::Pedometer::Handler> live;

  bool isStepCountingAvailable() override { return available; }
  void query(platform::Date from, platform::Date to, platform::Pedometer::Handler handler) override {
    queries.emplace_back(from, to);
    qint64 steps = 0;
    const platform::Date day = platform::Calendar::startOfDay(from);
    for (const auto &[minute, count] : stepsAtMinute) {
      const platform::Date at = day.addingTimeInterval(minute * 60.0);
      if (!(at < from) && at < to) steps += count;
    }
    handler(platform::PedometerData{steps}, std::nullopt);
  }
  void startUpdates(const void *owner, platform::Date, platform::Pedometer::Handler handler) override {
    live[owner] = std::move(handler);
  }
  void stopUpdates(const void *owner) override { live.erase(owner); }
  void update() {
    auto copy = live;
    for (auto &[owner, h] : copy) h(platform::PedometerData{1}, std::nullopt);
  }
};

class StepsTest : public ControllerTest {
 protected:
  void SetUp() override {
    ControllerTest::SetUp();
    pedometer = std::make_shared<FakePedometer>();
    platform::Pedometer::setSourceForTesting(pedometer);
    auth().isLoggedIn.set(true);
    auth().currentUserId.set(QStringLiteral("u1"));
  }
  static UserHabit walk(qint64 goal) {
    UserHabit h = makeHabit(QStringLiteral("Walk Outside"), VerificationType::stepCount,
                            QStringLiteral("%1 steps in 30 min").arg(goal));
    h.stepGoal = goal;
    return h;
  }
  // The fake answers at once; the answers reach the controller through the
  // main thread's queue, each one possibly queueing the next query's.
  static void deliverPedometerAnswers() { ASSERT_TRUE(vantry_test::deliverPostedEvents()); }
  void at(int hour, int minute, int second = 0) { platform::Clock::setFixed(testing::at(2024, 3, 5, hour, minute, second)); }
  std::shared_ptr<FakePedometer> pedometer;
};

TEST_F(StepsTest, TheRecentWindowNeverReachesBackBeforeMidnight) {
  at(0, 10);
  pedometer->stepsAtMinute = {{5, 400}};
  const UserHabit h = walk(400);
  setHabits({h});
  ASSERT_TRUE(motionAccessAllowed());
  pedometer->queries.clear();
  controller().checkStepGoal(h);
  deliverPedometerAnswers();
  ASSERT_FALSE(pedometer->queries.empty());
  EXPECT_EQ(pedometer->queries[0].first, testing::at(2024, 3, 5));
  EXPECT_EQ(stored(h).todayStepCount, 400);
  EXPECT_TRUE(stored(h).isCompletedToday);  // a count equal to the goal completes
  pedometer->queries.clear();
  controller().checkStepGoal(stored(h));
  deliverPedometerAnswers();
  EXPECT_TRUE(pedometer->queries.empty());  // already completed: no query
}

TEST_F(StepsTest, LiveUpdatesAreHandledAtMostEveryTwentySecondsAndStopWhenAllAreDone) {
  at(9, 0);
  const UserHabit h = walk(1000);
  setHabits({h});
  controller().updateLiveStepListening();
  EXPECT_EQ(controller().stepListeningAnchor.get(), testing::at(2024, 3, 5));
  ASSERT_EQ(pedometer->live.size(), 1u);

  pedometer->queries.clear();
  pedometer->update();
  deliverPedometerAnswers();
  at(9, 0, 15);
  pedometer->update();
  deliverPedometerAnswers();
  EXPECT_EQ(pedometer->queries.size(), 1u);
  at(9, 0, 25);
  pedometer->update();
  deliverPedometerAnswers();
  EXPECT_EQ(pedometer->queries.size(), 2u);
  EXPECT_FALSE(stored(h).isCompletedToday);

  pedometer->stepsAtMinute = {{8 * 60 + 50, 1200}};
  at(9, 1);
  pedometer->update();
  deliverPedometerAnswers();
  EXPECT_TRUE(stored(h).isCompletedToday);
  EXPECT_FALSE(controller().stepListeningAnchor.get());
  EXPECT_TRUE(pedometer->live.empty());
}

TEST_F(StepsTest, WithoutAPedometerNothingListensAndCountsReadZero) {
  platform::Pedometer::setSourceForTesting(nullptr);  // the desktop's own: none
  at(9, 0);
  const UserHabit h = walk(1000);
  setHabits({h});
  controller().refreshStepHabits();
  deliverPedometerAnswers();
  EXPECT_FALSE(controller().stepListeningAnchor.get());
  EXPECT_EQ(stored(h).todayStepCount, 0);
  EXPECT_FALSE(stored(h).isCompletedToday);
  EXPECT_FALSE(controller().isScanningBestWindow.get());
  qint64 seen = -1;
  controller().queryRecentStepsForPage(h, [&seen](qint64 count) { seen = count; });
  deliverPedometerAnswers();
  EXPECT_EQ(seen, 0);
}

TEST_F(StepsTest, AnEarlierWalkFoundByTheScanCompletesTheHabit) {
  at(9, 0);
  pedometer->stepsAtMinute = {{7 * 60 + 1, 900}, {7 * 60 + 20, 900}};  // 1800 within 07:00–07:30
  const UserHabit h = walk(1500);
  setHabits({h});
  controller().checkStepGoal(h);
  deliverPedometerAnswers();
  EXPECT_FALSE(controller().isScanningBestWindow.get());
  const UserHabit after = stored(h);
  EXPECT_EQ(after.bestStepWindowSteps, 1800);
  // The earliest 30 minutes holding both: 06:55 to 07:25.
  EXPECT_EQ(after.bestStepWindowEnd, testing::at(2024, 3, 5, 7, 25));
  EXPECT_TRUE(after.isCompletedToday);
}

TEST_F(StepsTest, ScanSlotsAtTheStartOfTheDay) {
  struct Row {
    const char *name;
    int hour, minute;
    std::map<int, qint64> steps;
    qint64 best;
    platform::Date end;
  };
  const std::vector<Row> rows{
      {"one slot at 00:03", 0, 3, {{1, 50}}, 50, testing::at(2024, 3, 5, 0, 3)},
      {"five slots at 00:22", 0, 22, {{1, 50}, {21, 50}}, 100, testing::at(2024, 3, 5, 0, 22)},
      {"the earliest of equal windows", 1, 0, {{0, 100}, {30, 100}}, 100, testing::at(2024, 3, 5, 0, 30)},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    at(row.hour, row.minute);
    pedometer->stepsAtMinute = row.steps;
    setHabits({walk(10000)});
    std::optional<std::pair<qint64, platform::Date>> result;
    controller().scanBestStepWindow([&result](qint64 steps, platform::Date end) { result = {steps, end}; });
    deliverPedometerAnswers();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->first, row.best);
    EXPECT_EQ(result->second, row.end);
  }
  at(0, 0);
  std::optional<qint64> empty;
  controller().scanBestStepWindow([&empty](qint64 steps, platform::Date) { empty = steps; });
  EXPECT_EQ(empty, 0);  // no slot yet: answered before returning
}

TEST_F(StepsTest, BestWindowSumAndRecording) {
  EXPECT_EQ(HabitController::bestWindowSum({}, 6), std::make_pair(qint64(0), size_t(0)));
  EXPECT_EQ(HabitController::bestWindowSum({100, 0, 0, 0, 0, 0, 100, 0, 0, 0, 0, 0}, 6),
            std::make_pair(qint64(100), size_t(0)));
  EXPECT_EQ(HabitController::bestWindowSum({0, 0, 0, 0, 5, 5, 5, 5, 5, 5}, 6), std::make_pair(qint64(30), size_t(4)));

  at(12, 0);
  UserHabit h = walk(5000);
  h.bestStepWindowSteps = 9000;
  h.bestStepWindowDay = testing::at(2024, 3, 4);
  setHabits({h});
  controller().recordBestStepWindow(0, 0, testNow());
  EXPECT_EQ(stored(h).bestStepWindowSteps, 9000);  // 0 replaces nothing
  controller().recordBestStepWindow(12, 0, testNow());
  EXPECT_EQ(stored(h).bestStepWindowSteps, 12);  // yesterday's best counts as none
  controller().recordBestStepWindow(12, 0, testNow().addingTimeInterval(60));
  EXPECT_EQ(stored(h).bestStepWindowEnd, testNow());  // an equal count keeps the earlier window
  controller().recordBestStepWindow(13, 0, testNow().addingTimeInterval(60));
  EXPECT_EQ(stored(h).bestStepWindowEnd, testNow().addingTimeInterval(60));
}

}  // namespace
}  // namespace vantry::testing
