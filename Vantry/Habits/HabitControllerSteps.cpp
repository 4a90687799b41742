// Step habits: the recent 30-minute window, live pedometer updates, and the
// scan of the day's 5-minute slots for its best 30-minute window. Every read
// is gated by "motion_access_allowed". Pedometer answers arrive on the
// pedometer's own thread and are handed to the main thread before anything
// else; each answer finds its habit again by id and is dropped when the habit
// (or the controller) is gone.
#include "HabitController.h"

#include "Habits/MotionAccessGate.h"

#include "platform/core/Async.h"
#include "platform/core/Calendar.h"
#include "platform/system/Pedometer.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace vantry {
namespace controller_steps_detail {

// Judges step goals by a 30-minute stretch, not by the day's total. checkStepGoal reads the recent
// window first; if that falls short, dayTotalCheck uses the day's total to decide whether
// scanBestStepWindow is worth running. Live updates take a shorter path, through
// handleLiveStepUpdate to applyRecentStepsToStepHabits, and read only the recent window.
// isScanningBestWindow keeps these paths to one scan at a time.
constexpr double kRecentWindowSeconds = 1800;
constexpr double kLiveUpdateThrottleSeconds = 20;
constexpr double kSlotSeconds = 300;
// Six slots of 300 seconds make the 1800 seconds of the recent window. Change these together, or
// the scan and the recent read would measure different lengths.
constexpr int kWindowSlots = 6;

// A missing answer counts as zero steps, so callers can't tell a failed read from standing still.
qint64 stepsOf(const std::optional<platform::PedometerData> &data) { return data ? data->numberOfSteps : 0; }

// State shared by the slot queries of one scan. The lock guards both counts and remaining, because
// answers come in off the main thread; remaining is the number of queries still unanswered.
struct SlotScan {
  std::mutex lock;
  std::vector<qint64> counts;
  size_t remaining = 0;
};

}  // namespace controller_steps_detail

bool HabitController::hasOpenStepHabit() const {
  for (const UserHabit &h : habits.get())
    if (h.usesVerificationType(VerificationType::stepCount) && !h.isCompletedToday) return true;
  return false;
}

// Without motion access, deliver is called with 0 before this returns; otherwise it is called
// later on the main thread. Callers have to cope with both.
void HabitController::readRecentSteps(platform::Date now, std::function<void(qint64)> deliver) {
  namespace d = controller_steps_detail;
  if (!motionAccessAllowed()) {
    deliver(0);
    return;
  }
  // At 00:10 the window starts at 00:00 rather than 23:40, so yesterday's steps don't count
  // towards today.
  const platform::Date from = std::max(platform::Calendar::startOfDay(now), now.addingTimeInterval(-d::kRecentWindowSeconds));
  pedometer_->queryPedometerData(from, now, [deliver](std::optional<platform::PedometerData> data, std::optional<QString>) {
    const qint64 steps = controller_steps_detail::stepsOf(data);
    platform::onMain([deliver, steps] { deliver(steps); });
  });
}

void HabitController::setRecentStepCount(qint64 steps, size_t index, platform::Date end) {
  if (index >= habits.get().size()) return;
  habits.modify([index, steps](std::vector<UserHabit> &list) { list[index].todayStepCount = steps; });
  recordBestStepWindow(steps, index, end);
}

void HabitController::checkStepGoal(const UserHabit &habit) {
  if (!motionAccessAllowed()) return;
  if (!habit.usesVerificationType(VerificationType::stepCount) || !habit.stepGoal || habit.isCompletedToday) return;
  const qint64 goal = *habit.stepGoal;
  const platform::Date now = platform::Date::now();
  const std::weak_ptr<bool> alive = alive_;
  readRecentSteps(now, [this, alive, habit, goal, now](qint64 count) {
    if (alive.expired()) return;
    const auto index = indexOf(habit.id);
    if (!index) return;
    // Stored even when it misses the goal, since the count may still be the day's best window so
    // far.
    setRecentStepCount(count, *index, now);
    if (count >= goal) {
      markHabitCompleted(habit.id);
      saveHabits();
      return;
    }
    // The recent window fell short: look at the whole day so far.
    const platform::Date to = platform::Date::now();
    // Saving is left to dayTotalCheck, which writes the recent count together with what a scan
    // finds.
    pedometer_->queryPedometerData(platform::Calendar::startOfDay(to), to,
                                   [this, alive, habit, goal](std::optional<platform::PedometerData> data,
                                                              std::optional<QString>) {
                                     platform::onMain([this, alive, habit, goal, data] {
                                       if (!alive.expired()) dayTotalCheck(data, goal, habit);
                                     });
                                   });
  });
}

