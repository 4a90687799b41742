// The month calendar's values: wedges, filter coverage per day, and the month
// and day records with their credits and completion.
#include "Planning/MonthModel.h"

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
namespace {

namespace Cal = platform::Calendar;
using platform::Date;

using namespace planning_test;

// Checks the value builders behind the month calendar without any server: monthSegments turns
// habits into wedges, filterDayCredits turns filter events into coverage per day, and
// buildMonthModels joins both with verified days and sleep credits. The order of the segments
// fixes the index used in each day's credits and activeMask. Verified days name habits by the
// lower-case id text built here, the same form as a segment's recordKey. Results depend on the
// fixed clock and the default locale, so tests set these before building.
QString key(int n) { return uuid(n).toString(QUuid::WithoutBraces).toLower(); }

// The optional is dereferenced unchecked, so the arguments must name a real date and hour in 2026.
Date day(int month, int d, int hour = 0) { return *Cal::date(2026, month, d, hour); }

class MonthModelTest : public ::testing::Test {
 protected:
  // Month titles and the first weekday follow the default locale, so it is pinned to US English
  // here and a test may change it for its own cases.
  void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
  void TearDown() override {
    platform::Clock::useSystem();
    QLocale::setDefault(QLocale::c());
  }
};

TEST_F(MonthModelTest, SegmentsPutSleepFirstAndOneFilterWedgeLast) {
  UserHabit sleep = habit(3, "Sleep");
  sleep.verificationMethod.type = VerificationType::activity;
  sleep.configValue = QStringLiteral("22:30-07:00");
  UserHabit noId = habit(5, "Journal");
  noId.id.reset();
  const auto segments =
      monthSegments({habit(1, "Read"), habit(2, "Less DISTRACTION"), sleep, habit(4, "Healthy Tech"), noId});
  // Five habits give four wedges, because the distraction and healthy tech habits share the single
  // filter wedge.
  ASSERT_EQ(segments.size(), 4u);
  EXPECT_TRUE(segments[0].isSleep);
  // The sleep wedge does not take the habit's own colour, which the helper sets to #112233.
  EXPECT_EQ(segments[0].color, colorFromHex(u"#BE8B5D"));
  EXPECT_EQ(segments[0].recordKey, key(3));
  for (size_t i = 1; i < 3; ++i) EXPECT_FALSE(segments[i].isFilter || segments[i].isSleep);
  EXPECT_FALSE(segments[1].recordKey && segments[2].recordKey) << "the habit without an id has no key";
  const MonthSegment &filter = segments.back();
  EXPECT_TRUE(filter.isFilter);
  EXPECT_EQ(filter.habit.id, uuid(4)) << "healthy tech is looked for before distraction";
  // Without a record key no verification record can credit the filter wedge; its credit comes from
  // coverage.
  EXPECT_FALSE(filter.recordKey);
  EXPECT_EQ(filter.color, colorFromHex(u"#879C73"));
}

TEST_F(MonthModelTest, LeadingBlanksFollowTheFirstWeekday) {
  platform::Clock::setFixed(day(4, 15, 12));
  // The blanks are the weekday of the 1st minus the first weekday, modulo 7, with Sunday as 1.
  // April 1 is a Wednesday, 4: a Monday start gives 4 - 2 = 2 blanks, a Sunday start 4 - 1 = 3.
  const struct {
    QLocale locale;
    Date month;
    int blanks;
  } cases[] = {
      {QLocale(QLocale::German, QLocale::Germany), day(4, 20), 2},          // April 2026 starts on a Wednesday
      {QLocale(QLocale::English, QLocale::UnitedStates), day(4, 1), 3},
      {QLocale(QLocale::English, QLocale::UnitedStates), day(3, 9), 0},     // March 2026 starts on a Sunday
      {QLocale(QLocale::German, QLocale::Germany), day(6, 1), 0},           // June 2026 starts on a Monday
  };
  for (const auto &c : cases) {
    QLocale::setDefault(c.locale);
    const auto models = buildMonthModels({c.month}, {}, {}, {}, {});
    ASSERT_EQ(models.size(), 1u);
    EXPECT_EQ(models[0].leadingBlanks, c.blanks) << c.locale.name().toStdString();
    // The id stays the date passed in, even the 20th, while the blanks are those of the month's
    // first day.
    EXPECT_EQ(models[0].id, c.month);
  }
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  EXPECT_EQ(buildMonthModels({day(4, 20)}, {}, {}, {}, {})[0].title, "April 2026");
  EXPECT_TRUE(buildMonthModels({}, {}, {}, {}, {}).empty());
}

// April 2026, today the 15th: a habit tracked from the 10th, one always tracked,
// a sleep habit and the filter.
TEST_F(MonthModelTest, CreditsMasksAndPercent) {
  platform::Clock::setFixed(day(4, 15, 12));
  UserHabit late = habit(1, "Read");
  late.startedTrackingAt = day(4, 10, 18);
  UserHabit sleep = habit(2, "Sleep");
  sleep.verificationMethod.type = VerificationType::activity;
  sleep.configValue = QStringLiteral("22:30-07:00");
  std::vector<MonthSegment> segments = monthSegments({late, sleep, habit(3, "Walk"), habit(4, "Healthy tech")});
  ASSERT_EQ(segments.size(), 4u);
  // Order after the category sort: find each by habit.
  auto index = [&](int n) {
    for (size_t i = 0; i < segments.size(); ++i)
      if (segments[i].habit.id == uuid(n) && !segments[i].isFilter) return i;
    // An index no segment can have, so a habit that was not found stops at the ASSERT_LT below
    // before it is used as a subscript.
    return size_t(99);
  };
  const size_t read = index(1), sl = index(2), walk = index(3), filter = 3;
  for (size_t j : {read, sl, walk}) {
    ASSERT_LT(j, 3u);
    // Read keeps its start on the 10th and the others lose theirs, which makes them active on
    // every day.
    segments[j].habit.startedTrackingAt = j == read ? late.startedTrackingAt : std::nullopt;
  }
  segments[filter].habit.startedTrackingAt.reset();
  // Two entries here must have no effect: Read on the 5th, before its tracking starts, and Walk on
  // the 20th, which is still to come.
  VerifiedDays verified{{day(4, 12), {key(1), key(2), key(3)}}, {day(4, 5), {key(1), key(3)}}, {day(4, 20), {key(3)}}};
  std::map<Date, FilterDayCredit> filterCredits{{day(4, 12), {0.5, true}}, {day(4, 15), {1, false}}};
  std::map<Date, double> sleepCredits{{day(4, 12), 0.75}};
  const auto models = buildMonthModels({day(4, 1)}, segments, verified, filterCredits, sleepCredits);
  ASSERT_EQ(models.size(), 1u);
  const MonthModel &april = models[0];
  ASSERT_EQ(april.days.size(), 30u);
  const MonthDayModel &fifth = april.days[4];
  EXPECT_FALSE(fifth.activeMask[read]);
  EXPECT_EQ(fifth.credits[read], 0.0) << "not tracked yet, even with a record";
  EXPECT_EQ(fifth.credits[walk], 1.0);
  const MonthDayModel &twelfth = april.days[11];
  EXPECT_EQ(twelfth.credits[sl], 0.75) << "the sleep credit wins over a recording";
  EXPECT_EQ(twelfth.credits[read], 1.0);
  EXPECT_EQ(twelfth.credits[filter], 0.5);
  EXPECT_TRUE(twelfth.filterWasOff);
  EXPECT_TRUE(april.days[14].isToday);
  EXPECT_FALSE(april.days[14].isFuture);
  const MonthDayModel &twentieth = april.days[19];
  EXPECT_TRUE(twentieth.isFuture);
  EXPECT_EQ(twentieth.credits, std::vector<double>(4, 0.0));
  // Day means: the 5th (1 of 3 active), the 12th ((1 + 0.75 + 1 + 0.5) / 4),
  // the 15th (filter only, 1 of 4), every other day up to today 0.
  const double expected = (1.0 / 3 + 3.25 / 4 + 0.25) / 15;
  ASSERT_TRUE(april.percent);
  // The three day means add up to 0.3333 + 0.8125 + 0.25 = 1.3958, and over 15 days that is about
  // 0.0931. The percent is thus a fraction of 1, and days with nothing done pull it down.
  EXPECT_NEAR(*april.percent, expected, 1e-12);
  EXPECT_EQ(april.daysCounted, 15);

  // A month where no segment is active yet counts no day.
  segments[read].habit.startedTrackingAt = day(6, 1);
  const auto march = buildMonthModels({day(3, 1)}, {segments[read]}, verified, {}, {});
  // Unset rather than 0, so that a month with nothing to track can be told from one where nothing
  // was done.
  EXPECT_FALSE(march[0].percent);
  EXPECT_EQ(march[0].daysCounted, 0);
}

FilterStatusEvent event(const char *device, Date at, bool on) { return {device, "macos", at, on, {}, {}}; }

TEST_F(MonthModelTest, FilterCoverageWeighsPartialDevicesAndStopsAtNow) {
  platform::Clock::setFixed(day(4, 3, 6));
  const std::vector<FilterDeviceShareStatus> devices{{"a", "macos"}, {"b", "macos"}};
  // The event lies before the first day asked for: the state it leaves behind carries into the
  // following days.
  const std::vector<FilterStatusEvent> onlyA{event("a", day(3, 31), true)};
  // A start at 15:00 still yields an entry for the whole of April 1, keyed by its midnight.
  const auto one = filterDayCredits(onlyA, day(4, 1, 15), {devices[0]});
  ASSERT_EQ(one.size(), 3u);
  EXPECT_EQ(one.at(day(4, 1)), (FilterDayCredit{1, false}));
  EXPECT_EQ(one.at(day(4, 3)), (FilterDayCredit{1, false})) << "today counts up to now";

  const std::vector<FilterStatusEvent> aOnBOff{event("a", day(3, 31), true), event("b", day(3, 31), false)};
  const auto two = filterDayCredits(aOnBOff, day(4, 1), devices);
  EXPECT_EQ(two.at(day(4, 2)), (FilterDayCredit{0.5, true}));
  // Today: b turns on at 03:00, half the six hours so far are fully covered.
  const auto today = filterDayCredits({aOnBOff[0], aOnBOff[1], event("b", day(4, 3, 3), true)}, day(4, 3), devices);
  // From 00:00 to 03:00 one of two devices is on, from 03:00 to 06:00 both are: (3 * 0.5 + 3 * 1)
  // / 6 = 0.75. Dividing by 24 hours instead would give far less.
  EXPECT_DOUBLE_EQ(today.at(day(4, 3)).coverage, 0.75);
  EXPECT_TRUE(today.at(day(4, 3)).wasEverOff);
  // No events means no entries at all, not days with a coverage of 0.
  EXPECT_TRUE(filterDayCredits({}, day(4, 1), devices).empty());
}

}  // namespace
}  // namespace vantry
