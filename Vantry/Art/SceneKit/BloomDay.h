// What the day-bloom gallery's three drawings share: the sample habits, the
// variants, the tap that opens or closes a petal, the paper, the caption and
// the date line (which the night-sky gallery shows too).
#pragma once

#include "BloomPetal.h"

#include "platform/ui/State.h"
#include "platform/ui/View.h"

#include <QString>

#include <optional>
#include <vector>

namespace vantry {

struct BloomDayHabit {
  int id = 0;  // position in the sample table
  QString name;
  ui::Color tint;
  bool done = false;
  bool operator==(const BloomDayHabit &) const = default;

  // The first `count` samples (limited to 3...8); "Sleep" and "Write" done.
  static std::vector<BloomDayHabit> samples(int count);
};

// The samples for a new count, each keeping the done of the habit with its id
// in `current`; a habit added back starts undone.
std::vector<BloomDayHabit> bloomDayHabitsWithCount(const std::vector<BloomDayHabit> &current, int count);

enum class BloomDayVariant { radial = 0, wreath = 1, meadow = 2 };
std::optional<BloomDayVariant> bloomDayVariantFromRaw(int raw);
QString bloomDayVariantTitle(BloomDayVariant v);
QString bloomDayVariantSubtitle(BloomDayVariant v);

// Flips the done of the first habit with that id inside a spring; an id not
// in the list is ignored.
void toggleBloomDayHabit(int id, const ui::Binding<std::vector<BloomDayHabit>> &habits, double response,
                         double damping);

// Today's weekday, month and day in the locale's order and words: the one
// date line every day drawing shows.
QString todayDateLine();

// A small upper-case caption, spaced out by a fifth of its size.
struct DayWhisper : ui::Component<DayWhisper> {
  QString text;
  double size = 10;
  ui::Color color;
  ui::View body() const;
};

// The paper sheet with a faint gold glow at the top, under every safe area.
struct DayPaperBackground : ui::Component<DayPaperBackground> {
  ui::View body() const;
};

}  // namespace vantry
