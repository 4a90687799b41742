// Period scores of the friends page: the habit model, the captions and the
// scorer (the tests run in UTC).
#include "Social/FriendHabit.h"
#include "Habits/UserHabit.h"
#include "Habits/SleepGoalSummary.h"
#include "Social/DayFilterStatistics.h"
#include "Social/HabitPeriodScore.h"

#include "platform/core/Calendar.h"
#include "platform/core/Json.h"
#include "support/ZoneScope.h"

#include <gtest/gtest.h>

#include <QDate>

#include <cmath>
#include <tuple>

namespace vantry {
namespace {

// Builds a moment in June 2026, midnight by default. The optional from the calendar is
// dereferenced unchecked, so the day and time must exist: june(31) would read an empty optional.
// Many tests end their period on 10 June, whose week runs from june(4) to june(10).
platform::Date june(int day, int hour = 0, int minute = 0, int second = 0) {
  return *platform::Calendar::date(2026, 6, day, hour, minute, second);
}

// The method goes both into the single field and into the list, so the reduction sees the same
// type whichever of the two it reads. Goals such as stepGoal stay unset until a test fills them.
UserHabit ownHabit(const QString &name, VerificationType type, const QString &config) {
  UserHabit h;
  h.id = QUuid::createUuid();
  h.templateName = name;
  h.color = QStringLiteral("#336699");
  h.configValue = config;
  h.verificationMethod.type = type;
  h.verificationMethods = {h.verificationMethod};
  return h;
}

// All optional fields stay unset, so a test switches on only the goal, window or start date it is
// about.
PeriodHabit periodHabit(const QString &id, HabitObjectKind kind) {
  PeriodHabit h;
  h.id = id;
  h.name = id;
  h.kind = kind;
  return h;
}

// The habit id is stored as given, not lower-cased, which lets a test hand in "READING" and check
// that it still counts for the habit "reading".
FriendVerificationRecord verified(const QString &habitId, platform::Date at) {
  FriendVerificationRecord r;
  r.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  r.habitId = habitId;
  r.timestamp = at;
  r.isVerified = true;
  return r;
}

// One bundle for most of the scorer's arguments. A default one means no evidence at all, and an
// unset ownWater differs from an own amount of 0.
struct Evidence {
  std::vector<FriendVerificationRecord> records;
  std::vector<FilterStatusEvent> filterEvents;
  std::vector<FilterDeviceShareStatus> filterDevices;
  SleepCredits credits;
  InferredNights inferred;
  std::vector<DayReport> reports;
  std::optional<qint64> ownWater;
};

// Scores a single habit, passing the scorer's seventh argument empty. EXPECT_EQ does not stop the
// test, so at(0) is used: on an empty result it throws, which gtest reports, where an index would
// read past the end.
HabitPeriodScore scoreOne(const PeriodHabit &h, const Evidence &e, HabitPeriod period, platform::Date end) {
  const auto scores = scorePeriodHabits({h}, e.records, e.filterEvents, e.filterDevices, e.credits, e.inferred, {},
                                        e.reports, e.ownWater, period, end);
  EXPECT_EQ(scores.size(), 1u);
  return scores.at(0);
}

// Each period must survive the way to its raw value and back, and text that is no raw value gives
// an empty optional instead of a default period. Capitals matter: "Today" is refused.
TEST(PeriodModelTest, PeriodsReadOnlyTheirExactRawValues) {
  for (HabitPeriod p : HabitPeriods::allCases) EXPECT_EQ(HabitPeriods::fromRawValue(HabitPeriods::rawValue(p)), p);
  EXPECT_FALSE(HabitPeriods::fromRawValue(QStringLiteral("Today")));
  EXPECT_FALSE(HabitPeriods::fromRawValue(QString()));
}

// Checks what the constructor from a UserHabit keeps. Without an id the lower-cased name stands
// in, and the minute goal is read from the config text only when the habit has no minutes of its
// own.
TEST(PeriodModelTest, OwnHabitReduction) {
  UserHabit noId = ownHabit(QStringLiteral("Morning Reading"), VerificationType::video, QStringLiteral("20 min"));
  noId.id.reset();
  EXPECT_EQ(PeriodHabit(noId).id, QStringLiteral("morning reading"));
  EXPECT_EQ(PeriodHabit(noId).dailyGoalMinutes, 20);
  noId.meditationMinutes = 5;  // the habit's own minutes come first
  EXPECT_EQ(PeriodHabit(noId).dailyGoalMinutes, 5);

  UserHabit withId = ownHabit(QStringLiteral("Walk"), VerificationType::stepCount, QStringLiteral("8000 steps"));
  withId.stepGoal = 8000;
  const PeriodHabit walk(withId);
  // Ids are reduced to lower case, so records can be matched whatever case their writer used.
  EXPECT_EQ(walk.id, platform::json::uuidText(*withId.id).toLower());
  EXPECT_EQ(walk.kind, HabitObjectKind::walk);
  // Fields that belong to other kinds stay absent, not 0 or false; the scorer and the captions
  // treat absent as a case of its own.
  EXPECT_FALSE(walk.waterGoalMilliliters);
  EXPECT_FALSE(walk.supplementsCompleteToday);

  // Bed/wake windows: length, texts as written, no minute goal.
  const struct {
    // A window that ends at or before its start runs over midnight: 22:30 to 07:00 is 90 + 420 =
    // 510 minutes, while 01:00 to 09:00 is a plain 480. Equal ends give no length, neither 0 nor
    // 24 hours.
    const char *config;
    std::optional<int> minutes;
  } windows[] = {{"23:00-23:00", std::nullopt}, {"22:30-07:00", 510}, {"01:00-09:00", 480}};
  for (const auto &w : windows) {
    const PeriodHabit sleep(ownHabit(QStringLiteral("Sleep"), VerificationType::activity, QString::fromUtf8(w.config)));
    EXPECT_EQ(sleep.sleepWindowMinutes, w.minutes) << w.config;
    EXPECT_EQ(sleep.kind, HabitObjectKind::sleep);
    // The bedtime is the first five characters of the config, and it is kept even for 23:00-23:00,
    // which has no length.
    EXPECT_EQ(sleep.sleepBedtime, QString::fromUtf8(w.config).left(5));
    EXPECT_FALSE(sleep.dailyGoalMinutes);
  }

  // Water by method, with a 2000 ml default; supplements by name.
  EXPECT_EQ(PeriodHabit(ownHabit(QStringLiteral("Hydrate"), VerificationType::water, QStringLiteral("lots")))
                .waterGoalMilliliters,
            2000);
  // A readable amount replaces the default, converted from litres: 3 L becomes 3000.
  EXPECT_EQ(PeriodHabit(ownHabit(QStringLiteral("Drink"), VerificationType::water, QStringLiteral("3 L")))
                .waterGoalMilliliters,
            3000);
  EXPECT_EQ(PeriodHabit(ownHabit(QStringLiteral("Vitamins"), VerificationType::manual, QString()))
                .supplementsCompleteToday,
            false);  // an empty list is never complete
}

// Fixes the clock at noon on 10 June 2026, so that "completed today" in a friend's row has a known
// answer. The clock is set through static calls and outlives the fixture, so TearDown has to put
// the system clock back or later tests would run at the fixed time.
class PeriodClockTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::Clock::setFixed(june(10, 12)); }
  void TearDown() override { platform::Clock::useSystem(); }
};

