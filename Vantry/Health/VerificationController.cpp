#include "VerificationController.h"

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

VerificationController::ReverseGeocoder &reverseGeocoder() {
  // No geocoder on this desktop: a lookup fails and the name stays as it was.
  static VerificationController::ReverseGeocoder geocoder;
  return geocoder;
}
}  // namespace

VerificationController &VerificationController::shared() {
  auto &p = sharedVerificationController();
  if (!p) p = std::make_unique<VerificationController>();
  return *p;
}
void VerificationController::resetSharedForTesting() { sharedVerificationController().reset(); }
void VerificationController::setReverseGeocoderForTesting(ReverseGeocoder geocoder) {
  reverseGeocoder() = std::move(geocoder);
}

VerificationController::VerificationController()
    : pedometer_(std::make_unique<platform::Pedometer>()), self_(std::make_shared<VerificationController *>(this)) {}

VerificationController::~VerificationController() { *self_ = nullptr; }

std::optional<VerificationController::Buckets> VerificationController::quarterBuckets(platform::Date dayStart) const {
  const DayBuckets &all = dailyQuarterBuckets.get();
  const auto it = all.find(dayStart);
  if (it == all.end()) return std::nullopt;
  return it->second;
}

std::vector<FilterRemoteTrafficBlock> VerificationController::remoteBlocks(platform::Date dayStart) const {
  const DayRemoteBlocks &all = dailyRemoteBlocks.get();
  const auto it = all.find(dayStart);
  return it == all.end() ? std::vector<FilterRemoteTrafficBlock>{} : it->second;
}

// ---- Location

void VerificationController::requestLocationAuthorization() {
  const auto self = self_;
  platform::CurrentLocation::request([self](platform::Result<platform::LocationFix> result) {
    if (*self) (*self)->applyLocationResult(result, false);
  });
}

void VerificationController::requestLocation() {
  const auto self = self_;
  platform::CurrentLocation::request([self](platform::Result<platform::LocationFix> result) {
    if (*self) (*self)->applyLocationResult(result, true);
  });
}

// A position means the service lets this app in, an access error that it does
// not; no service (or no answer) leaves an earlier grant as it was.
void VerificationController::applyLocationResult(const platform::Result<platform::LocationFix> &result,
                                                 bool reportError) {
  if (result.ok()) {
    locationStatus.setIfChanged(LocationAuthorizationStatus::authorizedAlways);
    didUpdateLocations({result.value()});
    return;
  }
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
  refreshLocationName();
}

void VerificationController::didUpdateLocations(const std::vector<platform::LocationFix> &locations) {
  if (locations.empty()) {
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
  const ReverseGeocoder &geocoder = reverseGeocoder();
  if (!geocoder) return;
  // Lookups are not coalesced: the last to finish names the place.
  const auto self = self_;
  geocoder(*location, [self](std::optional<std::vector<Placemark>> placemarks) {
    if (!placemarks || placemarks->empty()) return;
    const Placemark &first = placemarks->front();
    QStringList parts;
    if (first.name) parts << *first.name;
    if (first.locality) parts << *first.locality;
    if (*self)
      (*self)->locationName.setIfChanged(parts.isEmpty() ? QStringLiteral("Unknown") : parts.join(QStringLiteral(", ")));
  });
}

}  // namespace vantry
