// The recordings that proved a habit: on one's own page the verification
// jobs matched to it on the shown day, each opening its playback; on a
// friend's page the recordings the friend published. Hidden when empty.
#pragma once

#include "Habits/DayReport.h"
#include "Habits/VerificationJob.h"

#include "platform/core/Date.h"
#include "platform/ui/Color.h"
#include "platform/ui/View.h"

#include <QUuid>

#include <optional>
#include <vector>

namespace vantry {

struct HabitRecordingsCard : ui::Component<HabitRecordingsCard> {
  std::optional<QUuid> habitId;
  ui::Color color;
  ui::Color surface;
  std::optional<std::vector<DayRecording>> published;
  std::optional<platform::Date> day;  // none lists every day

  ui::View body(ui::Context &ctx) const;
};

// The local jobs the card lists: matched to the habit (no verdict matches no
// habit), recorded on `day` when given, newest first.
std::vector<VerificationJob> habitRecordingJobs(const std::vector<VerificationJob> &jobs,
                                                const std::optional<QUuid> &habitId,
                                                const std::optional<platform::Date> &day);

}  // namespace vantry
