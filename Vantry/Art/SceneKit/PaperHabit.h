// The sample habits of the parchment and object galleries, the record of a
// change to one of them and the eased fraction a frame shows. Plain values;
// the galleries keep them in view state and store nothing.
#pragma once

#include "platform/core/Date.h"
#include "platform/ui/Color.h"

#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace vantry {

struct PaperHabit {
  // simple: done or not; sleep: bed and wake halves of 0.5; filter: any share.
  enum class Kind { simple, sleep, filter };

  qint64 id = 0;
  QString name;
  ui::Color tint;
  Kind kind = Kind::simple;
  double fraction = 0;  // the target the pictures move towards, 0...1

  bool operator==(const PaperHabit &) const = default;

  // The first `count` rows of the sample table, the count limited to 3...8.
  static std::vector<PaperHabit> samples(int count);
};

// "✓", "half", "82%" or nothing, by the kind's own thresholds.
std::optional<QString> statusMark(PaperHabit::Kind kind, double fraction);

// A habit's stored fraction just before its last change, and when it changed.
struct RingTransition {
  double from = 0;
  platform::Date at;
  bool operator==(const RingTransition &o) const {
    return from == o.from && at.timeIntervalSinceReferenceDate() == o.at.timeIntervalSinceReferenceDate();
  }
};
using RingTransitions = std::map<qint64, RingTransition>;

// One habit as a frame shows it.
struct RingItem {
  PaperHabit habit;
  double fraction = 0;  // eased towards habit.fraction
  int index = 0;        // position in the gallery's list
};

// How long a change takes to ease in, in seconds.
inline constexpr double kRingTransitionSeconds = 1.6;

// The shown fraction of a habit at `now`: smoothstep from the transition's
// `from` to the stored fraction over 1.6 s; the stored fraction without one.
double shownFraction(const PaperHabit &habit, const RingTransitions &transitions, platform::Date now);
std::vector<RingItem> ringItems(const std::vector<PaperHabit> &habits, const RingTransitions &transitions,
                                platform::Date now);

// Records a change: the transition takes the habit's stored fraction before
// the new one is set. An id not in the list changes nothing.
void applyHabitFraction(std::vector<PaperHabit> &habits, RingTransitions &transitions, qint64 id, double fraction,
                        platform::Date now);

// The list rebuilt from the samples at a new count (3...8): habits that stay
// keep their stored fractions, new ones start at their sample fraction.
std::vector<PaperHabit> resizeSampleHabits(const std::vector<PaperHabit> &current, int count);
// The same onto a given fresh list (a gallery's own version of the samples).
std::vector<PaperHabit> resizeSampleHabits(const std::vector<PaperHabit> &current, std::vector<PaperHabit> fresh);

}  // namespace vantry
