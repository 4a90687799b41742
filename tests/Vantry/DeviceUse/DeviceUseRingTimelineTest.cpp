/*
 * Checks how a local calendar day is cut into quarter-hour slots, how device blocks and step
 * totals are placed in them, and how neighbouring slots join into runs. T::slots takes the day,
 * the blocks, steps by hour, steps by quarter and the current moment; its result feeds deviceRuns,
 * useRuns and stepRuns. Tests that build slots set a ZoneScope first, because the day's bounds and
 * length depend on the zone. The last test covers merging and grouping of blocks and needs no
 * zone.
 */
#include "Health/DeviceUseRingTimeline.h"

#include "platform/core/Calendar.h"
#include "tests/support/ZoneScope.h"

#include <gtest/gtest.h>

using namespace vantry;
namespace T = DeviceUseRingTimeline;
using testing_support::ZoneScope;

namespace {
// Local wall-clock time on 14 March 2025 (an ordinary day) in the scope's zone.
platform::Date at(int hour, int minute = 0) { return *platform::Calendar::date(2025, 3, 14, hour, minute); }

FilterRemoteTrafficBlock block(const char *device, const char *platform, platform::Date start,
                               std::optional<qint64> unlocked, qint64 domains = 0) {
  FilterRemoteTrafficBlock b;
  b.deviceId = QString::fromLatin1(device);
  if (platform) b.platform = QString::fromLatin1(platform);
  b.blockStart = start;
  b.unlockedSeconds = unlocked;
  b.distinctDomainCount = domains;
  return b;
}

// A current moment in 2096, so the slots built with it have all begun.
const platform::Date kPast = platform::Date::fromUnixSeconds(4e9);

std::optional<QString> leaderAt(const std::vector<T::Slot> &slots, int index) {
  const auto active = slots[std::size_t(index)].activeReadings();
  if (active.empty()) return std::nullopt;
  return active.front().deviceId;
}
}  // namespace

TEST(DeviceUseRingTimelineTest, SlotsOfOrdinaryAndClockChangeDays) {
  ZoneScope zone("Europe/Berlin");
  struct Case {
    int month, day;
    // Four slots per real hour: 24 hours give 96, the 23-hour day in March 92, the 25-hour day in
    // October 100.
    std::size_t slots;
  } cases[] = {{3, 14, 96}, {3, 30, 92}, {10, 26, 100}};
  for (const Case &c : cases) {
    const platform::Date day = *platform::Calendar::date(2025, c.month, c.day, 12);
    const auto slots = T::slots(day, {}, {}, {}, kPast);
    ASSERT_EQ(slots.size(), c.slots) << c.month << "-" << c.day;
    EXPECT_EQ(slots.front().start, platform::Calendar::startOfDay(day));
    for (const auto &s : slots) {
      EXPECT_FALSE(s.hasFilterRow);
      EXPECT_EQ(s.steps, 0);
    }
    EXPECT_TRUE(T::deviceRuns(slots).empty());
    EXPECT_TRUE(T::stepRuns(slots).empty());
  }
}

TEST(DeviceUseRingTimelineTest, ReadingsLeadersAndBeganSlots) {
  ZoneScope zone("America/New_York");
  const platform::Date ten = at(10);
  // Slot numbers are hour × 4 + quarter: 08:00 is 32, 09:00 to 09:45 are 36 to 39, 10:00 is 40.
  // Now is 10:07, so the 900 s at 10:15 (slot 41) must not show yet.
  const auto slots = T::slots(
      ten,
      {block("mac", "macos", at(9), 600, 4), block("phone", "ios", at(9), 600),
       block("mac", "macos", at(9, 15), 601), block("phone", " IOS ", at(9, 15), 600),
       block("mac", "macos", at(9, 30), 59), block("phone", "ios", at(9, 30), 59),
       block("p2", "ios", at(9, 45), 300), block("p1", "ios", at(9, 45), 300),
       block("c", nullptr, at(8), std::nullopt, 0), block("mac", "macos", at(10, 5), 900),
       block("mac", "macos", at(10), 300), block("mac", "macos", at(10, 15), 900)},
      {}, {}, at(10, 7));
  ASSERT_EQ(slots.size(), 96u);
  EXPECT_EQ(leaderAt(slots, 36), QStringLiteral("phone")) << "ios ranks before macos on a tie";
  EXPECT_EQ(leaderAt(slots, 37), QStringLiteral("mac")) << "more use leads";
  EXPECT_EQ(slots[37].phoneUnlock, 600) << "a padded, capitalised ios is a phone";
  EXPECT_EQ(leaderAt(slots, 38), std::nullopt) << "59 s is below the bar";
  EXPECT_EQ(leaderAt(slots, 39), QStringLiteral("p1")) << "smaller id on a full tie";

  // Block c has neither platform nor unlocked time. It counts as a computer and its reading is
  // kept, but unknown use stays empty instead of becoming 0.
  const T::Slot &computer = slots[32];
  EXPECT_EQ(computer.computerDomains, 0);
  EXPECT_FALSE(computer.computerUnlock);
  EXPECT_TRUE(computer.hasFilterRow);
  ASSERT_EQ(computer.readings.size(), 1u);
  EXPECT_FALSE(computer.readings[0].unlockedSeconds);

  EXPECT_TRUE(slots[40].hasData) << "10:00 has begun at 10:07";
  EXPECT_EQ(slots[40].computerUnlock, 300) << "the 10:05 block is off the grid";
  EXPECT_FALSE(slots[41].hasData);
  EXPECT_TRUE(slots[41].activeReadings().empty());

  const auto runs = T::deviceRuns(slots);
  // Runs follow the leader: phone 09:00, mac 09:15, nobody 09:30, p1 09:45, mac 10:00. A new
  // leader or a slot without one closes the run.
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(runs[0].deviceId, QStringLiteral("phone"));
  EXPECT_EQ(runs[1].deviceId, QStringLiteral("mac"));
  EXPECT_EQ(runs[1].run.start, at(9, 15));
  EXPECT_EQ(runs[1].run.end, at(9, 30));
  EXPECT_EQ(runs[2].deviceId, QStringLiteral("p1"));
  EXPECT_EQ(runs[3].deviceId, QStringLiteral("mac"));
  EXPECT_EQ(runs[3].run.end, at(10, 15)) << "a slot that has not begun ends the run";

  const auto macUse = T::useRuns(slots, QStringLiteral("mac"));
  ASSERT_EQ(macUse.size(), 2u);
  EXPECT_EQ(macUse[0].start, at(9)) << "in use while the phone led";
  EXPECT_EQ(macUse[0].slots.size(), 2u);
}

