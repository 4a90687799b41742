/*
 * Works out the order of the friends page from poke times and list positions.
 * sortedFriendsByRecency() pairs each friend with its position, and compareFriendsByRecency()
 * looks up both pokes under the key that friendUserId() gives. The position settles ties, which
 * makes the order complete.
 */
#include "FriendOrderings.h"

#include <algorithm>

namespace vantry {

QString friendUserId(const Friend &row, const std::optional<QString> &signedInId) {
  return signedInId && row.userId == *signedInId ? row.friendId : row.userId;
}

namespace friend_order_detail {

std::optional<platform::Date> pokeDate(const std::map<QString, QString> &latest, const QString &key) {
  const auto it = latest.find(key);
  if (it == latest.end() || it->second.isEmpty()) return std::nullopt;
  // The two calls cover texts with and without fractions of a second; one that fits neither counts
  // as no poke.
  if (auto d = platform::Iso8601::parse(it->second, true)) return d;
  return platform::Iso8601::parse(it->second, false);
}

}  // namespace friend_order_detail

bool compareFriendsByRecency(const std::pair<size_t, Friend> &a, const std::pair<size_t, Friend> &b,
                             const std::map<QString, QString> &latestPokeAt,
                             const std::function<QString(const Friend &)> &key) {
  const auto da = friend_order_detail::pokeDate(latestPokeAt, key(a.second));
  const auto db = friend_order_detail::pokeDate(latestPokeAt, key(b.second));
  // Equal times fall through to the position. With A never poked, B poked at 10:00 and C at 12:00,
  // the order is C, B, A.
  if (da && db && *da != *db) return *da > *db;
  if (da.has_value() != db.has_value()) return da.has_value();
  // Positions are unique, so no two friends compare equal and the plain std::sort in the caller
  // gives a repeatable result.
  return a.first < b.first;
}

std::vector<Friend> sortedFriendsByRecency(const std::vector<Friend> &friends,
                                           const std::map<QString, QString> &latestPokeAt,
                                           const std::optional<QString> &signedInId) {
  std::vector<std::pair<size_t, Friend>> pairs;
  for (size_t i = 0; i < friends.size(); ++i) pairs.emplace_back(i, friends[i]);
  const auto key = [&signedInId](const Friend &f) { return friendUserId(f, signedInId); };
  std::sort(pairs.begin(), pairs.end(),
            [&](const auto &a, const auto &b) { return compareFriendsByRecency(a, b, latestPokeAt, key); });
  std::vector<Friend> out;
  for (auto &p : pairs) out.push_back(std::move(p.second));
  return out;
}

void sortRecordingsNewestFirst(std::vector<DayRecording> &recordings) {
  std::stable_sort(recordings.begin(), recordings.end(),
                   [](const DayRecording &a, const DayRecording &b) { return a.startedAt > b.startedAt; });
}

}  // namespace vantry
