// The merges that fill activity buckets from each source: this machine's use
// blocks, the other devices' blocks (phones apart from computers), their step
// counts (the higher count wins, never the sum) and the away marks.
#include "Health/VerificationController.h"

#include "Health/HomePlaceStore.h"
#include "TestDay.h"
#include "support/ScriptedPedometer.h"

#include "filter-model/src/DeviceDayRow.h"

#include "platform/core/Calendar.h"
#include "platform/core/UserDefaults.h"

#include "support/Waits.h"
#include "support/ZoneScope.h"

#include <gtest/gtest.h>

namespace vantry::testing {
namespace {

using platform::Date;
using Hub = VerificationController;

// The tests run in UTC unless they say otherwise.

ActivityBucket bucket(qint64 index, double fromHours, double minutes, qint64 steps = 0, bool hasData = true) {
  // `fromHours` is a fraction of hours, so 10.25 is 10:15, while `minutes` is turned into seconds
  // for the end. Fields not set here keep their defaults, which the tests rely on to see absent
  // values.
  ActivityBucket b;
  b.index = index;
  b.start = at(fromHours);
  b.end = b.start.addingTimeInterval(minutes * 60);
  b.steps = steps;
  b.hasData = hasData;
  return b;
}

// A day of buckets of `minutes` from midnight.
Hub::Buckets dayOf(int minutes) {
  Hub::Buckets out;
  // The product is formed in whole numbers and divided by 60.0 last, so bucket 33 of a
  // quarter-hour day starts at 495 / 60.0 = 8.25 hours. Index and position are equal, which lets
  // the tests address buckets by time.
  for (int i = 0; i < 1440 / minutes; ++i) out.push_back(bucket(i, i * minutes / 60.0, minutes));
  return out;
}

// All blocks carry the same device id, so in these tests only the platform decides which group a
// block joins.
FilterRemoteTrafficBlock remote(std::optional<QString> platformName, double fromHours, qint64 names,
                                std::optional<qint64> queries, std::optional<qint64> unlocked) {
  FilterRemoteTrafficBlock b;
  b.deviceId = QStringLiteral("peer");
  b.platform = std::move(platformName);
  b.blockStart = at(fromHours);
  b.distinctDomainCount = names;
  b.totalQueryCount = queries;
  b.unlockedSeconds = unlocked;
  return b;
}

class BucketMergeTest : public ::testing::Test {
 protected:
  // As a member, the zone is in force before SetUp and the test body, and so before they compute a
  // date.
  testing_support::ZoneScope zone{"UTC"};
  void SetUp() override { platform::UserDefaults::resetForTesting(); }
};

TEST_F(BucketMergeTest, LocalBlocksOverlapByTheirFifteenMinutes) {
  const ActivityBucket b = bucket(0, 10, 15);
  // The blocks that must not count carry 99 in each field, so a wrong overlap shows in whichever
  // value it reaches.
  const auto local = [](double fromHours, qint64 names, std::optional<qint64> queries, std::optional<qint64> unlocked) {
    FilterTrafficBlock block;
    block.start = at(fromHours);
    block.distinctDomainCount = names;
    block.totalQueryCount = queries;
    block.unlockedSeconds = unlocked;
    return block;
  };
  // Ten minutes before overlaps; exactly fifteen before does not; one at the bucket's end does not.
  const ActivityBucket merged = Hub::applyLocalTrafficBlocks(
      b, {local(10 - 10 / 60.0, 3, 5, std::nullopt), local(10 - 0.25, 99, 99, 99), local(10.25, 99, 99, 99),
          local(10, 7, std::nullopt, 60)});
  // The two overlapping blocks have 3 and 7 names, and the higher count wins, since the same names
  // may occur in both. An absent query count or unlocked time neither clears nor lowers what the
  // other block reports.
  EXPECT_EQ(merged.distinctDomains, 7);
  EXPECT_EQ(merged.peakDeviceDomains, 7);
  EXPECT_EQ(merged.trafficQueryCount, 5);
  EXPECT_EQ(merged.unlockedSeconds, 60);

  EXPECT_EQ(Hub::applyLocalTrafficBlocks(b, {local(11, 1, 1, 1)}), b);
  ActivityBucket future = b;
  // A bucket without data is returned unchanged even though the block lies right inside it.
  future.hasData = false;
  EXPECT_EQ(Hub::applyLocalTrafficBlocks(future, {local(10, 1, 1, 1)}), future);
  // Counts nobody reported stay absent, not 0.
  const ActivityBucket bare = Hub::applyLocalTrafficBlocks(b, {local(10, 0, std::nullopt, std::nullopt)});
  // The name count is present as 0 because a block did overlap; the two optional counts stay
  // absent.
  EXPECT_EQ(bare.distinctDomains, 0);
  EXPECT_FALSE(bare.trafficQueryCount);
  EXPECT_FALSE(bare.unlockedSeconds);
}

TEST_F(BucketMergeTest, PhonesAndComputersByTrimmedLowerCasedPlatform) {
  struct Case {
    std::optional<QString> platform;
    bool phone;
  };
  // Only spaces at the ends are trimmed, so "i os" does not match. Whatever is not recognised as a
  // phone, including an empty or missing platform, goes to the computers.
  const Case cases[] = {{QStringLiteral(" iOS "), true},     {QStringLiteral("android"), true},
                        {QStringLiteral("\tvisionOS"), true}, {QStringLiteral("macos"), false},
                        {QStringLiteral("ipados"), false},   {QStringLiteral(""), false},
                        {std::nullopt, false},               {QStringLiteral("i os"), false}};
  for (const Case &c : cases) EXPECT_EQ(Hub::isPhonePlatform(c.platform), c.phone) << c.platform.value_or("none").toStdString();

  const ActivityBucket merged = Hub::applyRemoteTrafficBlocks(
      bucket(0, 10, 15), {remote(QStringLiteral(" iOS "), 10, 4, 10, std::nullopt),
                          remote(QStringLiteral("android"), 10, 6, 10, std::nullopt),
                          remote(QStringLiteral("macos"), 10, 3, 20, 300), remote(std::nullopt, 10, 5, 1, 60)});
  // Phones without unlocked seconds: absent, while their names still count.
  EXPECT_FALSE(merged.remotePhoneUnlockedSeconds);
  // Names take the highest count of one block, 6 and not 4 + 6. For computers, queries and
  // unlocked seconds are added: 20 + 1 = 21 and 300 + 60 = 360, with the block without a platform
  // included.
  EXPECT_EQ(merged.remotePhoneDistinctDomains, 6);
  EXPECT_EQ(merged.computerDistinctDomains, 5);
  EXPECT_EQ(merged.computerQueryCount, 21);
  EXPECT_EQ(merged.computerUnlockedSeconds, 360);

  // Fresh blocks of phones only keep the computers' old values.
  const ActivityBucket again =
      Hub::applyRemoteTrafficBlocks(merged, {remote(QStringLiteral("ios"), 10, 2, std::nullopt, 120)});
  // Fresh phone blocks replace the old phone values and are not compared with them: 2 names take
  // the place of 6.
  EXPECT_EQ(again.remotePhoneUnlockedSeconds, 120);
  EXPECT_EQ(again.remotePhoneDistinctDomains, 2);
  EXPECT_EQ(again.computerUnlockedSeconds, 360);
}

TEST_F(BucketMergeTest, RemoteStepsRaiseToTheHigherCountNeverTheSum) {
  // Half-hour buckets: quarters 300 and 500 of one bucket raise 200 to 500.
  Hub::Buckets halves = dayOf(30);
  halves[16].steps = 200;  // 08:00–08:30
  halves[21].steps = 900;  // 10:30–11:00, above the other devices' hour
  // Bucket 40 covers 20:00–20:30, the first half of an hour that has a remote count.
  halves[40].hasData = false;
  // The first map is keyed by quarter of the day, the second by hour. Quarters 32 and 33 start at
  // 08:00 and 08:15, so both fall into half-hour bucket 16.
  const Hub::Buckets merged = Hub::mergeRemoteSteps(halves, {{32, 300}, {33, 500}}, {{9, 1200}, {10, 700}, {20, 50}});
  EXPECT_EQ(merged[16].steps, 500);
  // Hour 8 has quarters, so its hourly value is not used.
  EXPECT_EQ(merged[17].steps, 0);
  // No quarters in hour 9: the whole hour goes to its last bucket only.
  EXPECT_EQ(merged[18].steps, 0);
  EXPECT_EQ(merged[19].steps, 1200);
  // Hour 10 has 700 remote steps, but its last bucket already holds 900, and a merge never lowers
  // a count.
  EXPECT_EQ(merged[21].steps, 900);
  EXPECT_EQ(merged[40].steps, 0) << "a bucket without data stays";
  EXPECT_EQ(merged[41].steps, 50) << "the hour's last bucket with data takes the hour";

  Hub::Buckets hours = dayOf(60);
  hours[7].steps = 400;
  hours[8].steps = 100;
  hours[9].hasData = false;
  const Hub::Buckets hourly = Hub::mergeRemoteHourlySteps(hours, {{7, 300}, {8, 250}, {9, 999}});
  // Hour 7 keeps its own 400 over 300, hour 8 rises from 100 to 250, and hour 9 has no data and
  // ignores the 999.
  EXPECT_EQ(hourly[7].steps, 400);
  EXPECT_EQ(hourly[8].steps, 250);
  EXPECT_EQ(hourly[9].steps, 0);
  EXPECT_EQ(Hub::mergeRemoteSteps(halves, {}, {}), halves);
}

TEST_F(BucketMergeTest, AwayOnlyInDaytimeAndAfterTheFirstCrossing) {
  // The flag says whether the person is at home after the crossing: away from 08:00, home from
  // 12:00, away again from 20:30.
  const std::vector<HomeCrossing> crossings{{at(8), false}, {at(12), true}, {at(20.5), false}};
  Hub::Buckets buckets{bucket(0, 8.75, 15), bucket(1, 9, 15), bucket(2, 12, 15), bucket(3, 20.75, 15),
                       bucket(4, 21, 15), bucket(5, 10, 15, 0, false)};
  buckets[4].isAway = true;  // an old mark is cleared
  const Hub::Buckets marked = Hub::markAwayBuckets(buckets, crossings);
  // The mark is optional: EXPECT_FALSE here checks that there is none, while a comparison with
  // false checks a known "at home". The 08:45 bucket has no mark although the person had left at
  // 08:00, because daytime starts at 09:00.
  EXPECT_FALSE(marked[0].isAway);
  EXPECT_EQ(marked[1].isAway, true);
  // A bucket that starts exactly at a crossing already takes the new state.
  EXPECT_EQ(marked[2].isAway, false);
  // The bucket from 20:45 is still marked, the one from 21:00 no longer, so the start of the
  // bucket decides.
  EXPECT_EQ(marked[3].isAway, true);
  EXPECT_FALSE(marked[4].isAway);
  EXPECT_FALSE(marked[5].isAway);
  // Before the first crossing nothing can be told; without crossings nothing is marked.
  EXPECT_FALSE(Hub::markAwayBuckets({bucket(0, 9, 15)}, {{at(10), false}})[0].isAway);
  EXPECT_FALSE(Hub::markAwayBuckets(buckets, {})[1].isAway);
}

TEST_F(BucketMergeTest, CacheKeyNamesTheUtcDayOfTheLocalMidnight) {
  struct Case {
    const char *zone;
    const char *expected;
  };
  // In these zone strings the sign counts westward: EET-2 is two hours ahead of UTC, so its
  // midnight of 10 March is 22:00 UTC on 9 March. EST5 is five hours behind, so its midnight is
  // 05:00 UTC on the same date.
  for (const Case c : {Case{"EET-2", "device_days_other_2024-03-09"}, Case{"EST5", "device_days_other_2024-03-10"},
                       Case{"UTC", "device_days_other_2024-03-10"}}) {
    testing_support::ZoneScope scope(c.zone);
    // The calendar has to hear of the new zone before the midnight is computed, or it could still
    // use the zone of the case before.
    platform::Calendar::timeZoneMayHaveChanged();
    const Date midnight = *platform::Calendar::date(2024, 3, 10);
    EXPECT_EQ(Hub::otherDevicesCacheKey(midnight), QLatin1String(c.expected)) << c.zone;
  }
  // The zone of the last case has ended with its scope, so the calendar is told once more for
  // whatever runs next.
  platform::Calendar::timeZoneMayHaveChanged();
}

TEST_F(BucketMergeTest, OtherDeviceRowsFillTheDayAndRemergeItsCaches) {
  Hub hub;
  const Date s = at(0);
  // Only the hourly and the quarter cache get this day. The detail cache stays empty, so the test
  // can see that the merge does not create a day there.
  hub.dailyHourlyBuckets.mutate([&](Hub::DayBuckets &m) { m[s] = dayOf(60); });
  Hub::Buckets quarters = dayOf(15);
  quarters[40].steps = 50;
  hub.dailyQuarterBuckets.mutate([&](Hub::DayBuckets &m) { m[s] = quarters; });

  DeviceDayRow phone;
  phone.deviceId = QStringLiteral("phone");
  phone.platform = QStringLiteral("ios");
  phone.day = QStringLiteral("2024-03-09");
  // Slot 40 of 96 is 10:00–10:15 and slot 10 of 24 is the hour from 10:00, so all values below
  // meet in hourly bucket 10.
  phone.unlockedSeconds = DeviceDayRow::Slots(96);
  (*phone.unlockedSeconds)[40] = 240;
  phone.distinctDomains = DeviceDayRow::Slots(96);
  (*phone.distinctDomains)[40] = 3;
  phone.steps = DeviceDayRow::Slots(24);
  (*phone.steps)[10] = 800;
  phone.stepsQuarter = DeviceDayRow::Slots(96);
  (*phone.stepsQuarter)[40] = 30;
  (*phone.stepsQuarter)[41] = 400;
  DeviceDayRow watch = phone;
  watch.deviceId = QStringLiteral("watch");
  watch.unlockedSeconds.reset();
  watch.distinctDomains.reset();
  (*watch.steps)[10] = 500;  // two devices of one hour: the higher count
  watch.day = QStringLiteral("2024-03-08");  // a day the local day does not touch

  hub.applyOtherDeviceRows({phone, watch}, s, std::nullopt);
  // Only filled slots reach the step maps; the others are left out and not stored as 0.
  EXPECT_EQ(hub.dailyRemoteSteps.get().at(s), (Hub::StepsByIndex{{10, 800}}));
  EXPECT_EQ(hub.dailyRemoteStepsQuarter.get().at(s), (Hub::StepsByIndex{{40, 30}, {41, 400}}));
  // One slot of the phone has traffic values, so one block results.
  ASSERT_EQ(hub.dailyRemoteBlocks.get().at(s).size(), 1u);
  const Hub::Buckets &hourly = hub.dailyHourlyBuckets.get().at(s);
  // The hourly cache takes the hour's own count of 800, not the quarters' 30 and 400.
  EXPECT_EQ(hourly[10].steps, 800);
  EXPECT_EQ(hourly[10].remotePhoneUnlockedSeconds, 240);
  const Hub::Buckets &q = hub.dailyQuarterBuckets.get().at(s);
  // The local 50 beats the remote 30 in quarter 40, while quarter 41 rises from 0 to 400.
  EXPECT_EQ(q[40].steps, 50);
  EXPECT_EQ(q[41].steps, 400);
  EXPECT_EQ(q[40].remotePhoneDistinctDomains, 3);
  EXPECT_FALSE(hub.dailyDetailBuckets.get().count(s)) << "days not cached are not built";

  // An empty list stores empty entries; the cached buckets keep their steps and old remote values.
  hub.applyOtherDeviceRows({}, s, std::nullopt);
  // at() throws for a missing day, so this also proves that an entry exists and is merely empty.
  EXPECT_TRUE(hub.dailyRemoteSteps.get().at(s).empty());
  EXPECT_TRUE(hub.dailyRemoteBlocks.get().at(s).empty());
  // Steps are only ever raised, and without fresh phone blocks the old phone values stay, so an
  // empty answer takes nothing away from buckets merged before.
  EXPECT_EQ(hub.dailyHourlyBuckets.get().at(s)[10].steps, 800);
  EXPECT_EQ(hub.dailyHourlyBuckets.get().at(s)[10].remotePhoneUnlockedSeconds, 240);
}

TEST_F(BucketMergeTest, AChangedHomeReMarksEveryCache) {
  Hub hub;
  Hub::Buckets marked = dayOf(60);
  // Every bucket gets a mark, night hours included, so a cache that is skipped cannot pass by
  // chance.
  for (ActivityBucket &b : marked) b.isAway = true;
  hub.activityBuckets = marked;
  for (platform::Published<Hub::DayBuckets> *cache :
       {&hub.dailyHourlyBuckets, &hub.dailyDetailBuckets, &hub.dailyQuarterBuckets})
    cache->mutate([&](Hub::DayBuckets &m) { m[at(0)] = marked; });
  // A home without crossings: nothing can be told any more.
  HabitLocation home;
  home.latitude = 48.1;
  home.longitude = 11.5;
  HomePlaceStore::shared().setHome(home, QString());
  // The hub reacts to the change through posted events, so they have to be delivered before the
  // buckets are checked.
  EXPECT_TRUE(vantry_test::deliverPostedEvents());
  const auto anyAway = [](const Hub::Buckets &buckets) {
    // Looks for a mark of either kind: a leftover "at home" would be as wrong as a leftover
    // "away".
    return std::any_of(buckets.begin(), buckets.end(), [](const ActivityBucket &b) { return b.isAway.has_value(); });
  };
  EXPECT_FALSE(anyAway(hub.activityBuckets.get()));
  EXPECT_FALSE(anyAway(hub.dailyHourlyBuckets.get().at(at(0))));
  EXPECT_FALSE(anyAway(hub.dailyDetailBuckets.get().at(at(0))));
  EXPECT_FALSE(anyAway(hub.dailyQuarterBuckets.get().at(at(0))));
  // The store is shared by the whole process, so the home is removed again to keep it out of later
  // tests.
  HomePlaceStore::shared().removeHome(QString());
}

}  // namespace
}  // namespace vantry::testing
