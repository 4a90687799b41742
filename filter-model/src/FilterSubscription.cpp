/*
 * Reads a subscription from two JSON shapes through one decoder. fromJson hands the record form
 * straight to decodeSubscription, while fromBackendRow first renames the keys to camel case and
 * then decodes with ISO-8601 dates. Only the record form is written here, by toJson.
 */
#include "FilterSubscription.h"

#include "platform/core/Json.h"

#include <QJsonArray>

namespace vantry {

namespace subscription_detail {
// "user_id" -> "userId"; leading and trailing underscores stay, as a decoder
// converting from snake case does.
QString camelFromSnake(const QString &key) {
  // Needed for keys that are camel case already: the lowering below would turn "userId" into
  // "userid".
  if (!key.contains(u'_')) return key;
  // first and last bracket the part between the outer underscores. For "_block_set_" they are 1
  // and 10, the words are "block" and "set", and the result is "_blockSet_".
  qsizetype first = 0;
  while (first < key.size() && key[first] == u'_') ++first;
  qsizetype last = key.size();
  while (last > first && key[last - 1] == u'_') --last;
  if (first == last) return key;
  // Skipping empty parts makes a doubled inner underscore count as one, so "a__b" gives "aB".
  const QStringList words = key.mid(first, last - first).split(u'_', Qt::SkipEmptyParts);
  QString out = key.left(first) + words.value(0).toLower();
  for (qsizetype i = 1; i < words.size(); ++i) out += words[i].left(1).toUpper() + words[i].mid(1).toLower();
  return out + key.mid(last);
}

QJsonValue convertKeys(const QJsonValue &v) {
  if (v.isObject()) {
    QJsonObject out;
    const QJsonObject o = v.toObject();
    // Recursing reaches the keys inside the nested block set too; values other than objects and
    // arrays pass through unchanged. If two keys convert to the same name, the one visited later
    // replaces the earlier.
    for (auto it = o.begin(); it != o.end(); ++it) out.insert(camelFromSnake(it.key()), convertKeys(it.value()));
    return out;
  }
  if (v.isArray()) {
    QJsonArray out;
    for (const QJsonValue &e : v.toArray()) out.append(convertKeys(e));
    return out;
  }
  return v;
}
}  // namespace subscription_detail

QString rawValue(FilterSubscriptionStatus status) {
  switch (status) {
    case FilterSubscriptionStatus::active: return QStringLiteral("active");
    case FilterSubscriptionStatus::settled: return QStringLiteral("settled");
    case FilterSubscriptionStatus::forfeited: return QStringLiteral("forfeited");
  }
  return {};
}

template <>
std::optional<FilterSubscriptionStatus> fromRaw<FilterSubscriptionStatus>(const QString &raw) {
  for (auto s : {FilterSubscriptionStatus::active, FilterSubscriptionStatus::settled,
                 FilterSubscriptionStatus::forfeited})
    if (rawValue(s) == raw) return s;
  return std::nullopt;
}

namespace subscription_detail {
std::optional<FilterSubscription> decodeSubscription(const QJsonObject &o, filter_json::DateForm dates) {
  filter_json::Reader r(o, dates);
  FilterSubscription s;
  s.id = r.uuid(QLatin1String("id"));
  s.userId = r.string(QLatin1String("userId"));
  s.commitmentId = r.optUuid(QLatin1String("commitmentId"));
  s.stakeCents = r.integer(QLatin1String("stakeCents"));
  s.month = r.integer(QLatin1String("month"));
  s.year = r.integer(QLatin1String("year"));
  // Status and block set stay optional until the check below, because a status can be a proper
  // string and still name no known status. Such a text rejects the whole subscription.
  const auto status = fromRaw<FilterSubscriptionStatus>(r.string(QLatin1String("status")));
  // The block set gets the same date form, as its dates are written the way the surrounding
  // object's are.
  const auto blockSet = FilterBlockSet::fromJson(r.object(QLatin1String("blockSet")), dates);
  s.createdAt = r.date(QLatin1String("createdAt"));
  if (!r.ok() || !status || !blockSet) return std::nullopt;
  s.status = *status;
  s.blockSet = *blockSet;
  return s;
}
}  // namespace subscription_detail

QJsonObject FilterSubscription::toJson() const {
  QJsonObject o;
  o.insert(QLatin1String("id"), platform::json::uuidText(id));
  o.insert(QLatin1String("userId"), userId);
  // Without a commitment the key is left out, not written as null.
  if (commitmentId) o.insert(QLatin1String("commitmentId"), platform::json::uuidText(*commitmentId));
  o.insert(QLatin1String("stakeCents"), filter_json::intValue(stakeCents));
  o.insert(QLatin1String("month"), filter_json::intValue(month));
  o.insert(QLatin1String("year"), filter_json::intValue(year));
  o.insert(QLatin1String("status"), rawValue(status));
  o.insert(QLatin1String("blockSet"), blockSet.toJson());
  // Must stay in the form that fromJson asks for with DateForm::Reference.
  o.insert(QLatin1String("createdAt"), createdAt.timeIntervalSinceReferenceDate());
  return o;
}

std::optional<FilterSubscription> FilterSubscription::fromJson(const QJsonObject &o) {
  return subscription_detail::decodeSubscription(o, filter_json::DateForm::Reference);
}

std::optional<FilterSubscription> FilterSubscription::fromBackendRow(const QJsonObject &row) {
  const QJsonObject converted = subscription_detail::convertKeys(row).toObject();
  return subscription_detail::decodeSubscription(converted, filter_json::DateForm::Iso8601);
}

}  // namespace vantry
