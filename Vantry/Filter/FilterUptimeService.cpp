/*
 * Keeps a backend in step with this device's filter: it enrols the device, uploads its start, stop
 * and attestation events, exchanges the block lists and mirrors the history of a browser guard.
 * Operations that need the account read the stored user id, then get an access token, then pass
 * through one request function that returns failures as results. A flush ties the event side
 * together, sending buffered events, the ledger, the attestation and the guard history in that
 * order, and marks entries as sent only after a successful upload. Flags held across suspensions
 * keep flushes and guard syncs from overlapping.
 */
#include "FilterUptimeService.h"

#include "FilterAccount.h"

#include "filter-model/src/FilterAppGroupStore.h"
#include "filter-model/src/FilterBlockSet.h"
#include "filter-model/src/FilterDeviceID.h"
#include "filter-model/src/FilterPlatforms.h"

#include "platform/core/Async.h"
#include "platform/core/Date.h"
#include "platform/core/HttpClient.h"
#include "platform/core/Log.h"
#include "platform/core/SerialQueue.h"
#include "platform/core/UserDefaults.h"
#include "platform/system/DeviceInfo.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace vantry {

namespace {

// Returns a reference to the pointer itself, so shared can fill it and the test reset can clear
// it. A function-local static is set up on first use, independent of the start-up order of other
// globals.
FilterUptimeService *&uptimeServiceInstance() {
  static FilterUptimeService *service = nullptr;
  return service;
}

// Lives outside the service object, so an installed store survives resetSharedForTesting. Until
// installGuardHistory runs, its functions are empty and have to be tested before a call.
FilterUptimeService::GuardHistoryStore &guardHistoryStore() {
  static FilterUptimeService::GuardHistoryStore store;
  return store;
}

// The user every operation acts for, read when it starts.
std::optional<QString> storedUserId() { return platform::UserDefaults::standard().string(QStringLiteral("user_id")); }

// The wire keeps the platform key peers know; this computer reports as "macos".
const QString kThisPlatform = QStringLiteral("macos");

// Rows' dates: internet date-time with fractional seconds, else without; the
// backend also writes "+00:00" zones and microseconds, which parseEither reads.
std::optional<platform::Date> rowDate(const QJsonValue &v) {
  // Text written by timestampText, such as 2024-05-01T10:11:12, gets its zone from the second
  // attempt; text that already names one is taken by the first.
  if (!v.isString()) return std::nullopt;
  if (auto d = platform::Iso8601::parseEither(v.toString())) return d;
  // Timestamps the service wrote itself carry no zone: they are UTC.
  return platform::Iso8601::parseEither(v.toString() + QStringLiteral("Z"));
}

// The first of an event row's date texts that does not parse.
std::optional<QString> unparseableDate(const QJsonObject &row) {
  static const QLatin1StringView keys[] = {QLatin1StringView("created_at"), QLatin1StringView("client_at")};
  for (const QLatin1StringView key : keys) {
    const QJsonValue date = row.value(key);
    // Missing, null or non-text dates pass here, and the caller decides whether it can do without
    // them. If both dates are bad, created_at is the one named.
    if (date.isString() && !rowDate(date)) return date.toString();
  }
  return std::nullopt;
}

QString errorPrefixed(const char *phrase, const platform::Error &error) {
  return QString::fromLatin1(phrase) + error.localizedDescription();
}


// GCC 12 cannot keep an initializer list's array in a coroutine frame, so the
// coroutines below build their queries and rows through these.
FilterUptimeService::Query deviceQuery(const QString &userId, const QString &deviceId) {
  // In PostgREST filters, eq. before a value means equality, and separate pairs must all hold.
  // Both are needed: with the user id alone, a patch or delete would reach the user's other
  // devices.
  return {{QStringLiteral("user_id"), QStringLiteral("eq.") + userId},
          {QStringLiteral("device_id"), QStringLiteral("eq.") + deviceId}};
}

FilterUptimeService::Query relabelQuery(const QString &userId, const QString &deviceId) {
  FilterUptimeService::Query q = deviceQuery(userId, deviceId);
  // In SQL a comparison with null is not true, so neq alone would pass over rows without a
  // platform; null is therefore asked for separately. Rows that already have the label do not
  // match, so a second run leaves them alone.
  q.emplace_back(QStringLiteral("or"), QStringLiteral("(platform.is.null,platform.neq.%1)").arg(kThisPlatform));
  return q;
}

// stampMacPlatform sends one and the same filter and body to each table named here, so a table
// added to the list needs user_id, device_id and platform columns.
QStringList relabelledTables() {
  return {QStringLiteral("filter_devices"), QStringLiteral("filter_traffic_blocks"), QStringLiteral("device_days"),
          QStringLiteral("activity_hours")};
}

QJsonObject platformField() { return QJsonObject{{QStringLiteral("platform"), kThisPlatform}}; }

// The limit applies after the ordering, so the 500 rows that arrived last come back.
// refreshDeviceStatuses then sorts them again by the time the event happened.
FilterUptimeService::Query statusesQuery(const QString &userId) {
  return {{QStringLiteral("user_id"), QStringLiteral("eq.") + userId},
          {QStringLiteral("select"), QStringLiteral("device_id,platform,kind,stop_reason,client_at,created_at")},
          {QStringLiteral("order"), QStringLiteral("created_at.desc")},
          {QStringLiteral("limit"), QStringLiteral("500")}};
}

// Ordered by the client's time, unlike the two other event queries, so the limit keeps the events
// that happened last, not those that arrived last.
FilterUptimeService::Query chromeGuardHistoryQuery(const QString &userId) {
  return {{QStringLiteral("user_id"), QStringLiteral("eq.") + userId},
          {QStringLiteral("platform"), QStringLiteral("eq.chrome")},
          {QStringLiteral("select"), QStringLiteral("device_id,platform,kind,stop_reason,client_at,created_at")},
          {QStringLiteral("order"), QStringLiteral("client_at.desc")},
          {QStringLiteral("limit"), QStringLiteral("5000")}};
}

// Asks for fifty rows, not one: buffered events can go up late, so the last to arrive need not be
// the last to happen. readLatestDeviceEvent picks the latest among them.
FilterUptimeService::Query latestQuery(const QString &userId, const QString &deviceId) {
  FilterUptimeService::Query q = deviceQuery(userId, deviceId);
  q.emplace_back(QStringLiteral("select"), QStringLiteral("kind,client_at,created_at"));
  q.emplace_back(QStringLiteral("order"), QStringLiteral("created_at.desc"));
  q.emplace_back(QStringLiteral("limit"), QStringLiteral("50"));
  return q;
}

// The explicit nulls matter. In a merging upsert they overwrite stored values, so enrolling again
// clears an earlier unenrolment or retirement, and a call without an attestation clears the stored
// one.
QJsonObject deviceRow(const QString &userId, const std::optional<QString> &attestation) {
  QJsonObject row{{QStringLiteral("user_id"), userId},
                  {QStringLiteral("device_id"), FilterDeviceID::current()},
                  {QStringLiteral("platform"), kThisPlatform},
                  {QStringLiteral("attestation"), attestation ? QJsonValue(*attestation) : QJsonValue()},
                  {QStringLiteral("unenrolled_at"), QJsonValue()},
                  {QStringLiteral("retired_at"), QJsonValue()}};
  row.insert(QStringLiteral("name"), FilterUptimeService::deviceNameField().value(QStringLiteral("name")));
  return row;
}

// The event's own id stays local: it marks entries as sent and is not part of the row. A missing
// stop reason is written as null.
QJsonObject eventRow(const QString &userId, const FilterUptimeEvent &event) {
  return QJsonObject{{QStringLiteral("user_id"), userId},
                     {QStringLiteral("device_id"), event.deviceId},
                     {QStringLiteral("platform"), event.platform},
                     {QStringLiteral("kind"), rawValue(event.kind)},
                     {QStringLiteral("stop_reason"),
                      event.stopReason ? QJsonValue(rawValue(*event.stopReason)) : QJsonValue()},
                     {QStringLiteral("client_at"), FilterUptimeService::timestampText(event.clientAt)}};
}

// Events built here go straight to uploadEvent and are not put in the buffer or the ledger, so a
// later flush does not retry one that fails.
FilterUptimeEvent newEvent(const QString &userId, FilterEventKind kind, std::optional<FilterStopReason> reason,
                           platform::Date at) {
  return FilterUptimeEvent{QUuid::createUuid(), userId, FilterDeviceID::current(), kThisPlatform, kind, reason, at};
}

// Buffered and ledger events go up as this computer's, whatever id they were written with.
FilterUptimeEvent asThisDevice(FilterUptimeEvent e, const QString &deviceId) {
  // Changes a copy, so ledger entries keep the device id they were written with. classifyStopEvent
  // compares those original ids and has to run before this step.
  e.deviceId = deviceId;
  e.platform = kThisPlatform;
  return e;
}

}  // namespace

