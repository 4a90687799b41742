// A habit's goal and verification page: its texts and readouts, the method
// cards, the recordings card, the goal picker and goal text, and a loosening
// change that waits in the banner until the landing loop lands it.
#include "Vantry/HabitController/HabitControllerTestSupport.h"

#include "Habits/Screens/HabitGoalReadouts.h"
#include "Habits/Screens/HabitGoalVerificationPage.h"
#include "Habits/HabitPendingEditRules.h"
#include "Habits/Screens/HabitRecordingsCard.h"
#include "Habits/Screens/VerificationMethodCards.h"
#include "Health/SleepGoalPageHelpers.h"

#include "platform/ui/Navigation.h"
#include "platform/ui/Testing.h"

#include "support/ReferenceImages.h"

namespace vantry::testing {
namespace {

// Builds a job whose verdict matches the given habit. It counts towards the habit's recorded time
// unless the caller passes another status or clears the verdict.
VerificationJob verifiedJob(const UserHabit &habit, platform::Date start, double seconds,
                            VerificationJob::Status status = VerificationJob::Status::verified) {
  VerificationJob job;
  job.recordedAt = start;
  job.endedAt = start.addingTimeInterval(seconds);
  job.status = status;
  // The verdict is optional and has to exist before the next line writes into it.
  job.verdict = VerificationJob::Verdict{};
  job.verdict->matchedHabitId = habit.id;
  return job;
}

TEST(GoalPageTexts, LengthsDaysAndMinutes) {
  using SleepGoalPageHelpers::durationText;
  // Minutes are rounded before they are split from the hours: 59.6 minutes becomes 60 and reads
  // "1h", not "60m". Zero and negative lengths read as a dash.
  const std::vector<std::pair<double, const char *>> lengths{
      {0, "\u2014"}, {-1, "\u2014"}, {0.75, "45m"}, {2, "2h"}, {1.5, "1h 30m"}, {59.6 / 60, "1h"}};
  for (const auto &[hours, text] : lengths) EXPECT_EQ(durationText(hours), text) << hours;

  const platform::Date now = testNow();
  // Titles go by calendar day and not by hours elapsed. One minute past midnight is still today,
  // and 23:59, two minutes earlier, is already yesterday.
  EXPECT_EQ(SleepGoalPageHelpers::dayTitle(at(2024, 3, 5, 0, 1), now), "Today");
  EXPECT_EQ(SleepGoalPageHelpers::dayTitle(at(2024, 3, 4, 23, 59), now), "Yesterday");
  EXPECT_EQ(SleepGoalPageHelpers::dayTitle(at(2024, 3, 3), now), "Sunday, Mar 3");

  // Tenths are cut, not rounded: 1199 s is 19.98 minutes and reads "19.9", so the readout can't
  // show 20 before 1200 s are really there. In the same way 754 s, 12.57 minutes, reads "12.5".
  // Negative time counts as none.
  const std::vector<std::pair<double, const char *>> minutes{{0, "0"}, {-5, "0"}, {754, "12.5"}, {720, "12"},
                                                             {1199, "19.9"}, {1200, "20"}};
  for (const auto &[seconds, text] : minutes) EXPECT_EQ(recordedMinutesText(seconds), text) << seconds;
  // The goal is given in minutes and the recorded time in seconds, so 1199 falls one second short
  // of 20 minutes. The last argument chooses between "today" and "that day".
  EXPECT_EQ(recordedMinutesLabel(1199, 20, true), "19.9 minutes recorded today");
  EXPECT_EQ(recordedMinutesLabel(1200, 20, false), "20 minutes recorded that day, goal reached");
  EXPECT_EQ(recordedMinutesLabel(0, 20, true), "0 minutes recorded today");
}

TEST(GoalPageTexts, Readouts) {
  UserHabit water = makeHabit(QStringLiteral("Drink Water"), VerificationType::water, QStringLiteral("lots"));
  // The flag tells a friend's page from one's own, which changes the wording when there is no
  // amount yet.
  EXPECT_EQ(goal_page::waterTodayAccessibilityLabel(water, false, std::nullopt), "Not read yet");
  EXPECT_EQ(goal_page::waterTodayAccessibilityLabel(water, true, std::nullopt), "Nothing published yet");
  water.todayWaterMilliliters = 1500;
  EXPECT_EQ(goal_page::waterTodayAccessibilityLabel(water, false, std::nullopt), "1.5 of 2 L today")
      << "an unreadable goal counts as 2000 ml";
  // The habit still holds 1500 ml of its own here, and the passed 500 is shown instead.
  EXPECT_EQ(goal_page::waterTodayAccessibilityLabel(water, true, 500), "0.5 of 2 L today")
      << "a friend's page reads the published figure";

  UserHabit protein = makeHabit(QStringLiteral("Protein"), VerificationType::protein, QStringLiteral("plenty"));
  EXPECT_EQ(goal_page::proteinTodayText(protein), "Not read yet");
  protein.todayProteinGrams = 80;
  // The goal text has no number in it, so the total falls back to 150 g.
  EXPECT_EQ(goal_page::proteinTodayText(protein), "80 of 150 g today");

  const platform::Date now = testNow();
  UserHabit walk = makeHabit(QStringLiteral("Walk Outside"), VerificationType::stepCount, QStringLiteral("3000 steps"));
  // The best window counts only on the day it was measured. The steps set here are the same in the
  // later checks; moving the day from the 4th to the 5th is what makes them appear.
  walk.bestStepWindowSteps = 12345;
  walk.bestStepWindowDay = at(2024, 3, 4, 12);
  EXPECT_EQ(goal_page::stepsTodayAccessibilityLabel(walk, now), "Counting your steps") << "yesterday's window";
  walk.bestStepWindowDay = at(2024, 3, 5, 9);
  walk.stepGoal = 0;
  EXPECT_EQ(goal_page::stepsTodayAccessibilityLabel(walk, now), "12,345 steps in your best 30 minutes today")
      << "a goal of 0 is never reached";
  // Goal and count are the same number, so this shows that reaching the goal needs no step beyond
  // it.
  walk.stepGoal = 12345;
  EXPECT_TRUE(goal_page::stepsTodayAccessibilityLabel(walk, now).endsWith(", goal reached")) << "equal counts";

  const HabitGoalDial days = HabitGoalDial::of(HabitGoalDial::Kind::daysPerWeek);
  EXPECT_EQ(goal_page::goalUnitText(days, 1), "day a week");
  EXPECT_EQ(goal_page::goalUnitText(days, 2), "days a week");
}

TEST(GoalPageTexts, VerificationExplanationAndPlaces) {
  using P = HabitGoalVerificationPage;
  EXPECT_EQ(P::verificationExplanation({}, {}), "We'll check in daily to confirm your progress");
  EXPECT_EQ(P::verificationExplanation({method(VerificationType::video)}, {}),
            "We'll check in daily to confirm your progress");
  // The food wording needs both the manual method and the name Diet; the same method on a habit
  // named Journal gets the general sentence.
  EXPECT_TRUE(P::verificationExplanation({method(VerificationType::manual)}, QStringLiteral("Diet")).startsWith("Log what you ate"));
  EXPECT_EQ(P::verificationExplanation({method(VerificationType::manual)}, QStringLiteral("Journal")),
            "We'll check in daily to confirm your progress");
  // The wording for several methods depends on how many entries there are, not on how many
  // different types: two water entries are enough.
  EXPECT_EQ(P::verificationExplanation({method(VerificationType::water), method(VerificationType::water)}, {}),
            "Turn on every method you want. Completing any one counts for the day.");

  UserHabit gym = makeHabit(QStringLiteral("Gym"), VerificationType::location);
  EXPECT_EQ(placesSummaryText(gym), "");
  gym.locations.resize(3);
  // A name made of spaces counts as missing, so the first place is called "Saved place", and the
  // other two of the three are summed up as "+2 more".
  gym.locations[0].locationName = QStringLiteral("  ");
  EXPECT_EQ(placesSummaryText(gym), "Saved place +2 more");
  gym.locations.resize(1);
  // The name is trimmed for display, line break included.
  gym.locations[0].locationName = QStringLiteral(" Gym West \n");
  EXPECT_EQ(placesSummaryText(gym), "Gym West");
}

TEST(GoalPageTexts, MethodToggles) {
  const platform::Date now = testNow();
  UserHabit habit = makeHabit(QStringLiteral("Run"), VerificationType::video);
  const VerificationMethod video = habit.verificationMethod;
  // The habit has one method, so turning it off would leave no way to verify the day.
  EXPECT_FALSE(toggleVerificationMethod(habit, video, true, false, now).changed) << "the last method stays on";

  const VerificationMethod place = method(VerificationType::location);
  // The habit has no place yet. The result asks for the places page to be opened and holds no
  // changed habit.
  MethodToggle t = toggleVerificationMethod(habit, place, false, false, now);
  EXPECT_TRUE(t.openPlaces);
  EXPECT_FALSE(t.changed) << "a place is chosen first";
  // One entry in the list is enough to let the method be added, even though it has been given no
  // name.
  habit.locations.resize(1);
  t = toggleVerificationMethod(habit, place, false, false, now);
  ASSERT_TRUE(t.changed);
  // The changed habit still verifies by video alone; the new method is found in the waiting edits.
  EXPECT_EQ(verificationMethodTypes(*t.changed), std::set{VerificationType::video}) << "adding waits";
  EXPECT_TRUE(pendingEdit(*t.changed, HabitPendingEdit::Field::verificationMethods));

  // This habit has no step goal yet, so adding step counting fills in 3000. The goal is set
  // directly on the habit and doesn't wait with the method.
  t = toggleVerificationMethod(habit, method(VerificationType::stepCount), false, false, now);
  ASSERT_TRUE(t.changed);
  EXPECT_EQ(t.changed->stepGoal, 3000) << "set at once while the method waits";
  // A step goal the habit already has is kept when the method is added.
  habit.stepGoal = 7000;
  EXPECT_EQ(toggleVerificationMethod(habit, method(VerificationType::stepCount), false, false, now).changed->stepGoal, 7000);

  // Two entries share the location type under different names, so removing by name would leave one
  // of them behind.
  habit.verificationMethods = {video, place, method(VerificationType::location, QStringLiteral("Other place"))};
  t = toggleVerificationMethod(habit, place, true, true, now);
  ASSERT_TRUE(t.changed);
  EXPECT_EQ(verificationMethodTypes(*t.changed), std::set{VerificationType::video}) << "every method of the type, at once";
  // Removing a way to verify makes the habit stricter, so it takes effect without leaving a
  // waiting edit.
  EXPECT_TRUE(t.changed->pendingEdits.empty());
}

TEST(GoalPageTexts, RecordingJobsOfTheHabitAndDay) {
  UserHabit habit = makeHabit(QStringLiteral("Reading"));
  UserHabit other = makeHabit(QStringLiteral("Writing"));
  const platform::Date day = at(2024, 3, 5);
  // Runs from 23:50 to 00:10. The whole 1200 s belong to the 4th, and none of it is split off to
  // the 5th.
  VerificationJob lateStart = verifiedJob(habit, at(2024, 3, 4, 23, 50), 1200);
  // These two jobs add up to 600 + 599 = 1199 s, the total expected for the day further down.
  VerificationJob a = verifiedJob(habit, at(2024, 3, 5, 8), 600);
  VerificationJob b = verifiedJob(habit, at(2024, 3, 5, 8), 599);  // same start: keeps its place after a
  // A matched job with this status is listed but not counted, so the list and the total differ on
  // purpose.
  VerificationJob pending = verifiedJob(habit, at(2024, 3, 5, 9), 600, VerificationJob::Status::pending);
  // Created as verified and then stripped of its verdict, which leaves nothing that ties it to a
  // habit.
  VerificationJob waiting = verifiedJob(habit, at(2024, 3, 5, 9, 30), 600);
  waiting.verdict.reset();
  VerificationJob elsewhere = verifiedJob(other, at(2024, 3, 5, 7), 600);
  const std::vector<VerificationJob> jobs{lateStart, a, b, pending, waiting, elsewhere};

  // The newest start comes first: 9:00 before the two at 8:00, and those two keep the order they
  // had in the input.
  const std::vector<VerificationJob> listed = habitRecordingJobs(jobs, habit.id, day);
  ASSERT_EQ(listed.size(), 3u) << "no verdict, or another habit's: not listed; a pending matched job is";
  EXPECT_EQ(listed[0].id, pending.id);
  EXPECT_EQ(listed[1].id, a.id);
  EXPECT_EQ(listed[2].id, b.id);
  EXPECT_EQ(habitRecordingJobs(jobs, habit.id, at(2024, 3, 4)).size(), 1u) << "filed by the day it started";

  EXPECT_EQ(recordedSecondsOnDay(habit.id, jobs, day), 1199) << "pending, unmatched and other habits do not count";
  EXPECT_EQ(recordedSecondsOnDay(habit.id, jobs, at(2024, 3, 4)), 1200);
  // Without a habit id there is nothing to match, and the sum is zero.
  EXPECT_EQ(recordedSecondsOnDay(std::nullopt, jobs, day), 0);
}

// The pager builds the neighbouring days too: the element of the day in view.
ui::testing::Element onScreen(const ui::testing::Harness &h, const QString &label) {
  // The limits are the width of the harness window, 430. A page to the left or right of the one in
  // view falls outside them even though it carries the same label.
  const auto all = h.findAll([&label](const ui::testing::Element &e) {
    return e.label() == label && e.frame().left() >= 0 && e.frame().right() <= 430;
  });
  // When nothing matches, an empty element is returned, which reads as false, so the caller's
  // check fails instead of reading past the end of an empty list.
  return all.empty() ? ui::testing::Element() : all.front();
}

class GoalPage : public ControllerTest {
 protected:
  // With an id alone the page shows the stored habit. Passing a habit as well makes it a friend's
  // page, which can also be given published recordings and a published water amount.
  static ui::View page(const std::optional<QUuid> &id, std::optional<UserHabit> provided = std::nullopt,
                       std::vector<DayRecording> published = {}, std::optional<qint64> water = std::nullopt) {
    // The optional is asked for its value after it has been moved from. That works because a
    // moved-from optional still holds an object, and initializers in braces run from left to
    // right.
    return ui::NavigationStack(
        HabitGoalVerificationPage{{}, id, std::move(provided), provided.has_value(), std::move(published), water});
  }
};

// Both ends are included: 26 days from February 4 to 29, 2024 being a leap year, and 5 in March
// make 31.
TEST(GoalPageTexts, PagerOffersThirtyOneDaysEndingToday) {
  const std::vector<platform::Date> days = HabitGoalVerificationPage::pagerDays(testNow());
  ASSERT_EQ(days.size(), 31u);
  EXPECT_EQ(days.front(), at(2024, 2, 4));
  EXPECT_EQ(days.back(), at(2024, 3, 5));
}

TEST_F(GoalPage, FixedMinutesAndSupplementsShowNoEditors) {
  UserHabit teeth = makeHabit(QStringLiteral("Brush Teeth"), VerificationType::video, QStringLiteral("2 min"));
  UserHabit pills = makeHabit(QStringLiteral("Supplements"), VerificationType::manual, QStringLiteral("Vitamin D"));
  setHabits({teeth, pills});
  {
    // This harness lives in a block of its own, so the first page is gone before the second one is
    // built.
    ui::testing::Harness h(page(teeth.id), QSizeF(430, 932));
    h.advance(0.5);
    EXPECT_FALSE(h.find(QStringLiteral("habit-goal-dial"))) << "fixed minutes are a display only";
    // The goal is still shown as text, so the missing dial above isn't just an empty page.
    EXPECT_TRUE(onScreen(h, QStringLiteral("2 minutes")));
    EXPECT_FALSE(h.find(QStringLiteral("habit-minutes-today"))) << "fixed minutes never count recordings here";
  }
  ui::testing::Harness h(page(pills.id), QSizeF(430, 932));
  h.advance(0.5);
  // Supplements have neither the day header nor a verification section, so the page leaves out
  // more than the editors.
  EXPECT_FALSE(h.find(QStringLiteral("habit-day-header")));
  EXPECT_FALSE(h.findText(QStringLiteral("Verification")));
}

// Water is read from what the account's other devices report: the card and the
// explanation say so in one wording, whatever name the habit row stores.
TEST_F(GoalPage, WaterSaysOnceWhereItsAmountComesFrom) {
  UserHabit water = makeHabit(QStringLiteral("Drink Water"), VerificationType::water, QStringLiteral("2 L"));
  // The stored name differs from the wording the card should show. A card that printed the stored
  // name would fail the checks below.
  water.verificationMethod = method(VerificationType::water, QStringLiteral("Read from Health"));
  // The habit keeps its method both singly and in a list, and the list has to be given the renamed
  // method too or the two would disagree.
  water.verificationMethods = {water.verificationMethod};
  setHabits({water});
  ui::testing::Harness h(page(water.id), QSizeF(430, 932));
  h.advance(0.5);
  EXPECT_TRUE(onScreen(h, QStringLiteral("Read from your other devices")));
  EXPECT_TRUE(h.findText(QStringLiteral("Today's total is the water your other devices report to your account. The "
                                        "day completes itself when you reach the goal."))
                  .exists());
  EXPECT_FALSE(h.findText(QStringLiteral("Read from Health")).exists());
  EXPECT_EQ(stored(water).verificationMethod.name, QStringLiteral("Read from Health")) << "the row keeps its name";
}

TEST_F(GoalPage, UnknownHabitIsNotFound) {
  // A freshly made id belongs to no stored habit.
  ui::testing::Harness h(page(QUuid::createUuid()), QSizeF(430, 400));
  h.advance(0.2);
  EXPECT_TRUE(h.findText(QStringLiteral("Habit not found")));
  EXPECT_FALSE(h.find(QStringLiteral("habit-day-header")));
}

// Follows one habit through the whole path: tighter picks land at once, looser ones replace each
// other as a single waiting goal, the banner announces it, and the landing loop finally puts it in
// force.
TEST_F(GoalPage, DialPicksCommitOnlyWhatIsPickedAndLooserWaitsInTheBanner) {
  UserHabit water = makeHabit(QStringLiteral("Drink Water"), VerificationType::water, QStringLiteral("2 L"));
  water.color = QStringLiteral("#2F6E8F");
  water.icon = QStringLiteral("drop.fill");
  // Today's amount feeds the readout "1.25 of 2 L today" and stays apart from the goal, which the
  // picks below change.
  water.todayWaterMilliliters = 1250;
  setHabits({water});
  ui::testing::Harness h(page(water.id), QSizeF(430, 932));
  h.advance(0.5);
  ASSERT_TRUE(h.find(QStringLiteral("habit-goal-dial")));
  EXPECT_EQ(h.find(QStringLiteral("habit-goal-dial")).label(), "2 liters");
  EXPECT_EQ(h.find(QStringLiteral("habit-water-today")).label(), "1.25 of 2 L today");
  EXPECT_EQ(h.find(QStringLiteral("habit-day-header")).label(), "Today");
  EXPECT_TRUE(matchesReference(h, "goal-page-dial"));

  h.tap(h.find(QStringLiteral("habit-goal-dial")));
  h.advance(0.6);
  // The element is kept because its frame is the target of the wheel events below and the measure
  // for whether the picked row is in view.
  const ui::testing::Element picker = h.find(QStringLiteral("habit-goal-picker"));
  ASSERT_TRUE(picker);
  EXPECT_TRUE(matchesReference(h, "goal-picker-open")) << "the focused picker draws no ring of its own";
  // The arrow keys and the wheel move through the values, each committed in
  // turn as a click commits it; more water lands at once.
  h.key(Qt::Key_Down);
  h.advance(0.3);
  EXPECT_EQ(stored(water).configValue, "2.25 L");
  // The picker stands at 2.25 L after the arrow key, so this click moves one row further.
  h.tap(h.findText(QStringLiteral("2.5 liters")));
  h.advance(0.3);
  EXPECT_EQ(stored(water).configValue, "2.5 L");
  // One notch is 40 units, so 20 is half of it and is held back. The next 20 completes the notch
  // and moves the goal by one value, 2.5 to 2.75 L.
  h.scroll(picker.frame().center(), QPointF(0, -20), false);
  h.advance(0.3);
  EXPECT_EQ(stored(water).configValue, "2.5 L") << "half a notch of a touchpad moves nothing yet";
  h.scroll(picker.frame().center(), QPointF(0, -20), true);
  h.advance(0.3);
  EXPECT_EQ(stored(water).configValue, "2.75 L");
  // 360 / 40 = 9 values of 0.25 L: 2.75 + 2.25 = 5 L.
  h.scroll(picker.frame().center(), QPointF(0, -360), true);
  h.advance(0.5);
  EXPECT_EQ(stored(water).configValue, "5 L") << "nine notches, nine values";
  EXPECT_TRUE(h.findText(QStringLiteral("5 liters")).frame().intersects(picker.frame())) << "the picked row stays in view";

  // Back to less water: the looser goals wait, the last one picked standing.
  h.scroll(picker.frame().center(), QPointF(0, 520), true);
  h.advance(0.3);
  // The 520 units just scrolled are 13 values, which takes 5 L down to 1.75 L. This key goes one
  // further, to 1.5 L, the goal expected to be waiting.
  h.key(Qt::Key_Up);
  h.advance(0.3);
  // None of the looser picks has touched the goal in force.
  EXPECT_EQ(stored(water).configValue, "5 L");
  // This is a copy, so its landing time can still be used after the edit has been removed from the
  // habit.
  const std::optional<HabitPendingEdit> waiting = pendingEdit(stored(water), HabitPendingEdit::Field::goal);
  ASSERT_TRUE(waiting);
  EXPECT_EQ(waiting->goal->configValue, "1.5 L");

  // Closes the picker first; the banner is looked for on the page beneath it.
  h.key(Qt::Key_Escape);
  h.advance(0.6);
  ASSERT_TRUE(h.find(QStringLiteral("edit-delay-pending")));
  EXPECT_EQ(h.find(QStringLiteral("edit-delay-pending-toggle")).label(), "Change waiting");
  EXPECT_EQ(h.find(QStringLiteral("habit-goal-dial")).label(), "1.5 liters") << "the waiting goal is shown as the goal";

  // The landing loops land the change within 2 s of its time, with no other trigger.
  const double wait = waiting->landsAt.timeIntervalSince(platform::Clock::now());
  // Stops one second before the landing time, to show that the change doesn't come early.
  h.advance(wait - 1);
  EXPECT_EQ(stored(water).configValue, "5 L");
  // Covers the last second, then the 2 s within which the loop has to act and a small margin.
  h.advance(1 + 2.05);
  EXPECT_EQ(stored(water).configValue, "1.5 L");
  EXPECT_TRUE(stored(water).pendingEdits.empty());
  // The edit is already gone from the habit; this gives the banner time to leave the screen.
  h.advance(0.6);
  EXPECT_FALSE(h.find(QStringLiteral("edit-delay-pending")));
}

TEST_F(GoalPage, GoalTextCommitsANewTextOnce) {
  UserHabit own = makeHabit(QStringLiteral("Own habit"), VerificationType::manual, QStringLiteral("Read a chapter"));
  own.color = QStringLiteral("#8B6F4E");
  setHabits({own});
  ui::testing::Harness h(page(own.id), QSizeF(430, 932));
  h.advance(0.5);
  EXPECT_TRUE(matchesReference(h, "goal-page-text"));

  // Opens the goal by tapping its text, clears it and enters the new one. The text is looked up
  // through requestedGoal because the page shows a waiting goal in place of the one in force, so
  // searching for the stored text would miss it after the first change.
  auto edit = [&](const QString &typed) {
    h.tap(onScreen(h, requestedGoal(stored(own)).configValue));
    h.advance(0.3);
    const ui::testing::Element field = h.find(QStringLiteral("habit-goal-text-field"));
    EXPECT_TRUE(field);
    // 40 is more than the longest goal in this test, the 17 characters of "Read two chapters", so
    // the field is empty before the new text goes in.
    for (int i = 0; i < 40; ++i) h.key(Qt::Key_Backspace);
    h.commitInputMethod(typed);  // as a paste: line breaks included
    h.advance(0.3);
  };
  // The count is compared after the blank edit, to show that it adds no waiting change either.
  const int before = int(stored(own).pendingEdits.size());
  edit(QStringLiteral("   "));
  h.key(Qt::Key_Return);
  h.advance(0.3);
  EXPECT_FALSE(h.find(QStringLiteral("habit-goal-text-field"))) << "Return ends the edit";
  EXPECT_EQ(stored(own).configValue, "Read a chapter") << "only spaces keep the old goal";
  EXPECT_EQ(int(stored(own).pendingEdits.size()), before);

  // The pasted line break does two things: it becomes a space in the goal, and it ends the edit
  // without a Return key.
  edit(QStringLiteral("Read two\nchapters"));
  EXPECT_FALSE(h.find(QStringLiteral("habit-goal-text-field"))) << "a line break ends the edit";
  const std::optional<HabitPendingEdit> waiting = pendingEdit(stored(own), HabitPendingEdit::Field::goal);
  ASSERT_TRUE(waiting) << "another text waits out the delay";
  EXPECT_EQ(waiting->goal->configValue, "Read two chapters");
  EXPECT_TRUE(onScreen(h, QStringLiteral("Read two chapters")));

  // The whole list is kept, so requesting the same text again may neither add an edit nor alter
  // the waiting one.
  const std::vector<HabitPendingEdit> edits = stored(own).pendingEdits;
  edit(QStringLiteral("Read two chapters"));
  // This text has no line break to end the edit, so Return is needed.
  h.key(Qt::Key_Return);
  h.advance(0.3);
  EXPECT_EQ(stored(own).pendingEdits, edits) << "the waiting text again changes nothing";
}

// A goal longer than the backend keeps says so in the field, and leaving the
// field requests nothing: it would wait out the delay, show as landed and be
// refused. At the bound it is requested.
TEST_F(GoalPage, AGoalPastTheBackendsBoundSaysSoAndIsNotRequested) {
  // The goal text is 14 characters long, which is the length expected further down whenever a new
  // text is refused.
  UserHabit own = makeHabit(QStringLiteral("Diet"), VerificationType::manual, QStringLiteral("Log every meal"));
  setHabits({own});
  ui::testing::Harness h(page(own.id), QSizeF(430, 932));
  h.advance(0.5);
  struct Row {
    const char *name;
    qsizetype length;
    std::optional<QString> line;
    bool requested;
  };
  // The refused lengths come first and the accepted one last. The rows share one page and one
  // habit, so an accepted text would become the goal that the next row starts from.
  const std::vector<Row> rows{
      {"a million", 1'000'000,
       QStringLiteral("A goal keeps at most 10,000 characters; this one has 1,000,000, so it is not saved."), false},
      {"one past the bound", 10'001,
       QStringLiteral("A goal keeps at most 10,000 characters; this one has 10,001, so it is not saved."), false},
      {"at the bound", 10'000, QStringLiteral("10,000 of 10,000 characters"), true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // The 14 characters of the starting goal fit within the 20 taken here, and both refused rows
    // leave that goal in place, so the label matches in full each time.
    h.tap(onScreen(h, requestedGoal(stored(own)).configValue.left(20)));
    h.advance(0.3);
    ASSERT_TRUE(h.find(QStringLiteral("habit-goal-text-field")));
    // Selecting everything lets the new text replace the old one. Added to it instead, the text
    // would be 14 characters too long and the row at the bound would be refused.
    h.key(Qt::Key_A, Qt::ControlModifier);
    h.commitInputMethod(QStringLiteral("m").repeated(row.length));
    h.update();
    // The message has to appear while the field is still being edited, before Return is pressed.
    EXPECT_TRUE(h.findText(*row.line).exists());
    if (row.length == 10'001) EXPECT_TRUE(matchesReference(h, "goal-page-text-past-the-bound"));
    h.key(Qt::Key_Return);
    h.advance(0.3);
    const std::optional<HabitPendingEdit> waiting = pendingEdit(stored(own), HabitPendingEdit::Field::goal);
    EXPECT_EQ(waiting.has_value(), row.requested);
    // A refused text leaves the requested goal at the original 14 characters; the accepted one is
    // kept at its full 10,000, not shortened.
    EXPECT_EQ(requestedGoal(stored(own)).configValue.size(), row.requested ? row.length : qsizetype(14));
  }
}

TEST_F(GoalPage, MethodCardsGoThroughTheDelayRule) {
  UserHabit own = makeHabit(QStringLiteral("Own habit"), VerificationType::video, QStringLiteral("Read a chapter"));
  setHabits({own});
  ui::testing::Harness h(page(own.id), QSizeF(430, 932));
  h.advance(0.5);
  // Finds a method card by its type in the same way onScreen does by label, since the neighbouring
  // days in the pager hold cards with the same identifiers.
  auto card = [&h](const char *type) {
    const auto all = h.findAll([type](const ui::testing::Element &e) {
      return e.identifier() == QStringLiteral("habit-method-") + QString::fromLatin1(type) && e.frame().left() >= 0 &&
             e.frame().right() <= 430;
    });
    return all.empty() ? ui::testing::Element() : all.front();
  };
  ASSERT_TRUE(card("video"));
  // Video is the habit's one method, so this tap would turn off the last way to verify.
  h.tap(card("video"));
  h.advance(0.3);
  EXPECT_EQ(stored(own).verificationMethods.size(), 1u) << "the last method stays on";

  h.tap(card("stepCount"));
  h.advance(0.3);
  EXPECT_TRUE(pendingEdit(stored(own), HabitPendingEdit::Field::verificationMethods)) << "adding a way waits";
  // The step goal is in force right away, while the method it belongs to still waits.
  EXPECT_EQ(stored(own).stepGoal, 3000);
  // The habit doesn't accept steps as proof until the waiting edit has landed.
  EXPECT_FALSE(stored(own).usesVerificationType(VerificationType::stepCount));

  // Adding a place needs a saved one first, so the tap leads to another page and the longer pause
  // lets it open.
  h.tap(card("location"));
  h.advance(0.6);
  EXPECT_TRUE(h.findText(QStringLiteral("No places yet"))) << "no place yet: the places page opens instead";
}

TEST_F(GoalPage, FriendsHabitIsReadOnly) {
  UserHabit reading = makeHabit(QStringLiteral("Reading"), VerificationType::video, QStringLiteral("20 min"));
  reading.color = QStringLiteral("#8B6F4E");
  reading.meditationMinutes = 20;
  reading.verificationMethods.push_back(method(VerificationType::location, QStringLiteral("At a place"), QStringLiteral("mappin")));
  DayRecording r1{QStringLiteral("r1"), lowerId(reading), QStringLiteral("Reading"), at(2024, 3, 5, 7), at(2024, 3, 5, 7, 25)};
  // Ends at 20:00 but starts at 21:00. The card shows a dash for it, not a negative length.
  DayRecording r2{QStringLiteral("r2"), lowerId(reading), QStringLiteral("Reading"), at(2024, 3, 4, 21), at(2024, 3, 4, 20)};
  // The habit is handed to the page without an id and isn't put in the controller, as a friend's
  // habit wouldn't be.
  ui::testing::Harness h(page(std::nullopt, reading, {r1, r2}), QSizeF(430, 932));
  h.advance(0.5);
  EXPECT_FALSE(h.find(QStringLiteral("habit-goal-dial"))) << "the goal is a display only";
  EXPECT_FALSE(h.find(QStringLiteral("habit-minutes-today")));
  EXPECT_FALSE(h.find(QStringLiteral("edit-delay-pending")));
  EXPECT_TRUE(h.findText(QStringLiteral("\u2014"))) << "an end before the start";
  EXPECT_TRUE(h.findText(QStringLiteral("25m")));
  EXPECT_TRUE(matchesReference(h, "goal-page-read-only"));
  // The controller's whole list is compared before and after the tap, so a change to another habit
  // would show as well.
  const auto before = controller().habits.get();
  ASSERT_TRUE(h.find(QStringLiteral("habit-method-video")));
  h.tap(h.find(QStringLiteral("habit-method-video")));
  h.advance(0.3);
  EXPECT_EQ(controller().habits.get(), before) << "cards ignore taps, though a second type would allow turning off";
}

TEST_F(GoalPage, MinutesReadoutFollowsTheQueue) {
  UserHabit reading = makeHabit(QStringLiteral("Own reading"), VerificationType::video, QStringLiteral("20 min"));
  // The test gives the 20 minutes as goal text alone and sets no number of minutes.
  setHabits({reading});
  ui::testing::Harness h(page(reading.id), QSizeF(430, 932));
  h.advance(0.5);
  ASSERT_TRUE(h.find(QStringLiteral("habit-minutes-today")));
  EXPECT_EQ(h.find(QStringLiteral("habit-minutes-today")).label(), "0 minutes recorded today");
  // The page is already open when the jobs arrive, so the new label shows that it follows the
  // queue. Setting the list replaces the earlier jobs: the 1200 s further down stand alone and
  // aren't added to these 1199.
  VerificationJobQueue::shared().jobs.set({verifiedJob(reading, at(2024, 3, 5, 8), 1199)});
  h.advance(0.5);
  EXPECT_EQ(h.find(QStringLiteral("habit-minutes-today")).label(), "19.9 minutes recorded today");
  // One second more than before is the difference between "19.9" and the goal being reached.
  VerificationJobQueue::shared().jobs.set({verifiedJob(reading, at(2024, 3, 5, 8), 1200)});
  h.advance(0.5);
  EXPECT_EQ(h.find(QStringLiteral("habit-minutes-today")).label(), "20 minutes recorded today, goal reached");
  EXPECT_TRUE(h.findText(QStringLiteral("Recordings")));

  UserHabit zero = makeHabit(QStringLiteral("Zero"), VerificationType::video, QStringLiteral("20 min"));
  // The stored 0 wins over the "20 min" in the text, so there is no goal to read against.
  zero.meditationMinutes = 0;
  EXPECT_FALSE(HabitGoalVerificationPage::minutesReadoutGoal(zero, controller())) << "0 minutes is no goal";
  EXPECT_FALSE(HabitGoalVerificationPage::minutesReadoutGoal(makeHabit(QStringLiteral("Brush Teeth")), controller()))
      << "fixed daily minutes";
}

}  // namespace
}  // namespace vantry::testing
