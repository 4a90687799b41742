// Verification records for SharingService: read any user's credited days (with
// the remote row cache as fallback), upload the user's own, delete one.
#include "SharingService.h"

#include "Backend/RemoteDataCache.h"
#include "Backend/RowDecoding.h"

#include "platform/core/Json.h"

#include <QJsonArray>

namespace vantry {
namespace sharing_verification_detail {

const QString kKey = QStringLiteral("verification_records");

QueryItems recordsQuery(const QString &userId) {
  QueryItems items;
  items.emplace_back(QStringLiteral("user_id"), postgrest::eq(userId));
  items.emplace_back(QStringLiteral("select"), QStringLiteral("id,habit_id,timestamp,is_verified"));
  items.emplace_back(QStringLiteral("order"), QStringLiteral("timestamp.desc"));
  items.emplace_back(QStringLiteral("limit"), QStringLiteral("1000"));
  return items;
}

std::optional<FriendVerificationRecord> fromBackend(const QJsonValue &v, QString *error) {
  return FriendVerificationRecord::fromJson(v, platform::json::DateForm::Iso8601Lenient, error);
}

std::vector<FriendVerificationRecord> cached(const QString &userId) {
  return RemoteDataCache::shared()
      .readList<FriendVerificationRecord>(kKey, userId,
                                          [](const QJsonValue &v) { return FriendVerificationRecord::fromJson(v); })
      .value_or(std::vector<FriendVerificationRecord>{});
}

}  // namespace sharing_verification_detail

QCoro::Task<std::vector<FriendVerificationRecord>> SharingService::fetchVerificationRecords(QString userId) {
  namespace d = sharing_verification_detail;
  const platform::Result<QByteArray> reply =
      co_await get(QStringLiteral("verification_records"), d::recordsQuery(userId));
  if (!reply.ok()) co_return d::cached(userId);
  const auto records = decodeBackendRows<FriendVerificationRecord>(reply.value(), d::fromBackend);
  if (!records) co_return d::cached(userId);
  RemoteDataCache::shared().saveList(*records, d::kKey, userId,
                                     [](const FriendVerificationRecord &r) { return r.toJson(); });
  co_return *records;
}

QCoro::Task<bool> SharingService::uploadVerificationRows(std::vector<VerificationDayRow> rows) {
  if (rows.empty()) co_return true;
  QJsonArray body;
  for (const VerificationDayRow &r : rows) body.append(r.toJson());
  co_return co_await upsertRows(QStringLiteral("verification_records"), platform::json::compact(body));
}

QCoro::Task<> SharingService::deleteVerificationRecords(QString recordId) {
  if (recordId.isEmpty()) co_return;
  QueryItems query;
  query.emplace_back(QStringLiteral("id"), postgrest::eq(recordId));
  const platform::Result<void> dropped = co_await remove(QStringLiteral("verification_records"), query);
  (void)dropped;  // a failure is dropped: the next sync tries again
}

// The two uploads that merge rows on their primary key and want no rows back.
QCoro::Task<bool> SharingService::upsertRows(QString table, QByteArray body) {
  if (supabaseURL.isEmpty()) co_return false;
  RequestSpec spec{"POST", table, {}, body, QStringLiteral("resolution=merge-duplicates,return=minimal")};
  const platform::Result<platform::HttpResponse> reply = co_await sendWithRefresh(spec);
  if (!reply.ok()) co_return false;
  co_return checkResponse(reply.value()).ok();
}

std::vector<FriendVerificationRecord> SharingService::cachedVerificationRecords(const QString &userId) {
  return sharing_verification_detail::cached(userId);
}

}  // namespace vantry
