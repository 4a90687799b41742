// The saved places of one location habit: the stay rule, the places, and the
// map picker to add or change one. Every change is saved to the habit at once.
#pragma once

#include "Habits/HabitLocation.h"
#include "Habits/UserHabit.h"

#include "platform/ui/Color.h"
#include "platform/ui/View.h"

#include <QUuid>

#include <optional>
#include <vector>

namespace vantry {

struct HabitPlacesView : ui::Component<HabitPlacesView> {
  std::optional<QUuid> habitId;

  // "1 minute", or N followed by " minutes" (the habit's stay goal).
  static QString durationText(const std::optional<UserHabit> &habit);
  // The picker's result saved into the habit's places: a changed place keeps
  // its id and position; anything else is appended.
  static std::vector<HabitLocation> placesAfterSave(std::vector<HabitLocation> places,
                                                    const std::optional<HabitLocation> &changed,
                                                    const HabitLocation &result);
  // Every place with the id goes.
  static std::vector<HabitLocation> placesAfterRemove(std::vector<HabitLocation> places, const QUuid &id);

  ui::View body(ui::Context &ctx) const;
};

// The note on a location method's card: it draws nothing.
struct LocationAlwaysNote : ui::Component<LocationAlwaysNote> {
  ui::Color accent;
  ui::View body() const;
};

}  // namespace vantry
