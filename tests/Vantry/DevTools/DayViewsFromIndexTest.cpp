// "Day views" opened from the developer index draws the hub's day: the hour
// records built from the hub's buckets and the queue's recordings, the
// example day for a day without an active hour, the real day as soon as a
// recording of it exists.
#include "Art/Galleries/ArtGalleries.h"
#include "Health/ActivityBucket.h"
#include "Health/ActivityProtoDay.h"
#include "Health/VerificationController.h"
#include "Shell/DevScreenRegistrations.h"
#include "ShinglesKit/src/DevScreen.h"
#include "ShinglesKit/src/DevScreensView.h"
#include "Verification/VerificationJobQueue.h"

#include "support/ReferenceImages.h"

#include "platform/core/Calendar.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Testing.h"

#include <gtest/gtest.h>

namespace day_views_from_index_test {

using namespace vantry;

const platform::Date kNow = platform::Date::fromUnixSeconds(1715765400);  // 15 May 2024, 09:30 UTC
platform::Date todayAt(double hours) { return platform::Calendar::startOfDay(kNow).addingTimeInterval(hours * 3600); }

VerificationJob recordedAt(platform::Date at, std::optional<QString> label) {
  VerificationJob job;
  job.recordedAt = at;
  if (label) {
    job.verdict = VerificationJob::Verdict{};
    job.verdict->activityLabel = *label;
  }
  return job;
}

class DayViewsFromIndex : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::UserDefaults::resetForTesting();
    registerDevScreenDestinations();
  }
  void TearDown() override {
    VerificationController::shared().dailyHourlyBuckets.set({});
    VerificationJobQueue::shared().jobs.set({});
  }
  FixedClock clock{kNow};
};

TEST_F(DayViewsFromIndex, BuildsTheHoursFromTheHubsBucketsAndTheQueuesRecordings) {
  std::vector<ActivityBucket> buckets;
  for (int h = 0; h < 10; ++h) buckets.push_back({.index = h, .steps = h == 8 ? 500 : 0, .hasData = true});
  buckets[7].computerDistinctDomains = 14;
  buckets[7].trafficQueryCount = 30;
  buckets[7].peakDeviceDomains = 4;
  buckets[7].remotePhoneDistinctDomains = 6;
  buckets[7].distinctDomains = 9;
  buckets[7].remotePhoneUnlockedSeconds = 75;
  buckets.push_back({.index = 8, .steps = 1, .hasData = true});  // a second bucket for 8: the first wins
  std::swap(buckets[3], buckets[9]);                               // out of order
  const std::vector<VerificationJob> jobs = {recordedAt(todayAt(8.2), QStringLiteral("Push-ups")),
                                             recordedAt(todayAt(8.9), std::nullopt),
                                             recordedAt(todayAt(14.5), std::nullopt)};

  const ProtoDay day = protoDayOf(buckets, jobs);
  ASSERT_EQ(day.hours.size(), 24u);
  const ProtoHour &seven = day.hours[7];
  EXPECT_EQ(seven.computerDomains, 14);
  EXPECT_EQ(seven.queryCount, 30);
  EXPECT_EQ(seven.peakPhoneDomains, 4);
  EXPECT_EQ(seven.remotePhoneDomains, 6);
  EXPECT_EQ(seven.phoneDomains, 9);
  EXPECT_EQ(seven.baseKind(), ProtoHour::Kind::phone);
  EXPECT_EQ(day.hours[8].steps, 500);
  EXPECT_EQ(day.hours[8].recordings, (std::vector<QString>{"Push-ups", "Recording"}));
  EXPECT_TRUE(day.hours[3].hasData);
  EXPECT_FALSE(day.hours[14].hasData);  // no bucket: no data, its recording kept
  EXPECT_EQ(day.hours[14].recordings, (std::vector<QString>{"Recording"}));
  EXPECT_TRUE(day.hours[14].isActive());

  // The gallery reads the same day through what the shell installed.
  VerificationController::shared().dailyHourlyBuckets.set({{platform::Calendar::startOfDay(kNow), buckets}});
  VerificationJobQueue::shared().jobs.set(jobs);
  EXPECT_EQ(DayViewsGalleryView::shownDay(kNow, kNow).proto, day);
}

TEST_F(DayViewsFromIndex, ExampleDayUntilTheDayHasAnActiveHour) {
  const platform::Date tomorrow = kNow.addingTimeInterval(86400);
  EXPECT_EQ(DayViewsGalleryView::shownDay(tomorrow, kNow).proto, ProtoDay::sample());
  EXPECT_EQ(DayViewsGalleryView::shownDay(kNow, kNow).proto, ProtoDay::sample());  // no buckets yet

  // A recording alone makes the real day, every hour still without data.
  VerificationJobQueue::shared().jobs.set({recordedAt(todayAt(6.5), std::nullopt)});
  const ProtoDay shown = DayViewsGalleryView::shownDay(kNow, kNow).proto;
  EXPECT_NE(shown, ProtoDay::sample());
  EXPECT_EQ(shown.hours[6].recordings, (std::vector<QString>{"Recording"}));
  EXPECT_TRUE(std::none_of(shown.hours.begin(), shown.hours.end(), [](const ProtoHour &h) { return h.hasData; }));
}

TEST_F(DayViewsFromIndex, OpensFromTheIndex) {
  ui::testing::Harness h(shingles::DevScreensView{{}, shingles::DevScreen::all()}, {860, 900});
  h.advance(0.2);
  h.tap(h.find(QStringLiteral("dev-screen-design.dayViews")));
  h.advance(1);
  ASSERT_TRUE(h.find(QStringLiteral("day-views-title")).exists()) << h.dump().toStdString();
  EXPECT_EQ(h.find(QStringLiteral("day-views-title")).text(), QStringLiteral("Tiny World"));
  h.tap(h.find(QStringLiteral("day-views-next")));
  h.advance(0.5);
  EXPECT_EQ(h.find(QStringLiteral("day-views-title")).text(), QStringLiteral("Moonlets"));
  h.writeArtifact(QStringLiteral("day-views-from-index"), 2);
}

}  // namespace day_views_from_index_test