FilterUptimeService &FilterUptimeService::shared() {
  // Created on first use and not deleted afterwards, so coroutines that still refer to the service
  // do not lose it under their feet.
  FilterUptimeService *&service = uptimeServiceInstance();
  if (!service) service = new FilterUptimeService();
  return *service;
}

void FilterUptimeService::resetSharedForTesting() {
  // Work still in flight may hold the old one: keep it, as AuthManager does.
  uptimeServiceInstance() = nullptr;
}

// ---- Request frame.

FilterUptimeService::Headers FilterUptimeService::requestHeaders(const QString &token) const {
  // The anonymous key goes with each request, while the bearer token stands for the signed-in
  // user. Prefer asks for the written rows back; the upserts replace just that entry.
  return {{"apikey", FilterAccount::current().anonKey.toUtf8()},
          {"Authorization", "Bearer " + token.toUtf8()},
          {"Content-Type", "application/json"},
          {"Prefer", "return=representation"}};
}

std::optional<platform::Error> FilterUptimeService::checkResponse(const platform::HttpResponse &response,
                                                                  const QByteArray &method, const QString &path) {
  const QString domain = QString::fromLatin1(kErrorDomain);
  const QString what = QString::fromLatin1(method) + u' ' + path;
  if (response.isTransportError()) {
    // Gives a time-out Qt's own code whatever networkError holds, so classifyFetchError recognises
    // it as a lost connection.
    const int code = response.timedOut ? int(QNetworkReply::TimeoutError) : response.networkError;
    return platform::Error(QString::fromLatin1(kTransportErrorDomain), code, what + QStringLiteral(": no HTTP response"));
  }
  // Status 399 still passes and 400 is the first failure. The status becomes the error's code, and
  // the domain gives it its meaning: HTTP 401 is unauthorized, while Qt's network error 401 is an
  // internal server error.
  if (response.status <= 399) return std::nullopt;
  QString text = what + QStringLiteral(" failed (%1)").arg(response.status);
  const QString body = QString::fromUtf8(response.body).trimmed();
  // Caps the quoted reply at 300 characters, so a whole error page does not end up in a message
  // shown to the user.
  if (!body.isEmpty()) text += QStringLiteral(": ") + body.left(300);
  return platform::Error(domain, response.status, text);
}

QCoro::Task<platform::Result<QByteArray>> FilterUptimeService::send(QByteArray method, QString path, Query query,
                                                                    QByteArray body, Headers headers) {
  platform::HttpRequest request;
  // Copied, while the body and headers are moved, because the method and path are needed again for
  // the error text once the reply is in.
  request.method = method;
  QUrl url(FilterAccount::current().backendURL + QStringLiteral("/rest/v1/") + path);
  // The path may bring a query of its own, as the upserts do with on_conflict. Building the items
  // from the URL keeps that part and appends to it.
  if (!query.empty()) {
    QUrlQuery items(url);
    for (const auto &[name, value] : query) items.addQueryItem(name, value);
    url.setQuery(items);
  }
  request.url = url;
  request.body = std::move(body);
  request.timeoutMs = 60000;
  request.headers = std::move(headers);
  const platform::HttpResponse response = co_await platform::HttpClient::shared().send(std::move(request));
  if (auto error = checkResponse(response, method, path)) co_return *error;
  co_return response.body;
}

QCoro::Task<platform::Result<void>> FilterUptimeService::post(QString path, QJsonValue body, Headers headers) {
  // QJsonDocument is built from an array or an object, not from a bare QJsonValue, hence the two
  // forms. A value that is neither would go out as an empty object.
  const QByteArray bytes = body.isArray() ? QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact)
                                          : QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
  const auto result = co_await send("POST", path, {}, bytes, std::move(headers));
  if (!result.ok()) co_return result.error();
  co_return platform::Result<void>::success();
}

QCoro::Task<platform::Result<QByteArray>> FilterUptimeService::get(QString path, Query query, Headers headers) {
  co_return co_await send("GET", path, std::move(query), {}, std::move(headers));
}

QCoro::Task<platform::Result<QByteArray>> FilterUptimeService::authorizedGet(QString path, Query query) {
  const std::optional<QString> token = co_await FilterAccount::validAccessToken();
  // The anonymous key would read no rows and look like an empty success.
  if (!token)
    co_return platform::Error(QString::fromLatin1(kErrorDomain), 401,
                              QStringLiteral("GET %1: not signed in").arg(path));
  co_return co_await get(std::move(path), std::move(query), requestHeaders(*token));
}

