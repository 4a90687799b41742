// The usage side of the uptime service: this device's traffic blocks, its day
// rows and the account's aged rows. Writers are upserts on the tables'
// conflict keys and only say whether they succeeded: the filter controller
// keeps what did not go up and sends it again.
#include "FilterUptimeService.h"

#include "FilterAccount.h"

#include "Backend/PostgrestQuery.h"

#include "filter-model/src/FilterDeviceID.h"

#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace vantry {

namespace {

// The wire keeps the platform key peers know.
const QString kTrafficPlatform = QStringLiteral("macos");

std::optional<QString> signedInUser() {
  std::optional<QString> id = platform::UserDefaults::standard().string(QStringLiteral("user_id"));
  if (id && id->isEmpty()) return std::nullopt;
  return id;
}

QJsonValue optionalInt(const std::optional<qint64> &v) { return v ? QJsonValue(*v) : QJsonValue(); }

QJsonObject trafficRow(const QString &userId, const QString &deviceId, const FilterTrafficBlock &block) {
  // The block's names stay on this computer: only its counts go up.
  return QJsonObject{{QStringLiteral("user_id"), userId},
                     {QStringLiteral("device_id"), deviceId},
                     {QStringLiteral("platform"), kTrafficPlatform},
                     {QStringLiteral("block_start"), FilterUptimeService::timestampText(block.start)},
                     {QStringLiteral("distinct_domain_count"), block.distinctDomainCount},
                     {QStringLiteral("total_query_count"), optionalInt(block.totalQueryCount)},
                     {QStringLiteral("unlocked_seconds"), optionalInt(block.unlockedSeconds)}};
}

// A usage row carries only its own value columns, so the day's steps stay as stored.
QJsonObject usageDayRow(const DeviceDayRow &row) {
  return QJsonObject{{QStringLiteral("device_id"), row.deviceId},
                     {QStringLiteral("platform"), row.platform ? QJsonValue(*row.platform) : QJsonValue()},
                     {QStringLiteral("day"), row.day},
                     {QStringLiteral("unlocked_seconds"), FilterUptimeService::jsonNullableInts(row.unlockedSeconds)},
                     {QStringLiteral("distinct_domains"), FilterUptimeService::jsonNullableInts(row.distinctDomains)}};
}

// A step row carries only its one step column, so the day's use stays as stored.
QJsonObject stepDayRow(const DeviceDayRow &row, const char *column, const std::optional<DeviceDayRow::Slots> &slots) {
  return QJsonObject{{QStringLiteral("device_id"), row.deviceId},
                     {QStringLiteral("platform"), row.platform ? QJsonValue(*row.platform) : QJsonValue()},
                     {QStringLiteral("day"), row.day},
                     {QLatin1String(column), FilterUptimeService::jsonNullableInts(slots)}};
}

// One bad row fails the whole reply, as a decoder of the list would.
std::optional<std::vector<DeviceDayRow>> dayRowsFromJson(const QByteArray &body) {
  const QJsonDocument doc = QJsonDocument::fromJson(body);
  if (!doc.isArray()) return std::nullopt;
  std::vector<DeviceDayRow> rows;
  for (const QJsonValue &v : doc.array()) {
    auto row = DeviceDayRow::fromJson(v);
    if (!row) return std::nullopt;
    rows.push_back(std::move(*row));
  }
  return rows;
}

// GCC 12 cannot keep an initializer list's array in a coroutine frame, so the
// coroutines below build their queries through these.
FilterUptimeService::Query dayRowsQuery(const QString &userId, const QString &firstDay, const QString &lastDay) {
  return {{QStringLiteral("user_id"), QStringLiteral("eq.") + userId},
          {QStringLiteral("and"), QStringLiteral("(day.gte.%1,day.lte.%2)").arg(firstDay, lastDay)},
          {QStringLiteral("select"), QStringLiteral("device_id,platform,day,unlocked_seconds,distinct_domains,steps,steps_quarter")},
          {QStringLiteral("order"), QStringLiteral("day.asc")}};
}

FilterUptimeService::Query agedRowsQuery(const QString &userId, const char *column, platform::Date before) {
  return {{QStringLiteral("user_id"), QStringLiteral("eq.") + userId},
          {QLatin1String(column), QStringLiteral("lt.") + FilterUptimeService::timestampText(before)}};
}

// The writers' common frame: an upsert on the table's conflict key; a failure is only "false".
QCoro::Task<bool> upsertRows(FilterUptimeService &service, QString table, QString conflictKey, QJsonArray rows) {
  if (rows.isEmpty()) co_return false;
  const std::optional<QString> token = co_await FilterAccount::validAccessToken();
  if (!token) co_return false;
  FilterUptimeService::Headers headers = service.requestHeaders(*token);
  for (auto &[name, value] : headers)
    if (name == "Prefer") value = "resolution=merge-duplicates,return=minimal";
  // A part the backend does not take ends the upload; the next one sends every row again.
  for (const QJsonArray &part : postgrest::inRequests(rows)) {
    const auto result = co_await service.post(table + QStringLiteral("?on_conflict=") + conflictKey, part, headers);
    if (!result.ok()) co_return false;
  }
  co_return true;
}

// Each row keeps its own device id; the user is always the signed-in one.
template <class Shape>
QCoro::Task<bool> upsertDayRows(FilterUptimeService &service, const std::vector<DeviceDayRow> &rows, Shape shape) {
  const std::optional<QString> userId = signedInUser();
  if (rows.empty() || !userId) co_return false;
  QJsonArray body;
  for (const DeviceDayRow &row : rows) {
    QJsonObject o = shape(row);
    o.insert(QStringLiteral("user_id"), *userId);
    body.append(o);
  }
  co_return co_await upsertRows(service, QStringLiteral("device_days"), QStringLiteral("user_id,device_id,day"),
                                std::move(body));
}

QCoro::Task<> pruneRows(FilterUptimeService &service, QString table, const char *startColumn, platform::Date before) {
  const std::optional<QString> userId = signedInUser();
  if (!userId) co_return;
  const std::optional<QString> token = co_await FilterAccount::validAccessToken();
  if (!token) co_return;
  // Only strictly older rows go; a failure leaves them for the next pass.
  const auto result =
      co_await service.remove(table, agedRowsQuery(*userId, startColumn, before), service.requestHeaders(*token));
  if (!result.ok()) platform::logWarning(QStringLiteral("[VTYFilter] prune: ") + result.error().localizedDescription());
}

}  // namespace

