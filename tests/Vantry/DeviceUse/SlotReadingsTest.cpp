/*
 * Feeds six hand-built traffic blocks from three devices through the day's slot builder, then
 * checks the 09:00 slot and the runs drawn from the whole day. The same slots go to both run
 * functions, so the merged readings, the per-platform totals and the runs are all tested on one
 * input.
 */
#include "Health/DeviceUseRingTimeline.h"

#include "filter-model/src/FilterPlatforms.h"
#include "platform/core/Calendar.h"
#include "support/ZoneScope.h"

#include <gtest/gtest.h>

using namespace vantry;
namespace T = DeviceUseRingTimeline;

namespace {
// An absent platform or unlocked time stays nullopt, distinct from an empty text or 0 seconds.
FilterRemoteTrafficBlock block(const char *device, std::optional<QString> platform, platform::Date start,
                               std::optional<qint64> unlocked, qint64 domains = 0) {
  FilterRemoteTrafficBlock b;
  b.deviceId = QString::fromLatin1(device);
  b.platform = std::move(platform);
  b.blockStart = start;
  b.unlockedSeconds = unlocked;
  b.distinctDomainCount = domains;
  return b;
}
}  // namespace

// Devices arrive out of id order and one of them twice with another platform
// text: one reading per device by id, the device's last platform, its larger use.
TEST(DeviceTimelineSlotReadingsTest, InterleavedDevicesMergeInInputOrder) {
  testing_support::ZoneScope zone("Europe/Berlin");
  const platform::Date nine = *platform::Calendar::date(2025, 3, 14, 9);
  const platform::Date ten = *platform::Calendar::date(2025, 3, 14, 10);
  const std::vector<FilterRemoteTrafficBlock> blocks{
      block("b", QStringLiteral("macos"), nine, 300, 3), block("a", QStringLiteral("ios"), nine, std::nullopt),
      block("c", std::nullopt, nine, 50, 7),             block("b", QStringLiteral(" IOS "), nine, 100),
      block("a", QStringLiteral("chrome"), nine, 70, 2), block("b", QStringLiteral("macos"), ten, 80),
  };
  const auto slots = T::slots(nine, blocks, {}, {}, ten.addingTimeInterval(60));
  ASSERT_EQ(slots.size(), 96u);
  // 96 slots a day are 15 minutes each, so 09:00 is index 9 * 4 = 36.
  const T::Slot &s = slots[36];
  const std::vector<T::DeviceReading> expected{
      {QStringLiteral("a"), resolvedFilterPlatform(QStringLiteral("chrome"), QStringLiteral("a")), 70},
      {QStringLiteral("b"), resolvedFilterPlatform(QStringLiteral(" IOS "), QStringLiteral("b")), 300},
      {QStringLiteral("c"), resolvedFilterPlatform(std::nullopt, QStringLiteral("c")), 50},
  };
  EXPECT_EQ(s.readings, expected);
  // Totals go by each block's own platform, not the merged reading: b's " IOS " block gives 100
  // here, its macos block 300 below.
  EXPECT_EQ(s.phoneUnlock, 100);
  EXPECT_EQ(s.computerUnlock, 300);
  // The largest of 3, 7 and 2, not their sum; the 7 comes from c, which has no platform.
  EXPECT_EQ(s.computerDomains, 7);

  const auto active = s.activeReadings();
  ASSERT_EQ(active.size(), 2u) << "c's 50 s is below the bar";
  // Largest use first, 300 before 70, unlike the id order of the readings.
  EXPECT_EQ(active[0].deviceId, QStringLiteral("b"));
  EXPECT_EQ(active[1].deviceId, QStringLiteral("a"));

  // b leads at 09:00 and again at 10:00; the slots between have no block.
  const auto runs = T::deviceRuns(slots);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].run.slots, std::vector<T::Slot>{s});
  // The last platform text wins even though the 300 s came from the macos block.
  EXPECT_EQ(runs[0].platform, expected[1].platform);
  EXPECT_EQ(runs[1].run.start, ten);
  // a is found here although b leads the slot, so it has no run above.
  const auto aUse = T::useRuns(slots, QStringLiteral("a"));
  ASSERT_EQ(aUse.size(), 1u);
  EXPECT_EQ(aUse[0].slots.size(), 1u);
}
