// One shared order of habit places for every card on the friends page (so a
// kind of habit sits in the same place on each), the day calendar's counts,
// and the spoken summary of an icon and the time of a chat's last message.
// Pure; current calendar.
#pragma once

#include "Social/HabitPeriodScore.h"

#include "platform/core/Date.h"

#include <QLocale>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace vantry {

// A place in a card's icon grid; without a score it is an empty place.
struct FriendsHabitSlot {
  QString id;
  std::optional<HabitPeriodScore> score;
  bool operator==(const FriendsHabitSlot &) const = default;
};

// The known category ranks among everyone's habit names, ascending, once each.
std::vector<int> sortedKnownHabitCategoryRanks(const std::vector<std::vector<QString>> &habitNamesPerPerson);
// The first habit of each ranked category in rank order, then the rest in input order.
std::vector<FriendsHabitSlot> orderedHabitSlots(const std::vector<HabitPeriodScore> &scores,
                                                const std::vector<int> &ranks);
struct HeldAndEligible {
  int held = 0;
  int eligible = 0;
  bool operator==(const HeldAndEligible &) const = default;
};
// Habits with an eligible day, and of those the ones held on at least one.
HeldAndEligible heldAndEligibleCounts(const std::vector<HabitPeriodScore> &scores);
// "Walk, 3 of 7 days", with the water, last night or recorded time after it.
QString slotAccessibilitySummary(const HabitPeriodScore &score);
// The time today, "Yesterday", a weekday within the week, else the numeric date.
QString messageTimeText(platform::Date date, platform::Date now, const QLocale &locale = QLocale());

}  // namespace vantry
