// The other devices' day rows against the fake backend: the cache first, then
// the backend's rows (never this machine's own), phones apart from computers,
// and this machine's steps going up only when it counted some.
#include "Health/VerificationController.h"

#include "Filter/FilterUptimeService.h"
#include "Habits/MotionAccessGate.h"
#include "TestDay.h"
#include "support/ScriptedPedometer.h"

#include "filter-model/src/DeviceDayRow.h"
#include "filter-model/src/FilterDeviceID.h"

#include "platform/core/Calendar.h"

#include "Vantry/Backend/BackendTestSupport.h"
#include "support/ZoneScope.h"

#include <QJsonArray>

namespace vantry::testing {
namespace {

using platform::Date;
using Hub = VerificationController;

// Builds a slot array that is null except at one index: slots(24, 9, 900) is a day of hours with
// 900 in the hour from 09:00. Null stands for no value, which differs from zero.
QJsonArray slots(int count, int at, qint64 value) {
  QJsonArray a;
  for (int i = 0; i < count; ++i) a.append(i == at ? QJsonValue(value) : QJsonValue());
  return a;
}

// The tests share a signed-in user on the fake backend and work on yesterday, a day whose hours
// have all begun. Rows are planted in the backend's table or in the local cache, the hub is asked
// to load, and the hub's maps, the cache and the server's tables and request log are compared.
// Background work has to be waited for before any of the backend's effects are checked.
class OtherDevicesTest : public BackendTest {
 protected:
  testing_support::ZoneScope zone{"UTC"};
  std::shared_ptr<ScriptedPedometer> pedometer = std::make_shared<ScriptedPedometer>();
  fake::FakeUser me;
  Date yesterday;

