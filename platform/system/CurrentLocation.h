// The current location, once, from the desktop's location service (GeoClue
// through QtPositioning, which the location plugin brings with the first
// request). Tests name another position plug-in, such as the NMEA one reading
// from a local socket. Main thread only; the handler runs once, on the main
// thread, after the call has returned.
#pragma once

#include "platform/core/Date.h"
#include "platform/core/Result.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace platform {

struct LocationFix {
  double latitude = 0;
  double longitude = 0;
  double horizontalAccuracy = -1;  // metres; negative when unknown
  Date timestamp;
};

namespace CurrentLocation {

enum ErrorCode { locationUnknown = 0, denied = 1 };

using Handler = std::function<void(Result<LocationFix>)>;
// One fix, or an error: "denied" when the service refuses this app,
// "locationUnknown" when there is no service or no fix within the time-out.
void request(Handler done, int timeoutMs = 30000);

// What the location plugin (platform/plugins/Location.cpp) answers a request
// with; its entry `vantryRequestPosition` is a StartPosition.
struct PositionAnswer {
  enum Kind { Fix, Denied, Unknown } kind = Unknown;
  double latitude = 0;
  double longitude = 0;
  double horizontalAccuracy = -1;
  QDateTime timestamp;
};
// False, answering nothing, when no position source is installed.
using StartPosition = bool(const QString &plugin, const QVariantMap &parameters, int timeoutMs,
                           std::function<void(const PositionAnswer &)> done);

// Tests: the position plug-in and its parameters; an empty name restores GeoClue.
void setSourceForTesting(const QString &plugin, const QVariantMap &parameters);

}  // namespace CurrentLocation
}  // namespace platform