void HabitController::refreshStepHabits() {
  // Loops over a copy, so a check that changes the habit list can't invalidate the iteration.
  const std::vector<UserHabit> snapshot = habits.get();
  for (const UserHabit &h : snapshot)
    if (h.usesVerificationType(VerificationType::stepCount)) checkStepGoal(h);
  updateLiveStepListening();
}

// Can be called after each habit change: it starts, keeps or stops the listener as the list
// requires. The anchor is the midnight the listener started from, so a repeat call on the same day
// does nothing, and the first call on a new day restarts it.
void HabitController::updateLiveStepListening() {
  if (!platform::Pedometer::isStepCountingAvailable()) return;
  if (!motionAccessAllowed()) return;
  if (!hasOpenStepHabit()) {
    stopLiveStepListening();
    return;
  }
  const platform::Date start = platform::Calendar::startOfDay(platform::Date::now());
  if (stepListeningAnchor.get() == start) return;
  livePedometer_->stopPedometerUpdates();
  stepListeningAnchor.setIfChanged(start);
  const std::weak_ptr<bool> alive = alive_;
  livePedometer_->startPedometerUpdates(
      start, [this, alive](std::optional<platform::PedometerData> data, std::optional<QString>) {
        // Each update is only a signal; the pedometer's own count is not used.
        if (!data) return;
        platform::onMain([this, alive] {
          if (!alive.expired()) handleLiveStepUpdate();
        });
      });
}

void HabitController::stopLiveStepListening() {
  // The anchor doubles as the "listening" flag; when it is empty there is nothing to stop.
  if (!stepListeningAnchor.get()) return;
  livePedometer_->stopPedometerUpdates();
  stepListeningAnchor.setIfChanged(std::nullopt);
}

void HabitController::handleLiveStepUpdate() {
  const platform::Date now = platform::Date::now();
  const auto last = lastLiveWindowCheck.get();
  // After a check at 12:00:00, updates up to 12:00:19 are dropped and one at 12:00:20 goes
  // through.
  if (last && now.timeIntervalSince(*last) < controller_steps_detail::kLiveUpdateThrottleSeconds) return;
  // Set before the read is sent, so updates that arrive while it is pending are throttled too.
  lastLiveWindowCheck.setIfChanged(now);
  const platform::Date t = platform::Date::now();
  const std::weak_ptr<bool> alive = alive_;
  readRecentSteps(t, [this, alive, t](qint64 count) {
    if (!alive.expired()) applyRecentStepsToStepHabits(count, t);
  });
}

void HabitController::applyRecentStepsToStepHabits(qint64 steps, platform::Date end) {
  const size_t count = habits.get().size();
  // Habits that reach the goal are copied out and marked after the loop, so marking can't disturb
  // the list while it is being walked by index.
  std::vector<UserHabit> reached;
  for (size_t i = 0; i < count && i < habits.get().size(); ++i) {
    if (habits.get()[i].usesVerificationType(VerificationType::stepCount)) setRecentStepCount(steps, i, end);
    const UserHabit &h = habits.get()[i];
    if (h.stepGoal && steps >= *h.stepGoal && !h.isCompletedToday) reached.push_back(h);
  }
  for (const UserHabit &h : reached) markHabitCompleted(h.id);
  if (hasOpenStepHabit()) return;
  stopLiveStepListening();
}

