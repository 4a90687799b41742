// The signed-in users' habit lists on disk: one JSON object in
// Documents/habits_store.json from user id to that user's habits, dates as
// ISO-8601 text. Only the habit controller uses it.
//
// Contract: no operation enters `queue` itself; the controller runs every call
// synchronously on it, so each call is one whole read-modify-write. A save or
// removal that did not reach the disk returns false (and is logged). A file that cannot be decoded is moved aside before the
// next write (other users' lists in it are kept in the moved file, not lost);
// a habit that cannot be decoded is skipped on load and written back as it was.
#pragma once

#include "UserHabit.h"

#include "platform/core/SerialQueue.h"

#include <QString>

#include <vector>

namespace vantry {

class LocalHabitStore {
 public:
  static constexpr const char *kFileName = "habits_store.json";

  static LocalHabitStore &shared();

  platform::SerialQueue &queue() { return queue_; }
  QString fileURL() const;

  std::vector<UserHabit> load(const QString &userKey) const;
  bool save(const std::vector<UserHabit> &habits, const QString &userKey);
  bool remove(const QString &userKey);
  // Sign-out: the user's list keeps only the habits the backend never
  // confirmed (not yet synced with it), as that user's outbox.
  bool keepUnsent(const QString &userKey);

 private:
  LocalHabitStore();
  platform::SerialQueue queue_;
};

}  // namespace vantry
