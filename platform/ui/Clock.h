// The UI's own clock for animations, timelines, long presses and view tasks'
// sleeps: monotonic seconds, with timers. Tests switch it to a fake that only
// moves when they advance it, so nothing in a test waits for real time.
#pragma once

#include <functional>

namespace ui::clock {

// Seconds since an arbitrary start; never goes back.
double now();
// Runs `fn` on the main thread once now() reaches `at`; returns an id for cancel().
int schedule(double at, std::function<void()> fn);
void cancel(int id);

// Fake mode: now() stands still until advance(); due timers fire in order.
void useFake(bool fake);
bool isFake();
void advance(double seconds);
// The earliest pending timer, if any (fake mode helpers use it).
bool nextDue(double *at);

}  // namespace ui::clock
