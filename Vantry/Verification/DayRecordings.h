// The finished, graded recordings of the verification queue as day-report
// recordings, grouped by local day key.
#pragma once

#include "Habits/DayReport.h"
#include "Habits/VerificationJob.h"

#include <QString>

#include <map>
#include <set>
#include <vector>

namespace vantry {

class DaySpanIndex;

// Verified jobs that name a habit and end after they start; each day's list
// earliest first. Names come from `habitNames` (by lower-case id), else the
// job's candidate, else the verdict's label.
std::map<QString, std::vector<DayRecording>> recordingsByDay(const std::vector<VerificationJob> &jobs,
                                                             const std::map<QString, QString> &habitNames);

// Seconds recorded per habit id on the given day starts, from published
// reports first and then the user's own jobs; a recording id counts once.
std::map<QString, double> recordedSecondsByHabit(const std::vector<DayReport> &reports,
                                                 const std::vector<VerificationJob> &jobs,
                                                 const std::vector<platform::Date> &dayStarts);
std::map<QString, double> recordedSecondsByHabit(const std::vector<DayReport> &reports,
                                                 const std::vector<VerificationJob> &jobs, const DaySpanIndex &days);

}  // namespace vantry