TEST(DeviceUseRingTimelineTest, StepsFromQuartersAndHours) {
  ZoneScope zone("Asia/Tokyo");
  // The quarter entry {36, 120} makes hour 9 ignore its total of 500, so steps are not counted
  // twice. Hour 10 has no quarters, so its 300 go to slot 10 × 4 + 3 = 43.
  const auto past = T::slots(at(12), {}, {{9, 500}, {10, 300}}, {{36, 120}}, kPast);
  EXPECT_EQ(past[36].steps, 120) << "hour 9 has quarters";
  EXPECT_EQ(past[39].steps, 0);
  EXPECT_EQ(past[43].steps, 300) << "an hour's total lands in its last quarter";
  const auto runs = T::stepRuns(past);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[1].start, at(10, 45));

  // At 14:20 the hour's last quarter, slot 59, has not begun, so the 50 steps go to slot 57
  // (14:15–14:30).
  const auto today = T::slots(at(12), {}, {{14, 50}}, {}, at(14, 20));
  EXPECT_EQ(today[57].steps, 50) << "the quarter now runs in";
  const auto zero = T::slots(at(12), {}, {{14, 0}}, {}, at(14, 20));
  EXPECT_EQ(zero[57].steps, 0);
}

TEST(DeviceUseRingTimelineTest, FallBackHourCreditsItsLaterQuarter) {
  ZoneScope zone("Europe/Berlin");
  const platform::Date day = *platform::Calendar::date(2025, 10, 26, 12);
  // Plain hour × 4 + 3 would give slot 11, the first 02:45; the total belongs to the second one,
  // slot 15.
  const auto slots = T::slots(day, {}, {{2, 80}}, {}, kPast);
  ASSERT_EQ(slots.size(), 100u);
  // 02:00–03:00 runs twice: slots 8–11 (summer time) and 12–15 (winter time).
  EXPECT_EQ(slots[15].steps, 80);
  EXPECT_EQ(slots[11].steps, 0);
}

TEST(DeviceUseRingTimelineTest, MergeBlockKeepsOneEntryPerDeviceAndStart) {
  T::BlockMap map;
  const platform::Date start = platform::Date::fromUnixSeconds(900);
  T::mergeBlock(block("A", "ios", start, 30, 4), map);
  // This second block for A lacks platform and unlocked time. Merging keeps the known ios and 30
  // s, and the domain count goes from 4 to 9.
  T::mergeBlock(block("A", nullptr, start, std::nullopt, 9), map);
  T::mergeBlock(block("B", nullptr, start, 5), map);
  ASSERT_EQ(map.size(), 2u);
  // The key is the device id and the start in seconds with one decimal; at() throws if that format
  // changes.
  const FilterRemoteTrafficBlock &a = map.at(QStringLiteral("A|900.0"));
  EXPECT_EQ(a.unlockedSeconds, 30);
  EXPECT_EQ(a.distinctDomainCount, 9);
  EXPECT_EQ(a.platform, QStringLiteral("ios"));

  // Grouping, unlike merging, keeps both B rows with the same start, in input order.
  const auto groups = groupTrafficBlocksByDevice({block("B", nullptr, start, 1), block("A", nullptr, start, 2),
                                                  block("B", nullptr, start, 3)});
  ASSERT_EQ(groups.at(QStringLiteral("B")).size(), 2u);
  EXPECT_EQ(groups.at(QStringLiteral("B"))[1].unlockedSeconds, 3);
  EXPECT_TRUE(groupTrafficBlocksByDevice({}).empty());
}
