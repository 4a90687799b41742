// Keeps the results of single verifications per user for the verification
// calendar: one Documents file for every signed-in user ("verification_store.json",
// user id → records) and a signed-out copy in user defaults.
//
// Contract: one process-wide instance, used from the main thread. Load and add
// run their whole file and defaults work synchronously on the store's own serial
// queue while the caller waits, then publish the list on the caller's thread.
// Nothing is reported to callers; an unreadable file reads as empty and is moved
// aside before the next write, and other users' lists are never rewritten.
#pragma once

#include "VerificationRecord.h"

#include "platform/core/Date.h"
#include "platform/core/Observable.h"
#include "platform/core/SerialQueue.h"

#include <QString>

#include <vector>

namespace vantry {

class VerificationCalendarStore : public platform::ObservableObject {
 public:
  static constexpr const char *kFileName = "verification_store.json";
  static constexpr const char *kGuestKey = "verification_records_guest";

  static VerificationCalendarStore &shared();
  // Tests: a fresh instance (the file and defaults stay).
  static void resetSharedForTesting();

  VerificationCalendarStore();

  // Newest first for a signed-in user; stored order for the signed-out copy.
  platform::Published<std::vector<VerificationRecord>> records{this};
  // The user the calendar screen shows; set before each load, never read here.
  QString currentUserId;

  void loadForUser(const QString &userId);
  void addRecordForUser(const VerificationRecord &record, const QString &userId);
  // The records of `records` on the local calendar day of `date`, in list order.
  std::vector<VerificationRecord> recordsOnDay(platform::Date date) const;

 private:
  platform::SerialQueue queue_{QStringLiteral("VerificationCalendarStore")};
};

}  // namespace vantry
