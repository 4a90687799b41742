#include "DayReportBuilder.h"

#include "Habits/HabitCompletionDay.h"
#include "Verification/DayRecordings.h"

#include <algorithm>

namespace vantry {

std::vector<DayReport> buildDayReports(const QString &userId, const std::vector<VerificationJob> &jobs,
                                       const std::map<QString, QString> &habitNames, const DayNights &nights,
                                       const DayNaps &naps, const DayWater &water) {
  std::map<QString, DayReport> reports;
  const auto reportFor = [&](const QString &day) -> DayReport & {
    auto found = reports.find(day);
    if (found == reports.end()) found = reports.emplace(day, DayReport{userId, day, {}, {}, {}, {}, {}}).first;
    return found->second;
  };
  for (auto &[day, list] : recordingsByDay(jobs, habitNames)) reportFor(day).recordings = list;
  for (const auto &[date, night] : nights) {
    DayReport &r = reportFor(dayKeyString(date));
    r.sleepStart = night.first;
    r.wakeAt = night.second;
  }
  for (const auto &[date, list] : naps) {
    if (list.empty()) continue;
    DayReport &r = reportFor(dayKeyString(date));
    r.naps = list;
    std::stable_sort(r.naps.begin(), r.naps.end(),
                     [](const DayNap &a, const DayNap &b) { return a.startedAt < b.startedAt; });
  }
  for (const auto &[date, amount] : water) reportFor(dayKeyString(date)).waterMilliliters = std::max<qint64>(amount, 0);

  std::vector<DayReport> out;
  for (auto &[day, report] : reports)
    if (!report.isEmpty()) out.push_back(std::move(report));
  return out;  // the map keeps day keys in text order
}

}  // namespace vantry
