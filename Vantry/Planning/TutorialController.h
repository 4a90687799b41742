// The tutorial's driver: the running list of steps and the position in it, the
// frames of the anchors on screen, and which lessons each account still has to
// see. Main thread only. Its delays run on platform::Clock, so tests advance
// them; none is cancelled, each checks the state again when it fires.
#pragma once

#include "Habits/UserHabit.h"
#include "Kit/TutorialAnchorModifier.h"
#include "Planning/TutorialStep.h"

#include "platform/core/Observable.h"

#include <QRectF>
#include <QUuid>

#include <limits>
#include <map>
#include <optional>
#include <vector>

namespace vantry {

class TutorialController : public platform::ObservableObject, public TutorialAnchorSink {
 public:
  static constexpr double kIntroDelay = 1.2;
  static constexpr double kLessonDelay = 1.4;
  static constexpr double kArrivalDelay = 1.0;
  static constexpr double kTapDelay = 0.25;
  static constexpr double kAnchorFrameInterval = 1.0 / 60.0;

  static TutorialController &shared();

  // The running list (empty: no run) and the current step's position in it.
  platform::Published<std::vector<TutorialStep>> steps{this};
  platform::Published<int> index{this, 0};
  // The habit whose lessons are queued; its home cell bears "habits-lesson".
  platform::Published<std::optional<QUuid>> lessonHabitId{this};

  // Starts a run of these steps from the first; an empty list does nothing.
  void start(const std::vector<TutorialStep> &newSteps);
  // Welcome and tour steps with habits, else the first-habit steps.
  std::vector<TutorialStep> introTour() const;
  // The intro once per account, 1.2 s after onboarding shows.
  void startIntroIfNeeded();
  // Queues the habit's lessons this account has not seen (marking them seen now).
  void startHabitLessons(const UserHabit &habit);
  // Lessons go in front of the run's closing step, else at its end.
  void enqueue(const std::vector<TutorialStep> &more);

  // Every anchor now on screen, in window coordinates, and the view owning it.
  // Views report a frame after each pass, also while they slide; only the
  // current step's anchor is published, so a moving anchor does not ask for
  // another pass when no step shows it, and the current one at most once a
  // frame (kAnchorFrameInterval of the UI clock).
  const std::map<QString, QRectF> &frames() const { return frames_; }
  const std::map<QString, QUuid> &owners() const { return owners_; }

  std::optional<TutorialStep> currentStep() const;
  std::optional<QRectF> currentAnchorFrame() const;
  bool isRunning() const { return !steps.get().empty(); }

  void next();
  void finish();

  // Anchored views' reports.
  platform::ObservableObject &anchorObservable() override { return *this; }
  bool isTapTarget(const QString &anchor) const override;
  void anchorTapped(const QString &anchor) override;
  void registerAnchor(const QString &anchor, const QUuid &token, const QRectF &frame) override;
  void unregisterAnchor(const QString &anchor, const QUuid &token) override;

  bool isLessonFinished(const QString &lessonId) const;
  void markLessonFinished(const QString &lessonId);
  // The signed-in user's id, or "anon".
  QString progressKey() const;
  QString legacyFinishedKey() const;

  // Tests: back to idle, no anchors, and the delays already scheduled do nothing.
  void resetForTesting();

 private:
  TutorialController() = default;
  bool introDone() const;
  bool isCurrentAnchor(const QString &anchor) const;
  // Publishes a new frame of the current step's anchor: at once, unless it did
  // less than a frame ago; then when that frame is over.
  void publishAnchorMove();
  double lastAnchorPublish_ = -std::numeric_limits<double>::infinity();
  int anchorPublishTimer_ = 0;
  std::map<QString, QRectF> frames_;
  std::map<QString, QUuid> owners_;
  // Runs `action` after `seconds` unless resetForTesting came in between.
  void after(double seconds, std::function<void()> action);
  // Calls next() after `seconds` when the run is still at the same step.
  void advanceLater(double seconds);

  int generation_ = 0;
};

}  // namespace vantry
