// Animations and transactions. A state change made inside withAnimation (or
// under an .animation(_, value:) whose value changed) makes the host
// interpolate geometry and drawing values from what was on screen to the new
// pass's values along the animation's curve.
#pragma once

#include <optional>
#include <utility>

namespace ui {

class Animation {
 public:
  enum class Curve { linear, easeIn, easeOut, easeInOut, bezier, spring };

  static Animation linear(double duration = 0.35) { return curve(Curve::linear, duration); }
  static Animation easeIn(double duration = 0.35) { return curve(Curve::easeIn, duration); }
  static Animation easeOut(double duration = 0.35) { return curve(Curve::easeOut, duration); }
  static Animation easeInOut(double duration = 0.35) { return curve(Curve::easeInOut, duration); }
  static Animation timingCurve(double c0x, double c0y, double c1x, double c1y, double duration = 0.35);
  // Response is the period of the undamped spring; damping 1 settles without overshoot.
  static Animation spring(double response = 0.5, double dampingFraction = 0.825, double blendDuration = 0);
  // The duration-and-bounce form: bounce 0 is critically damped, positive bounces.
  static Animation springDuration(double duration = 0.5, double bounce = 0);
  static Animation interactiveSpring() { return spring(0.15, 0.86, 0.25); }
  static Animation smooth(double duration = 0.5) { return springDuration(duration, 0); }
  static Animation snappy(double duration = 0.5) { return springDuration(duration, 0.15); }
  static Animation bouncy(double duration = 0.5) { return springDuration(duration, 0.3); }
  // The platform's default animation.
  static Animation defaultAnimation() { return springDuration(0.5, 0); }

  Animation delay(double seconds) const;
  Animation speed(double factor) const;
  Animation repeatCount(int count, bool autoreverses = true) const;
  Animation repeatForever(bool autoreverses = true) const;

  // Progress (0 at the start, 1 at rest; springs may overshoot) `elapsed` seconds in.
  double progress(double elapsed) const;
  // Seconds until the animation is at rest (infinite when repeating forever).
  double totalDuration() const;
  bool isFinished(double elapsed) const { return elapsed >= totalDuration(); }
  Curve curveKind() const { return curve_; }
  double duration() const { return duration_; }

  bool operator==(const Animation &) const = default;

 private:
  static Animation curve(Curve c, double duration) {
    Animation a;
    a.curve_ = c;
    a.duration_ = duration;
    return a;
  }
  double onePass(double t) const;   // progress within one run, t in seconds
  double runDuration() const;       // one run, before repeats and speed
  Curve curve_ = Curve::easeInOut;
  double duration_ = 0.35;
  double c0x_ = 0, c0y_ = 0, c1x_ = 1, c1y_ = 1;
  double response_ = 0.5, damping_ = 0.825;
  double delay_ = 0, speed_ = 1;
  int repeats_ = 1;  // 0 means forever
  bool autoreverses_ = false;
};

struct Transaction {
  std::optional<Animation> animation;
  bool disablesAnimations = false;
};

namespace detail {
// The transaction of the code running now (inside withAnimation), if any.
const Transaction *currentTransaction();
void pushTransaction(const Transaction &t);
void popTransaction();
// Hosts run a pending pass first, so earlier unanimated changes stay unanimated.
void flushHostsForTransaction();
}  // namespace detail

template <class F>
void withTransaction(const Transaction &t, F &&body) {
  detail::flushHostsForTransaction();
  detail::pushTransaction(t);
  struct Pop {
    ~Pop() { detail::popTransaction(); }
  } pop;
  std::forward<F>(body)();
}

template <class F>
void withAnimation(std::optional<Animation> animation, F &&body) {
  Transaction t;
  t.animation = animation;
  withTransaction(t, std::forward<F>(body));
}
template <class F>
void withAnimation(F &&body) {
  withAnimation(Animation::defaultAnimation(), std::forward<F>(body));
}

}  // namespace ui
