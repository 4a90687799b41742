/*
 * Installs a callback that builds a DayGoalsRow from a ring dial's day data and the row's own
 * habit, sleep and block values.
 */
#include "ScreenSeams.h"

#include "Health/Screens/HabitRingsDayView.h"
#include "Social/Screens/DayGoalsRow.h"

namespace vantry {

void installScreenSeams() {
  HabitRingsDayView::installGoalsRow([](const HabitRingsDayView::GoalsRow &row) {
    const HabitRingsDayView &dial = row.dial;
    return ui::View(DayGoalsRow{{}, dial.day, dial.records, dial.statusEvents, dial.deviceStatuses, row.localBlocks,
                                row.habits, row.sleepHabit, row.sleepGoalMet});
  });
}

}  // namespace vantry
