#include "ClockTimers.h"

#include "Date.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <map>
#include <memory>

namespace platform::Clock {
namespace {

struct PendingTimer {
  Date due;
  bool fixedClock = false;
  std::function<void()> fn;
  std::unique_ptr<QTimer> timer;
};

std::map<int, PendingTimer> &clockTimers() {
  static auto *timers = new std::map<int, PendingTimer>();
  return *timers;
}
int nextTimerId = 1;

void fireTimer(int id) {
  auto it = clockTimers().find(id);
  if (it == clockTimers().end()) return;
  std::function<void()> fn = std::move(it->second.fn);
  // The QTimer may be the sender of this call: delete it later.
  if (it->second.timer) it->second.timer.release()->deleteLater();
  clockTimers().erase(it);
  if (fn) fn();
}

}  // namespace

int schedule(double seconds, std::function<void()> fn) {
  const int id = nextTimerId++;
  PendingTimer &p = clockTimers()[id];
  p.due = now().addingTimeInterval(seconds);
  p.fn = std::move(fn);
  p.fixedClock = isFixed();
  if (!p.fixedClock) {
    p.timer = std::make_unique<QTimer>();
    p.timer->setSingleShot(true);
    p.timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(p.timer.get(), &QTimer::timeout, [id] { fireTimer(id); });
    p.timer->start(std::max(0, int(seconds * 1000.0)));
  }
  return id;
}

void cancel(int id) {
  auto it = clockTimers().find(id);
  if (it == clockTimers().end()) return;
  if (it->second.timer) it->second.timer.release()->deleteLater();
  clockTimers().erase(it);
}

namespace detail {
void fireDueTimers() {
  if (QCoreApplication::instance() && QThread::currentThread() != QCoreApplication::instance()->thread()) return;
  // One at a time: a callback may schedule or cancel others.
  for (;;) {
    const Date current = now();
    int dueId = 0;
    Date earliest;
    for (const auto &[id, p] : clockTimers()) {
      // Steps that add up to the delay may round a hair short of it.
      if (!p.fixedClock || p.due.timeIntervalSince(current) > 1e-6) continue;
      if (!dueId || p.due < earliest) {
        dueId = id;
        earliest = p.due;
      }
    }
    if (!dueId) return;
    fireTimer(dueId);
  }
}
}  // namespace detail

}  // namespace platform::Clock
