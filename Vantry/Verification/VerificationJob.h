// One recording queued for grading. Only the fields that other subsystems read
// of a job exist so far; the rest of the record (candidates, frames, costs, the
// flow log and its JSON form) comes with the verification pipeline.
#pragma once

#include "platform/core/Date.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace vantry {

struct VerificationJob {
  enum class Status { pending, uploading, verified, failed };

  // The grader's answer.
  struct Verdict {
    std::optional<QUuid> matchedHabitId;
    QString activityLabel;
    QString reasoning;

    bool operator==(const Verdict &) const = default;
  };

  QUuid id = QUuid::createUuid();
  QString userId;
  platform::Date recordedAt;
  std::optional<platform::Date> endedAt;
  Status status = Status::pending;
  std::optional<Verdict> verdict;

  bool operator==(const VerificationJob &) const = default;
};

}  // namespace vantry
