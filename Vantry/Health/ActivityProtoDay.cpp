#include "ActivityProtoDay.h"

#include <algorithm>

#include "Health/VerificationController.h"
#include "Verification/VerificationJobQueue.h"
#include "platform/core/Calendar.h"

namespace vantry {

ProtoDay activityProtoDay(platform::Date day, VerificationController &activity) {
  const platform::Date dayStart = platform::Calendar::startOfDay(day);
  const auto &all = activity.dailyHourlyBuckets.get();
  const auto it = all.find(dayStart);
  return protoDayOf(it == all.end() ? std::vector<ActivityBucket>{} : it->second,
                    VerificationJobQueue::shared().jobsOnDay(dayStart));
}

ProtoDay protoDayOf(const std::vector<ActivityBucket> &buckets, const std::vector<VerificationJob> &jobs) {
  ProtoDay day = ProtoDay::empty();
  for (const VerificationJob &job : jobs) {
    const int hour = platform::Calendar::components(job.recordedAt).hour;
    if (hour < 0 || hour > 23) continue;
    day.hours[size_t(hour)].recordings.push_back(job.verdict ? job.verdict->activityLabel
                                                             : QStringLiteral("Recording"));
  }
  for (ProtoHour &h : day.hours) {
    const auto b = std::find_if(buckets.begin(), buckets.end(),
                                [&h](const ActivityBucket &bucket) { return bucket.index == h.hour; });
    if (b == buckets.end()) continue;
    h.hasData = b->hasData;
    h.steps = b->steps;
    h.phoneDomains = b->distinctDomains;
    h.computerDomains = b->computerDistinctDomains;
    h.queryCount = b->trafficQueryCount;
    h.peakPhoneDomains = b->peakDeviceDomains;
    h.unlockedSeconds = b->unlockedSeconds;
    h.remotePhoneUnlockedSeconds = b->remotePhoneUnlockedSeconds;
    h.remotePhoneDomains = b->remotePhoneDistinctDomains;
    h.computerUnlockedSeconds = b->computerUnlockedSeconds;
    h.isAway = b->isAway;
  }
  return day;
}

}  // namespace vantry