// One row is changed step by step and reduced again each time, so fields set earlier still hold in
// the later checks.
TEST_F(PeriodClockTest, FriendRowReduction) {
  FriendHabit row;
  row.id = QStringLiteral("ABC-1");
  row.templateName = QStringLiteral("Water");
  row.color = QStringLiteral("#00AAFF");
  row.configValue = QStringLiteral("plenty");
  row.createdAt = QStringLiteral("2024-03-01T10:00:00Z");
  PeriodHabit p = PeriodHabit::fromFriend(row);
  EXPECT_EQ(p.id, QStringLiteral("abc-1"));
  EXPECT_EQ(p.kind, HabitObjectKind::water);
  // The unreadable "plenty" leaves the goal absent, where the user's own habit would fall back to
  // 2000.
  EXPECT_FALSE(p.waterGoalMilliliters);  // no default for a friend
  EXPECT_EQ(p.startedTrackingAt, platform::Date::fromUnixSeconds(1709287200));
  row.createdAt = QStringLiteral("2024-03-01T10:00:00.123Z");
  // A fractional second has to parse too. value_or turns a failed parse into a plain mismatch
  // instead of a read of an empty optional, and the tolerance is there because .123 has no exact
  // binary form.
  EXPECT_NEAR(PeriodHabit::fromFriend(row).startedTrackingAt.value_or(platform::Date()).timeIntervalSince1970(),
              1709287200.123, 1e-6);
  row.createdAt = QString();
  EXPECT_FALSE(PeriodHabit::fromFriend(row).startedTrackingAt);

  row.templateName = QStringLiteral("Supplements");
  row.configValue = QStringLiteral("Zinc, Iron");
  EXPECT_FALSE(PeriodHabit::fromFriend(row).supplementsCompleteToday);  // absent, not false
  row.isCompletedToday = true;
  // The date falls on the fixed clock's day, so the completed flag counts for today. Moving the
  // clock in SetUp means moving this date as well.
  row.lastCompletedDate = QStringLiteral("2026-06-10T08:00:00.000Z");
  EXPECT_EQ(PeriodHabit::fromFriend(row).supplementsCompleteToday, true);

  row.templateName = QStringLiteral("Sleep");
  row.configValue = QStringLiteral("22:30-07:00");
  p = PeriodHabit::fromFriend(row);
  EXPECT_EQ(p.kind, HabitObjectKind::sleep);
  EXPECT_EQ(p.sleepWindowMinutes, 510);
}

// Eligible days and period days are set equal here. The captions can tell them apart, so a test
// that needs them to differ changes daysInPeriod afterwards.
HabitPeriodScore score(HabitObjectKind kind, qint64 held, qint64 days) {
  HabitPeriodScore s;
  s.habit = periodHabit(QStringLiteral("h"), kind);
  s.daysHeld = held;
  s.daysEligible = days;
  s.daysInPeriod = days;
  return s;
}

