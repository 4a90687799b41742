// Completing a habit from evidence, the attempt log, and crediting a graded
// recording. Every completion fans out in one order: save, backend patch,
// completion history and entry log, celebration, notification.
#include "HabitController.h"

#include "HabitAmounts.h"
#include "HabitCelebrationCenter.h"
#include "HabitCompletionHistory.h"
#include "HabitCompletionNotifier.h"
#include "HabitEntryLog.h"

#include "Art/HabitObjectKind.h"
#include "Habits/SupabaseHabitService.h"

#include "platform/core/Async.h"
#include "platform/core/Calendar.h"
#include "platform/core/Json.h"

#include <cmath>

namespace vantry {
namespace controller_completion_detail {

// Chooses the method an attempt is filed under from where the evidence came, not from the habit's
// setting: a manual check-off on a water habit is filed as manual.
VerificationType methodTypeFor(VerificationAttemptSource source, const UserHabit &habit) {
  using S = VerificationAttemptSource;
  switch (source) {
    // Photos have no type of their own here and are filed with video.
    case S::photoCapture:
    case S::photoAI:
    case S::videoAI: return VerificationType::video;
    case S::location: return VerificationType::location;
    case S::stepCount: return VerificationType::stepCount;
    case S::screenTime: return VerificationType::screenTime;
    case S::water: return VerificationType::water;
    case S::protein: return VerificationType::protein;
    // These two sources say nothing about a method, so the habit's own is used.
    case S::unsupported:
    case S::cancelled: return habit.verificationMethod.type;
    case S::journalEntry: return VerificationType::journal;
    case S::manualCheckOff:
    case S::dietLog: return VerificationType::manual;
  }
  return habit.verificationMethod.type;
}

HabitObjectKind objectKindOf(const UserHabit &habit) {
  return HabitObjectKinds::make(habit.templateName, habit.bedWakeWindow().has_value(), habit.stepGoal.has_value());
}

// A NaN or negative length counts as zero, so one bad value cannot spoil the day's sum or take
// time away from the other part: 600 s and -30 s add up to 600.
double nonNegative(double seconds) { return std::isnan(seconds) ? 0 : std::max(0.0, seconds); }

}  // namespace controller_completion_detail

// Completes a habit as of now, at most once a day: an unknown or already completed habit returns
// before anything is saved, pushed or celebrated. The reset must come before that test, or
// yesterday's completion would block today's.
void HabitController::markHabitCompleted(const std::optional<QUuid> &habitId) {
  namespace d = controller_completion_detail;
  resetForNewDay();
  const auto index = indexOf(habitId);
  if (!index || habits.get()[*index].isCompletedToday) return;
  const size_t i = *index;
  const platform::Date now = platform::Date::now();
  habits.modify([i](std::vector<UserHabit> &list) { list[i].isCompletedToday = true; });
  habits.modify([i, now](std::vector<UserHabit> &list) { list[i].lastCompletedDate = now; });
  // Only a streak of 0 is raised here, so the celebration and the notification show at least 1; a
  // running streak keeps its number.
  if (habits.get()[i].streak == 0) habits.modify([i](std::vector<UserHabit> &list) { list[i].streak = 1; });
  // Copied after the writes above, so the push, the history and the celebration all work from the
  // completed state.
  const UserHabit habit = habits.get()[i];
  saveHabits();
  pushHabitUpdate(habit);
  recordCompletionDay(habit, now);
  HabitCelebrationCenter::shared().celebrate(habit.templateName, d::objectKindOf(habit), habit.streak, now);
  HabitCompletionNotifier::notifyCompleted(habit.templateName, std::nullopt, habit.streak, now);
}

// Credits the day the recording was made, which may be past. Unlike markHabitCompleted, it does
// not stop at a completed habit: the date is still saved, pushed and recorded, since it may belong
// to another day.
void HabitController::markHabitCompletedFromRecording(const std::optional<QUuid> &habitId, platform::Date date,
                                                      const std::optional<QString> &detail) {
  namespace d = controller_completion_detail;
  const auto index = indexOf(habitId);
  if (!index) return;
  UserHabit habit = habits.get()[*index];
  const bool wasCompleted = habit.isCompletedToday;
  // A recording from yesterday credited this morning fills yesterday in the history but leaves
  // today open.
  if (platform::Calendar::isDateInToday(date)) habit.isCompletedToday = true;
  // The last completion only moves forward, so crediting an older recording late does not
  // overwrite a newer date.
  if (!habit.lastCompletedDate || *habit.lastCompletedDate < date) habit.lastCompletedDate = date;
  if (habit.streak == 0) habit.streak = 1;
  setHabitAt(*index, habit);
  saveHabits();
  pushHabitUpdate(habit);
  recordCompletionDay(habit, date);
  // A second recording for a completed habit is recorded without another card or notification.
  if (wasCompleted) return;
  HabitCelebrationCenter::shared().celebrate(habit.templateName, d::objectKindOf(habit), habit.streak, date);
  HabitCompletionNotifier::notifyCompleted(habit.templateName, detail, habit.streak, date);
}

// Logs successes and failures alike and saves them, but starts no push itself; a completion that
// follows carries the attempt along in the habit it pushes.
void HabitController::recordVerificationAttempt(const std::optional<QUuid> &habitId, VerificationAttemptSource source,
                                                bool success, const QString &reason,
                                                const std::map<QString, QString> &metadata, platform::Date date) {
  const auto index = indexOf(habitId);
  if (!index) return;
  UserHabit habit = habits.get()[*index];
  std::vector<VerificationAttempt> attempts = habit.verificationAttempts.value_or(std::vector<VerificationAttempt>{});
  VerificationAttempt attempt;
  attempt.id = QUuid::createUuid();
  attempt.date = date;
  attempt.methodType = controller_completion_detail::methodTypeFor(source, habit);
  attempt.source = source;
  attempt.success = success;
  attempt.reason = reason;
  attempt.metadata = metadata;
  attempts.push_back(std::move(attempt));
  const size_t cap = size_t(maxVerificationAttemptsPerHabit);
  // Drops from the front, so the attempts added first go, whatever their dates. With 100 held, the
  // new one makes 101 and one is erased.
  if (attempts.size() > cap) attempts.erase(attempts.begin(), attempts.begin() + long(attempts.size() - cap));
  habit.verificationAttempts = std::move(attempts);
  setHabitAt(*index, habit);
  saveHabits();
}

// A habit's target is 1, meaning done once, except for water, whose target is its goal in
// millilitres with the same 2000 fallback that applyWaterMilliliters uses. Keys are lower-case
// ids, so lookups must lower theirs too; a habit without an id has no key and is left out.
std::map<QString, double> HabitController::entryTargetsByHabit() const {
  std::map<QString, double> targets;
  for (const UserHabit &h : habits.get()) {
    if (!h.id) continue;
    double target = 1;
    if (h.usesVerificationType(VerificationType::water))
      target = double(parseWaterMilliliters(h.configValue).value_or(2000));
    targets[platform::json::uuidText(*h.id).toLower()] = target;
  }
  return targets;
}

// An absent id finds nothing here, even when the list holds a habit without one; indexOf differs
// in this.
std::optional<UserHabit> HabitController::habitWithId(const std::optional<QUuid> &id) const {
  if (!id) return std::nullopt;
  for (const UserHabit &h : habits.get())
    if (h.id == id) return h;
  return std::nullopt;
}

// A custom template never counts as taken, so it can be added several times. Other names must
// match exactly, including case.
bool HabitController::hasHabitForTemplate(const HabitTemplate &templ) const {
  if (templ.isCustom) return false;
  for (const UserHabit &h : habits.get())
    if (h.templateName == templ.name) return true;
  return false;
}

void HabitController::pushHabitUpdate(const UserHabit &habit) {
  pushRowWrite(RowWrite::update, habit);
}

// Files the completion under the day of `date`, not the day of the call. Without an id there is
// nothing to file it under.
void HabitController::recordCompletionDay(const UserHabit &habit, platform::Date date) {
  if (!habit.id) return;
  HabitCompletionHistory::shared().recordCompletion(*habit.id, date);
  // Water is measured in millilitres in the entry targets, so completing the habit does not mark
  // its day as done in the entry log here.
  if (!habit.usesVerificationType(VerificationType::water))
    HabitEntryLog::shared().completeDay(*habit.id, dayKeyString(date));
}

// Decides whether a graded recording is long enough. A refusal logs a failed attempt with the
// reason and leaves the habit's completion as it was; an unknown habit logs nothing.
RecordingCreditOutcome HabitController::creditRecording(const std::optional<QUuid> &habitId, const QString &reason,
                                                        platform::Date recordedAt,
                                                        std::optional<double> recordedSeconds,
                                                        double earlierSecondsToday) {
  namespace d = controller_completion_detail;
  // Tested before the lookup, because indexOf would match an absent id with a habit that has none.
  if (!habitId) return RecordingCreditOutcome::habitNotFound();
  const auto index = indexOf(habitId);
  if (!index) return RecordingCreditOutcome::habitNotFound();
  const UserHabit habit = habits.get()[*index];
  auto fail = [this, &habitId, recordedAt](const QString &why) {
    recordVerificationAttempt(habitId, VerificationAttemptSource::videoAI, false, why, {}, recordedAt);
  };

  const HabitTemplate *templ = nullptr;
  for (const HabitTemplate &t : templates)
    if (t.name == habit.templateName) {
      templ = &t;
      break;
    }
  // A fixed length must be met by this one recording; earlier ones today do not count. For 10
  // minutes, 599 s is refused and 600 s passes. A recording of unknown length is not refused.
  if (templ && templ->fixedDailyMinutes) {
    const qint64 n = *templ->fixedDailyMinutes;
    if (recordedSeconds && *recordedSeconds < double(n) * 60.0) {
      fail(QStringLiteral("The recording lasted ") + formatMinutesSeconds(*recordedSeconds) + QStringLiteral(" but ") +
           habit.templateName + QStringLiteral(" needs at least ") + QString::number(n) +
           QStringLiteral(" minutes on camera."));
      return RecordingCreditOutcome::tooShort(n, *recordedSeconds);
    }
  } else {
    // The person's own goal is met by the day's sum; set meditation minutes take precedence over
    // the configuration text. For 20 minutes, 600 s now and 500 s earlier give 1100 of 1200 and
    // stay below, while 700 s earlier passes. With no goal, a goal of 0 or an unknown length, the
    // recording is credited unchecked.
    const std::optional<qint64> goal = habit.meditationMinutes ? habit.meditationMinutes : parseMinutesText(habit.configValue);
    if (goal && *goal > 0 && recordedSeconds) {
      const double counted = d::nonNegative(*recordedSeconds) + d::nonNegative(earlierSecondsToday);
      if (double(*goal) * 60.0 > counted) {
        fail(QStringLiteral("Counted ") + formatMinutesSeconds(*recordedSeconds) + QStringLiteral(" toward today \u2014 ") +
             formatMinutesSeconds(counted) + QStringLiteral(" of ") + QString::number(*goal) +
             QStringLiteral(" min so far."));
        return RecordingCreditOutcome::belowGoal(*goal, counted);
      }
    }
  }
  // Logged first, so the habit pushed by the completion already holds this attempt.
  recordVerificationAttempt(habitId, VerificationAttemptSource::videoAI, true, reason, {}, recordedAt);
  markHabitCompletedFromRecording(habitId, recordedAt, std::nullopt);
  return RecordingCreditOutcome::credited();
}

}  // namespace vantry
