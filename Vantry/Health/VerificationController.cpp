/*
 * Creates the one shared hub, answers lookups in its per-day caches and turns location answers
 * into published state. Both location requests end in locationAnswered, which sets the status and
 * passes a position to didUpdateLocations, which in turn starts the lookup of the place name.
 * Answers can arrive after the hub is destroyed, so each handler holds a copy of self_ and tests
 * it before use.
 */
#include "VerificationController.h"

#include "HomePlaceStore.h"
#include "PlaceLookup.h"

#include "platform/core/Error.h"
#include "platform/core/Log.h"
#include "platform/system/Pedometer.h"

#include <QStringList>

#include <cstdio>

namespace vantry {
namespace {
std::unique_ptr<VerificationController> &sharedVerificationController() {
  static std::unique_ptr<VerificationController> instance;
  return instance;
}
}  // namespace

VerificationController &VerificationController::shared() {
  auto &p = sharedVerificationController();
  if (!p) p = std::make_unique<VerificationController>();
  return *p;
}
void VerificationController::resetSharedForTesting() { sharedVerificationController().reset(); }

VerificationController::VerificationController()
    : pedometer_(std::make_unique<platform::Pedometer>()), self_(std::make_shared<VerificationController *>(this)) {
  // A new home or crossing re-marks every cache; after the hub is gone the handler does nothing.
  const auto self = self_;
  HomePlaceStore::shared().subscribe([self] {
    if (*self) (*self)->refreshAwayMarks();
  });
}

// The handlers share the cell that self_ points to, so clearing it here tells them all that the
// hub is gone. Capturing `this` in a new handler would bypass that check.
VerificationController::~VerificationController() { *self_ = nullptr; }

// None means the day has no entry yet, which a caller can tell from an entry with an empty list.
// The key must be the exact start of the day.
std::optional<VerificationController::Buckets> VerificationController::quarterBuckets(platform::Date dayStart) const {
  const DayBuckets &all = dailyQuarterBuckets.get();
  const auto it = all.find(dayStart);
  if (it == all.end()) return std::nullopt;
  return it->second;
}

// Here a day without an entry and a day without blocks both give an empty list.
std::vector<FilterRemoteTrafficBlock> VerificationController::remoteBlocks(platform::Date dayStart) const {
  const DayRemoteBlocks &all = dailyRemoteBlocks.get();
  const auto it = all.find(dayStart);
  return it == all.end() ? std::vector<FilterRemoteTrafficBlock>{} : it->second;
}

// ---- Location

void VerificationController::requestLocationAuthorization() {
  const auto self = self_;
  platform::CurrentLocation::request([self](platform::Result<platform::LocationFix> result) {
    // False keeps a failed answer to the permission request off standard output; requestLocation
    // passes true.
    if (*self) (*self)->locationAnswered(result, false);
  });
}

void VerificationController::requestLocation() {
  const auto self = self_;
  platform::CurrentLocation::request([self](platform::Result<platform::LocationFix> result) {
    if (*self) (*self)->locationAnswered(result, true);
  });
}

void VerificationController::locationAnswered(const platform::Result<platform::LocationFix> &result,
                                                 bool reportError) {
  if (result.ok()) {
    locationStatus.setIfChanged(LocationAuthorizationStatus::authorizedAlways);
    didUpdateLocations({result.value()});
    return;
  }
  // A failure other than a denial keeps an earlier grant, but turns an earlier denial back into
  // not determined.
  if (result.error().code == platform::CurrentLocation::denied)
    locationStatus.setIfChanged(LocationAuthorizationStatus::denied);
  else if (locationStatus.get() != LocationAuthorizationStatus::authorizedAlways)
    locationStatus.setIfChanged(LocationAuthorizationStatus::notDetermined);
  if (reportError) didFailWithError(result.error());
}

void VerificationController::locationAuthorizationChanged(LocationAuthorizationStatus status) {
  locationStatus.setIfChanged(status);
  if (status != LocationAuthorizationStatus::authorizedAlways) return;
  requestLocation();
  // Names the position already held without waiting; the answer to the request above starts its
  // own lookup.
  refreshLocationName();
}

void VerificationController::didUpdateLocations(const std::vector<platform::LocationFix> &locations) {
  if (locations.empty()) {
    // Assigned only when there is a position to clear. The name stays as it was, because
    // refreshLocationName returns early without a position.
    if (currentLocation.get()) currentLocation = std::nullopt;
  } else {
    currentLocation = locations.back();
  }
  refreshLocationName();
}

void VerificationController::didFailWithError(const platform::Error &error) {
  const QByteArray line = (QStringLiteral("Location error: ") + error.localizedDescription() + u'\n').toUtf8();
  std::fputs(line.constData(), stdout);
  std::fflush(stdout);
}

void VerificationController::refreshLocationName() {
  const std::optional<platform::LocationFix> &location = currentLocation.get();
  if (!location) return;
  // Lookups are not coalesced: the last to finish names the place. No placemark
  // (a failed lookup) keeps the name.
  const auto self = self_;
  place_lookup::reverseGeocode({location->latitude, location->longitude}, [self](std::vector<MapPlacemark> placemarks) {
    if (placemarks.empty()) return;
    const MapPlacemark &first = placemarks.front();
    // Name and locality are joined when present, as in "Library, Springfield"; a placemark with
    // neither gives "Unknown", unlike an empty result, which changes nothing.
    QStringList parts;
    if (first.name) parts << *first.name;
    if (first.locality) parts << *first.locality;
    if (*self)
      (*self)->locationName.setIfChanged(parts.isEmpty() ? QStringLiteral("Unknown") : parts.join(QStringLiteral(", ")));
  });
}

}  // namespace vantry
