// Judging last night against the sleep habit's goal with 15 minutes'
// tolerance: kept nights complete the habit, missed nights are announced once
// today's wake time has passed, at most once per habit and day.
#include "HabitControllerTestSupport.h"

#include "Habits/HabitCompletionNotifier.h"

namespace vantry::testing {
namespace {

const QString kSleeper = QStringLiteral("a3000000-0000-4000-8000-000000000001");

class SleepEvaluationTest : public ControllerTest {
 protected:
  void SetUp() override {
    ControllerTest::SetUp();
    defaults().set(QStringLiteral("user_id"), kSleeper);
    auth().currentUserId.set(kSleeper);
  }
  // Last night as today's published day report tells it.
  static void night(platform::Date asleep, platform::Date woke) {
    DayReport report;
    report.userId = kSleeper;
    report.day = dayKeyString(platform::Date::now());
    report.sleepStart = asleep;
    report.wakeAt = woke;
    RemoteDataCache::shared().saveList(std::vector<DayReport>{report}, QStringLiteral("day_reports"),
                                       kSleeper, [](const DayReport &r) { return r.toJson(); });
  }
  static UserHabit sleepHabit(const QString &goal = QStringLiteral("22:30-07:00")) {
    return makeHabit(QStringLiteral("Sleep"), VerificationType::activity, goal);
  }
  static std::vector<platform::NotificationRequest> missed() {
    std::vector<platform::NotificationRequest> out;
    for (const auto &r : shownNotifications())
      if (r.identifier.startsWith(QStringLiteral("habit-broken-"))) out.push_back(r);
    return out;
  }
};

TEST_F(SleepEvaluationTest, KeptAndMissedNights) {
  struct Row {
    const char *name;
    platform::Date asleep, woke;
    bool kept;
    const char *missedText;  // a fragment of the missed body
  };
  const std::vector<Row> rows{
      {"14 minutes late to bed, 10 late up", at(2024, 3, 4, 22, 44), at(2024, 3, 5, 7, 10), true, nullptr},
      {"early to bed is on time", at(2024, 3, 4, 21, 0), at(2024, 3, 5, 6, 50), true, nullptr},
      {"16 minutes late to bed", at(2024, 3, 4, 22, 46), at(2024, 3, 5, 6, 0), false, "16m past your"},
      {"16 minutes late up", at(2024, 3, 4, 22, 40), at(2024, 3, 5, 7, 16), false, "Up at"},
      {"asleep at two counts as late, not early", at(2024, 3, 5, 2, 0), at(2024, 3, 5, 7, 0), false, "3h 30m past your"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    resetHabitServices();
    platform::NotificationCenter::useMemoryBackendForTesting();
    RemoteDataCache::resetSharedForTesting();
    night(row.asleep, row.woke);
    const UserHabit h = sleepHabit();
    setHabits({h});
    controller().evaluateSleepHabit();
    EXPECT_EQ(stored(h).isCompletedToday, row.kept);
    if (row.kept) {
      ASSERT_EQ(shownNotifications().size(), 1u);
      EXPECT_EQ(shownNotifications()[0].content.title, QStringLiteral("Sleep complete"));
      EXPECT_EQ(shownNotifications()[0].content.body,
                QStringLiteral("Asleep by %1, up at %2.")
                    .arg(platform::Format::shortTime(row.asleep), platform::Format::shortTime(row.woke)));
      EXPECT_EQ(history().days.get().size(), 1u);
      EXPECT_FALSE(HabitCelebrationCenter::shared().current.get());
    } else {
      ASSERT_EQ(missed().size(), 1u);
      EXPECT_EQ(missed()[0].identifier, QStringLiteral("habit-broken-") + HabitCompletionNotifier::missedKey(*h.id, testNow()));
      EXPECT_EQ(missed()[0].content.title, QStringLiteral("Sleep missed"));
      EXPECT_TRUE(missed()[0].content.body.contains(QString::fromLatin1(row.missedText))) << missed()[0].content.body.toStdString();
      EXPECT_EQ(stored(h), controller().habits.get()[0]);
      EXPECT_TRUE(history().days.get().empty());
    }
  }
}

TEST_F(SleepEvaluationTest, AMissIsAnnouncedOnceAndAKeptNightWithdrawsIt) {
  const UserHabit h = sleepHabit();
  setHabits({h});
  night(at(2024, 3, 4, 23, 30), at(2024, 3, 5, 7, 0));
  controller().evaluateSleepHabit();
  controller().evaluateSleepHabit();
  EXPECT_EQ(missed().size(), 1u);
  EXPECT_EQ(HabitCompletionNotifier::loadNotifiedMissedKeys(kSleeper).size(), 1u);

  night(at(2024, 3, 4, 22, 30), at(2024, 3, 5, 7, 0));
  controller().evaluateSleepHabit();
  EXPECT_TRUE(stored(h).isCompletedToday);
  EXPECT_EQ(platform::NotificationCenter::memoryStateForTesting()->closed.size(), 1u);
  // Withdrawn, but never announced again for that day.
  night(at(2024, 3, 4, 23, 30), at(2024, 3, 5, 7, 0));
  controller().evaluateSleepHabit();
  EXPECT_EQ(missed().size(), 1u);
}

TEST_F(SleepEvaluationTest, TheMissWaitsForTodaysWakeTime) {
  const UserHabit h = sleepHabit(QStringLiteral("23:00-07:00"));
  setHabits({h});
  platform::Clock::setFixed(at(2024, 3, 5, 6, 30));
  night(at(2024, 3, 5, 0, 30), at(2024, 3, 5, 6, 20));
  controller().evaluateSleepHabit();
  EXPECT_TRUE(missed().empty());
  platform::Clock::setFixed(at(2024, 3, 5, 7, 30));
  controller().evaluateSleepHabit();
  EXPECT_EQ(missed().size(), 1u);
}

TEST_F(SleepEvaluationTest, NothingHappensWithoutAUsableGoalOrNight) {
  night(at(2024, 3, 4, 23, 30), at(2024, 3, 5, 7, 0));
  // A first habit picked by its name hides a later one with a window.
  setHabits({makeHabit(QStringLiteral("Sleep Early"), VerificationType::video, QStringLiteral("22:00")), sleepHabit()});
  controller().evaluateSleepHabit();
  EXPECT_TRUE(shownNotifications().empty());

  // Signed out: no miss is announced.
  auth().currentUserId.set(std::nullopt);
  setHabits({sleepHabit()});
  controller().evaluateSleepHabit();
  EXPECT_TRUE(shownNotifications().empty());

  // No night seen.
  auth().currentUserId.set(kSleeper);
  RemoteDataCache::shared().saveValue(QJsonArray{}, QStringLiteral("day_reports"), kSleeper);
  controller().evaluateSleepHabit();
  EXPECT_TRUE(shownNotifications().empty());
}

TEST(SleepTexts, MissedBodyNamesTheLateEdge) {
  platform::Clock::setFixed(testNow());
  struct Row {
    const char *name;
    platform::Date asleep;
    std::optional<platform::Date> woke;
    std::optional<QString> start;  // how the body starts, none for no body
    const char *duration;
  };
  const std::vector<Row> rows{
      {"bed late by 75", at(2024, 3, 4, 23, 45), at(2024, 3, 5, 6, 0), QStringLiteral("Asleep at "), "1h 15m"},
      {"wake late by 40", at(2024, 3, 4, 22, 40), at(2024, 3, 5, 7, 40), QStringLiteral("Up at "), "40m"},
      {"exactly 15 late", at(2024, 3, 4, 22, 45), at(2024, 3, 5, 7, 0), std::nullopt, ""},
      {"early both", at(2024, 3, 4, 21, 0), at(2024, 3, 5, 5, 0), std::nullopt, ""},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const auto body = HabitCompletionNotifier::sleepMissedBody(row.asleep, row.woke, QStringLiteral("22:30"),
                                                               QStringLiteral("07:00"));
    ASSERT_EQ(body.has_value(), row.start.has_value());
    if (!body) continue;
    EXPECT_TRUE(body->startsWith(*row.start));
    EXPECT_TRUE(body->contains(QStringLiteral(", %1 past your ").arg(QString::fromLatin1(row.duration))))
        << body->toStdString();
  }
  EXPECT_FALSE(HabitCompletionNotifier::sleepMissedBody(testNow(), std::nullopt, QStringLiteral("7"), QStringLiteral("07:00")));
}

}  // namespace
}  // namespace vantry::testing
