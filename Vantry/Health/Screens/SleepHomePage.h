// The home place of the sleep rules: hours outside its circle do not count as
// sleep. Shows the saved home, today's home/away state and away stretches,
// lets the user set, change or remove it, and copies a home/away tape.
#pragma once

#include <QString>
#include <optional>

#include "Habits/HabitLocation.h"
#include "platform/core/Date.h"
#include "platform/ui/Context.h"
#include "platform/ui/View.h"

namespace vantry {

struct SleepHomePage : ui::Component<SleepHomePage> {
  // Shown until the home place store next changes; none reads the saved home.
  std::optional<HabitLocation> initialHome;

  static constexpr double copiedSeconds = 2.0;

  // The signed-in user ("user_id"), or the empty text the store files as "anonymous".
  static QString currentUserId();
  // The trimmed name, or "Home" when that leaves nothing.
  static QString homeName(const HabitLocation &home);
  // Home, pin, the latest 20 crossings, the state now and today's away stretches.
  static QString homeAwayTape(const std::optional<HabitLocation> &home, platform::Date now);

  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
