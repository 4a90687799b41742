/*
 * Builds the filters, URLs and row batches for PostgREST requests. The filter functions return
 * plain text; encodeQuery percent-encodes it when restUrl puts the address together, so values
 * must not be encoded beforehand.
 */
#include "PostgrestQuery.h"

#include "platform/core/Log.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>

namespace vantry::postgrest {

bool isUuid(const QString &text) {
  static const QRegularExpression re(
      QStringLiteral("^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
  return re.match(text).hasMatch();
}

QString eq(const QString &value) { return QStringLiteral("eq.") + value; }

// Commas and parentheses are syntax inside this filter, so the id must be a UUID before it is
// spliced in, here twice through %3.
std::optional<QString> orEq(const QString &columnA, const QString &columnB, const QString &id) {
  if (!isUuid(id)) {
    platform::logWarning(QStringLiteral("refused a filter on an id that is not a UUID"));
    return std::nullopt;
  }
  return QStringLiteral("(%1.eq.%3,%2.eq.%3)").arg(columnA, columnB, id);
}

// No value means no usable id, also for an empty list. Callers must not drop the filter then, as
// the request would match more rows.
std::optional<QString> inList(const std::vector<QString> &ids) {
  QStringList kept;
  int skipped = 0;
  for (const QString &id : ids) {
    if (isUuid(id)) kept << id;
    else ++skipped;
  }
  if (skipped) platform::logWarning(QStringLiteral("left %1 id(s) that are not UUIDs out of a filter").arg(skipped));
  if (kept.isEmpty()) return std::nullopt;
  return QStringLiteral("in.(") + kept.join(u',') + u')';
}

QString encodeQuery(const QueryItems &items) {
  QStringList parts;
  for (const auto &[name, value] : items)
    parts << QString::fromLatin1(QUrl::toPercentEncoding(name)) + u'=' +
                 QString::fromLatin1(QUrl::toPercentEncoding(value));
  return parts.join(u'&');
}

QUrl restUrl(const QString &base, const QString &path, const QueryItems &items) {
  QUrl url(base + QStringLiteral("/rest/v1/") + path);
  if (!items.empty()) url.setQuery(encodeQuery(items), QUrl::StrictMode);
  return url;
}

std::vector<QJsonArray> inRequests(const QJsonArray &rows) {
  std::vector<QJsonArray> parts;
  QStringList keys;
  for (const QJsonValue &row : rows) {
    // The REST layer refuses a batch whose rows name different columns.
    const QStringList rowKeys = row.toObject().keys();
    // Rows keep their order and are not regrouped: column sets A, A, B, A make three batches.
    // QJsonObject sorts its keys, so member order does not split a batch.
    if (parts.empty() || parts.back().size() == kRowsPerRequest || rowKeys != keys) parts.emplace_back();
    keys = rowKeys;
    parts.back().append(row);
  }
  return parts;
}

}  // namespace vantry::postgrest
