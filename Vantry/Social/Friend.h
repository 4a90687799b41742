// A friendship between two users (one row of the table "friends") and the rule
// that turns it into the name the signed-in user sees.
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace vantry {

struct Friend {
  QString id;        // the friendship row id
  QString userId;    // one party
  QString friendId;  // the other party
  std::optional<QString> userUsername;
  std::optional<QString> friendUsername;
  std::optional<QString> userNickname;    // what the friendId side calls userId
  std::optional<QString> friendNickname;  // what the userId side calls friendId

  // The viewer's nickname for the other party, when one is set.
  std::optional<QString> nickname(const std::optional<QString> &viewerId) const;
  QString displayName(const std::optional<QString> &viewerId) const;

  // The cached form: keys are the field names; absent fields are left out.
  QJsonObject toJson() const;
  static std::optional<Friend> fromJson(const QJsonValue &value, QString *error = nullptr);
  // A backend row: snake-case keys ("user_id", "friend_nickname", …).
  static std::optional<Friend> fromBackendJson(const QJsonValue &value, QString *error = nullptr);

  bool operator==(const Friend &) const = default;
};

}  // namespace vantry
