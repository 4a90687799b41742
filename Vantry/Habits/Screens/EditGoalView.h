// The "Edit Goal" sheet of one habit: one editor for the habit's kind of goal,
// started from the goal as it will be once waiting changes land. "Save" hands
// the new goal to the habit's edit-delay rule: a tightening (or no change)
// lands and closes the sheet; anything else waits and shows in the banner.
#pragma once

#include "Habits/ConfigType.h"
#include "Habits/HabitGoal.h"
#include "Habits/UserHabit.h"

#include "platform/core/Date.h"
#include "platform/ui/View.h"

#include <QString>

#include <optional>

namespace vantry {

class HabitController;

// The editor's values; each goal kind reads and writes one or two of them.
struct EditGoalFields {
  platform::Date selectedTime;
  qint64 weeklyDays = 3;
  qint64 durationMinutes = 10;
  qint64 dailySteps = 3000;
  qint64 dailyWaterMilliliters = 2000;
  qint64 dailyProteinGrams = 150;
  QString textInput;
  platform::Date bedtime;
  platform::Date wakeTime;

  static EditGoalFields initial(platform::Date now);
  bool operator==(const EditGoalFields &) const = default;
};

struct EditGoalView : ui::Component<EditGoalView> {
  UserHabit habit;

  // The fields of `kind` loaded from the controller's copy with waiting changes applied.
  static EditGoalFields loadGoal(EditGoalFields fields, ConfigType kind, const UserHabit &current, platform::Date now);
  static QString newConfigValue(const EditGoalFields &fields, ConfigType kind);
  static HabitGoal newGoal(const EditGoalFields &fields, ConfigType kind);
  static bool isSaveDisabled(const EditGoalFields &fields, ConfigType kind);
  // True when the change waits out the delay (the sheet stays open).
  static bool save(HabitController &controller, const UserHabit &habit, const EditGoalFields &fields, platform::Date now);

  ui::View body(ui::Context &ctx) const;
};

// Times of day: the user's short style (a narrow no-break space and a plain one
// both read), and the fixed "HH:mm" of stored bed and wake windows.
std::optional<platform::Date> parseShortTime(const QString &text, platform::Date day);
std::optional<platform::Date> parseClockTime(const QString &text, platform::Date day);
QString formatClockTime(platform::Date date);

}  // namespace vantry
