#include "CurrentLocation.h"

#include "platform/core/Async.h"
#include "platform/core/Log.h"

#include <QGeoPositionInfoSource>

#include <memory>

namespace platform::CurrentLocation {
namespace current_location_detail {

struct SourceChoice {
  QString plugin;
  QVariantMap parameters;
};

SourceChoice &testChoice() {
  static SourceChoice choice;
  return choice;
}

QGeoPositionInfoSource *makeSource() {
  const SourceChoice &test = testChoice();
  if (!test.plugin.isEmpty()) return QGeoPositionInfoSource::createSource(test.plugin, test.parameters, nullptr);
  // GeoClue asks the desktop for permission by the app's desktop entry.
  const QVariantMap geoclue{{QStringLiteral("desktopId"), QStringLiteral("vantry")}};
  if (auto *s = QGeoPositionInfoSource::createSource(QStringLiteral("geoclue2"), geoclue, nullptr)) return s;
  return QGeoPositionInfoSource::createDefaultSource(nullptr);
}

Error error(ErrorCode code, const QString &text) { return Error(QStringLiteral("kCLErrorDomain"), code, text); }

}  // namespace current_location_detail

namespace d = current_location_detail;

void request(Handler done, int timeoutMs) {
  QGeoPositionInfoSource *source = d::makeSource();
  if (!source) {
    logOnce(QStringLiteral("no-position-source"), QStringLiteral("No position source is installed"));
    onMain([done] { done(d::error(locationUnknown, QStringLiteral("Location services are not available."))); });
    return;
  }
  // The handler runs once, whichever of a fix, an error or the time-out comes first.
  auto pending = std::make_shared<Handler>(std::move(done));
  const auto finish = [source, pending](Result<LocationFix> result) {
    if (!*pending) return;
    Handler h = std::move(*pending);
    *pending = nullptr;
    source->stopUpdates();
    source->deleteLater();
    h(std::move(result));
  };
  QObject::connect(source, &QGeoPositionInfoSource::positionUpdated, source, [finish](const QGeoPositionInfo &info) {
    if (!info.isValid() || !info.coordinate().isValid()) return;
    LocationFix fix;
    fix.latitude = info.coordinate().latitude();
    fix.longitude = info.coordinate().longitude();
    if (info.hasAttribute(QGeoPositionInfo::HorizontalAccuracy))
      fix.horizontalAccuracy = info.attribute(QGeoPositionInfo::HorizontalAccuracy);
    fix.timestamp = Date::fromQDateTime(info.timestamp());
    finish(fix);
  });
  QObject::connect(source, &QGeoPositionInfoSource::errorOccurred, source,
                   [finish](QGeoPositionInfoSource::Error e) {
                     if (e == QGeoPositionInfoSource::AccessError)
                       return finish(d::error(denied, QStringLiteral("Location access was denied.")));
                     finish(d::error(locationUnknown, QStringLiteral("The current location is not known.")));
                   });
  // Started from the event loop, so even a source that answers at once answers after this call returns.
  onMain([source, timeoutMs] { source->requestUpdate(timeoutMs); });
}

void setSourceForTesting(const QString &plugin, const QVariantMap &parameters) {
  d::testChoice() = {plugin, parameters};
}

}  // namespace platform::CurrentLocation
