/*
 * Turns elapsed seconds into the progress of an animation and keeps a stack of transactions for
 * each thread. The Animation builders each return a value with its timing set or changed, leaving
 * the source as it was, so calls can be chained. progress applies delay, speed and repeats, then
 * hands the time within one pass to onePass, which evaluates a Bezier curve or a spring. A
 * spring's duration isn't given but computed from when it comes to rest.
 */
#include "platform/ui/Animation.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ui {

namespace animation_detail {

constexpr double kPi = 3.14159265358979323846;

// The y of a cubic Bezier timing curve (ends at (0,0) and (1,1)) for a given x.
double bezierAt(double x, double c0x, double c0y, double c1x, double c1y) {
  if (x <= 0) return 0;
  if (x >= 1) return 1;
  // The curve gives x and y as functions of a parameter t, so t has to be solved from x before y
  // can be read. bx must rise steadily for that, which holds with both control x values between 0
  // and 1.
  auto bx = [&](double t) { return 3 * (1 - t) * (1 - t) * t * c0x + 3 * (1 - t) * t * t * c1x + t * t * t; };
  auto by = [&](double t) { return 3 * (1 - t) * (1 - t) * t * c0y + 3 * (1 - t) * t * t * c1y + t * t * t; };
  auto dx = [&](double t) {
    return 3 * (1 - t) * (1 - t) * c0x + 6 * (1 - t) * t * (c1x - c0x) + 3 * t * t * (1 - c1x);
  };
  double t = x;
  // Newton's method usually gets there in a few steps. It gives up where the slope is nearly flat,
  // as dividing by it would throw t far off.
  for (int i = 0; i < 8; ++i) {
    const double err = bx(t) - x;
    if (std::abs(err) < 1e-7) return by(t);
    const double d = dx(t);
    if (std::abs(d) < 1e-6) break;
    t -= err / d;
  }
  // Halving the interval is slower but needs no slope. It starts again from x, as the attempt
  // above may have left t outside 0 to 1.
  double lo = 0, hi = 1;
  t = x;
  for (int i = 0; i < 40; ++i) {
    const double v = bx(t);
    if (std::abs(v - x) < 1e-7) break;
    (v < x ? lo : hi) = t;
    t = (lo + hi) / 2;
  }
  return by(t);
}

double springAt(double t, double response, double damping) {
  if (t <= 0) return 0;
  // The response is the period of the undamped oscillation in seconds; the floor keeps the
  // division finite.
  const double w0 = 2 * kPi / std::max(response, 1e-4);
  const double z = std::max(damping, 0.0);
  // Below 1 the spring overshoots and swings, at 1 it arrives without overshoot, and above 1 it
  // creeps in. Each case needs its own formula, since wd and s would be zero at exactly 1 and are
  // divisors.
  if (z < 1) {
    const double wd = w0 * std::sqrt(1 - z * z);
    return 1 - std::exp(-z * w0 * t) * (std::cos(wd * t) + (z * w0 / wd) * std::sin(wd * t));
  }
  if (z == 1) return 1 - std::exp(-w0 * t) * (1 + w0 * t);
  const double s = std::sqrt(z * z - 1);
  const double r1 = -w0 * (z - s), r2 = -w0 * (z + s);
  return 1 - (r2 * std::exp(r1 * t) - r1 * std::exp(r2 * t)) / (r2 - r1);
}

double springSettle(double response, double damping) {
  const double w0 = 2 * kPi / std::max(response, 1e-4);
  const double z = std::max(damping, 0.0);
  // Solves for when the swing's envelope has shrunk to a thousandth. With response 0.5 and damping
  // 0.5, amp is about 1.155 and the result about 1.12 seconds.
  if (z < 1 && z > 0) {
    const double wd = w0 * std::sqrt(1 - z * z);
    const double amp = std::sqrt(1 + (z * w0 / wd) * (z * w0 / wd));
    return std::log(amp * 1000.0) / (z * w0);
  }
  if (z <= 0) return 60;  // an undamped spring never rests; cap it
  // Without swings the first time within a thousandth of the target is the settling time, so
  // stepping forward is enough.
  for (double t = 0; t < 60; t += 1.0 / 240) {
    if (std::abs(1 - springAt(t, response, damping)) < 1e-3) return t;
  }
  return 60;
}

}  // namespace animation_detail