void HabitController::queryRecentStepsForPage(const UserHabit &habit, std::function<void(qint64)> completion) {
  // An empty callback is replaced with one that does nothing, so the calls below need no check.
  if (!completion) completion = [](qint64) {};
  if (!habit.usesVerificationType(VerificationType::stepCount)) {
    completion(0);
    return;
  }
  const platform::Date now = platform::Date::now();
  const std::weak_ptr<bool> alive = alive_;
  readRecentSteps(now, [this, alive, habit, now, completion](qint64 count) {
    // Only the storing depends on the controller and the habit still being there; the page gets
    // its count either way.
    if (!alive.expired())
      if (const auto index = indexOf(habit.id)) setRecentStepCount(count, *index, now);
    completion(count);
  });
}

// --- the best 30-minute window of the day ---

void HabitController::recordBestStepWindow(qint64 steps, size_t index, platform::Date end) {
  if (index >= habits.get().size()) return;
  const UserHabit &h = habits.get()[index];
  const bool hasTodaysBest =
      h.bestStepWindowSteps && h.bestStepWindowDay && platform::Calendar::isDateInToday(*h.bestStepWindowDay);
  // With 3000 as today's best, 3000 is ignored and 3001 replaces it, so on a tie the earlier
  // window stays. A best from another day doesn't count: one step is then enough to replace it.
  if (hasTodaysBest ? steps <= *h.bestStepWindowSteps : steps < 1) return;
  const platform::Date day = platform::Calendar::startOfDay(platform::Date::now());
  habits.modify([index, steps, day, end](std::vector<UserHabit> &list) {
    list[index].bestStepWindowSteps = steps;
    list[index].bestStepWindowDay = day;
    list[index].bestStepWindowEnd = end;
  });
}

// Slides a window over the counts, adding the slot that enters and subtracting the one that
// leaves, and returns the best sum with the index of its first slot. For {1, 4, 2, 5} and width 2
// the sums are 5, 6 and 7, giving {7, 2}. A tie keeps the earliest window, and a list shorter than
// the width is summed whole.
std::pair<qint64, size_t> HabitController::bestWindowSum(const std::vector<qint64> &counts, int width) {
  if (counts.empty() || width < 1) return {0, 0};
  const size_t w = size_t(width);
  qint64 current = 0;
  for (size_t i = 0; i < std::min(w, counts.size()); ++i) current += counts[i];
  qint64 best = current;
  size_t first = 0;
  for (size_t j = w; j < counts.size(); ++j) {
    current += counts[j] - counts[j - w];
    if (current > best) {
      best = current;
      first = j - w + 1;
    }
  }
  return {best, first};
}

void HabitController::scanBestStepWindow(std::function<void(qint64, platform::Date)> completion) {
  namespace d = controller_steps_detail;
  const platform::Date now = platform::Date::now();
  if (!motionAccessAllowed()) {
    completion(0, now);
    return;
  }
  const platform::Date start = platform::Calendar::startOfDay(now);
  // Rounds up so that the unfinished slot is included: at 00:12, 720 / 300 = 2.4 gives 3 slots,
  // the last running from 00:10 to 00:12.
  const auto n = qint64(std::ceil(now.timeIntervalSince(start) / d::kSlotSeconds));
  // At exactly midnight there are no slots, so no query would ever answer and completion would
  // never be called.
  if (n < 1) {
    completion(0, now);
    return;
  }
  auto scan = std::make_shared<d::SlotScan>();
  scan->counts.assign(size_t(n), 0);
  scan->remaining = size_t(n);
  // Posted once, after the last answer, when nothing writes to counts any more; that is why it
  // reads them without the lock.
  auto finish = [scan, start, now, completion] {
    const auto [sum, first] = HabitController::bestWindowSum(scan->counts, d::kWindowSlots);
    const platform::Date windowEnd = start.addingTimeInterval(d::kSlotSeconds * double(first + d::kWindowSlots));
    // Early in the day the window can reach past the present: at 00:12 a window from slot 0 would
    // end at 00:30, so its end is cut to 00:12.
    completion(sum, std::min(windowEnd, now));
  };
  for (qint64 i = 0; i < n; ++i) {
    const platform::Date slotStart = start.addingTimeInterval(double(i) * d::kSlotSeconds);
    const platform::Date slotEnd = std::min(slotStart.addingTimeInterval(d::kSlotSeconds), now);
    pedometer_->queryPedometerData(
        slotStart, slotEnd, [scan, i, finish](std::optional<platform::PedometerData> data, std::optional<QString>) {
          bool last = false;
          {
            std::lock_guard<std::mutex> guard(scan->lock);
            // A slot without data keeps its 0 but is still counted as answered below; otherwise
            // one failed query would hold up the whole scan.
            if (data) scan->counts[size_t(i)] = data->numberOfSteps;
            // Decremented under the lock, so exactly one callback sees zero, in whatever order the
            // answers come.
            last = --scan->remaining == 0;
          }
          if (last) platform::onMain(finish);
        });
  }
}