// The query alone chooses the rows, here and in remove. An empty one would address the whole
// table, so callers pass at least a user and a device filter.
QCoro::Task<platform::Result<void>> FilterUptimeService::patch(QString path, Query query, QJsonObject body,
                                                               Headers headers) {
  const auto result =
      co_await send("PATCH", path, std::move(query), QJsonDocument(body).toJson(QJsonDocument::Compact), std::move(headers));
  if (!result.ok()) co_return result.error();
  co_return platform::Result<void>::success();
}

QCoro::Task<platform::Result<void>> FilterUptimeService::remove(QString path, Query query, Headers headers) {
  const auto result = co_await send("DELETE", path, std::move(query), {}, std::move(headers));
  if (!result.ok()) co_return result.error();
  co_return platform::Result<void>::success();
}

// Writes whole seconds without a zone; rowDate adds the zone when the text comes back. Events less
// than a second apart can therefore return with equal times.
QString FilterUptimeService::timestampText(platform::Date date) {
  return date.toQDateTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
}

QJsonObject FilterUptimeService::deviceNameField() {
  const QString name = platform::DeviceInfo::computerName().trimmed();
  // A blank computer name is sent as null, which clears the stored name instead of saving an empty
  // one.
  return QJsonObject{{"name", name.isEmpty() ? QJsonValue() : QJsonValue(name)}};
}

// ---- Devices.

QCoro::Task<> FilterUptimeService::registerDevice(std::optional<QString> attestation) {
  const std::optional<QString> userId = storedUserId();
  if (!userId) co_return;
  const std::optional<QString> token = co_await FilterAccount::validAccessToken();
  if (!token) co_return;
  const QJsonObject row = deviceRow(*userId, attestation);
  Headers headers = requestHeaders(*token);
  // Turns the insert into an upsert: together with on_conflict in the path, a device that is
  // already enrolled has its row updated instead of being refused as a duplicate.
  for (auto &[name, value] : headers)
    if (name == "Prefer") value = "resolution=merge-duplicates,return=representation";
  const auto result = co_await post(QStringLiteral("filter_devices?on_conflict=user_id,device_id"), row, headers);
  if (!result.ok()) errorMessage = errorPrefixed("Enroll failed: ", result.error());
}

QCoro::Task<> FilterUptimeService::stampMacPlatform() {
  const std::optional<QString> userId = storedUserId();
  if (!userId || userId->isEmpty()) co_return;
  const std::optional<QString> token = co_await FilterAccount::validAccessToken();
  if (!token) co_return;
  const QString deviceId = FilterDeviceID::current();
  const Query query = relabelQuery(*userId, deviceId);
  // A table that fails is skipped; the others still get their label.
  for (const QString &table : relabelledTables())
    (void)co_await patch(table, query, platformField(), requestHeaders(*token));
  (void)co_await patch(QStringLiteral("filter_devices"), deviceQuery(*userId, deviceId), deviceNameField(),
                       requestHeaders(*token));
}

// The published list is replaced only after the whole reply has been read, so a failed request or
// a bad row leaves the previous list beside the error. Having no stored user is different and
// empties the list.
QCoro::Task<> FilterUptimeService::refreshDeviceStatuses() {
  const std::optional<QString> userId = storedUserId();
  if (!userId) {
    deviceStatuses = {};
    co_return;
  }
  const auto body = co_await authorizedGet(QStringLiteral("filter_uptime_events"), statusesQuery(*userId));
  if (!body.ok()) {
    errorMessage = errorPrefixed("Load devices failed: ", body.error());
    co_return;
  }
  const QJsonArray rows = QJsonDocument::fromJson(body.value()).array();
  std::vector<FilterDeviceStatus> statuses;
  for (const QJsonValue &v : rows) {
    const QJsonObject row = v.toObject();
    // A date text that does not parse names itself, as the row decoder says it.
    if (const std::optional<QString> bad = unparseableDate(row)) {
      errorMessage = QStringLiteral("Load devices failed: Unparseable date: ") + *bad;
      co_return;
    }
    const auto kind = fromRaw<FilterEventKind>(row.value(QStringLiteral("kind")).toString());
    const auto createdAt = rowDate(row.value(QStringLiteral("created_at")));
    if (!kind || !createdAt) {
      errorMessage = QStringLiteral("Load devices failed: a device event row could not be read");
      co_return;
    }
    FilterDeviceStatus s;
    s.deviceId = row.value(QStringLiteral("device_id")).toString();
    s.platform = row.value(QStringLiteral("platform")).toString();
    s.latestKind = *kind;
    // Not checked like the kind above: a missing or unknown reason does not reject the row.
    s.stopReason = fromRaw<FilterStopReason>(row.value(QStringLiteral("stop_reason")).toString());
    // The client's time says when the event happened; the arrival time stands in when there is
    // none. An event of 09:00 uploaded at 11:00 counts as 09:00.
    s.at = rowDate(row.value(QStringLiteral("client_at"))).value_or(*createdAt);
    statuses.push_back(std::move(s));
  }
  // Newest first, so the loop below can keep the first row it meets for a device and drop the
  // rest: A 10:05, B 10:02, A 10:00 becomes A 10:05, B 10:02. The sort is stable, so of two equal
  // times the row that arrived later wins.
  std::stable_sort(statuses.begin(), statuses.end(), [](const auto &a, const auto &b) { return a.at > b.at; });
  std::vector<FilterDeviceStatus> latest;
  for (const auto &s : statuses)
    if (std::none_of(latest.begin(), latest.end(), [&](const auto &l) { return l.deviceId == s.deviceId; }))
      latest.push_back(s);
  deviceStatuses = std::move(latest);
}

QCoro::Task<bool> FilterUptimeService::deleteDeviceEvents(QString deviceId) {
  const std::optional<QString> userId = storedUserId();
  if (!userId) co_return false;
  const std::optional<QString> token = co_await FilterAccount::validAccessToken();
  if (!token) co_return false;
  const Query query = deviceQuery(*userId, deviceId);
  auto result = co_await remove(QStringLiteral("filter_uptime_events"), query, requestHeaders(*token));
  // The device row goes only after its events are gone. If this second request fails, the device
  // is still enrolled and the removal can be repeated.
  if (result.ok()) result = co_await remove(QStringLiteral("filter_devices"), query, requestHeaders(*token));
  if (!result.ok()) {
    errorMessage = errorPrefixed("Unenroll failed: ", result.error());
    co_return false;
  }
  // Rebuilds the list from the backend instead of editing it here. The result stays true even if
  // this reload fails, because the deletion itself is done.
  co_await refreshDeviceStatuses();
  co_return true;
}

