#include "DayRecordings.h"

#include "Habits/HabitCompletionDay.h"

#include <algorithm>

namespace vantry {

std::map<QString, std::vector<DayRecording>> recordingsByDay(const std::vector<VerificationJob> &jobs,
                                                             const std::map<QString, QString> &habitNames) {
  std::map<QString, std::vector<DayRecording>> days;
  for (const VerificationJob &job : jobs) {
    if (job.status != VerificationJob::Status::verified || !job.verdict || !job.verdict->matchedHabitId) continue;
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
    days[dayKeyString(job.recordedAt)].push_back(std::move(r));
  }
  for (auto &[day, list] : days)
    std::stable_sort(list.begin(), list.end(),
                     [](const DayRecording &a, const DayRecording &b) { return a.startedAt < b.startedAt; });
  return days;
}

}  // namespace vantry
