/*
 * Judges a night by turning its activity buckets into masks and measuring runs in them. The
 * evaluation filters and sorts the buckets first, then builds three masks in which index i stands
 * for the i-th kept bucket. One mask counts steps, one finds the night and one decides the
 * verdict. The night's index range leads back to the bucket times and also marks where the verdict
 * stops counting.
 */
#include "SleepAdherenceResult.h"

#include <algorithm>

#include "Health/VerificationController.h"

namespace vantry {
namespace {

size_t longestRun(const SleepAdherenceResult::Mask &mask, bool value) {
  size_t best = 0;
  for (const auto &[first, end] : SleepAdherenceResult::runsOf(mask, value))
    best = std::max(best, end - first);
  return best;
}

int countTrue(const SleepAdherenceResult::Mask &mask) {
  return int(std::count(mask.begin(), mask.end(), true));
}

}  // namespace

SleepAdherenceResult SleepAdherenceResult::evaluate(const std::vector<ActivityBucket> &buckets,
                                                    platform::Date windowStart, platform::Date windowEnd,
                                                    int bucketMinutes, platform::Date now) {
  const int m = bucketMinutes >= 2 ? bucketMinutes : 1;
  const auto windowMinutes = qint64(windowEnd.timeIntervalSince(windowStart) / 60.0);
  // At least 1, so the coverage share further down never divides by zero. An eight-hour window of
  // 15-minute buckets expects 32: 24 kept buckets are just enough at 0.75, 23 are too few.
  const qint64 expected = std::max<qint64>(1, std::max<qint64>(windowMinutes, m) / m);

  std::vector<ActivityBucket> kept;
  for (const ActivityBucket &b : buckets)
    if (b.start < windowEnd && b.end > windowStart && b.hasData && b.start < now) kept.push_back(b);
  // Runs are read from neighbouring indexes, so the buckets must be in time order before any mask
  // is built.
  std::stable_sort(kept.begin(), kept.end(),
                   [](const ActivityBucket &a, const ActivityBucket &b) { return a.start < b.start; });

  SleepAdherenceResult r;
  r.windowStart = windowStart;
  r.windowEnd = windowEnd;
  r.evaluatedBuckets = int(kept.size());

  const auto phoneUse = [](const ActivityBucket &b) {
    return b.remotePhoneUnlockedSeconds && *b.remotePhoneUnlockedSeconds >= 60;
  };
  // Phone use counts as being awake when looking for the night but not against the verdict. Being
  // away counts in both, yet never as steps.
  Mask steps, sleep, verdict;
  for (const ActivityBucket &b : kept) {
    const bool stepping = b.hasData && b.steps >= 1;
    const bool away = b.isAway.value_or(false);
    steps.push_back(stepping);
    sleep.push_back((b.hasData && (stepping || phoneUse(b))) || away);
    verdict.push_back(stepping || away);
    if (b.distinctDomains) ++r.trafficBuckets;
    if (b.hasData && phoneUse(b)) ++r.phoneUseBuckets;
  }
  r.activeBuckets = countTrue(steps);
  r.totalActiveMinutes = r.activeBuckets * m;
  r.longestActiveRunMinutes = int(longestRun(steps, true)) * m;
  r.phoneUseMinutes = r.phoneUseBuckets * m;

  // A quiet run that reaches the last kept bucket has no bucket after it, so the waking time stays
  // unset.
  if (const auto night = longestInactiveRun(clearBriefActiveRuns(sleep, m))) {
    r.fellAsleepAt = kept[night->first].start;
    if (night->second < kept.size()) r.wokeUpAt = kept[night->second].start;
    // What happens after waking is the day's business, not the night's.
    std::fill(verdict.begin() + long(night->second), verdict.end(), false);
  }
  // With 15-minute buckets a single active one passes, but two in a row make 30 minutes and fail.
  // Four separate ones total 60 and still pass; a fifth fails.
  r.hit = int(longestRun(verdict, true)) * m <= 20 && countTrue(verdict) * m <= 60;

  if (windowEnd > now)
    r.inconclusiveReason = QStringLiteral("Window hasn't finished yet");
  else if (double(r.evaluatedBuckets) / double(expected) < 0.75)
    r.inconclusiveReason = QStringLiteral("Not enough activity data for the window");
  return r;
}

SleepAdherenceResult::Mask SleepAdherenceResult::clearBriefActiveRuns(const Mask &mask, int bucketMinutes) {
  const int m = bucketMinutes >= 2 ? bucketMinutes : 1;
  // Limits in whole buckets: at 15 minutes a brief run is at most 2 and needs 4 quiet ones on each
  // side; at 60 minutes both limits are 1.
  const size_t longestBrief = m <= 30 ? size_t(30 / m) : 1;
  const size_t quietNeeded = m <= 30 ? size_t(60 / m) : 1;
  Mask out = mask;
  for (const auto &[start, end] : runsOf(mask, true)) {
    if (end - start > longestBrief) continue;
    size_t before = 0, after = 0;
    while (before < start && !mask[start - 1 - before]) ++before;
    while (end + after < mask.size() && !mask[end + after]) ++after;
    if (before >= quietNeeded && after >= quietNeeded)
      std::fill(out.begin() + long(start), out.begin() + long(end), false);
  }
  return out;
}

std::vector<SleepAdherenceResult::Run> SleepAdherenceResult::runsOf(const Mask &mask, bool value) {
  std::vector<Run> runs;
  size_t i = 0;
  while (i < mask.size()) {
    if (mask[i] != value) {
      ++i;
      continue;
    }
    const size_t start = i;
    while (i < mask.size() && mask[i] == value) ++i;
    runs.emplace_back(start, i);
  }
  return runs;
}

std::vector<SleepAdherenceResult::Run> SleepAdherenceResult::inactiveRuns(const Mask &mask) {
  return runsOf(mask, false);
}

std::optional<SleepAdherenceResult::Run> SleepAdherenceResult::longestInactiveRun(const Mask &mask) {
  std::optional<Run> best;
  for (const Run &run : inactiveRuns(mask))
    if (!best || run.second - run.first > best->second - best->first) best = run;
  return best;
}

}  // namespace vantry
