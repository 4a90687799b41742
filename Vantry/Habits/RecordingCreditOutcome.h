// What crediting a graded recording came to, read by the verification queue
// for the job's event log, and the short duration text of its messages.
#pragma once

#include <QString>

namespace vantry {

struct RecordingCreditOutcome {
  enum class Kind { tooShort, belowGoal, credited, habitNotFound };
  Kind kind = Kind::habitNotFound;
  qint64 minutes = 0;   // tooShort: the required minutes; belowGoal: the goal
  double seconds = 0;   // tooShort: the recording's seconds; belowGoal: the seconds counted today

  static RecordingCreditOutcome tooShort(qint64 requiredMinutes, double recordedSeconds) {
    return {Kind::tooShort, requiredMinutes, recordedSeconds};
  }
  static RecordingCreditOutcome belowGoal(qint64 goalMinutes, double countedSeconds) {
    return {Kind::belowGoal, goalMinutes, countedSeconds};
  }
  static RecordingCreditOutcome credited() { return {Kind::credited, 0, 0}; }
  static RecordingCreditOutcome habitNotFound() { return {Kind::habitNotFound, 0, 0}; }

  bool operator==(const RecordingCreditOutcome &) const = default;
};

// Seconds to the nearest whole second (halves away from zero): "45s" under a
// minute, else whole minutes and the rest, "2m 5s"; hours are never formed.
QString formatMinutesSeconds(double seconds);

}  // namespace vantry
