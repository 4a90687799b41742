// Query items for the table API and the URL they make. Values go into the URL
// percent-encoded, so a value can never add a parameter or end one early; values
// that PostgREST parses further (the ids inside "or=(…)" and "in.(…)") must be
// UUIDs, checked here before they reach a request.
#pragma once

#include <QJsonArray>
#include <QString>
#include <QUrl>

#include <optional>
#include <utility>
#include <vector>

namespace vantry {

// Name and value pairs, in the order given.
using QueryItems = std::vector<std::pair<QString, QString>>;

namespace postgrest {

bool isUuid(const QString &text);
QString eq(const QString &value);  // "eq." + value
// "(a.eq.<id>,b.eq.<id>)"; none when the id is not a UUID.
std::optional<QString> orEq(const QString &columnA, const QString &columnB, const QString &id);
// "in.(<id>,<id>…)" of the ids that are UUIDs; none when none is.
std::optional<QString> inList(const std::vector<QString> &ids);

// base + "/rest/v1/" + path, with the items as a fully percent-encoded query.
QUrl restUrl(const QString &base, const QString &path, const QueryItems &items = {});
QString encodeQuery(const QueryItems &items);

// The backend takes at most this many new rows in one request, all naming the
// same columns: a longer sync, or one whose rows name different columns, goes
// up in several, its rows in the same order.
inline constexpr qsizetype kRowsPerRequest = 500;
std::vector<QJsonArray> inRequests(const QJsonArray &rows);

}  // namespace postgrest
}  // namespace vantry
