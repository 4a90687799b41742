/*
 * Checks the date code against known instants: ISO 8601 text, calendar arithmetic in named time
 * zones, locale-dependent number and weekday text, and relative times. Expected values are mostly
 * Unix seconds worked out beforehand, so a wrong offset shows up as a wrong number and not just as
 * different text. The tests lean on process-wide state: the zone, which ZoneScope switches for the
 * length of a block, the default QLocale and the platform clock. Tests that change the locale or
 * the clock put it back at their end, since later tests in the same process would otherwise
 * inherit it.
 */
#include "platform/core/Calendar.h"
#include "platform/core/Date.h"
#include "platform/core/DateFormat.h"
#include "platform/core/RelativeTime.h"

#include "support/ZoneScope.h"

#include <QDateTime>
#include <QLocale>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <latch>
#include <optional>
#include <thread>
#include <vector>

using platform::Date;
namespace Iso = platform::Iso8601;
namespace Cal = platform::Calendar;

TEST(Iso8601, FormatsUtcWithAndWithoutFraction) {
  // A quarter second has an exact binary form, so the expected .250 owes nothing to rounding. The
  // short form drops the fraction.
  const Date d = Date::fromUnixSeconds(1709280000.25);  // 2024-03-01T08:00:00.250Z
  EXPECT_EQ(Iso::format(d), "2024-03-01T08:00:00Z");
  EXPECT_EQ(Iso::format(d, true), "2024-03-01T08:00:00.250Z");
  EXPECT_EQ(Date::fromReferenceSeconds(0).timeIntervalSince1970(), 978307200.0);
  EXPECT_EQ(Iso::format(Date::fromReferenceSeconds(0)), "2001-01-01T00:00:00Z");
}