void HabitController::dayTotalCheck(std::optional<platform::PedometerData> data, qint64 goal, const UserHabit &habit) {
  // No 30-minute window can hold more than the whole day: with 2500 steps today and a goal of
  // 3000, a scan could not succeed. It is worth avoiding, as it sends one query per slot.
  if (!data || data->numberOfSteps < goal || isScanningBestWindow.get()) {
    saveHabits();
    return;
  }
  // Set before the scan starts, because scanBestStepWindow can call back before it returns; set
  // afterwards, the flag would stay on and block later scans.
  isScanningBestWindow.setIfChanged(true);
  const std::weak_ptr<bool> alive = alive_;
  scanBestStepWindow([this, alive, habit, goal](qint64 steps, platform::Date end) {
    if (alive.expired()) return;
    // Cleared before the habit is looked up, so a habit deleted during the scan doesn't leave the
    // flag on.
    isScanningBestWindow.setIfChanged(false);
    const auto index = indexOf(habit.id);
    if (!index) return;
    recordBestStepWindow(steps, *index, end);
    if (steps >= goal && !habits.get()[*index].isCompletedToday) markHabitCompleted(habit.id);
    saveHabits();
  });
}

// Looks for a better window even when the habit has no goal or is already completed, unlike
// checkStepGoal.
void HabitController::queryTodayPedometerSteps(const UserHabit &habit) {
  if (!motionAccessAllowed() || !habit.usesVerificationType(VerificationType::stepCount) ||
      isScanningBestWindow.get())
    return;
  const platform::Date now = platform::Date::now();
  const std::weak_ptr<bool> alive = alive_;
  pedometer_->queryPedometerData(
      platform::Calendar::startOfDay(now), now,
      [this, alive, habit](std::optional<platform::PedometerData> data, std::optional<QString>) {
        platform::onMain([this, alive, habit, data] {
          if (alive.expired()) return;
          qint64 known = 0;
          if (const auto index = indexOf(habit.id)) {
            const UserHabit &h = habits.get()[*index];
            if (h.bestStepWindowSteps && h.bestStepWindowDay && platform::Calendar::isDateInToday(*h.bestStepWindowDay))
              known = *h.bestStepWindowSteps;
          }
          // A best window equal to the day's total can't be beaten. The flag is tested again
          // because another scan may have started while this query was out.
          if (!data || known >= data->numberOfSteps || isScanningBestWindow.get()) return;
          isScanningBestWindow.setIfChanged(true);
          scanBestStepWindow([this, alive, habit](qint64 steps, platform::Date end) {
            if (alive.expired()) return;
            isScanningBestWindow.setIfChanged(false);
            const auto index = indexOf(habit.id);
            if (!index) return;
            recordBestStepWindow(steps, *index, end);
            const UserHabit &stored = habits.get()[*index];
            // Uses the goal stored now, so an edit made during the scan counts.
            if (stored.stepGoal && steps >= *stored.stepGoal && !stored.isCompletedToday) markHabitCompleted(habit.id);
            saveHabits();
          });
        });
      });
}

}  // namespace vantry
