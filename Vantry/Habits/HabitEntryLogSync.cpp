// Backend sync of the entry log with the table "habit_entries" (pull, the push
// loop and one push attempt). Not built yet: each member says so once and does
// nothing, so entries stay in `unsent` until the sync exists.
#include "HabitEntryLog.h"

#include "platform/core/Log.h"

namespace vantry {

QCoro::Task<> HabitEntryLog::pull(QString fromDayKey) {
  platform::notBuiltYet("HabitEntryLog::pull");
  co_return;
}

QCoro::Task<> HabitEntryLog::pushPending() {
  platform::notBuiltYet("HabitEntryLog::pushPending");
  co_return;
}

QCoro::Task<> HabitEntryLog::pushUnsent() {
  platform::notBuiltYet("HabitEntryLog::pushUnsent");
  co_return;
}

}  // namespace vantry