// Runs a table of scores through displayValue and iconFraction. Several cases carry more than one
// usable value on purpose, which pins down the one that wins the caption.
TEST(PeriodCaptionTest, TodayCaptionsAndIconFill) {
  struct Case {
    const char *name;
    HabitPeriodScore score;
    QString caption;
    double fraction;
  };
  std::vector<Case> cases;
  // The score is taken by value, so each case is a snapshot. The shared s is edited further
  // between calls and its fields carry over: the 2600 ml set for one case is still there when the
  // goal becomes 0.
  auto add = [&cases](const char *name, HabitPeriodScore s, const char *caption, double fraction) {
    cases.push_back({name, std::move(s), QString::fromUtf8(caption), fraction});
  };
  HabitPeriodScore s = score(HabitObjectKind::water, 0, 1);
  s.isUnknown = true;
  add("water unknown", s, "No data", 0);
  add("water none held", score(HabitObjectKind::water, 0, 1), "0%", 0);
  add("water held", score(HabitObjectKind::water, 1, 1), "100%", 1);
  s = score(HabitObjectKind::water, 0, 1);
  s.habit.waterGoalMilliliters = 2000;
  s.waterMilliliters = 2600;
  // 2600 of 2000 ml would be 1.3, so the fraction is capped at 1 while the caption still shows the
  // real amount.
  add("water above goal", s, "2.6 of 2 L", 1);
  s.habit.waterGoalMilliliters = 0;
  // A goal of 0 must not be divided by; the fraction is 0 even though water was drunk.
  add("water goal 0", s, "2.6 of 0 L", 0);
  s.habit.waterGoalMilliliters.reset();
  s.waterMilliliters = 1235;
  // With no goal the caption shows the amount alone, but the icon still fills against 2000 ml:
  // 1235 / 2000 = 0.6175.
  add("water without goal", s, "1.24 L", 1235.0 / 2000);
  s = score(HabitObjectKind::sleep, 1, 1);
  s.nightDrift = QStringLiteral("20m late");
  s.recordedSeconds = 600;
  // The drift text beats the recorded minutes, although 600 recorded seconds are set too. The full
  // icon comes from the one day held.
  add("drift first", s, "20m late", 1);
  s = score(HabitObjectKind::mindfulness, 0, 1);
  s.habit.dailyGoalMinutes = 10;
  s.recordedSeconds = 599;
  // Minutes are cut, not rounded, so 599 seconds show as 9 and a goal never looks met early. The
  // icon stays empty because the day is not held; recorded time alone does not fill it.
  add("recorded against goal", s, "9 of 10 min", 0);
  s.recordedSeconds = 0;
  add("nothing recorded", s, "0 of 10 min", 0);
  s.habit.dailyGoalMinutes.reset();
  add("no goal", s, "0 min", 0);
  s = score(HabitObjectKind::sleep, 0, 1);
  s.isUnknown = true;
  s.habit.sleepWindowMinutes = 450;
  // A sleep window is shown even when nothing is known about the night; only once it is gone does
  // "No data" appear.
  add("window before No data", s, "7h 30m", 0);
  s.habit.sleepWindowMinutes.reset();
  add("unknown", s, "No data", 0);
  add("done", score(HabitObjectKind::reading, 1, 1), "Done", 1);
  s = score(HabitObjectKind::techUse, 1, 1);
  s.avgFilterOffSeconds = 59.9;
  // Anything below a full minute counts as never off. From there the time is written out, 5400
  // seconds as 1.5h.
  add("filter under a minute", s, "Never off", 1);
  s.avgFilterOffSeconds = 5400;
  add("filter off", s, "Off 1.5h", 1);
  for (const Case &c : cases) {
    EXPECT_EQ(c.score.displayValue(), c.caption) << c.name;
    EXPECT_DOUBLE_EQ(c.score.iconFraction(), c.fraction) << c.name;
  }
}

