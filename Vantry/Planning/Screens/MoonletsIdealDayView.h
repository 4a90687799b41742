// The ideal day as a 24-hour dial: a moon in the centre, the hours as dots on
// a ring (light while awake, dark while asleep), wake and bed marks inside it,
// the work block as an arc, and each timed habit as a moonlet outside the ring
// at its start; habits without a set time are listed below. A habit opens its
// placement editor, the marks the sleep habit's goal editor.
#pragma once

#include <QString>
#include <QUuid>
#include <functional>
#include <optional>
#include <vector>

#include "Habits/UserHabit.h"
#include "Habits/IdealDayPlan.h"
#include "platform/ui/View.h"

namespace vantry {

struct MoonletsIdealDayView : ui::Component<MoonletsIdealDayView> {
  using HabitLookup = std::function<std::optional<UserHabit>(const std::optional<QUuid> &)>;

  IdealDayPlan plan;
  HabitLookup habit;  // decides what is tappable and what a tap opens

  static constexpr double dialHeight = 400;

  // A timed habit and the ring it circles on (0 is nearest the dial).
  struct PlacedHabit {
    IdealDayBlock block;
    int tier = 0;
    const QString &id() const { return block.id; }
    bool operator==(const PlacedHabit &) const = default;
  };
  // Blocks closer than 40 minutes to the one before them climb a tier.
  static std::vector<PlacedHabit> placedHabits(const IdealDayPlan &plan);
  // "45 min", "90 min", "1 hr", "2 hr".
  static QString durationText(int minutes);
  // Whether the dot of hour `hour` (0–23) is drawn awake.
  static bool isAwakeHour(int hour, int wakeMinutes, int bedMinutes);

  ui::View body() const;
};

}  // namespace vantry