Animation Animation::timingCurve(double c0x, double c0y, double c1x, double c1y, double duration) {
  Animation a = curve(Curve::bezier, duration);
  a.c0x_ = c0x;
  a.c0y_ = c0y;
  a.c1x_ = c1x;
  a.c1y_ = c1y;
  return a;
}

Animation Animation::spring(double response, double dampingFraction, double) {
  Animation a = curve(Curve::spring, 0);
  a.response_ = std::max(response, 1e-3);
  a.damping_ = dampingFraction;
  // Must follow the two assignments above, so that the duration matches the clamped response used
  // for drawing.
  a.duration_ = animation_detail::springSettle(a.response_, a.damping_);
  return a;
}

Animation Animation::springDuration(double duration, double bounce) {
  // A bounce of 0.25 gives a damping of 0.75, and -0.2 gives 1.25; 0 gives 1 either way, so the
  // two branches meet.
  const double damping = bounce >= 0 ? 1 - bounce : 1 / (1 + bounce);
  return spring(duration, damping);
}

Animation Animation::delay(double seconds) const {
  Animation a = *this;
  a.delay_ += seconds;
  return a;
}
Animation Animation::speed(double factor) const {
  Animation a = *this;
  // Factors of zero or less are ignored, since totalDuration divides by the speed.
  if (factor > 0) a.speed_ *= factor;
  return a;
}
Animation Animation::repeatCount(int count, bool autoreverses) const {
  Animation a = *this;
  // At least 1, because a count of 0 is how repeatForever is stored.
  a.repeats_ = std::max(count, 1);
  a.autoreverses_ = autoreverses;
  return a;
}
Animation Animation::repeatForever(bool autoreverses) const {
  Animation a = *this;
  a.repeats_ = 0;
  a.autoreverses_ = autoreverses;
  return a;
}

// Kept above zero because onePass and progress divide by it.
double Animation::runDuration() const { return std::max(duration_, 1e-6); }

double Animation::onePass(double t) const {
  using namespace animation_detail;
  // A spring takes plain seconds, while the other curves take the fraction of the duration.
  if (curve_ == Curve::spring) return springAt(t, response_, damping_);
  const double x = std::clamp(t / runDuration(), 0.0, 1.0);
  switch (curve_) {
    case Curve::linear: return x;
    case Curve::easeIn: return bezierAt(x, 0.42, 0, 1, 1);
    case Curve::easeOut: return bezierAt(x, 0, 0, 0.58, 1);
    case Curve::easeInOut: return bezierAt(x, 0.42, 0, 0.58, 1);
    case Curve::bezier: return bezierAt(x, c0x_, c0y_, c1x_, c1y_);
    case Curve::spring: break;
  }
  return x;
}

double Animation::progress(double elapsed) const {
  // The delay is taken off before the speed applies, so it passes in real time: with a delay of
  // 0.5 and speed 2, 0.75 seconds elapsed is 0.5 seconds into the run.
  const double t = (elapsed - delay_) * speed_;
  if (t <= 0) return 0;
  const double run = runDuration();
  if (repeats_ == 1) return t >= run ? 1.0 : onePass(t);
  const double index = std::floor(t / run);
  if (repeats_ > 0 && index >= repeats_) return 1.0;
  double p = onePass(t - index * run);
  // Odd passes run backwards. On a linear one-second run, 1.25 seconds is pass 1 at 0.25, which
  // gives 0.75.
  if (autoreverses_ && (static_cast<long long>(index) % 2 == 1)) p = 1 - p;
  return p;
}

double Animation::totalDuration() const {
  if (repeats_ == 0) return std::numeric_limits<double>::infinity();
  return delay_ + runDuration() * repeats_ / speed_;
}

namespace detail {
namespace {
std::vector<Transaction> &transactionStack() {
  // One stack for each thread, so transactions on one thread don't affect animations on another.
  thread_local std::vector<Transaction> stack;
  return stack;
}
}  // namespace
const Transaction *currentTransaction() {
  auto &s = transactionStack();
  // The pointer leads into the vector, so it must not be kept across a push or pop.
  return s.empty() ? nullptr : &s.back();
}
void pushTransaction(const Transaction &t) { transactionStack().push_back(t); }
void popTransaction() {
  auto &s = transactionStack();
  if (!s.empty()) s.pop_back();
}
}  // namespace detail

}  // namespace ui