// Covers the texts for longer periods, with the edges where the wording changes: no eligible days,
// a single day, under a minute, and whole hours.
TEST(PeriodCaptionTest, WeekAndMonthTexts) {
  // Full only when held on more than half the days.
  EXPECT_EQ(score(HabitObjectKind::reading, 3, 7).iconFraction(), 0);
  EXPECT_EQ(score(HabitObjectKind::reading, 4, 7).iconFraction(), 1);
  // Exactly half is not enough: 15 of 30 stays empty and 16 fills. In a week the step lies between
  // 3 and 4.
  EXPECT_EQ(score(HabitObjectKind::reading, 15, 30).iconFraction(), 0);
  EXPECT_EQ(score(HabitObjectKind::reading, 16, 30).iconFraction(), 1);

  EXPECT_EQ(score(HabitObjectKind::walk, 4, 7).heldOfDaysText(), QStringLiteral("4 of 7"));
  // No eligible days gives no text at all, rather than "0 of 0".
  EXPECT_FALSE(score(HabitObjectKind::walk, 0, 0).heldOfDaysText());
  HabitPeriodScore unknown = score(HabitObjectKind::walk, 0, 7);
  unknown.isUnknown = true;
  EXPECT_EQ(unknown.heldOfDaysText(), QStringLiteral("No data"));
  EXPECT_EQ(unknown.filterSummary(), QStringLiteral("No data"));

  EXPECT_EQ(score(HabitObjectKind::walk, 1, 1).filterSummary(), QStringLiteral("1 of 1 day"));
  EXPECT_EQ(score(HabitObjectKind::walk, 3, 7).filterSummary(), QStringLiteral("3 of 7 days"));
  HabitPeriodScore filter = score(HabitObjectKind::techUse, 0, 1);
  filter.avgFilterOffSeconds = 720;
  EXPECT_EQ(filter.filterSummary(), QStringLiteral("filter off 12m"));
  // "a day" is added because the period now has seven days. daysEligible is still 1, so the
  // wording follows the length of the period and not the days counted.
  filter.daysInPeriod = 7;
  filter.avgFilterOffSeconds = 5400;
  EXPECT_EQ(filter.filterSummary(), QStringLiteral("filter off 1.5h a day"));
  filter.avgFilterOffSeconds = 59.9;
  EXPECT_EQ(filter.filterSummary(), QStringLiteral("filter never off"));
  // NaN compares false with every number, so a bare "less than 60" check would not catch it and it
  // needs its own row here.
  filter.avgFilterOffSeconds = std::nan("");
  EXPECT_EQ(filter.filterSummary(), QStringLiteral("filter never off"));

  HabitPeriodScore recorded = score(HabitObjectKind::writing, 0, 7);
  // Nothing recorded gives no text, and a few seconds give "<1 min" rather than 0. Here minutes
  // are rounded, unlike in displayValue: 90 seconds become 2.
  EXPECT_FALSE(recorded.recordedMinutesText());
  recorded.recordedSeconds = 20;
  EXPECT_EQ(recorded.recordedMinutesText(), QStringLiteral("<1 min"));
  recorded.recordedSeconds = 90;
  EXPECT_EQ(recorded.recordedMinutesText(), QStringLiteral("2 min"));

  // Zero parts are dropped: 60 minutes read "1h", not "1h 0m", and 45 read "45m". 450 is 7 * 60 +
  // 30.
  const struct {
    int minutes;
    const char *text;
  } windows[] = {{45, "45m"}, {59, "59m"}, {60, "1h"}, {450, "7h 30m"}, {480, "8h"}};
  for (const auto &w : windows) {
    HabitPeriodScore s = score(HabitObjectKind::sleep, 0, 7);
    s.habit.sleepWindowMinutes = w.minutes;
    EXPECT_EQ(s.sleepWindowText(), QString::fromUtf8(w.text)) << w.minutes;
  }
}

// Checks which days a period holds, then which of them count for a habit. A period ends with the
// day that contains the given moment and is listed oldest first, as day starts.
TEST(PeriodScoringTest, PeriodDaysAndEligibility) {
  const auto week = periodDays(HabitPeriod::week, june(10));  // the end day's first second
  ASSERT_EQ(week.size(), 7u);
  EXPECT_EQ(week.front(), june(4));
  EXPECT_EQ(week.back(), june(10));
  EXPECT_EQ(periodDays(HabitPeriod::today, june(10, 23, 59)), std::vector<platform::Date>{june(10)});
  const auto month = periodDays(HabitPeriod::month, june(10, 8));
  ASSERT_EQ(month.size(), 30u);
  // Thirty days with the end day included go back 29 days: 10 June less 29 is 12 May.
  EXPECT_EQ(month.front(), *platform::Calendar::date(2026, 5, 12));

  Evidence e;
  PeriodHabit reading = periodHabit(QStringLiteral("reading"), HabitObjectKind::reading);
  // One record for each day of the week, under an upper-case id, followed by two just outside the
  // edges. All seven days held shows that the case is ignored.
  for (int day = 4; day <= 10; ++day) e.records.push_back(verified(QStringLiteral("READING"), june(day, 9)));
  e.records.push_back(verified(QStringLiteral("reading"), june(3, 23, 59)));  // before the period
  e.records.push_back(verified(QStringLiteral("reading"), june(11, 0)));      // after it
  HabitPeriodScore s = scoreOne(reading, e, HabitPeriod::week, june(10, 12));
  EXPECT_EQ(std::tuple(s.daysHeld, s.daysEligible, s.daysInPeriod, s.isUnknown), std::tuple(7, 7, 7, false));

  // The day tracking began counts as a whole: the record of 8 June is from 09:00, before the start
  // at 21:00, and still holds. That leaves 8, 9 and 10 June.
  reading.startedTrackingAt = june(8, 21);
  s = scoreOne(reading, e, HabitPeriod::week, june(10, 12));
  EXPECT_EQ(std::tuple(s.daysHeld, s.daysEligible), std::tuple(3, 3));

  // With no eligible day the score is unknown, although the records are still there, and
  // daysInPeriod stays at 7.
  reading.startedTrackingAt = june(11, 8);  // after the end day
  s = scoreOne(reading, e, HabitPeriod::week, june(10, 12));
  EXPECT_EQ(std::tuple(s.daysHeld, s.daysEligible, s.daysInPeriod, s.isUnknown), std::tuple(0, 0, 7, true));
  EXPECT_EQ(s.heldOfDaysText(), QStringLiteral("No data"));
  EXPECT_TRUE(scorePeriodHabits({}, e.records, {}, {}, {}, {}, {}, {}, {}, HabitPeriod::week, june(10)).empty());
}

// The report's day is text and is set apart from the two times, so a test can file a night under a
// day or a spelling of its choice. The number is padded to two digits, as in 2026-06-09.
DayReport nightReport(int day, platform::Date asleep, platform::Date woke) {
  DayReport r;
  r.day = QStringLiteral("2026-06-%1").arg(day, 2, 10, QLatin1Char('0'));
  r.sleepStart = asleep;
  r.wakeAt = woke;
  return r;
}