QJsonValue FilterUptimeService::jsonNullableInts(const std::optional<DeviceDayRow::Slots> &values) {
  if (!values) return QJsonValue();
  QJsonArray out;
  for (const std::optional<qint64> &v : *values) out.append(optionalInt(v));
  return out;
}


QCoro::Task<bool> FilterUptimeService::uploadTrafficBlocks(std::vector<FilterTrafficBlock> blocks) {
  const std::optional<QString> userId = signedInUser();
  if (blocks.empty() || !userId) co_return false;
  // Every block goes up as this computer's, whichever id tallied it.
  const QString deviceId = FilterDeviceID::current();
  QJsonArray rows;
  for (const FilterTrafficBlock &block : blocks) rows.append(trafficRow(*userId, deviceId, block));
  co_return co_await upsertRows(*this, QStringLiteral("filter_traffic_blocks"), QStringLiteral("user_id,device_id,block_start"),
                                std::move(rows));
}

QCoro::Task<bool> FilterUptimeService::uploadDeviceDays(std::vector<DeviceDayRow> rows) {
  co_return co_await upsertDayRows(*this, rows, usageDayRow);
}

QCoro::Task<bool> FilterUptimeService::uploadStepDays(std::vector<DeviceDayRow> rows) {
  const auto shape = [](const DeviceDayRow &row) { return stepDayRow(row, "steps", row.steps); };
  co_return co_await upsertDayRows(*this, rows, shape);
}

QCoro::Task<bool> FilterUptimeService::uploadStepsQuarterDays(std::vector<DeviceDayRow> rows) {
  const auto shape = [](const DeviceDayRow &row) { return stepDayRow(row, "steps_quarter", row.stepsQuarter); };
  co_return co_await upsertDayRows(*this, rows, shape);
}

QCoro::Task<bool> FilterUptimeService::upsertActivityHours(std::vector<std::pair<platform::Date, qint64>> hourSteps) {
  const std::optional<QString> userId = signedInUser();
  if (hourSteps.empty() || !userId) co_return false;
  const QString deviceId = FilterDeviceID::current();
  QJsonArray rows;
  for (const auto &hour : hourSteps)
    rows.append(QJsonObject{{QStringLiteral("user_id"), *userId},
                            {QStringLiteral("device_id"), deviceId},
                            {QStringLiteral("platform"), kTrafficPlatform},
                            {QStringLiteral("hour_start"), FilterUptimeService::timestampText(hour.first)},
                            {QStringLiteral("steps"), hour.second}});
  co_return co_await upsertRows(*this, QStringLiteral("activity_hours"), QStringLiteral("user_id,device_id,hour_start"),
                                std::move(rows));
}

QCoro::Task<std::optional<std::vector<DeviceDayRow>>> FilterUptimeService::fetchDeviceDays(
    QString firstDay, QString lastDay, DeviceDayScope scope, std::optional<QString> userId) {
  const bool friendsDays = userId.has_value();
  const std::optional<QString> user = friendsDays ? userId : signedInUser();
  if (!user || user->isEmpty()) co_return std::nullopt;
  Query query = dayRowsQuery(*user, firstDay, lastDay);
  // A friend's days are all of theirs; the scope picks among this account's devices.
  if (!friendsDays && scope != DeviceDayScope::all)
    query.emplace_back(QStringLiteral("device_id"),
                       (scope == DeviceDayScope::thisDevice ? QStringLiteral("eq.") : QStringLiteral("neq.")) +
                           FilterDeviceID::current());
  const auto body = co_await authorizedGet(QStringLiteral("device_days"), std::move(query));
  std::optional<std::vector<DeviceDayRow>> rows;
  if (body.ok()) rows = dayRowsFromJson(body.value());
  if (!rows) {
    if (!body.ok()) platform::logWarning(QStringLiteral("[VTYFilter] device days: ") + body.error().localizedDescription());
    else platform::logWarning(QStringLiteral("[VTYFilter] device days: a row could not be read"));
  }
  if (!friendsDays) co_return rows;
  // A friend's days are kept on disk, and read back when the fetch fails.
  if (rows) {
    mergeCachedDeviceDays(*rows, *user);
    co_return rows;
  }
  co_return cachedDeviceDays(*user);
}

QCoro::Task<> FilterUptimeService::pruneTrafficBlocks(platform::Date before) {
  co_await pruneRows(*this, QStringLiteral("filter_traffic_blocks"), "block_start", before);
}

QCoro::Task<> FilterUptimeService::pruneActivityHours(platform::Date before) {
  co_await pruneRows(*this, QStringLiteral("activity_hours"), "hour_start", before);
}

}  // namespace vantry
