// Publishes the signed-in user's recent days (today and the 31 before it) to
// the backend's day_reports, where friends read them. Each pass rebuilds the
// days from the user's evidence and sends, in one upsert, only those that differ
// from what was last published; Documents/published_day_reports.json keeps that
// record per user (user id → day key → report), so a restart sends nothing new.
// A published day that has become empty is withdrawn: its row is deleted, then
// dropped from the record.
//
// One shared instance, main thread only; the record file is read and written
// there directly.
#pragma once

#include "Habits/DayReport.h"

#include "platform/core/Date.h"
#include "platform/core/Observable.h"

#include <QCoroTask>
#include <QString>

#include <map>
#include <optional>

namespace vantry {

class DayReportStore : public platform::ObservableObject {
 public:
  static constexpr const char *kFileName = "published_day_reports.json";
  using Record = std::map<QString, std::map<QString, DayReport>>;  // user id → day key → report

  static DayReportStore &shared();
  static void resetSharedForTesting();
  static QString storeFilePath();

  // When the last successful upload finished.
  platform::Published<std::optional<platform::Date>> lastPublishedAt{this};
  // Whose days are published; empty means nobody.
  QString userId;
  // What was last published successfully for `userId`, by day key.
  std::map<QString, DayReport> published;
  // A run is under way; a request meanwhile asks for exactly one more pass.
  bool isPublishing = false;
  bool publishAgainWhenDone = false;

  // Makes the user the store's user and reads their record (not again for the same user).
  void loadForUser(const QString &id);
  // A publish ten seconds from now (on the platform clock); returns at once.
  void schedulePublish();
  // Passes now, coalesced with a run already under way.
  QCoro::Task<> publishNow();
  // One pass: rebuild, compare, upload what changed, withdraw what emptied.
  QCoro::Task<> publishChangedDays();
  // Writes `published` into the record file under `userId`.
  void savePublished();
  // Writes the whole record atomically; a failure leaves the old file.
  void writeStoreFile(const Record &record);
  // Sign-out: removes the user's record; empties `published` when it is theirs.
  void forgetUser(const QString &id);

  // The record file; missing reads as empty, an unreadable one is moved aside.
  static Record readStoreFile();

 private:
  QCoro::Task<> publishAfterDelay();
};

}  // namespace vantry
