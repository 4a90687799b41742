/*
 * Keeps pending timers in one locked map, keyed by id, and runs their callbacks outside that lock.
 * While the clock runs, schedule() starts a QTimer; under a fixed clock the entry just waits for
 * fireDueTimers(), and releaseFixedTimers() gives it a QTimer once the clock is given back. Both
 * ways end in fireTimer(), which takes the entry out before calling it. The clock's own mutex may
 * be taken while timersMutex is held, never the other way round.
 */
#include "ClockTimers.h"

#include "Date.h"

#include <QCoreApplication>
#include <QMutex>
#include <QThread>
#include <QTimer>

#include <map>
#include <memory>
#include <vector>

namespace platform::Clock {
namespace {

struct PendingTimer {
  Date due;
  bool fixedClock = false;
  bool wakeOnRelease = false;
  std::function<void()> fn;
  std::unique_ptr<QTimer> timer;
};

// Sleepers may register from any thread; callbacks always run outside the lock.
QMutex timersMutex;
std::map<int, PendingTimer> &clockTimers() {
  static auto *timers = new std::map<int, PendingTimer>();
  return *timers;
}
// Starts at 1, as fireDueTimers() uses 0 for "nothing due".
int nextTimerId = 1;

void dropTimer(std::unique_ptr<QTimer> timer) {
  // The QTimer may be the sender of the current call: delete it later.
  if (timer) timer.release()->deleteLater();
}

// Taking the entry out under the lock means an id fires at most once: a second call or a late
// cancel() finds nothing. The callback runs after the unlock because timersMutex is not recursive
// and the callback may call schedule() or cancel().
void fireTimer(int id) {
  std::function<void()> fn;
  std::unique_ptr<QTimer> timer;
  {
    QMutexLocker lock(&timersMutex);
    auto it = clockTimers().find(id);
    if (it == clockTimers().end()) return;
    fn = std::move(it->second.fn);
    timer = std::move(it->second.timer);
    clockTimers().erase(it);
  }
  dropTimer(std::move(timer));
  if (fn) fn();
}

void startRealTimer(int id, PendingTimer &p, double seconds) {
  p.timer = std::make_unique<QTimer>();
  p.timer->setSingleShot(true);
  p.timer->setTimerType(Qt::PreciseTimer);
  QObject::connect(p.timer.get(), &QTimer::timeout, [id] { fireTimer(id); });
  p.timer->start(std::max(0, int(seconds * 1000.0)));
}

}  // namespace

int schedule(double seconds, std::function<void()> fn) {
  QMutexLocker lock(&timersMutex);
  const int id = nextTimerId++;
  PendingTimer &p = clockTimers()[id];
  p.due = now().addingTimeInterval(seconds);
  p.fn = std::move(fn);
  p.fixedClock = isFixed();
  if (!p.fixedClock) startRealTimer(id, p, seconds);
  return id;
}

void cancel(int id) {
  std::unique_ptr<QTimer> timer;
  {
    QMutexLocker lock(&timersMutex);
    auto it = clockTimers().find(id);
    if (it == clockTimers().end()) return;
    timer = std::move(it->second.timer);
    clockTimers().erase(it);
  }
  dropTimer(std::move(timer));
}

namespace detail {

int scheduleWaker(Date deadline, std::function<void()> fn) {
  QMutexLocker lock(&timersMutex);
  const int id = nextTimerId++;
  PendingTimer &p = clockTimers()[id];
  p.due = deadline;
  p.fn = std::move(fn);
  // Set whatever the clock's state, so no QTimer is made and the calling thread needs no event
  // loop.
  p.fixedClock = true;
  p.wakeOnRelease = true;
  return id;
}

void fireDueTimers() {
  if (QCoreApplication::instance() && QThread::currentThread() != QCoreApplication::instance()->thread()) return;
  // One at a time: a callback may schedule or cancel others.
  for (;;) {
    // Read again each round. A heartbeat that reschedules itself for 3 s during advance(10) is due
    // 3 s after the new time, so it runs once, not three times.
    const Date current = now();
    int dueId = 0;
    {
      QMutexLocker lock(&timersMutex);
      Date earliest;
      for (const auto &[id, p] : clockTimers()) {
        // Steps that add up to the delay may round a hair short of it.
        if (!p.fixedClock || p.due.timeIntervalSince(current) > 1e-6) continue;
        if (!dueId || p.due < earliest) {
          dueId = id;
          earliest = p.due;
        }
      }
    }
    if (!dueId) return;
    fireTimer(dueId);
  }
}

void releaseFixedTimers(Date fixedNow) {
  std::vector<int> wake;
  {
    QMutexLocker lock(&timersMutex);
    for (auto &[id, p] : clockTimers()) {
      if (!p.fixedClock) continue;
      if (p.wakeOnRelease) {
        wake.push_back(id);
        continue;
      }
      p.fixedClock = false;
      // A timer due at 30 s when the clock stood at 12 s runs 18 s more; an overdue one gets a
      // delay of 0.
      startRealTimer(id, p, p.due.timeIntervalSince(fixedNow));
    }
  }
  for (int id : wake) fireTimer(id);
}

}  // namespace detail

}  // namespace platform::Clock