// Returns an empty list for no user, a failed request, an unreadable reply and a real lack of
// history alike, and does not set errorMessage. A caller cannot tell these cases apart.
QCoro::Task<std::vector<FilterStatusEvent>> FilterUptimeService::fetchChromeGuardHistory() {
  const std::optional<QString> userId = storedUserId();
  if (!userId || userId->isEmpty()) co_return {};
  const auto body = co_await authorizedGet(QStringLiteral("filter_uptime_events"), chromeGuardHistoryQuery(*userId));
  if (!body.ok()) co_return {};
  QJsonParseError parse;
  const QJsonDocument doc = QJsonDocument::fromJson(body.value(), &parse);
  if (parse.error != QJsonParseError::NoError || !doc.isArray()) co_return {};
  std::vector<FilterStatusEvent> rows;
  for (const QJsonValue &v : doc.array()) {
    const QJsonObject row = v.toObject();
    const auto kind = fromRaw<FilterEventKind>(row.value(QStringLiteral("kind")).toString());
    const auto createdAt = rowDate(row.value(QStringLiteral("created_at")));
    const QJsonValue deviceId = row.value(QStringLiteral("device_id"));
    if (!kind || !createdAt || !deviceId.isString()) co_return {};  // one bad row fails the reply
    FilterStatusEvent e;
    e.deviceId = deviceId.toString();
    const QJsonValue platform = row.value(QStringLiteral("platform"));
    e.platform = platform.isString() ? platform.toString() : QStringLiteral("chrome");
    e.at = rowDate(row.value(QStringLiteral("client_at"))).value_or(*createdAt);
    // Anything but a stop counts as on, so an attestation row shows the guard as on too.
    e.isOn = *kind != FilterEventKind::tunnelStopped;
    const QJsonValue reason = row.value(QStringLiteral("stop_reason"));
    // Kept as raw text, so a reason that FilterStopReason does not know is still passed on. Rows
    // that are on carry no reason, even if the backend has one.
    if (!e.isOn && reason.isString()) e.reason = reason.toString();
    rows.push_back(std::move(e));
  }
  co_return rows;
}

// ---- Events.

QCoro::Task<std::optional<FilterUptimeService::LatestEvent>> FilterUptimeService::latestDeviceEvent(QString deviceId) {
  // Folds a failed read into "no event". That suits reportFilterState, which then does nothing,
  // and uploadEvent, which then uploads; the guard sync needs the difference and calls
  // readLatestDeviceEvent itself.
  const auto read = co_await readLatestDeviceEvent(std::move(deviceId));
  co_return read.ok() ? read.value() : std::nullopt;
}

QCoro::Task<platform::Result<std::optional<FilterUptimeService::LatestEvent>>> FilterUptimeService::readLatestDeviceEvent(
    QString deviceId) {
  const std::optional<QString> userId = storedUserId();
  if (!userId) co_return platform::Error(QString::fromLatin1(kErrorDomain), 401, QStringLiteral("not signed in"));
  const auto body = co_await authorizedGet(QStringLiteral("filter_uptime_events"), latestQuery(*userId, deviceId));
  if (!body.ok()) co_return body.error();
  // Stays empty for a reply without rows, which is a success and not an error. The guard sync
  // takes it to mean that the backend has no history.
  std::optional<LatestEvent> newest;
  for (const QJsonValue &v : QJsonDocument::fromJson(body.value()).array()) {
    const QJsonObject row = v.toObject();
    const auto kind = fromRaw<FilterEventKind>(row.value(QStringLiteral("kind")).toString());
    const auto createdAt = rowDate(row.value(QStringLiteral("created_at")));
    // One bad row fails the whole reply.
    if (!kind || !createdAt)
      co_return platform::Error(QString::fromLatin1(kErrorDomain), 0, QStringLiteral("an event row could not be read"));
    const platform::Date at = rowDate(row.value(QStringLiteral("client_at"))).value_or(*createdAt);
    // Only a strictly later time replaces the choice, so of two events with equal times the first
    // in the reply stays, which is the one that arrived last.
    if (!newest || at > newest->at) newest = LatestEvent{*kind, at};
  }
  co_return newest;
}

// True means the backend already reflects the event, not that a row was added, and a flush marks
// the event as sent on it. False leaves the event for a later flush.
QCoro::Task<bool> FilterUptimeService::uploadEvent(FilterUptimeEvent event) {
  const std::optional<QString> userId = storedUserId();
  if (!userId || userId->isEmpty()) co_return false;
  const std::optional<QString> token = co_await FilterAccount::validAccessToken();
  if (!token) co_return false;
  if (event.kind == FilterEventKind::tunnelStarted) {
    // Costs one extra read for each start. If that read fails the result is empty and the start is
    // uploaded anyway, so a failed check does not lose it.
    const auto latest = co_await latestDeviceEvent(event.deviceId);
    // The backend already shows this device filtering: a second start is noise.
    if (latest && isOnKind(latest->kind)) co_return true;
  }
  const QJsonObject row = eventRow(*userId, event);
  const auto result = co_await post(QStringLiteral("filter_uptime_events"), row, requestHeaders(*token));
  if (!result.ok()) {
    errorMessage = errorPrefixed("Event upload failed: ", result.error());
    co_return false;
  }
  // Other operations write to the same message, so a success takes down only the text this method
  // puts up. A "Load devices failed" message stays.
  if (errorMessage.get() && errorMessage.get()->startsWith(QStringLiteral("Event upload failed"))) errorMessage = std::nullopt;
  co_return true;
}

QCoro::Task<> FilterUptimeService::reportFilterState(bool removed) {
  const std::optional<QString> userId = storedUserId();
  if (!userId) co_return;
  const QString deviceId = FilterDeviceID::current();
  const auto latest = co_await latestDeviceEvent(deviceId);
  // There must be an on state to close, so a failed read, no events or a last stop all send
  // nothing. If the last event is stamped 12:00:05 while the clock here says 12:00:00, the stop
  // below is stamped 12:00:06.
  if (!latest || !isOnKind(latest->kind)) co_return;
  // Always after the event it closes, even when that one is stamped ahead of us.
  const FilterUptimeEvent stop =
      newEvent(*userId, FilterEventKind::tunnelStopped,
               removed ? FilterStopReason::configurationRemoved : FilterStopReason::userDisabled,
               std::max(platform::Date::now(), latest->at.addingTimeInterval(1)));
  (void)co_await uploadEvent(stop);
}

