// The page that opens when one habit is chosen: it finds the habit (a value
// handed in, or the controller's habit with that id, followed as the list
// changes) and shows the page that suits its kind, or "Habit not found".
#pragma once

#include "Habits/UserHabit.h"

#include "Habits/DayReport.h"

#include "platform/ui/View.h"

#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace vantry {

class HabitController;

struct HabitDetailView : ui::Component<HabitDetailView> {
  enum class Page { notFound, sleepGoal, networkFilter, goalVerification };

  std::optional<QUuid> habitId;
  std::optional<UserHabit> providedHabit;  // a friend's habit; wins over habitId
  bool isReadOnly = false;
  std::vector<DayRecording> publishedRecordings;
  std::optional<qint64> publishedWaterMilliliters;

  std::optional<UserHabit> habit(const HabitController &controller) const;
  // Sleep first, then tech use, then everything else.
  static Page pageFor(const std::optional<UserHabit> &habit);

  ui::View body(ui::Context &ctx) const;

  static QString notFoundTitle() { return QStringLiteral("Habit not found"); }
  static QString notFoundSymbol() { return QStringLiteral("questionmark.circle"); }
};

}  // namespace vantry
