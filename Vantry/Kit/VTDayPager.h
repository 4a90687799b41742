// A horizontal pager over calendar days, one page per day, snapping to whole
// pages. It lands on today (or the given landing day) once, shortly after it
// first shows, and offers a
// "Back to today" button whenever the day in view is another day.
//
// Pages are identified by their date value, so `days` must hold start-of-day
// dates of the current calendar for today's page to be found.
#pragma once

#include "platform/core/Date.h"
#include "platform/ui/Context.h"
#include "platform/ui/State.h"
#include "platform/ui/View.h"

#include <functional>
#include <optional>
#include <vector>

namespace vantry {

struct VTDayPager : ui::Component<VTDayPager> {
  VTDayPager(std::vector<platform::Date> days, ui::Binding<std::optional<platform::Date>> shownDay,
             std::function<void(platform::Date)> onDayAppear, std::function<ui::View(platform::Date)> page,
             std::optional<platform::Date> landingDay = std::nullopt)
      : days(std::move(days)), shownDay(std::move(shownDay)), onDayAppear(std::move(onDayAppear)),
        page(std::move(page)), landingDay(landingDay) {}

  std::vector<platform::Date> days;
  ui::Binding<std::optional<platform::Date>> shownDay;
  std::function<void(platform::Date)> onDayAppear;
  std::function<ui::View(platform::Date)> page;
  std::optional<platform::Date> landingDay;  // a day start; today when none

  static constexpr double landingDelaySeconds = 0.12;

  static platform::Date today();
  // Set and on another day than today.
  static bool isOffToday(const std::optional<platform::Date> &shownDay);

  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
