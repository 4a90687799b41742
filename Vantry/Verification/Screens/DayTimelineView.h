// One day of verification activity: a card per video session, then the day's
// records and readings grouped by hour, earliest first. Display only.
#pragma once

#include "Habits/VerificationRecord.h"
#include "Habits/VideoVerificationSession.h"

#include "platform/ui/View.h"

#include <utility>
#include <variant>
#include <vector>

namespace vantry {

struct TimelineItem {
  std::variant<TimedReading, VerificationRecord> value;

  platform::Date date() const;
  QString id() const;
};

struct DayTimelineView : ui::Component<DayTimelineView> {
  platform::Date date;
  std::vector<VerificationRecord> records;
  std::vector<VideoVerificationSession> sessions;

  // Readings (by session) then records, stably sorted by time.
  std::vector<TimelineItem> allItems() const;
  // The first and last hour with an item; the whole day when there is none.
  std::pair<int, int> hourRange() const;
  std::vector<TimelineItem> itemsForHour(int hour) const;

  ui::View body() const;
};

// "59s", "1m", "62m 5s": a session's length, never negative.
QString sessionDurationText(const VideoVerificationSession &session);
// "9 AM": the hour of the given day on the 12-hour clock.
QString timelineHourLabel(platform::Date date, int hour);

}  // namespace vantry
