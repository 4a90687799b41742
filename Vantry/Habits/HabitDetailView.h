// The page that opens when one habit is chosen: it finds the habit (a value
// handed in, or the controller's habit with that id) and routes it to the page
// that suits its kind. Only the routing exists so far; the drawn page and the
// three pages it opens come with the UI framework's text views and their own
// subsystems.
#pragma once

#include "UserHabit.h"

#include "Social/DayReport.h"

#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace vantry {

class HabitController;

struct HabitDetailView {
  enum class Page { notFound, sleepGoal, networkFilter, goalVerification };

  std::optional<QUuid> habitId;
  std::optional<UserHabit> providedHabit;  // a friend's habit; wins over habitId
  bool isReadOnly = false;
  std::vector<DayRecording> publishedRecordings;
  std::optional<qint64> publishedWaterMilliliters;

  std::optional<UserHabit> habit(const HabitController &controller) const;
  // Sleep first, then tech use, then everything else.
  static Page pageFor(const std::optional<UserHabit> &habit);

  static QString notFoundTitle() { return QStringLiteral("Habit not found"); }
  static QString notFoundSymbol() { return QStringLiteral("questionmark.circle"); }
};

}  // namespace vantry
