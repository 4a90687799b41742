// The intraday chart card: hourly step buckets from the pedometer (in hour
// order whatever order the answers come in, the newest load winning), the
// water series against its goal, the header's total, and its pictures.
#include "Health/Screens/HabitIntradayChartCard.h"

#include "Habits/MotionAccessGate.h"
#include "Kit/ColorHex.h"
#include "support/ScriptedPedometer.h"

#include "platform/core/Calendar.h"
#include "platform/core/Paths.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Testing.h"

#include "support/ReferenceImages.h"
#include "support/ZoneScope.h"
#include "support/Waits.h"

#include <QCoroTask>
#include <QFile>

#include <gtest/gtest.h>

namespace vantry::testing {
namespace {

using Card = HabitIntradayChartCard;
using platform::Date;

// A moment in March 2024; the day and time must exist, since the optional is dereferenced
// unchecked.
Date at(int day, int hour, int minute = 0) { return *platform::Calendar::date(2024, 3, day, hour, minute); }

// Each test gets its own scripted pedometer, fresh defaults and a clock fixed at 09:40 on 5 March.
// Queries are held until the test answers them, so it controls the order in which answers arrive.
class IntradayChart : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Clock::setFixed(at(5, 9, 40));
    // The file goes before the store is reset, so that the new store can't load settings left by
    // an earlier test.
    QFile::remove(platform::Paths::defaultsFile(QString()));
    platform::UserDefaults::resetForTesting();
    // Without this permission hourlySteps returns an empty list and asks nothing, and the tests
    // that count queries would have none to count.
    platform::UserDefaults::standard().set(QString::fromLatin1(kMotionAccessAllowedKey), true);
    pedometer = std::make_shared<ScriptedPedometer>();
    pedometer->hold = true;  // the test answers each query
    platform::Pedometer::setSourceForTesting(pedometer);
  }
  void TearDown() override {
    // The source and the clock are global, so both are put back for whatever test runs next.
    platform::Pedometer::setSourceForTesting(nullptr);
    platform::Clock::useSystem();
  }
  // Runs hourlySteps for the day while `answer` plays the pedometer.
  std::vector<Card::StepBucket> hourly(Date dayStart, const std::function<void()> &answer) {
    // Optional, so that a load that finished with no buckets differs from one that has not
    // finished. If the wait runs out, the check fails and an empty list is returned; a stuck load
    // can't pass for an empty day.
    std::optional<std::vector<Card::StepBucket>> result;
    auto task = Card::hourlySteps(dayStart).then([&result](std::vector<Card::StepBucket> b) { result = std::move(b); });
    // Called after hourlySteps has returned, by which time its queries are already with the
    // pedometer. The continuation writes to the local result, so the wait has to follow here.
    answer();
    EXPECT_TRUE(vantry_test::runUntil([&] { return result.has_value(); }));
    return result.value_or(std::vector<Card::StepBucket>{});
  }
  static ui::View card(Card::Kind kind, Date day) { return Card{{}, kind, colorFromHex(u"4A7C59"), day}; }

  std::shared_ptr<ScriptedPedometer> pedometer;
};

std::optional<qint64> hourTimesTen(const ScriptedPedometer::Query &q) {
  // Gives each hour its own count: 5 for midnight, 95 for 09:00. It is never zero, so an answered
  // hour can't be confused with a failed one.
  return qint64(platform::Calendar::components(q.from).hour * 10 + 5);
}

TEST_F(IntradayChart, TodayQueriesEachBegunHourAndKeepsHourOrder) {
  const std::vector<Card::StepBucket> buckets = hourly(at(5, 0), [&] {
    // Hours 0 to 9 have begun by 09:40, which makes ten queries. They are counted here, while
    // still unanswered, to show that they are all sent at once.
    ASSERT_EQ(pedometer->count(), 10u);
    // Answers come back last hour first, from other threads; 03:00 fails.
    pedometer->answerAllReversed(0, [](const ScriptedPedometer::Query &q) -> std::optional<qint64> {
      if (platform::Calendar::components(q.from).hour == 3) return std::nullopt;
      return hourTimesTen(q);
    });
  });
  ASSERT_EQ(buckets.size(), 10u);
  for (int h = 0; h < 10; ++h) {
    EXPECT_EQ(buckets[h].start, at(5, h));
    // The failed hour stays in the list with zero steps; dropping it would shift the later bars.
    EXPECT_EQ(buckets[h].steps, h == 3 ? 0 : h * 10 + 5);
  }
  const auto queries = pedometer->queries();
  EXPECT_EQ(queries.back().from, at(5, 9));
  EXPECT_EQ(queries.back().to, at(5, 9, 40));  // the current hour up to now
  // An hour that is over is asked for up to the start of the next.
  EXPECT_EQ(queries.front().to, at(5, 1));
}

