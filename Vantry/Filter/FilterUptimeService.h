// The app's client of the backend's filter tables (filter_devices,
// filter_uptime_events, …): enrolment of this computer, its device statuses,
// and the upload of the filter's on/off events. Failures never reach screens
// as errors: they land in the published sentences, each starting with a fixed
// phrase ("Enroll failed: ", "Event upload failed: ", …).
#pragma once

#include "BrowserGuardHistory.h"
#include "FilterStatusEvent.h"
#include "FilterUpdateEvidence.h"

#include "filter-model/src/DeviceDayRow.h"
#include "filter-model/src/FilterConfigReconciliation.h"
#include "filter-model/src/FilterDeviceStatus.h"
#include "filter-model/src/FilterSubscription.h"
#include "filter-model/src/FilterTrafficBlock.h"
#include "filter-model/src/FilterUptimeEvent.h"

#include "platform/core/Observable.h"
#include "platform/core/Result.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonValue>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace platform {
struct HttpResponse;
}

namespace vantry {

class FilterUptimeService : public platform::ObservableObject {
 public:
  static FilterUptimeService &shared();
  // Tests: the next shared() builds a fresh service.
  static void resetSharedForTesting();

  platform::Published<std::vector<FilterDeviceStatus>> deviceStatuses{this};
  platform::Published<std::optional<QString>> errorMessage{this};
  platform::Published<std::optional<QString>> chromeSyncError{this};
  platform::Published<std::optional<QString>> listsNotice{this};
  platform::Published<std::optional<FilterSubscription>> activeSubscription{this};

  // Enrols this computer in the backend's filter devices.
  QCoro::Task<> registerDevice(std::optional<QString> attestation);
  // Marks this device's rows in the filter devices table with this platform.
  QCoro::Task<> stampMacPlatform();
  // The newest event of each of the account's devices, newest first.
  QCoro::Task<> refreshDeviceStatuses();
  // Removes a device's events and its device row; true when both went.
  QCoro::Task<bool> deleteDeviceEvents(QString deviceId);

  // Uploads the buffered and the daemon's evidence events, then, when asked,
  // an attestation that the filter is on.
  QCoro::Task<> flushAndAttest(bool attest);
  // Stores one event for the signed-in user; whether it was stored (a start
  // the backend already shows as on counts as stored).
  QCoro::Task<bool> uploadEvent(FilterUptimeEvent event);
  // The kind and time of a device's newest backend event; none when there is
  // none or it cannot be read.
  struct LatestEvent {
    FilterEventKind kind;
    platform::Date at;
  };
  QCoro::Task<std::optional<LatestEvent>> latestDeviceEvent(QString deviceId);
  // A user-disabled stop that an update restart explains becomes a
  // systemUpdate stop (same id); any other event comes back unchanged. Writes
  // its conclusion to the evidence log.
  static FilterUptimeEvent classifyStopEvent(const FilterUptimeEvent &event, const std::vector<FilterUptimeEvent> &ledger,
                                             const FilterUpdateEvidence::Snapshot &evidence);
  // Records a stop (removed when true, else switched off) unless the latest
  // recorded event already shows the filter off.
  QCoro::Task<> reportFilterState(bool removed);
  // The account's block set; a failure leaves a notice or an error sentence.
  QCoro::Task<FilterConfigFetch> fetchConfig();
  // Stores the block set as the account's (one row per user); no message on failure.
  QCoro::Task<bool> uploadConfig(FilterBlockSet blockSet);
  // How a failed list load shows: a notice, "Filter lists didn't load: …", or nothing.
  enum class ListsLoad { message, errorText, offline, loaded };
  void noteListsLoad(std::optional<QString> text, ListsLoad kind);
  // A failed read as the list notice takes it: offline for the transport
  // failures of a missing network, else the error's text.
  static std::pair<std::optional<QString>, ListsLoad> classifyFetchError(const platform::Error &error);
  // This month's active staked commitment, published; a failure keeps the old value.
  QCoro::Task<> loadSubscription();
  // A friend's fetched device days over the cached ones (one per device and
  // day, the fetched row winning), saved back; and what is cached.
  static void mergeCachedDeviceDays(const std::vector<DeviceDayRow> &rows, const QString &userId);
  static std::vector<DeviceDayRow> cachedDeviceDays(const QString &userId);