QCoro::Task<> FilterUptimeService::flushAndAttest(bool attest) {
  // The flag is held over the suspensions below, and a call made meanwhile returns at once, its
  // wish to attest included. A way out added after this point must clear the flag, or later
  // flushes would do nothing.
  if (isFlushingAndAttesting_) co_return;
  isFlushingAndAttesting_ = true;
  const std::optional<QString> userId = storedUserId();
  if (!userId) {
    isFlushingAndAttesting_ = false;
    co_return;
  }
  const QString deviceId = FilterDeviceID::current();
  platform::UserDefaults *suite = &platform::UserDefaults::appGroup();
  QSet<QUuid> sent;
  // Uploads run one at a time in stored order, because the check for a repeated start looks at
  // what the backend has received so far. A failure does not end the loop; that event stays
  // buffered for the next flush.
  for (const FilterUptimeEvent &e : loadBufferedFilterEvents(suite)) {
    const bool sentOne = co_await uploadEvent(asThisDevice(e, deviceId));
    if (sentOne) sent.insert(e.id);
  }
  // Removes by id instead of emptying the buffer, so events that failed, or were added while the
  // uploads were suspended, remain.
  if (!sent.isEmpty()) removeBufferedFilterEvents(sent, suite);

  // The ledger is kept whole and a separate set of ids records what has gone up. Classifying a
  // stop needs the event after it, which may have been uploaded already.
  const std::vector<FilterUptimeEvent> ledger = readUptimeEventsFile();
  const QSet<QUuid> uploaded = uploadedUptimeFileIds();
  std::vector<FilterUptimeEvent> pending;
  for (const FilterUptimeEvent &e : ledger)
    if (!uploaded.contains(e.id)) pending.push_back(e);
  // Evidence is collected only when it could change something: without a user stop waiting, the
  // boot time and the log, of which up to 4 MiB is read, are left alone.
  const bool anyUserStop = std::any_of(pending.begin(), pending.end(), [](const FilterUptimeEvent &e) {
    return e.kind == FilterEventKind::tunnelStopped && e.stopReason == FilterStopReason::userDisabled;
  });
  if (attest && anyUserStop) {
    // Static, so that the queue is not destroyed together with the coroutine frame. The file reads
    // block and are run on it, away from the calling thread.
    static platform::SerialQueue evidenceQueue(QStringLiteral("filter.updateEvidence"));
    const FilterUpdateEvidence::Snapshot evidence =
        co_await platform::runOn(evidenceQueue, [] { return FilterUpdateEvidence::snapshot(); });
    FilterUpdateEvidence::record(evidence.status);
    // Rewrites only the pending copies. The upload carries the new reason, while the ledger keeps
    // the one originally recorded.
    for (FilterUptimeEvent &e : pending) e = classifyStopEvent(e, ledger, evidence);
  }
  QSet<QUuid> marked;
  for (const FilterUptimeEvent &e : pending) {
    const bool markedOne = co_await uploadEvent(asThisDevice(e, deviceId));
    if (markedOne) marked.insert(e.id);
  }
  markUptimeFileIdsUploaded(marked);

  // Stamped with the current time and sent after the older events, so that it normally becomes
  // this device's latest event on the backend.
  if (attest) {
    const FilterUptimeEvent attestation =
        newEvent(*userId, FilterEventKind::configEnabledAttestation, std::nullopt, platform::Date::now());
    (void)co_await uploadEvent(attestation);
  }
  // Every flush ends with the browser guard's history (it throttles itself).
  const auto &guard = guardHistoryStore();
  // The store may lack this function. The sync then works from the saved history alone and has no
  // current state to fall back on.
  std::optional<GuardEvent> fromReport;
  if (guard.reportEvent) fromReport = guard.reportEvent(platform::Date::now());
  co_await uploadBrowserGuardHistory(fromReport);
  isFlushingAndAttesting_ = false;
}

// A user stop becomes a system update only if four things agree: the device's next event is a
// start, the boot lies between the two, both gaps are short enough, and a reboot was logged close
// to the stop. Otherwise the event is returned as it was. Either verdict on a user stop is written
// to the evidence log.
FilterUptimeEvent FilterUptimeService::classifyStopEvent(const FilterUptimeEvent &event,
                                                         const std::vector<FilterUptimeEvent> &ledger,
                                                         const FilterUpdateEvidence::Snapshot &evidence) {
  if (event.kind != FilterEventKind::tunnelStopped || event.stopReason != FilterStopReason::userDisabled) return event;
  const FilterUptimeEvent *next = nullptr;
  // Finds the nearest later event of the same device without relying on the ledger's order. An
  // entry with exactly the stop's time does not count as later.
  for (const FilterUptimeEvent &e : ledger)
    if (e.deviceId == event.deviceId && e.clientAt > event.clientAt && (!next || e.clientAt < next->clientAt)) next = &e;
  const platform::Date stop = event.clientAt, boot = evidence.boot;
  const QString id = event.id.toString(QUuid::WithoutBraces).toUpper();
  if (next && next->kind == FilterEventKind::tunnelStarted) {
    const platform::Date resume = next->clientAt;
    // The log's times are cut to whole seconds, so an exact match cannot be expected. The two
    // seconds count in both directions.
    const bool rebootLogged = std::any_of(evidence.reboots.begin(), evidence.reboots.end(), [&](platform::Date r) {
      return std::abs(r.timeIntervalSince(stop)) <= 2;
    });
    // The limits are 45 minutes from stop to boot and 30 minutes from boot to resume. A stop at
    // 10:00:00, a reboot logged at 10:00:01, a boot at 10:01:00 and a start at 10:02:00 pass; had
    // the log said 10:00:05, the stop would stay a user stop.
    if (stop <= boot && boot <= resume && boot.timeIntervalSince(stop) <= 2700 &&
        resume.timeIntervalSince(boot) <= 1800 && rebootLogged) {
      FilterUptimeEvent excused = event;
      excused.stopReason = FilterStopReason::systemUpdate;
      FilterUpdateEvidence::record(QStringLiteral("Classified event=%1 stop=%2 original=userDisabled resolved=systemUpdate "
                                                  "boot=%3 resumed=%4; original ledger retained")
                                       .arg(id, FilterUpdateEvidence::utcText(stop), FilterUpdateEvidence::utcText(boot),
                                            FilterUpdateEvidence::utcText(resume)));
      return excused;
    }
  }
  FilterUpdateEvidence::record(QStringLiteral("Unchanged event=%1 stop=%2 reason=userDisabled; no matching "
                                              "update/recovery proof")
                                   .arg(id, FilterUpdateEvidence::utcText(stop)));
  return event;
}

