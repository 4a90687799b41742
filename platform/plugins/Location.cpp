// The location plugin: QtPositioning (and through it GeoClue), opened by the
// first location request (platform/system/CurrentLocation.h).
#include "platform/core/Async.h"
#include "platform/system/CurrentLocation.h"

#include <QGeoPositionInfoSource>

#include <memory>

namespace {

using platform::CurrentLocation::PositionAnswer;

QGeoPositionInfoSource *makeSource(const QString &plugin, const QVariantMap &parameters) {
  if (!plugin.isEmpty()) return QGeoPositionInfoSource::createSource(plugin, parameters, nullptr);
  // GeoClue asks the desktop for permission by the app's desktop entry.
  const QVariantMap geoclue{{QStringLiteral("desktopId"), QStringLiteral("vantry")}};
  if (auto *s = QGeoPositionInfoSource::createSource(QStringLiteral("geoclue2"), geoclue, nullptr)) return s;
  return QGeoPositionInfoSource::createDefaultSource(nullptr);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) bool vantryRequestPosition(
    const QString &plugin, const QVariantMap &parameters, int timeoutMs, std::function<void(const PositionAnswer &)> done) {
  QGeoPositionInfoSource *source = makeSource(plugin, parameters);
  if (!source) return false;
  // The handler runs once, whichever of a fix, an error or the time-out comes first.
  auto pending = std::make_shared<std::function<void(const PositionAnswer &)>>(std::move(done));
  const auto finish = [source, pending](const PositionAnswer &answer) {
    if (!*pending) return;
    auto h = std::move(*pending);
    *pending = nullptr;
    source->stopUpdates();
    source->deleteLater();
    h(answer);
  };
  QObject::connect(source, &QGeoPositionInfoSource::positionUpdated, source, [finish](const QGeoPositionInfo &info) {
    if (!info.isValid() || !info.coordinate().isValid()) return;
    PositionAnswer fix{PositionAnswer::Fix, info.coordinate().latitude(), info.coordinate().longitude(), -1,
                       info.timestamp()};
    if (info.hasAttribute(QGeoPositionInfo::HorizontalAccuracy))
      fix.horizontalAccuracy = info.attribute(QGeoPositionInfo::HorizontalAccuracy);
    finish(fix);
  });
  QObject::connect(source, &QGeoPositionInfoSource::errorOccurred, source, [finish](QGeoPositionInfoSource::Error e) {
    finish({e == QGeoPositionInfoSource::AccessError ? PositionAnswer::Denied : PositionAnswer::Unknown});
  });
  // Started from the event loop, so even a source that answers at once answers after this call returns.
  platform::onMain([source, timeoutMs] { source->requestUpdate(timeoutMs); });
  return true;
}
