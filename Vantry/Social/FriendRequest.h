// A friend request (one row of the table "friend_requests"). Timestamps stay
// the backend's text; nothing here parses them.
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace vantry {

struct FriendRequest {
  QString id;
  QString fromUser;
  QString toUser;
  std::optional<QString> fromUsername;
  std::optional<QString> toUsername;
  std::optional<QString> createdAt;
  std::optional<QString> seenAt;

  // Keys are the field names; absent fields are left out.
  QJsonObject toJson() const;
  static std::optional<FriendRequest> fromJson(const QJsonValue &value, QString *error = nullptr);
  // A backend row: snake-case keys.
  static std::optional<FriendRequest> fromBackendJson(const QJsonValue &value, QString *error = nullptr);

  bool operator==(const FriendRequest &) const = default;
};

}  // namespace vantry
