// Locale-driven date text in two locales whose field order, clock and words differ.
#include "platform/core/Calendar.h"
#include "platform/core/DateFormat.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

namespace DF = platform::DateFormat;
using platform::Date;

namespace {

const QLocale english(QLocale::English, QLocale::UnitedStates);
const QLocale german(QLocale::German, QLocale::Germany);
const QString nnbsp(QChar(0x202F));  // CLDR's narrow no-break space before "PM"
// The English intervals below have this space on both sides of the dash. The German ones have
// none.
const QString thin(QChar(0x2009));

// Tuesday 5 March 2024, 14:07:09 local time.
Date sample() { return *platform::Calendar::date(2024, 3, 5, 14, 7, 9); }

// One formatting call with its expected text in both locales. The call is stored as a function of
// the locale, so each row runs twice on the same instants.
struct Row {
  const char *name;
  std::function<QString(const QLocale &)> make;
  QString inEnglish;
  QString inGerman;
};

TEST(DateFormat, TablesInTwoLocales) {
  const Date d = sample();
  // Five hours before the sample but on the same day. It must read as "Today", so the comparison
  // goes by calendar day and not by elapsed time.
  const Date nine = *platform::Calendar::date(2024, 3, 5, 9, 0);
  // Some rows pin down edge cases. An interval given backwards is put in order, so 9:30 to 9:00
  // prints like 9:00 to 9:30. Relative times drop the remainder: 330 seconds is 5.5 minutes and
  // reads "in 5 minutes", and three days and a minute reads "3 days ago". Only the neighbouring
  // days have words; two days back falls to the plain date. Parts shared by both ends are written
  // once, as in "Mar 5 – 6".
  const std::vector<Row> rows = {
      {"best pattern keeps the locale's day-month order", [](auto &l) { return DF::bestPattern("MMMMd", l); },
       "MMMM d", "d. MMMM"},
      {"weekday", [&](auto &l) { return DF::fromTemplate(d, "EEEE", l); }, "Tuesday", "Dienstag"},
      {"month and day", [&](auto &l) { return DF::fromTemplate(d, "MMMMd", l); }, "March 5", "5. M\u00e4rz"},
      {"hour and minute on the locale's clock", [&](auto &l) { return DF::fromTemplate(d, "jmm", l); },
       "2:07" + nnbsp + "PM", "14:07"},
      {"short date, medium time", [&](auto &l) { return DF::styled(d, DF::Style::shortStyle, DF::Style::medium, l); },
       "3/5/24, 2:07:09" + nnbsp + "PM", "05.03.24, 14:07:09"},
      {"medium time alone", [&](auto &l) { return DF::styled(d, DF::Style::none, DF::Style::medium, l); },
       "2:07:09" + nnbsp + "PM", "14:07:09"},
      {"interval of times", [&](auto &l) { return DF::interval(nine, nine.addingTimeInterval(1800), "jmm", l); },
       "9:00" + thin + "\u2013" + thin + "9:30" + nnbsp + "AM", "09:00\u201309:30 Uhr"},
      {"interval given backwards", [&](auto &l) { return DF::interval(nine.addingTimeInterval(1800), nine, "jmm", l); },
       "9:00" + thin + "\u2013" + thin + "9:30" + nnbsp + "AM", "09:00\u201309:30 Uhr"},
      {"interval across days", [&](auto &l) { return DF::interval(d, d.addingTimeInterval(86400), "MMMd", l); },
       "Mar 5" + thin + "\u2013" + thin + "6", "5.\u20136. M\u00e4rz"},
      {"yesterday", [&](auto &l) { return DF::relativeDay(d.addingTimeInterval(-86400), d, DF::Style::medium, l); },
       "Yesterday", "Gestern"},
      {"today, early in the day", [&](auto &l) { return DF::relativeDay(nine, d, DF::Style::medium, l); }, "Today",
       "Heute"},
      {"tomorrow", [&](auto &l) { return DF::relativeDay(d.addingTimeInterval(86400), d, DF::Style::medium, l); },
       "Tomorrow", "Morgen"},
      {"two days back is a date", [&](auto &l) { return DF::relativeDay(d.addingTimeInterval(-2 * 86400), d, DF::Style::medium, l); },
       "Mar 3, 2024", "03.03.2024"},
      {"five minutes ahead", [&](auto &l) { return DF::relative(d.addingTimeInterval(330), d, l); }, "in 5 minutes",
       "in 5 Minuten"},
      {"three days back", [&](auto &l) { return DF::relative(d.addingTimeInterval(-3 * 86400 - 60), d, l); },
       "3 days ago", "vor 3 Tagen"},
      {"one unit, plural", [](auto &l) { return DF::duration(5, DF::Unit::minute, l); }, "5 minutes", "5 Minuten"},
      {"one unit, singular", [](auto &l) { return DF::duration(1, DF::Unit::hour, l); }, "1 hour", "1 Stunde"},
      {"one unit, fraction", [](auto &l) { return DF::duration(1.5, DF::Unit::day, l); }, "1.5 days", "1,5 Tage"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.make(english), row.inEnglish);
    EXPECT_EQ(row.make(german), row.inGerman);
  }
}

// The process's zone is followed when it changes, as Qt's local time is.
TEST(DateFormat, FollowsTheLocalZone) {
  const Date noonUtc = Date::fromUnixSeconds(1709640000);  // 2024-03-05T12:00:00Z
  // This first check needs the process to start at UTC, since noon UTC must print as 12:00.
  EXPECT_EQ(DF::fromTemplate(noonUtc, "Hm", german), "12:00");
  setenv("TZ", "Asia/Tokyo", 1);
  // Setting TZ alone is not enough; tzset() makes the C library read it again. Tokyo is nine hours
  // ahead, so 12:00 becomes 21:00. A formatter that cached its zone at first use would still print
  // 12:00.
  tzset();
  EXPECT_EQ(DF::fromTemplate(noonUtc, "Hm", german), "21:00");
  EXPECT_EQ(DF::interval(noonUtc, noonUtc.addingTimeInterval(3600), "Hm", german), "21:00\u201322:00 Uhr");
  // The zone belongs to the whole process, so it is set to UTC for the tests that follow.
  setenv("TZ", "UTC", 1);
  tzset();
}

TEST(DateFormat, DefaultsToQtsDefaultLocale) {
  // A default-constructed QLocale copies the current default, so it has to be taken before
  // setDefault() changes it.
  const QLocale before;
  QLocale::setDefault(german);
  // No locale is passed, so the German word can only come from the default.
  EXPECT_EQ(DF::fromTemplate(sample(), "EEEE"), "Dienstag");
  // The default is shared by the process and must be put back for later tests.
  QLocale::setDefault(before);
}

}  // namespace
