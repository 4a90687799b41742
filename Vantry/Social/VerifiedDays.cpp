/*
 * Groups verified records by day into sets of habit ids; the two overloads differ only in how a
 * moment is turned into its day.
 */
#include "VerifiedDays.h"

#include "Verification/DaySpanIndex.h"

#include "platform/core/Calendar.h"

namespace vantry {

std::map<platform::Date, std::set<QString>> verifiedDaysByHabit(const std::vector<FriendVerificationRecord> &records) {
  // The set absorbs repeats: two verified records of one habit on one day leave a single id.
  std::map<platform::Date, std::set<QString>> days;
  for (const FriendVerificationRecord &r : records)
    if (r.isVerified) days[platform::Calendar::startOfDay(r.timestamp)].insert(r.habitId.toLower());
  return days;
}

std::map<platform::Date, std::set<QString>> verifiedDaysByHabit(const std::vector<FriendVerificationRecord> &records,
                                                                const DaySpanIndex &index) {
  // No entry is made for an indexed day without verified records.
  std::map<platform::Date, std::set<QString>> days;
  for (const FriendVerificationRecord &r : records)
    if (r.isVerified)
      if (const auto day = index.dayOf(r.timestamp)) days[*day].insert(r.habitId.toLower());
  return days;
}

}  // namespace vantry
