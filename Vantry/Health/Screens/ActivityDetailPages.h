// The pages behind the Activity tab's timeline: one time block (its steps,
// the phone use the filter sampled, the pedometer's one-minute events) and one
// of those events; and the time texts the tab and both pages share.
#pragma once

#include "Health/ActivityBucket.h"

#include "platform/ui/View.h"

#include <QString>

namespace vantry {

// Clock times as the activity pages write them ("10:42 PM", "10:42:07 PM", the medium date and time).
enum class ActivityTimeStyle { shortTime, seconds, dateTime };
QString activityTimeText(platform::Date at, ActivityTimeStyle style);
// "9:00 AM – 9:10 AM".
QString activityTimeRangeText(platform::Date start, platform::Date end, ActivityTimeStyle style);
// "59 sec", "1 min", "1 min 5 sec": the span rounded to whole seconds.
QString pedometerEventDurationText(platform::Date start, platform::Date end);
// The phone was unlocked for a minute or more of the block.
bool isPhoneInUse(const ActivityBucket &bucket);

struct BucketDetailView : ui::Component<BucketDetailView> {
  ActivityBucket bucket;
  ui::View body(ui::Context &ctx) const;
};

struct PedometerEventDetailView : ui::Component<PedometerEventDetailView> {
  PedometerEvent event;
  ui::View body() const;
};

}  // namespace vantry
