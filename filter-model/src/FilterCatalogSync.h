// Fetches the newest catalogue row from the backend table filter_catalog and
// merges it into the stored catalogue. Requests carry only the anonymous key,
// never a user's token. Nothing here reports an error: a failure returns false.
#pragma once

#include "FilterBlockSet.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>

namespace vantry::FilterCatalogSync {

struct BackendEndpoint {
  QUrl baseUrl;     // e.g. https://project.example.co
  QString anonKey;  // a public key, not a secret
};
// Where the backend lives. By default VANTRY_BACKEND_URL and
// VANTRY_BACKEND_ANON_KEY from the environment; the app may install its own.
void setBackendEndpointProvider(std::function<BackendEndpoint()> provider);
BackendEndpoint backendEndpoint();

QCoro::Task<bool> fetchLatest(qint64 currentVersion, bool everything);
// At most one request per 60 s unless forced.
QCoro::Task<bool> refresh(bool force);
// Fetches the newest row whatever its version when an enabled id is unknown;
// at most once per 900 s.
QCoro::Task<bool> refreshForMissingBundles(FilterBlockSet blockSet);

// Tests: forget both check times.
void resetForTesting();

}  // namespace vantry::FilterCatalogSync
