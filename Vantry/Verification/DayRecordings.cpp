/*
 * Turns verification jobs into day recordings and adds up recorded time per habit. recordingsByDay
 * filters, names and groups the jobs. recordedSecondsByHabit passes the published reports and then
 * that grouping through one counting step with a shared set of seen ids, so a recording found in
 * both is measured by its report copy.
 */
#include "DayRecordings.h"

#include "Habits/HabitCompletionDay.h"
#include "Verification/DaySpanIndex.h"

#include "platform/core/Calendar.h"

#include <algorithm>

namespace vantry {

std::map<QString, std::vector<DayRecording>> recordingsByDay(const std::vector<VerificationJob> &jobs,
                                                             const std::map<QString, QString> &habitNames) {
  std::map<QString, std::vector<DayRecording>> days;
  for (const VerificationJob &job : jobs) {
    if (job.status != VerificationJob::Status::verified || !job.verdict || !job.verdict->matchedHabitId) continue;
    // Strictly later: a job that ends at the moment it started is dropped too.
    if (!job.endedAt || !(*job.endedAt > job.recordedAt)) continue;
    const QUuid habit = *job.verdict->matchedHabitId;
    DayRecording r;
    r.id = job.id.toString(QUuid::WithoutBraces).toLower();
    r.habitId = habit.toString(QUuid::WithoutBraces).toLower();
    r.startedAt = job.recordedAt;
    r.endedAt = *job.endedAt;
    if (auto named = habitNames.find(r.habitId); named != habitNames.end()) {
      r.habitName = named->second;
    } else {
      auto c = std::find_if(job.candidates.begin(), job.candidates.end(),
                            [&](const VerificationJob::Candidate &c) { return c.habitId == habit; });
      r.habitName = c != job.candidates.end() ? c->name : job.verdict->activityLabel;
    }
    // A recording that crosses midnight is filed whole under the day it started on.
    days[dayKeyString(job.recordedAt)].push_back(std::move(r));
  }
  // The stable sort keeps recordings with equal start times in the order of their jobs.
  for (auto &[day, list] : days)
    std::stable_sort(list.begin(), list.end(),
                     [](const DayRecording &a, const DayRecording &b) { return a.startedAt < b.startedAt; });
  return days;
}

std::map<QString, double> recordedSecondsByHabit(const std::vector<DayReport> &reports,
                                                 const std::vector<VerificationJob> &jobs,
                                                 const std::vector<platform::Date> &dayStarts) {
  return recordedSecondsByHabit(reports, jobs, DaySpanIndex(dayStarts));
}

std::map<QString, double> recordedSecondsByHabit(const std::vector<DayReport> &reports,
                                                 const std::vector<VerificationJob> &jobs, const DaySpanIndex &days) {
  std::set<QString> seen;
  std::map<QString, double> seconds;
  const auto count = [&](const DayRecording &r) {
    // The first copy of an id decides, whether it counted or not.
    if (!seen.insert(r.id).second) return;
    // The full length goes to the start's day: 23:50 to 00:20 adds 1800 seconds if the first day
    // is indexed, and nothing if only the second is.
    const double length = r.endedAt.timeIntervalSince(r.startedAt);
    if (length > 0 && days.dayOf(r.startedAt)) seconds[r.habitId] += length;
  };
  for (const DayReport &report : reports)
    for (const DayRecording &r : report.recordings) count(r);
  // Names play no part in the sum, so an empty name map is enough.
  for (const auto &[day, list] : recordingsByDay(jobs, {}))
    for (const DayRecording &r : list) count(r);
  return seconds;
}

}  // namespace vantry
