// The hub's loads against a scripted pedometer and the absent one of a Linux
// desktop: which spans are queried, what the buckets carry, latest load wins,
// handlers answering off the main thread and out of order.
#include "Health/VerificationController.h"

#include "Habits/MotionAccessGate.h"
#include "TestDay.h"
#include "support/ScriptedPedometer.h"

#include "filter-model/src/FilterAppGroupStore.h"

#include "platform/core/Calendar.h"
#include "platform/core/UserDefaults.h"

#include "support/Waits.h"
#include "support/ZoneScope.h"

#include <gtest/gtest.h>

namespace vantry::testing {
namespace {

using platform::Date;
using Hub = VerificationController;

// Each test runs in UTC with the clock fixed, at 09:30 on the test day unless the test moves it. A
// load is started on the hub, the event loop is run until the property it fills changes, and then
// both the buckets and the spans the pedometer was asked for are checked. The pedometer, defaults
// and clock are process-wide, so SetUp replaces them before the hub exists and TearDown puts the
// pedometer source and the clock back.
class HubLoadingTest : public ::testing::Test {
 protected:
  testing_support::ZoneScope zone{"UTC"};
  std::shared_ptr<ScriptedPedometer> pedometer = std::make_shared<ScriptedPedometer>();
  std::unique_ptr<Hub> hub;

