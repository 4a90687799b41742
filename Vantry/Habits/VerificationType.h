// The kinds of proof a habit can be verified by, with their stored text values.
#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

namespace vantry {

enum class VerificationType {
  stepCount,
  water,
  protein,
  location,
  health,
  screenTime,
  manual,
  video,
  activity,
  journal,
};

QString toText(VerificationType type);
// Exact, case-sensitive text values; the older "photo" reads as video.
std::optional<VerificationType> verificationTypeFromText(const QString &text);
// Reads a JSON string; on failure `error` holds the message the stores log,
// e.g. Unknown verification type "abc".
std::optional<VerificationType> verificationTypeFromJson(const QJsonValue &value, QString *error = nullptr);
inline QJsonValue toJson(VerificationType type) { return toText(type); }

}  // namespace vantry
