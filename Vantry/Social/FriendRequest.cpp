/*
 * Converts a friend request between its struct and JSON in two key spellings. One decode() serves
 * both: it takes the spelling as a Keys table, so fromJson() and fromBackendJson() differ only in
 * the table they pass. toJson() writes the field-name spelling, which fromJson() reads back.
 */
#include "FriendRequest.h"

#include "platform/core/JsonReader.h"

namespace vantry {
namespace friend_request_detail {

struct Keys {
  QLatin1StringView id, fromUser, toUser, fromUsername, toUsername, createdAt, seenAt;
};
// Both tables are filled by position, so their entries must follow the member order of Keys. Two
// swapped entries would still compile and put values in the wrong fields.
constexpr Keys kFieldKeys{QLatin1StringView("id"),           QLatin1StringView("fromUser"),
                          QLatin1StringView("toUser"),       QLatin1StringView("fromUsername"),
                          QLatin1StringView("toUsername"),   QLatin1StringView("createdAt"),
                          QLatin1StringView("seenAt")};
constexpr Keys kWireKeys{QLatin1StringView("id"),            QLatin1StringView("from_user"),
                         QLatin1StringView("to_user"),       QLatin1StringView("from_username"),
                         QLatin1StringView("to_username"),   QLatin1StringView("created_at"),
                         QLatin1StringView("seen_at")};

// The id and the two users are required, and without them there is no request. The names and
// timestamps may be absent.
std::optional<FriendRequest> decode(const QJsonValue &value, const Keys &k, QString *error) {
  platform::json::Reader r = platform::json::Reader::of(value);
  FriendRequest f;
  f.id = r.string(k.id);
  f.fromUser = r.string(k.fromUser);
  f.toUser = r.string(k.toUser);
  f.fromUsername = r.optString(k.fromUsername);
  f.toUsername = r.optString(k.toUsername);
  f.createdAt = r.optString(k.createdAt);
  f.seenAt = r.optString(k.seenAt);
  if (!r.ok()) {
    if (error) *error = r.error();
    return std::nullopt;
  }
  return f;
}

}  // namespace friend_request_detail

QJsonObject FriendRequest::toJson() const {
  const auto &k = friend_request_detail::kFieldKeys;
  QJsonObject o;
  o.insert(k.id, id);
  o.insert(k.fromUser, fromUser);
  o.insert(k.toUser, toUser);
  if (fromUsername) o.insert(k.fromUsername, *fromUsername);
  if (toUsername) o.insert(k.toUsername, *toUsername);
  if (createdAt) o.insert(k.createdAt, *createdAt);
  if (seenAt) o.insert(k.seenAt, *seenAt);
  return o;
}

// Reads what toJson() wrote; a backend row needs fromBackendJson(), since "from_user" is not found
// under "fromUser".
std::optional<FriendRequest> FriendRequest::fromJson(const QJsonValue &value, QString *error) {
  return friend_request_detail::decode(value, friend_request_detail::kFieldKeys, error);
}

std::optional<FriendRequest> FriendRequest::fromBackendJson(const QJsonValue &value, QString *error) {
  return friend_request_detail::decode(value, friend_request_detail::kWireKeys, error);
}

}  // namespace vantry
