// The finished, graded recordings of the verification queue as day-report
// recordings, grouped by local day key.
#pragma once

#include "Social/DayReport.h"
#include "Verification/VerificationJob.h"

#include <QString>

#include <map>
#include <vector>

namespace vantry {

// Verified jobs that name a habit and end after they start; each day's list
// earliest first. Names come from `habitNames` (by lower-case id), else the
// job's candidate, else the verdict's label.
std::map<QString, std::vector<DayRecording>> recordingsByDay(const std::vector<VerificationJob> &jobs,
                                                             const std::map<QString, QString> &habitNames);

}  // namespace vantry