// Sends the outcome of loading the lists to one of two places, a quiet notice or the error
// message. Setting one takes down what this method put in the other, and a successful load clears
// both.
void FilterUptimeService::noteListsLoad(std::optional<QString> text, ListsLoad kind) {
  // The error message is shared with other operations, so only text with this opening is removed.
  // The error texts of filterListsLoadMessage have to begin with the same words, or they would not
  // be cleared.
  const auto clearListsError = [this] {
    if (errorMessage.get() && errorMessage.get()->startsWith(QStringLiteral("Filter lists didn't load")))
      errorMessage = std::nullopt;
  };
  std::optional<FilterListsLoadMessage> message;
  if (kind != ListsLoad::loaded) {
    const auto local = loadSharedFilterBlockSet(&platform::UserDefaults::appGroup());
    // Edits still waiting to be sent count as lists too, so a device with nothing but pending
    // changes is treated as having some.
    const bool hasLists = !local->enabledBundleIds.empty() || !local->customDomains.empty() ||
                          !local->allowedDomains.empty() || !local->pendingEdits.empty();
    FilterListsLoadProblem problem;
    problem.kind = kind == ListsLoad::offline   ? FilterListsLoadProblem::Case::offline
                   : kind == ListsLoad::message ? FilterListsLoadProblem::Case::signIn
                                                : FilterListsLoadProblem::Case::error;
    problem.text = text.value_or(QString());
    message = filterListsLoadMessage(problem, hasLists);
  }
  if (!message) {
    clearListsError();
    listsNotice = std::nullopt;
  } else if (message->kind == FilterListsLoadMessage::Case::notice) {
    clearListsError();
    listsNotice = message->text;
  } else {
    listsNotice = std::nullopt;
    errorMessage = message->text;
  }
}

namespace {
// Filters by user and not by device, because the lists belong to the account. This matches
// uploadConfig, which keeps one row per user through on_conflict=user_id.
FilterUptimeService::Query configQuery(const QString &userId) {
  return {{QStringLiteral("user_id"), QStringLiteral("eq.") + userId},
          {QStringLiteral("select"), QStringLiteral("block_set")},
          {QStringLiteral("limit"), QStringLiteral("1")}};
}

// With one row per user, device_id does not select anything: it records which device wrote the
// lists last.
QJsonObject configRow(const QString &userId, const QString &deviceId, const QString &updatedAt,
                      const FilterBlockSet &blockSet) {
  return QJsonObject{{QStringLiteral("user_id"), userId},
                     {QStringLiteral("device_id"), deviceId},
                     {QStringLiteral("block_set"), blockSet.toJson()},
                     {QStringLiteral("updated_at"), updatedAt}};
}

// A set of a million names takes a while to encode, and even to free: both
// happen here, away from the main thread.
platform::SerialQueue &configEncodingQueue() {
  // Allocated and not deleted, so that work still queued when the process exits does not meet a
  // destroyed queue.
  static platform::SerialQueue *queue =
      new platform::SerialQueue(QStringLiteral("filter.configUpload"), platform::SerialQueue::Priority::background);
  return *queue;
}

void freeOnConfigQueue(FilterBlockSet &&blockSet) {
  // The empty task does its work by owning the set: when the queue lets go of the task, the set is
  // freed. The shared pointer keeps the closure copyable without copying the set.
  configEncodingQueue().async([held = std::make_shared<FilterBlockSet>(std::move(blockSet))] {});
}
}  // namespace

// Keeps three outcomes apart: lists found, an account without a row, and a failure. A caller must
// not take a failure for empty lists. Each way out also reports to noteListsLoad, so the message
// on show fits the latest attempt.
QCoro::Task<FilterConfigFetch> FilterUptimeService::fetchConfig() {
  const std::optional<QString> userId = storedUserId();
  if (!userId) {
    noteListsLoad(QStringLiteral("this device isn't signed in."), ListsLoad::message);
    co_return FilterConfigFetch::failed();
  }
  const std::optional<QString> token = co_await FilterAccount::validAccessToken();
  if (!token) {
    // A missing token can mean two things. While a refresh token is still held it is treated as
    // being offline, which passes by itself; without one the user has to sign in again.
    const auto &source = FilterAccount::current();
    if (source.hasRefreshToken && source.hasRefreshToken())
      noteListsLoad(std::nullopt, ListsLoad::offline);
    else
      noteListsLoad(QStringLiteral("this device's sign-in has lapsed, so the account's lists can't be read. Sign in again."),
                    ListsLoad::message);
    co_return FilterConfigFetch::failed();
  }
  const auto body = co_await get(QStringLiteral("filter_configs"), configQuery(*userId), requestHeaders(*token));
  if (!body.ok()) {
    const auto [text, kind] = classifyFetchError(body.error());
    noteListsLoad(text, kind);
    co_return FilterConfigFetch::failed();
  }
  const QJsonDocument doc = QJsonDocument::fromJson(body.value());
  // A reply that is JSON but not an array must not pass for an account without lists, so this test
  // comes before the one for emptiness.
  if (!doc.isArray()) {
    noteListsLoad(QStringLiteral("The data couldn't be read because it isn't in the correct format."), ListsLoad::errorText);
    co_return FilterConfigFetch::failed();
  }
  if (doc.array().isEmpty()) {
    noteListsLoad(std::nullopt, ListsLoad::loaded);
    co_return FilterConfigFetch::empty();
  }
  const auto blockSet =
      FilterBlockSet::fromJson(doc.array().first().toObject().value(QStringLiteral("block_set")).toObject());
  if (!blockSet) {
    noteListsLoad(QStringLiteral("The data couldn't be read because it isn't in the correct format."), ListsLoad::errorText);
    co_return FilterConfigFetch::failed();
  }
  noteListsLoad(std::nullopt, ListsLoad::loaded);
  co_return FilterConfigFetch::found(*blockSet);
}

// Takes the set by value so that it can be moved on without a copy. Failures show only in the
// return value; no message is set here.
QCoro::Task<bool> FilterUptimeService::uploadConfig(FilterBlockSet blockSet) {
  const std::optional<QString> userId = storedUserId();
  if (!userId) {
    // The early exits hand the set over as well, since otherwise the large set would be freed on
    // the calling thread.
    freeOnConfigQueue(std::move(blockSet));
    co_return false;
  }
  const std::optional<QString> token = co_await FilterAccount::validAccessToken();
  if (!token) {
    freeOnConfigQueue(std::move(blockSet));
    co_return false;
  }
  Headers headers = requestHeaders(*token);
  // Asks for a reply without the saved row, which would send the whole lists back. As with the
  // devices, the merge makes a repeated upload overwrite the row.
  for (auto &[name, value] : headers)
    if (name == "Prefer") value = "resolution=merge-duplicates,return=minimal";
  const QString deviceId = FilterDeviceID::current();
  const QString updatedAt = timestampText(platform::Date::now());
  // The queue takes the set over, so it is also freed there.
  QByteArray body = co_await platform::runOn(configEncodingQueue(), [&] {
    // The captures by reference hold because this coroutine stays suspended until the queue has
    // finished. Moving into a local makes the set end its life on the queue.
    const FilterBlockSet set = std::move(blockSet);
    return QJsonDocument(configRow(*userId, deviceId, updatedAt, set)).toJson(QJsonDocument::Compact);
  });
  // Calls send directly because the body is already encoded; post would need the JSON value and
  // would encode it on this thread.
  const auto result =
      co_await send("POST", QStringLiteral("filter_configs?on_conflict=user_id"), {}, std::move(body), headers);
  co_return result.ok();
}

