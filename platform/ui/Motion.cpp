/*
 * Runs animations that drive themselves by pairing a view's state with a coroutine task. A
 * component's body reads its state and attaches the task; the task writes that state, sleeps, then
 * writes again, so each write leads to newly built content. Phase animators step an integer, while
 * keyframe players store only a start time and work out each frame from the clock. The numeric
 * roll needs no task: it compares the new value with the last one it recorded.
 */
#include "platform/ui/Motion.h"

#include "platform/core/Async.h"
#include "platform/ui/Clock.h"
#include "platform/ui/State.h"
#include "platform/ui/Task.h"
#include "platform/ui/TimelineView.h"
#include "platform/ui/Transition.h"
#include "platform/ui/Stack.h"

#include <QCoroTask>

#include <algorithm>

namespace ui {

namespace motion_detail {

// Moves to the next phase under its animation, and on once that animation has run.
QCoro::Task<> runPhases(platform::CancellationToken token, State<int> phase, State<bool> appeared, int count,
                        std::function<Animation(int)> animation, bool once) {
  // A triggered animator waits for the first change of its trigger.
  if (once && !*appeared) {
    appeared = true;
    co_return;
  }
  // Also keeps the modulo below from dividing by zero when count is 0.
  if (count < 2) co_return;
  // A triggered run takes exactly count steps, which brings the phase back to where the run began:
  // with count 3, from 0 it goes 1, 2, 0.
  for (int step = 0; !once || step < count; ++step) {
    const int next = (*phase + 1) % count;
    const Animation a = animation ? animation(next) : Animation::defaultAnimation();
    withAnimation(a, [&] { phase = next; });
    // The floor of one frame keeps an animation of zero length from turning the endless loop into
    // a spin without pauses.
    const bool ran = co_await sleepFor(std::max(a.totalDuration(), 1.0 / 60), token);
    if (!ran) co_return;
  }
}

QCoro::Task<> playKeyframes(platform::CancellationToken token, State<std::optional<double>> startedAt, State<bool> appeared,
                            double duration) {
  if (!*appeared) {
    appeared = true;
    co_return;
  }
  startedAt = clock::now();
  const bool played = co_await sleepFor(duration, token);
  // A cancelled run leaves the start time alone, since a newer run may already have written its
  // own.
  if (played) startedAt = std::nullopt;
}

struct KeyframePlayer : Component<KeyframePlayer> {
  AnyHashable trigger;
  double duration = 0;
  std::function<View(std::optional<double>)> content;

  View body(Context &ctx) const {
    auto startedAt = ctx.state(std::optional<double>());
    auto appeared = ctx.state(false);
    const std::optional<double> start = *startedAt;
    auto make = content;
    const double total = duration;
    // Rebuilt every frame only while the keyframes play.
    return TimelineView(TimelineSchedule::animation(1.0 / 60, !start),
                        [make, start, total](const TimelineContext &) {
                          if (!start) return make(std::nullopt);
                          const double t = clock::now() - *start;
                          // Past the end the content gets no time, so it rests even if a frame is
                          // drawn before the task clears the start.
                          return make(t < total ? std::optional<double>(t) : std::nullopt);
                        })
        .task(trigger, &playKeyframes, startedAt, appeared, duration);
  }
};

}  // namespace motion_detail

PhaseAnimator::PhaseAnimator(int count, std::function<View(int)> content, std::function<Animation(int)> animation)
    : count_(count), content_(std::move(content)), animation_(std::move(animation)) {}

PhaseAnimator PhaseAnimator::triggered(AnyHashable trigger, int count, std::function<View(int)> content,
                                       std::function<Animation(int)> animation) {
  PhaseAnimator p(count, std::move(content), std::move(animation));
  p.trigger_ = std::move(trigger);
  return p;
}

View PhaseAnimator::body(Context &ctx) const {
  auto phase = ctx.state(0);
  auto appeared = ctx.state(false);
  // The inner max keeps the clamp's upper bound from falling below 0 when count is 0, which
  // std::clamp does not allow.
  View shown = content_ ? content_(std::clamp(*phase, 0, std::max(0, count_ - 1))) : View();
  if (trigger_) return shown.task(*trigger_, &motion_detail::runPhases, phase, appeared, count_, animation_, true);
  return shown.task(&motion_detail::runPhases, phase, appeared, count_, animation_, false);
}

// Negative durations count as zero, as they do in keyframeValue, so the two agree on where a track
// ends.
double keyframesDuration(const std::vector<Keyframe> &keyframes) {
  double d = 0;
  for (auto &k : keyframes) d += std::max(0.0, k.duration);
  return d;
}

// Walks the track, using up t segment by segment. From 1, with linear to 3 over 2 s and then
// linear to 0 over 1 s, t = 2.5 finishes the first at 3, leaves 0.5 s and gives 1.5. Beyond the
// last keyframe the value reached there holds.
double keyframeValue(double initial, const std::vector<Keyframe> &keyframes, double t) {
  double from = initial;
  for (auto &k : keyframes) {
    const double d = std::max(0.0, k.duration);
    // Jumps take no time, and catching d == 0 here avoids a division by zero below.
    if (k.kind == Keyframe::Kind::move || d == 0) {
      from = k.to;
      continue;
    }
    double p = 1;
    const double local = std::min(t, d);
    switch (k.kind) {
      case Keyframe::Kind::linear: p = local / d; break;
      case Keyframe::Kind::cubic: p = Animation::easeInOut(d).progress(local); break;
      case Keyframe::Kind::spring: p = k.curve.progress(local); break;
      case Keyframe::Kind::move: break;
    }
    const double value = from + (k.to - from) * p;
    if (t <= d) return value;
    t -= d;
    from = value;  // a spring cut short hands on where it got
  }
  return from;
}

namespace motion_detail {

struct NumericRoll : Component<NumericRoll> {
  View content;
  double value = 0;

  View body(Context &ctx) const {
    auto last = ctx.state(value);
    // The state still holds the previous value while the body builds for a new one, because
    // onChange updates it afterwards. Going from 5 to 7 enters from the bottom and leaves by the
    // top; 7 to 5 does the reverse.
    const bool grows = value >= *last;
    const Transition in = Transition::move(grows ? Edge::bottom : Edge::top).combined(Transition::fade());
    const Transition out = Transition::move(grows ? Edge::top : Edge::bottom).combined(Transition::fade());
    // Using the value as identity makes a changed figure a different view, so there is one to
    // remove and one to insert for the transitions to act on.
    return ZStack({content.id(AnyHashable(value)).transition(Transition::asymmetric(in, out))})
        .clipped()
        .onChange(value, [last](const double &, const double &now) { last = now; });
  }
};

}  // namespace motion_detail

View numericContentTransition(View content, double value) {
  return motion_detail::NumericRoll{{}, std::move(content), value};
}

View symbolPulse(View content, bool isActive) {
  // Inactive content is returned without an animator, so no phase or reduced opacity lingers on
  // it.
  if (!isActive) return content;
  return PhaseAnimator(
      2, [content](int phase) { return content.opacity(phase == 1 ? 0.35 : 1.0); },
      [](int) { return Animation::easeInOut(0.6); });
}

namespace detail {
View keyframePlayer(AnyHashable trigger, double duration, std::function<View(std::optional<double>)> content) {
  return motion_detail::KeyframePlayer{{}, std::move(trigger), duration, std::move(content)};
}
}  // namespace detail

}  // namespace ui
