// The day's recordings: the queue's verified jobs counted once per recording.
#include "Verification/DayRecordings.h"
#include "Habits/DayReport.h"

#include "platform/core/Calendar.h"

#include <gtest/gtest.h>

namespace vantry {
namespace {

// Adds up recorded seconds per habit from published day reports and queued jobs, where a recording
// found in both must add its length once. The builder makes a job that counts: verified, matched
// to the habit and ending the given seconds after its start.
VerificationJob verifiedJob(platform::Date start, double seconds, const QUuid &habit) {
  VerificationJob job;
  job.recordedAt = start;
  job.endedAt = start.addingTimeInterval(seconds);
  job.status = VerificationJob::Status::verified;
  job.verdict = VerificationJob::Verdict{habit, QStringLiteral("Reading"), {}};
  return job;
}

TEST(RecordedSecondsTest, CountsEachRecordingOnceOnTheGivenDays) {
  const QUuid habit = QUuid::createUuid();
  // The result is keyed by the habit's id in lower case without braces.
  const QString habitText = habit.toString(QUuid::WithoutBraces).toLower();
  const platform::Date day = *platform::Calendar::date(2024, 3, 7);
  const platform::Date nextDay = platform::Calendar::addingDays(day, 1);
  VerificationJob mine = verifiedJob(day.addingTimeInterval(9 * 3600), 600, habit);
  VerificationJob later = verifiedJob(nextDay.addingTimeInterval(3600), 300, habit);
  VerificationJob pending = verifiedJob(day.addingTimeInterval(10 * 3600), 900, habit);
  pending.status = VerificationJob::Status::pending;

  // The same recording published and still in the queue counts once.
  DayReport report{QStringLiteral("u"), QStringLiteral("2024-03-07"), {}, {}, {}, {}, {}};
  report.recordings = recordingsByDay({mine}, {}).begin()->second;
  // Only 7 March is asked for, so the later job drops out by day and the pending one by status,
  // leaving 600 and not 1200.
  const auto seconds = recordedSecondsByHabit({report}, {mine, later, pending}, {day});
  ASSERT_EQ(seconds.size(), 1u);
  EXPECT_DOUBLE_EQ(seconds.at(habitText), 600);
  // With the next day included: 600 + 300.
  EXPECT_DOUBLE_EQ(recordedSecondsByHabit({report}, {mine, later}, {day, nextDay}).at(habitText), 900);
  EXPECT_TRUE(recordedSecondsByHabit({}, {later}, {day}).empty());
}

}  // namespace
}  // namespace vantry