// Sets only the two clock texts. Timed judgement works from these, so sleepWindowMinutes can stay
// unset.
PeriodHabit sleepHabit(const QString &bed, const QString &wake) {
  PeriodHabit h = periodHabit(QStringLiteral("sleep"), HabitObjectKind::sleep);
  h.sleepBedtime = bed;
  h.sleepWakeTime = wake;
  return h;
}

// Reports become a map from day start to bed and wake time. A night is dropped when its wake time
// is missing, its day lies outside the period, or its day text cannot be read.
TEST(PeriodScoringTest, PublishedNightsOnThePeriodsDays) {
  DayReport noWake = nightReport(7, june(6, 23), june(7, 7));
  noWake.wakeAt.reset();
  const std::vector<DayReport> reports = {nightReport(9, june(8, 23), june(9, 7)),
                                          nightReport(1, june(1, 23), june(2, 7)),  // before the week
                                          noWake};
  DayReport lenient = nightReport(8, june(7, 22), june(8, 6));
  // A day without padding zeros is still accepted, and its night is filed under june(8).
  lenient.day = QStringLiteral("2026-6-8");
  DayReport unreadable = nightReport(6, june(5, 22), june(6, 6));
  unreadable.day = QStringLiteral("June 6");
  std::vector<DayReport> all = reports;
  all.push_back(lenient);
  all.push_back(unreadable);
  const auto week = periodDays(HabitPeriod::week, june(10, 12));
  InferredNights nights = publishedNights(all, {}, week);
  EXPECT_EQ(nights, (InferredNights{{june(8), {june(7, 22), june(8, 6)}}, {june(9), {june(8, 23), june(9, 7)}}}));
  // Inferred nights win on their day; one outside the week is left out.
  nights = publishedNights(all, {{june(8, 5), {june(7, 23), june(8, 7)}}, {june(20), {june(19, 23), june(20, 7)}}},
                           week);
  // Left are the published night of 9 June and the inferred one of 8 June. The inferred key was
  // 05:00, so keys are brought to their day's start before they are compared.
  EXPECT_EQ(nights.size(), 2u);
  EXPECT_EQ(nights.at(june(8)), std::make_pair(june(7, 23), june(8, 7)));
}

// A night holds when neither edge is more than 15 minutes late; being early never breaks it.
// Offsets wrap at midnight, so 00:30 against 23:00 is 30 - 1380 = -1350, plus 1440 = 90 minutes
// late.
TEST(PeriodScoringTest, SleepHeldByNightDrift) {
  // Bed 23:00, wake 07:00; the night ends on 10 June.
  const struct {
    int bedDay, bedHour, bedMinute, wakeHour, wakeMinute;
    bool held;
    const char *drift;
  } nights[] = {
      {9, 22, 10, 6, 40, true, "50m early"},   // drifts -50 and -20
      {9, 23, 15, 7, 15, true, "On time"},     // 15 and 15
      {9, 23, 16, 7, 0, false, "16m late"},
      {10, 0, 30, 7, 0, false, "1h 30m late"},  // -1350 wraps to +90
      {9, 22, 0, 7, 16, false, "1h early"},
      {9, 23, 0, 7, 16, false, "16m late"},    // the wake edge speaks when bed is on time
  };
  const PeriodHabit h = sleepHabit(QStringLiteral("23:00"), QStringLiteral("07:00"));
  for (const auto &n : nights) {
    Evidence e;
    e.reports = {nightReport(10, june(n.bedDay, n.bedHour, n.bedMinute), june(10, n.wakeHour, n.wakeMinute))};
    const HabitPeriodScore s = scoreOne(h, e, HabitPeriod::today, june(10, 12));
    EXPECT_EQ(s.daysHeld, n.held ? 1 : 0) << n.bedHour << ":" << n.bedMinute;
    // The text names the bed edge unless that is on time, even when the wake edge decided the
    // result: 22:00 to 07:16 is not held, yet reads "1h early".
    EXPECT_EQ(s.nightDrift, QString::fromUtf8(n.drift)) << n.bedHour << ":" << n.bedMinute;
    EXPECT_FALSE(s.isUnknown);
  }

  // An unreadable wake time leaves the bed edge alone to judge, and no drift text.
  Evidence e;
  // Bed is 10 minutes late and so within bounds. The wake at 09:00 would be two hours late, but
  // with "7am" as the target it cannot be judged and does not count against the night.
  e.reports = {nightReport(10, june(9, 23, 10), june(10, 9))};
  HabitPeriodScore s = scoreOne(sleepHabit(QStringLiteral("23:00"), QStringLiteral("7am")), e, HabitPeriod::today,
                                june(10, 12));
  EXPECT_EQ(s.daysHeld, 1);
  EXPECT_FALSE(s.nightDrift);

  // An inferred night replaces the published one of the same day.
  s = scoreOne(h, e, HabitPeriod::today, june(10, 12));
  EXPECT_EQ(s.daysHeld, 0);  // woke two hours late
  // The key is 05:00, not the day's start, and still replaces the published night. Bed is 60 and
  // wake 30 minutes early, so the day now holds.
  e.inferred[june(10, 5)] = {june(9, 22), june(10, 6, 30)};
  s = scoreOne(h, e, HabitPeriod::today, june(10, 12));
  EXPECT_EQ(s.daysHeld, 1);
  EXPECT_EQ(s.nightDrift, QStringLiteral("1h early"));
}

