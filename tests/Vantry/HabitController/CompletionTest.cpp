// Completing a habit and its fan-out (save, backend patch, completion history,
// entry log, celebration, notification), the attempt log, and each outcome of
// crediting a graded recording.
#include "HabitControllerTestSupport.h"

#include "Habits/HabitEntryLog.h"

namespace vantry::testing {
namespace {

// The tests act on habits in the shared controller and read the outcome back from its list,
// because a UserHabit held by a test is a copy that does not follow later changes.
class CompletionTest : public ControllerTest {
 protected:
  void SetUp() override {
    ControllerTest::SetUp();
    // Past the celebration center's quiet window after it was created.
    HabitCelebrationCenter::shared();
    platform::Clock::advance(10);
  }
  static platform::Date now() { return platform::Date::now(); }
  // One habit in the list, returned as stored.
  static UserHabit only(UserHabit h) {
    setHabits({h});
    return controller().habits.get()[0];
  }
  // A habit that never had an attempt log counts as 0.
  static size_t attempts(const UserHabit &h) { return stored(h).verificationAttempts ? stored(h).verificationAttempts->size() : 0; }
};

// One completion has to reach the user's file, the history, the entry log, the card, the
// notification and the backend. The second call on the same day must add to none of them.
TEST_F(CompletionTest, CompletingFansOutOnceADay) {
  const fake::FakeUser &user = signInAndSync();
  history().loadForUser(user.id);  // as the app root does for the signed-in user
  const UserHabit reading = only(makeHabit(QStringLiteral("Reading")));
  // Placing the habit may cause requests of its own. They have to finish before the log is
  // cleared, or they would be taken for effects of the completion.
  ASSERT_TRUE(waitForBackgroundWork());
  server.clearLog();

  controller().markHabitCompleted(reading.id);
  const UserHabit done = stored(reading);
  EXPECT_TRUE(done.isCompletedToday);
  EXPECT_EQ(done.lastCompletedDate, now());
  EXPECT_EQ(done.streak, 1);
  // Saved to the user's file at once.
  EXPECT_TRUE(LocalHabitStore::shared().load(*auth().currentUserId.get())[0].isCompletedToday);
  // History and entry log.
  ASSERT_EQ(history().days.get().size(), 1u);
  EXPECT_EQ(history().days.get()[0].completionKey(), lowerId(reading) + u'|' + dayKeyString(now()));
  EXPECT_EQ(HabitEntryLog::shared().dayTotal(*reading.id, dayKeyString(now())), 1.0);
  // Celebration and notification.
  ASSERT_TRUE(HabitCelebrationCenter::shared().current.get());
  EXPECT_EQ(HabitCelebrationCenter::shared().current.get()->habitName, QStringLiteral("Reading"));
  ASSERT_EQ(shownNotifications().size(), 1u);
  EXPECT_TRUE(shownNotifications()[0].identifier.startsWith(QStringLiteral("habit-complete-")));
  EXPECT_EQ(shownNotifications()[0].content.title, QStringLiteral("Reading complete"));
  EXPECT_EQ(shownNotifications()[0].content.body, QStringLiteral("That's today's done."));
  // The backend row.
  ASSERT_TRUE(server.waitForRequests("PATCH", QStringLiteral("/rest/v1/habits"), 1));
  EXPECT_TRUE(server.requests("PATCH", QStringLiteral("/rest/v1/habits"))[0]
                  .request.jsonObject()
                  .value(QStringLiteral("is_completed_today"))
                  .toBool());
  EXPECT_TRUE(server.waitForRequests("POST", QStringLiteral("/rest/v1/verification_records"), 1));

  // Everything must settle before the second clearing, so that the count of patches below belongs
  // to the second call alone.
  ASSERT_TRUE(waitForBackgroundWork());
  EXPECT_FALSE(history().isPushing());
  server.clearLog();
  // With the clock moved on, a completion date written a second time would differ from the first.
  platform::Clock::advance(60);
  controller().markHabitCompleted(reading.id);
  ASSERT_TRUE(waitForBackgroundWork());
  EXPECT_EQ(stored(reading).lastCompletedDate, done.lastCompletedDate);
  EXPECT_EQ(shownNotifications().size(), 1u);
  EXPECT_EQ(patches(), 0);
  EXPECT_EQ(history().days.get().size(), 1u);
}

// Completing a habit only lifts a streak from 0 to 1. A streak of 7 stays 7, so this call is not
// what counts the days up.
TEST_F(CompletionTest, StreakOfZeroBecomesOneAndLongerStreaksStay) {
  for (qint64 streak : {0, 1, 7}) {
    SCOPED_TRACE(streak);
    UserHabit h = makeHabit(QStringLiteral("Reading"));
    h.streak = streak;
    h = only(h);
    controller().markHabitCompleted(h.id);
    EXPECT_EQ(stored(h).streak, streak == 0 ? 1 : streak);
  }
}

// The flag alone says nothing about today; it counts only together with a completion date that
// falls on the current day. Here the flag is left over from yesterday, so the habit is completed
// and announced as usual.
TEST_F(CompletionTest, YesterdaysFlagDoesNotBlockTodaysCompletion) {
  UserHabit h = makeHabit(QStringLiteral("Reading"));
  h.isCompletedToday = true;
  h.lastCompletedDate = now().addingTimeInterval(-86400);
  h = only(h);
  controller().markHabitCompleted(h.id);
  EXPECT_TRUE(stored(h).isCompletedToday);
  EXPECT_EQ(stored(h).lastCompletedDate, now());
  EXPECT_EQ(shownNotifications().size(), 1u);
}

TEST_F(CompletionTest, AttemptLogKeepsTheNewestHundred) {
  UserHabit h = makeHabit(QStringLiteral("Reading"));
  std::vector<VerificationAttempt> old(150);
  // The entries lie one second apart, oldest first, from 1000 down to 851 seconds ago, so each
  // date identifies its entry.
  for (size_t i = 0; i < old.size(); ++i) old[i].date = now().addingTimeInterval(-double(1000 - i));
  h.verificationAttempts = old;
  h = only(h);
  controller().recordVerificationAttempt(h.id, VerificationAttemptSource::videoAI, false, QStringLiteral("latest"), {},
                                         now());
  const std::vector<VerificationAttempt> list = *stored(h).verificationAttempts;
  ASSERT_EQ(list.size(), 100u);
  EXPECT_EQ(list.back().reason, QStringLiteral("latest"));
  // 150 old entries and the new one make 151. The oldest 51, indices 0 to 50, are dropped, which
  // leaves index 51 at the front.
  EXPECT_EQ(list.front().date, old[51].date);
  EXPECT_EQ(list.back().methodType, VerificationType::video);
}

// A cancelled or unsupported attempt takes over the habit's own type. The other sources here each
// bring a fixed type, whatever the habit says: a photo counts as video and a diet log as manual.
TEST_F(CompletionTest, AttemptMethodTypeFollowsTheSource) {
  const UserHabit water = only(makeHabit(QStringLiteral("Drink Water"), VerificationType::water, QStringLiteral("2 L")));
  struct Row {
    VerificationAttemptSource source;
    VerificationType type;
  };
  for (const Row &row : std::vector<Row>{{VerificationAttemptSource::cancelled, VerificationType::water},
                                         {VerificationAttemptSource::unsupported, VerificationType::water},
                                         {VerificationAttemptSource::photoAI, VerificationType::video},
                                         {VerificationAttemptSource::journalEntry, VerificationType::journal},
                                         {VerificationAttemptSource::dietLog, VerificationType::manual}}) {
    controller().recordVerificationAttempt(water.id, row.source, false, QString(), {}, now());
    // The log grows with every row, so the entry just added is the last one.
    EXPECT_EQ(stored(water).verificationAttempts->back().methodType, row.type);
  }
}

TEST_F(CompletionTest, RecordingsCreditTheirOwnDay) {
  const platform::Date yesterday = now().addingTimeInterval(-86400);
  UserHabit h = makeHabit(QStringLiteral("Reading"));
  // Two days back, so that crediting yesterday moves the date forward.
  h.lastCompletedDate = yesterday.addingTimeInterval(-86400);
  h = only(h);
  history().loadForUser(QStringLiteral("a5000000-0000-4000-8000-000000000001"));

  // A credit for a past day updates the completion date, the history and the notification. It
  // leaves today's flag unset and shows no card, since today is still open.
  controller().markHabitCompletedFromRecording(h.id, yesterday, std::nullopt);
  EXPECT_FALSE(stored(h).isCompletedToday);
  EXPECT_EQ(stored(h).lastCompletedDate, yesterday);
  EXPECT_EQ(stored(h).streak, 1);
  ASSERT_EQ(history().days.get().size(), 1u);
  EXPECT_EQ(history().days.get()[0].day, dayKeyString(yesterday));
  EXPECT_FALSE(HabitCelebrationCenter::shared().current.get());
  // The notification says which day was credited.
  ASSERT_EQ(shownNotifications().size(), 1u);
  EXPECT_TRUE(shownNotifications()[0].content.body.startsWith(QStringLiteral("Credited to ")));

  controller().markHabitCompletedFromRecording(h.id, now(), std::nullopt);
  EXPECT_TRUE(stored(h).isCompletedToday);
  EXPECT_EQ(shownNotifications().size(), 2u);
  // Already done today: recorded and saved again, but no second card or notification.
  HabitCelebrationCenter::shared().dismiss();
  controller().markHabitCompletedFromRecording(h.id, now().addingTimeInterval(-60), std::nullopt);
  EXPECT_EQ(shownNotifications().size(), 2u);
  EXPECT_FALSE(HabitCelebrationCenter::shared().current.get());
  // The last recording was a minute older than the completion already stored, and the stored date
  // does not move back to it.
  EXPECT_EQ(stored(h).lastCompletedDate, now());
}

TEST_F(CompletionTest, LookupsByIdAndTheEntryTargets) {
  UserHabit noId = makeHabit(QStringLiteral("Reading"));
  // A habit may lack an id, and the lookups treat that case differently, as the checks below show.
  noId.id.reset();
  const UserHabit water = makeHabit(QStringLiteral("Drink Water"), VerificationType::water, QStringLiteral("2.5 l"));
  const UserHabit waterUnreadable = makeHabit(QStringLiteral("Hydrate"), VerificationType::water, QStringLiteral("lots"));
  const UserHabit walk = makeHabit(QStringLiteral("Walk Outside"), VerificationType::stepCount, QStringLiteral("3000 steps in 30 min"));
  controller().habits.set({noId, water, waterUnreadable, walk});

  EXPECT_FALSE(controller().habitWithId(std::nullopt));
  const auto targets = controller().entryTargetsByHabit();
  // The habit without an id has no key to stand under, so four habits give three targets.
  EXPECT_EQ(targets.size(), 3u);
  // Water is counted in millilitres: 2.5 l becomes 2500, and text without a readable amount falls
  // back to 2000. The walk has a target of 1, not its 3000 steps.
  EXPECT_EQ(targets.at(lowerId(water)), 2500);
  EXPECT_EQ(targets.at(lowerId(waterUnreadable)), 2000);
  EXPECT_EQ(targets.at(lowerId(walk)), 1);

  // A missing id matches the first habit that has none, although habitWithId above finds nothing
  // for the same argument.
  controller().markHabitCompleted(std::nullopt);
  EXPECT_TRUE(controller().habits.get()[0].isCompletedToday);  // the first habit without an id
}

// Every row leaves exactly one attempt, credited or not. The outcome decides whether that attempt
// is a success, whose words its reason holds, and whether the habit is done today.
TEST_F(CompletionTest, CreditingARecording) {
  using Kind = RecordingCreditOutcome::Kind;
  struct Row {
    const char *name;
    const char *habit;
    std::optional<qint64> minutes;
    QString config;
    std::optional<double> seconds;
    double earlier;
    RecordingCreditOutcome outcome;
    const char *reason;  // of the failed attempt, when one is recorded
  };
  // Earlier seconds of the day are added to the new ones: 240 + 300 = 540 misses 10 minutes, 60 +
  // 540 = 600 reaches them. The comparison uses exact seconds while the text is rounded, so 119.6
  // is too short although it reads 2m 0s. Negative lengths add nothing to the total, but the text
  // still shows the -3s passed in. Without a length, or without minutes in the goal, the recording
  // is credited at once.
  const std::vector<Row> rows{
      {"brush teeth just short", "Brush Teeth", 2, QStringLiteral("2 min"), 119.6, 0,
       RecordingCreditOutcome::tooShort(2, 119.6), "The recording lasted 2m 0s but Brush Teeth needs at least 2 minutes on camera."},
      {"brush teeth exactly two minutes", "Brush Teeth", 2, QStringLiteral("2 min"), 120, 0, RecordingCreditOutcome::credited(), nullptr},
      {"brush teeth without a length", "Brush Teeth", 2, QStringLiteral("2 min"), std::nullopt, 0, RecordingCreditOutcome::credited(), nullptr},
      {"below the minutes goal", "Reading", 10, QStringLiteral("10 min"), 240, 300,
       RecordingCreditOutcome::belowGoal(10, 540), "Counted 4m 0s toward today \u2014 9m 0s of 10 min so far."},
      {"goal reached with earlier recordings", "Reading", 10, QStringLiteral("10 min"), 60, 540, RecordingCreditOutcome::credited(), nullptr},
      {"a goal of 0 minutes", "Reading", 0, QStringLiteral("10 min"), 5, 0, RecordingCreditOutcome::credited(), nullptr},
      {"no minutes in the goal", "Diet", std::nullopt, QStringLiteral("Log every meal"), 5, 0, RecordingCreditOutcome::credited(), nullptr},
      {"minutes read from the goal text", "Writing", std::nullopt, QStringLiteral("20 minutes"), 600, 0,
       RecordingCreditOutcome::belowGoal(20, 600), "Counted 10m 0s toward today \u2014 10m 0s of 20 min so far."},
      {"negative lengths count as nothing", "Reading", 10, QStringLiteral("10 min"), -3, -50,
       RecordingCreditOutcome::belowGoal(10, 0), "Counted -3s toward today \u2014 0s of 10 min so far."},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    UserHabit h = makeHabit(QString::fromLatin1(row.habit), VerificationType::video, row.config);
    // The field may be empty, in which case the minutes are read from the goal text, as the
    // Writing row does.
    h.meditationMinutes = row.minutes;
    h = only(h);
    const RecordingCreditOutcome outcome =
        controller().creditRecording(h.id, QStringLiteral("I saw it"), now(), row.seconds, row.earlier);
    EXPECT_EQ(outcome.kind, row.outcome.kind);
    EXPECT_EQ(outcome.minutes, row.outcome.minutes);
    EXPECT_DOUBLE_EQ(outcome.seconds, row.outcome.seconds);
    const UserHabit after = stored(h);
    // A fatal check, since the last entry of the log is read next.
    ASSERT_EQ(attempts(h), 1u);
    const VerificationAttempt &a = after.verificationAttempts->back();
    EXPECT_EQ(a.source, VerificationAttemptSource::videoAI);
    EXPECT_EQ(a.date, now());
    EXPECT_EQ(a.success, outcome.kind == Kind::credited);
    // A credited attempt keeps the reason passed in; any other outcome replaces it with an
    // explanation. The expected texts contain a long dash, so they are read as UTF-8 and not as
    // Latin-1.
    EXPECT_EQ(a.reason, row.reason ? QString::fromUtf8(row.reason) : QStringLiteral("I saw it"));
    EXPECT_EQ(after.isCompletedToday, outcome.kind == Kind::credited);
  }
}

// The one habit in the list has an id, so neither a missing id nor a random one matches it. Both
// return before an attempt is logged.
TEST_F(CompletionTest, ARecordingForNoKnownHabitRecordsNothing) {
  const UserHabit h = only(makeHabit(QStringLiteral("Reading")));
  EXPECT_EQ(controller().creditRecording(std::nullopt, QString(), now(), 60, 0).kind,
            RecordingCreditOutcome::Kind::habitNotFound);
  EXPECT_EQ(controller().creditRecording(QUuid::createUuid(), QString(), now(), 60, 0).kind,
            RecordingCreditOutcome::Kind::habitNotFound);
  // Checked on the habit that does exist: the attempt must not land on it by mistake.
  EXPECT_EQ(attempts(h), 0u);
}

TEST(FormatMinutesSeconds, WholeSecondsAndMinutes) {
  struct Row {
    double seconds;
    const char *text;
  };
  // Seconds are rounded before they are split into minutes: 59.5 becomes 60 and then 1m 0s, never
  // 60s. There is no hour part, so 3700 reads as 61 minutes and 40 seconds. Values below a minute,
  // negative ones included, stay in seconds.
  for (const Row &row : std::vector<Row>{{45, "45s"}, {-3, "-3s"}, {59.4, "59s"}, {59.5, "1m 0s"}, {60, "1m 0s"},
                                         {125, "2m 5s"}, {119.6, "2m 0s"}, {3700, "61m 40s"}}) {
    SCOPED_TRACE(row.seconds);
    EXPECT_EQ(formatMinutesSeconds(row.seconds), QString::fromLatin1(row.text));
  }
}

}  // namespace
}  // namespace vantry::testing
