/*
 * Checks which lessons a habit calls for and how the tutorial controller runs steps, records
 * progress and follows the anchors it spotlights. The run tests start a list of steps or ask for a
 * habit's lessons, advance the clock across a delay, then read the step ids, the index and the
 * finished lessons. Lessons count as finished as soon as they are asked for, while their steps
 * come later, so the order of adding, skipping and waiting decides what is shown.
 */
#include "TutorialTestSupport.h"

#include "Planning/TutorialLesson.h"

#include "platform/core/Paths.h"

#include <QDir>

#include <gtest/gtest.h>

namespace vantry::testing {
namespace {

using LessonsTest = TutorialTest;
using ControllerRunTest = TutorialTest;
using Type = VerificationType;

// The first type becomes the single method and the full list replaces whatever makeHabit put into
// verificationMethods. The types must not be empty, because front() needs an element.
UserHabit habitWith(const QString &name, std::vector<Type> types, const QString &config = QStringLiteral("10 min")) {
  UserHabit h = makeHabit(name, types.front(), config);
  h.verificationMethods.clear();
  for (Type t : types) h.verificationMethods.push_back(method(t));
  return h;
}

std::vector<QString> lessonIds(const UserHabit &habit) {
  std::vector<QString> ids;
  for (const TutorialLesson &l : TutorialLesson::lessons(habit)) ids.push_back(l.id);
  return ids;
}

std::vector<QString> idsOf(const std::vector<TutorialStep> &steps) {
  std::vector<QString> ids;
  for (const TutorialStep &s : steps) ids.push_back(s.id);
  return ids;
}

// Joins the step ids of the named lessons in the order asked for. A name that is not in
// TutorialLesson::all() adds nothing and raises no error.
std::vector<QString> lessonStepIds(std::initializer_list<const char *> lessons) {
  std::vector<QString> ids;
  for (const char *name : lessons) {
    for (const TutorialLesson &l : TutorialLesson::all()) {
      if (l.id == QLatin1String(name)) {
        for (const TutorialStep &s : l.steps) ids.push_back(s.id);
      }
    }
  }
  return ids;
}

// Takes the first list by value, so calls can be nested and the caller's list stays as it was.
std::vector<QString> concat(std::vector<QString> a, const std::vector<QString> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(LessonsTest, EachHabitGetsItsKindLessonThenTheMethodsItDoesNotTeach) {
  struct Case {
    const char *name;
    UserHabit habit;
    std::vector<QString> expected;
  };
  // The kind's lesson comes first, then one lesson for each method in the habit's own order,
  // without repeated types and without those the kind's lesson already teaches. Exercise gets its
  // kind lesson only when a place is among the methods; with video alone just "method.video" is
  // left. Sleep is recognised by its name or by a bed and wake window, and a check-off lesson
  // needs a supplement's name, so "Floss" gets none.
  const std::vector<Case> cases = {
      {"exercise by video and place", habitWith("Exercise", {Type::video, Type::location}),
       {"habit.exercise", "method.video", "method.location"}},
      {"exercise by place then video", habitWith("Workout", {Type::location, Type::video}),
       {"habit.exercise", "method.location", "method.video"}},
      {"exercise by video only", habitWith("Exercise", {Type::video}), {"method.video"}},
      {"tech use teaches video", habitWith("Vadezav Urer Ide", {Type::video}), {"habit.tech-use.v2"}},
      {"sleep by name teaches activity", habitWith("Sleep", {Type::activity, Type::stepCount}),
       {"habit.sleep", "method.step-count"}},
      {"sleep by bed and wake window", habitWith("Rest", {Type::activity}, "22:30-07:00"), {"habit.sleep"}},
      {"vitamin checked off", habitWith("Take vitamins", {Type::manual}), {"method.check-off"}},
      {"manual without a supplement name", habitWith("Floss", {Type::manual}), {}},
      {"protein and journal have no lesson", habitWith("Journal", {Type::protein, Type::journal}), {}},
      {"a type twice gives one lesson", habitWith("Walk", {Type::stepCount, Type::stepCount}),
       {"method.step-count"}},
      {"water", habitWith("Drink Water", {Type::water}, "2000 ml"), {"method.water"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(lessonIds(c.habit), c.expected);
  }
  // Without a list the single method counts.
  UserHabit single = habitWith("Walk", {Type::location});
  single.verificationMethods.clear();
  EXPECT_EQ(lessonIds(single), std::vector<QString>{"method.location"});
}

TEST_F(LessonsTest, StepCountsAndSpotlightsFollowTheLessonTable) {
  const std::vector<std::pair<QString, size_t>> counts = {
      {"habit.sleep", 2},  {"habit.tech-use.v2", 8}, {"habit.exercise", 2},   {"method.video", 4},
      {"method.location", 2}, {"method.step-count", 2}, {"method.check-off", 3}, {"method.water", 2}};
  // The table is matched by index, so a different size has to stop the test here, before all()[i]
  // could run past the end.
  ASSERT_EQ(TutorialLesson::all().size(), counts.size());
  for (size_t i = 0; i < counts.size(); ++i) {
    const TutorialLesson &l = TutorialLesson::all()[i];
    EXPECT_EQ(l.id, counts[i].first);
    EXPECT_EQ(l.steps.size(), counts[i].second) << l.id.toStdString();
    for (const TutorialStep &s : l.steps) {
      // A closing step decides where later lessons are put into a run, so no lesson may bring one
      // of its own.
      EXPECT_FALSE(s.isClosing || s.advancesWhenVisible || s.liveText) << s.id.toStdString();
      EXPECT_EQ(s.inset, 10);
    }
  }
  // Index 1 is the tech use lesson, as the table has just confirmed.
  const TutorialLesson &tech = TutorialLesson::all()[1];
  EXPECT_EQ(tech.steps[3].advance, TutorialStep::Advance::tapTarget);
  EXPECT_EQ(tech.steps[4].anchor, QStringLiteral("filter-switch"));
  EXPECT_EQ(tech.steps[7].corner, 16);
  EXPECT_FALSE(tech.steps[1].anchor);
}

TEST_F(ControllerRunTest, IntroTourDependsOnHabitsAndStartsOncePerAccount) {
  // Without habits the tour is the short one made of the first-habit steps.
  EXPECT_EQ(tutorial().introTour().size(), 3u);
  tutorial().startIntroIfNeeded();
  // Still within the wait; the 0.2 s further down go past it.
  platform::Clock::advance(1.1);
  EXPECT_FALSE(tutorial().isRunning());
  // The choice is made after the wait, from the habits then.
  setHabits({habitWith("Read", {Type::video})});
  platform::Clock::advance(0.2);
  // The welcome steps and the tour steps together, now that there is a habit.
  ASSERT_EQ(tutorial().steps().size(), 14u);
  EXPECT_EQ(currentId(), QStringLiteral("welcome"));

  // A second call while running, or once "intro" is finished, starts nothing.
  tutorial().startIntroIfNeeded();
  tutorial().finish();
  EXPECT_TRUE(tutorial().isLessonFinished(QStringLiteral("intro")));
  tutorial().startIntroIfNeeded();
  platform::Clock::advance(2);
  EXPECT_FALSE(tutorial().isRunning());

  // Another account has its own progress; the legacy flag still counts.
  signIn();
  // What was finished before signing in is filed under "anon", so the new key starts with nothing.
  EXPECT_NE(tutorial().progressKey(), QStringLiteral("anon"));
  EXPECT_FALSE(tutorial().isLessonFinished(QStringLiteral("intro")));
  defaults().set(tutorial().legacyFinishedKey(), true);
  tutorial().startIntroIfNeeded();
  platform::Clock::advance(2);
  EXPECT_FALSE(tutorial().isRunning());
}

TEST_F(ControllerRunTest, LessonsQueueInFrontOfTheClosingStepOrAtTheEnd) {
  const std::vector<QString> firstHabit = idsOf(TutorialStep::firstHabitSteps());
  const std::vector<QString> video = lessonStepIds({"method.video"});
  struct Case {
    const char *name;
    bool withHabits;  // the 14-step tour instead of the first-habit steps
    int at;           // index when the lessons arrive
    std::vector<QString> expected;
  };
  // The first-habit steps end with the closing step "not-done-today". Lessons that arrive at index
  // 0 or 1 go in front of it; at index 2 the closing step is already showing, so they go behind
  // it. During the tour they go to the very end.
  const std::vector<Case> cases = {
      {"during pick-first", false, 0, concat(concat({"pick-first", "first-habit"}, video), {"not-done-today"})},
      {"during first-habit", false, 1, concat(concat({"pick-first", "first-habit"}, video), {"not-done-today"})},
      {"during the closing step", false, 2, concat(firstHabit, video)},
      {"during the tour", true, 5, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    resetTutorial();
    // Each case marks "method.video" as seen, so the saved progress has to go as well, or the next
    // case would find nothing left to queue.
    QDir(platform::Paths::documentsDir()).removeRecursively();
    std::vector<TutorialStep> run = c.withHabits ? TutorialStep::welcomeSteps() : TutorialStep::firstHabitSteps();
    if (c.withHabits) {
      for (const TutorialStep &s : TutorialStep::tourSteps()) run.push_back(s);
    }
    tutorial().start(run);
    tutorial().index = c.at;
    const UserHabit habit = habitWith("Read", {Type::video});
    tutorial().startHabitLessons(habit);
    // Marked at once, shown 1.4 s later.
    EXPECT_TRUE(tutorial().isLessonFinished(QStringLiteral("method.video")));
    EXPECT_EQ(tutorial().lessonHabitId(), habit.id);
    platform::Clock::advance(1.3);
    EXPECT_EQ(tutorial().steps().size(), run.size());
    platform::Clock::advance(0.1);
    // The tour's expected ids are built from the run itself; the empty list in its row is not
    // read.
    if (c.withHabits) {
      EXPECT_EQ(stepIds(), concat(idsOf(run), video));
    } else {
      EXPECT_EQ(stepIds(), c.expected);
    }
    // Steps are only added behind the current one, so the user stays where they were.
    EXPECT_EQ(tutorial().index(), c.at);
  }
}

TEST_F(ControllerRunTest, LessonsAloneStartARunAndSeenLessonsChangeNothing) {
  const UserHabit habit = habitWith("Exercise", {Type::video, Type::location});
  tutorial().startHabitLessons(habit);
  platform::Clock::advance(1.4);
  EXPECT_EQ(stepIds(), lessonStepIds({"habit.exercise", "method.video", "method.location"}));
  // Written while the run is still going: the lessons are there already, "intro" is not.
  EXPECT_EQ(progressFile(),
            QByteArray(R"({"anon":["habit.exercise","method.video","method.location"]})"));

  // Leaving the last step ends the run and counts as the intro.
  while (tutorial().isRunning()) tutorial().next();
  EXPECT_FALSE(tutorial().lessonHabitId());
  EXPECT_TRUE(tutorial().isLessonFinished(QStringLiteral("intro")));

  // All seen: nothing is queued and the lesson habit stays unset.
  tutorial().startHabitLessons(habitWith("Gym", {Type::location, Type::video}));
  platform::Clock::advance(2);
  EXPECT_FALSE(tutorial().isRunning());
  EXPECT_FALSE(tutorial().lessonHabitId());
}

TEST_F(ControllerRunTest, SkippingWithinTheDelayDropsTheLessonsButKeepsThemSeen) {
  tutorial().start(TutorialStep::firstHabitSteps());
  tutorial().startHabitLessons(habitWith("Read", {Type::video}));
  platform::Clock::advance(1.0);
  tutorial().finish();  // Skip
  // Now 1.5 s after the lessons were asked for, past their 1.4 s delay: they must not start a run
  // of their own once the skipped one is gone.
  platform::Clock::advance(0.5);
  EXPECT_FALSE(tutorial().isRunning());
  EXPECT_FALSE(tutorial().lessonHabitId());
  EXPECT_TRUE(tutorial().isLessonFinished(QStringLiteral("method.video")));
}

// A new user's Skip, by when the first habit came: the intro never runs again,
// and the habit's lessons show after it only when no run was there to hold
// them when the habit was added (they were to join the intro, which had not
// started yet).
TEST_F(ControllerRunTest, AfterASkipOnlyLessonsNoRunHeldBackFollow) {
  const std::vector<QString> tech = lessonStepIds({"habit.tech-use.v2"});
  struct Case {
    const char *name;
    double addedAt, skippedAt;  // seconds after onboarding showed
    size_t runSkipped;
    std::vector<QString> after;
  };
  // Lessons are due 1.4 s after the habit is added. Added at 2.0 they would come at 3.4, but the
  // skip at 2.1 ends the three-step run they were waiting on, and they are dropped. Added at 0.5
  // they are due at 1.9, while the intro starts in between with 14 steps, since there is a habit
  // by then. A skip at 2.5 finds them joined and ends everything; a skip at 1.5 ends only the
  // intro, and at 1.9 they start a run of their own.
  const std::vector<Case> cases = {
      {"added over the first step, skipped at once", 2.0, 2.1, 3, {}},
      {"added during the intro's wait, skipped once the lessons joined", 0.5, 2.5, 14 + tech.size(), {}},
      {"added during the intro's wait, skipped before the lessons came", 0.5, 1.5, 14, tech},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    resetTutorial();
    QDir(platform::Paths::documentsDir()).removeRecursively();
    setHabits({});
    const platform::Date shown = platform::Clock::now();
    // Turns a time since onboarding showed into the step still to go, so the table's times can be
    // used as they stand. The times have to rise from call to call.
    const auto until = [shown](double at) {
      platform::Clock::advance(at - platform::Clock::now().timeIntervalSince(shown));
    };
    tutorial().startIntroIfNeeded();
    until(c.addedAt);
    const UserHabit habit = habitWith("Vadezav Urer Ide", {Type::video});
    setHabits({habit});
    tutorial().startHabitLessons(habit);
    until(c.skippedAt);
    EXPECT_EQ(tutorial().steps().size(), c.runSkipped);
    tutorial().finish();  // Skip
    tutorial().startIntroIfNeeded();
    // Three seconds outlast both the intro's wait and the lessons' delay, so anything still to
    // come has come.
    until(c.skippedAt + 3);
    EXPECT_EQ(stepIds(), c.after);
    EXPECT_TRUE(tutorial().isLessonFinished(QStringLiteral("intro")));
    EXPECT_TRUE(tutorial().isLessonFinished(QStringLiteral("habit.tech-use.v2")));
  }
}

TEST_F(ControllerRunTest, StartWithAnEmptyListKeepsTheRun) {
  tutorial().start(TutorialStep::welcomeSteps());
  // Leaves the first step, because a restarted run would also stand at index 0 and look the same.
  tutorial().next();
  tutorial().start({});
  EXPECT_EQ(stepIds(), idsOf(TutorialStep::welcomeSteps()));
  EXPECT_EQ(tutorial().index(), 1);
  // An index outside the list has no current step.
  tutorial().index = 7;
  EXPECT_FALSE(tutorial().currentStep());
  EXPECT_FALSE(tutorial().currentAnchorFrame());
}

TEST_F(ControllerRunTest, AnchorsBelongToTheViewThatRegisteredLast) {
  const QUuid first = QUuid::createUuid();
  const QUuid second = QUuid::createUuid();
  const QString grid = QStringLiteral("habits-objects");
  tutorial().registerAnchor(grid, first, QRectF(0, 0, 0, 40));  // empty: ignored
  EXPECT_TRUE(tutorial().frames().empty());
  tutorial().registerAnchor(grid, first, QRectF(10, 10, 100, 40));
  tutorial().registerAnchor(grid, second, QRectF(20, 20, 100, 40));
  // When one page replaces another, the new view can register before the old one leaves. The late
  // call from the first owner must not take away the second one's frame.
  tutorial().unregisterAnchor(grid, first);
  EXPECT_EQ(tutorial().frames().at(grid), QRectF(20, 20, 100, 40));
  tutorial().unregisterAnchor(grid, second);
  EXPECT_TRUE(tutorial().frames().empty());
  EXPECT_TRUE(tutorial().owners().empty());

  // The step it spotlights reads it.
  tutorial().start(TutorialStep::welcomeSteps());
  tutorial().next();
  // This step spotlights the grid, whose frame was removed above, so there is nothing to show
  // until it registers again.
  EXPECT_FALSE(tutorial().currentAnchorFrame());
  tutorial().registerAnchor(grid, first, QRectF(1, 2, 3, 4));
  EXPECT_EQ(tutorial().currentAnchorFrame(), QRectF(1, 2, 3, 4));
}

TEST_F(ControllerRunTest, AnAwaitedAnchorAdvancesOneSecondAfterItArrives) {
  tutorial().start(TutorialStep::firstHabitSteps());
  const QString grid = QStringLiteral("habits-objects");
  tutorial().registerAnchor(grid, QUuid::createUuid(), QRectF(0, 0, 300, 300));
  platform::Clock::advance(0.9);
  EXPECT_EQ(currentId(), QStringLiteral("pick-first"));
  platform::Clock::advance(0.1);
  EXPECT_EQ(currentId(), QStringLiteral("first-habit"));

  // A frame update of an anchor already there never advances.
  tutorial().index = 0;
  tutorial().registerAnchor(grid, QUuid::createUuid(), QRectF(0, 0, 300, 310));
  platform::Clock::advance(2);
  EXPECT_EQ(currentId(), QStringLiteral("pick-first"));

  // The caption names the first habit.
  setHabits({habitWith("Read", {Type::video})});
  tutorial().next();
  // The text is made when caption() is called: the run started without habits, yet the one set
  // since is named.
  EXPECT_EQ(tutorial().currentStep()->caption(), QStringLiteral("Read. That's your habit, right there on your page."));
}

TEST_F(ControllerRunTest, ATapOnTheTargetAdvancesAQuarterSecondLater) {
  std::vector<TutorialStep> tour = TutorialStep::tourSteps();
  tutorial().start(tour);
  tutorial().anchorTapped(QStringLiteral("tab-record"));  // not this step's anchor
  tutorial().anchorTapped(QStringLiteral("habits-first"));
  platform::Clock::advance(0.2);
  EXPECT_EQ(currentId(), QStringLiteral("open-habit"));
  // Completes the quarter second counted from the tap.
  platform::Clock::advance(0.05);
  EXPECT_EQ(currentId(), QStringLiteral("habit-page"));
  // A tapAnywhere step ignores anchor taps.
  tutorial().anchorTapped(QStringLiteral("habits-first"));
  platform::Clock::advance(1);
  EXPECT_EQ(currentId(), QStringLiteral("habit-page"));

  // Tap then Skip within the quarter second: nothing moves or restarts.
  tutorial().next();
  tutorial().anchorTapped(QStringLiteral("nav-back"));
  tutorial().finish();
  platform::Clock::advance(1);
  EXPECT_FALSE(tutorial().isRunning());
  // finish() has set the index back to 0; an advance still pending from the tap would have moved
  // it on.
  EXPECT_EQ(tutorial().index(), 0);
}

}  // namespace
}  // namespace vantry::testing