std::pair<std::optional<QString>, FilterUptimeService::ListsLoad> FilterUptimeService::classifyFetchError(
    const platform::Error &error) {
  // The failures of a missing or lost network: the lists wait for it, nothing is wrong.
  static const std::set<int> offline{QNetworkReply::ConnectionRefusedError,    QNetworkReply::RemoteHostClosedError,
                                     QNetworkReply::HostNotFoundError,         QNetworkReply::TimeoutError,
                                     QNetworkReply::SslHandshakeFailedError,   QNetworkReply::TemporaryNetworkFailureError,
                                     QNetworkReply::NetworkSessionFailedError, QNetworkReply::BackgroundRequestNotAllowedError};
  // A refused connection gives the offline kind without a text. An HTTP 500 is a real error and
  // keeps its description, which names the request and the status.
  if (error.domain == QLatin1String(kTransportErrorDomain) && offline.count(error.code))
    return {std::nullopt, ListsLoad::offline};
  return {error.localizedDescription(), ListsLoad::errorText};
}

namespace {
// Months run from 1 to 12, as QDate counts them. One active row is enough, so the reply is limited
// to it.
FilterUptimeService::Query subscriptionQuery(const QString &userId, int month, int year) {
  return {{QStringLiteral("user_id"), QStringLiteral("eq.") + userId},
          {QStringLiteral("month"), QStringLiteral("eq.%1").arg(month)},
          {QStringLiteral("year"), QStringLiteral("eq.%1").arg(year)},
          {QStringLiteral("status"), QStringLiteral("eq.active")},
          {QStringLiteral("limit"), QStringLiteral("1")}};
}

// Shared by the read and the merge below. Under another name, rows that are already cached would
// no longer be found.
const QString kDeviceDaysCacheKey = QStringLiteral("device_days");
}  // namespace

QCoro::Task<> FilterUptimeService::loadSubscription() {
  const std::optional<QString> userId = storedUserId();
  if (!userId) co_return;
  // Uses the local calendar, not UTC. West of Greenwich, UTC can already be in the next month on
  // the last evening of this one, and the query would then ask for the wrong month.
  const QDate today = platform::Date::now().toQDateTime().toLocalTime().date();
  const auto body = co_await authorizedGet(QStringLiteral("filter_subscriptions"),
                                           subscriptionQuery(*userId, today.month(), today.year()));
  if (!body.ok()) {
    errorMessage = errorPrefixed("Load subscription failed: ", body.error());
    co_return;
  }
  const QJsonDocument doc = QJsonDocument::fromJson(body.value());
  std::vector<FilterSubscription> rows;
  // For a reply that is not an array, the loop below has nothing to visit, and this flag alone
  // turns the reply into an error.
  bool readable = doc.isArray();
  for (const QJsonValue &v : doc.array()) {
    const auto row = FilterSubscription::fromBackendRow(v.toObject());
    if (!row) {
      readable = false;
      break;
    }
    rows.push_back(*row);
  }
  if (!readable) {
    errorMessage = QStringLiteral("Load subscription failed: The data couldn't be read because it isn't in the correct format.");
    co_return;
  }
  // An empty reply is a valid answer and clears the subscription, whereas the failures above leave
  // the previous one in place.
  activeSubscription = rows.empty() ? std::nullopt : std::optional<FilterSubscription>(rows.front());
}

std::vector<DeviceDayRow> FilterUptimeService::cachedDeviceDays(const QString &userId) {
  const auto &source = FilterAccount::current();
  // The cache functions are optional parts of the account source. Without a reader the cache
  // counts as empty, just as it does for a missing value or one that is not an array.
  if (!source.readCache) return {};
  const std::optional<QJsonValue> value = source.readCache(kDeviceDaysCacheKey, userId);
  std::vector<DeviceDayRow> rows;
  if (!value || !value->isArray()) return rows;
  // An unreadable row is skipped; the others are kept.
  for (const QJsonValue &v : value->toArray())
    if (auto row = DeviceDayRow::fromJson(v)) rows.push_back(std::move(*row));
  return rows;
}

void FilterUptimeService::mergeCachedDeviceDays(const std::vector<DeviceDayRow> &rows, const QString &userId) {
  const auto &source = FilterAccount::current();
  if (!source.saveCache) return;
  // Keyed by device and day. Cached rows go in first and new ones after, so a new row replaces its
  // older version and other days stay: cached Monday 1 and Tuesday 2, merged with a new Tuesday 5,
  // are saved as 1 and 5.
  std::map<QString, DeviceDayRow> byKey;
  for (DeviceDayRow &row : cachedDeviceDays(userId)) {
    const QString key = row.deviceId + u'|' + row.day;
    byKey.insert_or_assign(key, std::move(row));
  }
  for (const DeviceDayRow &row : rows) byKey.insert_or_assign(row.deviceId + u'|' + row.day, row);
  QJsonArray saved;
  for (const auto &[key, row] : byKey) saved.append(row.toJson());
  source.saveCache(saved, kDeviceDaysCacheKey, userId);
}

// ---- The browser guard's history.

void FilterUptimeService::installGuardHistory(GuardHistoryStore store) { guardHistoryStore() = std::move(store); }

// Starts the 900-second quiet period that uploadBrowserGuardHistory tests, and lifts its retry
// delay. The user is remembered as well, so that another account is not held back by this one's
// sync.
void FilterUptimeService::markChromeSynced(const QString &userId) {
  chromeSyncedUser_ = userId;
  chromeSyncedAt_ = platform::Date::now();
  chromeRetryAfter_ = std::nullopt;
}

