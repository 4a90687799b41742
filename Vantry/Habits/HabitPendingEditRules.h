// The edit-delay rules of a habit, as operations on a habit value: a change of
// goal or verification methods that only tightens the habit lands at once;
// any other waits out the habit's edit delay (never under 60 seconds) as a
// pending edit, at most one per field, until it is due or waived. The caller
// saves the changed habit through the habit controller.
#pragma once

#include "EditDelay.h"
#include "HabitGoal.h"
#include "HabitPendingEdit.h"
#include "UserHabit.h"

#include "platform/core/Date.h"

#include <optional>
#include <vector>

namespace vantry {

constexpr double kMinimumHabitEditDelaySeconds = 60;

// The delay that applies: at least 60 seconds; a waiting value only when it shortens.
EditDelay effectiveEditDelay(const UserHabit &habit);
double editDelaySeconds(const UserHabit &habit);

std::optional<HabitPendingEdit> pendingEdit(const UserHabit &habit, HabitPendingEdit::Field field);
void removePendingEdits(UserHabit &habit, HabitPendingEdit::Field field);
// Leaves an identical waiting edit alone (its delay keeps running); replaces any other.
void queuePendingEdit(UserHabit &habit, const HabitPendingEdit &edit);

bool isCurrentGoal(const UserHabit &habit, const HabitGoal &goal);
bool isTighterGoal(const UserHabit &habit, const HabitGoal &goal);
bool isTighterVerificationMethods(const UserHabit &habit, const std::vector<VerificationMethod> &methods);

// True when the change was queued; false when it landed at once or changed nothing.
bool requestGoalChange(UserHabit &habit, const HabitGoal &goal, platform::Date at);
bool requestVerificationMethodsChange(UserHabit &habit, const std::vector<VerificationMethod> &methods,
                                      platform::Date at);

HabitGoal requestedGoal(const UserHabit &habit);
// A preview with every waiting change applied; the habit itself is unchanged.
UserHabit applyingPendingEdits(const UserHabit &habit);
// Lands what is due at `at` (and a due shorter delay); true when anything changed.
bool landDueChanges(UserHabit &habit, platform::Date at);
// Waivers: move a waiting change, or a waiting shorter delay, forward to `at`.
bool advancePendingEdit(UserHabit &habit, HabitPendingEdit::Field field, platform::Date at);
bool advanceEditDelayChange(UserHabit &habit, platform::Date at);

}  // namespace vantry