// Day starts and nights' clock times taken from the day bounds agree with the
// calendar's own, in zones whose clocks change at 02:00 and at midnight.
TEST(PeriodScoringTest, DayBoundsAgreeWithTheCalendarAcrossClockChanges) {
  const PeriodHabit h = sleepHabit(QStringLiteral("23:00"), QStringLiteral("07:00"));
  for (const char *zone : {"Europe/Berlin", "America/Santiago", "Asia/Beirut"}) {
    // Declared inside the loop, so one zone's scope ends before the next begins.
    const testing_support::ZoneScope scope(zone);
    // Steps of three days keep the run short without gaps: each month reaches back 29 days and
    // each week six, so every clock change falls within several periods.
    for (int offset = 0; offset < 365; offset += 3) {
      const QDate endDay = QDate(2026, 1, 2).addDays(offset);
      SCOPED_TRACE(std::string(zone) + " " + endDay.toString(Qt::ISODate).toStdString());
      const platform::Date end = *platform::Calendar::date(endDay.year(), endDay.month(), endDay.day(), 12);
      std::vector<platform::Date> starts;
      for (int back = 29; back >= 0; --back) {
        const QDate d = endDay.addDays(-back);
        // The expected starts come from QDate's own day counting and not from added seconds, since
        // a day here can last 23 or 25 hours. Where midnight is skipped, the day starts later than
        // 00:00.
        if (const auto start = platform::Calendar::date(d.year(), d.month(), d.day())) starts.push_back(*start);
      }
      EXPECT_EQ(periodDays(HabitPeriod::month, end), starts);

      // A night for each day of the week, bed from 23:00 to 00:29 and wake from 06:30 to 07:29 by the hour's length.
      Evidence e;
      qint64 held = 0;
      std::optional<QString> drift;
      int i = offset;
      for (platform::Date day : periodDays(HabitPeriod::week, end)) {
        ++i;
        // Bed and wake are elapsed seconds from the day's start, so their clock time shifts when
        // the night contains a change. The factors 23 and 37 share no divisor with 90 and 60 and
        // so reach every minute: i = 1 gives bed at 23:23:07 and wake at 07:07 on an ordinary day.
        const platform::Date bed = day.addingTimeInterval(-3600.0 + 60.0 * (i * 23 % 90) + 7);
        const platform::Date wake = day.addingTimeInterval(6.5 * 3600 + 60.0 * (i * 37 % 60));
        e.inferred[day.addingTimeInterval(3600)] = {bed, wake};
        const auto bedOff = SleepGoalSummary::minutesOffTarget(QStringLiteral("23:00"), bed);
        const auto wakeOff = SleepGoalSummary::minutesOffTarget(QStringLiteral("07:00"), wake);
        // The rule restated as the expected value: bed must be readable and at most 15 minutes
        // late, while a wake time that cannot be judged passes.
        held += bedOff && *bedOff <= 15 && (!wakeOff || *wakeOff <= 15);
        // Overwritten on each turn, so after the loop it holds the latest night, the one the
        // score's drift text has to come from.
        drift = SleepGoalSummary::edgeText(SleepGoalSummary::edgeForOffset(*bedOff), SleepGoalSummary::edgeForOffset(*wakeOff));
      }
      const HabitPeriodScore s = scoreOne(h, e, HabitPeriod::week, end);
      EXPECT_EQ(s.daysHeld, held);
      EXPECT_EQ(s.nightDrift, drift);
    }
  }
}

// Follows the order in which other evidence is used when no night can be timed: verified days
// first, then credits, and unknown when there is neither.
TEST(PeriodScoringTest, SleepWithoutTimedJudgement) {
  const PeriodHabit h = sleepHabit(QStringLiteral("23:00"), QStringLiteral("07:00"));
  Evidence e;
  HabitPeriodScore s = scoreOne(h, e, HabitPeriod::week, june(10, 12));
  EXPECT_TRUE(s.isUnknown);

  // Only 9 June counts: 0.4 is too little, 0.6 is enough, and the 0.9 of 1 June lies before the
  // week.
  e.credits = {{june(8), 0.4}, {june(9), 0.6}, {june(1), 0.9}};
  s = scoreOne(h, e, HabitPeriod::week, june(10, 12));
  EXPECT_EQ(std::tuple(s.daysHeld, s.isUnknown), std::tuple(1, false));

  // Verified days win over credits.
  e.records = {verified(QStringLiteral("sleep"), june(5, 7)), verified(QStringLiteral("sleep"), june(6, 7))};
  s = scoreOne(h, e, HabitPeriod::week, june(10, 12));
  // The two verified days alone; adding the credit of 9 June would make three.
  EXPECT_EQ(s.daysHeld, 2);

  // Nights but no bed time: the records decide and there is no drift text.
  e.reports = {nightReport(9, june(8, 23), june(9, 7))};
  s = scoreOne(sleepHabit(QString(), QString()), e, HabitPeriod::week, june(10, 12));
  EXPECT_EQ(s.daysHeld, 2);
  EXPECT_FALSE(s.nightDrift);

  // A night outside the eligible days alone does not switch to timed judgement,
  // but the drift comes from the latest night of the period.
  PeriodHabit late = h;
  // Tracking starts on the last day, which leaves 10 June as the only eligible one. The published
  // night of 9 June is in the week but cannot be judged for this habit.
  late.startedTrackingAt = june(10);
  e.records.clear();
  e.credits.clear();
  s = scoreOne(late, e, HabitPeriod::week, june(10, 12));
  EXPECT_TRUE(s.isUnknown);
  e.reports.push_back(nightReport(10, june(9, 23, 30), june(10, 7)));
  s = scoreOne(late, e, HabitPeriod::week, june(10, 12));
  // Now the eligible day has a night, so it is judged by time: 30 minutes late to bed is over the
  // 15 allowed. The habit is known but not held.
  EXPECT_EQ(std::tuple(s.daysHeld, s.daysEligible), std::tuple(0, 1));
  EXPECT_EQ(s.nightDrift, QStringLiteral("30m late"));
}

