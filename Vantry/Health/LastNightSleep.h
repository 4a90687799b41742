// The signed-in user's own last night (when they fell asleep and, if known,
// woke), read from the sleep pages and the user's cached day reports.
#pragma once

#include "Habits/DayReport.h"
#include "Habits/SleepGoalSummary.h"

#include "platform/core/Date.h"

#include <QString>

#include <optional>
#include <vector>

namespace vantry {

struct PublishedNight {
  QString day;
  platform::Date asleep;
  platform::Date woke;
};

// The sleep pages' night for now; else today's own cached published night.
std::optional<LastNight> lastNightSleep(const QString &bedTarget, const QString &wakeTarget);
// The report with both sleep edges and the greatest day.
std::optional<PublishedNight> latestPublishedNight(const std::vector<DayReport> &reports);

}  // namespace vantry
