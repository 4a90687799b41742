/*
 * Drives one tutorial run at a time as a list of steps and an index, with an empty list meaning no
 * run. The intro and habit lessons both arrive through after(), then start() or enqueue(); next()
 * walks the list and finish() clears it. Views report anchor frames, which can move the run on
 * when an awaited anchor first appears or a target is tapped. Delayed actions check the state
 * again when they fire, since the run may have moved or ended by then. Which lessons were seen is
 * kept per account in TutorialProgressStore, reached through its queue.
 */
#include "TutorialController.h"

#include "Planning/TutorialLesson.h"
#include "Planning/TutorialProgressStore.h"

#include "Account/AuthManager.h"
#include "Habits/HabitController.h"

#include "platform/core/ClockTimers.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Clock.h"

#include <algorithm>

namespace vantry {

namespace tutorial_controller_detail {
const QString kIntro = QStringLiteral("intro");
// The sink is handed over as a function rather than an object, which lets the controller be built
// on first use instead of during static initialisation.
TutorialAnchorSink &sharedSink() { return TutorialController::shared(); }
// Anchors find the controller through Kit, which cannot name it.
const bool kSinkInstalled = (TutorialAnchorSink::install(&sharedSink), true);
}  // namespace tutorial_controller_detail

using tutorial_controller_detail::kIntro;

TutorialController &TutorialController::shared() {
  // Never deleted, so the delayed actions that capture this cannot outlive it.
  static TutorialController *controller = new TutorialController();
  return *controller;
}

void TutorialController::start(const std::vector<TutorialStep> &newSteps) {
  if (newSteps.empty()) return;
  steps = newSteps;
  if (index.get() != 0) index = 0;
}

std::vector<TutorialStep> TutorialController::introTour() const {
  return TutorialStep::introSteps(!HabitController::shared().habits.get().empty());
}

// A run of any kind counts as done, so the intro does not replace lessons already on screen.
bool TutorialController::introDone() const {
  return isRunning() || isLessonFinished(kIntro) ||
         platform::UserDefaults::standard().boolValue(legacyFinishedKey(), false);
}

void TutorialController::startIntroIfNeeded() {
  if (introDone()) return;
  after(kIntroDelay, [this] {
    // Checked again because a lesson may have started, or the account changed, during the delay.
    if (introDone()) return;
    start(introTour());
  });
}

void TutorialController::startHabitLessons(const UserHabit &habit) {
  std::vector<TutorialLesson> lessons = TutorialLesson::lessons(habit);
  std::erase_if(lessons, [this](const TutorialLesson &l) { return isLessonFinished(l.id); });
  if (lessons.empty()) return;
  // Marked before the delay, so a second call for the same account within 1.4 s finds nothing left
  // to queue.
  for (const TutorialLesson &lesson : lessons) markLessonFinished(lesson.id);
  lessonHabitId = habit.id;
  std::vector<TutorialStep> joined;
  for (const TutorialLesson &lesson : lessons) joined.insert(joined.end(), lesson.steps.begin(), lesson.steps.end());
  // Tells apart two cases when the delay ends: with no run at the start, enqueue may open a new
  // one; with a run that has since ended, the lessons are dropped.
  const bool wasRunning = isRunning();
  after(kLessonDelay, [this, wasRunning, joined] {
    if (wasRunning && !isRunning()) {
      // The run they were meant to join ended meanwhile (Skip): they stay seen.
      lessonHabitId = std::nullopt;
      return;
    }
    enqueue(joined);
  });
}

void TutorialController::enqueue(const std::vector<TutorialStep> &more) {
  if (more.empty()) return;
  if (!isRunning()) {
    start(more);
    return;
  }
  steps.mutate([this, &more](std::vector<TutorialStep> &list) {
    const auto closing = std::find_if(list.begin(), list.end(), [](const TutorialStep &s) { return s.isClosing; });
    // Inserting only after the current step keeps index on the same step. With the closing step at
    // 4 and index 2, new steps go in at 4; with index already 4, they go to the end, as inserting
    // there would swap the step being shown.
    if (closing != list.end() && index.get() < closing - list.begin()) {
      list.insert(closing, more.begin(), more.end());
    } else {
      list.insert(list.end(), more.begin(), more.end());
    }
  });
}

std::optional<TutorialStep> TutorialController::currentStep() const {
  const std::vector<TutorialStep> &list = steps.get();
  const int i = index.get();
  if (i < 0 || i >= int(list.size())) return std::nullopt;
  return list[size_t(i)];
}

std::optional<QRectF> TutorialController::currentAnchorFrame() const {
  const std::optional<TutorialStep> step = currentStep();
  if (!step || !step->anchor) return std::nullopt;
  // frames_ is a plain map, not a Published value, so its changes go out through publishChange
  // instead.
  observed();
  const auto found = frames_.find(*step->anchor);
  if (found == frames_.end()) return std::nullopt;
  return found->second;
}

void TutorialController::next() {
  if (!isRunning()) return;
  // With three steps, index 2 is the last: 2 + 1 reaches the size, so the run finishes.
  if (index.get() + 1 >= int(steps.get().size())) {
    finish();
    return;
  }
  index = index.get() + 1;
}

// Skipped and completed runs alike mark the intro finished. Emptying steps makes any pending
// advanceLater do nothing.
void TutorialController::finish() {
  steps = std::vector<TutorialStep>();
  index = 0;
  lessonHabitId = std::nullopt;
  markLessonFinished(kIntro);
}

void TutorialController::advanceLater(double seconds) {
  // Remembering the position stops double advances: two taps on step 2 set two timers, the first
  // moves to 3, and the second sees 3 instead of 2 and does nothing.
  const int at = index.get();
  after(seconds, [this, at] {
    if (isRunning() && index.get() == at) next();
  });
}

bool TutorialController::isTapTarget(const QString &anchor) const {
  const std::optional<TutorialStep> step = currentStep();
  return step && step->advance == TutorialStep::Advance::tapTarget && step->anchor == anchor;
}

void TutorialController::anchorTapped(const QString &anchor) {
  if (isTapTarget(anchor)) advanceLater(kTapDelay);
}

bool TutorialController::isCurrentAnchor(const QString &anchor) const {
  const std::optional<TutorialStep> step = currentStep();
  return step && step->anchor == anchor;
}

void TutorialController::registerAnchor(const QString &anchor, const QUuid &token, const QRectF &frame) {
  // Written as a negated test so that NaN sizes are refused along with zero and negative ones.
  if (!(frame.width() > 0) || !(frame.height() > 0)) return;
  // The latest reporter becomes the owner even when the frame is unchanged, so a view that
  // replaced another keeps the anchor when the old one unregisters.
  owners_[anchor] = token;
  const auto found = frames_.find(anchor);
  const bool isNew = found == frames_.end();
  if (!isNew && found->second == frame) return;
  frames_[anchor] = frame;
  if (isCurrentAnchor(anchor)) publishAnchorMove();
  // Only an anchor's first appearance can advance a step; later frame reports stop here.
  if (!isNew) return;
  const std::optional<TutorialStep> step = currentStep();
  if (step && step->advancesWhenVisible == anchor) advanceLater(kArrivalDelay);
}

void TutorialController::publishAnchorMove() {
  // A spotlighted anchor sliding in reports after every pass, and on the real
  // clock each pass of one update sees it a little further on: publishing every
  // report asked for pass after pass until the host gave up on the update.
  if (anchorPublishTimer_) return;
  const double now = ui::clock::now();
  if (now - lastAnchorPublish_ >= kAnchorFrameInterval) {
    lastAnchorPublish_ = now;
    publishChange();
    return;
  }
  // Published at 10.000 s and reported again at 10.005 s, the next publish waits until about
  // 10.017 s. Reports in between only update frames_, so the timer publishes the newest frame.
  anchorPublishTimer_ = ui::clock::schedule(lastAnchorPublish_ + kAnchorFrameInterval, [this] {
    anchorPublishTimer_ = 0;
    lastAnchorPublish_ = ui::clock::now();
    publishChange();
  });
}

void TutorialController::unregisterAnchor(const QString &anchor, const QUuid &token) {
  const auto found = owners_.find(anchor);
  // A view that no longer owns the anchor must not remove the frame of the one that took over.
  if (found == owners_.end() || found->second != token) return;
  owners_.erase(found);
  frames_.erase(anchor);
  if (isCurrentAnchor(anchor)) publishChange();
}

bool TutorialController::isLessonFinished(const QString &lessonId) const {
  TutorialProgressStore &store = TutorialProgressStore::shared();
  // The key is read before entering the store's queue, so only the store itself is touched there.
  const QString key = progressKey();
  return store.queue().syncResult([&] { return store.isFinished(lessonId, key); });
}

void TutorialController::markLessonFinished(const QString &lessonId) {
  TutorialProgressStore &store = TutorialProgressStore::shared();
  const QString key = progressKey();
  store.queue().sync([&] { store.markFinished(lessonId, key); });
}

QString TutorialController::progressKey() const {
  const std::optional<QString> &user = AuthManager::shared().currentUserId.get();
  return user && !user->isEmpty() ? *user : QStringLiteral("anon");
}

QString TutorialController::legacyFinishedKey() const { return QStringLiteral("tutorial.finished.") + progressKey(); }

void TutorialController::after(double seconds, std::function<void()> action) {
  const int generation = generation_;
  platform::Clock::schedule(seconds, [this, generation, action = std::move(action)] {
    if (generation == generation_) action();
  });
}

void TutorialController::resetForTesting() {
  ++generation_;
  // This timer runs on the UI clock and not through after(), so the new generation does not stop
  // it.
  if (anchorPublishTimer_) ui::clock::cancel(anchorPublishTimer_);
  anchorPublishTimer_ = 0;
  lastAnchorPublish_ = -std::numeric_limits<double>::infinity();
  steps = std::vector<TutorialStep>();
  index = 0;
  frames_.clear();
  owners_.clear();
  lessonHabitId = std::nullopt;
}

}  // namespace vantry