  void SetUp() override {
    BackendTest::SetUp();
    platform::Calendar::timeZoneMayHaveChanged();
    FilterUptimeService::resetSharedForTesting();
    me = signIn();
    // Taken after the calendar has learned of UTC, so it is a UTC midnight and matches the hub's
    // day keys.
    yesterday = platform::Calendar::addingDays(platform::Calendar::startOfDay(platform::Clock::now()), -1);
  }
  void TearDown() override {
    // Uploads and fetches must end before the shared service and the backend they use are taken
    // down.
    EXPECT_TRUE(waitForBackgroundWork());
    platform::Pedometer::setSourceForTesting(nullptr);
    FilterUptimeService::resetSharedForTesting();
    BackendTest::TearDown();
    platform::Calendar::timeZoneMayHaveChanged();
  }
  // Use fills one of 96 quarter-hour slots and steps one of 24 hourly slots, always hour 9.
  // Quarter 40 starts at 10:00, since 40 / 4 = 10, so its 600 seconds belong to hour 10.
  void seedRow(const QString &device, const char *platformName, qint64 hour9Steps, int unlockedQuarter) {
    server.tables().insert(QStringLiteral("device_days"),
                           QJsonObject{{"user_id", me.id},
                                       {"device_id", device},
                                       {"platform", platformName},
                                       {"day", deviceDayText(yesterday)},
                                       {"unlocked_seconds", slots(96, unlockedQuarter, 600)},
                                       {"distinct_domains", slots(96, unlockedQuarter, 2)},
                                       {"steps", slots(24, 9, hour9Steps)}});
  }
  // Reads under the hub's own key and the user's id, so it sees what the hub saved. An empty list
  // that was saved is a different result from no list.
  std::optional<std::vector<DeviceDayRow>> cached() {
    return RemoteDataCache::shared().readList<DeviceDayRow>(Hub::otherDevicesCacheKey(yesterday), me.id,
                                                            [](const QJsonValue &v) { return DeviceDayRow::fromJson(v); });
  }
  void cache(const std::vector<DeviceDayRow> &rows) {
    RemoteDataCache::shared().saveList(rows, Hub::otherDevicesCacheKey(yesterday), me.id,
                                       [](const DeviceDayRow &r) { return r.toJson(); });
  }
};

TEST_F(OtherDevicesTest, CachedRowsFirstThenTheBackendsWithoutThisMachine) {
  // The three devices use quarters 40, 44 and 48, which are hours 10, 11 and 12, so each one's use
  // can be told apart in the hourly buckets. The mixed case of the platform name must still count
  // as a phone.
  seedRow(QStringLiteral("phone"), "iOS", 900, 40);
  seedRow(QStringLiteral("laptop"), "linux", 300, 44);
  // With 5000 steps this machine's row would win the comparison of step counts if it slipped
  // through.
  seedRow(FilterDeviceID::current(), "macos", 5000, 48);
  DeviceDayRow old;
  old.deviceId = QStringLiteral("phone");
  old.day = deviceDayText(yesterday);
  old.steps = DeviceDayRow::Slots(24);
  (*old.steps)[9] = 100;
  cache({old});

  Hub hub;
  hub.loadOtherDeviceDays(yesterday.addingTimeInterval(3600));
  // Checked before any waiting, so this value can only come from the cache. The hub was asked for
  // 01:00 and files the day under its start.
  EXPECT_EQ(hub.dailyRemoteSteps.get().at(yesterday), (Hub::StepsByIndex{{9, 100}})) << "the cache, at once";
  ASSERT_TRUE(waitForBackgroundWork());
  // The higher of 900 and 300 is taken, not their sum, since the same walk may be counted by
  // several devices.
  EXPECT_EQ(hub.dailyRemoteSteps.get().at(yesterday), (Hub::StepsByIndex{{9, 900}}));
  EXPECT_EQ(hub.dailyRemoteBlocks.get().at(yesterday).size(), 2u);
  const auto get = server.requests("GET", QStringLiteral("/rest/v1/device_days")).back();
  // This machine is excluded in the request itself, by a not-equal filter on the device.
  EXPECT_EQ(queryOf(get).at(QStringLiteral("device_id")), QStringLiteral("neq.") + FilterDeviceID::current());
  const auto saved = cached();
  ASSERT_TRUE(saved);
  // The backend's two rows have replaced the single old one in the cache.
  EXPECT_EQ(saved->size(), 2u);

  // The day's hourly buckets: phones and computers apart, the higher step count.
  hub.loadHourlyBuckets(yesterday);
  ASSERT_TRUE(vantry_test::runUntil([&] { return hub.dailyHourlyBuckets.get().count(yesterday) > 0; }));
  const Hub::Buckets &day = hub.dailyHourlyBuckets.get().at(yesterday);
  EXPECT_EQ(day[9].steps, 900);
  EXPECT_EQ(day[10].remotePhoneUnlockedSeconds, 600);
  EXPECT_FALSE(day[10].computerUnlockedSeconds);
  EXPECT_EQ(day[11].computerUnlockedSeconds, 600);
  EXPECT_FALSE(day[11].remotePhoneUnlockedSeconds);
  EXPECT_FALSE(day[12].computerUnlockedSeconds) << "this machine's own row is not another device";
}

TEST_F(OtherDevicesTest, AnEmptyCacheFillsNothingAnEmptyAnswerFillsTheDay) {
  cache({});
  Hub hub;
  hub.loadOtherDeviceDaysFromCache(yesterday);
  // An empty cached list leaves the day without an entry, so it still reads as not known.
  EXPECT_FALSE(hub.dailyRemoteSteps.get().count(yesterday));
  hub.loadOtherDeviceDays(yesterday);
  ASSERT_TRUE(waitForBackgroundWork());
  // After the backend's answer the day has an entry that is empty: asked, and nothing there. at()
  // would throw if the entry were missing.
  EXPECT_TRUE(hub.dailyRemoteSteps.get().at(yesterday).empty());
  EXPECT_TRUE(hub.dailyRemoteBlocks.get().at(yesterday).empty());
  EXPECT_EQ(cached(), std::vector<DeviceDayRow>{});

  // A failed fetch leaves what the hub had.
  server.scriptFailure("GET", QStringLiteral("/rest/v1/device_days"),
                       fake::HttpReply::postgrestError(500, QStringLiteral("XX000"), QStringLiteral("boom")));
  // With this row in place a successful fetch would bring 900 steps, so the map staying empty
  // shows that the failure changed nothing.
  seedRow(QStringLiteral("phone"), "ios", 900, 40);
  hub.loadOtherDeviceDays(yesterday);
  ASSERT_TRUE(waitForBackgroundWork());
  EXPECT_TRUE(hub.dailyRemoteSteps.get().at(yesterday).empty());
}

TEST_F(OtherDevicesTest, StepsGoUpOnlyWhenThisMachineCountedSome) {
  platform::Pedometer::setSourceForTesting(pedometer);
  defaults().set(QString::fromLatin1(kMotionAccessAllowedKey), true);
  pedometer->answer = [this](Date from, Date) {
    platform::PedometerData d;
    // Only the hour from 08:00 has steps; the other hours are answered with a plain zero.
    d.numberOfSteps = from == yesterday.addingTimeInterval(8 * 3600) ? 250 : 0;
    return std::optional<platform::PedometerData>(d);
  };
  Hub hub;
  hub.loadHourlyBuckets(yesterday);
  ASSERT_TRUE(vantry_test::runUntil([&] { return hub.dailyHourlyBuckets.get().count(yesterday) > 0; }));
  // The buckets can be ready before the upload is through, so both are waited for.
  ASSERT_TRUE(waitForBackgroundWork());
  const auto &hours = server.tables().rows(QStringLiteral("activity_hours"));
  // Of the 24 hours only the one with steps is sent.
  ASSERT_EQ(hours.size(), 1u);
  EXPECT_EQ(hours.front().value(QStringLiteral("steps")).toInt(), 250);
  EXPECT_EQ(hours.front().value(QStringLiteral("device_id")).toString(), FilterDeviceID::current());
  EXPECT_EQ(hours.front().value(QStringLiteral("hour_start")).toString(),
            FilterUptimeService::timestampText(yesterday.addingTimeInterval(8 * 3600)));

  // A day without steps sends nothing.
  server.clearLog();
  // The queries succeed but carry no steps, which is not the same as a failed query.
  pedometer->answer = [](Date, Date) { return std::optional<platform::PedometerData>(platform::PedometerData{}); };
  // A day this hub has not built yet, so the loads really run.
  const Date before = platform::Calendar::addingDays(yesterday, -1);
  hub.loadHourlyBuckets(before);
  hub.loadQuarterBuckets(before);
  ASSERT_TRUE(vantry_test::runUntil([&] { return hub.dailyQuarterBuckets.get().count(before) > 0; }));
  ASSERT_TRUE(waitForBackgroundWork());
  EXPECT_EQ(server.count("POST", QStringLiteral("/rest/v1/activity_hours")), 0);
  EXPECT_EQ(server.count("POST", QStringLiteral("/rest/v1/device_days")), 0);
}

TEST_F(OtherDevicesTest, StepRowsCarryOnlyTheirStepColumn) {
  seedRow(QStringLiteral("mac"), "macos", 40, 3);
  DeviceDayRow hours;
  hours.deviceId = QStringLiteral("mac");
  hours.platform = QStringLiteral("macos");
  hours.day = deviceDayText(yesterday);
  hours.steps = DeviceDayRow::Slots(24);
  (*hours.steps)[9] = 70;
  // The copy drops the hourly steps and sets only the quarter ones, so each upload has a single
  // step column to write.
  DeviceDayRow quarters = hours;
  quarters.steps.reset();
  quarters.stepsQuarter = DeviceDayRow::Slots{std::nullopt, 12};
  ASSERT_TRUE(await(FilterUptimeService::shared().uploadStepDays({hours})));
  ASSERT_TRUE(await(FilterUptimeService::shared().uploadStepsQuarterDays({quarters})));
  const auto &rows = server.tables().rows(QStringLiteral("device_days"));
  // Both uploads land in the row that was seeded for the same device and day. Hour 9 goes from 40
  // to 70 and survives the second upload, which says nothing about hourly steps.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows.front().value(QStringLiteral("steps")).toArray().at(9).toInt(), 70);
  // A slot without a value travels as null and keeps its place, so 12 stays at index 1.
  EXPECT_EQ(rows.front().value(QStringLiteral("steps_quarter")), QJsonValue(QJsonArray{QJsonValue(), 12}));
  EXPECT_EQ(rows.front().value(QStringLiteral("unlocked_seconds")).toArray().at(3).toInt(), 600) << "use stays";
  // An empty list answers false, as there is nothing to send.
  EXPECT_FALSE(await(FilterUptimeService::shared().uploadStepDays({})));
  EXPECT_FALSE(await(FilterUptimeService::shared().upsertActivityHours({})));
}

}  // namespace
}  // namespace vantry::testing
