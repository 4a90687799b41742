// Celebration cards (one at a time, queued by habit name, quiet after an
// activation) and the completion notifications' wording and delivery gate.
#include "HabitControllerTestSupport.h"

#include "Habits/HabitCompletionNotifier.h"

#include "platform/core/DateFormat.h"

namespace vantry::testing {
namespace {

// Every test here starts with a newly built shared center that is already past its quiet window.
// The tests reach that center through static helpers, and `foreground` is the one input they
// change on the fixture itself.
class CelebrationTest : public ControllerTest {
 protected:
  void SetUp() override {
    ControllerTest::SetUp();
    // The lambda reads `foreground` each time the center asks, so a test can flip the flag halfway
    // through. It captures the fixture, so it is valid only while this fixture lives; the next
    // SetUp puts a new one in its place.
    HabitCelebrationCenter::resetSharedForTesting([this] { return foreground; });
    // The center has to exist before the clock moves, because its quiet window also runs from its
    // creation. Swapping these two lines would leave the first celebration of a test inside that
    // window.
    center();
    platform::Clock::advance(5.0);
  }
  static HabitCelebrationCenter &center() { return HabitCelebrationCenter::shared(); }
  // The default date is evaluated at each call, so it follows the test clock after an advance.
  static void celebrate(const char *name, platform::Date when = platform::Date::now()) {
    center().celebrate(QString::fromLatin1(name), HabitObjectKind::reading, 3, when);
  }
  bool foreground = true;
};

// Each gate is closed on its own while the others are open: first the day, then the foreground,
// then the quiet window. The last call passes all three.
TEST_F(CelebrationTest, GatesOnTheDayTheForegroundAndTheQuietWindow) {
  // 86400 seconds back is yesterday. A celebration for another day is dropped before it takes a
  // seed, so the counter stays at 0.
  celebrate("Reading", platform::Date::now().addingTimeInterval(-86400));
  EXPECT_FALSE(center().current.get());
  EXPECT_EQ(center().seedCounter.get(), 0u);

  foreground = false;
  celebrate("Reading");
  EXPECT_FALSE(center().current.get());
  foreground = true;

  center().noteBecameActive();
  // 4.9 seconds is still quiet, and the further 0.1 brings the total to 5.0, where a card is let
  // through. The end of the window therefore counts as outside it.
  platform::Clock::advance(4.9);
  celebrate("Reading");
  EXPECT_FALSE(center().current.get());
  platform::Clock::advance(0.1);
  celebrate("Reading");
  // A fatal check, because the next two lines dereference the card.
  ASSERT_TRUE(center().current.get());
  // Seed 1 shows that none of the three refused calls above used one up.
  EXPECT_EQ(center().current.get()->seed, 1u);
  EXPECT_EQ(center().current.get()->streak, 3);
}

TEST_F(CelebrationTest, OneCardAtATimeQueuedByName) {
  celebrate("Reading");
  celebrate("Reading");  // same name showing: dropped, but a seed is used
  celebrate("Writing");
  celebrate("Exercise");
  celebrate("Writing");  // same name queued: dropped
  // The five calls take seeds 1 to 5 in order, the two dropped ones included. Exercise came
  // fourth, which is why the second queued card below carries seed 4.
  EXPECT_EQ(center().seedCounter.get(), 5u);
  EXPECT_EQ(center().current.get()->habitName, QStringLiteral("Reading"));
  ASSERT_EQ(center().pending.get().size(), 2u);
  EXPECT_EQ(center().pending.get()[1].seed, 4u);
  EXPECT_TRUE(center().isDismissTimerRunning());

  center().dismiss();  // a tap shows the next card at once
  EXPECT_EQ(center().current.get()->habitName, QStringLiteral("Writing"));
  EXPECT_TRUE(center().isDismissTimerRunning());
  // This dismissal brings up Exercise, and the next one empties the center and stops its timer.
  center().dismiss();
  center().dismiss();
  EXPECT_FALSE(center().current.get());
  EXPECT_FALSE(center().isDismissTimerRunning());
  center().dismiss();  // nothing current: harmless
  EXPECT_FALSE(center().current.get());
}

// Current is empty only after Writing has timed out too, so this also proves that the timer starts
// again for a queued card.
TEST_F(CelebrationTest, TheCardGoesAfterItsTime) {
  HabitCelebrationCenter::dismissDelay = std::chrono::milliseconds(30);
  celebrate("Reading");
  celebrate("Writing");
  // A non-fatal check on purpose: the line below must run even when the wait fails, since the
  // delay is static and would stay at 30 ms for later tests.
  EXPECT_TRUE(server.waitUntil([] { return !HabitCelebrationCenter::shared().current.get(); }));
  HabitCelebrationCenter::dismissDelay = std::chrono::milliseconds(3600);
}

class NotifierTest : public ControllerTest {};

TEST_F(NotifierTest, CompletionWording) {
  struct Row {
    const char *name;
    QString habit;
    std::optional<QString> detail;
    qint64 streak;
    platform::Date credited;
    QString title, body;
  };
  // Read once, so that the credited dates and the weekday or month names expected for them come
  // from the same instant.
  const platform::Date now = testNow();
  // A streak from 2 up is told as days in a row, while 0 and 1 give the plain sentence. A detail
  // that still has text after trimming replaces that sentence. Another day is named first: by
  // weekday at 1 day back, by month and day at 8 days back, where a weekday would point to the
  // wrong week.
  const std::vector<Row> rows{
      {"streak 1", QStringLiteral("Reading"), std::nullopt, 1, now, QStringLiteral("Reading complete"), QStringLiteral("That's today's done.")},
      {"streak 2", QStringLiteral("Reading"), std::nullopt, 2, now, QStringLiteral("Reading complete"), QStringLiteral("That's 2 days in a row.")},
      {"a blank name", QStringLiteral("   "), std::nullopt, 0, now, QStringLiteral("Habit complete"), QStringLiteral("That's today's done.")},
      {"a blank detail", QStringLiteral("Sleep"), QStringLiteral(" \n"), 12, now, QStringLiteral("Sleep complete"), QStringLiteral("That's 12 days in a row.")},
      {"a detail", QStringLiteral("Sleep"), QStringLiteral(" Asleep by 22:00. "), 1, now, QStringLiteral("Sleep complete"), QStringLiteral("Asleep by 22:00.")},
      {"yesterday", QStringLiteral("Reading"), std::nullopt, 3, now.addingTimeInterval(-86400), QStringLiteral("Reading complete"),
       QStringLiteral("Credited to %1. That's 3 days in a row.").arg(platform::DateFormat::fromTemplate(now.addingTimeInterval(-86400), QStringLiteral("EEEE")))},
      {"over a week ago", QStringLiteral("Reading"), std::nullopt, 0, now.addingTimeInterval(-8 * 86400), QStringLiteral("Reading complete"),
       QStringLiteral("Credited to %1. That's today's done.").arg(platform::DateFormat::fromTemplate(now.addingTimeInterval(-8 * 86400), QStringLiteral("MMMMd")))},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // A new memory backend for each row keeps the count at one and makes index 0 this row's
    // notification.
    platform::NotificationCenter::useMemoryBackendForTesting();
    HabitCompletionNotifier::notifyCompleted(row.habit, row.detail, row.streak, row.credited);
    ASSERT_EQ(shownNotifications().size(), 1u);
    EXPECT_EQ(shownNotifications()[0].content.title, row.title);
    EXPECT_EQ(shownNotifications()[0].content.body, row.body);
    EXPECT_FALSE(shownNotifications()[0].trigger);
  }
}

// Habit, streak and day are the same in both calls, so the identifier can't be built from those
// alone.
TEST_F(NotifierTest, TwoCompletionsAreTwoNotifications) {
  HabitCompletionNotifier::notifyCompleted(QStringLiteral("Reading"), std::nullopt, 1, testNow());
  HabitCompletionNotifier::notifyCompleted(QStringLiteral("Reading"), std::nullopt, 1, testNow());
  ASSERT_EQ(shownNotifications().size(), 2u);
  EXPECT_NE(shownNotifications()[0].identifier, shownNotifications()[1].identifier);
}

TEST_F(NotifierTest, DeliveryFollowsTheAuthorisation) {
  // This points at the backend's live state: the test sets the permission through it and reads the
  // results from it.
  auto *state = platform::NotificationCenter::memoryStateForTesting();
  state->authorization = platform::NotificationAuthorization::denied;
  HabitCompletionNotifier::notifyCompleted(QStringLiteral("Reading"), std::nullopt, 1, testNow());
  EXPECT_TRUE(state->shown.empty());

  state->authorization = platform::NotificationAuthorization::notDetermined;
  state->grantsRequest = false;
  HabitCompletionNotifier::notifyCompleted(QStringLiteral("Reading"), std::nullopt, 1, testNow());
  // Exactly one request in total, so the denied case above did not ask the user again.
  EXPECT_EQ(state->authorizationRequests, 1);
  EXPECT_TRUE(state->shown.empty());

  // Set back to undetermined so that the notifier has to ask again, this time with a granted
  // answer.
  state->authorization = platform::NotificationAuthorization::notDetermined;
  state->grantsRequest = true;
  HabitCompletionNotifier::notifyCompleted(QStringLiteral("Reading"), std::nullopt, 1, testNow());
  EXPECT_EQ(state->shown.size(), 1u);
}

TEST_F(NotifierTest, MissesAreAnnouncedOncePerHabitAndDayAndTheListKeepsTheNewest200) {
  const QUuid habit = QUuid::createUuid();
  HabitCompletionNotifier::notifyMissed(QStringLiteral("Sleep"), habit, QStringLiteral("late"), testNow(), QStringLiteral("u1"));
  HabitCompletionNotifier::notifyMissed(QStringLiteral("Sleep"), habit, QStringLiteral("late"), testNow(), QStringLiteral("u1"));
  HabitCompletionNotifier::notifyMissed(QStringLiteral("Sleep"), habit, QStringLiteral("late"),
                                        testNow().addingTimeInterval(86400), QStringLiteral("u1"));
  // Three calls give two notifications: the second repeats both habit and day, the third differs
  // by a day.
  ASSERT_EQ(shownNotifications().size(), 2u);
  EXPECT_EQ(shownNotifications()[0].content.body, QStringLiteral("late"));
  // A miss dated on another day than the current one has something put before its reason, joined
  // by a colon.
  EXPECT_TRUE(shownNotifications()[1].content.body.endsWith(QStringLiteral(": late")));

  std::set<QString> keys;
  // The 200 keys are dated 2 to 201 days back, which fills the list exactly. They go to user u2,
  // apart from the misses announced for u1 above.
  for (int i = 0; i < 200; ++i)
    keys.insert(HabitCompletionNotifier::missedKey(QUuid::createUuid(), testNow().addingTimeInterval(-86400.0 * (i + 2))));
  HabitCompletionNotifier::saveNotifiedMissedKeys(keys, QStringLiteral("u2"));
  const QString oldest = HabitCompletionNotifier::missedKey(QUuid::createUuid(), testNow().addingTimeInterval(-86400.0 * 500));
  keys.insert(oldest);
  keys.insert(HabitCompletionNotifier::missedKey(habit, testNow()));
  // Now 202 keys are offered, so two must go: the one from 500 days back and the one from 201. The
  // ids are random, so only the day in a key can tell which is old.
  HabitCompletionNotifier::saveNotifiedMissedKeys(keys, QStringLiteral("u2"));
  const auto stored = HabitCompletionNotifier::loadNotifiedMissedKeys(QStringLiteral("u2"));
  EXPECT_EQ(stored.size(), 200u);
  EXPECT_FALSE(stored.count(oldest));
  EXPECT_TRUE(stored.count(HabitCompletionNotifier::missedKey(habit, testNow())));
}

}  // namespace
}  // namespace vantry::testing
