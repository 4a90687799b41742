// The store of each user's published day reports, kept in
// Documents/published_day_reports.json as an object from user id to a map from
// day key to report. So far only what sign-out needs exists.
#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

namespace vantry {

class DayReportStore {
 public:
  static constexpr const char *kFileName = "published_day_reports.json";
  static DayReportStore &shared();
  static QString storeFilePath();

  // Whose reports are loaded; empty while none are.
  QString userId;

  // Switches to the user (when different) and loads the days already published.
  void loadForUser(const QString &userId);
  // Runs the debounced publishing of the days that changed.
  void schedulePublish();
  // Empties the map of reports already published.
  void clearPublished();
  // Writes the whole user-id-keyed object atomically; a failure leaves the file as it was.
  void writeStoreFile(const QJsonObject &byUser);

  // A publishing pass is running; another request sets `publishAgainWhenDone`.
  bool isPublishing = false;
  bool publishAgainWhenDone = false;
  // Builds each day's report and publishes the days that changed.
  QCoro::Task<> publishChangedDays();

 private:
  DayReportStore() = default;
};

}  // namespace vantry
