// The diet page hosted headless: totals, logging and its status lines, the
// number rows, the missing-key hint, an estimate in flight, a late estimate
// dropped, and a meal that could not be stored.
#include "NutritionTestSupport.h"

#include "Habits/HabitEntryLog.h"
#include "Health/Screens/DietLogPage.h"

#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

using namespace vantry;
using namespace vantry::testing;
using vantry_testing::matchesReference;

namespace {

// Runs DietLogPage in a headless harness as a user would: type a description, tap controls found
// by identifier, then check the page's text, the stored meals and the habit. Habits, a key and
// queued chat answers have to be in place before the tap that needs them, because a tap on
// estimate sends its request straight away. The page keeps its own numbers, description and status
// line, while totals and rows follow the store, so the tests compare both sides. Only the last
// test signs in, since an account's meals live in a file that can be blocked.
class DietLogPageTest : public NutritionTest {
 protected:
  static UserHabit dietHabit() {
    UserHabit h = makeHabit(QStringLiteral("Healthy Diet"), VerificationType::manual, QStringLiteral("Log my meals"));
    h.color = QStringLiteral("5B7FA3");
    return h;
  }
  // Typing goes to whatever holds the focus, so the field is tapped first. Text is added to what
  // the field already holds, so a test that wants a fresh description must call this after a save
  // has emptied it.
  static void describe(ui::testing::Harness &h, const QString &text) {
    h.tap(h.find(QStringLiteral("diet-meal-text")));
    h.type(text);
  }
  // Finds the control again before each tap instead of holding one handle across the redraws that
  // the taps cause.
  static void press(ui::testing::Harness &h, const QString &identifier, int times = 1) {
    for (int i = 0; i < times; ++i) h.tap(h.find(identifier));
  }
  static QString status(const ui::testing::Harness &h) { return textOf(h, QStringLiteral("diet-log-status")); }
  // A failed ASSERT leaves only this helper, not the calling test, which would then run on without
  // a key.
  static void storeKey() { ASSERT_TRUE(OpenRouterClient::storeAPIKey(QStringLiteral("sk-diet"))); }
  // The delay, in milliseconds, holds the answer back so that a test can act on the page while the
  // request is still open.
  static fake::Answer reply(const QString &json, int delayMs = 0) {
    fake::Answer a = fake::FakeChatCompletions::content(json);
    a.delayMs = delayMs;
    return a;
  }
};

TEST_F(DietLogPageTest, LoggingMealsCreditsTheDietHabitAndUpdatesTheTotals) {
  const UserHabit diet = dietHabit();
  setHabits({diet});
  ui::testing::Harness h(DietLogPage{}, {520, 1400});
  EXPECT_EQ(textOf(h, QStringLiteral("diet-today-calories")), QStringLiteral("0"));
  EXPECT_TRUE(h.findText(QStringLiteral("0 meals today")));
  EXPECT_FALSE(h.findText(QStringLiteral("Today's meals")));
  EXPECT_FALSE(h.find(QStringLiteral("diet-save")).isEnabled());
  EXPECT_FALSE(h.find(QStringLiteral("diet-estimate")).isEnabled());

  // Typed with blanks and a newline around it; the meal row is looked up below without them.
  describe(h, QStringLiteral("  Oatmeal with berries \n"));
  press(h, QStringLiteral("diet-save"));
  // The first meal of the day gets this line; from the second on, the status gives the count and
  // the calories instead.
  EXPECT_EQ(status(h), QStringLiteral("Logged \u2014 that's the day earned."));
  EXPECT_TRUE(h.findText(QStringLiteral("1 meal today")));
  EXPECT_TRUE(h.findText(QStringLiteral("Oatmeal with berries")));
  EXPECT_TRUE(h.findText(QStringLiteral("400 kcal \u00B7 P 20 \u00B7 C 40 \u00B7 F 15 g")));
  EXPECT_TRUE(stored(diet).isCompletedToday);

  describe(h, QStringLiteral("Soup"));
  // Each press moves calories by 10, so five take the starting 400 to 350. With the first meal's
  // 400 the day comes to 750.
  press(h, QStringLiteral("diet-calories-minus"), 5);
  EXPECT_EQ(textOf(h, QStringLiteral("diet-calories")), QStringLiteral("350 kcal"));
  press(h, QStringLiteral("diet-save"));
  EXPECT_EQ(status(h), QStringLiteral("Logged \u2014 2 meals, 750 kcal today."));
  EXPECT_EQ(textOf(h, QStringLiteral("diet-today-calories")), QStringLiteral("750"));
  EXPECT_TRUE(h.findText(QStringLiteral("2 meals today")));
  EXPECT_TRUE(h.findText(QStringLiteral("40 g")));  // protein: 20 + 20
  // The numbers stay for the next meal; the description goes.
  EXPECT_EQ(textOf(h, QStringLiteral("diet-calories")), QStringLiteral("350 kcal"));
  // An empty description disables saving, so the same meal can't be logged twice by a second tap.
  EXPECT_FALSE(h.find(QStringLiteral("diet-save")).isEnabled());
  h.advance(0.5);
  EXPECT_TRUE(matchesReference(h, "diet-log-two-meals"));

  // Deleting leaves the status line as it was and counts from what is stored.
  const DietMeal first = store().meals.get().back();
  // The newest meal is first in the list, so the one taken from the back is the oatmeal with its
  // 400 kcal.
  press(h, QStringLiteral("diet-delete-") + platform::json::uuidText(first.id));
  EXPECT_TRUE(h.findText(QStringLiteral("1 meal today")));
  EXPECT_EQ(status(h), QStringLiteral("Logged \u2014 2 meals, 750 kcal today."));
  describe(h, QStringLiteral("Tea"));
  press(h, QStringLiteral("diet-save"));
  // One 350 kcal meal is left after the delete and Tea is saved with the 350 still in the rows:
  // 700, not 750 plus 350.
  EXPECT_EQ(status(h), QStringLiteral("Logged \u2014 2 meals, 700 kcal today."));
}

TEST_F(DietLogPageTest, NumberRowsStayInTheirRangesAndAPressClearsTheEstimate) {
  setHabits({});
  ui::testing::Harness h(DietLogPage{}, {520, 1400});
  // Twenty presses are more than the starting 15 g needs at a gram or more each, so the row has to
  // stop at 0.
  press(h, QStringLiteral("diet-fat-minus"), 20);
  EXPECT_EQ(textOf(h, QStringLiteral("diet-fat")), QStringLiteral("0 g"));
  // From 400, 300 steps of 10 would reach 3400; the row stops at 3000.
  press(h, QStringLiteral("diet-calories-plus"), 300);
  EXPECT_EQ(textOf(h, QStringLiteral("diet-calories")), QStringLiteral("3000 kcal"));

  storeKey();
  // Chosen above the 3000 that the buttons stop at, to show that an estimate is taken over as it
  // comes.
  chat.queueReply(reply(QStringLiteral(R"({"calories": 3500, "protein_g": 90, "carbs_g": 400, "fat_g": 120})")));
  describe(h, QStringLiteral("A feast"));
  press(h, QStringLiteral("diet-estimate"));
  ASSERT_TRUE(settleUntil(h, [&] { return h.find(QStringLiteral("diet-log-status")).exists(); }));
  EXPECT_EQ(textOf(h, QStringLiteral("diet-calories")), QStringLiteral("3500 kcal"));
  // A press steps down from the estimate itself, 3500 to 3490, and does not pull it back to 3000
  // first. It also makes the numbers the user's own, so the meal below is saved with estimated
  // off.
  press(h, QStringLiteral("diet-calories-minus"));
  EXPECT_EQ(textOf(h, QStringLiteral("diet-calories")), QStringLiteral("3490 kcal"));
  press(h, QStringLiteral("diet-save"));
  ASSERT_EQ(store().meals.get().size(), 1u);
  EXPECT_EQ(store().meals.get().front().calories, 3490);
  EXPECT_FALSE(store().meals.get().front().estimated);
}

TEST_F(DietLogPageTest, WithoutAKeyTheHintShowsAndNothingIsAsked) {
  setHabits({});
  ui::testing::Harness h(DietLogPage{}, {520, 1400});
  describe(h, QStringLiteral("Pasta"));
  press(h, QStringLiteral("diet-estimate"));
  // No status line exists until the page has something to say, so its appearance marks the end of
  // the attempt.
  ASSERT_TRUE(settleUntil(h, [&] { return h.find(QStringLiteral("diet-log-status")).exists(); }));
  EXPECT_EQ(status(h), QStringLiteral("No OpenRouter API key in the keyring yet: store it with the secret-tool "
                                      "command in Vantry's README (account openrouter_api_key) \u2014 or just "
                                      "enter the values by hand."));
  EXPECT_TRUE(h.find(QStringLiteral("diet-estimate")).isEnabled());
  EXPECT_TRUE(chat.completions().empty());
  h.advance(0.5);
  EXPECT_TRUE(matchesReference(h, "diet-log-missing-key"));
}

TEST_F(DietLogPageTest, AnEstimateFillsTheNumbersAndTheMealIsSavedAsEstimated) {
  const UserHabit diet = dietHabit();
  setHabits({diet});
  storeKey();
  // The reply is fenced and has a fraction, so this also covers the parser on the way to the page:
  // 512.6 becomes 513. The 300 ms leave room for the checks made while the request is open.
  chat.queueReply(reply(QStringLiteral("```json\n{\"calories\": 512.6, \"protein_g\": 31, \"carbs_g\": 55, \"fat_g\": 17}\n```"),
                        300));
  ui::testing::Harness h(DietLogPage{}, {520, 1400});
  describe(h, QStringLiteral("Chicken burrito"));
  press(h, QStringLiteral("diet-estimate"));
  h.advance(0.05);
  // In flight: the button is busy, saving stays open.
  EXPECT_FALSE(h.find(QStringLiteral("diet-estimate")).isEnabled());
  EXPECT_TRUE(h.find(QStringLiteral("diet-save")).isEnabled());
  ASSERT_TRUE(chat.waitForRequests(QStringLiteral("/api/v1/chat/completions"), 1));
  // The busy button's frame is left out of the comparison, so the picture checks the rest of the
  // page whatever the button shows at that moment.
  EXPECT_TRUE(matchesReference(h, "diet-log-estimating", {.ignoredAreas = {h.find(QStringLiteral("diet-estimate")).frame()}}));

  ASSERT_TRUE(settleUntil(h, [&] { return h.find(QStringLiteral("diet-log-status")).exists(); }));
  EXPECT_EQ(status(h), QStringLiteral("Estimated 513 kcal \u2014 check the numbers, then log the meal."));
  EXPECT_EQ(textOf(h, QStringLiteral("diet-calories")), QStringLiteral("513 kcal"));
  EXPECT_EQ(textOf(h, QStringLiteral("diet-protein")), QStringLiteral("31 g"));
  EXPECT_TRUE(h.find(QStringLiteral("diet-estimate")).isEnabled());

  // Editing only the description keeps the numbers marked as estimated.
  h.type(QStringLiteral(" bowl"));
  // The field kept its focus through the tap on estimate, so the typed text landed at the end of
  // the description.
  press(h, QStringLiteral("diet-save"));
  ASSERT_EQ(store().meals.get().size(), 1u);
  const DietMeal saved = store().meals.get().front();
  EXPECT_EQ(saved.text, QStringLiteral("Chicken burrito bowl"));
  EXPECT_TRUE(saved.estimated);
  EXPECT_EQ(saved.calories, 513);
  EXPECT_TRUE(h.findText(QStringLiteral("Estimated")));
}

TEST_F(DietLogPageTest, AnEstimateThatArrivesAfterASaveIsDropped) {
  setHabits({});
  storeKey();
  chat.queueReply(reply(QStringLiteral(R"({"calories": 900, "protein_g": 50, "carbs_g": 80, "fat_g": 40})"), 400));
  ui::testing::Harness h(DietLogPage{}, {520, 1400});
  describe(h, QStringLiteral("Lunch"));
  press(h, QStringLiteral("diet-estimate"));
  ASSERT_TRUE(chat.waitForRequests(QStringLiteral("/api/v1/chat/completions"), 1));
  // Saving while the request is open stores the starting numbers and makes the coming answer
  // belong to a meal that is already logged.
  press(h, QStringLiteral("diet-save"));
  EXPECT_EQ(status(h), QStringLiteral("Logged \u2014 that's the day earned."));

  // The next meal's description enables the button once the late answer has been dealt with.
  describe(h, QStringLiteral("Dinner"));
  // A description alone isn't enough here: the button stays disabled until the open request has
  // ended, so two estimates can't overlap.
  EXPECT_FALSE(h.find(QStringLiteral("diet-estimate")).isEnabled());
  ASSERT_TRUE(settleUntil(h, [&] { return h.find(QStringLiteral("diet-estimate")).isEnabled(); }));
  // Proves that the answer did arrive. Without this, the 400 below could just mean that the 900
  // was still on its way.
  EXPECT_EQ(chat.answersFinished(), 1);
  EXPECT_EQ(textOf(h, QStringLiteral("diet-calories")), QStringLiteral("400 kcal"));
  EXPECT_EQ(status(h), QStringLiteral("Logged \u2014 that's the day earned."));
  press(h, QStringLiteral("diet-save"));
  ASSERT_EQ(store().meals.get().size(), 2u);
  EXPECT_FALSE(store().meals.get().front().estimated);
  EXPECT_EQ(store().meals.get().front().calories, 400);
}

TEST_F(DietLogPageTest, AMealThatCannotBeStoredShowsRedAndCreditsNothing) {
  // The guest list is kept in user defaults, which blocking the documents folder would not touch,
  // so the failure needs an account. The sync is waited for before the habit is set and the folder
  // blocked.
  signIn();
  waitForSync();
  const UserHabit diet = dietHabit();
  setHabits({diet});
  ui::testing::Harness h(DietLogPage{}, {520, 1400});
  const auto unblock = blockDocuments();
  describe(h, QStringLiteral("Sandwich"));
  press(h, QStringLiteral("diet-save"));
  EXPECT_EQ(status(h), QStringLiteral("Couldn't save this meal, so nothing was logged. Try again."));
  // The description survives a failed save, so the second press further down can store the meal
  // without typing it again.
  EXPECT_EQ(h.find(QStringLiteral("diet-meal-text")).text(), QStringLiteral("Sandwich"));
  EXPECT_FALSE(stored(diet).isCompletedToday);
  EXPECT_TRUE(h.findText(QStringLiteral("0 meals today")));
  h.advance(0.5);
  EXPECT_TRUE(matchesReference(h, "diet-log-not-stored"));
  unblock();

  press(h, QStringLiteral("diet-save"));
  EXPECT_EQ(status(h), QStringLiteral("Logged \u2014 that's the day earned."));
  EXPECT_TRUE(stored(diet).isCompletedToday);
}

}  // namespace
