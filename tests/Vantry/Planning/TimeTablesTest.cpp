// The Time tab's values: its scopes and page intervals, the day tables, the
// filter's split by platform, and a page's statistics, wedges and texts.
#include "Planning/TimeDayTables.h"
#include "Planning/Screens/TimePeriodPage.h"
#include "Planning/TimeScope.h"

#include "Filter/FilterDeviceShareStatus.h"
#include "Filter/FilterStatusEvent.h"
#include "Habits/VerificationType.h"
#include "Kit/ColorHex.h"
#include "platform/core/Calendar.h"

#include "support/ZoneScope.h"

#include <QLocale>

#include "PlanningTestSupport.h"

#include <gtest/gtest.h>

namespace vantry {
namespace time_tables_test {

namespace Cal = platform::Calendar;
using platform::Date;

using namespace planning_test;

// Checks the calculations behind the Time tab without drawing anything. Small builders make dates,
// segments and day tables, and the tests pass them to the functions that turn a scope into page
// intervals, records into day tables, and day tables into statistics, wedges and texts. Habits are
// matched by position throughout: entry i of a table's credits and mask belongs to segment i. The
// results also depend on the process-wide clock, locale and time zone, so a test sets those before
// it makes its dates.
QString key(int n) { return uuid(n).toString(QUuid::WithoutBraces).toLower(); }

// The date is a wall clock time in the zone in force at the call, so a ZoneScope has to exist
// first. The year comes last because nearly all dates here are in 2026. The result is dereferenced
// at once, so the date must be valid.
Date day(int month, int d, int hour = 0, int year = 2026) { return *Cal::date(year, month, d, hour); }

// A habit's record key is the text that the VerifiedDays sets hold, which is how a record finds
// its habit. The filter has no key and takes its credit from coverage instead. A sleep segment
// keeps its key, as it falls back to the records on days without a sleep credit.
MonthSegment segment(int n, bool isFilter = false, bool isSleep = false) {
  return MonthSegment{habit(n, QStringLiteral("Habit %1").arg(n)), colorFromHex(u"#112233"), isFilter, isSleep,
                      isFilter ? std::nullopt : std::optional(key(n))};
}

class TimeTablesTest : public ::testing::Test {
 protected:
  void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
  void TearDown() override {
    // Some tests fix the clock and others change the locale midway; both are process-wide and
    // would reach the next test.
    platform::Clock::useSystem();
    QLocale::setDefault(QLocale::c());
  }
};

TEST_F(TimeTablesTest, ScopesReadTheirRawValuesAndAnythingElseIsAMonth) {
  const struct {
    const char *raw;
    std::optional<TimeScope> scope;
    TimeScope effective;
    // Pages count the current period: 365 days are offsets -364 to 0, 53 weeks are -52 to 0, and
    // 13 months are -12 to 0, so the same month a year ago can be reached.
    size_t pages;
  } rows[] = {{"day", TimeScope::day, TimeScope::day, 365},
              {"week", TimeScope::week, TimeScope::week, 53},
              {"month", TimeScope::month, TimeScope::month, 13},
              {"Week", std::nullopt, TimeScope::month, 13},
              {"", std::nullopt, TimeScope::month, 13}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.raw);
    // The plain reading reports an unknown value as absent, and the effective one turns that into
    // a month. The match is case-sensitive, so "Week" is unknown.
    EXPECT_EQ(timeScopeFromRaw(QString::fromLatin1(row.raw)), row.scope);
    EXPECT_EQ(effectiveTimeScope(QString::fromLatin1(row.raw)), row.effective);
    const std::vector<int> offsets = periodOffsets(row.effective);
    EXPECT_EQ(offsets.size(), row.pages);
    EXPECT_EQ(offsets.back(), 0) << "the current period comes last";
    EXPECT_TRUE(std::is_sorted(offsets.begin(), offsets.end()));
  }
  EXPECT_EQ(label(TimeScope::day), "Day");
  // Pins the order of the list as well as the raw text.
  EXPECT_EQ(rawValue(allTimeScopes[2]), "month");
}

// Page boundaries follow the wall calendar through clock changes and the
// locale's first weekday.
TEST_F(TimeTablesTest, PeriodIntervalsFollowTheCalendar) {
  // Has to precede the first call of day(), whose midnights depend on the zone.
  testing_support::ZoneScope berlin("Europe/Berlin");
  const Date now = day(3, 31, 10);  // a Tuesday, two days after the clocks went forward
  // An interval ends at the start of the following period, so the end is not part of it.
  EXPECT_EQ(periodInterval(TimeScope::day, 0, now), (DateInterval{day(3, 31), day(4, 1)}));
  // 365 days before 31 March 2026 is 31 March 2025, so 364 days back is 1 April 2025.
  EXPECT_EQ(periodInterval(TimeScope::day, -364, now), (DateInterval{day(4, 1, 0, 2025), day(4, 2, 0, 2025)}));
  // Two days back is Sunday the 29th, when the clocks went from 02:00 to 03:00. Adding a fixed 24
  // hours to its start would end at 01:00 on the 30th.
  const DateInterval changeDay = periodInterval(TimeScope::day, -2, now);
  EXPECT_EQ(changeDay.end.timeIntervalSince(changeDay.start), 23 * 3600.0);
  // Sunday first: the week holding 31 March runs from Sunday the 29th.
  EXPECT_EQ(periodInterval(TimeScope::week, 0, now), (DateInterval{day(3, 29), day(4, 5)}));
  EXPECT_EQ(periodInterval(TimeScope::week, -1, now), (DateInterval{day(3, 22), day(3, 29)}));
  // The short day is the first of this week, so the week lasts 604800 - 3600 = 601200 seconds.
  EXPECT_EQ(periodInterval(TimeScope::week, 0, now).end.timeIntervalSince(day(3, 29)), 7 * 86400.0 - 3600);
  // The first weekday is taken from the locale at the time of the call, so the same moment now
  // falls in a week that starts on Monday the 30th.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(periodInterval(TimeScope::week, 0, now), (DateInterval{day(3, 30), day(4, 6)})) << "Monday to Monday";
  EXPECT_EQ(periodInterval(TimeScope::month, 0, now), (DateInterval{day(3, 1), day(4, 1)}));
  EXPECT_EQ(periodInterval(TimeScope::month, -12, now), (DateInterval{day(3, 1, 0, 2025), day(4, 1, 0, 2025)}));
  // Three months back from March crosses the year: December 2025, ending on 1 January 2026.
  EXPECT_EQ(periodInterval(TimeScope::month, -3, now), (DateInterval{day(12, 1, 0, 2025), day(1, 1)}));
}

// Where the clocks skip midnight the day starts at 01:00, and the next period
// still starts at its own midnight.
TEST_F(TimeTablesTest, PeriodsAroundASkippedMidnight) {
  testing_support::ZoneScope havana("America/Havana");
  const Date now = day(3, 12, 10, 2024);
  // Written as a timestamp because 00:00 does not exist on that day in this zone.
  const Date changeDay = Date::fromUnixSeconds(1710046800);  // 2024-03-10T01:00 CDT
  // The week starts at 01:00 but ends at 00:00 on the 17th. Counting seven days on from the start
  // would carry the 01:00 along and end an hour late.
  EXPECT_EQ(periodInterval(TimeScope::week, 0, now), (DateInterval{changeDay, day(3, 17, 0, 2024)}));
  // The period before must end exactly where this one starts, so that no moment is left out or
  // counted twice.
  EXPECT_EQ(periodInterval(TimeScope::week, -1, now).end, changeDay);
  EXPECT_EQ(periodInterval(TimeScope::day, -2, now), (DateInterval{changeDay, day(3, 11, 0, 2024)}));
  EXPECT_EQ(periodInterval(TimeScope::day, -3, now).end, changeDay);
}

TEST_F(TimeTablesTest, DayTablesCoverTheSpanThroughTheEndOfThisMonth) {
  // The tables run to the end of the month that holds now, and now also decides which days are in
  // the future.
  platform::Clock::setFixed(day(4, 15, 12));
  UserHabit late = habit(2, "Read");
  late.startedTrackingAt = day(4, 10, 18);
  // The positions used below: 0 is the sleep habit, 1 the habit tracked from 10 April, 2 a plain
  // habit, 3 the filter.
  std::vector<MonthSegment> segments{segment(1, false, true), MonthSegment{late, colorFromHex(u"#445566"), false,
                                                                           false, key(2)},
                                     segment(3), segment(4, true)};
  // Two records here must earn nothing: key(2) on the 3rd, a week before that habit is tracked,
  // and key(3) on the 20th, after today.
  const VerifiedDays verified{{day(4, 3), {key(1), key(2), key(3)}}, {day(4, 12), {key(2)}}, {day(4, 20), {key(3)}}};
  const FilterDayCredits all{{day(4, 3), {0.75, true}}, {day(4, 4), {1.0, false}}};
  const FilterDayCredits phones{{day(4, 3), {0.5, true}}};
  const FilterDayCredits computers{{day(4, 3), {1.0, false}}};
  const std::map<Date, double> sleep{{day(4, 4), 0.4}, {day(4, 20), 1.0}};
  const std::map<Date, SleepDayRead> reads{{day(4, 4), {20, -5}}};
  // The span starts at 15:00 on 1 March, yet the first table is keyed by that day's midnight, as
  // the lookups with day() need.
  const TimeDayTables tables = buildDayTables(day(3, 1, 15), segments, verified, all, phones, computers, sleep, reads);

  ASSERT_EQ(tables.size(), 31u + 30u);
  EXPECT_EQ(tables.begin()->first, day(3, 1));
  EXPECT_EQ(tables.rbegin()->first, day(4, 30));
  const TimeDayTable &third = tables.at(day(4, 3));
  EXPECT_EQ(third.credits, (std::vector<double>{1.0, 0.0, 1.0, 0.75}))
      << "no sleep credit: the verified test; not yet tracked: 0; the filter's coverage";
  EXPECT_EQ(third.activeMask, (std::vector<bool>{true, false, true, true}));
  EXPECT_TRUE(third.filterWasOff);
  EXPECT_EQ(third.phoneCoverage, 0.5);
  EXPECT_EQ(third.computerCoverage, 1.0);
  EXPECT_FALSE(third.sleepRead);
  const TimeDayTable &fourth = tables.at(day(4, 4));
  // A sleep credit is used as it is, here 0.4, and the filter's 1.0 is its coverage; the two
  // habits between have no record on this day.
  EXPECT_EQ(fourth.credits, (std::vector<double>{0.4, 0.0, 0.0, 1.0}));
  EXPECT_EQ(fourth.sleepRead, (SleepDayRead{20, -5}));
  EXPECT_FALSE(fourth.filterWasOff);
  // Tracking began at 18:00 on the 10th; comparing against midnight without rounding down would
  // leave that day out.
  EXPECT_EQ(tables.at(day(4, 10)).activeMask[1], true) << "tracked from the start of its day";
  EXPECT_EQ(tables.at(day(4, 12)).credits[1], 1.0);
  EXPECT_FALSE(tables.at(day(4, 15)).isFuture) << "today is not in the future";
  const TimeDayTable &future = tables.at(day(4, 20));
  EXPECT_TRUE(future.isFuture);
  // The record and the sleep credit of 1.0 given for the 20th are both dropped. The mask does not
  // change with the future: it still says that all four habits are tracked.
  EXPECT_EQ(future.credits, (std::vector<double>(4, 0.0)));
  EXPECT_EQ(future.activeMask, (std::vector<bool>(4, true)));

  // Without habits there is still one table for each day of April, with empty lists, so a lookup
  // by date succeeds.
  const TimeDayTables bare = buildDayTables(day(4, 1), {}, {}, {}, {}, {}, {}, {});
  ASSERT_EQ(bare.size(), 30u);
  EXPECT_TRUE(bare.at(day(4, 2)).credits.empty() && bare.at(day(4, 2)).activeMask.empty());
}

// Only "macos" is a computer; the browser guard's devices count nowhere.
TEST_F(TimeTablesTest, FilterCreditsSplitByExactPlatform) {
  platform::Clock::setFixed(day(4, 3, 12));
  // Each device is switched on at midnight of the 2nd and stays on, so that whole day is covered
  // when seen from noon on the 3rd.
  const auto on = [](const char *id, const char *platform) {
    return FilterStatusEvent{QString::fromLatin1(id), QString::fromLatin1(platform), day(4, 2), true, std::nullopt,
                             std::nullopt};
  };
  const auto device = [](const char *id, const char *platform) {
    FilterDeviceShareStatus d;
    d.deviceId = QString::fromLatin1(id);
    d.platform = QString::fromLatin1(platform);
    d.isOn = true;
    return d;
  };
  // The platform text is compared exactly, so "macOS" with capitals goes with the phones and not
  // with the computers.
  const std::vector<FilterStatusEvent> events{on("mac", "macos"), on("phone", "ios"), on("odd", "macOS"),
                                              on("guard", "chrome")};
  const std::vector<FilterDeviceShareStatus> devices{device("mac", "macos"), device("phone", "ios"),
                                                     device("odd", "macOS"), device("guard", "chrome")};
  const FilterCreditsByPlatform credits = filterCreditsByPlatform(events, day(4, 2), devices);
  // The total is worked out from all devices together, not by combining the two parts.
  EXPECT_EQ(credits.all, filterDayCredits(events, day(4, 2), devices));
  EXPECT_EQ(credits.computers,
            filterDayCredits({on("mac", "macos")}, day(4, 2), {device("mac", "macos")}));
  // Events and devices have to be split the same way. The expected value takes everything except
  // "macos" and leaves it to filterDayCredits to decide what counts.
  EXPECT_EQ(credits.phones, filterDayCredits({on("phone", "ios"), on("odd", "macOS"), on("guard", "chrome")}, day(4, 2),
                                             {device("phone", "ios"), device("odd", "macOS"), device("guard", "chrome")}));
  // Two empty maps would also compare equal, so this makes sure that the day really has a value:
  // on from midnight to midnight is a coverage of 1.0.
  ASSERT_TRUE(credits.computers.count(day(4, 2)));
  EXPECT_EQ(credits.computers.at(day(4, 2)).coverage, 1.0);
}

// Coverage by platform and the sleep reading keep their defaults, as the tests using this helper
// look at credits, mask and flags.
TimeDayTable table(std::vector<double> credits, std::vector<bool> mask, bool filterWasOff = false,
                   bool isFuture = false) {
  TimeDayTable t;
  t.credits = std::move(credits);
  t.activeMask = std::move(mask);
  t.filterWasOff = filterWasOff;
  t.isFuture = isFuture;
  return t;
}

TEST_F(TimeTablesTest, StatsCountTrackedPastDaysOnly) {
  const std::vector<MonthSegment> two{segment(1), segment(2)};
  const std::vector<MonthSegment> withFilter{segment(1), segment(2, true)};
  struct Row {
    const char *name;
    std::vector<MonthSegment> segments;
    // An empty entry stands for a day without a table and is passed on as a null pointer.
    std::vector<std::optional<TimeDayTable>> days;
    std::optional<double> percent;
    int counted, fullDays;
    std::vector<int> landed, eligible;
    // Not a running sum: a habit with credit 1 on two days is expected to have 1 here, not 2.
    std::vector<double> dayCredit;
  };
  // A day counts if it has a table, is not in the future and has a tracked habit; a mask shorter
  // than the habit list also rules it out, while missing credits read as 0. The headline averages
  // days, not habits: means of 0.5 and 1 give 0.75. In the filter row both days count, with means
  // 0.995 and 1.0, but the second is not full because the filter was off, whatever its coverage.
  const std::vector<Row> rows{
      {"nothing counted", two, {std::nullopt, table({1, 1}, {true, true}, false, true), table({1, 1}, {false, false}),
                                table({1}, {true})}, std::nullopt, 0, 0, {0, 0}, {0, 0}, {0, 0}},
      {"headline is the mean of day means", two, {table({1, 0}, {true, true}), table({1, 1}, {true, true})}, 0.75, 2,
       1, {2, 1}, {2, 2}, {1, 1}},
      {"0.5 lands, 0.49 does not", two, {table({0.5, 0.49}, {true, true})}, 0.495, 1, 0, {1, 0}, {1, 1}, {0.5, 0.49}},
      {"the filter lands from 0.99 when never off", withFilter,
       {table({1, 0.99}, {true, true}), table({1, 1.0}, {true, true}, true)}, (0.995 + 1.0) / 2, 2, 1, {2, 1}, {2, 2},
       {1, 1}},
      {"an untracked habit spoils no day", two, {table({1, 0}, {true, false}), table({1, 1}, {true, true})}, 1.0, 2, 2,
       {2, 1}, {2, 1}, {1, 1}},
      {"short credits read as 0", two, {table({1}, {true, true})}, 0.5, 1, 0, {1, 0}, {1, 1}, {1, 0}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<TimePeriodPage::PeriodDay> period;
    // The period holds pointers into row.days, so the rows must outlive it.
    for (size_t i = 0; i < row.days.size(); ++i)
      period.emplace_back(day(4, int(i) + 1), row.days[i] ? &*row.days[i] : nullptr);
    const TimePeriodPage::Stats stats = TimePeriodPage::computeStats(period, row.segments);
    if (row.percent) {
      ASSERT_TRUE(stats.percent);
      EXPECT_DOUBLE_EQ(*stats.percent, *row.percent);
    } else {
      EXPECT_FALSE(stats.percent);
    }
    EXPECT_EQ(stats.counted, row.counted);
    EXPECT_EQ(stats.fullDays, row.fullDays);
    // A counted day is either full or missed, so the two add up to the counted days.
    EXPECT_EQ(stats.missedDays, row.counted - row.fullDays);
    // There is a tally for every habit even if no day counted, and its id is the habit's position.
    ASSERT_EQ(stats.tallies.size(), row.segments.size());
    for (size_t i = 0; i < row.segments.size(); ++i) {
      EXPECT_EQ(stats.tallies[i].id, int(i));
      EXPECT_EQ(stats.tallies[i].landed, row.landed[i]) << i;
      EXPECT_EQ(stats.tallies[i].eligible, row.eligible[i]) << i;
      EXPECT_EQ(stats.tallies[i].dayCredit, row.dayCredit[i]) << i;
    }
  }
}

TEST_F(TimeTablesTest, WedgesShowTrackedHabitsByCredit) {
  using Fill = HabitWedgeFill;
  // The fourth segment is the filter, which follows other thresholds: at credit 0.5 a habit is
  // done, while the filter shows a half-filled level. The filter is done at 0.99 if it was never
  // off; once it was off, even coverage 1 stays a level with the red remainder.
  const std::vector<MonthSegment> segments{segment(1), segment(2), segment(3), segment(4, true)};
  const struct {
    const char *name;
    TimeDayTable table;
    std::vector<Fill> fills;
  } rows[] = {
      {"by credit", table({0.5, 0.3, 0.02, 0.5}, {true, true, true, true}),
       {Fill::done(), Fill::partial(), Fill::empty(), Fill::level(0.5, Fill::Remainder::faint)}},
      {"filter done and empty", table({0, 0, 0, 0.99}, {true, true, true, true}),
       {Fill::empty(), Fill::empty(), Fill::empty(), Fill::done()}},
      {"filter off shows red", table({0, 0, 0, 1}, {true, true, true, true}, true),
       {Fill::empty(), Fill::empty(), Fill::empty(), Fill::level(1, Fill::Remainder::offRed)}},
      {"untracked and uncovered habits have no wedge", table({1, 1}, {false, true}), {Fill::done()}},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<Fill> fills;
    // The list can be shorter than the segments. With the mask {false, true} the first habit is
    // untracked and the last two have no entry, which leaves one wedge. computeStats, by contrast,
    // does not count a day with such a short mask.
    for (const auto &[color, fill] : TimePeriodPage::wedges(&row.table, segments)) fills.push_back(fill);
    EXPECT_EQ(fills, row.fills);
  }
  // A day without a table is accepted and gives no wedges.
  EXPECT_TRUE(TimePeriodPage::wedges(nullptr, segments).empty());
}

TEST_F(TimeTablesTest, Texts) {
  // The wording changes when nothing was missed, and singular and plural are chosen separately for
  // each number: "2 perfect days" goes with "1 day missed".
  const struct {
    int full, missed;
    const char *text;
  } summaries[] = {{1, 0, "1 perfect day \u2014 every habit, every day so far"},
                   {2, 1, "2 perfect days \u00b7 1 day missed at least one habit"},
                   {0, 3, "0 perfect days \u00b7 3 days missed at least one habit"}};
  for (const auto &s : summaries) EXPECT_EQ(TimePeriodPage::tallySummary(s.full, s.missed), QString::fromUtf8(s.text));

  // The tolerance of 15 minutes includes its ends. Being early stays good however the text reads,
  // so -16 is "too early" and still true. Whole hours drop the minutes: 60 gives "1h", 75 gives
  // "1h 15m".
  const struct {
    int delta;
    const char *text;
    bool good;
  } lines[] = {{15, "On time", true},          {-15, "On time", true},          {16, "16m too late", false},
               {-16, "16m too early", true},  {60, "1h too late", false},      {75, "1h 15m too late", false}};
  for (const auto &l : lines)
    EXPECT_EQ(TimePeriodPage::sleepTimingLine(l.delta), std::make_pair(QString::fromLatin1(l.text), l.good)) << l.delta;

  EXPECT_EQ(percentText(0.75), "75%");
  // Rounded to the nearest whole percent with halves going up: 74.5 becomes 75, 74.4 becomes 74.
  EXPECT_EQ(percentText(0.745), "75%");
  EXPECT_EQ(percentText(0.744), "74%");
  EXPECT_EQ(percentText(std::nullopt), "\u2014");

  // The interval's end is exclusive, so a week ending at midnight on 9 March is titled up to the
  // 8th. The month is repeated only when the last day falls in another one, and a week's title has
  // no year even across New Year.
  const struct {
    DateInterval interval;
    TimeScope scope;
    const char *title;
  } titles[] = {{{day(3, 2), day(3, 9)}, TimeScope::week, "Mar 2 \u2013 8"},
                {{day(3, 30), day(4, 6)}, TimeScope::week, "Mar 30 \u2013 Apr 5"},
                {{day(12, 29, 0, 2025), day(1, 5)}, TimeScope::week, "Dec 29 \u2013 Jan 4"},
                {{day(3, 1), day(4, 1)}, TimeScope::month, "March 2026"}};
  for (const auto &t : titles) EXPECT_EQ(TimePeriodPage::title(t.scope, t.interval), QString::fromUtf8(t.title));
}

TEST_F(TimeTablesTest, MonthGridFollowsTheFirstWeekday) {
  EXPECT_EQ(TimePeriodPage::weekdaySymbols().join(QString()), "SMTWTFS");
  // The blanks are the columns before the 1st. With Sunday first, a Saturday is the seventh
  // column, so six cells stay empty.
  EXPECT_EQ(TimePeriodPage::leadingBlanks(day(8, 1)), 6) << "August 2026 starts on a Saturday";
  EXPECT_EQ(TimePeriodPage::leadingBlanks(day(11, 1)), 0) << "November 2026 starts on a Sunday";
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(TimePeriodPage::weekdaySymbols().join(QString()), "MDMDFSS");
  EXPECT_EQ(TimePeriodPage::leadingBlanks(day(6, 1)), 0) << "June 2026 starts on a Monday";
  // The same 1 November that needed no blanks is a Sunday, the last column once weeks start on
  // Monday.
  EXPECT_EQ(TimePeriodPage::leadingBlanks(day(11, 1)), 6);
  EXPECT_EQ(TimePeriodPage::cellSize(100), 10);
  // Seven columns of 47 take 329 of the 400, which leaves 71 for the space around them.
  EXPECT_EQ(TimePeriodPage::cellSize(400), 47);
}

}  // namespace time_tables_test
}  // namespace vantry
