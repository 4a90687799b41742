// The "Edit Goal" sheet: where each kind of goal starts, the text it saves,
// and what Save does with a tighter, a looser and an unchanged goal.
#include "Vantry/HabitController/HabitControllerTestSupport.h"

#include "Habits/Screens/EditGoalView.h"
#include "Habits/HabitPendingEditRules.h"

#include "platform/core/Calendar.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"

#include "support/ReferenceImages.h"

#include <memory>

namespace vantry::testing {
namespace {

using CT = ConfigType;

// The sheet's time fields are full dates; this reduces them to the time of day, so the checks
// don't depend on which day the field carries.
QString hhmm(platform::Date d) { return formatClockTime(d); }

// Each row is loaded into the sheet and saved again untouched, so it shows both what the sheet
// opens with and how that value is written back as goal text.
TEST(EditGoalFields, LoadingAndSavingPerKind) {
  const platform::Date now = testNow();
  const EditGoalFields start = EditGoalFields::initial(now);
  struct Row {
    CT kind;
    const char *config;
    std::optional<qint64> minutes, steps;
    // A pointer to member lets one loop check whichever field the row's kind fills.
    qint64 EditGoalFields::*field;
    qint64 opens;
    const char *saves;
  };
  // Day counts are held to 7 at most, and a text without a number opens at 3. The stored minutes
  // win over the text, so 3 beats "30 min" and is then raised to 5. Water goes to the nearest 250
  // ml (1300 is 50 from 1250 and 200 from 1500) and protein to the nearest 5 g. Steps are kept as
  // stored: 3050 stays 3050 here, while the goal dial snaps it to 3000.
  const std::vector<Row> rows{
      {CT::numberEntry, "9 days/week", {}, {}, &EditGoalFields::weeklyDays, 7, "7 days/week"},
      {CT::numberEntry, "daily", {}, {}, &EditGoalFields::weeklyDays, 3, "3 days/week"},
      {CT::numberEntry, "1 day/week", {}, {}, &EditGoalFields::weeklyDays, 1, "1 day/week"},
      {CT::dailyDuration, "30 min", 3, {}, &EditGoalFields::durationMinutes, 5, "5 min"},
      {CT::dailyDuration, "45", {}, {}, &EditGoalFields::durationMinutes, 45, "45 min"},
      {CT::stepGoal, "whatever", {}, 3050, &EditGoalFields::dailySteps, 3050, "3050 steps in 30 min"},
      {CT::waterGoal, "1.3 L", {}, {}, &EditGoalFields::dailyWaterMilliliters, 1250, "1.25 L"},
      {CT::waterGoal, "lots", {}, {}, &EditGoalFields::dailyWaterMilliliters, 2000, "2 L"},
      {CT::proteinGoal, "152 g", {}, {}, &EditGoalFields::dailyProteinGrams, 150, "150 g"},
      {CT::proteinGoal, "153 g", {}, {}, &EditGoalFields::dailyProteinGrams, 155, "155 g"},
  };
  for (const Row &r : rows) {
    UserHabit h = makeHabit(QStringLiteral("Any"), VerificationType::video, QString::fromUtf8(r.config));
    h.meditationMinutes = r.minutes;
    h.stepGoal = r.steps;
    // Loading starts from the same defaults for each row and returns new fields, so no row sees
    // values left by the one before.
    const EditGoalFields f = EditGoalView::loadGoal(start, r.kind, h, now);
    EXPECT_EQ(f.*(r.field), r.opens) << r.config;
    EXPECT_EQ(EditGoalView::newConfigValue(f, r.kind), r.saves) << r.config;
  }
  const HabitGoal minutes = EditGoalView::newGoal(EditGoalView::loadGoal(start, CT::dailyDuration,
                                                                         makeHabit(QStringLiteral("A"), VerificationType::video, QStringLiteral("45 min")), now),
                                                  CT::dailyDuration);
  // The new goal carries the minutes as a number beside its text, and a duration goal leaves the
  // steps empty.
  EXPECT_EQ(minutes.durationMinutes, 45);
  EXPECT_EQ(minutes.stepGoal, std::nullopt);

  // A waiting goal is where the sheet starts.
  UserHabit days = makeHabit(QStringLiteral("Meal Prep"), VerificationType::video, QStringLiteral("5 days/week"));
  // Fewer days is a looser goal, so it waits. The 2 differs from both the goal in force (5) and
  // the sheet's default (3), so the check below can pass only if the waiting goal was read.
  requestGoalChange(days, HabitGoal{QStringLiteral("2 days/week"), {}, {}}, now);
  ASSERT_FALSE(days.pendingEdits.empty());
  EXPECT_EQ(EditGoalView::loadGoal(start, CT::numberEntry, days, now).weeklyDays, 2);

  // Text: trimmed on save, blank cannot be saved.
  EditGoalFields text = EditGoalView::loadGoal(start, CT::textEntry,
                                               makeHabit(QStringLiteral("A"), VerificationType::video, QStringLiteral("  Instagram ")), now);
  // The field shows the stored spaces as they are; trimming happens when the value is saved.
  EXPECT_EQ(text.textInput, "  Instagram ");
  EXPECT_EQ(EditGoalView::newConfigValue(text, CT::textEntry), "Instagram");
  EXPECT_FALSE(EditGoalView::isSaveDisabled(text, CT::textEntry));
  // A newline and a tab count as blank too, not just spaces.
  text.textInput = QStringLiteral(" \n\t");
  EXPECT_TRUE(EditGoalView::isSaveDisabled(text, CT::textEntry));

  // Sleep: the stored window, whatever the clock format; without one both keep the sheet's first time.
  UserHabit sleep = makeHabit(QStringLiteral("Sleep"), VerificationType::activity, QStringLiteral("22:30-07:00"));
  const EditGoalFields night = EditGoalView::loadGoal(start, CT::sleepSchedule, sleep, now);
  EXPECT_EQ(hhmm(night.bedtime), "22:30");
  EXPECT_EQ(hhmm(night.wakeTime), "07:00");
  // The window is written back in the form it was read from, so saving an untouched sheet gives
  // the same goal text.
  EXPECT_EQ(EditGoalView::newConfigValue(night, CT::sleepSchedule), "22:30-07:00");
  // This text holds no window, so the bedtime stays at the value initial(now) gave it.
  sleep.configValue = QStringLiteral("early");
  EXPECT_EQ(EditGoalView::loadGoal(start, CT::sleepSchedule, sleep, now).bedtime, now);

  // Time of day: a plain and a narrow no-break space both read; anything else opens at 06:00.
  const QLocale before;
  // The default locale is shared by the whole process and affects how "6:15 AM" is read. It is set
  // to US English for these checks and put back at the end, so later tests run under the locale
  // they expect.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  // U+202F is the narrow no-break space that some locale data puts before AM, so a stored time may
  // contain it in place of a plain space.
  for (const char *t : {"6:15 AM", "6:15\u202FAM"})
    EXPECT_EQ(hhmm(EditGoalView::loadGoal(start, CT::timePicker,
                                          makeHabit(QStringLiteral("A"), VerificationType::video, QString::fromUtf8(t)), now)
                       .selectedTime),
              "06:15")
        << t;
  EXPECT_EQ(hhmm(EditGoalView::loadGoal(start, CT::timePicker, makeHabit(QStringLiteral("A")), now).selectedTime), "06:00");
  QLocale::setDefault(before);
}

// The sheet as presented: its dismiss counts.
struct PresentedSheet : ui::Component<PresentedSheet> {
  UserHabit habit;
  // The count is shared with the test, which keeps its own pointer and reads it after the sheet
  // has been copied into the harness.
  std::shared_ptr<int> dismissed;
  ui::View body() const {
    // The action captures this local pointer and not the component itself, so it stays valid even
    // if it outlives this object.
    const std::shared_ptr<int> counter = dismissed;
    // Dismissing only adds to the counter. The sheet stays on screen afterwards, which lets one
    // test save several times in a row.
    return ui::View(ui::NavigationStack(EditGoalView{{}, habit}))
        .environment<ui::DismissKey>(ui::DismissAction([counter] { ++*counter; }));
  }
};

// Adds nothing to ControllerTest; it gives these tests a suite name of their own.
class EditGoalSheet : public ControllerTest {};

TEST_F(EditGoalSheet, TighterClosesLooserWaitsInTheBanner) {
  UserHabit water = makeHabit(QStringLiteral("Drink Water"), VerificationType::water, QStringLiteral("2 L"));
  water.color = QStringLiteral("#2F6E8F");
  water.icon = QStringLiteral("drop.fill");
  setHabits({water});
  auto dismissed = std::make_shared<int>(0);
  // The sheet gets its own copy of the habit, so the saves below are checked through stored(water)
  // and not through the local variable.
  ui::testing::Harness h(PresentedSheet{{}, water, dismissed}, QSizeF(430, 700));
  h.advance(0.3);
  EXPECT_EQ(h.find(QStringLiteral("edit-goal-value")).label(), "2");
  // One tap adds 0.25 L: 2 becomes 2.25.
  h.tap(h.find(QStringLiteral("edit-goal-plus")));
  h.advance(0.1);
  h.tap(h.find(QStringLiteral("edit-goal-save")));
  h.advance(0.3);
  EXPECT_EQ(stored(water).configValue, "2.25 L");
  EXPECT_EQ(*dismissed, 1) << "a tighter goal lands and closes the sheet";

  // Three taps take 2.25 down to 1.5 L, which is less water and therefore looser.
  for (int i = 0; i < 3; ++i) h.tap(h.find(QStringLiteral("edit-goal-minus")));
  h.advance(0.1);
  h.tap(h.find(QStringLiteral("edit-goal-save")));
  h.advance(0.6);
  EXPECT_EQ(*dismissed, 1) << "a looser goal waits: the sheet stays";
  EXPECT_EQ(stored(water).configValue, "2.25 L");
  // This has to stop the test when it fails, because the next line reads through the optional.
  ASSERT_TRUE(pendingEdit(stored(water), HabitPendingEdit::Field::goal));
  EXPECT_EQ(pendingEdit(stored(water), HabitPendingEdit::Field::goal)->goal->configValue, "1.5 L");
  ASSERT_TRUE(h.find(QStringLiteral("edit-delay-pending")));

  // Three taps bring the sheet from the waiting 1.5 L back to 2.25 L, the goal still in force.
  h.tap(h.find(QStringLiteral("edit-goal-plus")));
  h.tap(h.find(QStringLiteral("edit-goal-plus")));
  h.tap(h.find(QStringLiteral("edit-goal-plus")));
  h.advance(0.1);
  h.tap(h.find(QStringLiteral("edit-goal-save")));
  h.advance(0.6);
  EXPECT_EQ(*dismissed, 2) << "the current goal again closes the sheet";
  EXPECT_TRUE(stored(water).pendingEdits.empty()) << "and drops the waiting change";
}

TEST_F(EditGoalSheet, EditorsPerKind) {
  UserHabit days = makeHabit(QStringLiteral("Meal Prep"), VerificationType::video, QStringLiteral("4 days/week"));
  UserHabit walk = makeHabit(QStringLiteral("Walk Outside"), VerificationType::stepCount, QStringLiteral("3000 steps in 30 min"));
  // The empty goal text is what makes Save unavailable for this habit further down.
  UserHabit own = makeHabit(QStringLiteral("Own habit"), VerificationType::video, QString());
  UserHabit sleep = makeHabit(QStringLiteral("Sleep"), VerificationType::activity, QStringLiteral("22:30-07:00"));
  for (UserHabit *h : {&days, &walk, &own, &sleep}) h->color = QStringLiteral("#5B87B5");
  days.icon = QStringLiteral("fork.knife");
  walk.icon = QStringLiteral("figure.walk");
  sleep.icon = QStringLiteral("moon.zzz.fill");
  setHabits({days, walk, own, sleep});
  ui::Views sheets;
  for (const UserHabit &h : {days, walk, own, sleep})
    sheets.push_back(ui::View(PresentedSheet{{}, h, std::make_shared<int>(0)}).frame(340, 560));
  // The width is exactly the four sheets and their gaps: 4 × 340 + 3 × 8 = 1384.
  ui::testing::Harness h(ui::HStack(ui::VerticalAlignment::top(), 8.0, sheets), QSizeF(1384, 560));
  h.advance(0.3);
  const auto save = h.findAllIdentified(QStringLiteral("edit-goal-save"));
  // The count is asserted first because save[2] is read next. The buttons come in the order of the
  // sheets, so index 2 belongs to the habit with the empty text.
  ASSERT_EQ(save.size(), 4u);
  EXPECT_FALSE(save[2].isEnabled()) << "an empty text goal cannot be saved";
  EXPECT_TRUE(matchesReference(h, "edit-goal-kinds"));
}

}  // namespace
}  // namespace vantry::testing
