// The presence card of a location habit: while the visit file holds an open
// stay at one of the habit's places, how long the user has stayed against the
// habit's time and whether today already counts.
#pragma once

#include "Health/HabitLocationVisitStore.h"

#include "Habits/UserHabit.h"

#include "platform/core/Date.h"
#include "platform/core/Observable.h"
#include "platform/ui/Color.h"
#include "platform/ui/View.h"

#include <QSet>
#include <QUuid>

#include <optional>
#include <vector>

namespace vantry {

// Minutes a stay must last for a location habit: its meditation minutes, else
// the minutes of its goal text, else 10 (not clamped).
qint64 locationStayGoalMinutes(const UserHabit &habit);

struct HabitLocationPresence {
  QString placeName;
  double elapsed = 0;   // seconds
  double required = 0;  // seconds
  bool credited = false;

  bool isDone() const;
  QString shownName() const;
  double progressFraction() const;
  QString statusText() const;
  QString progressText() const;
};

// Mirrors the signed-in user's open stays and today's credited habits, and
// ticks `now` once a second while a stay is open. Main thread only.
class HabitLocationVisitWatcher : public platform::ObservableObject {
 public:
  HabitLocationVisitWatcher();
  ~HabitLocationVisitWatcher() override;
  HabitLocationVisitWatcher(const HabitLocationVisitWatcher &) = delete;
  HabitLocationVisitWatcher &operator=(const HabitLocationVisitWatcher &) = delete;

  platform::Published<platform::Date> now{this};
  platform::Published<std::vector<HabitLocationVisit>> open{this};
  platform::Published<QSet<QUuid>> creditedToday{this};

  void reload();
  void startTicking();
  bool isTicking() const { return timer_ != 0; }
  // The habit's stay with the earliest arrival (list order breaks ties).
  std::optional<HabitLocationVisit> openVisit(const QUuid &habitId) const;

 private:
  void stopTicking();
  void scheduleTick();
  int timer_ = 0;
  int storeToken_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

struct HabitLocationPresenceCard : ui::Component<HabitLocationPresenceCard> {
  std::optional<QUuid> habitId;
  ui::Color accent;
  ui::Color surface;
  // The watcher the creator hands over on first render; a card without one makes its own.
  std::shared_ptr<HabitLocationVisitWatcher> watcher;

  static std::optional<UserHabit> habitIn(const std::vector<UserHabit> &habits, const std::optional<QUuid> &id);
  static std::optional<HabitLocationPresence> presence(const std::optional<UserHabit> &habit,
                                                       const HabitLocationVisitWatcher &watcher);
  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
