// What the night-sky bloom gallery's two drawings share: the sample habits,
// the variants, the tap that opens or closes a flower, the noise that places
// stars and stems, the small caption, the sky and the twinkling stars.
#pragma once

#include "Art/SceneKit/BloomPetal.h"

#include "platform/core/Date.h"
#include "platform/ui/State.h"
#include "platform/ui/View.h"

#include <QString>

#include <optional>
#include <vector>

namespace vantry {

struct BloomHabit {
  int id = 0;  // position in the sample table
  QString name;
  BloomHue hue;
  bool done = false;
  bool operator==(const BloomHabit &) const = default;

  // The first `count` samples (limited to 3...8); "Read" and "Write" done.
  static std::vector<BloomHabit> samples(int count);
};

// The samples for a new count, each keeping the done of the habit with its id
// in `current`; a habit added back starts undone.
std::vector<BloomHabit> bloomHabitsWithCount(const std::vector<BloomHabit> &current, int count);

enum class BloomVariant { radial = 0, garden = 1 };
std::optional<BloomVariant> bloomVariantFromRaw(int raw);
QString bloomVariantTitle(BloomVariant v);
QString bloomVariantSubtitle(BloomVariant v);

// Flips the done of the first habit with that id inside a spring; an id not
// in the list is ignored.
void toggleBloomHabit(int id, const ui::Binding<std::vector<BloomHabit>> &habits, double response, double damping);

// fract(sin(seed + offset) × 43758.5453): where stars, stems and leaves go.
double bloomNoise(double seed, double offset);

// A small upper-case white caption, spaced out; its colour is its own.
struct BloomWhisper : ui::Component<BloomWhisper> {
  QString text;
  double size = 10;
  double opacity = 1;
  ui::View body() const;
};

// The night sky with one violet glow around `glowCenter` (a unit point).
struct BloomNightBackground : ui::Component<BloomNightBackground> {
  ui::UnitPoint glowCenter = ui::UnitPoint::center();
  ui::View body() const;
};

// `count` stars that twinkle with `time` (seconds); fixed places.
struct BloomStarsView : ui::Component<BloomStarsView> {
  double time = 0;
  int count = 0;
  ui::View body() const;
};

// Seconds since 1 January 2001 of a timeline date: the drawings' phase.
double bloomSeconds(const platform::Date &date);

}  // namespace vantry
