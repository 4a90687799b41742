// The habits credited on each day, from a person's verification records: what
// the month calendar, the time views and the friends' period scores count.
#pragma once

#include "Habits/FriendVerificationRecord.h"

#include "platform/core/Date.h"

#include <QString>

#include <map>
#include <set>
#include <vector>

namespace vantry {

class DaySpanIndex;

// Local day start → lower-cased habit ids with a verified record that day.
std::map<platform::Date, std::set<QString>> verifiedDaysByHabit(const std::vector<FriendVerificationRecord> &records);
// The same for the indexed days only (a period's days), without a time-zone
// lookup per record.
std::map<platform::Date, std::set<QString>> verifiedDaysByHabit(const std::vector<FriendVerificationRecord> &records,
                                                                const DaySpanIndex &days);

}  // namespace vantry
