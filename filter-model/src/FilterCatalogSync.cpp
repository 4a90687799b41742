/*
 * Asks the backend for its single newest catalogue row, checks the whole reply, and hands the
 * decoded catalogue to FilterCatalog::store, whose answer becomes the result. refresh and
 * refreshForMissingBundles are the throttled ways in: each tests and stamps a check time under the
 * lock, then awaits fetchLatest with the lock released. The check times and the endpoint provider
 * live in one process-wide State, so the limits start afresh with each process.
 */
#include "FilterCatalogSync.h"

#include "FilterCatalog.h"
#include "FilterJsonReader.h"

#include "platform/core/Date.h"
#include "platform/core/HttpClient.h"
#include "platform/core/Log.h"

#include <QUrlQuery>

#include <mutex>

namespace vantry::FilterCatalogSync {

namespace catalog_sync_detail {
// The mutex guards the three fields below it.
struct State {
  std::mutex lock;
  std::function<BackendEndpoint()> provider;
  std::optional<platform::Date> lastSyncCheck;
  std::optional<platform::Date> lastMissingBundleCheck;
};
State &state() {
  static State s;
  return s;
}

BackendEndpoint fromEnvironment() {
  return {QUrl(qEnvironmentVariable("VANTRY_BACKEND_URL")), qEnvironmentVariable("VANTRY_BACKEND_ANON_KEY")};
}
}  // namespace catalog_sync_detail

void setBackendEndpointProvider(std::function<BackendEndpoint()> provider) {
  std::lock_guard lock(catalog_sync_detail::state().lock);
  catalog_sync_detail::state().provider = std::move(provider);
}

BackendEndpoint backendEndpoint() {
  std::function<BackendEndpoint()> provider;
  {
    // The provider is copied under the lock and called after its release, so one that calls back
    // into this namespace cannot deadlock on the non-recursive mutex.
    std::lock_guard lock(catalog_sync_detail::state().lock);
    provider = catalog_sync_detail::state().provider;
  }
  return provider ? provider() : catalog_sync_detail::fromEnvironment();
}

QCoro::Task<bool> fetchLatest(qint64 currentVersion, bool everything) {
  const BackendEndpoint endpoint = backendEndpoint();
  if (!endpoint.baseUrl.isValid() || endpoint.baseUrl.isEmpty()) co_return false;
  // The catalogue decides what the filter blocks: never fetched in clear from elsewhere.
  if (!platform::isSecureOrLocal(endpoint.baseUrl)) {
    platform::logOnce(QStringLiteral("catalog-insecure-url"),
                      QStringLiteral("[VTYFilter] the catalogue address is neither https nor on this machine; not fetching it"));
    co_return false;
  }
  QUrl url(endpoint.baseUrl.toString(QUrl::StripTrailingSlash) + QStringLiteral("/rest/v1/filter_catalog"));
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("select"), QStringLiteral("version,catalog"));
  query.addQueryItem(QStringLiteral("order"), QStringLiteral("version.desc"));
  query.addQueryItem(QStringLiteral("limit"), QStringLiteral("1"));
  // With currentVersion 7 the filter reads version=gt.7; when no newer row exists the reply is an
  // empty array, which ends below as false.
  if (!everything) query.addQueryItem(QStringLiteral("version"), QStringLiteral("gt.") + QString::number(currentVersion));
  url.setQuery(query);

  platform::HttpRequest request;
  request.url = url;
  request.timeoutMs = 60000;
  request.header("apikey", endpoint.anonKey.toUtf8());
  request.header("Authorization", "Bearer " + endpoint.anonKey.toUtf8());
  const platform::HttpResponse response = co_await platform::HttpClient::shared().send(std::move(request));
  if (response.status != 200) co_return false;

  const auto rows = filter_json::parseArray(response.body);
  if (!rows || rows->isEmpty()) co_return false;
  // Every row must decode, as a decoder of the whole array would require.
  std::optional<FilterCatalog> first;
  for (const QJsonValue &v : *rows) {
    if (!v.isObject()) co_return false;
    filter_json::Reader r(v.toObject());
    // The number itself is unused: it is read so that r.ok() covers it. The catalogue passed on
    // carries the version from its own JSON.
    r.integer(QLatin1String("version"));
    const auto catalog = FilterCatalog::fromJson(r.object(QLatin1String("catalog")));
    if (!r.ok() || !catalog) co_return false;
    if (!first) first = catalog;
  }
  co_return FilterCatalog::store(*first);
}

QCoro::Task<bool> refresh(bool force) {
  const platform::Date now = platform::Date::now();
  {
    auto &s = catalog_sync_detail::state();
    std::lock_guard lock(s.lock);
    if (!force && s.lastSyncCheck && now.timeIntervalSince(*s.lastSyncCheck) < 60) co_return false;
    // Stamped before the request, so a failed fetch uses up the 60 s too, and a second unforced
    // caller is turned away while the first still waits. A forced call also stamps.
    s.lastSyncCheck = now;
  }
  co_return co_await fetchLatest(FilterCatalog::current().version, false);
}

QCoro::Task<bool> refreshForMissingBundles(FilterBlockSet blockSet) {
  const FilterCatalog catalog = FilterCatalog::current();
  bool missing = false;
  for (const QString &id : blockSet.enabledBundleIds)
    if (!catalog.find(id)) missing = true;
  if (!missing) co_return false;
  const platform::Date now = platform::Date::now();
  {
    auto &s = catalog_sync_detail::state();
    std::lock_guard lock(s.lock);
    if (s.lastMissingBundleCheck && now.timeIntervalSince(*s.lastMissingBundleCheck) < 900) co_return false;
    s.lastMissingBundleCheck = now;
    // This counts as an ordinary check as well, so an unforced refresh within the next 60 s sends
    // nothing.
    s.lastSyncCheck = now;
  }
  // An id can be unknown even when the stored version is the newest, and a version filter would
  // then return no row. With everything set, the 0 is not used.
  co_return co_await fetchLatest(0, true);
}

// An installed endpoint provider stays in place.
void resetForTesting() {
  auto &s = catalog_sync_detail::state();
  std::lock_guard lock(s.lock);
  s.lastSyncCheck.reset();
  s.lastMissingBundleCheck.reset();
}

}  // namespace vantry::FilterCatalogSync
