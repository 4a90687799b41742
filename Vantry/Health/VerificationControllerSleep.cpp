// Last night's sleep window judged from its activity buckets.
#include "VerificationController.h"

#include "Habits/MotionAccessGate.h"

#include "Habits/ClockMinutes.h"

#include "platform/core/Calendar.h"
#include "platform/core/Log.h"
#include "platform/system/Pedometer.h"

namespace vantry {

namespace {

using platform::Date;

struct NightVerdict {
  SleepAdherenceResult result;
  std::optional<bool> conclusiveHit;
};

// The night judged against the goal; conclusiveHit is empty when inconclusive.
std::optional<NightVerdict> judgeNight(const VerificationController::Buckets &buckets, Date bed, Date wake, int minutes,
                                       Date startedAt) {
  SleepAdherenceResult result = SleepAdherenceResult::evaluate(buckets, bed, wake, minutes, startedAt);
  const std::optional<bool> hit = result.inconclusiveReason ? std::nullopt : std::optional<bool>(result.hit);
  return NightVerdict{std::move(result), hit};
}

}  // namespace

std::optional<std::pair<Date, Date>> VerificationController::sleepWindow(int bedMinutes, int wakeMinutes, Date now) {
  // The last wake time that is not in the future.
  Date wake = platform::Calendar::addingMinutes(platform::Calendar::startOfDay(now), wakeMinutes);
  if (wake > now) wake = platform::Calendar::addingDays(wake, -1);
  const Date wakeDay = platform::Calendar::startOfDay(wake);
  // Bed before midnight and wake after it: the night began the day before.
  const Date bedDay = wakeMinutes < bedMinutes ? platform::Calendar::addingDays(wakeDay, -1) : wakeDay;
  const Date bed = platform::Calendar::addingMinutes(bedDay, bedMinutes);
  if (!(bed < wake)) return std::nullopt;
  return std::make_pair(bed, wake);
}

void VerificationController::evaluateSleep(const QString &bedTime, const QString &wakeTime, int bucketMinutes,
                                           std::function<void(bool)> completion) {
  if (!platform::Pedometer::isStepCountingAvailable() || !motionAccessAllowed()) return;
  const Date now = platform::Clock::now();
  const std::optional<int> bed = clockMinutes(bedTime);
  const std::optional<int> wake = clockMinutes(wakeTime);
  if (!bed || !wake) return;
  const auto window = sleepWindow(*bed, *wake, now);
  if (!window) return;
  isEvaluatingSleep.setIfChanged(true);
  const auto self = self_;
  const Date from = window->first, to = window->second;
  loadRangeBuckets(from, to, bucketMinutes,
                   [self, from, to, bucketMinutes, now, completion = std::move(completion)](Buckets buckets) {
                     if (*self) (*self)->completeSleepEvaluation(buckets, from, to, bucketMinutes, now, completion);
                   });
}

void VerificationController::completeSleepEvaluation(const Buckets &buckets, Date bed, Date wake, int minutes,
                                                     Date startedAt, const std::function<void(bool)> &completion) {
  // Judged as of the moment the evaluation started, not when the buckets arrived.
  std::optional<NightVerdict> verdict = judgeNight(buckets, bed, wake, minutes, startedAt);
  if (verdict) latestSleepResult = std::move(verdict->result);
  isEvaluatingSleep.setIfChanged(false);
  if (verdict && verdict->conclusiveHit && completion) completion(*verdict->conclusiveHit);
}

}  // namespace vantry
