// The filter history's formatters and the off-period row.
#include "Filter/FilterDurationText.h"
#include "Filter/Screens/FilterOffPeriodRow.h"

#include "platform/core/Calendar.h"
#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

using namespace vantry;
using platform::Date;

TEST(FilterHistoryFormatters, Durations) {
  // Seconds are rounded first (59.5 becomes 1 min), then larger units are cut: 119 s is still 1
  // min. At most two units appear and a zero second unit is dropped, so 86400 + 7199 s reads 1d
  // 1h. Negative input counts as zero.
  const std::pair<double, const char *> longForm[] = {
      {42.4, "42s"}, {-0.4, "0s"},      {59.4, "59s"},      {59.5, "1 min"},  {119, "1 min"},  {3599, "59 min"},
      {3600, "1h"},  {3660, "1h 1m"}, {86399, "23h 59m"}, {86400, "1d"},    {90000, "1d 1h"}, {86400 + 7199, "1d 1h"},
  };
  for (const auto &[s, text] : longForm) EXPECT_EQ(formatDuration(s), QLatin1String(text)) << s;
  // Here the units are rounded: 3570 s is 59.5 minutes, which becomes 60 and so 1h. Days start
  // only at 86400 s, hence 24h for 86399. Zero reads 0m, but anything above it and under 30 s
  // reads <1m; 2.25 days rounds up to 2.3d.
  const std::pair<double, const char *> shortForm[] = {
      {-5, "0m"},     {0, "0m"},     {0.1, "<1m"},    {29.9, "<1m"},  {30, "1m"},           {3569, "59m"},
      {3570, "1h"},   {5400, "1.5h"}, {35999, "10h"}, {86399, "24h"}, {86400, "1d"},       {2.25 * 86400, "2.3d"},
      {10 * 86400, "10d"},
  };
  for (const auto &[s, text] : shortForm) EXPECT_EQ(formatShortDuration(s), QLatin1String(text)) << s;
  EXPECT_EQ(formatOneDecimal(2.96, QStringLiteral("h")), QStringLiteral("3h"));
  EXPECT_EQ(formatOneDecimal(2.94, QStringLiteral("h")), QStringLiteral("2.9h"));
}

TEST(FilterHistoryFormatters, Percentages) {
  // The bare 0 and 100 are kept for the ends and values beyond them. 0.00001 would round to 0.00
  // and 0.99999 to 100.00, so they are held at 0.01 and 99.99.
  const std::pair<double, const char *> rows[] = {
      {-0.2, "0"}, {0, "0"}, {0.00001, "0.01"}, {0.123456, "12.35"}, {0.5, "50.00"}, {0.99999, "99.99"}, {1, "100"}, {1.7, "100"},
  };
  for (const auto &[f, text] : rows) EXPECT_EQ(percentText(f), QLatin1String(text)) << f;
}

TEST(FilterHistoryFormatters, DaysAndRanges) {
  // The test program writes dates in UTC.
  const Date now = *platform::Calendar::date(2025, 3, 5, 15, 0);
  // dayCaption() takes only the day to name and gets today from the clock, so the clock must stand
  // at the same moment.
  platform::Clock::setFixed(now);
  EXPECT_EQ(dayCaption(now), QStringLiteral("Today"));
  EXPECT_EQ(dayCaption(now.addingTimeInterval(-86400)), QStringLiteral("Yesterday"));
  const QString weekAgo = dayCaption(now.addingTimeInterval(-7 * 86400));
  EXPECT_TRUE(weekAgo.contains(QLatin1String("Feb")) && weekAgo.contains(QLatin1String("26"))) << weekAgo.toStdString();

  const Date a = *platform::Calendar::date(2025, 3, 3, 14, 5), b = *platform::Calendar::date(2025, 3, 3, 15, 10);
  const QString sameDay = formatTimeRange(a, b, false);
  EXPECT_TRUE(sameDay.contains(QStringLiteral(" \u2013 ")) && !sameDay.contains(QLatin1String("Mar"))) << sameDay.toStdString();
  const QString dated = formatTimeRange(a, b, true);
  EXPECT_TRUE(dated.startsWith(QLatin1String("Mar")) && dated.count(QLatin1String("Mar")) == 1) << dated.toStdString();
  // A minute either side of midnight: both ends carry their dates, whatever showsDate says.
  const Date c = *platform::Calendar::date(2025, 3, 3, 23, 59, 30), d = *platform::Calendar::date(2025, 3, 4, 0, 0, 30);
  const QString across = formatTimeRange(c, d, false);
  EXPECT_EQ(across, formatTimeRange(c, d, true));
  EXPECT_TRUE(across.contains(QLatin1String("3")) && across.contains(QLatin1String("4")) && across.count(QLatin1String("Mar")) == 2)
      << across.toStdString();
  // The second argument is the day to compare with: on the same day the time is enough, on another
  // the date and year are added.
  EXPECT_EQ(formatTimeOrDateTime(b, a), platform::Format::shortTime(b));
  EXPECT_TRUE(formatTimeOrDateTime(b, now).contains(QLatin1String("2025")));
  platform::Clock::useSystem();
}

TEST(FilterOffPeriodRowTest, LabelsAndLooks) {
  const Date start = *platform::Calendar::date(2025, 3, 3, 14, 5);
  FilterOffPeriodRow row;
  row.period = {start, start.addingTimeInterval(42), false};
  EXPECT_TRUE(row.label().startsWith(QLatin1String("Off ")));
  // The period still has its end 42 s later, but an ongoing row must not show it, so the label has
  // no dash.
  row.ongoing = true;
  EXPECT_TRUE(row.label().startsWith(QLatin1String("Off since ")));
  EXPECT_FALSE(row.label().contains(QStringLiteral("\u2013")));

  FilterOffPeriodRow finished;
  // 3900 s is 1 hour 5 minutes, so this row runs from 14:05 to 15:10.
  finished.period = {start, start.addingTimeInterval(3900), false};
  finished.showsDate = true;
  ui::testing::Harness h(finished, {360, 32});
  EXPECT_TRUE(matchesReference(h, "off-period-row"));
  FilterOffPeriodRow running;
  running.period = {start, start.addingTimeInterval(10 * 86400 + 7200), false};
  running.ongoing = true;
  ui::testing::Harness h2(running, {360, 32});
  EXPECT_TRUE(matchesReference(h2, "off-period-row-ongoing"));
}
