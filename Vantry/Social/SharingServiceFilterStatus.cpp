// Friends' filter devices and their on/off history for SharingService: two
// procedures per user, a memo for the whole process, and a copy on disk.
#include "SharingService.h"

#include "Backend/RemoteDataCache.h"

#include "FilterPlatforms.h"

#include "platform/core/Json.h"

#include <QJsonArray>

namespace vantry {
namespace sharing_filter_status_detail {

const QString kHistoryKey = QStringLiteral("filter_status_history");
const QString kDevicesKey = QStringLiteral("filter_devices");

QByteArray targetBody(const QString &userId) {
  QJsonObject body;
  body.insert(QLatin1String("target_user"), userId);
  return platform::json::compact(body);
}

std::optional<std::vector<FilterStatusEvent>> decodeHistory(const QByteArray &bytes) {
  const auto parsed = platform::json::parse(bytes);
  if (!parsed || !parsed->isArray()) return std::nullopt;
  std::vector<FilterStatusEvent> out;
  for (const QJsonValue &row : parsed->array()) {
    std::optional<FilterStatusEvent> event;
    if (!FilterStatusEvent::fromHistoryRow(row, event)) return std::nullopt;
    if (event) out.push_back(*event);  // a row without a usable time is dropped alone
  }
  return out;
}

std::optional<std::vector<FilterDeviceShareStatus>> decodeDevices(const QByteArray &bytes) {
  const auto parsed = platform::json::parse(bytes);
  if (!parsed || !parsed->isArray()) return std::nullopt;
  std::vector<FilterDeviceShareStatus> out;
  for (const QJsonValue &row : parsed->array()) {
    const auto status = FilterDeviceShareStatus::fromStatusRow(row);
    if (!status) return std::nullopt;
    out.push_back(*status);
  }
  return out;
}

void rememberNames(const std::vector<FilterDeviceShareStatus> &devices) {
  std::vector<FilterDeviceRow> rows;
  for (const FilterDeviceShareStatus &s : devices) rows.push_back({s.deviceId, s.platform, s.name, s.enrolledAt});
  rememberFilterDeviceNames(rows);
}

}  // namespace sharing_filter_status_detail

std::vector<FilterStatusEvent> SharingService::cachedFilterStatusHistory(const QString &userId) {
  namespace d = sharing_filter_status_detail;
  if (const auto it = sessionFilterHistory.find(userId); it != sessionFilterHistory.end()) return it->second;
  const std::vector<FilterStatusEvent> stored =
      RemoteDataCache::shared()
          .readList<FilterStatusEvent>(d::kHistoryKey, userId,
                                       [](const QJsonValue &v) { return FilterStatusEvent::fromJson(v); })
          .value_or(std::vector<FilterStatusEvent>{});
  if (!stored.empty()) sessionFilterHistory[userId] = stored;
  return stored;
}

std::vector<FilterDeviceShareStatus> SharingService::cachedFilterDevices(const QString &userId) {
  namespace d = sharing_filter_status_detail;
  if (const auto it = sessionFilterDevices.find(userId); it != sessionFilterDevices.end()) return it->second;
  const std::vector<FilterDeviceShareStatus> stored =
      RemoteDataCache::shared()
          .readList<FilterDeviceShareStatus>(d::kDevicesKey, userId,
                                             [](const QJsonValue &v) { return FilterDeviceShareStatus::fromJson(v); })
          .value_or(std::vector<FilterDeviceShareStatus>{});
  if (!stored.empty()) {
    sessionFilterDevices[userId] = stored;
    d::rememberNames(stored);
  }
  return stored;
}

QCoro::Task<std::vector<FilterStatusEvent>> SharingService::fetchFilterStatusHistory(QString targetUserId,
                                                                                     bool force) {
  namespace d = sharing_filter_status_detail;
  if (!force && sessionFilterHistoryFetched.count(targetUserId)) co_return cachedFilterStatusHistory(targetUserId);
  const platform::Result<QByteArray> reply =
      co_await post(QStringLiteral("rpc/filter_status_history"), d::targetBody(targetUserId));
  const auto events = reply.ok() ? d::decodeHistory(reply.value()) : std::nullopt;
  sessionFilterHistoryFetched.insert(targetUserId);
  if (!events) co_return cachedFilterStatusHistory(targetUserId);
  sessionFilterHistory[targetUserId] = *events;
  RemoteDataCache::shared().saveList(*events, d::kHistoryKey, targetUserId,
                                     [](const FilterStatusEvent &e) { return e.toJson(); });
  co_return *events;
}

QCoro::Task<std::vector<FilterDeviceShareStatus>> SharingService::fetchFilterDeviceStatuses(QString targetUserId,
                                                                                           bool force) {
  namespace d = sharing_filter_status_detail;
  if (!force && sessionFilterDevicesFetched.count(targetUserId)) co_return cachedFilterDevices(targetUserId);
  const platform::Result<QByteArray> reply =
      co_await post(QStringLiteral("rpc/filter_device_statuses"), d::targetBody(targetUserId));
  const auto devices = reply.ok() ? d::decodeDevices(reply.value()) : std::nullopt;
  sessionFilterDevicesFetched.insert(targetUserId);
  if (!devices) co_return cachedFilterDevices(targetUserId);
  d::rememberNames(*devices);
  sessionFilterDevices[targetUserId] = *devices;
  RemoteDataCache::shared().saveList(*devices, d::kDevicesKey, targetUserId,
                                     [](const FilterDeviceShareStatus &s) { return s.toJson(); });
  co_return *devices;
}

}  // namespace vantry
