// The month calendar of habit completion: a scroll of month grids whose day
// marks have one wedge per ring habit, a top bar with the month in view and
// the weekdays, and a bottom bar with that month's percent and the legend.
// It loads its own evidence each time it is shown; no tab reaches it yet.
#pragma once

#include "platform/core/Date.h"
#include "platform/ui/Context.h"
#include "platform/ui/View.h"

#include <QString>

#include <vector>

namespace vantry {

struct MonthHabitsView : ui::Component<MonthHabitsView> {
  std::vector<platform::Date> months;  // one section each, in order; the first starts all loading
  platform::Date currentMonth;         // title and percent until a month is scrolled to
  platform::Date openingMonth;         // brought to the top when the screen first shows
  std::vector<QString> weekdaySymbols = localeWeekdaySymbols();

  // The locale's very short weekday names from its first weekday on, the
  // order of the grids' leading blanks.
  static std::vector<QString> localeWeekdaySymbols();

  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
