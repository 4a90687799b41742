// The Ideal Day tab, its moonlets dial and the placement editor, hosted on
// their own (no tab of the tab container reaches them).
#include <gtest/gtest.h>

#include "Planning/Screens/IdealDayPlacementView.h"
#include "Habits/IdealDayPlan.h"
#include "Planning/Screens/IdealDayTabView.h"
#include "Planning/Screens/MoonletsIdealDayView.h"
#include "PlanningTestSupport.h"
#include "Vantry/HabitController/HabitControllerTestSupport.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"
#include "support/ZoneScope.h"

namespace vantry {
namespace {

using namespace planning_test;  // NOLINT: test file

// Passing false leaves habitId empty, as on the built-in work block. Otherwise a fresh uuid is
// made per call, so tests match these blocks by their text id.
IdealDayBlock block(const char *id, int start, bool withHabit = true) {
  IdealDayBlock b;
  b.id = QString::fromLatin1(id);
  if (withHabit) b.habitId = QUuid::createUuid();
  b.startMinutes = start;
  b.durationMinutes = 30;
  return b;
}

// Blocks are swapped in after the plan is built, so the plan's own sorting never touches them. A
// case must therefore list equal starts in the order it wants treated as plan order.
IdealDayPlan planOf(std::vector<IdealDayBlock> blocks) {
  IdealDayPlan plan({});
  plan.blocks = std::move(blocks);
  return plan;
}

// The view sorts by the start's remainder after 1440, then compares neighbours: a gap under 40
// minutes goes one tier further out, a larger one returns to 0. Gaps are measured to the previous
// block, not to the first of a chain, so 480, 510, 540 climb to tier 2. 1455 becomes 15, which is
// 45 before 60. The remainder keeps its sign: -30 stays -30, sorts first and is 35 from 5. Starts
// of 10 and 1430 are 1420 apart, as the day does not wrap.
TEST(MoonletTiers, ClimbWhileCloserThanFortyMinutesToThePreviousBlock) {
  const struct {
    const char *name;
    std::vector<IdealDayBlock> blocks;                 // in plan order
    std::vector<std::pair<const char *, int>> placed;  // id and tier, in drawing order
  } cases[] = {
      {"39 minutes apart", {block("a", 480), block("b", 519)}, {{"a", 0}, {"b", 1}}},
      {"40 minutes apart", {block("a", 480), block("b", 520)}, {{"a", 0}, {"b", 0}}},
      {"a chain keeps climbing",
       {block("a", 480), block("b", 510), block("c", 540)},
       {{"a", 0}, {"b", 1}, {"c", 2}}},
      {"same start: plan order, first inside", {block("b", 600), block("a", 600)}, {{"b", 0}, {"a", 1}}},
      {"the work block is left out", {block("work", 540, false), block("a", 550)}, {{"a", 0}}},
      {"after midnight sorts by the remainder",
       {block("late", 1455), block("a", 60)},
       {{"late", 0}, {"a", 0}}},
      {"no wrap at midnight", {block("a", 10), block("b", 1430)}, {{"a", 0}, {"b", 0}}},
      {"a negative start sorts before midnight", {block("a", 5), block("neg", -30)}, {{"neg", 0}, {"a", 1}}},
      {"the chain breaks and starts again",
       {block("a", 0), block("b", 39), block("c", 100), block("d", 120)},
       {{"a", 0}, {"b", 1}, {"c", 0}, {"d", 1}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<const char *, int>> got;
    const auto placed = MoonletsIdealDayView::placedHabits(planOf(c.blocks));
    // A wrong count has to stop the test here, because the loop indexes both lists with the same
    // i.
    ASSERT_EQ(placed.size(), c.placed.size());
    for (size_t i = 0; i < placed.size(); ++i) {
      EXPECT_EQ(placed[i].id(), QString::fromLatin1(c.placed[i].first)) << i;
      EXPECT_EQ(placed[i].tier, c.placed[i].second) << i;
    }
  }
}

// An hour is judged by its start: with bed at 22:30, hour 22 is still awake and 23 is asleep, and
// with bed at 00:30 hour 0 is awake. Equal wake and bed times mean no sleep at all, not a full day
// of it. Durations turn into hours only for whole, non-zero hours, so 90 stays "90 min" and 0
// stays "0 min".
TEST(MoonletsDial, AwakeHoursAndDurationTexts) {
  const struct {
    const char *name;
    int wake, bed;
    std::vector<int> asleep;
  } nights[] = {
      {"22:30 to 07:00", 420, 1350, {0, 1, 2, 3, 4, 5, 6, 23}},
      {"bed after midnight", 420, 30, {1, 2, 3, 4, 5, 6}},
      {"wake equal to bed", 420, 420, {}},
  };
  for (const auto &n : nights) {
    SCOPED_TRACE(n.name);
    std::vector<int> asleep;
    for (int hour = 0; hour < 24; ++hour)
      if (!MoonletsIdealDayView::isAwakeHour(hour, n.wake, n.bed)) asleep.push_back(hour);
    EXPECT_EQ(asleep, n.asleep);
  }
  const std::pair<int, const char *> durations[] = {
      {45, "45 min"}, {90, "90 min"}, {60, "1 hr"}, {120, "2 hr"}, {0, "0 min"}};
  for (const auto &[minutes, text] : durations)
    EXPECT_EQ(MoonletsIdealDayView::durationText(minutes), QString::fromLatin1(text));
}

// The screens against the habit controller (fixed clock: 10:00, 5 March 2024).
class IdealDayScreens : public testing::ControllerTest {
 protected:
  // An empty placement means that nothing was stored and the plan's default applies. That differs
  // from stored text that cannot be read, which the editor test covers with "RANDOM".
  static UserHabit placed(const char *name, std::optional<QString> placement, const char *icon = "book.fill",
                          const char *color = "#7A5C9E") {
    UserHabit h = testing::makeHabit(QString::fromLatin1(name));
    h.icon = QString::fromLatin1(icon);
    h.color = QString::fromLatin1(color);
    h.idealDayPlacement = std::move(placement);
    return h;
  }
  // This window equals the plan's default times, 1350 and 420, so adding the habit does not move
  // the marks. What it adds is a habit for them to open.
  static UserHabit sleep() {
    UserHabit h = testing::makeHabit(QStringLiteral("Sleep"), VerificationType::activity,
                                     QStringLiteral("22:30-07:00"));
    h.color = QStringLiteral("#5E5CE6");
    h.icon = QStringLiteral("bed.double.fill");
    return h;
  }
  static std::optional<QString> storedPlacement(const UserHabit &h) { return stored(h).idealDayPlacement; }
  // The editor is handed the habit as it is at this moment. Later changes in the controller do not
  // reach the test's h, which lets a test create a difference between the two.
  static ui::View editor(const UserHabit &h) {
    return ui::NavigationStack(ui::View(IdealDayPlacementView{{}, h}));
  }
  // The wheels' reading, "HH:MM", or "random" while the note shows.
  static QString shown(ui::testing::Harness &h) {
    // The note's presence decides the mode, so the wheels are read only when it is absent. The
    // text must match the screen's wording exactly, or a random habit would be looked up on
    // wheels.
    if (h.findText(QStringLiteral("No set time — it just has to happen sometime today.")).exists())
      return QStringLiteral("random");
    return h.findLabel(QStringLiteral("Hour")).value() + u':' + h.findLabel(QStringLiteral("Minute")).value();
  }
};

// With no sleep habit, brushing opens at 420 + 10 = 430, or 07:10, and screen time at noon.
// "RANDOM" is the odd case: being stored text, it blocks the default for other habits, yet it
// gives no time, so the clock's 10:00 stays.
TEST_F(IdealDayScreens, EditorOpensOnTheStoredChoiceOrTheDefaultAndSavesWhatItShows) {
  UserHabit tv = placed("Screen Time", std::nullopt);
  tv.verificationMethod.type = VerificationType::screenTime;
  tv.verificationMethods = {tv.verificationMethod};
  UserHabit meditation = placed("Meditate", std::nullopt);
  meditation.meditationTimeOfDay = QStringLiteral("06:30");
  const struct {
    const char *name;
    UserHabit habit;
    const char *opens;
    const char *saved;
  } cases[] = {
      {"stored random", placed("Reading", QStringLiteral("random")), "random", "random"},
      {"stored 07:30", placed("Reading", QStringLiteral("07:30")), "07:30", "07:30"},
      {"stored 7:5 is written back padded", placed("Reading", QStringLiteral("7:5")), "07:05", "07:05"},
      {"brushing: after the default wake", placed("Brush teeth", std::nullopt), "07:10", "07:10"},
      {"screen time: noon", tv, "12:00", "12:00"},
      {"its time of day", meditation, "06:30", "06:30"},
      {"any other habit: random", placed("Reading", std::nullopt), "random", "random"},
      {"no placement: the current time stays", placed("Reading", QStringLiteral("RANDOM")), "10:00", "10:00"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // The habit has to be in the controller before Save, since saving updates the stored habit and
    // does not add a missing one.
    setHabits({c.habit});
    ui::testing::Harness h(editor(c.habit), {860, 900});
    h.update();
    EXPECT_EQ(shown(h), QString::fromLatin1(c.opens));
    EXPECT_TRUE(
        h.findText(QStringLiteral("When is %1 on your ideal day?").arg(c.habit.templateName)).exists());
    // An untouched save turns a default into a stored choice: brushing had no placement and
    // afterwards holds "07:10".
    h.tap(h.find(QStringLiteral("ideal-day-save")));
    EXPECT_EQ(storedPlacement(c.habit), QString::fromLatin1(c.saved))
        << "saving untouched writes what was shown";
  }
}

// The steps share one editor and build on each other, so their order matters: 07:30, 08:30, 07:30,
// 07:32, random, 07:32. The first tap lands 34 below the wheel's centre, one row down, and also
// gives that wheel the focus the Down key needs. Down lowers the hour, opposite to tapping the row
// below. The last step shows that choosing random does not discard the time on the wheels.
TEST_F(IdealDayScreens, EditorChangesNothingUntilSaveAndStoresTheTimeLastShown) {
  const UserHabit reading = placed("Reading", QStringLiteral("07:30"));
  setHabits({reading});
  ui::testing::Harness h(editor(reading), {860, 900});
  h.update();
  const struct {
    const char *name;
    std::function<void()> act;
    const char *shows;
  } steps[] = {
      {"a tap on the next hour",
       [&] { h.tap(h.findLabel(QStringLiteral("Hour")).center() + QPointF(0, 34)); }, "08:30"},
      {"down on the focused hour wheel", [&] { h.key(Qt::Key_Down); }, "07:30"},
      {"the minute wheel adjusted twice",
       [&] {
         // Every action adds one minute, so the pair takes 30 to 32.
         h.findLabel(QStringLiteral("Minute")).performAction(QStringLiteral("Increase"));
         h.findLabel(QStringLiteral("Minute")).performAction(QStringLiteral("Increase"));
       },
       "07:32"},
      {"random", [&] { h.tap(h.findText(QStringLiteral("Random"))); }, "random"},
      {"back to a specific time", [&] { h.tap(h.findText(QStringLiteral("Specific time"))); }, "07:32"},
  };
  for (const auto &s : steps) {
    SCOPED_TRACE(s.name);
    s.act();
    h.update();
    EXPECT_EQ(shown(h), QString::fromLatin1(s.shows));
    // Checked after each step, so a write that a later step would cover up is still caught.
    EXPECT_EQ(storedPlacement(reading), QStringLiteral("07:30")) << "nothing is written before Save";
  }
  h.tap(h.find(QStringLiteral("ideal-day-save")));
  EXPECT_EQ(storedPlacement(reading), QStringLiteral("07:32"));
}

// The two ends of the day, 0 and 1439 minutes. Midnight must count as a real time and not as a
// missing one, and must be written "00:00", because the clock reader refuses "24:00".
TEST_F(IdealDayScreens, EditorSavesMidnightAndTheLastMinuteOfTheDay) {
  const std::pair<const char *, const char *> times[] = {{"00:00", "00:00"}, {"23:59", "23:59"}};
  for (const auto &[opened, saved] : times) {
    const UserHabit reading = placed("Reading", QString::fromLatin1(opened));
    setHabits({reading});
    ui::testing::Harness h(editor(reading), {860, 900});
    h.update();
    h.tap(h.find(QStringLiteral("ideal-day-save")));
    EXPECT_EQ(storedPlacement(reading), QString::fromLatin1(saved));
  }
}

// Saving the copy the screen opened with would undo what was credited meanwhile.
TEST_F(IdealDayScreens, SaveKeepsACompletionCreditedWhileTheEditorWasOpen) {
  const UserHabit reading = placed("Reading", std::nullopt);
  setHabits({reading});
  ui::testing::Harness h(editor(reading), {860, 900});
  h.update();
  // The completion comes after the editor took its copy, so that copy still says the habit is not
  // done. Save may therefore change just the placement on the stored habit.
  controller().markHabitCompleted(reading.id);
  // Without a credited completion the later checks would prove nothing, so the test stops here if
  // it did not happen.
  ASSERT_TRUE(stored(reading).isCompletedToday);
  const qint64 streak = stored(reading).streak;
  // The habit opened as random with no time behind it, so switching over shows the clock's 10:00,
  // which is then saved.
  h.tap(h.findText(QStringLiteral("Specific time")));
  h.tap(h.find(QStringLiteral("ideal-day-save")));
  const UserHabit after = stored(reading);
  EXPECT_EQ(after.idealDayPlacement, QStringLiteral("10:00"));
  EXPECT_TRUE(after.isCompletedToday) << "the completion survives the save";
  EXPECT_EQ(after.streak, streak);
  EXPECT_EQ(after.lastCompletedDate, stored(reading).lastCompletedDate);

  // A habit deleted meanwhile is not brought back.
  ui::testing::Harness again(editor(reading), {860, 900});
  again.update();
  // The habit goes away after the editor has opened, so Save finds nothing to update and the list
  // has to stay empty.
  setHabits({});
  again.tap(again.find(QStringLiteral("ideal-day-save")));
  EXPECT_TRUE(controller().habits.get().empty());
}

// The gap exists only on the changeover day, so both the zone and the date are pinned. 02:30 does
// not occur that day and the wheels show 03:00, the first time after the gap, rather than 03:30,
// which would carry the half hour across.
TEST_F(IdealDayScreens, ATimeInTheDaylightSavingGapOpensAtTheNextTimeThatExists) {
  const testing_support::ZoneScope berlin("Europe/Berlin");
  platform::Clock::setFixed(testing::at(2024, 3, 31, 10, 0));  // clocks went from 02:00 to 03:00
  const UserHabit reading = placed("Reading", QStringLiteral("02:30"));
  setHabits({reading});
  ui::testing::Harness h(editor(reading), {860, 900});
  h.update();
  EXPECT_EQ(shown(h), QStringLiteral("03:00"));
}

// A plan without habits still holds the work block, so the empty state has to depend on the habits
// and not on the plan's blocks. The missing wake mark shows that the dial is left out as well.
TEST_F(IdealDayScreens, TabWithoutHabitsShowsTheEmptyState) {
  setHabits({});
  ui::testing::Harness h(IdealDayTabView{}, {860, 900});
  EXPECT_TRUE(h.findText(QStringLiteral("No habits yet")).exists());
  EXPECT_TRUE(
      h.findText(QStringLiteral("Your ideal day is crafted from your habits. Add some on the Habits tab and "
                                "they'll appear here."))
          .exists());
  EXPECT_FALSE(h.find(QStringLiteral("ideal-day-wake")).exists());
}

// The morning times are chosen to crowd: brushing at 430, Run at 440 and Walk at 465 are 10 and 25
// minutes apart, so they take tiers 0, 1 and 2. Journal at 1260 and the evening brushing at 1335
// are 75 apart and do not climb.
TEST_F(IdealDayScreens, DialPicture) {
  const UserHabit sleeper = sleep();
  const UserHabit brushing = placed("Brush teeth", std::nullopt, "mouth.fill", "#2E7D9A");
  const UserHabit run = placed("Run", QStringLiteral("07:20"), "figure.run", "#C0392B");
  const UserHabit walk = placed("Walk", QStringLiteral("07:45"), "figure.walk", "#6F8A62");
  const UserHabit journal = placed("Journal", QStringLiteral("21:00"), "book.fill", "#B9770E");
  UserHabit water = placed("Water", QStringLiteral("random"), "drop.fill", "#2E86C1");
  // 120 minutes is a whole number of hours, so the row reads "2 hr".
  water.configValue = QStringLiteral("120 min");
  const UserHabit reading = placed("Reading", std::nullopt, "book.fill", "#7A5C9E");
  setHabits({sleeper, brushing, run, walk, journal, water, reading});
  ui::testing::Harness h(IdealDayTabView{}, {860, 900});
  h.update();
  EXPECT_TRUE(h.findText(QStringLiteral("Random")).exists());
  EXPECT_TRUE(h.findText(QStringLiteral("No set time — just sometime today.")).exists());
  EXPECT_TRUE(h.findText(QStringLiteral("2 hr")).exists());
  EXPECT_TRUE(h.findText(QStringLiteral("Reading")).exists());
  EXPECT_TRUE(h.findText(QStringLiteral("10 min")).exists()) << "the habit's own minutes";
  EXPECT_TRUE(matchesReference(h, "ideal-day-dial"));

  // Moonlets sit outside the ring, one tier further out per near neighbour.
  const QString brushAm = platform::json::uuidText(*brushing.id) + QStringLiteral("-am");
  // The centre is the midpoint of two labels that face each other across the ring. They are looked
  // up on every call, so the same helper still holds after the window is resized.
  auto distance = [&](const QString &id) {
    const QPointF centre =
        (h.findText(QStringLiteral("midnight")).center() + h.findText(QStringLiteral("noon")).center()) / 2;
    const QPointF d = h.find(QStringLiteral("ideal-day-moonlet-") + id).center() - centre;
    return std::hypot(d.x(), d.y());
  };
  // Half of the 400-wide dial less a margin of 84 gives a ring radius of 116. A moonlet's centre
  // lies 32 beyond the ring plus 30 per tier, so Walk on tier 2 sits at 208, already more than the
  // half width of 200.
  const double r = 200 - 84;
  EXPECT_NEAR(distance(brushAm), r + 32, 0.5);                             // 07:10
  EXPECT_NEAR(distance(platform::json::uuidText(*run.id)), r + 62, 0.5);   // 07:20
  EXPECT_NEAR(distance(platform::json::uuidText(*walk.id)), r + 92, 0.5);  // 07:45
  EXPECT_EQ(h.find(QStringLiteral("ideal-day-moonlet-") + brushAm).value(), QStringLiteral("07:10"));

  // The outermost moonlet reaches past the dial's square: its far side still opens its editor.
  const QPointF walkCentre = h.find(QStringLiteral("ideal-day-moonlet-") + platform::json::uuidText(*walk.id)).center();
  const QPointF farSide = walkCentre + QPointF(18, 0);
  // This makes sure the tap really falls outside the square, whose right edge is at 430 + 200 =
  // 630. Midnight is at the top, so 07:45 lies about 116 degrees clockwise: 208 * sin(116.25) is
  // about 187, and 18 more gives roughly 635.
  ASSERT_GT(farSide.x(), 860.0 / 2 + 200);
  h.tap(farSide);
  h.advance(1);
  EXPECT_TRUE(h.findText(QStringLiteral("When is Walk on your ideal day?")).exists());
  // Saving closes the editor and brings the dial back for the checks below. Walk already had 07:45
  // stored, so no moonlet moves.
  h.tap(h.find(QStringLiteral("ideal-day-save")));
  h.advance(1);

  // A window narrower than the dial is high: the ring follows the width.
  h.resize({300, 900});
  h.update();
  // The width now limits the dial: 150 - 84 = 66. The labels sit 48 beyond the ring on both sides,
  // which puts them 2 * 114 = 228 apart, and the offset of 32 for tier 0 does not shrink with the
  // ring.
  const double narrow = 300.0 / 2 - 84;
  EXPECT_NEAR(
      h.findText(QStringLiteral("noon")).center().y() - h.findText(QStringLiteral("midnight")).center().y(),
      2 * (narrow + 48), 0.5);
  EXPECT_NEAR(distance(brushAm), narrow + 32, 0.5);
}

TEST_F(IdealDayScreens, HabitsOpenTheirEditorsAndTheDialFollowsTheSavedPlacement) {
  UserHabit journal = placed("Journal", QStringLiteral("21:00"));
  const UserHabit reading = placed("Reading", std::nullopt);
  setHabits({journal, reading});
  ui::testing::Harness h(IdealDayTabView{}, {860, 900});
  h.update();
  const QString moonlet = QStringLiteral("ideal-day-moonlet-") + platform::json::uuidText(*journal.id);
  EXPECT_EQ(h.find(moonlet).value(), QStringLiteral("21:00"));

  // Without a sleep habit the marks are drawn but open nothing.
  h.tap(h.find(QStringLiteral("ideal-day-wake")));
  h.advance(1);
  // The moonlet still being found shows that the dial stayed on screen and no editor replaced it.
  EXPECT_TRUE(h.find(moonlet).exists());

  h.tap(h.find(moonlet));
  h.advance(1);
  ASSERT_TRUE(h.find(QStringLiteral("ideal-day-save")).exists());
  EXPECT_EQ(shown(h), QStringLiteral("21:00"));
  // One row above the centre is the previous hour, so 21 becomes 20.
  h.tap(h.findLabel(QStringLiteral("Hour")).center() - QPointF(0, 34));
  h.tap(h.find(QStringLiteral("ideal-day-save")));
  h.advance(1);
  EXPECT_FALSE(h.find(QStringLiteral("ideal-day-save")).exists()) << "saving closes the editor";
  // The dial was built before the edit, so the new value shows that it follows the controller's
  // habits and not a plan made once at opening.
  EXPECT_EQ(h.find(moonlet).value(), QStringLiteral("20:00"));

  // A random row opens the same editor.
  h.tap(h.find(QStringLiteral("ideal-day-random-") + reading.id->toString(QUuid::WithoutBraces)));
  h.advance(1);
  EXPECT_TRUE(h.findText(QStringLiteral("When is Reading on your ideal day?")).exists());
}

// Unlike a moonlet, a mark leads to the goal editor, where the sleep window belongs, and not to
// the placement editor. On failure the dump prints what was on screen instead.
TEST_F(IdealDayScreens, MarksOpenTheSleepHabitsGoalEditor) {
  setHabits({sleep(), placed("Reading", QStringLiteral("random"))});
  ui::testing::Harness h(IdealDayTabView{}, {860, 900});
  h.update();
  h.tap(h.find(QStringLiteral("ideal-day-bed")));
  h.advance(1);
  EXPECT_TRUE(h.findText(QStringLiteral("Edit Goal")).exists()) << h.dump().toStdString();
}

TEST_F(IdealDayScreens, EditorPicture) {
  const UserHabit brushing = placed("Brush teeth", std::nullopt, "mouth.fill", "#2E7D9A");
  setHabits({brushing});
  ui::testing::Harness h(editor(brushing), {860, 900});
  h.update();
  // Reading the time first gives a plain message when the default is wrong, before the picture
  // comparison, which would just report a mismatch.
  EXPECT_EQ(shown(h), QStringLiteral("07:10"));
  EXPECT_TRUE(matchesReference(h, "ideal-day-placement"));
}

}  // namespace
}  // namespace vantry
