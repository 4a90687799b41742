// The habits credited on each day, from a person's verification records: what
// the month calendar, the time views and the friends' period scores count.
#pragma once

#include "Backend/FriendVerificationRecord.h"

#include "platform/core/Date.h"

#include <QString>

#include <map>
#include <set>
#include <vector>

namespace vantry {

// Local day start → lower-cased habit ids with a verified record that day.
std::map<platform::Date, std::set<QString>> verifiedDaysByHabit(const std::vector<FriendVerificationRecord> &records);

}  // namespace vantry
