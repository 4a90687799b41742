// The edit-delay rules on a habit: which goal and verification changes only
// tighten it and land at once, which wait, and how waiting changes land.
#include "HabitControllerTestSupport.h"

#include "Habits/HabitGoalReaders.h"
#include "Habits/HabitPendingEditRules.h"

namespace vantry::testing {
namespace {

using Field = HabitPendingEdit::Field;

// The text and the numbers are set apart from each other, so a row can let them disagree or leave
// the numbers out. An omitted number stays nullopt, which means no such goal rather than zero.
UserHabit habitWith(const char *name, const QString &goal, std::optional<qint64> minutes = std::nullopt,
                    std::optional<qint64> steps = std::nullopt) {
  UserHabit h = makeHabit(QString::fromLatin1(name), VerificationType::video, goal);
  h.meditationMinutes = minutes;
  h.stepGoal = steps;
  return h;
}
// Takes its arguments in the same order as habitWith, so a table row reads as the goal before and
// the goal after.
HabitGoal goal(const QString &text, std::optional<qint64> minutes = std::nullopt, std::optional<qint64> steps = std::nullopt) {
  return HabitGoal{text, minutes, steps};
}

// Checks the verdict and its effect together: a tighter goal is written to the habit at once, and
// the others leave it alone and queue one edit. An unchanged goal doesn't fit this table, since
// asking for the present goal queues nothing without being tighter.
TEST(PendingEdits, TighterOrLooserGoals) {
  platform::Clock::setFixed(testNow());
  struct Row {
    const char *name;
    UserHabit habit;
    HabitGoal requested;
    bool tighter;
  };
  // Where both texts are "x", the step numbers alone must decide; the water, supplement, day and
  // sleep rows carry no numbers, so the text must. A bed time of 00:30 counts as 90 minutes later
  // than 23:00, although it is the smaller clock value. One loosened part is enough to make the
  // whole change wait: 20 to 30 minutes is stricter, but 8000 to 6000 steps is not. A goal with
  // nothing to measure waits too.
  const std::vector<Row> rows{
      {"more minutes", habitWith("Reading", QStringLiteral("20 min"), 20), goal(QStringLiteral("30 min"), 30), true},
      {"fewer minutes", habitWith("Reading", QStringLiteral("30 min"), 30), goal(QStringLiteral("20 min"), 20), false},
      {"more steps", habitWith("Walk", QStringLiteral("8000 steps"), std::nullopt, 8000), goal(QStringLiteral("10000 steps"), std::nullopt, 10000), true},
      {"fewer steps", habitWith("Walk", QStringLiteral("x"), std::nullopt, 10000), goal(QStringLiteral("x"), std::nullopt, 8000), false},
      {"more water", habitWith("Drink Water", QStringLiteral("2 L")), goal(QStringLiteral("2.5 L")), true},
      {"less water", habitWith("Drink Water", QStringLiteral("2 L")), goal(QStringLiteral("1.5 L")), false},
      {"a supplement more", habitWith("Supplements", QStringLiteral("A, B")), goal(QStringLiteral("A, B, C")), true},
      {"a supplement less", habitWith("Supplements", QStringLiteral("A, B")), goal(QStringLiteral("A")), false},
      {"more days a week", habitWith("Meal Prep", QStringLiteral("1 day/week")), goal(QStringLiteral("3 days/week")), true},
      {"earlier bed time", habitWith("Sleep", QStringLiteral("23:00-07:00")), goal(QStringLiteral("22:30-07:00")), true},
      {"bed after midnight is later", habitWith("Sleep", QStringLiteral("23:00-07:00")), goal(QStringLiteral("00:30-07:00")), false},
      {"earlier bed but later wake", habitWith("Sleep", QStringLiteral("23:00-07:00")), goal(QStringLiteral("22:30-07:30")), false},
      {"nothing measurable", habitWith("Vadezav Urer Ide", QStringLiteral("Keep the filter on")), goal(QStringLiteral("Keep it on")), false},
      {"stricter and looser at once", habitWith("Reading", QStringLiteral("20 min"), 20, 8000), goal(QStringLiteral("30 min"), 30, 6000), false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(isTighterGoal(row.habit, row.requested), row.tighter);
    // The request changes the habit in place, so it works on a copy and row.habit stays as the
    // value from before.
    UserHabit h = row.habit;
    const bool queued = requestGoalChange(h, row.requested, testNow());
    EXPECT_EQ(queued, !row.tighter);
    if (row.tighter) {
      EXPECT_EQ(h.configValue, row.requested.configValue);
      EXPECT_TRUE(h.pendingEdits.empty());
    } else {
      EXPECT_EQ(h.configValue, row.habit.configValue);
      ASSERT_EQ(h.pendingEdits.size(), 1u);
      // These habits are given no delay of their own, so the 60 second minimum applies.
      EXPECT_EQ(h.pendingEdits[0].landsAt, testNow().addingTimeInterval(60));
    }
  }
}

// Methods are compared by kind, not by name or position. Taking a kind away lands at once, while
// any new kind makes the whole change wait.
TEST(PendingEdits, VerificationChanges) {
  platform::Clock::setFixed(testNow());
  UserHabit h = makeHabit(QStringLiteral("Exercise"));
  h.verificationMethods = {method(VerificationType::video, QStringLiteral("Video")),
                           method(VerificationType::location, QStringLiteral("Place"))};
  h.verificationMethod = h.verificationMethods[0];
  struct Row {
    const char *name;
    std::vector<VerificationMethod> requested;
    bool queued;
    size_t methodsAfter;
  };
  // The swap drops location and adds stepCount. It is not split into a part that lands and a part
  // that waits, so both old methods are still there afterwards. An empty list is ignored rather
  // than read as dropping every kind.
  const std::vector<Row> rows{
      {"dropping a kind lands at once", {method(VerificationType::video)}, false, 1},
      {"adding a kind waits", {method(VerificationType::video), method(VerificationType::location), method(VerificationType::stepCount)}, true, 2},
      {"swapping a kind waits", {method(VerificationType::video), method(VerificationType::stepCount)}, true, 2},
      {"same kinds under other names change nothing", {method(VerificationType::location, QStringLiteral("P")), method(VerificationType::video, QStringLiteral("V"))}, false, 2},
      {"an empty list changes nothing", {}, false, 2},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh copy for each row keeps an edit queued by one row from reaching the next.
    UserHabit copy = h;
    EXPECT_EQ(requestVerificationMethodsChange(copy, row.requested, testNow()), row.queued);
    EXPECT_EQ(copy.verificationMethods.size(), row.methodsAfter);
    EXPECT_EQ(copy.pendingEdits.size(), row.queued ? 1u : 0u);
    if (row.queued) {
      EXPECT_EQ(copy.pendingEdits[0].fromLabel, QStringLiteral("Video \u00B7 Place"));
    }
  }
}

TEST(PendingEdits, WaitingChangesLandAfterTheDelay) {
  platform::Clock::setFixed(testNow());
  UserHabit h = habitWith("Reading", QStringLiteral("30 min"), 30);
  h.editDelay = EditDelay{3600, std::nullopt, std::nullopt};
  ASSERT_TRUE(requestGoalChange(h, goal(QStringLiteral("20 min"), 20), testNow()));
  const platform::Date lands = testNow().addingTimeInterval(3600);
  // The waiting goal can be read in two ways, and neither lands it: requestedGoal gives the goal
  // asked for, and applyingPendingEdits gives a changed habit while h itself stays at 30 minutes.
  EXPECT_EQ(requestedGoal(h).configValue, QStringLiteral("20 min"));
  EXPECT_EQ(applyingPendingEdits(h).meditationMinutes, 20);
  EXPECT_EQ(h.meditationMinutes, 30);

  // Asking again later does not restart the delay.
  ASSERT_TRUE(requestGoalChange(h, goal(QStringLiteral("20 min"), 20), testNow().addingTimeInterval(600)));
  // A restarted delay would land at 600 + 3600 = 4200 seconds; the edit keeps its first time,
  // 3600.
  EXPECT_EQ(h.pendingEdits[0].landsAt, lands);

  // The landing time itself counts as due: one second earlier nothing moves, and at that exact
  // moment the text and the minutes change together.
  EXPECT_FALSE(landDueChanges(h, lands.addingTimeInterval(-1)));
  EXPECT_TRUE(landDueChanges(h, lands));
  EXPECT_EQ(h.configValue, QStringLiteral("20 min"));
  EXPECT_EQ(h.meditationMinutes, 20);
  EXPECT_TRUE(h.pendingEdits.empty());
}

TEST(PendingEdits, AskingForThePresentGoalCancelsTheWaitingOne) {
  platform::Clock::setFixed(testNow());
  UserHabit h = habitWith("Reading", QStringLiteral("30 min"), 30);
  ASSERT_TRUE(requestGoalChange(h, goal(QStringLiteral("20 min"), 20), testNow()));
  // False here means nothing is waiting any more. Without the removal, the 20 minute goal would
  // still land later, against the last request.
  EXPECT_FALSE(requestGoalChange(h, goal(QStringLiteral("30 min"), 30), testNow()));
  EXPECT_TRUE(h.pendingEdits.empty());
}

TEST(PendingEdits, StepLabelsWhenTheGoalTextsAreEqual) {
  UserHabit h = habitWith("Walk", QStringLiteral("steps"), std::nullopt, 10000);
  ASSERT_TRUE(requestGoalChange(h, goal(QStringLiteral("steps"), std::nullopt, 8000), testNow()));
  // With equal texts the labels would both read "steps", so they are made from the step counts
  // instead, shortened to thousands.
  EXPECT_EQ(h.pendingEdits[0].fromLabel, QStringLiteral("10k steps"));
  EXPECT_EQ(h.pendingEdits[0].toLabel, QStringLiteral("8k steps"));
}

TEST(PendingEdits, EffectiveDelayAndAShorterDelayTakingOver) {
  struct Row {
    const char *name;
    std::optional<EditDelay> stored;
    EditDelay effective;
  };
  const platform::Date change = testNow().addingTimeInterval(100);
  // The current and the pending delay are both raised to at least 60 seconds. A pending delay is
  // kept while it is shorter than the current one, as 90 is against 120; at 120 or 150 it is
  // dropped along with its date.
  const std::vector<Row> rows{
      {"none stored", std::nullopt, EditDelay{60, std::nullopt, std::nullopt}},
      {"under a minute", EditDelay{30, std::nullopt, std::nullopt}, EditDelay{60, std::nullopt, std::nullopt}},
      {"a shorter pending value stays", EditDelay{120, 90, change}, EditDelay{120, 90, change}},
      {"an equal pending value is dropped", EditDelay{120, 120, change}, EditDelay{120, std::nullopt, std::nullopt}},
      {"a longer pending value is dropped", EditDelay{120, 150, change}, EditDelay{120, std::nullopt, std::nullopt}},
      {"a tiny pending value becomes a minute", EditDelay{120, 30, change}, EditDelay{120, 60, change}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    UserHabit h = makeHabit(QStringLiteral("Reading"));
    h.editDelay = row.stored;
    EXPECT_EQ(effectiveEditDelay(h), row.effective);
  }

  // A shorter delay that becomes due pulls a waiting change in.
  UserHabit h = habitWith("Reading", QStringLiteral("30 min"), 30);
  h.editDelay = EditDelay{86400, 300, testNow()};
  ASSERT_TRUE(requestGoalChange(h, goal(QStringLiteral("20 min"), 20), testNow()));
  // The shorter delay is already due, but requesting a change doesn't switch to it: the edit gets
  // the full day until landDueChanges runs.
  EXPECT_EQ(h.pendingEdits[0].landsAt, testNow().addingTimeInterval(86400));
  // True although no goal landed, because the delay itself changed. The waiting edit moves from
  // 86400 to 300 seconds and stays queued.
  EXPECT_TRUE(landDueChanges(h, testNow()));
  // The extra parentheses keep the macro from splitting the braced value at its commas.
  EXPECT_EQ(h.editDelay, (EditDelay{300, std::nullopt, std::nullopt}));
  ASSERT_EQ(h.pendingEdits.size(), 1u);
  EXPECT_EQ(h.pendingEdits[0].landsAt, testNow().addingTimeInterval(300));
  EXPECT_EQ(h.configValue, QStringLiteral("30 min"));
}

TEST(PendingEdits, OlderMinutesOnlyEditsAndWaivers) {
  UserHabit h = habitWith("Reading", QStringLiteral("30 min"), 30);
  HabitPendingEdit old;
  old.field = Field::goal;
  old.requestedAt = testNow();
  old.landsAt = testNow().addingTimeInterval(3600);
  old.minutes = 0;
  h.pendingEdits = {old};
  // An edit with minutes but no goal text gets its text from the number, and the zero is still
  // reported as it was stored.
  EXPECT_EQ(requestedGoal(h), (HabitGoal{QStringLiteral("0 min"), 0, std::nullopt}));
  // Advancing makes the edit due now instead of in an hour, but leaves the landing to
  // landDueChanges. It returns false for a field with no waiting edit.
  EXPECT_TRUE(advancePendingEdit(h, Field::goal, testNow()));
  EXPECT_FALSE(advancePendingEdit(h, Field::verificationMethods, testNow()));
  EXPECT_TRUE(landDueChanges(h, testNow()));
  // Zero minutes are raised to one on landing, and the text is written from the raised value.
  EXPECT_EQ(h.meditationMinutes, 1);
  EXPECT_EQ(h.configValue, QStringLiteral("1 min"));
}

// The day count ignores case, outer blanks and a missing space, but needs a count above zero, the
// word for days and the week. The clock window is stricter: two valid times around one hyphen,
// with no blanks.
TEST(GoalReaders, DaysPerWeekAndClockWindows) {
  EXPECT_EQ(parseDaysPerWeek(QStringLiteral("3 days a week")), 3);
  EXPECT_EQ(parseDaysPerWeek(QStringLiteral("  5 Days A Week ")), 5);
  EXPECT_EQ(parseDaysPerWeek(QStringLiteral("3days/week")), 3);
  EXPECT_FALSE(parseDaysPerWeek(QStringLiteral("0 days a week")));
  EXPECT_FALSE(parseDaysPerWeek(QStringLiteral("3 times a week")));
  EXPECT_FALSE(parseDaysPerWeek(QStringLiteral("3 days")));
  EXPECT_EQ(splitClockWindow(QStringLiteral("22:30-07:00")), std::make_pair(QStringLiteral("22:30"), QStringLiteral("07:00")));
  EXPECT_FALSE(splitClockWindow(QStringLiteral("22:30 - 07:00")));
  EXPECT_FALSE(splitClockWindow(QStringLiteral("22:30-07:00-08:00")));
  EXPECT_FALSE(splitClockWindow(QStringLiteral("-22:30")));
  EXPECT_FALSE(splitClockWindow(QStringLiteral("25:00-07:00")));
  EXPECT_EQ(verificationMethodNamesText({}), QStringLiteral("None"));
}

}  // namespace
}  // namespace vantry::testing
