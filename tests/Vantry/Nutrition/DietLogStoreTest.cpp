// The diet log: one file for every account, the guest's list in user defaults,
// the order of a load and of an add, whole-second times, today's meals, totals,
// and what happens to a file that cannot be read or written.
#include "NutritionTestSupport.h"

#include "platform/core/Json.h"
#include "platform/core/UserDefaults.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace vantry;
using namespace vantry::testing;

namespace {

// Checks the store directly, without a page, by comparing three things: the list it publishes in
// meals, the JSON it leaves behind and what its calls return. Account meals share one file, an
// object with an array for each user id, while the guest's array sits in user defaults.
// loadForUser and addMeal both replace the published list but order it differently, so what a test
// sees depends on which ran last. Files are planted or read back through the two helpers, past the
// store.
class DietLogStoreTest : public NutritionTest {
 protected:
  // Returns a value, so it can't use ASSERT. A file that is absent or isn't JSON gives an empty
  // object besides the failed check.
  static QJsonObject fileObject() {
    QFile f(mealsPath());
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QJsonDocument::fromJson(f.readAll()).object();
  }
  // Writes the bytes as given, so a test can plant a file that the store itself would not produce,
  // such as broken JSON.
  static void writeFile(const QByteArray &bytes) {
    ASSERT_TRUE(platform::DocumentStore::writeAtomically(mealsPath(), bytes));
  }
};

TEST_F(DietLogStoreTest, TwoAccountsShareOneFileAndSeeOnlyTheirOwnMeals) {
  store().addMeal(meal(QStringLiteral("Oats"), testNow()), QStringLiteral("user-a"));
  store().addMeal(meal(QStringLiteral("Rice"), testNow()), QStringLiteral("user-b"));
  store().addMeal(meal(QStringLiteral("Eggs"), testNow()), QStringLiteral("user-a"));

  const QJsonObject file = fileObject();
  // QJsonObject returns its keys sorted, so this doesn't depend on which account was added first.
  EXPECT_EQ(file.keys(), (QStringList{QStringLiteral("user-a"), QStringLiteral("user-b")}));
  EXPECT_EQ(file.value(QStringLiteral("user-b")).toArray().size(), 1);

  store().loadForUser(QStringLiteral("user-b"));
  EXPECT_EQ(textsOf(store().meals.get()), std::vector<QString>{QStringLiteral("Rice")});
  store().loadForUser(QStringLiteral("user-a"));
  // Both meals have the same time, so the sort on load leaves them as the file has them, with the
  // later add in front.
  EXPECT_EQ(textsOf(store().meals.get()), (std::vector<QString>{QStringLiteral("Eggs"), QStringLiteral("Oats")}));
  // An account without an entry in the file loads as an empty list and replaces the meals of the
  // account shown before.
  store().loadForUser(QStringLiteral("user-c"));
  EXPECT_TRUE(store().meals.get().empty());
  // The guest list is apart from every account's.
  store().loadForUser(QString());
  EXPECT_TRUE(store().meals.get().empty());
}

TEST_F(DietLogStoreTest, TheGuestListLivesInDefaultsAndKeepsItsStoredOrder) {
  const DietMeal early = meal(QStringLiteral("Early"), testNow().addingTimeInterval(-3600));
  const DietMeal late = meal(QStringLiteral("Late"), testNow());
  // Stored oldest first on purpose: the guest list is shown as stored, never sorted.
  const QJsonArray stored{early.toJson(), late.toJson()};
  defaults().setData(QStringLiteral("diet_meals_guest"), platform::json::compact(stored));

  store().loadForUser(QString());
  EXPECT_EQ(textsOf(store().meals.get()), (std::vector<QString>{QStringLiteral("Early"), QStringLiteral("Late")}));

  // The new meal goes to the front and the two older ones keep their places, still oldest first.
  store().addMeal(meal(QStringLiteral("Snack"), testNow()), QString());
  EXPECT_EQ(textsOf(store().meals.get()),
            (std::vector<QString>{QStringLiteral("Snack"), QStringLiteral("Early"), QStringLiteral("Late")}));
  const auto data = defaults().data(QStringLiteral("diet_meals_guest"));
  ASSERT_TRUE(data);
  EXPECT_EQ(QJsonDocument::fromJson(*data).array().size(), 3);
  // Guest meals must not create the accounts' file.
  EXPECT_FALSE(QFile::exists(mealsPath()));
}

// The times are 2 hours, 1 minute, 1 hour and 1 hour ago for A, B, C and Tie, so a load gives B,
// C, Tie, A.
TEST_F(DietLogStoreTest, AnAccountLoadsNewestFirstButAnAddOnlyPutsTheNewMealFirst) {
  const DietMeal a = meal(QStringLiteral("A"), testNow().addingTimeInterval(-7200));
  const DietMeal b = meal(QStringLiteral("B"), testNow().addingTimeInterval(-60));
  const DietMeal c = meal(QStringLiteral("C"), testNow().addingTimeInterval(-3600));
  const DietMeal tie = meal(QStringLiteral("Tie"), testNow().addingTimeInterval(-3600));
  writeFile(platform::json::compact(
      QJsonObject{{QStringLiteral("me"), QJsonArray{a.toJson(), b.toJson(), c.toJson(), tie.toJson()}}}));

  store().loadForUser(QStringLiteral("me"));
  // Equal times keep their stored order.
  EXPECT_EQ(textsOf(store().meals.get()),
            (std::vector<QString>{QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("Tie"), QStringLiteral("A")}));

  // The new meal is the oldest by far, yet it comes first. Behind it stands the file's order, A,
  // B, C, Tie, and not the sorted one just loaded: the sort is for showing only, and an add builds
  // on what is stored.
  store().addMeal(meal(QStringLiteral("New"), testNow().addingTimeInterval(-99999)), QStringLiteral("me"));
  EXPECT_EQ(textsOf(store().meals.get()), (std::vector<QString>{QStringLiteral("New"), QStringLiteral("A"),
                                                                QStringLiteral("B"), QStringLiteral("C"),
                                                                QStringLiteral("Tie")}));
}

TEST_F(DietLogStoreTest, AMealIsStoredInItsEightKeysWithTheTimeInWholeSeconds) {
  const DietMeal logged =
      meal(QStringLiteral("Toast"), testNow().addingTimeInterval(0.75), 310, 9, 44, 11, true);
  // The caller gets back the meal it passed in, with the fraction of a second that the file drops.
  EXPECT_EQ(store().addMeal(logged, QStringLiteral("me")), logged);

  const QJsonObject stored = fileObject().value(QStringLiteral("me")).toArray().first().toObject();
  EXPECT_EQ(stored.keys().size(), 8);
  EXPECT_EQ(stored.value(QStringLiteral("id")).toString(), logged.id.toString(QUuid::WithoutBraces).toUpper());
  // The 0.75 is cut off, not rounded, as rounding would give 10:00:01.
  EXPECT_EQ(stored.value(QStringLiteral("at")).toString(), QStringLiteral("2024-03-05T10:00:00Z"));
  EXPECT_EQ(stored.value(QStringLiteral("calories")).toInteger(), 310);
  EXPECT_TRUE(stored.value(QStringLiteral("estimated")).toBool());

  store().loadForUser(QStringLiteral("me"));
  DietMeal expected = logged;
  // After a reload the time is the whole second, so this one field has to be changed before the
  // meals compare equal.
  expected.at = testNow();
  EXPECT_EQ(store().meals.get(), std::vector<DietMeal>{expected});
}

TEST_F(DietLogStoreTest, DeleteRemovesEveryMealWithTheIdAndRewritesAnUnchangedList) {
  const DietMeal twice = meal(QStringLiteral("Twice"), testNow());
  const DietMeal other = meal(QStringLiteral("Other"), testNow());
  store().addMeal(twice, QStringLiteral("me"));
  store().addMeal(other, QStringLiteral("me"));
  // The same meal goes in again under the same id, and the single delete below has to leave
  // neither.
  store().addMeal(twice, QStringLiteral("me"));

  EXPECT_TRUE(store().deleteMeal(twice, QStringLiteral("me")));
  EXPECT_EQ(textsOf(store().meals.get()), std::vector<QString>{QStringLiteral("Other")});
  // Nothing matches any more, but the call still returns true: the result tells whether the write
  // worked, not whether a meal was removed.
  EXPECT_TRUE(store().deleteMeal(twice, QStringLiteral("me")));
  EXPECT_EQ(textsOf(store().meals.get()), std::vector<QString>{QStringLiteral("Other")});
  EXPECT_TRUE(store().deleteMeal(other, QStringLiteral("me")));
  // An account whose meals were all deleted keeps its empty entry.
  EXPECT_EQ(fileObject().value(QStringLiteral("me")).toArray().size(), 0);
  EXPECT_TRUE(fileObject().contains(QStringLiteral("me")));
}

TEST_F(DietLogStoreTest, TodaysMealsEndAtMidnightWhileTheListStillHoldsThem) {
  platform::Clock::setFixed(at(2024, 3, 5, 23, 50));
  store().addMeal(meal(QStringLiteral("Late snack"), at(2024, 3, 5, 23, 45)), QStringLiteral("me"));
  store().addMeal(meal(QStringLiteral("Yesterday"), at(2024, 3, 4, 12, 0)), QStringLiteral("me"));
  EXPECT_EQ(textsOf(store().todayMeals()), std::vector<QString>{QStringLiteral("Late snack")});

  // Fifteen minutes from 23:50 lead to 00:05 on the next day. Nothing is reloaded, so todayMeals
  // has to ask the clock at each call and can't keep an earlier answer.
  platform::Clock::advance(15 * 60);
  EXPECT_TRUE(store().todayMeals().empty());
  EXPECT_EQ(store().meals.get().size(), 2u);
}

// An empty list gives the default totals. The third meal has 5000000000 kcal, more than 32 bits
// hold, so the sum 400 + 350 + 5000000000 = 5000000750 only comes out right in 64-bit arithmetic.
TEST_F(DietLogStoreTest, TotalsCountAndSumEveryMeal) {
  EXPECT_EQ(DietLogStore::totalCalories({}), DietTotals{});
  const std::vector<DietMeal> meals{meal(QStringLiteral("a"), testNow(), 400, 20, 40, 15),
                                    meal(QStringLiteral("b"), testNow(), 350, 31, 2, 0),
                                    meal(QStringLiteral("c"), testNow(), 5000000000, 1, 1, 1)};
  EXPECT_EQ(DietLogStore::totalCalories(meals), (DietTotals{3, 5000000750, 52, 43, 16}));
}

TEST_F(DietLogStoreTest, AnUnreadableFileIsMovedAsideBeforeTheNextAdd) {
  // Cut off in the middle of a value, so the whole file fails to parse, including the part that
  // belongs to another account.
  const QByteArray broken = R"({"other-account": [{"id": "8D5B7C2E-0000-4000-8000-000000000001", "at": )";
  writeFile(broken);

  store().loadForUser(QStringLiteral("me"));
  EXPECT_TRUE(store().meals.get().empty());
  ASSERT_TRUE(store().addMeal(meal(QStringLiteral("Soup"), testNow()), QStringLiteral("me")));

  // The add starts a new file with only this account in it.
  EXPECT_EQ(fileObject().keys(), QStringList{QStringLiteral("me")});
  const QStringList aside = movedAside();
  ASSERT_EQ(aside.size(), 1);
  QFile kept(platform::Paths::documentsDir() + u'/' + aside.front());
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  // The old file is kept byte for byte, so the other account's data isn't lost when the new file
  // takes its place.
  EXPECT_EQ(kept.readAll(), broken);
}

// A single bad entry is treated differently from a broken file: the JSON parses, so nothing is
// moved aside and only that entry is left out of the list.
TEST_F(DietLogStoreTest, AMealMissingAKeyIsSkippedButKeptInTheFile) {
  QJsonObject partial = meal(QStringLiteral("Partial"), testNow()).toJson();
  partial.remove(QStringLiteral("fatGrams"));
  const DietMeal whole = meal(QStringLiteral("Whole"), testNow());
  writeFile(platform::json::compact(
      QJsonObject{{QStringLiteral("me"), QJsonArray{partial, whole.toJson()}},
                  {QStringLiteral("friend"), QJsonArray{whole.toJson()}}}));

  store().loadForUser(QStringLiteral("me"));
  EXPECT_EQ(textsOf(store().meals.get()), std::vector<QString>{QStringLiteral("Whole")});
  store().addMeal(meal(QStringLiteral("Added"), testNow()), QStringLiteral("me"));
  // The three are Partial, Whole and Added. An add has to carry over the stored entries as they
  // are; writing back just the meals it could read would drop Partial.
  EXPECT_EQ(fileObject().value(QStringLiteral("me")).toArray().size(), 3);
  EXPECT_EQ(fileObject().value(QStringLiteral("friend")).toArray().size(), 1);
  EXPECT_TRUE(movedAside().isEmpty());
}

TEST_F(DietLogStoreTest, AFailedWriteIsReportedAndTheListShowsWhatIsStored) {
  store().addMeal(meal(QStringLiteral("Kept"), testNow()), QStringLiteral("me"));
  const auto unblock = blockDocuments();

  EXPECT_FALSE(store().addMeal(meal(QStringLiteral("Lost"), testNow()), QStringLiteral("me")));
  // Neither Lost nor the earlier Kept is shown, so after a failed write the list is not simply
  // left as it was in memory.
  EXPECT_TRUE(store().meals.get().empty());
  // This meal was never added, but a delete writes even when nothing matches, so the blocked
  // folder makes it fail.
  EXPECT_FALSE(store().deleteMeal(meal(QStringLiteral("Any"), testNow()), QStringLiteral("me")));
  unblock();
}

}  // namespace