TEST_F(IntradayChart, PastFutureAndGatedDays) {
  // A past day: 24 full hours.
  const auto past = hourly(at(3, 0), [&] { pedometer->answerAllReversed(0, hourTimesTen); });
  EXPECT_EQ(past.size(), 24u);
  EXPECT_EQ(pedometer->queries().back().to, at(4, 0));
  // A day not begun: no query.
  EXPECT_TRUE(hourly(at(6, 0), [] {}).empty());
  // Still the 24 queries of the past day. The empty result alone would not show that the pedometer
  // was left alone.
  EXPECT_EQ(pedometer->count(), 24u);
  // Motion access off, or no step counting: empty without asking.
  platform::UserDefaults::standard().set(QString::fromLatin1(kMotionAccessAllowedKey), false);
  EXPECT_TRUE(hourly(at(3, 0), [] {}).empty());
  // Permission is given back first, so that the next case is empty because of the missing step
  // counting alone.
  platform::UserDefaults::standard().set(QString::fromLatin1(kMotionAccessAllowedKey), true);
  pedometer->available = false;
  EXPECT_TRUE(hourly(at(3, 0), [] {}).empty());
  EXPECT_EQ(pedometer->count(), 24u);
}

TEST_F(IntradayChart, ClockChangeDaysStopAtTheNextMidnight) {
  const testing_support::ZoneScope berlin("Europe/Berlin");
  // Set after the zone, so that noon is Berlin time. The date in November puts both clock changes
  // in the past, and neither day is cut short at the present moment.
  platform::Clock::setFixed(*platform::Calendar::date(2024, 11, 2, 12, 0));
  // 31 March has 23 hours: the 24th start would be 1 April's first hour.
  const Date spring = *platform::Calendar::date(2024, 3, 31);
  const auto short_ = hourly(spring, [&] { pedometer->answerAllReversed(0, hourTimesTen); });
  EXPECT_EQ(short_.size(), 23u);
  EXPECT_EQ(pedometer->queries().back().to, *platform::Calendar::date(2024, 4, 1));
  EXPECT_EQ(Card::dayEnd(spring).timeIntervalSince(spring), 23 * 3600.0);
  // 27 October has 25: at most 24 hours are asked for.
  const Date autumn = *platform::Calendar::date(2024, 10, 27);
  // Answering starts at index 23, after the spring day's queries, which have their answers
  // already. The day itself is measured in full, 25 hours, while the buckets stop at 24.
  EXPECT_EQ(hourly(autumn, [&] { pedometer->answerAllReversed(23, hourTimesTen); }).size(), 24u);
  EXPECT_EQ(Card::dayEnd(autumn).timeIntervalSince(autumn), 25 * 3600.0);
}

TEST_F(IntradayChart, DefaultPedometerReadsZeroSteps) {
  // Removes the scripted source, so the platform's default one answers by itself and the card is
  // not left waiting.
  platform::Pedometer::setSourceForTesting(nullptr);
  ui::testing::Harness h(card(Card::Kind::steps(), at(5, 9)), {400, 300});
  h.update();
  EXPECT_TRUE(h.findText(QStringLiteral("0 steps")).exists());
  EXPECT_TRUE(h.find(QStringLiteral("habit-intraday-chart")).exists());
}

TEST_F(IntradayChart, LatestLoadWinsAndTodayRefreshes) {
  ui::testing::Harness h(card(Card::Kind::steps(), at(3, 12)), {400, 300});
  h.update();
  ASSERT_EQ(pedometer->count(), 24u);
  // Another day before the first load has finished; its answers come first.
  h.setRoot(card(Card::Kind::steps(), at(4, 12)));
  h.update();
  ASSERT_EQ(pedometer->count(), 48u);
  // The second load holds queries 24 to 47. One step for each of 24 hours gives "24 steps".
  pedometer->answerAllReversed(24, [](const ScriptedPedometer::Query &) { return qint64(1); });
  ASSERT_TRUE(vantry_test::runUntil([&] {
    h.update();
    return h.findText(QStringLiteral("24 steps")).exists();
  }));
  std::vector<size_t> first(24);
  for (size_t i = 0; i < 24; ++i) first[i] = i;
  // The older load is answered last, with 1000 for each hour. Had it been accepted, the header
  // would read 24,000.
  pedometer->answerOffMain(first, [](const ScriptedPedometer::Query &) { return qint64(1000); });
  // The answers come from another thread. Unless they are delivered first, the checks below would
  // pass just because nothing had arrived.
  ASSERT_TRUE(vantry_test::deliverPostedEvents());
  h.update();
  EXPECT_TRUE(h.findText(QStringLiteral("24 steps")).exists());
  EXPECT_FALSE(h.findText(QStringLiteral("24,000 steps")).exists());
  const size_t afterPastDays = pedometer->count();
  h.advance(60);  // a past day loads once
  EXPECT_EQ(pedometer->count(), afterPastDays);

  // Today reloads every 30 seconds.
  h.setRoot(card(Card::Kind::steps(), at(5, 9)));
  h.update();
  EXPECT_EQ(pedometer->count(), afterPastDays + 10);
  pedometer->answerAllReversed(afterPastDays, hourTimesTen);
  ASSERT_TRUE(vantry_test::deliverPostedEvents());
  // Just past the 30 seconds, so exactly one reload is due: ten queries for the first load and ten
  // for the second.
  h.advance(31);
  EXPECT_EQ(pedometer->count(), afterPastDays + 20);
}

