// Turns the screen-time verification markers waiting in the screen-time group
// folder into verification records of the signed-in user, once per launch.
#pragma once

#include "platform/core/Date.h"
#include "platform/core/Observable.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace vantry {

// One day's result as a marker file carries it.
struct ScreenTimeVerificationMarker {
  platform::Date timestamp;
  QString dateString;  // "yyyy-MM-dd"
  bool withinLimit = false;
  int version = 1;

  // Needs a numeric "timestamp" (seconds since 2001), "dateString" and "withinLimit".
  static std::optional<ScreenTimeVerificationMarker> decode(const QByteArray &json, QString *error);
};

class ScreenTimeMarkerImporter : public platform::ObservableObject {
 public:
  static constexpr const char *kGroup = "group.com.vantry.screentime";
  static constexpr const char *kPrefix = "screen_time_verification_";
  // Larger files are no markers and are left alone.
  static constexpr qint64 kMaxMarkerBytes = 64 * 1024;

  static ScreenTimeMarkerImporter &shared();
  static void resetSharedForTesting();

  // Imports every waiting marker for the signed-in user (or the signed-out list).
  void importPendingMarkers();
  // Imports one file; failures only reach the log and leave the file in place.
  void importMarker(const QString &path, const QString &userId);

  // The record's id: the same file imports under the same id.
  static QString markerRecordId(const QString &fileName, const QByteArray &bytes);
};

}  // namespace vantry
