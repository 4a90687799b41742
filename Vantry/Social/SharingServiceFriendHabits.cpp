// A friend's habit rows for SharingService, with the last list per friend kept
// in the remote row cache.
#include "SharingService.h"

#include "Backend/RemoteDataCache.h"
#include "Backend/RowDecoding.h"

namespace vantry {
namespace sharing_friend_habits_detail {

const QString kKey = QStringLiteral("friend_habits");

QueryItems friendHabitsQuery(const QString &friendId) {
  QueryItems items;
  items.emplace_back(QStringLiteral("user_id"), postgrest::eq(friendId));
  items.emplace_back(QStringLiteral("select"), FriendHabit::kSelectColumns);
  items.emplace_back(QStringLiteral("order"), QStringLiteral("template_name.asc"));
  return items;
}

std::vector<FriendHabit> cached(const QString &friendId) {
  return RemoteDataCache::shared()
      .readList<FriendHabit>(kKey, friendId, [](const QJsonValue &v) { return FriendHabit::fromJson(v); })
      .value_or(std::vector<FriendHabit>{});
}

}  // namespace sharing_friend_habits_detail

QCoro::Task<std::vector<FriendHabit>> SharingService::fetchFriendHabits(QString friendId) {
  namespace d = sharing_friend_habits_detail;
  const platform::Result<QByteArray> reply = co_await get(QStringLiteral("habits"), d::friendHabitsQuery(friendId));
  if (!reply.ok()) co_return d::cached(friendId);
  // An unreadable reply counts as no habits, and is cached as such.
  const std::vector<FriendHabit> habits =
      decodeBackendRows<FriendHabit>(reply.value(), FriendHabit::fromJson).value_or(std::vector<FriendHabit>{});
  RemoteDataCache::shared().saveList(habits, d::kKey, friendId, [](const FriendHabit &h) { return h.toJson(); });
  co_return habits;
}

std::vector<FriendHabit> SharingService::cachedFriendHabits(const QString &friendId) {
  return sharing_friend_habits_detail::cached(friendId);
}

}  // namespace vantry
