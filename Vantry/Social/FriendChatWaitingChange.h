// The user's changes still waiting out an edit delay (the filter's delay, its
// loosening list edits, habit goal and verification edits, habit delays), each
// with the texts the chat's ask page shows and the key a waiver names it by.
#pragma once

#include "Habits/DelayWaiver.h"

#include "platform/core/Date.h"

#include <QString>

#include <vector>

namespace vantry {

struct UserHabit;
struct FilterBlockSet;

struct FriendChatWaitingChange {
  DelayWaiverTarget target;
  QString subject;
  QString detail;
  platform::Date landsAt;

  QString id() const { return target.key(); }
  bool operator==(const FriendChatWaitingChange &) const = default;

  // Changes landing strictly after `now`, soonest first (equal times by key).
  static std::vector<FriendChatWaitingChange> collect(const std::vector<UserHabit> &habits,
                                                      const FilterBlockSet &blockSet, platform::Date now);
};

}  // namespace vantry
