// The signed-in user's own last night (when they fell asleep and, if known,
// woke) and today's published water, read from the sleep pages and the
// user's cached day reports.
#pragma once

#include "Social/DayReport.h"

#include "platform/core/Date.h"

#include <QString>

#include <optional>
#include <vector>

namespace vantry {

struct LastNight {
  platform::Date asleep;
  std::optional<platform::Date> woke;
};

struct PublishedNight {
  QString day;
  platform::Date asleep;
  platform::Date woke;
};

// The sleep pages' night for now; else today's own cached published night.
std::optional<LastNight> lastNightSleep(const QString &bedTarget, const QString &wakeTarget);
// The water of the report whose day is the date's day key.
std::optional<qint64> dayReportWaterMilliliters(const std::vector<DayReport> &reports, platform::Date date);
// The report with both sleep edges and the greatest day.
std::optional<PublishedNight> latestPublishedNight(const std::vector<DayReport> &reports);

}  // namespace vantry
