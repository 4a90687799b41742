// Day report rows for SharingService: the upsert of a batch, and the read of a
// user's recent reports with the remote row cache as fallback.
#include "SharingService.h"

#include "Backend/RemoteDataCache.h"
#include "Backend/RowDecoding.h"

#include "platform/core/Json.h"

#include <QJsonArray>

#include <algorithm>

namespace vantry {
namespace sharing_day_reports_detail {

const QString kKey = QStringLiteral("day_reports");

QueryItems reportsQuery(const QString &userId, const std::optional<QString> &earliestDay) {
  QueryItems items;
  items.emplace_back(QStringLiteral("user_id"), postgrest::eq(userId));
  items.emplace_back(QStringLiteral("select"), QStringLiteral("user_id,day,recordings,sleep_start,wake_at,naps,water_oz"));
  items.emplace_back(QStringLiteral("order"), QStringLiteral("day.desc"));
  items.emplace_back(QStringLiteral("limit"), QStringLiteral("400"));
  if (earliestDay) items.emplace_back(QStringLiteral("day"), QStringLiteral("gte.") + *earliestDay);
  return items;
}

std::optional<DayReport> fromBackend(const QJsonValue &v, QString *error) {
  return DayReport::fromJson(v, platform::json::DateForm::Iso8601Lenient, error);
}

std::vector<DayReport> cached(const QString &userId) {
  return RemoteDataCache::shared()
      .readList<DayReport>(kKey, userId,
                           [](const QJsonValue &v) { return DayReport::fromJson(v, platform::json::DateForm::Iso8601); })
      .value_or(std::vector<DayReport>{});
}

}  // namespace sharing_day_reports_detail

QCoro::Task<bool> SharingService::upsertDayReports(std::vector<DayReportRow> rows) {
  if (rows.empty()) co_return true;
  // A report leaves out what it lacks (an upsert keeps the stored value), so
  // the rows go up grouped by the columns they name, a request per group.
  std::vector<QJsonObject> objects;
  for (const DayReportRow &r : rows) objects.push_back(r.toJson());
  std::stable_sort(objects.begin(), objects.end(),
                   [](const QJsonObject &a, const QJsonObject &b) { return a.keys() < b.keys(); });
  QJsonArray body;
  for (const QJsonObject &o : objects) body.append(o);
  for (const QJsonArray &part : postgrest::inRequests(body))
    if (!co_await upsertRows(QStringLiteral("day_reports"), platform::json::compact(part))) co_return false;
  co_return true;
}

QCoro::Task<std::vector<DayReport>> SharingService::fetchDayReports(QString userId,
                                                                   std::optional<QString> earliestDay) {
  namespace d = sharing_day_reports_detail;
  const platform::Result<QByteArray> reply =
      co_await get(QStringLiteral("day_reports"), d::reportsQuery(userId, earliestDay));
  if (!reply.ok()) co_return d::cached(userId);
  const auto reports = decodeBackendRows<DayReport>(reply.value(), d::fromBackend);
  if (!reports) co_return d::cached(userId);
  RemoteDataCache::shared().saveList(*reports, d::kKey, userId, [](const DayReport &r) { return r.toJson(); });
  co_return *reports;
}

std::vector<DayReport> SharingService::cachedDayReports(const QString &userId) {
  return sharing_day_reports_detail::cached(userId);
}

}  // namespace vantry
