// What the video grader is asked and answers: the habits the frames may show,
// and which of them it saw. The verification queue keeps both in its jobs.
#pragma once

#include <QString>
#include <QUuid>

#include <optional>

namespace vantry {

// The grader's answer.
struct VideoVerdict {
  std::optional<QUuid> matchedHabitId;
  QString activityLabel;
  QString reasoning;

  bool isMatch() const { return matchedHabitId.has_value(); }
  bool operator==(const VideoVerdict &) const = default;
};

// A habit the frames may show.
struct VideoCandidate {
  QUuid habitId;
  QString name;
  QString description;

  bool operator==(const VideoCandidate &) const = default;
};

}  // namespace vantry
