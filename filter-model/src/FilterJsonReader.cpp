#include "FilterJsonReader.h"

#include "platform/core/Json.h"

#include <QJsonValue>

namespace vantry::filter_json {

platform::json::DateForm platformDateForm(DateForm form) {
  return form == DateForm::Reference ? platform::json::DateForm::ReferenceSeconds
                                     : platform::json::DateForm::Iso8601Lenient;
}

std::optional<QByteArray> Reader::optBase64(QLatin1StringView key) {
  const auto text = optString(key);
  if (!text) return std::nullopt;
  const auto r = QByteArray::fromBase64Encoding(text->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!r) {
    fail(QStringLiteral("\"%1\": expected base64 text").arg(key));
    return std::nullopt;
  }
  return *r;
}

QByteArray Reader::base64(QLatin1StringView key) {
  if (ok() && !has(key)) fail(QStringLiteral("\"%1\": missing").arg(key));
  return optBase64(key).value_or(QByteArray());
}

std::vector<QString> Reader::strings(QLatin1StringView key) {
  if (ok() && !has(key)) fail(QStringLiteral("\"%1\": missing").arg(key));
  return optStringList(key).value_or(std::vector<QString>());
}

std::optional<QJsonObject> Reader::optObject(QLatin1StringView key) {
  if (!ok() || !has(key)) return std::nullopt;
  return object(key);
}

QJsonValue dateValue(platform::Date d, DateForm form) {
  return platform::json::dateValue(d, platformDateForm(form));
}

void putDate(QJsonObject &o, QLatin1StringView key, const std::optional<platform::Date> &d, DateForm form) {
  if (d) o.insert(key, dateValue(*d, form));
}

QJsonArray stringArray(const std::vector<QString> &strings) { return platform::json::toArray(strings); }

std::optional<QJsonObject> parseObject(const QByteArray &bytes) {
  const auto doc = platform::json::parse(bytes);
  if (!doc || !doc->isObject()) return std::nullopt;
  return doc->object();
}

std::optional<QJsonArray> parseArray(const QByteArray &bytes) {
  const auto doc = platform::json::parse(bytes);
  if (!doc || !doc->isArray()) return std::nullopt;
  return doc->array();
}

}  // namespace vantry::filter_json
