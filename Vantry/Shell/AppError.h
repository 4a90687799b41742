// One app-level error as the user sees it in the banner, with a plain-text
// report for the detail sheet's Copy button.
#pragma once

#include "platform/core/Date.h"
#include "platform/core/Error.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <array>
#include <optional>

namespace vantry {

enum class ErrorSeverity { error, warning, info };

namespace ErrorSeverities {
inline constexpr std::array<ErrorSeverity, 3> allCases{ErrorSeverity::error, ErrorSeverity::warning,
                                                       ErrorSeverity::info};
QString rawValue(ErrorSeverity s);
QString capitalized(ErrorSeverity s);
std::optional<ErrorSeverity> fromRawValue(const QString &raw);  // exact, case-sensitive
}  // namespace ErrorSeverities

struct AppError {
  QUuid id;
  QString shortMessage;
  QString fullMessage;
  QString technicalDetails;
  platform::Date timestamp;
  ErrorSeverity severity = ErrorSeverity::error;
  QString source;

  // A fresh record for an error, as the store's report builds it.
  static AppError make(const platform::Error &error, const QString &source, const QString &shortMessage);

  QString reportText() const;
  QJsonObject toJson() const;
  static std::optional<AppError> fromJson(const QJsonObject &o);
  bool operator==(const AppError &) const = default;
};

}  // namespace vantry
