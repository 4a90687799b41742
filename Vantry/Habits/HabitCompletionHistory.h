// Which calendar days each of the signed-in user's habits was completed on.
// Completions arrive as they happen (recordCompletion), are withdrawn when the
// controller takes one back (forgetCompletion), and are rebuilt from the
// habits' and recordings' evidence whenever the app comes to the front
// (recordCompletedDays). Each change is written at once to
// Documents/habit_completion_days.json (user id → that user's days) and then
// mirrored to the backend's verification rows, which friends read.
//
// Contract: one process-wide instance on the main thread; the file is read and
// written synchronously there (no queue of its own). Nothing is reported to
// callers. A file that cannot be decoded is moved aside before anything new is
// written; a day that cannot be decoded is skipped and written back as it was.
#pragma once

#include "HabitCompletionDay.h"
#include "UserHabit.h"

#include "Habits/FriendVerificationRecord.h"
#include "Habits/VerificationJob.h"

#include "platform/core/Observable.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <map>
#include <set>
#include <utility>
#include <vector>

namespace vantry {

class HabitCompletionHistory : public platform::ObservableObject {
 public:
  static constexpr const char *kFileName = "habit_completion_days.json";
  static HabitCompletionHistory &shared();
  // Tests: the next shared() is a fresh, empty instance (the file stays).
  static void resetSharedForTesting();
  static QString storeFilePath();

  // The current user's days, in the order they were added.
  platform::Published<std::vector<HabitCompletionDay>> days{this};
  // Whose days are loaded; empty while nobody's are.
  QString userId;

  const std::set<QString> &forgottenKeys() const { return forgottenKeys_; }
  bool isPushing() const { return isPushing_; }

  void loadForUser(const QString &userId);
  void save();
  void recordCompletion(const QUuid &habitId, platform::Date date);
  void forgetCompletion(const QUuid &habitId, platform::Date date);
  // Reconciles the stored days with the evidence; returns how many days were added.
  int recordCompletedDays(const std::vector<UserHabit> &habits, const std::vector<VerificationJob> &jobs);
  std::set<QString> completionKeys(const std::vector<FriendVerificationRecord> &records) const;
  // Publishes an empty list of days (sign-out).
  void clearDays();
  // Sign-out: the user's stored days keep only those the backend has not been
  // seen to hold, as the user's outbox; the next sign-in's push sends them.
  void removeStoredUser(const QString &user);
  // Whether a loaded day has not been confirmed by the backend in this run.
  bool hasUnsentDays() const;
  // Writes the whole user-id-keyed object atomically; a failure leaves the file as it was.
  void writeStoreFile(const QJsonObject &byUser);

  // Evidence derivations (day keys in the current calendar, habit ids lower-cased).
  static std::vector<HabitCompletionDay> impliedDays(const std::vector<UserHabit> &habits,
                                                     const std::vector<VerificationJob> &jobs);
  static std::vector<std::pair<QString, platform::Date>> recordingCreditedDays(
      const std::vector<UserHabit> &habits, const std::vector<VerificationJob> &jobs);
  static std::vector<HabitCompletionDay> staleDays(const std::vector<HabitCompletionDay> &days,
                                                   const std::vector<UserHabit> &habits,
                                                   const std::vector<VerificationJob> &jobs, platform::Date now);

  // --- backend mirror (HabitCompletionHistorySync.cpp) ---
  // One coalesced run of syncWithServer; calls during a run cause exactly one more run.
  QCoro::Task<> pushToServer();
  QCoro::Task<> syncWithServer();
  QCoro::Task<> deleteServerRow(HabitCompletionDay day);
  // SHA-256 of "vantry.completion|<lower-cased user id>|<habitId>|<day>", first
  // 16 bytes with version-4 and variant bits.
  static QUuid completionRowId(const QString &userId, const HabitCompletionDay &day);
  VerificationDayRow makeVerificationRow(const HabitCompletionDay &day) const;

  HabitCompletionHistory();
  ~HabitCompletionHistory() override;

 private:
  // The stored object, empty when there is none; none when the file exists but
  // could not be read (and then it must not be overwritten).
  static std::optional<QJsonObject> readStoreFile();
  static std::vector<HabitCompletionDay> decodeDays(const QJsonArray &array);
  HabitCompletionDay makeDay(const QUuid &habitId, platform::Date date) const;
  void noteSent(const QString &user, const QString &completionKey);
  static void pruneCachedRow(const QString &user, const QString &id);

  std::set<QString> forgottenKeys_;
  // Completion keys of sentKeysUser_ the backend has confirmed in this run of the app.
  QString sentKeysUser_;
  std::set<QString> sentKeys_;
  bool isPushing_ = false;
  bool pushAgainWhenDone_ = false;
  // Replaced by a test's reset: work still in flight stops at its next step.
  bool retired_ = false;
};

}  // namespace vantry
