// Water and protein amounts, supplement check-offs and list changes, and
// logged meals.
#include "HabitControllerTestSupport.h"

#include "Habits/HabitPendingEditRules.h"

namespace vantry::testing {
namespace {

class AmountsTest : public ControllerTest {
 protected:
  void SetUp() override {
    ControllerTest::SetUp();
    // Called for its side effect alone: the shared center then exists before a test completes a
    // habit.
    HabitCelebrationCenter::shared();
    platform::Clock::advance(10);
  }
  static platform::Date now() { return platform::Date::now(); }
  // Reads the controller's stored copy, not the habit passed in, which is a snapshot from before
  // the change. The newest attempt is last; the habit must have at least one, since `back()` on an
  // empty list is undefined.
  static VerificationAttempt lastAttempt(const UserHabit &h) { return stored(h).verificationAttempts->back(); }
};

TEST_F(AmountsTest, WaterCompletesAtTheGoalAndTellsTheAmount) {
  const UserHabit water = makeHabit(QStringLiteral("Drink Water"), VerificationType::water, QStringLiteral("2 L"));
  const UserHabit emptyGoal = makeHabit(QStringLiteral("Hydrate"), VerificationType::water, QString());
  const UserHabit reading = makeHabit(QStringLiteral("Reading"));
  setHabits({water, emptyGoal, reading});
  // 1500 ml is below the 2 L goal, so the amount is stored without completing the habit. The call
  // covers every water habit at once and leaves the reading habit without an amount.
  controller().applyWaterMilliliters(1500);
  EXPECT_EQ(stored(water).todayWaterMilliliters, 1500);
  EXPECT_FALSE(stored(water).isCompletedToday);
  EXPECT_FALSE(stored(reading).todayWaterMilliliters);

  // The argument is the day's total, not an addition: after 1500 the stored figure becomes 2000,
  // not 3500. Reaching the goal exactly is enough.
  controller().applyWaterMilliliters(2000);
  EXPECT_TRUE(stored(water).isCompletedToday);
  EXPECT_TRUE(stored(emptyGoal).isCompletedToday);  // an unreadable goal counts as 2 L
  EXPECT_EQ(lastAttempt(water).reason, QStringLiteral("Health recorded 2 L of water today."));
  EXPECT_EQ(lastAttempt(water).metadata,
            (std::map<QString, QString>{{QStringLiteral("water_goal_ml"), QStringLiteral("2000")},
                                        {QStringLiteral("water_ml_today"), QStringLiteral("2000")}}));
  EXPECT_EQ(lastAttempt(water).source, VerificationAttemptSource::water);
}

TEST_F(AmountsTest, TheSameAmountTwiceADayWritesOnce) {
  const UserHabit water = makeHabit(QStringLiteral("Drink Water"), VerificationType::water, QStringLiteral("3 L"));
  setHabits({water});
  controller().applyWaterMilliliters(1234);
  const auto firstAt = stored(water).todayWaterAt;
  // Moving the clock makes a second write visible, because it would give `todayWaterAt` a later
  // time. The unchanged `changeCount` shows that observers are not told either.
  platform::Clock::advance(60);
  const auto changes = controller().changeCount();
  controller().applyWaterMilliliters(1234);
  EXPECT_EQ(stored(water).todayWaterAt, firstAt);
  EXPECT_EQ(controller().changeCount(), changes);
  // A lowered goal makes the same amount enough.
  UserHabit lowered = stored(water);
  lowered.configValue = QStringLiteral("1 L");
  controller().habits.set({lowered});
  // Skipping a repeated amount must not skip the goal check: 1234 ml fell short of 3 L but passes
  // 1 L. The reason text rounds 1.234 to 1.23.
  controller().applyWaterMilliliters(1234);
  EXPECT_TRUE(stored(water).isCompletedToday);
  EXPECT_EQ(lastAttempt(water).reason, QStringLiteral("Health recorded 1.23 L of water today."));
}

TEST_F(AmountsTest, TheWaterRefreshNeverLowersTheStoredAmount) {
  const fake::FakeUser &user = signInAndSync();
  // The figure in `water_oz` is taken as milliliters as it stands: 1800 here is expected back as
  // 1800 below, with no conversion.
  server.tables().insert(QStringLiteral("day_reports"),
                         QJsonObject{{QStringLiteral("id"), QStringLiteral("r1")},
                                     {QStringLiteral("user_id"), user.id},
                                     {QStringLiteral("day"), dayKeyString(now())},
                                     {QStringLiteral("recordings"), QJsonArray{}},
                                     {QStringLiteral("naps"), QJsonArray{}},
                                     {QStringLiteral("water_oz"), 1800}});
  UserHabit water = makeHabit(QStringLiteral("Drink Water"), VerificationType::water, QStringLiteral("3 L"));
  water.todayWaterMilliliters = 2100;
  water.todayWaterAt = now();
  setHabits({water});
  // The report's 1800 is less than the stored 2100, so the refresh leaves the larger amount in
  // place.
  await(controller().refreshWaterFromDayReports(user.id));
  EXPECT_EQ(stored(water).todayWaterMilliliters, 2100);

  // With no stored amount there is nothing to lower, so the same report is now accepted.
  water.todayWaterMilliliters.reset();
  water.todayWaterAt.reset();
  controller().habits.set({water});
  await(controller().refreshWaterFromDayReports(user.id));
  EXPECT_EQ(stored(water).todayWaterMilliliters, 1800);
}

TEST_F(AmountsTest, ProteinIsWrittenOnEveryProteinHabitAndCompletesAtTheGoal) {
  const UserHabit protein = makeHabit(QStringLiteral("Protein"), VerificationType::protein, QStringLiteral("120 g"));
  setHabits({protein});
  controller().updateProteinWatching();  // the desktop's reader has no reading: nothing is written
  EXPECT_FALSE(stored(protein).todayProteinGrams);
  // Watching goes on while the protein goal is unmet and has ended once 130 g passes the goal of
  // 120 g, as the check further down shows.
  EXPECT_TRUE(controller().isWatchingProtein.get());

  controller().applyProteinGrams(130);
  EXPECT_TRUE(stored(protein).isCompletedToday);
  EXPECT_EQ(lastAttempt(protein).reason, QStringLiteral("Health recorded 130 g of protein today."));
  EXPECT_EQ(lastAttempt(protein).metadata.at(QStringLiteral("protein_goal_g")), QStringLiteral("120"));
  EXPECT_FALSE(controller().isWatchingProtein.get());

  // The protein habit a page asks for: by proof, else by a name that holds the word.
  const UserHabit video = makeHabit(QStringLiteral("More PROTEIN"), VerificationType::video);
  // Neither habit is proved by protein, so the lookup falls back to the name. It ignores case and
  // passes over the reading habit that comes first.
  controller().habits.set({makeHabit(QStringLiteral("Reading")), video});
  EXPECT_EQ(controller().proteinHabit()->id, video.id);
}

class SupplementsTest : public AmountsTest {
 protected:
  // A supplement habit keeps its list in `configValue` as text joined by commas, which is why an
  // item's own name cannot hold one.
  static UserHabit supplements(const QString &list) {
    return makeHabit(QStringLiteral("Supplements"), VerificationType::manual, list);
  }
};

TEST_F(SupplementsTest, TickingTheLastItemCompletesAndUntickingTakesItBack) {
  history().loadForUser(QStringLiteral("u1"));
  const UserHabit h = supplements(QStringLiteral("A, B, C"));
  setHabits({h});
  controller().setSupplementTaken(QStringLiteral("A"), true, h.id);
  // Items match whatever their case, so "b" ticks B; otherwise C would not be the last one open
  // and the habit would stay incomplete.
  controller().setSupplementTaken(QStringLiteral("b"), true, h.id);
  EXPECT_FALSE(stored(h).isCompletedToday);
  controller().setSupplementTaken(QStringLiteral("C"), true, h.id);
  EXPECT_TRUE(stored(h).isCompletedToday);
  EXPECT_EQ(lastAttempt(h).reason, QStringLiteral("Checked off every supplement on the list."));
  EXPECT_EQ(history().days.get().size(), 1u);
  EXPECT_EQ(shownNotifications().size(), 1u);

  // Unticking one item undoes what completion added: the attempt and the history day both go. The
  // day's key is kept among the forgotten ones.
  controller().setSupplementTaken(QStringLiteral("B"), false, h.id);
  const UserHabit after = stored(h);
  EXPECT_FALSE(after.isCompletedToday);
  EXPECT_TRUE(after.verificationAttempts->empty());
  EXPECT_TRUE(history().days.get().empty());
  EXPECT_EQ(history().forgottenKeys().size(), 1u);
  EXPECT_EQ(shownNotifications().size(), 1u);  // taking it back tells nobody
}

TEST_F(SupplementsTest, ListChangesAreCleanedAndRemovalsWait) {
  const UserHabit h = supplements(QStringLiteral("A, B"));
  setHabits({h});
  // Each entry tries one cleaning rule: "zinc" repeats Zinc and is dropped, the comma and double
  // space in the fish oil become one space, the empty text goes, and 50 letters are cut to 40.
  std::vector<QString> items{QStringLiteral("Zinc"), QStringLiteral("zinc"), QStringLiteral("Fish,  oil"), QString(),
                             QString(50, u'x')};
  // Three cleaned entries come first, so a list capped at 12 has room for Item 0 to Item 8 and
  // loses the last four.
  for (int i = 0; i < 13; ++i) items.push_back(QStringLiteral("Item %1").arg(i));
  controller().setSupplementList(items, h.id);
  const QStringList list = stored(h).configValue.split(QStringLiteral(", "));
  ASSERT_EQ(list.size(), 12);
  EXPECT_EQ(list[0], QStringLiteral("Zinc"));
  EXPECT_EQ(list[1], QStringLiteral("Fish oil"));
  EXPECT_EQ(list[2], QString(40, u'x'));
  EXPECT_EQ(list[11], QStringLiteral("Item 8"));

  // Fewer items loosen the habit: the old list stays until the delay has passed.
  controller().setSupplementList({QStringLiteral("Zinc")}, h.id);
  EXPECT_EQ(stored(h).configValue.split(QStringLiteral(", ")).size(), 12);
  ASSERT_EQ(stored(h).pendingEdits.size(), 1u);
  // The shorter list lands once its 60 seconds are over, and the call returns true because a
  // change was applied.
  EXPECT_TRUE(controller().applyDueChanges(now().addingTimeInterval(60)));
  EXPECT_EQ(stored(h).configValue, QStringLiteral("Zinc"));
}

TEST_F(SupplementsTest, AddingAnItemToACompletedListTakesTodaysCompletionBack) {
  const UserHabit h = supplements(QStringLiteral("A"));
  setHabits({h});
  controller().setSupplementTaken(QStringLiteral("A"), true, h.id);
  ASSERT_TRUE(stored(h).isCompletedToday);
  // A longer list is stricter, so it is stored at once with no pending edit. B has not been
  // ticked, so today's completion no longer holds.
  controller().setSupplementList({QStringLiteral("A"), QStringLiteral("B")}, h.id);
  EXPECT_EQ(stored(h).configValue, QStringLiteral("A, B"));
  EXPECT_FALSE(stored(h).isCompletedToday);
}

TEST_F(SupplementsTest, AMealCompletesTheDietHabitOncePerDay) {
  const UserHabit diet = makeHabit(QStringLiteral("Keto Diet"), VerificationType::manual, QStringLiteral("Log every meal"));
  setHabits({makeHabit(QStringLiteral("Reading")), diet});
  ASSERT_EQ(controller().dietHabit()->id, diet.id);
  DietMeal meal;
  meal.text = QStringLiteral("Porridge");
  meal.calories = 420;
  meal.proteinGrams = 12;
  meal.carbsGrams = 60;
  meal.fatGrams = 9;
  controller().recordDietMeal(meal, diet.id);
  EXPECT_TRUE(stored(diet).isCompletedToday);
  EXPECT_EQ(lastAttempt(diet).reason, QStringLiteral("Logged Porridge: 420 kcal."));
  // The test has not set `estimated` yet, so this also pins its default to false.
  EXPECT_EQ(lastAttempt(diet).metadata.at(QStringLiteral("diet_estimated")), QStringLiteral("false"));
  meal.estimated = true;
  // A second meal on the same day is still recorded as an attempt, now worded as an estimate, but
  // the habit was already complete and the notification count stays at 1.
  controller().recordDietMeal(meal, diet.id);
  EXPECT_EQ(stored(diet).verificationAttempts->size(), 2u);
  EXPECT_TRUE(lastAttempt(diet).reason.startsWith(QStringLiteral("Estimated ")));
  EXPECT_EQ(shownNotifications().size(), 1u);
}

}  // namespace
}  // namespace vantry::testing
