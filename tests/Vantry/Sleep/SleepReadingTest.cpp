// Reading a night: the adherence verdict over a window's buckets, the drift
// texts, and the span, hourly and report readers in the order the own page
// and a friend's page use them.
#include <gtest/gtest.h>

#include "Art/BinaryDay.h"
#include "Health/ActivityProtoDay.h"
#include "Health/SleepAdherenceResult.h"
#include "Health/SleepGoalPageHelpers.h"
#include "Habits/SleepGoalSummary.h"
#include "SleepTestSupport.h"
#include "Habits/DayReport.h"
#include "Habits/VerificationJob.h"
#include "support/DeviceDays.h"

namespace vantry::testing {
namespace {

namespace H = SleepGoalPageHelpers;
using Edge = SleepGoalSummary::Edge;

// A 22:00–07:00 window of 10-minute buckets; `edit` changes them by start time.
struct NightCase {
  const char *name;
  // Applied to a night in which every bucket is quiet, so a case states just what differs from
  // undisturbed sleep.
  std::function<void(std::vector<ActivityBucket> &)> edit;
  bool hit;
  std::optional<platform::Date> fellAsleepAt;
  // Empty when the quiet lasts to the end of the window: no wake-up was seen.
  std::optional<platform::Date> wokeUpAt;
  // Minutes come in whole buckets, so one stepping bucket counts as 10.
  int totalActiveMinutes;
  int longestActiveRunMinutes;
};

// Takes buckets by their start, with `to` left out: from 22:00 to 23:10 marks seven 10-minute
// buckets, which is the 70 minutes expected below.
void stepsFrom(std::vector<ActivityBucket> &list, platform::Date from, platform::Date to) {
  for (ActivityBucket &b : list)
    if (b.start >= from && b.start < to) b.steps = 30;
}

TEST(SleepAdherence, VerdictOverTheNightWindow) {
  const platform::Date start = mar(4, 22), end = mar(5, 7);
  const std::vector<NightCase> cases = {
      {"one stepping bucket at 02:00 is cleared from the night but counts in the verdict",
       [](auto &l) { stepsFrom(l, mar(5, 2), mar(5, 2, 10)); }, true, mar(4, 22), std::nullopt, 10, 10},
      {"steps until 23:10 move the night and break the verdict",
       [](auto &l) { stepsFrom(l, mar(4, 22), mar(4, 23, 10)); }, false, mar(4, 23, 10), std::nullopt, 70,
       70},
      {"steps from 06:20 on are the morning: woke then, not counted",
       [](auto &l) { stepsFrom(l, mar(5, 6, 20), mar(5, 7)); }, true, mar(4, 22), mar(5, 6, 20), 40, 40},
      {"away from home without steps is active in both masks",
       [](auto &l) {
         // Nine buckets away break the verdict and push falling asleep to 23:30, yet add no active
         // minutes: both minute counts stay at 0.
         for (auto &b : l)
           if (b.start >= mar(4, 22) && b.start < mar(4, 23, 30)) b.isAway = true;
       },
       false, mar(4, 23, 30), std::nullopt, 0, 0},
      {"a minute of phone use cuts the night without counting against it",
       [](auto &l) {
         // Sixty seconds is the least that counts as phone use. It ends the night at 06:00 while
         // the verdict stays a hit with no active minutes.
         for (auto &b : l)
           if (b.start == mar(5, 6)) b.remotePhoneUnlockedSeconds = 60;
       },
       true, mar(4, 22), mar(5, 6), 0, 0},
      {"59 seconds is no phone use",
       [](auto &l) {
         for (auto &b : l)
           if (b.start == mar(5, 6)) b.remotePhoneUnlockedSeconds = 59;
       },
       true, mar(4, 22), std::nullopt, 0, 0},
      {"two equal quiet stretches: the earlier wins",
       [](auto &l) {
         // The 40-minute run leaves 22:00 to 02:00 and 02:40 to 06:40, four hours each. The
         // earlier is the night, so waking is at 02:00. The morning steps bring the total to 60,
         // while the longest run remains 40.
         stepsFrom(l, mar(5, 2), mar(5, 2, 40));
         stepsFrom(l, mar(5, 6, 40), mar(5, 7));
       },
       true, mar(4, 22), mar(5, 2), 60, 40},
  };
  for (const NightCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Nine hours of 10-minute buckets make 54, all with data, so no case can turn inconclusive.
    auto buckets = quietBuckets(start, 54, 10);
    c.edit(buckets);
    // Evaluated at 08:00, an hour after the window closed; an earlier time would give the "hasn't
    // finished" reason.
    const auto r = SleepAdherenceResult::evaluate(buckets, start, end, 10, mar(5, 8));
    EXPECT_EQ(r.hit, c.hit);
    EXPECT_EQ(r.fellAsleepAt, c.fellAsleepAt);
    EXPECT_EQ(r.wokeUpAt, c.wokeUpAt);
    EXPECT_EQ(r.totalActiveMinutes, c.totalActiveMinutes);
    EXPECT_EQ(r.longestActiveRunMinutes, c.longestActiveRunMinutes);
    EXPECT_EQ(r.evaluatedBuckets, 54);
    EXPECT_EQ(r.inconclusiveReason, std::nullopt);
  }
}

TEST(SleepAdherence, CountsAndReasons) {
  const platform::Date start = mar(4, 22), end = mar(5, 7);
  // The list starts at 21:00 and has 60 buckets. The first six lie before the window, which leaves
  // 54.
  auto buckets = quietBuckets(start.addingTimeInterval(-3600), 60, 10);  // an hour before the window too
  // Indexes 10 and 11 are 22:40 and 22:50, inside the window. A domain count of zero still makes
  // the first a traffic bucket.
  buckets[10].distinctDomains = 0;
  buckets[11].remotePhoneUnlockedSeconds = 120;
  auto r = SleepAdherenceResult::evaluate(buckets, start, end, 10, mar(5, 8));
  EXPECT_EQ(r.evaluatedBuckets, 54);
  EXPECT_EQ(r.trafficBuckets, 1);
  EXPECT_EQ(r.phoneUseBuckets, 1);
  // Two minutes of use in one bucket count as the whole bucket, 10 minutes.
  EXPECT_EQ(r.phoneUseMinutes, 10);

  // Not finished wins over scarce data; buckets of the future take no part.
  r = SleepAdherenceResult::evaluate(buckets, start, end, 10, mar(5, 1));
  EXPECT_EQ(r.inconclusiveReason, "Window hasn't finished yet");
  // From 22:00 to 01:00 there are 18 buckets. That is a third of the night and too few by itself,
  // but the unfinished window is the reason given.
  EXPECT_EQ(r.evaluatedBuckets, 18);

  // 75 % of the expected buckets passes; one fewer does not.
  auto some = quietBuckets(start, 54, 10);
  // Leaves 40 of 54 buckets with data, 74.1 %, just under the limit; giving one back makes 75.9 %.
  for (size_t i = 0; i < 14; ++i) some[i].hasData = false;
  EXPECT_EQ(SleepAdherenceResult::evaluate(some, start, end, 10, mar(5, 8)).inconclusiveReason,
            "Not enough activity data for the window");
  some[13].hasData = true;  // 41 of 54
  EXPECT_EQ(SleepAdherenceResult::evaluate(some, start, end, 10, mar(5, 8)).inconclusiveReason, std::nullopt);

  // Nothing at all: a hit with a reason, which callers read first.
  r = SleepAdherenceResult::evaluate({}, start, end, 10, mar(5, 8));
  // `hit` alone does not tell a kept goal from an unknown night, so the reason has to be looked at
  // before it.
  EXPECT_TRUE(r.hit);
  EXPECT_EQ(r.inconclusiveReason, "Not enough activity data for the window");
}

TEST(SleepAdherence, BriefActiveRunsFollowTheBucketLength) {
  using Mask = SleepAdherenceResult::Mask;
  struct Row {
    const char *name;
    Mask mask;
    int minutes;
    Mask cleared;
  };
  // A brief run is cleared when there is an hour of quiet on each side, counted in whole buckets
  // and rounded down: 60 / 15 = 4, 60 / 45 = 1, 60 / 7 = 8. A run at the edge of the mask has no
  // quiet on its outer side, so it stays.
  const std::vector<Row> rows = {
      {"15-minute buckets: two active with four quiet each side",
       {0, 0, 0, 0, 1, 1, 0, 0, 0, 0},
       15,
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"15-minute buckets: three quiet before is not enough",
       {0, 0, 0, 1, 1, 0, 0, 0, 0},
       15,
       {0, 0, 0, 1, 1, 0, 0, 0, 0}},
      {"45-minute buckets need one quiet bucket each side", {0, 1, 0}, 45, {0, 0, 0}},
      {"7-minute buckets need eight quiet buckets (60 / 7), not nine",
       {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0},
       7,
       Mask(17, false)},
      {"a run touching an end stays", {1, 0, 0, 0, 0, 0, 0, 0}, 60, {1, 0, 0, 0, 0, 0, 0, 0}},
      {"the quiet is read before clearing", {0, 1, 0, 1, 0}, 60, {0, 0, 0, 0, 0}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(SleepAdherenceResult::clearBriefActiveRuns(r.mask, r.minutes), r.cleared);
  }
}

TEST(SleepTexts, DriftAndLengthTexts) {
  struct Row {
    int minutes;
    // The same minutes have two wordings: hours and minutes in the summary, and hours to one
    // decimal on the page.
    const char *summary;
    const char *page;
  };
  // The page switches to hours at 60 minutes and rounds to a tenth, halves upward: 62 minutes is
  // 1.03, so "1 hr"; 63 is 1.05, so "1.1 hrs"; 659 is 10.98, so "11 hrs" without a decimal.
  // Negative minutes are shown as none.
  for (const Row &r : std::vector<Row>{{0, "0m", "0 min"},
                                       {45, "45m", "45 min"},
                                       {59, "59m", "59 min"},
                                       {60, "1h", "1 hr"},
                                       {62, "1h 2m", "1 hr"},
                                       {63, "1h 3m", "1.1 hrs"},
                                       {75, "1h 15m", "1.3 hrs"},
                                       {90, "1h 30m", "1.5 hrs"},
                                       {120, "2h", "2 hrs"},
                                       {135, "2h 15m", "2.3 hrs"},
                                       {659, "10h 59m", "11 hrs"},
                                       {-3, "0m", "0 min"}}) {
    SCOPED_TRACE(r.minutes);
    EXPECT_EQ(SleepGoalSummary::minutesText(r.minutes), r.summary);
    EXPECT_EQ(H::edgeMinutesText(r.minutes), r.page);
  }
  // The dash stands for no length at all: zero, negative or not a number. A tiny positive length
  // gives "0m" instead. Rounding to the minute comes before the split into hours, so 0.9917 h,
  // 59.5 minutes, becomes "1h" and not "60m". Lengths are not wrapped at a day.
  for (const auto &[hours, text] : std::vector<std::pair<double, const char *>>{{0, "\u2014"},
                                                                                {-1, "\u2014"},
                                                                                {std::nan(""), "\u2014"},
                                                                                {0.001, "0m"},
                                                                                {0.25, "15m"},
                                                                                {0.9917, "1h"},
                                                                                {1.5, "1h 30m"},
                                                                                {7.999, "8h"},
                                                                                {25, "25h"}}) {
    SCOPED_TRACE(hours);
    EXPECT_EQ(H::durationText(hours), text);
  }
  // The bed edge comes first and is the one told if it is off goal; the wake edge gets its turn
  // when bedtime was on goal, even if it is further off.
  EXPECT_EQ(SleepGoalSummary::edgeText({Edge::Kind::onGoal, 0}, {Edge::Kind::early, 40}), "40m early");
  EXPECT_EQ(SleepGoalSummary::edgeText({Edge::Kind::early, 20}, {Edge::Kind::late, 30}), "20m early");
  // Fifteen minutes still counts as on goal and its offset is dropped to 0; from 16 on, the real
  // offset is kept.
  EXPECT_EQ(SleepGoalSummary::edgeForOffset(15), (Edge{Edge::Kind::onGoal, 0}));
  EXPECT_EQ(SleepGoalSummary::edgeForOffset(16), (Edge{Edge::Kind::late, 16}));
  // The offset takes the short way round midnight: 23:50 is 20 minutes before 00:10, not 1420
  // after it. "24:00" is not accepted as a clock time and gives no offset.
  EXPECT_EQ(SleepGoalSummary::minutesOffTarget(QStringLiteral("00:10"), mar(5, 23, 50)), -20);
  EXPECT_EQ(SleepGoalSummary::minutesOffTarget(QStringLiteral("24:00"), mar(5, 23, 50)), std::nullopt);
}

TEST(NightReaders, SpansOfTheDayAndTheEveningBefore) {
  const platform::Date D = mar(5, 0), P = mar(4, 0);
  struct Row {
    const char *name;
    // Awake spans first, then quiet spans, in decimal hours from the day's midnight: 6.5 is 06:30.
    std::optional<ActivitySpans> today;
    // Awake spans of the day before, on that day's own hours. The end of the last one is the
    // candidate for falling asleep, so 23.25 is 23:15 the evening before.
    std::optional<HourSpans> previousAwake;
    std::optional<H::SpanNight> night;
  };
  // The morning's sleep gives the wake-up by its end. Its start replaces the evening candidate
  // when the person was awake after midnight. In the two rows with a break, the gap is a quarter
  // both times, but 2.5 hours before it are joined into the night, while 45 minutes are not, so
  // that night starts at 01:30.
  const std::vector<Row> rows = {
      {"quiet to 06:30 after activity until 23:15", ActivitySpans{{{6.5, 12}}, {{0, 6.5}}},
       HourSpans{{8, 23.25}}, H::SpanNight{mar(4, 23, 15), mar(5, 6, 30)}},
      {"awake after midnight: the night begins with the morning sleep",
       ActivitySpans{{{0.5, 1}, {7, 12}}, {{0, 0.5}, {1, 7}}}, HourSpans{{8, 23}},
       H::SpanNight{mar(5, 1), mar(5, 7)}},
      {"active until midnight: fell asleep when the morning sleep began", ActivitySpans{{{7, 12}}, {{0, 7}}},
       HourSpans{{8, 24}}, H::SpanNight{mar(5, 0), mar(5, 7)}},
      {"no evening evidence and sleep from midnight: only the wake-up", ActivitySpans{{{7, 12}}, {{0, 7}}},
       std::nullopt, H::SpanNight{std::nullopt, mar(5, 7)}},
      {"a quiet span after 10:00 is no morning sleep", ActivitySpans{{{7, 10.5}}, {{10.5, 12}}},
       HourSpans{{8, 23}}, H::SpanNight{mar(4, 23), std::nullopt}},
      {"a break of a quarter joins two long sleeps", ActivitySpans{{{7, 12}}, {{0.5, 3}, {3.25, 7}}},
       std::nullopt, H::SpanNight{mar(5, 0, 30), mar(5, 7)}},
      {"45 quiet minutes do not join across a break", ActivitySpans{{{7, 12}}, {{0.5, 1.25}, {1.5, 7}}},
       std::nullopt, H::SpanNight{mar(5, 1, 30), mar(5, 7)}},
      {"no spans at all", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    // An absent moment and an absent night differ: a row with one known edge still returns a
    // night, and no spans return nothing.
    EXPECT_EQ(H::nightFromSpans(D, P, r.today, r.previousAwake), r.night);
  }
}

TEST(NightReaders, JoinedSpansAndForgivenHours) {
  // Input may come in any order. A gap of exactly half an hour is bridged, and 0.51 is not.
  EXPECT_EQ(H::joinedSleepSpans({{3.5, 7}, {0, 3}}), (HourSpans{{0, 7}}));
  EXPECT_EQ(H::joinedSleepSpans({{0, 3}, {3.51, 7}}), (HourSpans{{0, 3}, {3.51, 7}}));
  // Spans that merely touch stay two: joining needs a real gap between them.
  EXPECT_EQ(H::joinedSleepSpans({{0, 3}, {3, 7}}), (HourSpans{{0, 3}, {3, 7}}));
  // Joining carries on from the span already joined, so three sleeps with two short gaps become
  // one.
  EXPECT_EQ(H::joinedSleepSpans({{0, 2}, {2.25, 4}, {4.5, 6}}), (HourSpans{{0, 6}}));

  // Builds a day's 24 hours, elapsed up to and including `lastElapsed`; -1 makes a day that has
  // not begun. The two flags after awake stay false.
  const auto hours = [](int lastElapsed, std::set<int> awake) {
    std::vector<BinaryDay::Hour> list;
    for (int h = 0; h < 24; ++h) list.push_back({h, h <= lastElapsed, awake.count(h) > 0, false, false});
    return list;
  };
  // A single awake hour between quiet ones is forgiven, while two in a row are kept.
  EXPECT_EQ(H::awakeHours(hours(8, {2, 5})), std::set<int>{});
  EXPECT_EQ(H::awakeHours(hours(8, {2, 3})), (std::set<int>{2, 3}));
  // The latest elapsed hour has no quiet hour after it yet, so it cannot be forgiven. The same
  // goes for hour 0, with nothing before it; hour 9 is dropped because it has not elapsed.
  EXPECT_EQ(H::awakeHours(hours(8, {8})), std::set<int>{8});
  EXPECT_EQ(H::awakeHours(hours(8, {0, 9})), std::set<int>{0});
  EXPECT_EQ(H::awakeHours(hours(-1, {3})), std::set<int>{});
}

TEST(NightReaders, HourlyReadAndTheLastEvaluation) {
  const platform::Date D = mar(5, 0);
  const BinaryDay today(protoDayOf(hourDay(D, {7, 8, 9}, 10), {}));
  const BinaryDay previous(protoDayOf(hourDay(mar(4, 0), {9, 10, 21, 22}), {}));
  // One past the last awake hour, 22. The expected bedtimes of 23:00 below rest on this, so the
  // test stops if it differs.
  ASSERT_EQ(previous.sleepHour, 23);
  const QString bed = QStringLiteral("22:30"), wake = QStringLiteral("07:00");

  // No evaluation: the evening estimate and the first awake hour after it.
  EXPECT_EQ(H::hourlyNightRead(D, bed, wake, std::nullopt, today, previous),
            H::judgedRead(mar(4, 23), mar(5, 7), bed, wake));

  SleepAdherenceResult latest;
  latest.windowStart = mar(4, 22, 30);
  // The evaluation is matched to the day by where its window ends; `otherNight` below changes
  // nothing else and is ignored.
  latest.windowEnd = mar(5, 7);
  latest.fellAsleepAt = mar(4, 23, 40);
  latest.wokeUpAt = mar(5, 6, 50);
  EXPECT_EQ(H::hourlyNightRead(D, bed, wake, latest, today, previous)->fellAsleepAt, mar(4, 23, 40));
  EXPECT_EQ(H::hourlyNightRead(D, bed, wake, latest, today, previous)->wokeUpAt, mar(5, 6, 50));

  // A wake moment not after falling asleep falls back on the hourly wake hour.
  SleepAdherenceResult backwards = latest;
  // 23:00 is before falling asleep at 23:40. The wake moment alone is replaced, here by 07:00, the
  // first awake hour of the day.
  backwards.wokeUpAt = mar(4, 23);
  EXPECT_EQ(H::hourlyNightRead(D, bed, wake, backwards, today, previous)->wokeUpAt, mar(5, 7));

  // Inconclusive, or about another night: ignored.
  SleepAdherenceResult inconclusive = latest;
  inconclusive.inconclusiveReason = QStringLiteral("Not enough activity data for the window");
  SleepAdherenceResult otherNight = latest;
  otherNight.windowEnd = mar(4, 7);
  for (const auto &r : {inconclusive, otherNight})
    EXPECT_EQ(H::hourlyNightRead(D, bed, wake, r, today, previous)->fellAsleepAt, mar(4, 23));

  // Awake until midnight the day before: the evening estimate is midnight.
  const BinaryDay lateDay(protoDayOf(hourDay(mar(4, 0), {22, 23}), {}));
  // Hour 24 is midnight at the start of the next day, which keeps the estimate on the right date.
  EXPECT_EQ(lateDay.sleepHour, 24);
  EXPECT_EQ(H::hourlyNightRead(D, bed, wake, std::nullopt, today, lateDay)->fellAsleepAt, mar(5, 0));
}

// Loads buckets straight into the shared controller and reads the night back through
// readNightEdges, as the own page does.
class OwnNightRead : public ::testing::Test {
 protected:
  // A fresh hub per test, made with the fixture and dropped after it.
  void TearDown() override { VerificationController::resetSharedForTesting(); }
  // Bound when the fixture is built, so it points at the controller that the reset in TearDown
  // drops; do not use it after that.
  VerificationController &hub = VerificationController::shared();

  // Replaces one day and leaves the others, so a test can build up two days by separate calls.
  // Busy pairs are quarter-hours with the end left out. Quarters before `noDataUntil` lose their
  // data, which makes them unknown instead of quiet.
  void setQuarters(platform::Date dayStart, std::vector<std::pair<int, int>> busy, int noDataUntil = 0) {
    auto all = hub.dailyQuarterBuckets.get();
    all[dayStart] = quarterDay(dayStart, std::move(busy));
    for (int q = 0; q < noDataUntil; ++q) all[dayStart][size_t(q)].hasData = false;
    hub.dailyQuarterBuckets = all;
  }
  // Hours from `elapsedUntil` on have not passed yet, so a day can be loaded as seen in the middle
  // of its morning.
  void setHours(platform::Date dayStart, std::vector<int> awake, int elapsedUntil = 24) {
    auto all = hub.dailyHourlyBuckets.get();
    all[dayStart] = hourDay(dayStart, std::move(awake), elapsedUntil);
    hub.dailyHourlyBuckets = all;
  }
};

TEST_F(OwnNightRead, SpansFirstThenTheHourlyPictureForEachMissingMoment) {
  const QString bed = QStringLiteral("22:30"), wake = QStringLiteral("07:00");
  // Nothing loaded: no night.
  EXPECT_EQ(H::readNightEdges(mar(5, 12), bed, wake, hub), std::nullopt);

  // Hourly only: the evening estimate and the wake hour.
  setHours(mar(4, 0), {9, 10, 21, 22});
  setHours(mar(5, 0), {7, 8}, 9);
  EXPECT_EQ(H::readNightEdges(mar(5, 12), bed, wake, hub), H::judgedRead(mar(4, 23), mar(5, 7), bed, wake));

  // Quarter spans win: active until 23:15, quiet until 06:30.
  setQuarters(mar(4, 0), {{36, 93}});
  setQuarters(mar(5, 0), {{26, 40}});
  const auto read = H::readNightEdges(mar(5, 12), bed, wake, hub);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->fellAsleepAt, mar(4, 23, 15));
  EXPECT_EQ(read->wokeUpAt, mar(5, 6, 30));
  // 23:15 is 45 minutes after 22:30, and 06:30 is 30 minutes before 07:00.
  EXPECT_EQ(read->bedEdge, (Edge{Edge::Kind::late, 45}));
  EXPECT_EQ(read->wakeEdge, (Edge{Edge::Kind::early, 30}));

  // No quarters before 07:00 and no quiet morning after: the wake-up comes from the hours.
  setQuarters(mar(5, 0), {{28, 42}}, 28);
  const auto mixed = H::readNightEdges(mar(5, 12), bed, wake, hub);
  ASSERT_TRUE(mixed);
  EXPECT_EQ(mixed->fellAsleepAt, mar(4, 23, 15));
  EXPECT_EQ(mixed->wokeUpAt, mar(5, 7));
}

TEST(NightReaders, PublishedReportsAndFriendDeviceDays) {
  DayReport first, second;
  first.day = second.day = QStringLiteral("2024-03-05");
  first.sleepStart = mar(4, 23);
  first.wakeAt = mar(5, 7, 20);
  // For two reports on the same day the first decides, so this 21:00 must not show up in any
  // result.
  second.sleepStart = mar(4, 21);
  const std::vector<DayReport> reports{first, second};
  const H::BedWakeWindow window{QStringLiteral("22:30"), QStringLiteral("07:00")};
  EXPECT_EQ(
      H::reportNightEdges(mar(5, 9), reports, window),
      (H::NightEdgesRead{mar(4, 23), mar(5, 7, 20), Edge{Edge::Kind::late, 30}, Edge{Edge::Kind::late, 20}}));
  // Without a goal window the moments are still read, but there is nothing to judge them against.
  EXPECT_EQ(H::reportNightEdges(mar(5, 9), reports, std::nullopt),
            (H::NightEdgesRead{mar(4, 23), mar(5, 7, 20), std::nullopt, std::nullopt}));
  EXPECT_EQ(H::reportNightEdges(mar(6, 9), reports, window), std::nullopt);

  // Busy 08:00–23:00 on the 4th and from 07:00 on the 5th; nothing is known of the
  // evening before the 4th, so its night has only a wake-up and is left out.
  using testing_support::busyDeviceDay;
  const std::vector<DeviceDayRow> rows{busyDeviceDay(QStringLiteral("2024-03-04"), 32, 92),
                                       busyDeviceDay(QStringLiteral("2024-03-05"), 28, 96),
                                       busyDeviceDay(QStringLiteral("2024-03-06"), 30, 60)};
  // Asks for the 5th twice, at noon and at 03:00. Days are reduced to their midnight, so both
  // requests meet in one entry, and the 6th, not asked for, is absent although it has a row.
  const auto nights = H::friendNightEdges(rows, {mar(5, 12), mar(4, 12), mar(5, 3)});
  ASSERT_EQ(nights.size(), 1u);
  // Quarter 92 of the 4th is 23:00 and quarter 28 of the 5th is 07:00.
  EXPECT_EQ(nights.at(mar(5, 0)), std::make_pair(mar(4, 23), mar(5, 7)));
  EXPECT_TRUE(H::friendNightEdges({}, {mar(5, 0)}).empty());
}

TEST(NightReaders, NightAndNapsOnTheDial) {
  const H::Night night{mar(4, 22), mar(5, 6, 30)};
  const std::vector<DayNap> naps{
      {mar(5, 23, 30), mar(6, 0, 30)}, {mar(5, 14), mar(5, 14, 30)}, {mar(4, 10), mar(4, 11)}};
  // Everything is cut to the one day: the night loses its part before midnight, the late nap ends
  // at 24, and the nap on the 4th drops out. The spans come back in order of time, though the naps
  // were given unordered.
  EXPECT_EQ(H::sleepHourSpans(night, naps, mar(5, 0)), (HourSpans{{0, 6.5}, {14, 14.5}, {23.5, 24}}));
  // A night that ends exactly at midnight leaves no empty span behind.
  EXPECT_TRUE(H::sleepHourSpans(H::Night{mar(4, 22), mar(5, 0)}, {}, mar(5, 0)).empty());
}

TEST(DayPictures, HoursToFlags) {
  // Hour 23 has not elapsed, which later shows as a last sleep run that stops short of midnight.
  auto buckets = hourDay(mar(5, 0), {1, 3, 6, 9}, 23);
  buckets[12].steps = 20;  // walked, not active
  // A minute of unlocked screen makes an hour awake even without steps, and so does being away
  // from home in the next line.
  buckets[14].unlockedSeconds = 60;
  buckets[15].isAway = true;
  const BinaryDay day(protoDayOf(buckets, {}));
  std::vector<int> awake;
  for (const auto &h : day.hours)
    if (h.awake) awake.push_back(h.hour);
  // Hour 2 is quiet in the data, but as a single hour between 1 and 3 it is filled in. The two
  // quiet hours 4 and 5 stay asleep. Hour 12 has steps but too few to be awake.
  EXPECT_EQ(awake, (std::vector<int>{1, 2, 3, 6, 9, 14, 15}));
  EXPECT_TRUE(day.hours[12].walked);
  EXPECT_TRUE(day.hours[14].device);
  EXPECT_FALSE(day.hours[23].elapsed);
  EXPECT_EQ(day.wakeHour, 1);
  // The hour after the last awake one, 15, and not the first quiet hour of the day.
  EXPECT_EQ(day.sleepHour, 16);
  // Each run is its first hour and its length: {1, 3} covers hours 1 to 3.
  EXPECT_EQ(day.awakeRuns(), (BinaryDay::Runs{{1, 3}, {6, 1}, {9, 1}, {14, 2}}));
  // The last run is {16, 7}, hours 16 to 22: an hour still to come is neither awake nor asleep.
  EXPECT_EQ(day.sleepRuns(), (BinaryDay::Runs{{0, 1}, {4, 2}, {7, 2}, {10, 4}, {16, 7}}));
}

}  // namespace
}  // namespace vantry::testing