// The device id and platform match the device the tests list, so the event belongs to it. Only a
// stop carries a reason.
FilterStatusEvent filterEvent(platform::Date at, bool isOn) {
  FilterStatusEvent e;
  e.deviceId = QStringLiteral("mac-1");
  e.platform = QStringLiteral("macos");
  e.at = at;
  e.isOn = isOn;
  if (!isOn) e.reason = QStringLiteral("userDisabled");
  return e;
}

// A filter habit is scored from on and off events alone. An empty history is unknown, while one
// with events outside the period is known and counts as zero.
TEST(PeriodScoringTest, FilterHabitFromTheHistory) {
  const PeriodHabit tech = periodHabit(QStringLiteral("tech"), HabitObjectKind::techUse);
  Evidence e;
  FilterDeviceShareStatus device;
  device.deviceId = QStringLiteral("mac-1");
  device.platform = QStringLiteral("macos");
  e.filterDevices = {device};
  HabitPeriodScore s = scoreOne(tech, e, HabitPeriod::week, june(10, 12));
  EXPECT_TRUE(s.isUnknown);  // no history, even with a device listed

  // On from 6 June; off for ten minutes on 8 June.
  e.filterEvents = {filterEvent(june(6), true), filterEvent(june(8, 12), false), filterEvent(june(8, 12, 10), true)};
  s = scoreOne(tech, e, HabitPeriod::week, june(10, 12));
  EXPECT_FALSE(s.isUnknown);
  // 8 June fails because of its ten minutes off, and 4 and 5 June because nothing says the filter
  // was on.
  EXPECT_EQ(s.daysHeld, 4);  // 6, 7, 9 and 10 June
  ASSERT_TRUE(s.avgFilterOffSeconds && s.avgFilterCoverage);
  // The average runs over all seven days, those without history included: 600 / 7 is about 86
  // seconds.
  EXPECT_DOUBLE_EQ(*s.avgFilterOffSeconds, 600.0 / 7);
  // 6, 7, 9 and 10 June count 1 each and 8 June counts 1 less its ten minutes. 10 June is full
  // although the period ends at noon, so a day still running is measured by its elapsed part.
  EXPECT_NEAR(*s.avgFilterCoverage, (4 + (1 - 600.0 / 86400)) / 7, 1e-12);

  // A history with nothing for the period's days: counted, not unknown.
  e.filterEvents = {filterEvent(june(20), true)};
  s = scoreOne(tech, e, HabitPeriod::week, june(10, 12));
  EXPECT_EQ(std::tuple(s.daysHeld, s.isUnknown, *s.avgFilterOffSeconds, *s.avgFilterCoverage),
            std::tuple(0, false, 0.0, 0.0));
}

// The function that works out all days in one pass must agree with the ones that take a single
// day, for many shapes of the same history.
TEST(PeriodScoringTest, DayStatisticsMatchTheSingleDayFunctions) {
  std::vector<FilterStatusEvent> events = {filterEvent(june(5, 3), true), filterEvent(june(6, 9), false),
                                           filterEvent(june(6, 13), true), filterEvent(june(9, 22), false)};
  FilterStatusEvent other = filterEvent(june(7, 1), true);
  other.deviceId = QStringLiteral("phone-unlisted");
  // Appended last although it is from 7 June, before the stop of 9 June, so the history is not in
  // time order.
  events.push_back(other);
  FilterDeviceShareStatus mac;
  mac.deviceId = QStringLiteral("mac-1");
  mac.platform = QStringLiteral("macos");
  const auto days = periodDays(HabitPeriod::week, june(10));
  const platform::Date end = june(10, 15);
  // Captures by reference, so each call sees the edits made to events and mac since the last one.
  // Every step is tried with no device listed and with the one Mac listed.
  const auto expectSameAsSingleDays = [&](const char *step) {
    SCOPED_TRACE(step);
    for (const auto &devices : {std::vector<FilterDeviceShareStatus>{}, std::vector{mac}}) {
      const auto stats = filterDayStatsByDay(events, devices, days, end);
      ASSERT_EQ(stats.size(), days.size());
      for (platform::Date day : days) {
        EXPECT_NEAR(stats.at(day).offSeconds, dayFilterOffSeconds(events, day, end, devices), 1e-6);
        EXPECT_NEAR(stats.at(day).coverage, dayFilterCoverage(events, day, end, devices), 1e-9);
      }
    }
  };
  expectSameAsSingleDays("first");
  // A history made ready is kept for the next call: one changed in place, at
  // its size, is made ready again.
  events[1].isOn = true;
  expectSameAsSingleDays("a stop turned into a start");
  // The edits pile up and none is undone. Each changes another field while the vector keeps its
  // size and storage, so a kept result recognised by those alone would be out of date.
  events[2].at = june(8, 13);
  expectSameAsSingleDays("a start moved");
  events[0].deviceId = QStringLiteral("phone-unlisted");
  expectSameAsSingleDays("an event of another device");
  events[3].reason = QStringLiteral("systemReboot");
  expectSameAsSingleDays("a stop the system caused");
  // This changes the device list and not the history, so a result kept for the events must not
  // hide it.
  mac.retiredAt = june(8);
  expectSameAsSingleDays("the device retired");
  // The first day starts exactly at this end, so no time has passed in it and it gets no entry.
  EXPECT_TRUE(filterDayStatsByDay(events, {}, days, june(4)).size() == 0);  // no day has started before the end
  EXPECT_TRUE(filterDayStatsByDay({}, {}, days, end).empty());
}

