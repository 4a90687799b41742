// The pieces of a habit's goal page that show the goal and the day's progress:
// the goal as a number or as text, today's water, protein, meals and steps,
// and the minutes recorded on camera. Each text has its own function so it can
// be checked on its own; the views hold no state.
#pragma once

#include "Habits/HabitGoalDial.h"
#include "Habits/UserHabit.h"

#include "platform/core/Date.h"
#include "platform/ui/Font.h"
#include "platform/ui/ShapeStyle.h"
#include "platform/ui/View.h"

#include <QString>
#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

namespace vantry {

struct VerificationJob;

namespace goal_page {

// Ink marks a goal set or reached; muted a goal not set or missed, and unit words.
ui::ShapeStyle goalInkGradient();
ui::ShapeStyle goalMutedGradient();
ui::Font goalFont();

ui::View goalNumeral(const HabitGoalDial &dial, qint64 value, const QString &numberText);
QString goalUnitText(const HabitGoalDial &dial, qint64 value);
ui::View goalTextLabel(const QString &text);

QString waterTodayAccessibilityLabel(const UserHabit &habit, bool isReadOnly,
                                     std::optional<qint64> publishedMilliliters);
ui::View waterTodayReadout(const UserHabit &habit, bool isReadOnly, std::optional<qint64> publishedMilliliters);
QString proteinTodayText(const UserHabit &habit);
ui::View proteinTodayReadout(const UserHabit &habit, bool isReadOnly, std::function<void()> openLog);
QString dietTodayText();
ui::View dietTodayReadout(const UserHabit &habit, bool isReadOnly, std::function<void()> openLog);
ui::View logButtonLabel(const QString &title, const UserHabit &habit);

// Today's best 30-minute count, when the stored window is today's.
std::optional<qint64> todayBestSteps(const UserHabit &habit, platform::Date now);
QString stepsTodayAccessibilityLabel(const UserHabit &habit, platform::Date now);
ui::View stepsTodayReadout(const UserHabit &habit, bool isReadOnly, platform::Date now);

}  // namespace goal_page

// Seconds of accepted recording of the habit on the day: verified jobs matched
// to it, filed under the day they started on, negative lengths as 0.
double recordedSecondsOnDay(const std::optional<QUuid> &habitId, const std::vector<VerificationJob> &jobs,
                            platform::Date day);
// Whole tenths of a minute, rounded down: 754 s → "12.5", 720 s → "12".
QString recordedMinutesText(double seconds);
// The readout's accessibility label: "12.5 minutes recorded today, goal reached".
QString recordedMinutesLabel(double seconds, qint64 goalMinutes, bool isToday);

// Minutes recorded on camera against a daily minutes goal, live from the queue.
struct HabitMinutesTodayReadout : ui::Component<HabitMinutesTodayReadout> {
  std::optional<QUuid> habitId;
  qint64 goalMinutes = 0;
  platform::Date day;

  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
