/*
 * Turns a platform error into a record that can be shown, copied as text or stored as JSON. The
 * severity names tie these forms together: rawValue supplies the JSON text and, capitalised, the
 * word in the report, while fromRawValue reverses it on reading. Reading is all or nothing, so a
 * damaged object gives no record rather than a partly filled one.
 */
#include "AppError.h"

#include "platform/core/DateFormat.h"
#include "platform/core/Json.h"


namespace vantry {

namespace ErrorSeverities {
// These texts are also what toJson stores, so renaming one makes records written with the old name
// unreadable to fromJson.
QString rawValue(ErrorSeverity s) {
  switch (s) {
    case ErrorSeverity::error: return QStringLiteral("error");
    case ErrorSeverity::warning: return QStringLiteral("warning");
    case ErrorSeverity::info: return QStringLiteral("info");
  }
  return {};
}
QString capitalized(ErrorSeverity s) {
  QString raw = rawValue(s);
  raw[0] = raw[0].toUpper();
  return raw;
}
// Searches allCases, so a new severity must be added to that array as well as to the switch.
// "warning" is found, while "Warning" gives nullopt.
std::optional<ErrorSeverity> fromRawValue(const QString &raw) {
  for (ErrorSeverity s : allCases)
    if (rawValue(s) == raw) return s;
  return std::nullopt;
}
}  // namespace ErrorSeverities

// Each call takes a new id and the current time, so two records of the same error do not compare
// equal. The severity is always error; a caller that wants another sets it on the result.
AppError AppError::make(const platform::Error &error, const QString &source, const QString &shortMessage) {
  AppError e;
  e.id = QUuid::createUuid();
  e.shortMessage = shortMessage;
  e.fullMessage = error.localizedDescription();
  e.technicalDetails = error.debugDescription();
  e.timestamp = platform::Date::now();
  e.severity = ErrorSeverity::error;
  e.source = source;
  return e;
}

QString AppError::reportText() const {
  namespace DF = platform::DateFormat;
  QString text = QStringLiteral("=== Error ===\n");
  text += QStringLiteral("Time: ") + DF::styled(timestamp, DF::Style::shortStyle, DF::Style::medium) + u'\n';
  text += QStringLiteral("Severity: ") + ErrorSeverities::capitalized(severity) + u'\n';
  text += QStringLiteral("Source: ") + source + u'\n';
  text += QStringLiteral("\nShort: ") + shortMessage + u'\n';
  text += QStringLiteral("\nFull: ") + fullMessage + u'\n';
  // An empty detail text drops the heading too, while the Short and Full lines appear even when
  // empty.
  if (!technicalDetails.isEmpty())
    text += QStringLiteral("\nTechnical Details:\n") + technicalDetails + u'\n';
  text += QStringLiteral("\n=== End Error ===");
  return text;
}

// The timestamp is stored as a number of seconds from the reference date, and fromJson reads it
// back with the matching referenceDate helper. Keys and formats must change in both methods
// together.
QJsonObject AppError::toJson() const {
  return QJsonObject{{"id", platform::json::uuidText(id)},
                     {"shortMessage", shortMessage},
                     {"fullMessage", fullMessage},
                     {"technicalDetails", technicalDetails},
                     {"timestamp", timestamp.timeIntervalSinceReferenceDate()},
                     {"severity", ErrorSeverities::rawValue(severity)},
                     {"source", source}};
}

std::optional<AppError> AppError::fromJson(const QJsonObject &o) {
  using namespace platform::json;
  const auto id = uuid(o, QLatin1StringView("id"));
  const auto shortMessage = string(o, QLatin1StringView("shortMessage"));
  const auto fullMessage = string(o, QLatin1StringView("fullMessage"));
  const auto details = string(o, QLatin1StringView("technicalDetails"));
  const auto timestamp = referenceDate(o, QLatin1StringView("timestamp"));
  const auto severityText = string(o, QLatin1StringView("severity"));
  const auto source = string(o, QLatin1StringView("source"));
  if (!id || !shortMessage || !fullMessage || !details || !timestamp || !severityText || !source)
    return std::nullopt;
  const auto severity = ErrorSeverities::fromRawValue(*severityText);
  if (!severity) return std::nullopt;
  // The values are matched to the fields by position. Four of them are strings, so reordering
  // fields in the struct could swap texts without a compile error.
  return AppError{*id, *shortMessage, *fullMessage, *details, *timestamp, *severity, *source};
}

}  // namespace vantry
