/*
 * Keeps one shared table of timers and a clock that reads either real elapsed time or a number
 * moved by hand. In real mode schedule() gives each entry a single-shot QTimer; in fake mode
 * advance() fires the due entries itself. useFake() carries the current time across a switch and
 * drops or rebuilds the QTimers, so pending callbacks survive. Nothing here is locked, so calls
 * belong on one thread.
 */
#include "platform/ui/Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cmath>
#include <map>
#include <memory>

namespace ui::clock {

namespace {

struct ClockTimer {
  double at;
  std::function<void()> fn;
  std::unique_ptr<QTimer> qt;
};

struct ClockState {
  QElapsedTimer elapsed;
  bool fake = false;
  double fakeNow = 0;
  double base = 0;  // real time is base + elapsed
  int next = 1;
  std::map<int, ClockTimer> timers;
  ClockState() { elapsed.start(); }
};

ClockState &clockState() {
  static ClockState s;
  return s;
}

void armRealTimer(int id, ClockTimer &t) {
  auto &s = clockState();
  const double delay = t.at - (s.base + s.elapsed.nsecsElapsed() / 1e9);
  t.qt = std::make_unique<QTimer>();
  t.qt->setSingleShot(true);
  t.qt->setTimerType(Qt::PreciseTimer);
  QObject::connect(t.qt.get(), &QTimer::timeout, [id] {
    auto &st = clockState();
    auto it = st.timers.find(id);
    if (it == st.timers.end()) return;
    auto fn = std::move(it->second.fn);
    // This QTimer is still emitting timeout, so it is released and deleted later. Erasing the
    // entry before fn runs lets fn schedule or cancel freely.
    it->second.qt.release()->deleteLater();
    st.timers.erase(it);
    if (fn) fn();
  });
  // Rounds up so the timer is not set short: 12.3 ms becomes 13. An overdue time gives 0.
  t.qt->start(std::max(0, int(std::ceil(delay * 1000))));
}

}  // namespace

double now() {
  auto &s = clockState();
  return s.fake ? s.fakeNow : s.base + s.elapsed.nsecsElapsed() / 1e9;
}

int schedule(double at, std::function<void()> fn) {
  auto &s = clockState();
  const int id = s.next++;
  auto &t = s.timers[id];
  t.at = at;
  t.fn = std::move(fn);
  if (!s.fake && QCoreApplication::instance()) armRealTimer(id, t);
  return id;
}

void cancel(int id) { clockState().timers.erase(id); }

void useFake(bool fake) {
  auto &s = clockState();
  if (s.fake == fake) return;
  const double current = now();
  s.fake = fake;
  if (fake) {
    s.fakeNow = current;
    for (auto &[id, t] : s.timers) t.qt.reset();
  } else {
    // Real time restarts from where fake time stood, so now() never goes back.
    s.base = s.fakeNow;
    s.elapsed.restart();
    for (auto &[id, t] : s.timers) armRealTimer(id, t);
  }
}

bool isFake() { return clockState().fake; }

bool nextDue(double *at) {
  auto &s = clockState();
  bool found = false;
  for (auto &[id, t] : s.timers) {
    if (!found || t.at < *at) *at = t.at;
    found = true;
  }
  return found;
}

void advance(double seconds) {
  auto &s = clockState();
  if (!s.fake) return;
  const double target = s.fakeNow + std::max(0.0, seconds);
  // Searches afresh each round because a callback may add or cancel timers; equal times fire in id
  // order. From 1.0, advance(0.5) runs a timer set for 1.2 with now() at 1.2, then ends at 1.5.
  for (;;) {
    int dueId = 0;
    double dueAt = 0;
    for (auto &[id, t] : s.timers) {
      if (t.at <= target && (dueId == 0 || t.at < dueAt)) {
        dueId = id;
        dueAt = t.at;
      }
    }
    if (dueId == 0) break;
    // An overdue timer must not pull the clock back.
    s.fakeNow = std::max(s.fakeNow, dueAt);
    auto fn = std::move(s.timers[dueId].fn);
    s.timers.erase(dueId);
    if (fn) fn();
  }
  s.fakeNow = target;
}

}  // namespace ui::clock
