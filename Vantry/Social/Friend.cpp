/*
 * Decodes a friendship from either of two key sets through one shared decoder, and chooses which
 * party's names a viewer sees. The cached form is written and read with the same key table, so the
 * two directions stay in step.
 */
#include "Friend.h"

#include "Habits/DisplayNameFromEmail.h"

#include "platform/core/JsonReader.h"

namespace vantry {
namespace friend_detail {

// Both tables below fill this by position, so their entries must keep this order. A new field
// needs a place here, in both tables, in `decode` and in `toJson`.
struct Keys {
  QLatin1StringView id, userId, friendId, userUsername, friendUsername, userNickname, friendNickname;
};
constexpr Keys kFieldKeys{QLatin1StringView("id"),           QLatin1StringView("userId"),
                          QLatin1StringView("friendId"),     QLatin1StringView("userUsername"),
                          QLatin1StringView("friendUsername"), QLatin1StringView("userNickname"),
                          QLatin1StringView("friendNickname")};
constexpr Keys kWireKeys{QLatin1StringView("id"),            QLatin1StringView("user_id"),
                         QLatin1StringView("friend_id"),     QLatin1StringView("user_username"),
                         QLatin1StringView("friend_username"), QLatin1StringView("user_nickname"),
                         QLatin1StringView("friend_nickname")};

std::optional<Friend> decode(const QJsonValue &value, const Keys &k, QString *error) {
  platform::json::Reader r = platform::json::Reader::of(value);
  Friend f;
  f.id = r.string(k.id);
  f.userId = r.string(k.userId);
  f.friendId = r.string(k.friendId);
  f.userUsername = r.optString(k.userUsername);
  f.friendUsername = r.optString(k.friendUsername);
  f.userNickname = r.optString(k.userNickname);
  f.friendNickname = r.optString(k.friendNickname);
  // Checked once after all fields are read; on failure the partly filled record is dropped.
  // `error` may be null and is written only on failure.
  if (!r.ok()) {
    if (error) *error = r.error();
    return std::nullopt;
  }
  return f;
}

// Empty text counts as blank, but a line break does not.
bool isBlankOfSpacesAndTabs(const QString &text) {
  for (QChar c : text)
    if (c != u' ' && c != u'\t') return false;
  return true;
}

}  // namespace friend_detail

std::optional<QString> Friend::nickname(const std::optional<QString> &viewerId) const {
  // With userId A and friendId B, A gets `friendNickname`. B gets `userNickname`, and so does an
  // absent viewer or one who is neither party.
  const bool onUserSide = viewerId && *viewerId == userId;
  const std::optional<QString> &name = onUserSide ? friendNickname : userNickname;
  if (!name || friend_detail::isBlankOfSpacesAndTabs(*name)) return std::nullopt;
  return name;
}

QString Friend::displayName(const std::optional<QString> &viewerId) const {
  if (const auto nick = nickname(viewerId)) return *nick;
  const bool onUserSide = viewerId && *viewerId == userId;
  // Without a nickname the other party's username is used, then the id. Both go through
  // displayNameFromEmail, while a nickname is shown as it is.
  const QString other = onUserSide ? friendUsername.value_or(friendId) : userUsername.value_or(userId);
  return displayNameFromEmail(other);
}

QJsonObject Friend::toJson() const {
  const auto &k = friend_detail::kFieldKeys;
  QJsonObject o;
  o.insert(k.id, id);
  o.insert(k.userId, userId);
  o.insert(k.friendId, friendId);
  if (userUsername) o.insert(k.userUsername, *userUsername);
  if (friendUsername) o.insert(k.friendUsername, *friendUsername);
  if (userNickname) o.insert(k.userNickname, *userNickname);
  if (friendNickname) o.insert(k.friendNickname, *friendNickname);
  return o;
}

std::optional<Friend> Friend::fromJson(const QJsonValue &value, QString *error) {
  return friend_detail::decode(value, friend_detail::kFieldKeys, error);
}

std::optional<Friend> Friend::fromBackendJson(const QJsonValue &value, QString *error) {
  return friend_detail::decode(value, friend_detail::kWireKeys, error);
}

}  // namespace vantry
