// A month of verification records as a grid of days with green or red marks,
// and below it the selected day's sessions and timeline.
#pragma once

#include "platform/core/Date.h"
#include "platform/ui/View.h"

#include <optional>
#include <vector>

namespace vantry {

struct VerificationCalendarView : ui::Component<VerificationCalendarView> {
  // Leading blanks (none) for the weekdays before the 1st, then every day of the month.
  static std::vector<std::optional<platform::Date>> daysInMonth(platform::Date month);
  // The month moved by `months`; unchanged when it cannot be formed.
  static platform::Date changeMonth(platform::Date month, int months);

  ui::View body(ui::Context &ctx) const;
};

struct CalendarDayCell : ui::Component<CalendarDayCell> {
  platform::Date date;
  bool isSelected = false;
  bool hasRecords = false;
  qint64 verifiedCount = 0;
  qint64 totalCount = 0;
  std::function<void()> action;

  ui::View body() const;
};

}  // namespace vantry
