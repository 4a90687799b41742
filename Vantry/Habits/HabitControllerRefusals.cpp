// Pushing one habit row, and what a refusal leaves: the backend judged the
// row and said no, so the habit shows the row the backend holds (or goes,
// when it holds none), the refused value is dropped, the refusal is told in
// words and nothing is sent again. An update the backend did not answer keeps
// the edit, and the habit counts as not sent until a sync sends it again.
#include "HabitController.h"

#include "Habits/SupabaseHabitService.h"

#include "platform/core/Async.h"
#include "platform/core/Log.h"

namespace vantry {
namespace {

HabitController::WriteRefusalHook &writeRefusalHook() {
  static HabitController::WriteRefusalHook hook;
  return hook;
}

QString headline(HabitController::RowWrite write, const QString &name) {
  switch (write) {
    case HabitController::RowWrite::create: return QStringLiteral("%1 wasn't added").arg(name);
    case HabitController::RowWrite::update: return QStringLiteral("Your change to %1 wasn't saved").arg(name);
    case HabitController::RowWrite::remove: return QStringLiteral("%1 wasn't deleted").arg(name);
  }
  return {};
}

}  // namespace

void HabitController::installWriteRefusalHook(WriteRefusalHook hook) { writeRefusalHook() = std::move(hook); }

void HabitController::pushRowWrite(RowWrite write, const UserHabit &habit) {
  if (!isSignedIn()) return;
  platform::detach(sendRowWrite(write, habit));
}

QCoro::Task<> HabitController::sendRowWrite(RowWrite write, UserHabit habit) {
  using Kind = HabitWriteOutcome::Kind;
  const std::weak_ptr<bool> alive = alive_;
  const std::optional<QString> user = signedInUserId();
  SupabaseHabitService &service = SupabaseHabitService::shared();
  HabitWriteOutcome outcome;
  switch (write) {
    case RowWrite::create: outcome = co_await service.createHabit(habit); break;
    case RowWrite::update: outcome = co_await service.updateHabit(habit); break;
    case RowWrite::remove: outcome = co_await service.deleteHabit(habit); break;
  }
  // Not answered: the habit counts as not sent, so the next sync (or the push
  // before a sign-out) sends it again rather than taking the server's copy.
  if (outcome.kind == Kind::failed && write == RowWrite::update && !alive.expired() && signedInUserId() == user) {
    if (const auto index = indexOf(habit.id); index && habits.get()[*index].syncedWithServer == true) {
      UserHabit current = habits.get()[*index];
      current.syncedWithServer = false;
      setHabitAt(*index, current);
      saveHabits();
    }
    co_return;
  }
  // An update of a habit never created changed no row: the next sync creates it.
  const bool refused = outcome.kind == Kind::refused ||
                       (outcome.kind == Kind::noRow && habit.syncedWithServer == true);
  if (!refused || !habit.id || alive.expired() || signedInUserId() != user) co_return;

  const platform::Result<std::optional<UserHabit>> held = co_await service.fetchHabit(*habit.id);
  if (alive.expired() || signedInUserId() != user) co_return;
  QString now;
  if (!held.ok()) {
    // The backend's row could not be read back: the next sync takes it, as a
    // habit the backend knows (a refusal means it judged the row).
    platform::logWarning(QStringLiteral("a refused habit row could not be read back: ") + held.error().description);
    if (const auto index = indexOf(habit.id)) {
      UserHabit current = habits.get()[*index];
      current.syncedWithServer = true;
      setHabitAt(*index, current);
      saveHabits();
    }
    now = QStringLiteral("It shows what the server keeps once it answers again.");
  } else if (const std::optional<UserHabit> &server = held.value()) {
    UserHabit restored = currentHabit(habit);
    takeServerRow(restored, *server);
    // What the refused row carried goes too, even where a sync keeps the app's own.
    restored.locations = server->locations;
    restored.todayWaterMilliliters = server->todayWaterMilliliters;
    restored.todayWaterAt = server->todayWaterAt;
    restored.supplementsTaken = server->supplementsTaken;
    restored.supplementsTakenDay = server->supplementsTakenDay;
    restored.fillSupplementsTakenFromCompletion();
    restored.syncedWithServer = true;
    if (const auto index = indexOf(habit.id)) {
      setHabitAt(*index, restored);
    } else if (write == RowWrite::remove) {
      habits.modify([&restored](std::vector<UserHabit> &list) { list.push_back(restored); });
      sortHabitsByCategory();
    }
    saveHabits();
    now = QStringLiteral("%1 shows what the server keeps.").arg(restored.templateName);
  } else {
    // The backend holds no such row for this account: neither does the app.
    habits.modify([&habit](std::vector<UserHabit> &list) {
      std::erase_if(list, [&habit](const UserHabit &h) { return h.id == habit.id; });
    });
    saveHabits();
    now = write == RowWrite::remove ? QString()
                                    : QStringLiteral("The server has no %1 of yours, so it's gone from here too.")
                                          .arg(habit.templateName);
  }
  WriteRefusal refusal{habit.id, headline(write, habit.templateName), outcome.sentence, now};
  lastWriteRefusal.set(refusal);
  if (const WriteRefusalHook &hook = writeRefusalHook()) hook(refusal);
}

}  // namespace vantry
