// Motion that runs by itself: a phase animator steps through phases, each
// change animated with the phase's own animation (for ever, or once per change
// of a trigger); a keyframe animator plays tracks of keyframes on members of a
// value each time its trigger changes.
//
//   ui::PhaseAnimator(3, [](int phase) { return Face{phase}; },
//                     [](int phase) { return ui::Animation::easeInOut(phase == 2 ? 0.1 : 1.2); })
//
//   struct Pop { double scale = 1; };
//   ui::KeyframeAnimator<Pop>(Pop{}, AnyHashable(pings), [](const Pop &p) { return glyph.scaleEffect(p.scale); },
//                             {{&Pop::scale, {Keyframe::spring(1.12, 0.15, Animation::springDuration(0.5, 0.15)),
//                                             Keyframe::spring(1.0, 0.42, Animation::springDuration(0.5, 0.3))}}})
#pragma once

#include "platform/ui/Animation.h"
#include "platform/ui/Hashable.h"
#include "platform/ui/View.h"

#include <functional>
#include <optional>
#include <vector>

namespace ui {

class PhaseAnimator : public Component<PhaseAnimator> {
 public:
  // Cycles through phases 0 … count-1 while on screen, starting at 0.
  PhaseAnimator(int count, std::function<View(int)> content, std::function<Animation(int)> animation);
  // Runs through the phases once (back to 0) each time `trigger` changes; not on appearing.
  static PhaseAnimator triggered(AnyHashable trigger, int count, std::function<View(int)> content,
                                 std::function<Animation(int)> animation);

  View body(Context &ctx) const;

 private:
  int count_;
  std::function<View(int)> content_;
  std::function<Animation(int)> animation_;
  std::optional<AnyHashable> trigger_;
};

struct Keyframe {
  enum class Kind { move, linear, cubic, spring };
  Kind kind = Kind::linear;
  double to = 0;
  double duration = 0;
  Animation curve = Animation::spring();  // spring keyframes: the spring

  static Keyframe move(double to) { return {Kind::move, to, 0, Animation::spring()}; }
  static Keyframe linear(double to, double duration) { return {Kind::linear, to, duration, Animation::spring()}; }
  static Keyframe cubic(double to, double duration) { return {Kind::cubic, to, duration, Animation::spring()}; }
  // Springs toward `to` for `duration`; the next keyframe starts from wherever it got.
  static Keyframe spring(double to, double duration, Animation spring = Animation::spring()) {
    return {Kind::spring, to, duration, spring};
  }
};

// The value of a track of keyframes `t` seconds in, starting from `initial`.
double keyframeValue(double initial, const std::vector<Keyframe> &keyframes, double t);
double keyframesDuration(const std::vector<Keyframe> &keyframes);

template <class V>
struct KeyframeTrack {
  double V::*member;
  std::vector<Keyframe> keyframes;
};

namespace detail {
// Plays for `duration` after each change of the trigger, handing the content the time (none while still).
View keyframePlayer(AnyHashable trigger, double duration, std::function<View(std::optional<double>)> content);
}  // namespace detail

template <class V>
View KeyframeAnimator(V initial, AnyHashable trigger, std::function<View(const V &)> content,
                      std::vector<KeyframeTrack<V>> tracks) {
  double duration = 0;
  for (auto &t : tracks) duration = std::max(duration, keyframesDuration(t.keyframes));
  return detail::keyframePlayer(std::move(trigger), duration, [initial, content, tracks](std::optional<double> t) {
    V v = initial;
    if (t) {
      for (auto &track : tracks) v.*(track.member) = keyframeValue(initial.*(track.member), track.keyframes, *t);
    }
    return content(v);
  });
}

// A numeric content transition: when `value` changes under an animation the old
// figure rolls out and the new one rolls in, upwards as the value grows.
View numericContentTransition(View content, double value);
// The pulse symbol effect: the content fades down and back up for as long as it is active.
View symbolPulse(View content, bool isActive);

}  // namespace ui