// The digits are computed, not laid out by QDateTime: both agree from year 1
// to 9999, before 1970 and on leap days included.
TEST(Iso8601, FormatAgreesWithQDateTimeAcrossTheYears) {
  const qint64 first = -62135596800000LL, last = 253402300799999LL;  // 0001-01-01 .. 9999-12-31
  std::vector<qint64> samples{first, last, -1, 0, 951782400000LL /* 2000-02-29 */, -2203891200000LL /* 1900-03-01 */};
  // The step is not a whole number of days, so the time of day shifts from sample to sample as
  // well as the date. The added 123 ms gives the fraction digits something to show, and the last
  // sample still lies inside year 9999.
  for (qint64 ms = first, step = 7777777777777LL; ms < last; ms += step) samples.push_back(ms + 123);
  for (const qint64 ms : samples) {
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    const Date d = Date::fromUnixSeconds(double(ms) / 1000.0);
    // The milliseconds have to survive the trip through a double first; if they did not, the text
    // comparisons below would fail for a reason that has nothing to do with formatting.
    ASSERT_EQ(d.toMSecsSinceEpoch(), ms);
    EXPECT_EQ(Iso::format(d, true), utc.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"))) << ms;
    // Dropping the fraction must round down before 1970 too: the sample -1 ms is
    // 1969-12-31T23:59:59.999Z and reads 23:59:59 here, not 00:00:00 of the next day.
    EXPECT_EQ(Iso::format(d), utc.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"))) << ms;
  }
}

TEST(Iso8601, StrictParserAcceptsExactlyTheInternetForms) {
  struct Row {
    const char *name;
    const char *text;
    bool fractional;
    // Empty means that the parser must refuse the text.
    std::optional<double> unix;
  };
  // The flag has to match the text both ways: a fraction is refused without it, and a missing
  // fraction is refused with it. Offsets are subtracted to reach UTC, so 09:30 at +01:30 and 03:00
  // at -05:00 are both 08:00Z, or 1709280000.
  const std::vector<Row> rows = {
      {"plain Z", "2024-03-01T08:00:00Z", false, 1709280000.0},
      {"offset", "2024-03-01T09:30:00+01:30", false, 1709280000.0},
      {"negative offset", "2024-03-01T03:00:00-05:00", false, 1709280000.0},
      {"fraction", "2024-03-01T08:00:00.5Z", true, 1709280000.5},
      {"microseconds", "2024-03-01T08:00:00.123456+00:00", true, 1709280000.123456},
      {"fraction refused when not asked", "2024-03-01T08:00:00.5Z", false, std::nullopt},
      {"no fraction refused when asked", "2024-03-01T08:00:00Z", true, std::nullopt},
      {"missing zone", "2024-03-01T08:00:00", false, std::nullopt},
      {"space separator", "2024-03-01 08:00:00Z", false, std::nullopt},
      {"day only", "2024-03-01", false, std::nullopt},
      {"bad month", "2024-13-01T08:00:00Z", false, std::nullopt},
      {"bad day", "2023-02-29T08:00:00Z", false, std::nullopt},
      {"leap day", "2024-02-29T00:00:00Z", false, 1709164800.0},
      {"hour 24", "2024-03-01T24:00:00Z", false, std::nullopt},
      {"empty", "", false, std::nullopt},
      {"trailing text", "2024-03-01T08:00:00Zx", false, std::nullopt},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const auto parsed = Iso::parse(QString::fromLatin1(row.text), row.fractional);
    // Stops the test on a mismatch, so the next line never dereferences an empty result.
    ASSERT_EQ(parsed.has_value(), row.unix.has_value());
    if (row.unix) EXPECT_NEAR(parsed->timeIntervalSince1970(), *row.unix, 1e-6);
  }
  // parseEither takes both forms without being told which one to expect.
  EXPECT_TRUE(Iso::parseEither(QStringLiteral("2024-03-01T08:00:00.5Z")));
  EXPECT_TRUE(Iso::parseEither(QStringLiteral("2024-03-01T08:00:00Z")));
}

TEST(Iso8601, RoundTripsFormattedText) {
  // Seconds from 2001-01-01 UTC: the last millisecond of that day is among them, and the negative
  // value falls in the year before. The text carries three decimals, hence the tolerance of a
  // millisecond.
  for (double s : {0.0, 1.5, 86399.999, 7.0e8, -3.0e7}) {
    const Date d = Date::fromReferenceSeconds(s);
    EXPECT_NEAR(Iso::parse(Iso::format(d, true), true)->timeIntervalSinceReferenceDate(), s, 1e-3);
  }
}

TEST(Clock, FixedClockAdvancesWithoutSleeping) {
  platform::Clock::setFixed(Date::fromReferenceSeconds(1000));
  EXPECT_EQ(Date::now(), Date::fromReferenceSeconds(1000));
  platform::Clock::advance(60);
  EXPECT_EQ(Date::now(), Date::fromReferenceSeconds(1060));
  platform::Clock::useSystem();
  EXPECT_GT(Date::now().timeIntervalSince1970(), 1.7e9);
}

// The calendar follows TZ; every case runs under several zones, one of them
// crossing a daylight-saving change.
class CalendarInZone : public ::testing::TestWithParam<const char *> {
 protected:
  void SetUp() override { zone.emplace(GetParam()); }
  // The zone the test main set comes back, not the machine's.
  void TearDown() override { zone.reset(); }
  // Optional so that the zone can be entered in SetUp and left in TearDown, around the test body.
  std::optional<testing_support::ZoneScope> zone;
};

TEST_P(CalendarInZone, DayKeysAndStartsAgree) {
  const Date noon = *Cal::date(2024, 3, 10, 12, 0, 0);
  EXPECT_EQ(Cal::dayKey(noon), "2024-03-10");
  // In New York this day loses the hour from 02:00 to 03:00, so midnight lies eleven hours before
  // noon. Subtracting twelve would land at 23:00 on the 9th.
  const Date start = Cal::startOfDay(noon);
  const auto c = Cal::components(start);
  EXPECT_EQ(c.hour, 0);
  EXPECT_EQ(c.minute, 0);
  EXPECT_EQ(c.day, 10);
  EXPECT_EQ(*Cal::dateFromDayKey(QStringLiteral("2024-03-10")), start);
  // One second earlier is already the previous day, which shows that start is the day's very first
  // instant.
  EXPECT_EQ(Cal::dayKey(start.addingTimeInterval(-1)), "2024-03-09");
  EXPECT_EQ(c.weekday, 1);  // a Sunday
}

TEST_P(CalendarInZone, AddingDaysKeepsWallClockAcrossDaylightSaving) {
  // 2024-03-10 is the US change, 2024-03-31 the European one.
  for (int day : {9, 30}) {
    const Date before = *Cal::date(2024, 3, day, 9, 15, 0);
    // From the 9th to the 10th in New York only 23 hours pass. Adding 86400 seconds would give
    // 10:15, and dividing the elapsed seconds by 86400 would count zero days, where daysBetween
    // must say 1.
    const Date after = Cal::addingDays(before, 1);
    const auto c = Cal::components(after);
    EXPECT_EQ(c.day, day + 1);
    EXPECT_EQ(c.hour, 9);
    EXPECT_EQ(c.minute, 15);
    EXPECT_EQ(Cal::daysBetween(before, after), 1);
    const Date next = Cal::nextStartOfDay(before);
    EXPECT_EQ(Cal::dayKey(next), QStringLiteral("2024-03-%1").arg(day + 1));
    EXPECT_EQ(Cal::components(next).hour, 0);
  }
}

TEST_P(CalendarInZone, DayKeyParserIsStrict) {
  for (const char *bad : {"2024-3-10", "2024-02-30", "20240310", "2024-03-10T00:00:00Z", ""})
    EXPECT_FALSE(Cal::dateFromDayKey(QString::fromLatin1(bad))) << bad;
}

INSTANTIATE_TEST_SUITE_P(Zones, CalendarInZone,
                         ::testing::Values("UTC", "America/New_York", "Europe/Berlin", "Asia/Kolkata",
                                           "Pacific/Auckland"),
                         [](const auto &info) {
                           // Test names may hold only letters, digits and underscores, so
                           // America/New_York becomes America_New_York.
                           std::string n = info.param;
                           for (char &ch : n)
                             if (ch == '/') ch = '_';
                           return n;
                         });

// The zone is kept between calls, per thread: a switch of TZ after it was
// taken must still be seen, also by a thread that took it before.
TEST(CalendarZone, ASwitchAfterTheZoneWasTakenIsSeenOnEveryThread) {
  const Date lateEvening = Date::fromUnixSeconds(1717281000);  // 2024-06-01T22:30:00Z
  testing_support::ZoneScope berlin("Europe/Berlin");
  // The latches fix the order: the other thread converts once under Berlin, the zone changes while
  // it is blocked, then it converts again.
  std::latch taken(1), switched(1);
  QString before, after;
  std::thread other([&] {
    before = Cal::dayKey(lateEvening);
    taken.count_down();
    switched.wait();
    after = Cal::dayKey(lateEvening);
  });
  taken.wait();
  EXPECT_EQ(Cal::dayKey(lateEvening), "2024-06-02");
  {
    testing_support::ZoneScope newYork("America/New_York");
    switched.count_down();
    // Joined inside the block, so that the second conversion is finished before newYork ends and
    // Berlin returns. The join also makes before and after readable from this thread.
    other.join();
    EXPECT_EQ(Cal::dayKey(lateEvening), "2024-06-01");
    EXPECT_EQ(Cal::components(lateEvening).hour, 18);
  }
  EXPECT_EQ(before, "2024-06-02");
  EXPECT_EQ(after, "2024-06-01");
  // Leaving the inner scope is a switch as well, and this thread must notice it: 22:30Z is 00:30
  // on the 2nd in Berlin.
  EXPECT_EQ(Cal::dayKey(lateEvening), "2024-06-02");
}

// A repeated hour resolves to its first occurrence whatever was converted
// before (mktime answered from the offset of its previous call), and a day
// whose midnight repeats starts at the first one.
TEST(CalendarZone, RepeatedAndSkippedHoursResolveTheSameWay) {
  {
    testing_support::ZoneScope newYork("America/New_York");
    // July leaves a summer offset behind and December a winter one. 01:30 comes twice on this
    // night, at 05:30Z and 06:30Z, and the earlier must win after either.
    for (int warmMonth : {7, 12}) {
      SCOPED_TRACE(warmMonth);
      ASSERT_TRUE(Cal::date(2024, warmMonth, 1, 12));
      EXPECT_EQ(Cal::date(2024, 11, 3, 1, 30)->timeIntervalSince1970(), 1730611800);  // 01:30 EDT
    }
    EXPECT_EQ(Cal::date(2024, 3, 10, 2, 30)->timeIntervalSince1970(), 1710055800);  // the gap moves on to 03:30 EDT
  }
  testing_support::ZoneScope havana("America/Havana");
  const double firstMidnight = 1730606400;  // 2024-11-03T00:00 CDT
  const Date halfPast = Date::fromUnixSeconds(firstMidnight + 1800);
  for (int warmMonth : {7, 12}) {
    SCOPED_TRACE(warmMonth);
    ASSERT_TRUE(Cal::date(2024, warmMonth, 1, 12));
    EXPECT_EQ(Cal::dateFromDayKey(QStringLiteral("2024-11-03"))->timeIntervalSince1970(), firstMidnight);
    EXPECT_EQ(Cal::startOfDay(halfPast).timeIntervalSince1970(), firstMidnight);
    // Two hours before 00:30 is 22:30 on the 2nd, so the next day start is the first of the two
    // midnights.
    EXPECT_EQ(Cal::nextStartOfDay(halfPast.addingTimeInterval(-7200)).timeIntervalSince1970(), firstMidnight);
  }
  // Midnight falls in the gap: the day starts at 01:00 CDT.
  EXPECT_EQ(Cal::dateFromDayKey(QStringLiteral("2024-03-10"))->timeIntervalSince1970(), 1710046800);
}

// Month starts and lengths follow the wall calendar across a DST change; the
// first weekday follows the locale, Sunday numbered 1.
TEST(CalendarZone, MonthsAndFirstWeekday) {
  testing_support::ZoneScope newYork("America/New_York");
  // In UTC this is already 03:30 on April 1st, so taking the month from UTC would give April.
  const Date lateMarch = *Cal::date(2024, 3, 31, 23, 30);
  const Date march = Cal::startOfMonth(lateMarch);
  EXPECT_EQ(march.timeIntervalSince1970(), 1709269200);  // 2024-03-01T00:00 EST
  // March loses an hour to the clock change: 2678400 - 3600 = 2674800 seconds.
  EXPECT_EQ(Cal::startOfMonth(*Cal::date(2024, 4, 1)).timeIntervalSince(march), 31 * 86400.0 - 3600);
  EXPECT_EQ(Cal::daysInMonth(lateMarch), 31);
  EXPECT_EQ(Cal::daysInMonth(*Cal::date(2024, 2, 10)), 29);
  EXPECT_EQ(Cal::daysInMonth(*Cal::date(2023, 2, 28, 23, 59)), 28);
  EXPECT_EQ(Cal::components(march).weekday, 6);  // a Friday
  const struct {
    QLocale locale;
    int first;
  } locales[] = {{QLocale(QLocale::English, QLocale::UnitedStates), 1},
                 {QLocale(QLocale::German, QLocale::Germany), 2},
                 {QLocale(QLocale::Arabic, QLocale::Egypt), 7}};
  for (const auto &l : locales) {
    // firstWeekday reads the default locale. Qt numbers Monday 1 to Sunday 7, so Egypt's Saturday
    // is 6 there and 7 here.
    QLocale::setDefault(l.locale);
    EXPECT_EQ(Cal::firstWeekday(), l.first) << l.locale.name().toStdString();
  }
  QLocale::setDefault(QLocale::c());
}

TEST(Format, NumbersThroughLocale) {
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  EXPECT_EQ(platform::Format::number(2.50, 2), "2.5");
  EXPECT_EQ(platform::Format::number(2.0, 2), "2");
  // The third argument is the least number of decimals to keep; without it trailing zeros go.
  EXPECT_EQ(platform::Format::number(2.0, 2, 1), "2.0");
  EXPECT_EQ(platform::Format::integer(12000), "12,000");
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(platform::Format::number(1.25, 2), "1,25");
  QLocale::setDefault(QLocale::c());
}

TEST(RelativeTime, TwoLargestUnitsWithoutSkippingOne) {
  struct Row {
    const char *name;
    double seconds;
    const char *text;
  };
  // The second unit must be the one right below the first. 11529 seconds give 3 hr, 12 min and
  // lose the 9 seconds; 3605 have zero minutes, so the 5 seconds are not moved up.
  const std::vector<Row> rows{
      {"now", 0, "0 sec"},
      {"seconds", 5, "5 sec"},
      {"a minute and seconds", 65, "1 min, 5 sec"},
      {"whole minutes", 120, "2 min"},
      {"hours drop seconds", 3 * 3600 + 12 * 60 + 9, "3 hr, 12 min"},
      {"an hour and seconds only shows the hour", 3600 + 5, "1 hr"},
      {"days", 2 * 86400 + 3600, "2 days, 1 hr"},
      {"a day", 86400, "1 day"},
      {"the future reads as time until", -90, "1 min, 30 sec"},
  };
  const Date now = Date::fromReferenceSeconds(800000000);
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Row seconds count back from now, so -90 puts the date 90 seconds ahead; the text carries no
    // sign.
    EXPECT_EQ(platform::relativeTimeText(now.addingTimeInterval(-row.seconds), now), QString::fromUtf8(row.text));
  }
}

// Weeks begin on the locale's first weekday and keep their wall-clock days
// through a clock change; a month later keeps the day, clamped to the month.
TEST(CalendarZone, WeeksAndMonthsAcrossClockChanges) {
  const struct {
    const char *zone;
    int changeDay;  // the Sunday of the spring change in March 2026
  } zones[] = {{"Europe/Berlin", 29}, {"America/New_York", 8}};
  for (const auto &z : zones) {
    SCOPED_TRACE(z.zone);
    testing_support::ZoneScope zone(z.zone);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const Date afterChange = *Cal::date(2026, 3, z.changeDay + 2, 18, 45);
    const Date sunday = Cal::startOfWeek(afterChange);
    // The week starts at midnight, before the clocks change that same Sunday, so its offset
    // differs from that of afterChange.
    EXPECT_EQ(sunday, *Cal::date(2026, 3, z.changeDay));
    EXPECT_EQ(Cal::startOfWeek(sunday), sunday);
    EXPECT_EQ(Cal::startOfWeek(sunday.addingTimeInterval(-1)), *Cal::date(2026, 3, z.changeDay - 7));
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(Cal::startOfWeek(afterChange), *Cal::date(2026, 3, z.changeDay + 1));
    // For Berlin, Sunday the 29th belongs to the week begun on Monday the 23rd.
    EXPECT_EQ(Cal::startOfWeek(sunday), *Cal::date(2026, 3, z.changeDay - 6)) << "Sunday ends a Monday week";
    QLocale::setDefault(QLocale::c());

    const Date marchFirst = *Cal::date(2026, 3, 1);
    EXPECT_EQ(Cal::addingMonths(marchFirst, 1), *Cal::date(2026, 4, 1));
    EXPECT_EQ(Cal::addingMonths(marchFirst, -12), *Cal::date(2025, 3, 1));
    // February 2026 has no 31st, so the day is clamped to the 28th and the time of day stays.
    EXPECT_EQ(Cal::addingMonths(*Cal::date(2026, 1, 31, 9, 30), 1), *Cal::date(2026, 2, 28, 9, 30));
    EXPECT_EQ(Cal::addingMonths(marchFirst, 1).timeIntervalSince(marchFirst), 31 * 86400.0 - 3600);
  }
}

TEST(CalendarZone, UtcOffsetFollowsTheKeptZone) {
  const struct {
    const char *zone;
    // The names follow the northern seasons: Auckland has its larger offset, 13 hours, in January.
    double winter, summer;  // at 2026-01-15 and 2026-07-15, noon UTC
  } zones[] = {{"UTC", 0, 0}, {"Europe/Berlin", 3600, 7200}, {"America/New_York", -18000, -14400},
               {"Asia/Kolkata", 19800, 19800}, {"Pacific/Auckland", 46800, 43200}};
  for (const auto &z : zones) {
    SCOPED_TRACE(z.zone);
    testing_support::ZoneScope zone(z.zone);
    EXPECT_EQ(Cal::utcOffsetSeconds(Date::fromUnixSeconds(1768478400)), z.winter);
    EXPECT_EQ(Cal::utcOffsetSeconds(Date::fromUnixSeconds(1784116800)), z.summer);
  }
  testing_support::ZoneScope berlin("Europe/Berlin");
  const double change = 1774746000;  // 2026-03-29T01:00:00Z, when Berlin moves to summer time
  EXPECT_EQ(Cal::utcOffsetSeconds(Date::fromUnixSeconds(change - 1)), 3600);
  // The new offset holds from the very second of the change.
  EXPECT_EQ(Cal::utcOffsetSeconds(Date::fromUnixSeconds(change)), 7200);
}

TEST(CalendarZone, WeekdayLettersStartOnSunday) {
  // The list starts on Sunday even for Germany, whose week starts on Monday. firstWeekday() - 1 is
  // therefore the index of the locale's first day: 2 - 1 = 1, the M.
  EXPECT_EQ(platform::DateFormat::veryShortWeekdaySymbols(QLocale(QLocale::English, QLocale::UnitedStates)),
            (QStringList{"S", "M", "T", "W", "T", "F", "S"}));
  EXPECT_EQ(platform::DateFormat::veryShortWeekdaySymbols(QLocale(QLocale::German, QLocale::Germany)).join(QString()),
            "SMDMDFS");
}
