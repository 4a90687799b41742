// Timers on platform::Clock: a real timer while the clock runs, and while a
// test has fixed it, a timer that fires only when Clock::advance reaches it,
// so services with heartbeats and time-outs are tested without waiting.
#pragma once

#include <functional>

namespace platform {
class Date;
}

namespace platform::Clock {

// Runs `fn` on the main thread once `seconds` have passed on the clock; returns
// an id for cancel(). Main thread only.
int schedule(double seconds, std::function<void()> fn);
// Forgets a timer that has not fired; an unknown or fired id is ignored.
void cancel(int id);

namespace detail {
// Fires the fixed-clock timers now due, earliest first (Clock::advance calls it).
void fireDueTimers();
// The test gave the clock back: sleepers wake at once, other timers run on for
// the time they had left (Clock::useSystem calls it).
void releaseFixedTimers(Date fixedNow);
// A fixed-clock timer that fires when the clock is given back (sleepOnClock's).
int scheduleWaker(Date deadline, std::function<void()> fn);
}  // namespace detail

}  // namespace platform::Clock
