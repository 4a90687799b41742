// The per-user, append-only ledger of numeric habit entries: every change to how
// much of a habit was done on a day is one entry whose amount adds to that
// habit-day's total. Entries and the ids the backend has not confirmed yet are
// kept per user in Documents/habit_entries.json (user id → slice).
//
// Contract: one process-wide instance that lives on the main thread, file reads
// and writes included (no queue of its own). Every local append is saved at once
// and starts a push on the main thread without waiting for it. Nothing is ever
// reported to callers. A file that cannot be decoded is moved aside before the
// next write; an entry that cannot be decoded is skipped, and other users'
// slices are always written back exactly as they were read.
#pragma once

#include "HabitEntry.h"

#include "Habits/FriendVerificationRecord.h"

#include "platform/core/Date.h"
#include "platform/core/Observable.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace vantry {

class HabitEntryLog : public platform::ObservableObject {
 public:
  static constexpr const char *kFileName = "habit_entries.json";

  // One user's stored log.
  struct Slice {
    std::vector<HabitEntry> entries;
    std::set<QString> unsent;

    QJsonObject toJson() const;
    // Both keys are required; an entry or id that cannot be read is skipped.
    static std::optional<Slice> fromJson(const QJsonValue &value);
  };

  struct DayTotal {
    double sum = 0;
    double target = 0;  // of the latest entry
  };

  static HabitEntryLog &shared();
  // Tests: a fresh, empty instance (the file stays).
  static void resetSharedForTesting();

  HabitEntryLog();
  ~HabitEntryLog() override;

  // The loaded user's entries, in the order they were added or merged.
  platform::Published<std::vector<HabitEntry>> entries{this};
  const QString &userId() const { return userId_; }
  const std::set<QString> &unsent() const { return unsent_; }

  void loadForUser(const QString &userId);
  void removeStoredUser(const QString &userId);
  // Tops the habit-day total up to 1.
  void completeDay(const QUuid &habitId, const QString &dayKey);
  // Brings the habit-day total back to 0.
  void clearDay(const QUuid &habitId, const QString &dayKey);
  // Raises the habit-day total to `total` (never lowers it); true when an entry was added.
  bool setWaterTotal(const QUuid &habitId, const QString &dayKey, qint64 total, double target);
  // Records completion days from older data ("<habit id>|<day>" keys) as entries.
  void importLegacyCompletions(const std::set<QString> &habitDayKeys,
                               const std::map<QString, double> &targets);
  // One verified record per complete habit-day, days compared in the current calendar.
  std::vector<FriendVerificationRecord> completionRecords(const std::set<QString> &habitDayKeys) const;

  double dayTotal(const QUuid &habitId, const QString &dayKey) const;
  // "<lower-cased habit id>|<day>" → sum and latest target.
  std::map<QString, DayTotal> dayTotals() const;
  std::set<QString> completedDayKeys(const std::set<QString> &habitDayKeys) const;
  std::vector<FriendVerificationRecord> verificationRecords(const std::set<QString> &keys) const;

  // Deterministic lower-case id: SHA-256 of "vantry.entry|" + the lower-cased
  // parts joined by "|", first 16 bytes with version 4 and variant bits.
  static QString entryId(const QStringList &parts);
  // Noon of the day named by a "yyyy-MM-dd" key in the current calendar.
  static std::optional<platform::Date> noonDateFromDayKey(const QString &dayKey);

  // Backend sync of the table "habit_entries". These members are defined in
  // HabitEntryLogSync.cpp: `pull` merges the user's rows from a day on and then
  // pushes; `pushPending` runs the push loop (or asks a running loop for one
  // more round through isPushing_/pushAgain_); `pushUnsent` is one attempt that
  // sends every entry whose id is in unsent_ and, on success, removes the sent
  // ids and saves. All run on the main thread.
  QCoro::Task<> pull(QString fromDayKey);
  QCoro::Task<> pushPending();
  QCoro::Task<> pushUnsent();
  bool isPushing() const { return isPushing_; }

 private:
  bool ensureUser();
  // The common tail of every local change: append, mark unsent, save, push.
  bool append(HabitEntry entry);
  // Writes the current user's slice; other users' slices are kept as read.
  void save();
  // Starts pushPending on the main thread after the caller returns.
  void schedulePush();

  QString userId_;
  std::set<QString> unsent_;
  bool isPushing_ = false;
  bool pushAgain_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vantry