TEST_F(IntradayChart, WaterSeriesAndTotals) {
  const Date dayStart = at(5, 0);
  // Deliberately out of order, to show that the points are sorted by time.
  const std::vector<Card::WaterSample> samples{
      {at(5, 12, 30), 500}, {at(5, 8), 250}, {at(5, 16), 300} /* after now */, {at(4, 23), 100} /* yesterday */};
  EXPECT_EQ(Card::waterPoints({}, dayStart, at(5, 15)),
            (std::vector<Card::WaterPoint>{{dayStart, 0}, {at(5, 15), 0}}));
  // The curve is a running total in litres: 250 ml gives 0.25 at 08:00, and 500 more gives 0.75 at
  // 12:30. The last value is then carried level to the present time, and the entries outside the
  // span add nothing.
  EXPECT_EQ(Card::waterPoints(samples, dayStart, at(5, 15)),
            (std::vector<Card::WaterPoint>{{dayStart, 0}, {at(5, 8), 0.25}, {at(5, 12, 30), 0.75}, {at(5, 15), 0.75}}));
  // Entries exactly at either end are plotted; a day after today is its start alone.
  EXPECT_EQ(Card::waterPoints({{dayStart, 200}, {at(5, 15), 300}}, dayStart, at(5, 15)),
            (std::vector<Card::WaterPoint>{{dayStart, 0}, {dayStart, 0.2}, {at(5, 15), 0.5}}));
  EXPECT_EQ(Card::waterPoints(samples, at(6, 0), at(5, 15)), (std::vector<Card::WaterPoint>{{at(6, 0), 0}}));

  struct Row {
    Card::Kind kind;
    Card::Series series;
    const char *text;
  };
  // The total does not filter as the curve does: 500 + 250 + 300 + 100 ml gives 1.15 L, including
  // the entries after now and from yesterday.
  const Row rows[] = {
      {Card::Kind::water(2000), {}, "0 of 2 L"},
      {Card::Kind::water(2000), {{}, {samples[0], samples[1]}}, "0.75 of 2 L"},
      {Card::Kind::water(1250), {{}, samples}, "1.15 of 1.25 L"},  // every entry counts in the total
      {Card::Kind::steps(), {}, "0 steps"},
      {Card::Kind::steps(), {{{at(5, 0), 12000}, {at(5, 1), 345}}, {}}, "12,345 steps"},
  };
  for (const Row &r : rows) EXPECT_EQ(Card::totalText(r.kind, r.series), QString::fromUtf8(r.text));
}

TEST_F(IntradayChart, StepCardsShowTheLastSevenDays) {
  struct Row {
    Card::Kind kind;
    Date day;
    bool shown;
  };
  const auto daysBack = [](int n, int hour) { return platform::Calendar::addingDays(at(5, hour), -n); };
  // Days are compared by calendar date, not by hours passed. Seven days back at 23:00 is less than
  // 7 × 24 hours before 09:40 today, yet it is hidden. A future day passes, and water cards have
  // no such limit.
  for (const Row &r : {Row{Card::Kind::steps(), at(5, 23), true}, Row{Card::Kind::steps(), at(6, 1), true},
                       Row{Card::Kind::steps(), daysBack(6, 0), true}, Row{Card::Kind::steps(), daysBack(7, 23), false},
                       Row{Card::Kind::water(0), daysBack(30, 0), true}}) {
    EXPECT_EQ(Card::isWithinLastSevenDays(r.kind, r.day), r.shown) << r.day.timeIntervalSinceReferenceDate();
  }
}

TEST_F(IntradayChart, Pictures) {
  const ui::Color accent = colorFromHex(u"4A7C59");
  Card::Series steps;
  for (int h = 0; h < 10; ++h) steps.stepBuckets.push_back({at(5, h), h < 6 ? h * 40 : 300 + h * 120});
  // The series and the present time are passed in, so the picture depends on neither the pedometer
  // nor a load finishing.
  ui::testing::Harness h(Card::content(Card::Kind::steps(), accent, at(5, 9), steps, at(5, 9, 40)), {380, 290});
  EXPECT_TRUE(matchesReference(h, QStringLiteral("intraday-steps")));
  h.writeArtifact(QStringLiteral("intraday-steps"));

  Card::Series water;
  water.waterSamples = {{at(5, 8), 250}, {at(5, 12, 30), 500}};
  // Now is 15:00 here, whatever the fixed clock says, so both water entries lie before it and are
  // drawn.
  h.setRoot(Card::content(Card::Kind::water(2000), colorFromHex(u"3B7EA1"), at(5, 9), water, at(5, 15)));
  EXPECT_TRUE(matchesReference(h, QStringLiteral("intraday-water")));
  h.writeArtifact(QStringLiteral("intraday-water"));
}

}  // namespace
}  // namespace vantry::testing
