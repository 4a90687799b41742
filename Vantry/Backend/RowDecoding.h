// Decoding a reply of the table API: a JSON array whose every row must decode,
// as a strict decoder has it (one bad row fails the whole reply).
#pragma once

#include "platform/core/Json.h"

#include <QByteArray>
#include <QJsonArray>
#include <QString>

#include <optional>
#include <vector>

namespace vantry {

// `decode(const QJsonValue &, QString *error) -> std::optional<T>`.
template <class T, class F>
std::optional<std::vector<T>> decodeBackendRows(const QByteArray &body, F decode, QString *error = nullptr) {
  const auto parsed = platform::json::parse(body);
  if (!parsed || !parsed->isArray()) {
    if (error) *error = QStringLiteral("The data couldn't be read because it isn't in the correct format.");
    return std::nullopt;
  }
  std::vector<T> out;
  const QJsonArray rows = parsed->array();
  out.reserve(size_t(rows.size()));
  for (const QJsonValue &v : rows) {
    QString e;
    std::optional<T> item = decode(v, &e);
    if (!item) {
      if (error) *error = QStringLiteral("The data couldn't be read because it is missing. (%1)").arg(e);
      return std::nullopt;
    }
    out.push_back(std::move(*item));
  }
  return out;
}

}  // namespace vantry
