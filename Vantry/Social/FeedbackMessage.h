// One message of the conversation with the developers, as the backend table
// "feedback_messages" holds it. Rows are written by hand-built JSON objects, so
// the record only decodes.
#pragma once

#include "platform/core/Date.h"

#include <QJsonValue>
#include <QString>

#include <optional>
#include <vector>

namespace vantry {

struct FeedbackMessage {
  QString id;
  QString userId;
  bool fromDeveloper = false;
  QString body;
  std::optional<QString> createdAt;  // as the backend sent it
  std::optional<QString> seenAt;     // absent or empty: a reply not seen yet

  bool operator==(const FeedbackMessage &) const = default;

  // The line under the message: its time alone on `now`'s day, else the
  // abbreviated date, " at " and the time; none when the time is absent or unreadable.
  std::optional<QString> timeLabel(platform::Date now) const;

  static std::optional<FeedbackMessage> fromJson(const QJsonValue &value);
  // A reply body: a list whose rows all decode, else none.
  static std::optional<std::vector<FeedbackMessage>> listFromJson(const QByteArray &body);
};

// Developer replies the user has not seen yet; the user's own messages never count.
int unreadDeveloperMessageCount(const std::vector<FeedbackMessage> &messages);

}  // namespace vantry
