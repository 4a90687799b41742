// Tobbin, the QA tool's mascot: its mood (how much work the agents have), the
// drawn character breathing and blinking for as long as it is shown, its face
// for each mood and phase, and its back for when it is spun round.
#pragma once

#include "platform/ui/Component.h"
#include "platform/ui/Hashable.h"
#include "platform/ui/View.h"

#include <optional>

namespace shingles {

class TobbinMood {
 public:
  enum class Kind { fed, worried, starving };
  static TobbinMood fed(int count) { return TobbinMood(Kind::fed, count); }
  static TobbinMood worried() { return TobbinMood(Kind::worried, 0); }
  static TobbinMood starving() { return TobbinMood(Kind::starving, 0); }
  // 0 starving, 1 worried, anything else (negative too) fed with the count.
  static TobbinMood forCount(int count);
  Kind kind() const { return kind_; }
  // Only for `fed`; the drawing does not use it.
  int count() const { return count_; }
  bool isStarving() const { return kind_ == Kind::starving; }
  bool operator==(const TobbinMood &) const = default;

 private:
  TobbinMood(Kind kind, int count) : kind_(kind), count_(count) {}
  Kind kind_;
  int count_;
};

struct TobbinCharacter : ui::Component<TobbinCharacter> {
  enum class Phase { rest, breathe, settle, blink };
  static constexpr Phase kPhases[] = {Phase::rest, Phase::breathe, Phase::settle, Phase::blink};

  TobbinMood mood = TobbinMood::starving();
  bool asleep = false;
  // None: the idle cycle (rest, breathe, settle, blink) runs while shown.
  // Set: it runs once each time this changes, and the face rests between, so
  // a screen where nothing changes draws nothing.
  std::optional<ui::AnyHashable> cycleTrigger;

  TobbinCharacter(TobbinMood mood, bool asleep, std::optional<ui::AnyHashable> cycleTrigger = std::nullopt)
      : mood(mood), asleep(asleep), cycleTrigger(std::move(cycleTrigger)) {}
  TobbinCharacter(int count, bool asleep) : mood(TobbinMood::forCount(count)), asleep(asleep) {}

  // Seconds of the ease-in-out into `phase`: 2.6 asleep; awake 0.1 into a blink, else 1.2.
  static double phaseDuration(Phase phase, bool asleep);

  // Draws in the square of the smaller offered side at the top-left corner.
  ui::View body() const;
};

struct TobbinFace : ui::Component<TobbinFace> {
  TobbinMood mood = TobbinMood::starving();
  TobbinCharacter::Phase phase = TobbinCharacter::Phase::rest;
  bool asleep = false;
  ui::View body() const;
  // The face drawn in a square of side s (for the benches and the back view's sizes).
  ui::View drawn(double s) const;
};

struct TobbinBack : ui::Component<TobbinBack> {
  TobbinMood mood = TobbinMood::starving();
  ui::View body() const;
  ui::View drawn(double s) const;
};

}  // namespace shingles
