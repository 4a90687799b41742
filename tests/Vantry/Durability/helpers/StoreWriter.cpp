// A copy of the app that does nothing but save: the habit list, the entry log,
// the completion history and a user-defaults suite, round after round, each
// round's number one above the last that reached the disk. After each write
// returns it prints "<store> <round> [<day key>]"; a line printed is a write
// reported finished. Runs until it is killed.
// Usage: store-writer <user id>
#include "Habits/HabitCompletionDay.h"
#include "Habits/HabitCompletionHistory.h"
#include "Habits/HabitEntryLog.h"
#include "Habits/LocalHabitStore.h"

#include "platform/core/Date.h"
#include "platform/core/UserDefaults.h"

#include <QCoreApplication>
#include <QUuid>

#include <algorithm>
#include <cstdio>

using namespace vantry;

namespace {

const QUuid kHabit(QStringLiteral("{6d3c1f0e-2b7a-4c59-9e43-0f1a2b3c4d5e}"));
const QString kDay = QStringLiteral("2026-01-01");

void report(const char *store, qint64 round, const QString &extra = {}) {
  std::printf("%s %lld %s\n", store, static_cast<long long>(round), extra.toUtf8().constData());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  if (argc != 2) return 2;
  const QString user = QString::fromLocal8Bit(argv[1]);
  platform::UserDefaults::standard().set(QStringLiteral("user_id"), user);
  platform::UserDefaults &suite = platform::UserDefaults::suite(QStringLiteral("kill-test"));
  LocalHabitStore &habits = LocalHabitStore::shared();
  HabitEntryLog &log = HabitEntryLog::shared();
  log.loadForUser(user);
  HabitCompletionHistory &history = HabitCompletionHistory::shared();
  history.loadForUser(user);
  const platform::Date start = platform::Date::fromUnixSeconds(1767268800);  // 2026-01-01 12:00 UTC

  qint64 round = std::max<qint64>(suite.integer(QStringLiteral("counter")), qint64(log.dayTotal(kHabit, kDay))) + 1;
  for (;; ++round) {
    UserHabit habit;
    habit.id = kHabit;
    habit.templateName = QStringLiteral("round-%1").arg(round);
    habit.streak = round;
    std::vector<UserHabit> list(size_t(round % 5 + 1), habit);
    if (habits.queue().syncResult([&] { return habits.save(list, user); })) report("habits", round);
    if (log.setWaterTotal(kHabit, kDay, round, 1e12)) report("entries", round);
    const platform::Date day = start.addingTimeInterval(86400.0 * double(round));
    history.recordCompletion(kHabit, day);
    report("history", round, dayKeyString(day));
    // Odd rounds go the deferred way (a worker writes; finished once flushed).
    if (round % 2 == 0 ? suite.set(QStringLiteral("counter"), round)
                       : (suite.setSoon(QStringLiteral("counter"), round), suite.flush()))
      report("defaults", round);
    // The pushes the stores start have no backend to reach; let them end.
    QCoreApplication::processEvents();
  }
}