namespace {
// The guard is enrolled as a device with an id of its own, which keeps its events apart from those
// of this computer's filter. The nulls undo an earlier unenrolment, as in deviceRow.
QJsonObject chromeDeviceRow(const QString &userId) {
  return QJsonObject{{QStringLiteral("user_id"), userId},
                     {QStringLiteral("device_id"), chromeGuardDeviceID()},
                     {QStringLiteral("platform"), QStringLiteral("chrome")},
                     {QStringLiteral("unenrolled_at"), QJsonValue()},
                     {QStringLiteral("retired_at"), QJsonValue()}};
}

// The guard's on and off are expressed with the filter's start and stop kinds, so the same
// latest-event checks work for both.
FilterUptimeEvent chromeEvent(const QString &userId, const FilterUptimeService::GuardEvent &e) {
  return FilterUptimeEvent{QUuid::createUuid(),
                           userId,
                           chromeGuardDeviceID(),
                           QStringLiteral("chrome"),
                           e.isOn ? FilterEventKind::tunnelStarted : FilterEventKind::tunnelStopped,
                           e.isOn ? std::nullopt : std::optional<FilterStopReason>(FilterStopReason::browserUnguarded),
                           e.at};
}

// Marks the history's events within a second of a done one as uploaded.
void markGuardEventsUploaded(const std::vector<FilterUptimeService::GuardEvent> &done) {
  const auto &store = guardHistoryStore();
  if (done.empty() || !store.loadAll || !store.save) return;
  // Loads the history again instead of taking the caller's copy: events may have been added while
  // the uploads were suspended, and saving the older copy would lose them.
  std::vector<FilterUptimeService::GuardEvent> all = store.loadAll();
  // Matches by time, not by id. An event done at 10:00:00 marks the entries from 09:59:59 to
  // 10:00:01.
  for (auto &e : all)
    if (std::any_of(done.begin(), done.end(), [&e](const auto &d) { return std::abs(d.at.timeIntervalSince(e.at)) <= 1; }))
      e.uploaded = true;
  store.save(all);
}
}  // namespace

// Runs in each sync that gets past the throttles, before any history is read or sent. Its messages
// share the opening "Chrome enroll", by which a later success finds and removes them without
// touching a message about the history.
QCoro::Task<bool> FilterUptimeService::ensureChromeDevice() {
  const std::optional<QString> userId = storedUserId();
  std::optional<QString> token;
  if (userId) token = co_await FilterAccount::validAccessToken();
  if (!userId || !token) {
    chromeSyncError = QStringLiteral("Chrome enroll skipped: no session");
    co_return false;
  }
  Headers headers = requestHeaders(*token);
  for (auto &[name, value] : headers)
    if (name == "Prefer") value = "resolution=merge-duplicates,return=representation";
  const QJsonObject row = chromeDeviceRow(*userId);
  const auto result = co_await post(QStringLiteral("filter_devices?on_conflict=user_id,device_id"), row, headers);
  if (!result.ok()) {
    chromeSyncError = errorPrefixed("Chrome enroll failed: ", result.error());
    co_return false;
  }
  if (chromeSyncError.get() && chromeSyncError.get()->startsWith(QStringLiteral("Chrome enroll"))) chromeSyncError = std::nullopt;
  co_return true;
}

QCoro::Task<> FilterUptimeService::uploadBrowserGuardHistory(std::optional<GuardEvent> fromReport) {
  const std::optional<QString> userId = storedUserId();
  if (!userId || userId->isEmpty()) co_return;
  // Refers to a static object, so it stays valid over the suspensions below.
  const GuardHistoryStore &store = guardHistoryStore();
  // No browser guard service has handed in its history: there is no guard to enrol.
  if (!store.loadAll) co_return;
  const std::vector<GuardEvent> all = store.loadAll();
  const bool anyPending = std::any_of(all.begin(), all.end(), [](const GuardEvent &e) { return !e.uploaded; });
  const platform::Date now = platform::Date::now();
  // With nothing pending, the same user and a sync less than 15 minutes old, there is nothing to
  // do. A pending event skips this wait but not the retry delay below.
  if (!anyPending && chromeSyncedUser_ == userId && chromeSyncedAt_ && now.timeIntervalSince(*chromeSyncedAt_) < 900)
    co_return;
  if (chromeSyncInFlight_ || (chromeRetryAfter_ && now < *chromeRetryAfter_)) co_return;
  chromeSyncInFlight_ = true;
  // Set before the first request, so whichever step fails, the next attempt comes 60 seconds after
  // this start at the earliest. A complete sync lifts the delay.
  chromeRetryAfter_ = now.addingTimeInterval(60);
  // Each return from here on has to call this, or the in-flight flag would block later syncs.
  const auto finish = [this] { chromeSyncInFlight_ = false; };

  const bool enrolled = co_await ensureChromeDevice();
  if (!enrolled) {
    finish();
    co_return;
  }
  const QString guardId = chromeGuardDeviceID();
  const auto latest = co_await readLatestDeviceEvent(guardId);
  // A failed read is not an empty one: resending everything would duplicate rows.
  if (!latest.ok()) {
    chromeSyncError = errorPrefixed("Chrome history check failed: ", latest.error());
    finish();
    co_return;
  }
  // With nothing on the backend for the guard, the whole history goes again.
  std::vector<GuardEvent> events;
  for (GuardEvent e : all) {
    // With three local events, two of them marked, one is sent if the backend knows the guard and
    // three if it does not.
    if (latest.value() && e.uploaded) continue;
    e.uploaded = false;
    events.push_back(e);
  }
  // When the backend has nothing, each local event was added above, so an empty list means there
  // is no local history either. The current state then becomes the first event, and it is saved
  // before the upload so that a failure leaves it pending.
  if (events.empty() && !latest.value() && fromReport) {
    events = {*fromReport};
    if (all.empty() && store.save) store.save(events);
  }
  if (events.empty()) {
    markChromeSynced(*userId);
    finish();
    co_return;
  }
  // Oldest first, because each stop is compared with the backend's newest event, which must
  // already include what came before it.
  std::stable_sort(events.begin(), events.end(), [](const GuardEvent &a, const GuardEvent &b) { return a.at < b.at; });
  std::vector<GuardEvent> done;
  for (const GuardEvent &e : events) {
    if (!e.isOn) {
      // Read again for each stop, since the uploads in this loop change the answer. Starts get a
      // similar check inside uploadEvent.
      const auto newest = co_await readLatestDeviceEvent(guardId);
      if (!newest.ok()) {
        chromeSyncError = errorPrefixed("Chrome history check failed: ", newest.error());
        break;
      }
      // The backend already shows the guard off: a second stop is noise.
      if (newest.value() && !isOnKind(newest.value()->kind)) {
        done.push_back(e);
        continue;
      }
    }
    const bool uploaded = co_await uploadEvent(chromeEvent(*userId, e));
    // Ends the loop instead of skipping the event, so that later ones do not overtake it. The rest
    // waits for another sync.
    if (!uploaded) {
      chromeSyncError = errorMessage.get().value_or(QStringLiteral("Chrome event upload failed"));
      break;
    }
    done.push_back(e);
    chromeSyncError = std::nullopt;
  }
  // Also runs after a break, so the part that was finished is not sent again.
  markGuardEventsUploaded(done);
  // Only a complete run starts the quiet period; after a partial one the 60-second delay stays in
  // force.
  if (done.size() == events.size()) markChromeSynced(*userId);
  finish();
}

}  // namespace vantry
