// The texts of a celebration card: the habit's name, "Checked off", a streak
// line from two days on, and the one accessibility label of the whole card.
// The overlay that draws the card, its clay icon and the confetti waits for
// the UI framework's text views.
#pragma once

#include "HabitCelebration.h"

#include <QString>

#include <optional>

namespace vantry::HabitCelebrationCard {

inline QString checkedOffText() { return QStringLiteral("Checked off"); }
// "5 day streak" from a streak of 2 on; none below.
inline std::optional<QString> streakText(qint64 streak) {
  if (streak < 2) return std::nullopt;
  return QString::number(streak) + QStringLiteral(" day streak");
}
inline QString accessibilityLabel(const HabitCelebration &c) { return c.habitName + QStringLiteral(" checked off"); }

}  // namespace vantry::HabitCelebrationCard
