// The friends page's orders: friends by their latest poke (either way), and a
// friend's recordings newest first.
#pragma once

#include "Social/Friend.h"
#include "Habits/DayReport.h"

#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace vantry {

// The other party of a friendship row: friendId when the row's userId is the
// signed-in user, else userId (also with nobody signed in).
QString friendUserId(const Friend &row, const std::optional<QString> &signedInId);

// Whether a goes before b: the later latest poke first, friends with one
// before those without, the published position otherwise. `latestPokeAt`
// holds each person's latest poke's createdAt text (ISO-8601, with or
// without fractions); a missing or unreadable one counts as no poke.
bool compareFriendsByRecency(const std::pair<size_t, Friend> &a, const std::pair<size_t, Friend> &b,
                             const std::map<QString, QString> &latestPokeAt,
                             const std::function<QString(const Friend &)> &key);

std::vector<Friend> sortedFriendsByRecency(const std::vector<Friend> &friends,
                                           const std::map<QString, QString> &latestPokeAt,
                                           const std::optional<QString> &signedInId);

// Later starts first; equal starts keep their gathered order.
void sortRecordingsNewestFirst(std::vector<DayRecording> &recordings);

}  // namespace vantry
