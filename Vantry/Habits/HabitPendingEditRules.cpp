/*
 * Decides whether a requested change to a habit lands now or waits, and later lands what has
 * waited. A request first drops out if it matches the present state, then is applied at once if it
 * is tighter, and otherwise is queued with a landing time of now plus the effective delay. All
 * state lives in the habit passed in, and the current time always comes from the caller. Waiting
 * edits take effect only through landDueChanges, which the advance functions prepare by moving
 * dates but do not call.
 */
#include "HabitPendingEditRules.h"

#include "HabitAmounts.h"
#include "HabitGoalReaders.h"
#include "HabitKinds.h"

#include "Habits/ClockMinutes.h"

#include <algorithm>
#include <set>

namespace vantry {
namespace pending_edit_rules_detail {

using Field = HabitPendingEdit::Field;

// An empty list falls back to the single method, so the result always has at least one entry.
std::vector<VerificationMethod> presentMethods(const UserHabit &h) {
  if (h.verificationMethods.empty()) return {h.verificationMethod};
  return h.verificationMethods;
}

std::set<VerificationType> typesOf(const std::vector<VerificationMethod> &methods) {
  std::set<VerificationType> types;
  for (const VerificationMethod &m : methods) types.insert(m.type);
  return types;
}

// Stored minutes win over those read from the goal text, which serve only when none are stored.
std::optional<qint64> habitMinutes(const UserHabit &h) {
  return h.meditationMinutes ? h.meditationMinutes : parseMinutesText(h.configValue);
}

// Minutes and steps the goal does not carry keep their present values; minutes below 1 become 1.
void applyGoal(UserHabit &h, const HabitGoal &goal) {
  h.configValue = goal.configValue;
  if (goal.durationMinutes) h.meditationMinutes = std::max<qint64>(1, *goal.durationMinutes);
  if (goal.stepGoal) h.stepGoal = goal.stepGoal;
}

// A full goal wins over bare minutes, since edits queued here fill in both. An edit without a
// usable value changes nothing.
void applyEdit(UserHabit &h, const HabitPendingEdit &edit) {
  if (edit.field == Field::goal) {
    if (edit.goal) {
      applyGoal(h, *edit.goal);
    } else if (edit.minutes) {
      // Older edits carried only the minutes.
      const qint64 m = std::max<qint64>(1, *edit.minutes);
      h.meditationMinutes = m;
      h.configValue = QString::number(m) + QStringLiteral(" min");
    }
  } else if (edit.methods && !edit.methods->empty()) {
    h.setVerificationMethods(*edit.methods);
  }
}

// -1 looser, +1 stricter, 0 nothing to say.
template <class T>
int compareMore(const std::optional<T> &present, const std::optional<T> &requested) {
  // A value missing on either side cannot be compared and counts as neither way. From 30 to 45
  // gives 1, from 45 to 30 gives -1.
  if (!present || !requested || *present == *requested) return 0;
  return *requested > *present ? 1 : -1;
}

QString stepLabel(qint64 count) {
  return count == 1 ? QStringLiteral("1 step") : formatCompactCount(count) + QStringLiteral(" steps");
}

}  // namespace pending_edit_rules_detail

EditDelay effectiveEditDelay(const UserHabit &habit) {
  EditDelay d = habit.editDelay.value_or(EditDelay{});
  // The floor is applied before the comparison below. With 30 stored and 20 waiting, both become
  // 60, so the waiting value no longer shortens anything and is dropped.
  d.seconds = std::max(d.seconds, kMinimumHabitEditDelaySeconds);
  if (d.pendingSeconds) {
    const double pending = std::max(*d.pendingSeconds, kMinimumHabitEditDelaySeconds);
    if (pending < d.seconds) {
      d.pendingSeconds = pending;
    } else {
      // Both go together, as a change date left behind would still trigger a delay change in
      // landDueChanges.
      d.pendingSeconds.reset();
      d.changeAt.reset();
    }
  }
  return d;
}

double editDelaySeconds(const UserHabit &habit) { return effectiveEditDelay(habit).seconds; }

std::optional<HabitPendingEdit> pendingEdit(const UserHabit &habit, HabitPendingEdit::Field field) {
  for (const HabitPendingEdit &e : habit.pendingEdits)
    if (e.field == field) return e;
  return std::nullopt;
}

void removePendingEdits(UserHabit &habit, HabitPendingEdit::Field field) {
  std::erase_if(habit.pendingEdits, [field](const HabitPendingEdit &e) { return e.field == field; });
}

void queuePendingEdit(UserHabit &habit, const HabitPendingEdit &edit) {
  if (const auto waiting = pendingEdit(habit, edit.field)) {
    // Only the requested values are compared. The dates differ with every request, so comparing
    // them would restart the delay each time the same change is asked for.
    if (waiting->goal == edit.goal && waiting->minutes == edit.minutes && waiting->methods == edit.methods) return;
  }
  removePendingEdits(habit, edit.field);
  habit.pendingEdits.push_back(edit);
}

bool isCurrentGoal(const UserHabit &habit, const HabitGoal &goal) {
  // The text must match exactly. Minutes and steps are checked only if the goal names them.
  if (goal.configValue != habit.configValue) return false;
  if (goal.durationMinutes) {
    const auto minutes = pending_edit_rules_detail::habitMinutes(habit);
    if (!minutes || *minutes != *goal.durationMinutes) return false;
  }
  if (goal.stepGoal && (!habit.stepGoal || *habit.stepGoal != *goal.stepGoal)) return false;
  return true;
}

// Each measure votes stricter, looser or nothing. One looser vote is enough to refuse, so a goal
// with more minutes but fewer steps has to wait.
bool isTighterGoal(const UserHabit &habit, const HabitGoal &goal) {
  namespace d = pending_edit_rules_detail;
  std::vector<int> others;
  others.push_back(d::compareMore(d::habitMinutes(habit),
                                  goal.durationMinutes ? goal.durationMinutes : parseMinutesText(goal.configValue)));
  others.push_back(d::compareMore(habit.stepGoal, goal.stepGoal));
  if (isWaterHabitName(habit.templateName))
    others.push_back(d::compareMore(parseWaterMilliliters(habit.configValue), parseWaterMilliliters(goal.configValue)));
  // Only the number of supplements counts. Swapping one for another gives no vote, so on its own
  // it is not tighter.
  if (isSupplementHabitName(habit.templateName))
    others.push_back(d::compareMore(std::optional<size_t>(parseSupplementList(habit.configValue).size()),
                                    std::optional<size_t>(parseSupplementList(goal.configValue).size())));
  others.push_back(d::compareMore(parseDaysPerWeek(habit.configValue), parseDaysPerWeek(goal.configValue)));
  const bool anyStricter = std::count(others.begin(), others.end(), 1) > 0;
  const bool anyLooser = std::count(others.begin(), others.end(), -1) > 0;

  // The bed and wake window: an earlier time is stricter; bed times before noon count after midnight.
  const auto oldWindow = splitClockWindow(habit.configValue);
  const auto newWindow = splitClockWindow(goal.configValue);
  if (oldWindow && newWindow) {
    const auto oldBed = clockMinutes(oldWindow->first), oldWake = clockMinutes(oldWindow->second);
    const auto newBed = clockMinutes(newWindow->first), newWake = clockMinutes(newWindow->second);
    if (oldBed && oldWake && newBed && newWake) {
      // Minutes since midnight, with bed times before 12:00 moved to the next day: 00:30 becomes
      // 1470 and 23:00 stays 1380, so moving from 00:30 to 23:00 counts as earlier.
      auto shifted = [](int bed) { return bed < 720 ? bed + 1440 : bed; };
      const int ob = shifted(*oldBed), nb = shifted(*newBed);
      const bool earlier = nb < ob || *newWake < *oldWake;
      const bool later = nb > ob || *newWake > *oldWake;
      // An earlier time is enough without a stricter vote, but not if the other end moves later:
      // 23:00-07:00 to 22:30-07:30 is refused. An unchanged window leaves the decision to the
      // votes.
      if (earlier) return !later && !anyLooser;
      if (later) return false;
    }
  }
  // With no vote either way the answer is false, so a mere rewording of the goal waits too.
  return anyStricter && !anyLooser;
}

bool isTighterVerificationMethods(const UserHabit &habit, const std::vector<VerificationMethod> &methods) {
  namespace d = pending_edit_rules_detail;
  const auto requested = d::typesOf(methods);
  const auto present = d::typesOf(d::presentMethods(habit));
  // Tighter means a smaller, non-empty part of the present types. From two types down to one of
  // them passes; replacing one with a new type does not.
  if (requested.empty() || requested.size() >= present.size()) return false;
  return std::includes(present.begin(), present.end(), requested.begin(), requested.end());
}

bool requestGoalChange(UserHabit &habit, const HabitGoal &goal, platform::Date at) {
  namespace d = pending_edit_rules_detail;
  // Asking for the goal already in force withdraws a waiting change.
  if (isCurrentGoal(habit, goal)) {
    removePendingEdits(habit, HabitPendingEdit::Field::goal);
    return false;
  }
  if (!isTighterGoal(habit, goal)) {
    HabitPendingEdit edit;
    edit.field = HabitPendingEdit::Field::goal;
    edit.fromLabel = habit.goalText();
    // The label is rendered from a copy, because the habit must keep its goal until the edit
    // lands.
    UserHabit preview = habit;
    preview.configValue = goal.configValue;
    edit.toLabel = preview.goalText();
    // When the goal text reads the same before and after, the step counts are shown instead.
    if (edit.fromLabel == edit.toLabel && goal.stepGoal) {
      edit.fromLabel = d::stepLabel(habit.stepGoal.value_or(*goal.stepGoal));
      edit.toLabel = d::stepLabel(*goal.stepGoal);
    }
    edit.requestedAt = at;
    edit.landsAt = at.addingTimeInterval(editDelaySeconds(habit));
    edit.goal = goal;
    edit.minutes = goal.durationMinutes;
    queuePendingEdit(habit, edit);
    return true;
  }
  d::applyGoal(habit, goal);
  // A waiting edit left here would land later and overwrite the tighter goal.
  removePendingEdits(habit, HabitPendingEdit::Field::goal);
  return false;
}

bool requestVerificationMethodsChange(UserHabit &habit, const std::vector<VerificationMethod> &methods,
                                      platform::Date at) {
  namespace d = pending_edit_rules_detail;
  const auto present = d::presentMethods(habit);
  // Compared as sets of types, so order and repeats make no difference.
  if (methods.empty() || d::typesOf(methods) == d::typesOf(present)) {
    removePendingEdits(habit, HabitPendingEdit::Field::verificationMethods);
    return false;
  }
  if (isTighterVerificationMethods(habit, methods)) {
    habit.setVerificationMethods(methods);
    removePendingEdits(habit, HabitPendingEdit::Field::verificationMethods);
    return false;
  }
  HabitPendingEdit edit;
  edit.field = HabitPendingEdit::Field::verificationMethods;
  edit.fromLabel = verificationMethodNamesText(present);
  edit.toLabel = verificationMethodNamesText(methods);
  edit.requestedAt = at;
  edit.landsAt = at.addingTimeInterval(editDelaySeconds(habit));
  edit.methods = methods;
  queuePendingEdit(habit, edit);
  return true;
}

// The waiting goal if there is one, else the present goal built from the habit's own fields.
HabitGoal requestedGoal(const UserHabit &habit) {
  if (const auto waiting = pendingEdit(habit, HabitPendingEdit::Field::goal)) {
    if (waiting->goal) return *waiting->goal;
    if (waiting->minutes)
      return HabitGoal{QString::number(*waiting->minutes) + QStringLiteral(" min"), waiting->minutes, std::nullopt};
  }
  return HabitGoal{habit.configValue, pending_edit_rules_detail::habitMinutes(habit), habit.stepGoal};
}

// Applies edits whether or not they are due, then empties the copy's queue so they cannot be
// applied to it again.
UserHabit applyingPendingEdits(const UserHabit &habit) {
  UserHabit copy = habit;
  if (const auto goal = pendingEdit(habit, HabitPendingEdit::Field::goal))
    pending_edit_rules_detail::applyEdit(copy, *goal);
  if (const auto methods = pendingEdit(habit, HabitPendingEdit::Field::verificationMethods))
    pending_edit_rules_detail::applyEdit(copy, *methods);
  copy.pendingEdits.clear();
  return copy;
}

// The order matters: the delay is brought into range, then a due shorter delay takes over, and
// only then do edits land, by their possibly earlier dates.
bool landDueChanges(UserHabit &habit, platform::Date at) {
  bool changed = false;
  const EditDelay effective = effectiveEditDelay(habit);
  if (effective != habit.editDelay.value_or(EditDelay{})) {
    habit.editDelay = effective;
    changed = true;
  }
  if (effective.changeAt && at >= *effective.changeAt) {
    const double seconds = effective.pendingSeconds.value_or(effective.seconds);
    habit.editDelay = EditDelay{seconds, std::nullopt, std::nullopt};
    // Edits queued under the longer delay wait no longer than the new one. If the delay drops from
    // 3600 to 60 seconds, an edit with 3000 left now lands in 60; one due sooner keeps its date.
    const platform::Date latest = at.addingTimeInterval(seconds);
    for (HabitPendingEdit &e : habit.pendingEdits)
      if (e.landsAt > latest) e.landsAt = latest;
    changed = true;
  }
  for (const HabitPendingEdit &e : habit.pendingEdits) {
    if (e.landsAt <= at) {
      pending_edit_rules_detail::applyEdit(habit, e);
      changed = true;
    }
  }
  // Must use the same test as the loop above, or an edit could be dropped unapplied or applied
  // twice.
  std::erase_if(habit.pendingEdits, [at](const HabitPendingEdit &e) { return e.landsAt <= at; });
  return changed;
}

// Only the date moves; the next landDueChanges at or after that time applies the edit. An overdue
// edit keeps its date and still returns true.
bool advancePendingEdit(UserHabit &habit, HabitPendingEdit::Field field, platform::Date at) {
  for (HabitPendingEdit &e : habit.pendingEdits) {
    if (e.field != field) continue;
    if (e.landsAt > at) e.landsAt = at;
    return true;
  }
  return false;
}

bool advanceEditDelayChange(UserHabit &habit, platform::Date at) {
  EditDelay effective = effectiveEditDelay(habit);
  // False also when effectiveEditDelay has dropped a waiting value that would not shorten the
  // delay.
  if (!effective.changeAt) return false;
  if (*effective.changeAt > at) effective.changeAt = at;
  habit.editDelay = effective;
  return true;
}

}  // namespace vantry