TEST(PeriodScoringTest, OtherKindsSupplementsAndWater) {
  Evidence e;
  e.records = {verified(QStringLiteral("supp"), june(10, 8)), verified(QStringLiteral("supp"), june(9, 8))};
  PeriodHabit supp = periodHabit(QStringLiteral("supp"), HabitObjectKind::supplements);
  supp.supplementsCompleteToday = false;
  // An open list overrules the record of 10 June, so only 9 June is left.
  EXPECT_EQ(scoreOne(supp, e, HabitPeriod::week, june(10, 12)).daysHeld, 1);  // today by the list alone
  supp.supplementsCompleteToday.reset();                                        // a friend's open list
  // An absent state says nothing about today, so the records decide and both days count.
  EXPECT_EQ(scoreOne(supp, e, HabitPeriod::week, june(10, 12)).daysHeld, 2);
  supp.supplementsCompleteToday = true;
  e.records.clear();
  // A complete list holds today with no record at all.
  EXPECT_EQ(scoreOne(supp, e, HabitPeriod::today, june(10, 12)).daysHeld, 1);

  PeriodHabit water = periodHabit(QStringLiteral("water"), HabitObjectKind::water);
  DayReport report;
  report.day = QStringLiteral("2026-06-10");
  report.waterMilliliters = 900;
  e.reports = {report};
  // The amount belongs to a single day, so a week carries none even though a report has one.
  EXPECT_FALSE(scoreOne(water, e, HabitPeriod::week, june(10, 12)).waterMilliliters);
  EXPECT_EQ(scoreOne(water, e, HabitPeriod::today, june(10, 12)).waterMilliliters, 900);
  e.ownWater = 1500;
  // The user's own amount goes before the published 900.
  EXPECT_EQ(scoreOne(water, e, HabitPeriod::today, june(10, 12)).waterMilliliters, 1500);
  // Only water habits carry the amount.
  EXPECT_FALSE(scoreOne(periodHabit(QStringLiteral("walk"), HabitObjectKind::walk), e, HabitPeriod::today,
                        june(10, 12))
                   .waterMilliliters);
}

// Recorded time is summed per habit from the reports' recordings. Each recording id counts once,
// and a recording belongs to the period by its start.
TEST(PeriodScoringTest, RecordedSecondsWithinThePeriod) {
  DayReport report;
  report.day = QStringLiteral("2026-06-04");
  // Ids as the recorder wrote them, upper case.
  report.recordings = {{QStringLiteral("r1"), QStringLiteral("MEDIT"), {}, june(4, 7), june(4, 7, 10)},
                       {QStringLiteral("r2"), QStringLiteral("MEDIT"), {}, june(3, 23, 55), june(4, 0, 5)},
                       {QStringLiteral("r1"), QStringLiteral("MEDIT"), {}, june(5, 7), june(5, 7, 10)}};
  Evidence e;
  e.reports = {report};
  // Two habits in one call: the scores come back in the order of the habits, and one without
  // recordings gets 0.
  const auto scores =
      scorePeriodHabits({periodHabit(QStringLiteral("medit"), HabitObjectKind::mindfulness),
                         periodHabit(QStringLiteral("walk"), HabitObjectKind::walk)},
                        {}, {}, {}, {}, {}, {}, e.reports, {}, HabitPeriod::week, june(10, 12));
  ASSERT_EQ(scores.size(), 2u);
  // r2 runs over midnight into the week but began on 3 June, so it is left out whole. Splitting it
  // at midnight would add 300 seconds.
  EXPECT_EQ(scores[0].recordedSeconds, 600);  // the second r1 and the recording from 3 June do not count
  EXPECT_EQ(scores[0].displayValue(), QStringLiteral("10 min"));
  EXPECT_EQ(scores[1].recordedSeconds, 0);
}

// The wake edge is heard only when the bed edge is on time, and a default Edge means on time. From
// an hour up the minutes are split: 75 reads "1h 15m".
TEST(PeriodScoringTest, EdgeTextSpeaksForTheBedFirst) {
  using SleepGoalSummary::Edge;
  const Edge onTime{}, late{Edge::Kind::late, 20}, early{Edge::Kind::early, 75};
  EXPECT_EQ(SleepGoalSummary::edgeText(late, early), QStringLiteral("20m late"));
  EXPECT_EQ(SleepGoalSummary::edgeText(onTime, early), QStringLiteral("1h 15m early"));
  EXPECT_EQ(SleepGoalSummary::edgeText(onTime, onTime), QStringLiteral("On time"));
}

}  // namespace
}  // namespace vantry
