// Decides whether a completion earns a celebration card, keeps at most one
// card on screen, queues the others (one per habit name) and takes each down
// after 3.6 seconds or when it is tapped. Completions credited for another
// day, while the app is in the background, or within 5 seconds of the app
// becoming active raise no card. Holds nothing across restarts.
//
// Main thread only; the overlay observes `current`.
#pragma once

#include "HabitCelebration.h"

#include "platform/core/Date.h"
#include "platform/core/Observable.h"

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

class QObject;
class QTimer;

namespace vantry {

class HabitCelebrationCenter : public platform::ObservableObject {
 public:
  static HabitCelebrationCenter &shared();
  // Tests: the next shared() is built with this foreground test (none: the application's state).
  static void resetSharedForTesting(std::function<bool()> isForeground = {});
  // Tests shorten how long a card stays (3.6 seconds).
  static std::chrono::milliseconds dismissDelay;

  explicit HabitCelebrationCenter(std::function<bool()> isForeground);
  ~HabitCelebrationCenter() override;

  platform::Published<std::optional<HabitCelebration>> current{this};
  platform::Published<std::vector<HabitCelebration>> pending{this};
  platform::Published<platform::Date> becameActiveAt{this};
  platform::Published<quint64> seedCounter{this, 0};

  std::function<platform::Date()> now = [] { return platform::Date::now(); };

  void celebrate(const QString &habitName, HabitObjectKind kind, qint64 streak, platform::Date completedAt);
  void dismiss();
  // The application became active: the quiet window starts again.
  void noteBecameActive();
  bool isDismissTimerRunning() const;

 private:
  void present(const HabitCelebration &celebration);

  std::function<bool()> isForeground_;
  QTimer *dismissTimer_;
  QObject *observer_;
};

}  // namespace vantry
