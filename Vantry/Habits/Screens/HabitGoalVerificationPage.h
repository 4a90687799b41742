// The body of a habit's detail page: what counts as done, the verification
// methods, and the day's evidence. Editable for one's own habit (read live
// from the habit controller), read-only for a friend's habit passed in with
// the friend's published recordings and water. Every change goes through the
// habit's edit-delay rule: tightening lands at once, loosening waits.
#pragma once

#include "Habits/UserHabit.h"

#include "Habits/DayReport.h"

#include "platform/ui/View.h"

#include <QUuid>

#include <optional>
#include <vector>

namespace vantry {

class HabitController;

struct HabitGoalVerificationPage : ui::Component<HabitGoalVerificationPage> {
  std::optional<QUuid> habitId;
  std::optional<UserHabit> providedHabit;
  bool isReadOnly = false;
  std::vector<DayRecording> publishedRecordings;
  std::optional<qint64> publishedWaterMilliliters;

  ui::View body(ui::Context &ctx) const;

  // The provided habit, else the controller's habit with `habitId`.
  std::optional<UserHabit> resolvedHabit(const HabitController &controller) const;
  // The 31 day starts the pager offers, oldest first, ending today.
  static std::vector<platform::Date> pagerDays(platform::Date now);
  // The explanation under "Verification" for the visible methods.
  static QString verificationExplanation(const std::vector<VerificationMethod> &visible, const QString &templateName);
  // Ends a goal text edit: trims, and requests a change only for a new, non-empty text.
  // A goal longer than the backend keeps is not requested: it would show as
  // landing and then be refused.
  static void commitGoalText(HabitController &controller, const UserHabit &habit, const QString &text);
  // Under the goal field once its text nears the backend's bound: the count,
  // or past it the sentence saying it will not be kept.
  static std::optional<QString> goalLengthLine(const QString &text);
  // The minutes goal the recorded-minutes readout counts against, when it shows.
  static std::optional<qint64> minutesReadoutGoal(const UserHabit &habit, const HabitController &controller);
};

}  // namespace vantry
