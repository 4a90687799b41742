// Verification records for SharingService: read any user's credited days (with
// the remote row cache as fallback), upload the user's own, delete one.
#include "SharingService.h"

#include "Backend/RemoteDataCache.h"
#include "Backend/RowDecoding.h"

#include "platform/core/DateFormat.h"
#include "platform/core/Json.h"

#include <QJsonArray>
#include <QJsonDocument>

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

namespace sharing_verification_detail {

// The backend refused what the rows hold (a rule, a bound, a key), as opposed
// to not answering, a lapsed sign-in or a busy server: sent again alone, the
// other rows of the batch are kept.
bool refusesTheRows(const platform::HttpResponse &reply) {
  return reply.status >= 400 && reply.status < 500 && reply.status != 401 && reply.status != 408 &&
         reply.status != 429;
}

QByteArray rowsBody(const std::vector<VerificationDayRow> &rows) {
  QJsonArray body;
  for (const VerificationDayRow &r : rows) body.append(r.toJson());
  return platform::json::compact(body);
}

// The app's sentence for a day the backend would not take; the day stays on this computer.
QString refusedDayText(const VerificationDayRow &row, const platform::HttpResponse &reply) {
  const QString day =
      platform::DateFormat::styled(row.timestamp, platform::DateFormat::Style::medium, platform::DateFormat::Style::none);
  const auto o = QJsonDocument::fromJson(reply.body).object();
  const QString why = o.value(QLatin1String("code")).toString() == QLatin1String("42501")
                          ? QStringLiteral("the backend takes a day only of a habit it holds, and of a recorded "
                                           "habit only with a grade of its recording")
                          : SharingService::errorMessageFor(reply.body, QString());
  return QStringLiteral("Your friends won't see %1 as done yet: %2. It stays done on this computer.").arg(day, why);
}

}  // namespace sharing_verification_detail

QCoro::Task<bool> SharingService::uploadVerificationRows(std::vector<VerificationDayRow> rows) {
  namespace d = sharing_verification_detail;
  if (rows.empty()) co_return true;
  if (supabaseURL.isEmpty()) co_return false;
  RequestSpec spec;
  spec.method = QByteArrayLiteral("POST");
  spec.path = QStringLiteral("verification_records");
  spec.prefer = QStringLiteral("resolution=merge-duplicates,return=minimal");
  bool all = true;
  std::optional<QString> refused;
  const auto done = [&](bool result) {
    if (refused) errorMessage = refused;
    return result;
  };
  for (size_t start = 0; start < rows.size(); start += size_t(postgrest::kRowsPerRequest)) {
    const std::vector<VerificationDayRow> part(
        rows.begin() + long(start), rows.begin() + long(std::min(rows.size(), start + size_t(postgrest::kRowsPerRequest))));
    spec.body = d::rowsBody(part);
    const platform::Result<platform::HttpResponse> batch = co_await sendWithRefresh(spec);
    if (!batch.ok()) co_return done(false);
    if (checkResponse(batch.value()).ok()) continue;
    // One statement fails whole: a day the backend refuses must not keep the others from it.
    if (part.size() < 2 || !d::refusesTheRows(batch.value())) co_return done(false);
    for (const VerificationDayRow &row : part) {
      spec.body = d::rowsBody(std::vector<VerificationDayRow>(1, row));
      const platform::Result<platform::HttpResponse> one = co_await sendWithRefresh(spec);
      if (one.ok() && checkResponse(one.value()).ok()) continue;
      all = false;
      if (one.ok() && d::refusesTheRows(one.value()) && !refused) refused = d::refusedDayText(row, one.value());
    }
  }
  co_return done(all);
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