  void SetUp() override {
    platform::Calendar::timeZoneMayHaveChanged();
    platform::UserDefaults::resetForTesting();
    setMotion(true);
    platform::Pedometer::setSourceForTesting(pedometer);
    platform::Clock::setFixed(at(9.5));
    hub = std::make_unique<Hub>();
  }
  void TearDown() override {
    // Running work is drained first because it may still post to the hub. Events left in the queue
    // are then delivered with the hub already gone, so a late delivery has to cope with that.
    ASSERT_TRUE(vantry_test::runUntil(vantry_test::backgroundWorkDone));
    hub.reset();
    EXPECT_TRUE(vantry_test::deliverPostedEvents());
    platform::Pedometer::setSourceForTesting(nullptr);
    platform::Clock::useSystem();
    platform::Calendar::timeZoneMayHaveChanged();
  }
  static void setMotion(bool on) {
    platform::UserDefaults::standard().set(QString::fromLatin1(kMotionAccessAllowedKey), on);
  }
  // Steps = the queried span's minutes × `perMinute`.
  void stepsPerMinute(qint64 perMinute) {
    // The span is in seconds and is cut to whole minutes before multiplying: at 2 per minute,
    // 09:00 to 09:30 gives 30 × 2 = 60 steps, and a span of 90 seconds counts as one minute.
    pedometer->answer = [perMinute](Date from, Date to) {
      platform::PedometerData d;
      d.startDate = from;
      d.endDate = to;
      d.numberOfSteps = qint64(to.timeIntervalSince(from) / 60) * perMinute;
      return std::optional<platform::PedometerData>(d);
    };
  }
  // Days are keyed by their start, so a load asked for at(3) is found under at(0). The result
  // refers to the hub's own entry, not to a copy.
  const Hub::Buckets &hourlyOf(Date dayStart) {
    EXPECT_TRUE(vantry_test::runUntil([&] { return hub->dailyHourlyBuckets.get().count(dayStart) > 0; }));
    return hub->dailyHourlyBuckets.get().at(dayStart);
  }
  Hub::Buckets range(Date from, Date to, int minutes) {
    std::optional<Hub::Buckets> out;
    // The scripted pedometer answers inside the query unless it holds, yet the hub must still
    // deliver through the event loop, never before the call returns. If nothing arrives, the empty
    // result makes the caller's size check fail.
    hub->loadRangeBuckets(from, to, minutes, [&](Hub::Buckets b) { out = std::move(b); });
    EXPECT_FALSE(out) << "delivered inside the call";
    EXPECT_TRUE(vantry_test::runUntil([&] { return out.has_value(); }));
    return out.value_or(Hub::Buckets{});
  }
};

TEST_F(HubLoadingTest, WithoutAPedometerTheDayIsBuiltFromTheOtherSources) {
  platform::Pedometer::setSourceForTesting(nullptr);
  FilterTrafficBlock mine;
  mine.start = at(7);
  mine.distinctDomainCount = 4;
  mine.unlockedSeconds = 120;
  ASSERT_TRUE(saveTrafficBlocks({mine}, filterAppGroupDefaults()));
  FilterRemoteTrafficBlock phone;
  phone.platform = QStringLiteral("android");
  phone.blockStart = at(8);
  phone.unlockedSeconds = 300;
  // The other devices' data is put straight into the hub's maps, so no backend is involved. Both
  // maps are keyed by the start of the day, and the step entry {6, 700} means 700 steps in the
  // hour from 06:00.
  hub->dailyRemoteBlocks.mutate([&](Hub::DayRemoteBlocks &m) { m[at(0)] = {phone}; });
  hub->dailyRemoteSteps.mutate([&](Hub::DayRemoteSteps &m) { m[at(0)] = {{6, 700}}; });

  hub->loadHourlyBuckets(at(3));
  const Hub::Buckets &day = hourlyOf(at(0));
  ASSERT_EQ(day.size(), 24u);
  EXPECT_EQ(day[6].steps, 700);
  EXPECT_EQ(day[7].unlockedSeconds, 120);
  EXPECT_EQ(day[8].remotePhoneUnlockedSeconds, 300);
  // The sum shows that the 700 steps landed in hour 6 alone and were not spread or counted twice.
  qint64 total = 0;
  for (const ActivityBucket &b : day) total += b.steps;
  EXPECT_EQ(total, 700);

  // Today's blocks, events and the sleep verdict stay empty.
  hub->loadActivityBuckets(10);
  hub->loadPedometerEvents(day[6]);
  hub->evaluateSleep(QStringLiteral("23:00"), QStringLiteral("07:00"), 10);
  // Posted events run before the checks, so an update that came late would be seen too.
  EXPECT_TRUE(vantry_test::deliverPostedEvents());
  EXPECT_TRUE(hub->activityBuckets.get().empty());
  EXPECT_FALSE(hub->isLoadingBuckets.get());
  EXPECT_FALSE(hub->eventsBucketIndex.get());
  EXPECT_FALSE(hub->latestSleepResult.get());
  EXPECT_FALSE(hub->isEvaluatingSleep.get());
}

TEST_F(HubLoadingTest, HourlyLoadsQueryOnlyBegunHoursUpToNow) {
  stepsPerMinute(2);
  hub->loadHourlyBuckets(at(9.5));
  const Hub::Buckets &today = hourlyOf(at(0));
  const auto queries = pedometer->queries();
  // At 09:30 the hours 0 to 9 have begun, which makes ten queries. The last is cut at now, so hour
  // 9 holds 30 × 2 = 60 steps while the full hour 8 holds 120.
  ASSERT_EQ(queries.size(), 10u);
  EXPECT_EQ(queries.back().from, at(9));
  EXPECT_EQ(queries.back().to, at(9.5));
  EXPECT_EQ(today[8].steps, 120);
  EXPECT_EQ(today[9].steps, 60);
  EXPECT_FALSE(today[10].hasData);

  pedometer->clearQueries();
  // at(30) is 06:00 on the next day, so the entry appears under at(24). A day that has not begun
  // still gets its entry, but its buckets carry no data.
  hub->loadHourlyBuckets(at(30));
  const Hub::Buckets &tomorrow = hourlyOf(at(24));
  EXPECT_TRUE(pedometer->queries().empty());
  EXPECT_TRUE(std::none_of(tomorrow.begin(), tomorrow.end(), [](const ActivityBucket &b) { return b.hasData; }));

  // Motion access off: zero steps, no query.
  setMotion(false);
  // The switch is read at each load, so the same hub obeys it at once. Past hours then count as
  // having data with zero steps, unlike the hours still ahead, which have none.
  hub->loadHourlyBuckets(at(-20));
  const Hub::Buckets &yesterday = hourlyOf(at(-24));
  EXPECT_TRUE(pedometer->queries().empty());
  EXPECT_TRUE(std::all_of(yesterday.begin(), yesterday.end(), [](const ActivityBucket &b) { return b.hasData && !b.steps; }));
}

TEST_F(HubLoadingTest, ActivityBlockSizesAndFailedQueries) {
  // This is 23:59:24, late enough for the day's last one-minute block to have begun, so every
  // block of every size below is queried.
  platform::Clock::setFixed(at(23.99));
  pedometer->answer = [](Date, Date) { return std::optional<platform::PedometerData>(); };  // every query fails
  struct Case {
    int minutes;
    size_t buckets;
    int stored;
  };
  // Zero and negative sizes fall back to one minute. A size that does not divide the day drops the
  // rest: 1440 / 7 gives 205 blocks. 1441 minutes fit no block at all, yet the size is stored as
  // given and the loading flag still rises and falls.
  for (const Case c : {Case{0, 1440, 1}, Case{1, 1440, 1}, Case{-5, 1440, 1}, Case{60, 24, 60}, Case{7, 205, 7},
                       Case{1441, 0, 1441}}) {
    pedometer->clearQueries();
    // Emptied so that the previous case's blocks cannot satisfy this one.
    hub->activityBuckets = {};
    hub->loadActivityBuckets(c.minutes);
    EXPECT_TRUE(hub->isLoadingBuckets.get());
    ASSERT_TRUE(vantry_test::runUntil([&] { return !hub->isLoadingBuckets.get(); }));
    EXPECT_EQ(hub->activityBuckets.get().size(), c.buckets) << c.minutes;
    EXPECT_EQ(hub->bucketIntervalMinutes.get(), c.stored);
    EXPECT_EQ(pedometer->queries().size(), c.buckets) << "one query per begun block";
    for (const ActivityBucket &b : hub->activityBuckets.get()) EXPECT_EQ(b.steps, 0);
  }
  // Motion access off: nothing changes.
  setMotion(false);
  hub->loadActivityBuckets(60);
  EXPECT_FALSE(hub->isLoadingBuckets.get());
  EXPECT_TRUE(hub->activityBuckets.get().empty());
}

TEST_F(HubLoadingTest, HandlersOffTheMainThreadAndOutOfOrderFillTheirOwnBlocks) {
  platform::Clock::setFixed(at(12));
  pedometer->hold = true;
  pedometer->answer = [](Date from, Date) {
    platform::PedometerData d;
    // Each hour gets its own number, for example 31 for 03:00, so an answer put into the wrong
    // block shows.
    d.numberOfSteps = qint64(from.timeIntervalSince(at(0)) / 3600) * 10 + 1;
    return std::optional<platform::PedometerData>(d);
  };
  hub->loadActivityBuckets(60);
  // With all handlers held, running the event loop must not end the load.
  EXPECT_TRUE(vantry_test::deliverPostedEvents());
  EXPECT_TRUE(hub->isLoadingBuckets.get());
  EXPECT_EQ(pedometer->queries().size(), 12u);
  // Hour 11 is answered first and hour 0 last, on a worker thread. The call joins that thread, so
  // afterwards only what the hub posted to the main thread is outstanding.
  pedometer->releaseReversed();
  ASSERT_TRUE(vantry_test::runUntil([&] { return !hub->isLoadingBuckets.get(); }));
  const Hub::Buckets &blocks = hub->activityBuckets.get();
  for (qint64 i = 0; i < 24; ++i) EXPECT_EQ(blocks[size_t(i)].steps, i < 12 ? i * 10 + 1 : 0) << i;
}

TEST_F(HubLoadingTest, RangesCountWholeMinutesAndClockChangeDays) {
  // 400 days on, every range and day below lies in the past and none is cut at now.
  platform::Clock::setFixed(at(24 * 400));
  // 95 and a half minutes in steps of 30 give three full buckets and a fourth from minute 90,
  // which ends at the range's own end, half minute included.
  const Hub::Buckets odd = range(at(1), at(1).addingTimeInterval(95 * 60 + 30), 30);
  ASSERT_EQ(odd.size(), 4u);
  EXPECT_EQ(odd.back().end, at(1).addingTimeInterval(95 * 60 + 30));
  EXPECT_TRUE(range(at(2), at(1), 15).empty());
  // 59 seconds hold no whole minute, so there is nothing to divide.
  EXPECT_TRUE(range(at(1), at(1).addingTimeInterval(59), 15).empty());
  EXPECT_EQ(range(at(0), at(24), 0).size(), 1440u);

  testing_support::ZoneScope berlin("Europe/Berlin");
  // The calendar has to be told of the switch to Berlin before it is asked for day starts there.
  platform::Calendar::timeZoneMayHaveChanged();
  struct Case {
    int month, day;
    size_t quarters;
  };
  // In Berlin the clocks go forward on 31 March 2024, leaving 23 hours or 92 quarters, and back on
  // 27 October, giving 25 hours or 100 quarters. The June day is the ordinary 96.
  for (const Case c : {Case{3, 31, 92}, Case{10, 27, 100}, Case{6, 1, 96}}) {
    const Date start = *platform::Calendar::date(2024, c.month, c.day);
    pedometer->clearQueries();
    hub->loadQuarterBuckets(start.addingTimeInterval(3600 * 5));
    ASSERT_TRUE(vantry_test::runUntil([&] { return hub->dailyQuarterBuckets.get().count(start) > 0; }));
    EXPECT_EQ(hub->dailyQuarterBuckets.get().at(start).size(), c.quarters);
    EXPECT_EQ(pedometer->queries().size(), c.quarters);
    // The last quarter must meet the next local midnight, which on two of these days is not 24
    // hours after the start.
    EXPECT_EQ(hub->dailyQuarterBuckets.get().at(start).back().end, platform::Calendar::addingDays(start, 1));
  }
}

TEST_F(HubLoadingTest, DaysLoadOnceExceptTodayAndTheNightNeedsTwoDays) {
  platform::Clock::setFixed(at(12));
  hub->loadDay(at(-12));
  ASSERT_TRUE(vantry_test::runUntil([&] {
    return hub->dailyHourlyBuckets.get().count(at(-24)) && hub->dailyDetailBuckets.get().count(at(-24));
  }));
  // A past day takes 24 hourly queries and 48 for its half-hour detail buckets.
  EXPECT_EQ(pedometer->queries().size(), 24u + 48u);
  EXPECT_EQ(hub->dailyDetailBuckets.get().at(at(-24)).size(), 48u);
  pedometer->clearQueries();
  hub->loadDay(at(-12));
  EXPECT_TRUE(vantry_test::deliverPostedEvents());
  EXPECT_TRUE(pedometer->queries().empty()) << "a past day is built once";

  hub->loadDay(at(1));
  ASSERT_TRUE(vantry_test::runUntil([&] { return hub->dailyDetailBuckets.get().count(at(0)) > 0; }));
  // Up to noon, 12 hours and 24 half hours of today have begun.
  EXPECT_EQ(pedometer->queries().size(), 12u + 24u);

  // −3 loads today only; radius 0 loads that day only.
  Hub fresh;
  fresh.preloadRecentDays(-3);
  fresh.preloadDaysAround(at(-100), 0);
  ASSERT_TRUE(vantry_test::runUntil([&] { return fresh.dailyDetailBuckets.get().size() == 2; }));
  EXPECT_EQ(fresh.dailyHourlyBuckets.get().size(), 2u);
  EXPECT_TRUE(fresh.dailyHourlyBuckets.get().count(at(0)));
  EXPECT_TRUE(fresh.dailyHourlyBuckets.get().count(at(-120)));

  // A night whose two past days are cached loads nothing; tonight's is always reloaded.
  hub->ensureNightQuarterBuckets(at(-6));
  ASSERT_TRUE(vantry_test::runUntil([&] { return hub->dailyQuarterBuckets.get().size() == 2; }));
  pedometer->clearQueries();
  hub->ensureNightQuarterBuckets(at(-6));
  EXPECT_TRUE(vantry_test::deliverPostedEvents());
  EXPECT_TRUE(pedometer->queries().empty());
  hub->ensureNightQuarterBuckets(at(3));
  ASSERT_TRUE(vantry_test::runUntil([&] { return hub->dailyQuarterBuckets.get().count(at(0)) > 0; }));
  EXPECT_EQ(pedometer->queries().size(), 48u) << "today up to noon; yesterday was cached";
}

// ---- Pedometer events

ActivityBucket block(qint64 index, double fromHours, int minutes) {
  // The index is free of the start time, so a test can tell by it which block the hub reports.
  ActivityBucket b;
  b.index = index;
  b.start = at(fromHours);
  b.end = b.start.addingTimeInterval(minutes * 60.0);
  b.hasData = true;
  return b;
}

TEST_F(HubLoadingTest, EventsOfTheMinutesWithStepsInOrder) {
  platform::Clock::setFixed(at(14) .addingTimeInterval(210));  // 14:03:30
  pedometer->answer = [](Date from, Date to) -> std::optional<platform::PedometerData> {
    const int minute = int(from.timeIntervalSince(at(10)) / 60);
    platform::PedometerData d;
    d.startDate = from;
    d.endDate = to;
    if (minute == 7) {
      d.numberOfSteps = 30;
      d.distance = 21.5;
      d.floorsAscended = 1;
    } else if (minute == 2) {
      d.numberOfSteps = 12;
    }
    return d;
  };
  // The index and the loading flag are set within the call, while the events follow through the
  // event loop even though the pedometer has already answered.
  hub->loadPedometerEvents(block(4, 10, 10));
  EXPECT_EQ(hub->eventsBucketIndex.get(), 4);
  EXPECT_TRUE(hub->isLoadingEvents.get());
  ASSERT_TRUE(vantry_test::runUntil([&] { return !hub->isLoadingEvents.get(); }));
  EXPECT_EQ(pedometer->queries().size(), 10u);
  const std::vector<PedometerEvent> &events = hub->pedometerEvents.get();
  ASSERT_EQ(events.size(), 2u);
  // An event's id is its minute within the block. The eight minutes without steps give no event,
  // and values the pedometer left out stay absent instead of turning into zero.
  EXPECT_EQ(events[0].id, 2);
  EXPECT_EQ(events[0].numberOfSteps, 12);
  EXPECT_FALSE(events[0].distanceMeters);
  EXPECT_FALSE(events[0].currentPace);
  EXPECT_EQ(events[1].id, 7);
  EXPECT_EQ(events[1].distanceMeters, 21.5);
  EXPECT_EQ(events[1].floorsAscended, 1);
  EXPECT_FALSE(events[1].floorsDescended);

  // The block holding now is cut up to now.
  pedometer->clearQueries();
  hub->loadPedometerEvents(block(5, 14, 10));
  ASSERT_TRUE(vantry_test::runUntil([&] { return !hub->isLoadingEvents.get(); }));
  const auto queries = pedometer->queries();
  // At 14:03:30 three full minutes and one half minute have begun.
  ASSERT_EQ(queries.size(), 4u);
  EXPECT_EQ(queries.back().from, at(14).addingTimeInterval(180));
  EXPECT_EQ(queries.back().to, at(14).addingTimeInterval(210));

  // A block that has not begun: its index, no events, no query.
  pedometer->clearQueries();
  hub->loadPedometerEvents(block(6, 15, 10));
  EXPECT_EQ(hub->eventsBucketIndex.get(), 6);
  EXPECT_TRUE(hub->pedometerEvents.get().empty());
  EXPECT_TRUE(pedometer->queries().empty());

  // Motion access off: the page still sees the previous block.
  setMotion(false);
  hub->loadPedometerEvents(block(4, 10, 10));
  EXPECT_EQ(hub->eventsBucketIndex.get(), 6);
}

TEST_F(HubLoadingTest, TheLatestEventsLoadWins) {
  platform::Clock::setFixed(at(20));
  stepsPerMinute(5);
  pedometer->hold = true;
  hub->loadPedometerEvents(block(3, 10, 10));
  hub->loadPedometerEvents(block(5, 11, 10));
  // The second load's answers arrive first and the first load's last, so a hub that took whatever
  // came latest would end up with the 10:00 block.
  pedometer->releaseReversed();
  ASSERT_TRUE(vantry_test::runUntil([&] { return !hub->isLoadingEvents.get(); }));
  // One more round lets leftovers of the first load arrive before the result is checked.
  EXPECT_TRUE(vantry_test::deliverPostedEvents());
  EXPECT_EQ(hub->eventsBucketIndex.get(), 5);
  const std::vector<PedometerEvent> &events = hub->pedometerEvents.get();
  ASSERT_EQ(events.size(), 10u);
  for (const PedometerEvent &e : events) EXPECT_GE(e.startDate, at(11));
  // The minutes were answered backwards as well, so the order has to come from their start times.
  EXPECT_TRUE(std::is_sorted(events.begin(), events.end(),
                             [](const PedometerEvent &a, const PedometerEvent &b) { return a.startDate < b.startDate; }));
}

}  // namespace
}  // namespace vantry::testing
