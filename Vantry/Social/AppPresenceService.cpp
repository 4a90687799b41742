/*
 * Sends the user's presence heartbeat and keeps a map of when friends were last seen. One shared
 * instance holds both the heartbeat time, which throttles sending, and the published map. Callers
 * restore cached times first and then refresh; the refresh writes each row it reads to the map and
 * to the cache, from which a later restore can fill gaps.
 */
#include "AppPresenceService.h"

#include "Backend/RemoteDataCache.h"
#include "Social/SharingService.h"

#include "platform/core/Json.h"
#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"

#include <QJsonArray>

#include <memory>

namespace vantry {
namespace app_presence_detail {

const QString kCacheKey = QStringLiteral("app_presence");

// Held by pointer so that tests can drop the service and have shared() build a new one. A
// reference obtained before the reset dangles afterwards.
std::unique_ptr<AppPresenceService> &instance() {
  static std::unique_ptr<AppPresenceService> service;
  return service;
}

struct PresenceRow {
  QString userId;
  platform::Date lastSeenAt;
};

// Every row must read, or none is used.
std::optional<std::vector<PresenceRow>> decodeRows(const QByteArray &body) {
  const auto parsed = platform::json::parse(body);
  if (!parsed || !parsed->isArray()) return std::nullopt;
  std::vector<PresenceRow> rows;
  for (const QJsonValue &v : parsed->array()) {
    const QJsonValue user = v.toObject().value(QStringLiteral("user_id"));
    const QJsonValue seen = v.toObject().value(QStringLiteral("last_seen_at"));
    // An element that is not an object turns into an empty one and fails here as well. An empty
    // array still succeeds with no rows, so it is not reported as unreadable.
    if (!user.isString() || !seen.isString()) return std::nullopt;
    const platform::Result<platform::Date> date = SharingService::decodeISODate(seen.toString());
    if (!date.ok()) return std::nullopt;
    rows.push_back({user.toString(), date.value()});
  }
  return rows;
}

}  // namespace app_presence_detail

AppPresenceService &AppPresenceService::shared() {
  auto &p = app_presence_detail::instance();
  if (!p) p = std::make_unique<AppPresenceService>();
  return *p;
}
void AppPresenceService::resetSharedForTesting() { app_presence_detail::instance().reset(); }

QCoro::Task<> AppPresenceService::touch() {
  if (!platform::UserDefaults::standard().string(QStringLiteral("user_id"))) co_return;
  const platform::Date now = platform::Date::now();
  // With the last heartbeat at 12:00:00, a call at 12:09:59 (599 s) stops here and one at 12:10:00
  // (600 s) goes through.
  if (lastTouch && now.timeIntervalSince(*lastTouch) < kTouchInterval) co_return;
  // Set before the request, so calls made while it is in flight stop above.
  lastTouch = now;
  const platform::Result<QByteArray> reply =
      co_await SharingService::shared().post(QStringLiteral("rpc/touch_app_presence"), QByteArrayLiteral("{}"));
  if (!reply.ok()) lastTouch.reset();
}

void AppPresenceService::restoreCachedLastSeen(const std::vector<QString> &userIds) {
  for (const QString &id : userIds) {
    // An entry already in the map may come from a refresh, so the cached time must not replace it.
    if (lastSeen.get().count(id)) continue;
    const auto date = RemoteDataCache::shared().readDate(app_presence_detail::kCacheKey, id);
    if (date) lastSeen.mutate([&](auto &map) { map[id] = *date; });
  }
}

QCoro::Task<> AppPresenceService::refreshLastSeen(std::vector<QString> userIds) {
  namespace d = app_presence_detail;
  // Only user ids (UUIDs) reach the filter text.
  std::vector<QString> named;
  for (const QString &id : userIds)
    if (!id.isEmpty()) named.push_back(id);
  // With no ids left there is nobody to ask about, so no request is made.
  if (named.empty()) co_return;
  const std::optional<QString> ids = postgrest::inList(named);
  if (!ids) co_return;
  QueryItems query;
  query.emplace_back(QStringLiteral("select"), QStringLiteral("user_id,last_seen_at"));
  query.emplace_back(QStringLiteral("user_id"), *ids);
  const platform::Result<QByteArray> reply = co_await SharingService::shared().get(QStringLiteral("app_presence"), query);
  if (!reply.ok()) co_return;
  const auto rows = d::decodeRows(reply.value());
  if (!rows) {
    platform::logWarning(QStringLiteral("[AppPresenceService] an unreadable app_presence reply was ignored"));
    co_return;
  }
  // Users the reply leaves out keep their earlier entry, and if a user appears twice the later row
  // wins.
  for (const d::PresenceRow &row : *rows) {
    lastSeen.mutate([&](auto &map) { map[row.userId] = row.lastSeenAt; });
    RemoteDataCache::shared().saveDate(row.lastSeenAt, d::kCacheKey, row.userId);
  }
}

}  // namespace vantry
