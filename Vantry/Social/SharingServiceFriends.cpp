// Friends and friend requests of SharingService: the tables "friends" and
// "friend_requests" and the procedures that accept a request and set a nickname.
#include "SharingService.h"

#include "Backend/RemoteDataCache.h"
#include "Backend/RowDecoding.h"

#include "platform/core/Json.h"
#include "platform/core/Log.h"

#include <QJsonArray>

#include <algorithm>

namespace vantry {
namespace sharing_friends_detail {

const QString kFriendsKey = QStringLiteral("friends");

std::optional<QueryItems> friendsQuery(const QString &userId) {
  const auto either = postgrest::orEq(QStringLiteral("user_id"), QStringLiteral("friend_id"), userId);
  if (!either) return std::nullopt;
  QueryItems items;
  items.emplace_back(QStringLiteral("or"), *either);
  items.emplace_back(QStringLiteral("order"), QStringLiteral("created_at.desc"));
  return items;
}

std::optional<QueryItems> requestsQuery(const QString &userId) {
  const auto either = postgrest::orEq(QStringLiteral("from_user"), QStringLiteral("to_user"), userId);
  if (!either) return std::nullopt;
  QueryItems items;
  items.emplace_back(QStringLiteral("or"), *either);
  items.emplace_back(QStringLiteral("order"), QStringLiteral("created_at.desc"));
  return items;
}

QueryItems byId(const QString &id) {
  QueryItems items;
  items.emplace_back(QStringLiteral("id"), postgrest::eq(id));
  return items;
}

platform::Error notAUserIdError() {
  return SharingService::serviceError(QStringLiteral("The signed-in user id is not valid."));
}

template <class T>
void removeById(std::vector<T> &list, const QString &id) {
  list.erase(std::remove_if(list.begin(), list.end(), [&id](const T &x) { return x.id == id; }), list.end());
}

// Takes a request out of both lists (at once, before any reload).
void removeRequest(SharingService &service, const QString &id) {
  std::vector<FriendRequest> incoming = service.incomingRequests.get();
  std::vector<FriendRequest> outgoing = service.outgoingRequests.get();
  removeById(incoming, id);
  removeById(outgoing, id);
  service.incomingRequests.set(incoming);
  service.outgoingRequests.set(outgoing);
}

}  // namespace sharing_friends_detail

std::optional<Friend> SharingService::friendById(const QString &friendshipId) const {
  for (const Friend &f : friends.get())
    if (f.id == friendshipId) return f;
  return std::nullopt;
}

QCoro::Task<> SharingService::loadFriends() {
  namespace d = sharing_friends_detail;
  const std::optional<QString> userId = signedInUserId();
  if (!userId) co_return;
  const std::optional<QueryItems> query = d::friendsQuery(*userId);
  if (!query) {
    errorMessage.set(QStringLiteral("Couldn't load friends: ") + d::notAUserIdError().description);
    co_return;
  }
  const platform::Result<QByteArray> reply = co_await get(QStringLiteral("friends"), *query);
  if (!reply.ok()) {
    errorMessage.set(QStringLiteral("Couldn't load friends: ") + reply.error().description);
    co_return;
  }
  QString error;
  const auto list = decodeBackendRows<Friend>(reply.value(), Friend::fromBackendJson, &error);
  if (!list) {
    errorMessage.set(QStringLiteral("Couldn't load friends: ") + error);
    co_return;
  }
  friends.set(*list);
  RemoteDataCache::shared().saveList(*list, d::kFriendsKey, *userId, [](const Friend &f) { return f.toJson(); });
}

void SharingService::restoreCachedFriends() {
  if (!friends.get().empty()) return;
  const std::optional<QString> userId = signedInUserId();
  if (!userId) return;
  const auto cached = RemoteDataCache::shared().readList<Friend>(
      sharing_friends_detail::kFriendsKey, *userId, [](const QJsonValue &v) { return Friend::fromJson(v); });
  if (cached && !cached->empty()) friends.set(*cached);
}

QCoro::Task<platform::Result<void>> SharingService::setFriendNickname(QString nickname, Friend friendship) {
  QJsonObject body;
  body.insert(QLatin1String("friendship_id"), friendship.id);
  body.insert(QLatin1String("nickname"), nickname);
  const platform::Result<QByteArray> reply =
      co_await post(QStringLiteral("rpc/set_friend_nickname"), platform::json::compact(body));
  if (!reply.ok()) co_return reply.error();
  co_await loadFriends();
  co_return platform::Result<void>::success();
}

QCoro::Task<bool> SharingService::removeFriend(Friend friendship) {
  namespace d = sharing_friends_detail;
  const platform::Result<void> done = co_await remove(QStringLiteral("friends"), d::byId(friendship.id));
  if (!done.ok()) {
    errorMessage.set(QStringLiteral("Couldn't remove friend: ") + done.error().description);
    co_return false;
  }
  std::vector<Friend> kept = friends.get();
  d::removeById(kept, friendship.id);
  friends.set(kept);
  if (const std::optional<QString> userId = signedInUserId())
    RemoteDataCache::shared().saveList(friends.get(), d::kFriendsKey, *userId,
                                       [](const Friend &f) { return f.toJson(); });
  co_return true;
}

QCoro::Task<> SharingService::loadFriendRequests() {
  namespace d = sharing_friends_detail;
  const std::optional<QString> userId = signedInUserId();
  if (!userId) co_return;
  const std::optional<QueryItems> query = d::requestsQuery(*userId);
  if (!query) co_return;
  const platform::Result<QByteArray> reply = co_await get(QStringLiteral("friend_requests"), *query);
  if (!reply.ok()) co_return;
  const auto list = decodeBackendRows<FriendRequest>(reply.value(), FriendRequest::fromBackendJson, nullptr);
  if (!list) co_return;
  std::vector<FriendRequest> incoming, outgoing;
  for (const FriendRequest &r : *list) {
    if (r.toUser == *userId) incoming.push_back(r);
    if (r.fromUser == *userId) outgoing.push_back(r);
  }
  incomingRequests.set(incoming);
  outgoingRequests.set(outgoing);
}

QCoro::Task<platform::Result<void>> SharingService::acceptFriendRequest(FriendRequest request) {
  namespace d = sharing_friends_detail;
  QJsonObject body;
  body.insert(QLatin1String("request_id"), request.id);
  const platform::Result<QByteArray> reply =
      co_await post(QStringLiteral("rpc/accept_friend_request"), platform::json::compact(body));
  if (!reply.ok()) co_return reply.error();
  d::removeRequest(*this, request.id);
  co_await loadFriends();
  co_await loadFriendRequests();
  co_return platform::Result<void>::success();
}

QCoro::Task<> SharingService::deleteFriendRequest(FriendRequest request) {
  namespace d = sharing_friends_detail;
  const platform::Result<void> done = co_await remove(QStringLiteral("friend_requests"), d::byId(request.id));
  if (!done.ok()) {
    errorMessage.set(QStringLiteral("Couldn't update that request: ") + done.error().description);
    co_return;
  }
  d::removeRequest(*this, request.id);
}

}  // namespace vantry
