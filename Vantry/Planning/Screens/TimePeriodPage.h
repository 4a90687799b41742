// One page of the Time tab: a day, week or month of the ring habits, as the
// share of goals landed, perfect and missed days, the period's rings and one
// tally per habit. It keeps no state and counts again each time it is drawn.
#pragma once

#include "Art/HabitWedgeFill.h"
#include "Planning/MonthModel.h"
#include "Planning/TimeDayTables.h"
#include "Planning/TimeScope.h"

#include "platform/core/Date.h"
#include "platform/ui/Color.h"
#include "platform/ui/View.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vantry {

// The Time tab's colours by scheme (dark first): ink, muted, faint, good.
enum class TimeInk { ink, muted, faint, good };
ui::Color timeColor(TimeInk role, bool darkScheme);
// The share as a whole percent ("75%"), halves away from zero; "—" without one.
QString percentText(std::optional<double> share);

struct TimePeriodPage : ui::Component<TimePeriodPage> {
  struct HabitTally {
    int id = 0;  // the segment's index
    MonthSegment segment;
    int landed = 0;
    int eligible = 0;
    double dayCredit = 0;  // on the last counted day the habit was tracked
  };
  struct Stats {
    std::optional<double> percent;  // mean over counted days of each day's mean credit
    int counted = 0;
    int fullDays = 0;
    int missedDays = 0;
    std::vector<HabitTally> tallies;
  };
  using PeriodDay = std::pair<platform::Date, const TimeDayTable *>;

  TimeScope scope = TimeScope::month;
  DateInterval interval;
  std::shared_ptr<const std::vector<MonthSegment>> segments;
  std::shared_ptr<const TimeDayTables> days;
  bool darkScheme = false;
  double width = 0;

  std::vector<PeriodDay> periodDays() const;
  static Stats computeStats(const std::vector<PeriodDay> &days, const std::vector<MonthSegment> &segments);
  static std::vector<std::pair<ui::Color, HabitWedgeFill>> wedges(const TimeDayTable *table,
                                                                  const std::vector<MonthSegment> &segments);
  // "Mar 2 – 8", "Mar 30 – Apr 5" for a week; "March 2026" for a month.
  static QString title(TimeScope scope, const DateInterval &interval);
  // The locale's one-letter weekday names from its first weekday on.
  static QStringList weekdaySymbols();
  static QString tallySummary(int fullDays, int missedDays);
  // "On time", "16m too early", "1h 15m too late", with whether it reads as good.
  static std::pair<QString, bool> sleepTimingLine(int deltaMinutes);
  // Empty cells before the month's first day in a grid starting on the first weekday.
  static int leadingBlanks(platform::Date monthStart);
  // Week and month cells: max(10, floor((width − 68) / 7)).
  static double cellSize(double width);

  ui::View body() const;
};

}  // namespace vantry