  // ---- The browser guard's history, uploaded as a filter device of its own.
  using GuardEvent = BrowserGuardHistory::Event;
  // The guard's history file and its current report, handed in by the
  // browser guard service (which owns both).
  struct GuardHistoryStore {
    std::function<std::vector<GuardEvent>()> loadAll;  // empty when missing or unreadable
    std::function<void(const std::vector<GuardEvent> &)> save;
    // The event the current report stands for (none when idle or unavailable).
    std::function<std::optional<GuardEvent>(platform::Date now)> reportEvent;
  };
  static void installGuardHistory(GuardHistoryStore store);
  // Throttled: at most one run a minute, none while one is out, none within
  // 15 minutes of a complete sync for the same user with nothing pending.
  QCoro::Task<> uploadBrowserGuardHistory(std::optional<GuardEvent> fromReport);
  QCoro::Task<bool> ensureChromeDevice();
  void markChromeSynced(const QString &userId);
  // The guard rows read back for the history page (platform "chrome", newest
  // first), one on/off event each; empty without a user id or on any failure.
  // The page turns them into devices and events with chromeGuardStatusesAndEvents.
  QCoro::Task<std::vector<FilterStatusEvent>> fetchChromeGuardHistory();

  // ---- The request frame every operation uses.
  using Headers = std::vector<std::pair<QByteArray, QByteArray>>;
  using Query = std::vector<std::pair<QString, QString>>;
  Headers requestHeaders(const QString &token) const;
  // `path` may carry its own query ("filter_devices?on_conflict=user_id,device_id").
  QCoro::Task<platform::Result<void>> post(QString path, QJsonValue body, Headers headers);
  QCoro::Task<platform::Result<QByteArray>> get(QString path, Query query, Headers headers);
  // With the signed-in user's token; without one it fails as signed out.
  QCoro::Task<platform::Result<QByteArray>> authorizedGet(QString path, Query query);
  QCoro::Task<platform::Result<void>> patch(QString path, Query query, QJsonObject body, Headers headers);
  QCoro::Task<platform::Result<void>> remove(QString path, Query query, Headers headers);
  // The error of a reply: none up to 399; "<METHOD> <path> failed (<status>)[: <body>]" above.
  static std::optional<platform::Error> checkResponse(const platform::HttpResponse &response, const QByteArray &method,
                                                      const QString &path);
  // The row timestamps: "yyyy-MM-dd'T'HH:mm:ss" in UTC, no zone.
  static QString timestampText(platform::Date date);
  // {"name": this computer's name, or null}.
  static QJsonObject deviceNameField();
  static constexpr const char *kErrorDomain = "FilterUptimeService";
  // Transport failures: the code is Qt's QNetworkReply::NetworkError.
  static constexpr const char *kTransportErrorDomain = "QNetworkReply";

  // Traffic and day rows of this device (the filter controller's upload pass).
  enum class DeviceDayScope { all, otherDevices, thisDevice };
  QCoro::Task<std::optional<std::vector<DeviceDayRow>>> fetchDeviceDays(QString firstDay, QString lastDay,
                                                                        DeviceDayScope scope,
                                                                        std::optional<QString> userId);
  // Whether the upsert of the blocks succeeded.
  QCoro::Task<bool> uploadTrafficBlocks(std::vector<FilterTrafficBlock> blocks);
  QCoro::Task<bool> uploadDeviceDays(std::vector<DeviceDayRow> rows);
  // This device's steps: per-hour rows, and day rows carrying hourly or quarter-hour steps only.
  QCoro::Task<bool> upsertActivityHours(std::vector<std::pair<platform::Date, qint64>> hourSteps);
  QCoro::Task<bool> uploadStepDays(std::vector<DeviceDayRow> rows);
  QCoro::Task<bool> uploadStepsQuarterDays(std::vector<DeviceDayRow> rows);
  // Deletes the user's rows that start before the date.
  QCoro::Task<> pruneTrafficBlocks(platform::Date before);
  QCoro::Task<> pruneActivityHours(platform::Date before);
  // Slots as JSON: an array with nulls where a slot is missing, or null without slots.
  static QJsonValue jsonNullableInts(const std::optional<DeviceDayRow::Slots> &values);

 private:
  FilterUptimeService() = default;
  QCoro::Task<platform::Result<QByteArray>> send(QByteArray method, QString path, Query query, QByteArray body,
                                                 Headers headers);
  // The newest event of a device, telling a failed read from an empty one.
  QCoro::Task<platform::Result<std::optional<LatestEvent>>> readLatestDeviceEvent(QString deviceId);
  bool isFlushingAndAttesting_ = false;
  std::optional<QString> chromeSyncedUser_;
  std::optional<platform::Date> chromeSyncedAt_;
  bool chromeSyncInFlight_ = false;
  std::optional<platform::Date> chromeRetryAfter_;
};

}  // namespace vantry
