// "Day views" with the support the shell installs, for a signed-in user whose
// phone reported yesterday to the backend: coming into view it asks the hub
// for the day, and once the hub has it the pages draw that day, not the example.
#include "Art/Galleries/ArtGalleries.h"
#include "Filter/FilterUptimeService.h"
#include "Health/VerificationController.h"
#include "Shell/DevScreenRegistrations.h"

#include "Vantry/Backend/BackendTestSupport.h"
#include "support/ZoneScope.h"

#include "filter-model/src/DeviceDayRow.h"

#include "platform/core/Calendar.h"
#include "platform/ui/Testing.h"

#include <QJsonArray>

namespace vantry::testing {
namespace day_views_backend_test {

using Hub = VerificationController;

QJsonArray slotsWith(int count, const std::map<int, qint64> &values) {
  QJsonArray a;
  for (int i = 0; i < count; ++i) a.append(values.count(i) ? QJsonValue(values.at(i)) : QJsonValue());
  return a;
}

class DayViewsWithTheBackend : public BackendTest {
 protected:
  testing_support::ZoneScope zone{"UTC"};
  platform::Date yesterday;

  void SetUp() override {
    BackendTest::SetUp();
    platform::Calendar::timeZoneMayHaveChanged();
    FilterUptimeService::resetSharedForTesting();
    Hub::resetSharedForTesting();
    const fake::FakeUser &me = signIn();
    yesterday = platform::Calendar::addingDays(platform::Calendar::startOfDay(platform::Clock::now()), -1);
    // The phone: unlocked ten minutes in each quarter of 8 a.m., 1,200 steps at 9.
    server.tables().insert(QStringLiteral("device_days"),
                           QJsonObject{{"user_id", me.id},
                                       {"device_id", "phone"},
                                       {"platform", "ios"},
                                       {"day", deviceDayText(yesterday)},
                                       {"unlocked_seconds", slotsWith(96, {{32, 600}, {33, 600}, {34, 600}, {35, 600}})},
                                       {"distinct_domains", slotsWith(96, {{32, 5}})},
                                       {"steps", slotsWith(24, {{9, 1200}})}});
    registerDevScreenDestinations();
  }
  void TearDown() override {
    EXPECT_TRUE(waitForBackgroundWork());
    Hub::resetSharedForTesting();
    FilterUptimeService::resetSharedForTesting();
    BackendTest::TearDown();
    platform::Calendar::timeZoneMayHaveChanged();
  }
};

TEST_F(DayViewsWithTheBackend, OpensOnTheExampleAndDrawsTheDayOnceTheHubHasIt) {
  // The index opens the gallery on now; a day that has fully begun is
  // yesterday, so the gallery is hosted for it here, with the shell's support.
  const platform::Date noon = yesterday.addingTimeInterval(12 * 3600);
  EXPECT_EQ(DayViewsGalleryView::shownDay(noon, noon).proto, ProtoDay::sample()) << "nothing loaded yet";
  ui::testing::Harness h(DayViewsGalleryView{{}, noon}, {860, 900});
  ASSERT_TRUE(vantry_test::runUntil([&] {
    return Hub::shared().dailyHourlyBuckets.get().count(yesterday) && Hub::shared().dailyRemoteSteps.get().count(yesterday);
  }));
  ASSERT_TRUE(waitForBackgroundWork());
  h.update();

  const ProtoDay shown = DayViewsGalleryView::shownDay(noon, noon).proto;
  ASSERT_NE(shown, ProtoDay::sample());
  EXPECT_EQ(shown.hours[8].remotePhoneUnlockedSeconds, 2400);
  EXPECT_EQ(shown.hours[9].steps, 1200);
  EXPECT_EQ(shown.firstActiveHour(), 8);
  EXPECT_EQ(shown.lastActiveHour(), 9);
  EXPECT_EQ(h.find(QStringLiteral("day-views-title")).text(), QStringLiteral("Tiny World"));
  h.tap(h.find(QStringLiteral("day-views-next")));
  h.advance(1);
  h.writeArtifact(QStringLiteral("yesterday-moonlets"), 2);
}

}  // namespace day_views_backend_test
}  // namespace vantry::testing
