// Sleep credits, nights and naps inferred from device days (the tests run in
// UTC, so device days and local days coincide, unless a test picks a zone).
#include "Health/DeviceDaySleep.h"
#include "Social/VerifiedDays.h"
#include "Health/DayActivitySpans.h"

#include "platform/core/Calendar.h"
#include "support/DeviceDays.h"
#include "support/ZoneScope.h"

#include <gtest/gtest.h>

namespace vantry {
namespace {

platform::Date at(int day, int hour, int minute = 0) { return *platform::Calendar::date(2026, 3, day, hour, minute); }

QString march(int day) { return QStringLiteral("2026-03-%1").arg(day, 2, 10, QLatin1Char('0')); }

// A device day of March `day` with every quarter reported (`quiet` seconds
// unlocked) and two minutes unlocked in the quarters of the given [from, to) hour ranges.
DeviceDayRow reported(int day, qint64 quiet, std::initializer_list<std::pair<double, double>> busy) {
  DeviceDayRow row = testing_support::busyDeviceDay(march(day), 0, 0, quiet);
  for (const auto &[from, to] : busy)
    for (int q = int(from * 4); q < int(to * 4); ++q) (*row.unlockedSeconds)[q] = 120;
  return row;
}

DeviceDayRow usage(int day, std::initializer_list<std::pair<double, double>> busy) { return reported(day, 0, busy); }

TEST(DeviceDaySleepTest, ActiveMomentsFromUnlocksAndSteps) {
  DeviceDayRow hourly;
  hourly.deviceId = QStringLiteral("phone");
  hourly.day = QStringLiteral("2026-03-15");
  hourly.steps = DeviceDayRow::Slots(24, 0);
  (*hourly.steps)[8] = 21;
  (*hourly.steps)[9] = 20;
  hourly.unlockedSeconds = DeviceDayRow::Slots(96, std::nullopt);
  (*hourly.unlockedSeconds)[4] = 60;
  (*hourly.unlockedSeconds)[5] = 59;
  EXPECT_EQ(deviceDayActiveMoments({hourly}), (std::set<platform::Date>{at(15, 1), at(15, 8, 45)}));

  DeviceDayRow quarters = hourly;
  quarters.stepsQuarter = DeviceDayRow::Slots(96, 0);
  (*quarters.stepsQuarter)[40] = 25;  // any quarter entry: the hourly steps are not read
  EXPECT_EQ(deviceDayActiveMoments({quarters}), (std::set<platform::Date>{at(15, 1), at(15, 10)}));
}

TEST(DeviceDaySleepTest, TheNightIsTheLongestQuietStretchBoundedByActivity) {
  // Busy until 22:30, one brief unlock at 03:00, busy again from 07:30.
  const std::vector<DeviceDayRow> rows{usage(14, {{18, 22.5}}), usage(15, {{3, 3.25}, {7.5, 10}})};
  const auto nights = inferredNights(rows, QStringLiteral("23:00"), QStringLiteral("07:00"), at(14, 0), at(15, 12));
  // The 14th's window (from the 13th, 19:00) starts quiet, so it has no night.
  ASSERT_EQ(nights.size(), 1u);
  EXPECT_EQ(nights.begin()->first, at(15, 0));
  EXPECT_EQ(nights.begin()->second, std::make_pair(at(14, 22, 30), at(15, 7, 30)));

  EXPECT_TRUE(inferredNights(rows, QStringLiteral("23:00"), QStringLiteral("07:00"), at(15, 0), at(15, 6)).empty());
  EXPECT_TRUE(inferredNights(rows, QStringLiteral("07:00"), QStringLiteral("07:00"), at(14, 0), at(15, 12)).empty());
  EXPECT_TRUE(inferredNights(rows, QStringLiteral("late"), QStringLiteral("07:00"), at(14, 0), at(15, 12)).empty());
  // 45 minutes of use in the night is no brief unlock: the longer quiet part wins.
  const std::vector<DeviceDayRow> restless{usage(14, {{18, 22.5}}), usage(15, {{2, 2.75}, {7.5, 10}})};
  EXPECT_EQ(inferredNights(restless, QStringLiteral("23:00"), QStringLiteral("07:00"), at(15, 0), at(15, 12))
                .at(at(15, 0)),
            std::make_pair(at(15, 2, 45), at(15, 7, 30)));
}

// Hourly steps only (a phone without quarter counts).
DeviceDayRow walked(int day, std::initializer_list<std::pair<int, qint64>> hours) {
  DeviceDayRow row;
  row.deviceId = QStringLiteral("phone");
  row.day = march(day);
  row.steps = DeviceDayRow::Slots(24, 0);
  for (const auto &[hour, steps] : hours) (*row.steps)[hour] = steps;
  return row;
}

TEST(DeviceDaySleepTest, BaseCreditIsTheQuietShareOfTheReportedGoalWindow) {
  struct Case {
    const char *name;
    std::vector<DeviceDayRow> rows;
    const char *bed, *wake;
    platform::Date now;
    std::map<platform::Date, double> credits;
  };
  const std::vector<Case> cases{
      {"every hour reported and quiet, busy later on the day of waking",
       {reported(14, 59, {}), reported(15, 59, {{12, 13}})}, "23:00", "07:00", at(15, 23), {{at(15, 0), 1.0}}},
      {"one busy hour of eight: 420 / 480",
       {reported(14, 0, {}), reported(15, 0, {{0, 1}})}, "23:00", "07:00", at(15, 23), {{at(15, 0), 0.875}}},
      {"no busy hour in the window nor on the day: nothing proven",
       {reported(14, 0, {}), reported(15, 0, {})}, "23:00", "07:00", at(15, 23), {}},
      {"bed after midnight: the window lies on the day of waking",
       {reported(15, 0, {{0, 1}, {3, 4}})}, "01:00", "09:00", at(15, 23), {{at(15, 0), 0.875}}},
      {"a night in progress counts only its elapsed part",
       {reported(14, 0, {}), reported(15, 0, {{1, 2}})}, "23:00", "07:00", at(15, 3), {{at(15, 0), 0.75}}},
      {"unreported hours are left out, not counted quiet",
       {reported(15, 0, {{5, 6}})}, "23:00", "07:00", at(15, 23), {{at(15, 0), 6.0 / 7}}},
      {"21 hourly steps make an hour busy, 20 do not",
       {walked(15, {{2, 21}, {3, 20}})}, "01:00", "09:00", at(15, 23), {{at(15, 0), 0.5}}},
      {"equal bed and wake", {reported(15, 0, {{0, 1}})}, "07:00", "07:00", at(15, 23), {}},
      {"a bed text that is no time", {reported(15, 0, {{0, 1}})}, "late", "07:00", at(15, 23), {}},
      {"no rows", {}, "23:00", "07:00", at(15, 23), {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const auto credits = sleepCreditsFromDeviceDays(c.rows, QString::fromLatin1(c.bed), QString::fromLatin1(c.wake),
                                                    at(15, 0), c.now);
    ASSERT_EQ(credits.size(), c.credits.size());
    for (const auto &[day, credit] : c.credits) EXPECT_DOUBLE_EQ(credits.at(day), credit);
  }
}

TEST(DeviceDaySleepTest, BaseCreditsRunFromTheFirstDayThroughToday) {
  // Every night busy at 01:00; the loop starts at the day of `from` (the 13th
  // is before it) and ends with today, the 15th.
  const std::vector<DeviceDayRow> rows{reported(12, 0, {{1, 2}}), reported(13, 0, {{1, 2}}),
                                       reported(14, 0, {{1, 2}}), reported(15, 0, {{1, 2}})};
  const auto credits = sleepCreditsFromDeviceDays(rows, QStringLiteral("23:00"), QStringLiteral("07:00"), at(14, 12),
                                                  at(15, 9));
  EXPECT_EQ(credits, (std::map<platform::Date, double>{{at(14, 0), 0.875}, {at(15, 0), 0.875}}));
}

TEST(DeviceDaySleepTest, DriftFromTheGoalWrapsAroundMidnightAndDecidesTheMergedCredit) {
  struct Case {
    const char *name;
    std::vector<DeviceDayRow> rows;
    const char *bed, *wake;
    std::optional<SleepDayRead> read;
    std::optional<double> merged;
  };
  const std::vector<Case> cases{
      {"asleep 23:45 against bed 00:10 is 25 early, not 1,415 late",
       {usage(14, {{18, 23.75}}), usage(15, {{7.25, 10}})}, "00:10", "07:00", SleepDayRead{-25, 15}, 1.0},
      {"asleep 00:30 against bed 23:00 is 90 late, not 1,350 early",
       {usage(14, {{18, 24}}), usage(15, {{0, 0.5}, {7, 10}})}, "23:00", "07:00", SleepDayRead{90, 0}, 0.0},
      {"woke 07:15 against wake 06:59 is 16 late",
       {usage(14, {{18, 22.5}}), usage(15, {{7.25, 10}})}, "23:00", "06:59", SleepDayRead{-30, 16}, 0.0},
      {"early on both edges passes",
       {usage(14, {{18, 21}}), usage(15, {{5, 10}})}, "23:00", "07:00", SleepDayRead{-120, -120}, 1.0},
      {"quiet up to the search window's end: no night, the base credit stays",
       {usage(14, {{18, 22.5}}), usage(15, {{12, 13}})}, "23:00", "07:00", std::nullopt, 1.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QString bed = QString::fromLatin1(c.bed), wake = QString::fromLatin1(c.wake);
    const auto reads = sleepDayReads(c.rows, bed, wake, at(15, 0), at(15, 23));
    const auto base = sleepCreditsFromDeviceDays(c.rows, bed, wake, at(15, 0), at(15, 23));
    const auto merged = mergeSleepCredits(base, reads);
    if (c.read) {
      ASSERT_EQ(reads.size(), 1u);
      EXPECT_EQ(reads.at(at(15, 0)), *c.read);
    } else {
      EXPECT_TRUE(reads.empty());
    }
    ASSERT_EQ(c.merged.has_value(), merged.count(at(15, 0)) > 0);
    if (c.merged) {
      EXPECT_DOUBLE_EQ(merged.at(at(15, 0)), *c.merged);
    }
  }
}

TEST(DeviceDaySleepTest, MergingOverridesDaysWithAReadAndKeepsTheRest) {
  const std::map<platform::Date, double> base{{at(13, 0), 0.4}, {at(14, 0), 0.4}, {at(15, 0), 0.4}};
  const std::map<platform::Date, SleepDayRead> reads{
      {at(14, 0), {15, -700}}, {at(15, 0), {-5, 16}}, {at(16, 0), {0, 0}}};
  EXPECT_EQ(mergeSleepCredits(base, reads),
            (std::map<platform::Date, double>{{at(13, 0), 0.4}, {at(14, 0), 1.0}, {at(15, 0), 0.0}, {at(16, 0), 1.0}}));
}

TEST(DeviceDaySleepTest, CreditsFollowTheLocalCalendar) {
  {
    // UTC+05:30: local hours start at half past the UTC hour. Busy local 00:00–01:00
    // is UTC 18:30–19:30 of the day before; one busy hour of eight.
    const testing_support::ZoneScope zone("Asia/Kolkata");
    const platform::Date day = *platform::Calendar::date(2026, 3, 15);
    const auto credits = sleepCreditsFromDeviceDays({reported(14, 0, {{18.5, 19.5}}), reported(15, 0, {})},
                                                    QStringLiteral("23:00"), QStringLiteral("07:00"), day,
                                                    day.addingTimeInterval(12 * 3600));
    EXPECT_EQ(credits, (std::map<platform::Date, double>{{day, 0.875}}));
  }
  // Two reported UTC days around a night the clocks change in Berlin, busy in
  // the given UTC hours; the credit of the night ending on the second day.
  const testing_support::ZoneScope zone("Europe/Berlin");
  struct Change {
    const char *name, *firstDay, *secondDay;
    std::pair<double, double> busyFirst;
    double credit;
    double midnightUtc, sevenUtc;  // local 00:00 and 07:00 as UTC hours
  };
  const std::vector<Change> changes{
      {"clocks forward: 23:00 to 07:00 lasts seven hours, busy local 00:00-01:00", "2026-03-28", "2026-03-29",
       {23, 24}, 6.0 / 7, 23, 5},
      {"clocks back: nine hours, busy local 23:00-24:00", "2026-10-24", "2026-10-25", {21, 22}, 8.0 / 9, 22, 6},
  };
  for (const Change &c : changes) {
    SCOPED_TRACE(c.name);
    DeviceDayRow before = reported(15, 0, {c.busyFirst}), after = reported(15, 0, {{c.sevenUtc, c.sevenUtc + 3}});
    before.day = QString::fromLatin1(c.firstDay);
    after.day = QString::fromLatin1(c.secondDay);
    const platform::Date day = *platform::Calendar::dateFromDayKey(after.day);
    const platform::Date now = day.addingTimeInterval(14 * 3600);
    EXPECT_EQ(sleepCreditsFromDeviceDays({before, after}, QStringLiteral("23:00"), QStringLiteral("07:00"), day, now),
              (std::map<platform::Date, double>{{day, c.credit}}));
    // Quiet from local midnight to 07:00 on the clock: on time on both edges.
    before.unlockedSeconds = reported(15, 0, {{18, c.midnightUtc}}).unlockedSeconds;
    EXPECT_EQ(sleepDayReads({before, after}, QStringLiteral("00:00"), QStringLiteral("07:00"), day, now),
              (std::map<platform::Date, SleepDayRead>{{day, {0, 0}}}));
  }
}

TEST(DeviceDaySleepTest, VerifiedDaysHoldEachDaysVerifiedHabitsLowerCased) {
  const auto record = [](const char *habit, platform::Date when, bool verified) {
    FriendVerificationRecord r;
    r.id = QStringLiteral("r");
    r.habitId = QString::fromLatin1(habit);
    r.timestamp = when;
    r.isVerified = verified;
    return r;
  };
  // One habit twice on the 15th (once in upper case); unverified records add nothing.
  const std::vector<FriendVerificationRecord> records{
      record("AAA-1", at(15, 8), true), record("aaa-1", at(15, 21), true), record("bbb-2", at(15, 9), false),
      record("bbb-2", at(16, 0), true), record("ccc-3", at(17, 23, 59), false)};
  EXPECT_EQ(verifiedDaysByHabit(records),
            (std::map<platform::Date, std::set<QString>>{{at(15, 0), {QStringLiteral("aaa-1")}},
                                                         {at(16, 0), {QStringLiteral("bbb-2")}}}));
}

TEST(DeviceDaySleepTest, NapsAreQuietStretchesOfThreeQuartersToFourHours) {
  // Quiet 13:00–14:00 (a nap), 15:00–15:30 (too short), 16:00–21:00 (too long).
  const std::vector<DeviceDayRow> rows{usage(15, {{7.5, 13}, {14, 15}, {15.5, 16}, {21, 22}})};
  const auto naps = inferredNaps(rows, QStringLiteral("22:30"), QStringLiteral("07:00"), at(15, 0), at(15, 23));
  ASSERT_EQ(naps.size(), 1u);
  EXPECT_EQ(naps.at(at(15, 0)), (std::vector<DayNap>{{at(15, 13), at(15, 14)}}));
  EXPECT_TRUE(inferredNaps(rows, QStringLiteral("01:00"), QStringLiteral("07:00"), at(15, 0), at(15, 23)).empty());
}

TEST(DeviceDaySleepTest, AFriendsDeviceDaysDrawAsAwakeAndIdleSpans) {
  // Reported all day, busy 09:00–12:00 with a 45-minute lull; steps on another device at 18:xx.
  DeviceDayRow walk;
  walk.deviceId = QStringLiteral("phone");
  walk.day = QStringLiteral("2026-03-15");
  walk.steps = DeviceDayRow::Slots(24, 0);
  (*walk.steps)[18] = 500;
  const auto [active, withData] = deviceDayActivitySets({usage(15, {{9, 10}, {10.75, 12}}), walk});
  EXPECT_TRUE(active.count(at(15, 18, 45)));
  EXPECT_EQ(withData.size(), 96u);
  const auto spans = dayActivitySpansFromSets(at(15, 0), active, withData);
  ASSERT_TRUE(spans);
  EXPECT_EQ(spans->awake, (HourSpans{{9, 12}, {18.75, 19}}));
  EXPECT_EQ(spans->idle, (HourSpans{{0, 9}, {12, 18.75}, {19, 24}}));
}

}  // namespace
}  // namespace vantry
