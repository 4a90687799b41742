/*
 * Checks how a habit's name and free-text goal steer its behaviour, and how operations on a habit
 * change its state. The first tests cover name matching and the category rank used for sorting.
 * The others build a habit with a local helper and check its goal text, methods, places, step
 * window, supplement ticks and image description. Tests that depend on today or on the locale use
 * a fixture that fixes both.
 */
#include "Habits/HabitKinds.h"
#include "Habits/UserHabit.h"

#include "platform/core/Calendar.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QLocale>

namespace vantry::habit_kinds_test {
using platform::Date;
namespace cal = platform::Calendar;

namespace {
// The name can be set so that two methods of the same type still compare as different.
VerificationMethod plainMethod(VerificationType type, const char *name = "M") {
  VerificationMethod m;
  m.type = type;
  m.name = QString::fromLatin1(name);
  return m;
}

// The single method and the list start out in agreement, with the list holding just the primary
// method, which is the state setVerificationMethods keeps.
UserHabit habit(const char *name, const char *configValue, VerificationType type = VerificationType::manual) {
  UserHabit h;
  h.templateName = QString::fromUtf8(name);
  h.configValue = QString::fromUtf8(configValue);
  h.verificationMethod = plainMethod(type);
  h.verificationMethods = {h.verificationMethod};
  return h;
}

// "Today" is a fixed local noon; the clock goes back to the system after each test.
class HabitOnFixedDay : public ::testing::Test {
 protected:
  void SetUp() override {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Noon leaves room on both sides: going back half an hour or a few seconds stays within the
    // same day.
    noon = *cal::date(2024, 5, 1, 12, 0, 0);
    platform::Clock::setFixed(noon);
  }
  void TearDown() override {
    platform::Clock::useSystem();
    QLocale::setDefault(QLocale::c());
  }
  Date noon;
};
}  // namespace

TEST(HabitKinds, NameTestsIgnoreCase) {
  // The built-in tech-use template's own name counts, in any case.
  EXPECT_TRUE(isTechUseHabitName(QStringLiteral("Vadezav Urer Ide")));
  EXPECT_TRUE(isTechUseHabitName(QStringLiteral("vadezav urer ide")));
  EXPECT_EQ(habitCategorySortRank(QStringLiteral("VADEZAV URER IDE")), 0);
  EXPECT_TRUE(isTechUseHabitName(QStringLiteral("Healthy Tech Use")));
  EXPECT_TRUE(isTechUseHabitName(QStringLiteral("Less DISTRACTION")));
  EXPECT_TRUE(isExerciseHabitName(QStringLiteral("Morning Gym")));
  EXPECT_TRUE(isWaterHabitName(QStringLiteral("Hydration")));
  EXPECT_TRUE(isSupplementHabitName(QStringLiteral("Vitamin D")));
  EXPECT_TRUE(isSleepHabitName(QStringLiteral("Wake Up early")));
  // The match needs the two words "wake up"; written as one word they do not count.
  EXPECT_FALSE(isSleepHabitName(QStringLiteral("Wakeup")));
}

TEST(HabitKinds, CategoryRankTakesTheFirstMatchingRow) {
  struct Row {
    const char *name;
    int rank;
  };
  // Matching looks inside words, so "Bread baking" ranks 4 because it contains "read". "Piano"
  // matches no category and gets 100, which sorts last.
  const std::vector<Row> rows = {
      {"Meditation walk", 2}, {"Bread baking", 4}, {"Drink Water", 9},  {"Protein shake", 10},
      {"Diet", 10},           {"Piano", 100},      {"Healthy Tech", 0}, {"Gratitude list", 5},
      {"Brush Teeth", 6},     {"Meal prep", 7},    {"Vitamins", 11},    {"Sleep", 1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(habitCategorySortRank(QString::fromLatin1(row.name)), row.rank);
  }
  // Names of equal rank must keep their input order: Piano and Guitar both rank 100, and Piano
  // stays first although Guitar comes first in the alphabet.
  const std::vector<QString> sorted =
      sortedByHabitCategory(std::vector<QString>{"Piano", "Drink Water", "Reading", "Guitar", "Sleep"},
                            [](const QString &s) { return s; });
  EXPECT_EQ(sorted, (std::vector<QString>{"Sleep", "Reading", "Drink Water", "Piano", "Guitar"}));
}

TEST_F(HabitOnFixedDay, BedWakeWindowNeedsTheActivityTypeAndTwoClockTimes) {
  // The value looks like a sleep window, but the method type is manual, so it is shown exactly as
  // typed.
  auto sleep = habit("Sleep", "22:30-07:00");
  EXPECT_FALSE(sleep.bedWakeWindow());
  EXPECT_EQ(sleep.goalText(), QStringLiteral("22:30-07:00"));

  sleep.setVerificationMethods({plainMethod(VerificationType::activity)});
  ASSERT_TRUE(sleep.bedWakeWindow());
  EXPECT_EQ(*sleep.bedWakeWindow(), std::make_pair(QStringLiteral("22:30"), QStringLiteral("07:00")));
  QString goal = sleep.goalText();
  // Both kinds of no-break space are replaced, so the check does not depend on which one the
  // locale data uses.
  goal.replace(u'\u202f', u' ').replace(u'\u00a0', u' ');
  EXPECT_EQ(goal, QStringLiteral("Bed 10:30 PM \u00B7 Wake 7:00 AM"));

  // One time alone, words, and an hour of 25 each prevent a window; both ends must be valid clock
  // times.
  for (const char *value : {"22:30", "late-early", "22:30-25:00"}) {
    SCOPED_TRACE(value);
    sleep.configValue = QString::fromLatin1(value);
    EXPECT_FALSE(sleep.bedWakeWindow());
  }
  // An empty piece does not use up the split.
  sleep.configValue = QStringLiteral("-22:30-07:00");
  EXPECT_TRUE(sleep.bedWakeWindow());
}

TEST_F(HabitOnFixedDay, GoalTextPerKind) {
  struct Row {
    const char *name;
    const char *configValue;
    const char *expected;
  };
  // Water amounts are shown in litres, so 1893 ml becomes 1.89 L, and text that cannot be read
  // falls back to 2 L. Protein falls back to 150 g. "Diet" shares protein's category rank but not
  // its unit, so 120 stays bare.
  const std::vector<Row> rows = {
      {"Drink Water", "1893 ml", "1.89 L"},
      {"Drink Water", "2 L", "2 L"},
      {"Drink Water", "lots", "2 L"},
      {"Protein", "120", "120 g"},
      {"Protein", "", "150 g"},
      {"Diet", "120", "120"},
      {"Supplements", "", "Nothing on the list"},
      {"Supplements", "Zinc, Iron", "Zinc, Iron"},
      {"Supplements", "take my supplements", "Creatine, Whey Protein, Magnesium, Omega-3, Vitamin D"},
      {"Read", "20 min", "20 min"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(std::string(row.name) + " / " + row.configValue);
    EXPECT_EQ(habit(row.name, row.configValue).goalText(), QString::fromUtf8(row.expected));
  }
}

TEST(UserHabitOperations, SettingMethodsKeepsOnePerTypeAndThePrimaryFirst) {
  auto h = habit("Read", "10 min", VerificationType::video);
  const auto primary = h.verificationMethod;
  // An empty list keeps the present primary method, so a habit is not left without a way to verify
  // it.
  h.setVerificationMethods({});
  EXPECT_EQ(h.verificationMethods, std::vector<VerificationMethod>{primary});
  EXPECT_EQ(h.verificationMethod, primary);

  const auto a = plainMethod(VerificationType::manual, "A"), b = plainMethod(VerificationType::manual, "B"),
             c = plainMethod(VerificationType::journal, "C");
  // A and B are both manual, so the first one wins and B is dropped; the primary then follows the
  // head of the list.
  h.setVerificationMethods({a, b, c});
  EXPECT_EQ(h.verificationMethods, (std::vector<VerificationMethod>{a, c}));
  EXPECT_EQ(h.verificationMethod, a);
  EXPECT_TRUE(h.usesVerificationType(VerificationType::journal));
  EXPECT_FALSE(h.usesVerificationType(VerificationType::video));

  // With the list empty, the query must still find the type of the single primary method.
  h.verificationMethods.clear();
  EXPECT_TRUE(h.usesVerificationType(VerificationType::manual));
}

TEST(UserHabitOperations, PrimaryPlaceReplacesOnlyTheFirst) {
  auto h = habit("Gym", "");
  HabitLocation a, b, c;
  a.locationName = QStringLiteral("A");
  b.locationName = QStringLiteral("B");
  c.locationName = QStringLiteral("C");
  h.setPrimaryLocation(a);
  EXPECT_EQ(h.locations, std::vector<HabitLocation>{a});
  h.locations.push_back(b);
  h.setPrimaryLocation(c);
  EXPECT_EQ(h.locations, (std::vector<HabitLocation>{c, b}));
  // Passing no place clears the whole list, including B, and not just the first entry.
  h.setPrimaryLocation(std::nullopt);
  EXPECT_TRUE(h.locations.empty());
}

TEST_F(HabitOnFixedDay, BestStepWindowIsTodaysLastHalfHourUpToItsEnd) {
  auto h = habit("Walk", "3000 steps in 30 min", VerificationType::stepCount);
  const Date midnight = cal::startOfDay(noon);
  // The window needs a step count, a day and an end time; the cases below take these away or
  // change them one at a time.
  h.bestStepWindowSteps = 3500;
  h.bestStepWindowDay = noon;
  h.bestStepWindowEnd = noon;
  auto window = h.bestStepWindowInterval();
  ASSERT_TRUE(window);
  // The start is the end minus 1800 seconds, so a window ending at noon begins at 11:30.
  EXPECT_EQ(window->first, noon.addingTimeInterval(-1800));
  // Times only, in the locale's short style, the two ends joined by the locale's dash.
  EXPECT_EQ(h.bestStepWindowText(), QStringLiteral("11:30\u202FAM\u2009\u2013\u200912:00\u202FPM"));
  // The text is built from the default locale at each call, so the same habit reads differently
  // after the switch. The US locale is put back afterwards.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(h.bestStepWindowText(), QStringLiteral("11:30\u201312:00 Uhr"));
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

  // An end at 00:10 would put the start at 23:40 yesterday; it is held at midnight instead,
  // leaving a ten-minute window.
  h.bestStepWindowEnd = midnight.addingTimeInterval(600);
  window = h.bestStepWindowInterval();
  ASSERT_TRUE(window);
  EXPECT_EQ(window->first, midnight);

  // With the end at midnight the window would have no length, so none is given.
  h.bestStepWindowEnd = midnight;
  EXPECT_FALSE(h.bestStepWindowInterval());
  EXPECT_FALSE(h.bestStepWindowText());

  h.bestStepWindowEnd = noon;
  h.bestStepWindowDay = cal::addingDays(noon, -1);
  EXPECT_FALSE(h.bestStepWindowInterval());
  // Today's day is restored first, so the missing step count is the only reason left for having no
  // window.
  h.bestStepWindowDay = noon;
  h.bestStepWindowSteps.reset();
  EXPECT_FALSE(h.bestStepWindowInterval());
}

TEST_F(HabitOnFixedDay, SupplementTicksCountOnlyTodayAndOnlyForListedNames) {
  auto h = habit("Supplements", "Zinc, Iron, Vitamin D");
  const Date yesterday = cal::addingDays(noon, -1);
  // Yesterday's ticks are still stored, but the day kept beside them makes them read as none for
  // today.
  h.supplementsTaken = {QStringLiteral("zinc")};
  h.supplementsTakenDay = yesterday;
  EXPECT_TRUE(h.supplementsTakenToday().empty());

  h.setSupplementTaken(QStringLiteral("Iron"), true, noon);
  EXPECT_EQ(h.supplementsTaken, std::vector<QString>{"Iron"});  // yesterday's tick is gone
  EXPECT_TRUE(h.hasTakenSupplementToday(QStringLiteral("IRON")));

  // The name is stored cleaned but in the case it was typed, while today's list shows it in the
  // spelling of the habit's own list.
  h.setSupplementTaken(QStringLiteral("  vitamin ,  d "), true, noon);
  EXPECT_EQ(h.supplementsTaken, (std::vector<QString>{"Iron", "vitamin d"}));
  EXPECT_EQ(h.supplementsTakenToday(), (std::vector<QString>{"Iron", "Vitamin D"}));

  // A name that is not on the habit's list is stored yet left out of today's ticks, so the count
  // stays at 2.
  h.setSupplementTaken(QStringLiteral("Fish oil"), true, noon);
  EXPECT_EQ(h.supplementsTaken.back(), QStringLiteral("Fish oil"));
  EXPECT_EQ(h.supplementsTakenToday().size(), 2u);
  // Unticking rebuilds the stored names from the listed ones, which also turns "vitamin d" into
  // "Vitamin D".
  h.setSupplementTaken(QStringLiteral("Iron"), false, noon);
  EXPECT_EQ(h.supplementsTaken, std::vector<QString>{"Vitamin D"});  // the unlisted name is dropped

  // The name is empty once cleaned, so the call must change nothing. Passing yesterday makes this
  // strict, as the stored day would otherwise move.
  const auto before = h;
  h.setSupplementTaken(QStringLiteral(" , "), true, yesterday);
  EXPECT_EQ(h, before);
}

TEST_F(HabitOnFixedDay, CompletionFillsTheListAndAnUntakenItemWithdrawsIt) {
  auto h = habit("Supplements", "Zinc, Iron");
  // The habit was completed without single ticks, so all listed names are filled in and the
  // completion time becomes the tick day.
  h.isCompletedToday = true;
  h.lastCompletedDate = noon;
  h.fillSupplementsTakenFromCompletion();
  EXPECT_EQ(h.supplementsTaken, (std::vector<QString>{"Zinc", "Iron"}));
  EXPECT_EQ(h.supplementsTakenDay, noon);
  // With every item taken, the completion stands and nothing is withdrawn.
  EXPECT_FALSE(h.reconcileSupplementCompletion(noon));

  const Date earlier = cal::addingDays(noon, -2);
  auto attempt = [](Date d, bool success, VerificationAttemptSource source) {
    VerificationAttempt a;
    a.date = d;
    a.success = success;
    a.source = source;
    return a;
  };
  // Of these four, withdrawing removes just today's successful manual check-off. The earlier
  // success, the failed attempt and the video success stay, which leaves three.
  h.verificationAttempts = std::vector<VerificationAttempt>{
      attempt(earlier, true, VerificationAttemptSource::manualCheckOff),
      attempt(noon.addingTimeInterval(-60), true, VerificationAttemptSource::manualCheckOff),
      attempt(noon.addingTimeInterval(-30), false, VerificationAttemptSource::manualCheckOff),
      attempt(noon.addingTimeInterval(-10), true, VerificationAttemptSource::videoAI),
  };
  h.setSupplementTaken(QStringLiteral("Iron"), false, noon);
  EXPECT_TRUE(h.reconcileSupplementCompletion(noon));
  EXPECT_FALSE(h.isCompletedToday);
  ASSERT_EQ(h.verificationAttempts->size(), 3u);
  // The date goes back to the success two days before, not to today's video success, although that
  // attempt is kept.
  EXPECT_EQ(h.lastCompletedDate, earlier);
  EXPECT_FALSE(h.reconcileSupplementCompletion(noon));  // no longer completed

  // An empty list also withdraws the completion, and the attempts, unset until then, become an
  // empty list.
  auto empty = habit("Vitamin", "");
  empty.isCompletedToday = true;
  EXPECT_TRUE(empty.reconcileSupplementCompletion(noon));
  ASSERT_TRUE(empty.verificationAttempts);
  EXPECT_TRUE(empty.verificationAttempts->empty());
}

TEST(UserHabitTaskDescription, OwnDescriptionThenNameRules) {
  // These four texts come from the function under test and serve as references for the table. The
  // phrase checks tie each one to its subject, so the rest of the wording can change without
  // touching the rows.
  const QString meditation = habit("Meditation", "").imageTaskDescription();
  const QString exercise = habit("Morning Workout", "").imageTaskDescription();
  const QString reading = habit("Reading", "").imageTaskDescription();
  const QString brushing = habit("Brush Teeth", "").imageTaskDescription();
  EXPECT_TRUE(meditation.contains(QStringLiteral("simply sitting still \u2014 for example")));
  EXPECT_TRUE(exercise.contains(QStringLiteral("physically exercising \u2014 for example")));
  EXPECT_TRUE(reading.contains(QStringLiteral("they are reading \u2014 holding")));
  EXPECT_TRUE(brushing.contains(QStringLiteral("brushing their teeth \u2014 holding")));

  struct Row {
    const char *name;
    std::optional<QString> description;
    QString expected;
  };
  // Reading is tested before brushing, so "Read and brush" gets the reading text. A habit's own
  // description wins once trimmed, and one made only of white space counts as absent. Names
  // without a rule get a general sentence that quotes the name.
  const std::vector<Row> rows = {
      {"Bread baking", {}, reading},
      {"Tooth care", {}, brushing},
      {"Read and brush", {}, reading},
      {"Meditation", QStringLiteral("  Sitting on my mat \n"), QStringLiteral("Sitting on my mat")},
      {"Meditation", QStringLiteral(" \n\t"), meditation},
      {"Mindfulness",
       {},
       QStringLiteral("There is a person present in the image and they are clearly and actively doing "
                      "\"Mindfulness\" right now.")},
      {"Walk Outside",
       {},
       QStringLiteral("There is a person present in the image and they are clearly and actively doing "
                      "\"Walk Outside\" right now.")},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    auto h = habit(row.name, "");
    h.verificationDescription = row.description;
    EXPECT_EQ(h.imageTaskDescription(), row.expected);
  }
}

}  // namespace vantry::habit_kinds_test
