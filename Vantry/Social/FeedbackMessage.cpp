#include "FeedbackMessage.h"

#include "platform/core/Calendar.h"
#include "platform/core/DateFormat.h"
#include "platform/core/Json.h"
#include "platform/core/JsonReader.h"

#include <QJsonArray>

namespace vantry {

std::optional<FeedbackMessage> FeedbackMessage::fromJson(const QJsonValue &value) {
  platform::json::Reader r = platform::json::Reader::of(value);
  FeedbackMessage m;
  m.id = r.string(QLatin1StringView("id"));
  m.userId = r.string(QLatin1StringView("user_id"));
  m.fromDeveloper = r.boolean(QLatin1StringView("from_developer"));
  m.body = r.string(QLatin1StringView("body"));
  m.createdAt = r.optString(QLatin1StringView("created_at"));
  m.seenAt = r.optString(QLatin1StringView("seen_at"));
  if (!r.ok()) return std::nullopt;
  return m;
}

std::optional<std::vector<FeedbackMessage>> FeedbackMessage::listFromJson(const QByteArray &body) {
  const auto parsed = platform::json::parse(body);
  if (!parsed || !parsed->isArray()) return std::nullopt;
  std::vector<FeedbackMessage> out;
  for (const QJsonValue &row : parsed->array()) {
    std::optional<FeedbackMessage> m = fromJson(row);
    if (!m) return std::nullopt;  // one unreadable row fails the reply
    out.push_back(std::move(*m));
  }
  return out;
}

std::optional<QString> FeedbackMessage::timeLabel(platform::Date now) const {
  using platform::DateFormat::Style;
  if (!createdAt || createdAt->isEmpty()) return std::nullopt;
  const std::optional<platform::Date> at = platform::Iso8601::parseEither(*createdAt);
  if (!at) return std::nullopt;
  const QString time = platform::DateFormat::styled(*at, Style::none, Style::shortStyle);
  if (platform::Calendar::isSameDay(*at, now)) return time;
  return platform::DateFormat::styled(*at, Style::medium, Style::none) + QStringLiteral(" at ") + time;
}

int unreadDeveloperMessageCount(const std::vector<FeedbackMessage> &messages) {
  int count = 0;
  for (const FeedbackMessage &m : messages)
    if (m.fromDeveloper && (!m.seenAt || m.seenAt->isEmpty())) ++count;
  return count;
}

}  // namespace vantry
