// Nights and naps that day reports publish, inferred from device days (the
// tests run in UTC, so device days and local days coincide).
#include "Planning/DeviceDaySleep.h"
#include "Social/DayActivitySpans.h"

#include "platform/core/Calendar.h"

#include <gtest/gtest.h>

namespace vantry {
namespace {

platform::Date at(int day, int hour, int minute = 0) { return *platform::Calendar::date(2026, 3, day, hour, minute); }

// A device day of March `day`: every quarter reported, unlocked for two
// minutes in the quarters of the given [from, to) hour ranges, quiet elsewhere.
DeviceDayRow usage(int day, std::initializer_list<std::pair<double, double>> busy) {
  DeviceDayRow row;
  row.deviceId = QStringLiteral("mac");
  row.day = QStringLiteral("2026-03-%1").arg(day, 2, 10, QLatin1Char('0'));
  row.unlockedSeconds = DeviceDayRow::Slots(96, 0);
  for (const auto &[from, to] : busy)
    for (int q = int(from * 4); q < int(to * 4); ++q) (*row.unlockedSeconds)[q] = 120;
  return row;
}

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
