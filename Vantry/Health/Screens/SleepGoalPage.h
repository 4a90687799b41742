// The sleep habit's page: 32 days of goal, ring dial and the night as it was
// read, for the user's own habit (goal edited on today's dial and saved a
// moment after the last edit) or a friend's (read-only, from their device
// days or published reports). A long press copies how a night was read.
#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "Habits/FriendVerificationRecord.h"
#include "Filter/FilterDeviceShareStatus.h"
#include "Filter/FilterStatusEvent.h"
#include "Habits/UserHabit.h"
#include "Health/SleepGoalPageHelpers.h"
#include "Habits/DayReport.h"
#include "Social/RingDialGeometry.h"
#include "filter-model/src/DeviceDayRow.h"
#include "platform/core/Async.h"
#include "platform/core/Date.h"
#include "platform/core/Observable.h"
#include "platform/ui/View.h"

namespace QCoro {
template <typename T>
class Task;
}

namespace vantry {

class VerificationController;

// What the page loads and keeps while it lives. Every operation runs on the
// main thread; the fetches suspend only while awaiting the backend.
class SleepGoalPageState : public platform::ObservableObject,
                           public std::enable_shared_from_this<SleepGoalPageState> {
 public:
  SleepGoalPageState(UserHabit habit, std::optional<QString> ownerId, std::vector<DayReport> publishedReports,
                     VerificationController &activity);

  static constexpr double saveDelaySeconds = 0.4;
  static constexpr double copiedMarkSeconds = 1.6;

  const UserHabit habit;
  const std::optional<QString> ownerId;  // set only on a friend's page
  VerificationController &activity;

  platform::Published<std::vector<DayReport>> publishedReports{this};
  platform::Published<std::vector<DeviceDayRow>> friendDeviceDays{this};
  platform::Published<bool> didLoadFriendDays{this, false};
  platform::Published<SleepGoalEdit> edit{this, SleepGoalEdit{22.5, 7.0}};
  platform::Published<std::vector<FriendVerificationRecord>> dialRecords{this};
  platform::Published<std::vector<FilterStatusEvent>> dialStatusEvents{this};
  platform::Published<std::vector<FilterDeviceShareStatus>> dialDeviceStatuses{this};
  platform::Published<std::optional<platform::Date>> copiedDay{this};
  std::optional<QString> lastSavedConfig;

  bool isFriendPage() const { return ownerId.has_value(); }
  // The friend on a friend's page, else the signed-in user ("user_id"); none when signed out.
  std::optional<QString> targetUserId() const;

  // From 30 days before today through tomorrow: a night belongs to the day it ends.
  static std::vector<platform::Date> pagerDays();
  // Hours after midnight as "HH:MM", wrapped into the day: 24 → "00:00", −0.5 → "23:30".
  static QString goalClockText(double hours);
  static QString goalText(const SleepGoalEdit &edit);

  // On appearing, in this order.
  void loadGoalEdit();
  void loadCachedData();
  void evaluateLastNightIfNeeded();
  // After every change of `edit`: a new goal text replaces the pending save.
  void setEdit(const SleepGoalEdit &edit);
  void autosaveGoalEdit();
  // The page's loading task.
  static QCoro::Task<> refreshPageData(platform::CancellationToken token,
                                       std::shared_ptr<SleepGoalPageState> state);
  void prepareDay(platform::Date day);

  std::optional<SleepGoalPageHelpers::NightEdgesRead> nightRead(platform::Date day) const;
  std::optional<SleepGoalPageHelpers::Night> publishedNight(platform::Date day) const;
  std::vector<DayNap> publishedNaps(platform::Date day) const;
  static QString navigationTitleText(platform::Date day);
  static QString reportsSinceDayKey();
  static QString goalTimeText(double hours);
  static QString nightTimeText(platform::Date moment);
  // The signed-in user's home: its trimmed name, "Home" when blank, "Set your home" without one.
  static QString homeRowTitle();

  // How the night of `day` was read, line by line.
  QString nightDiagnostics(platform::Date day) const;
  static std::vector<QString> friendNightDiagnosticLines(platform::Date dayStart,
                                                         const std::vector<DayReport> &reports,
                                                         const std::optional<QString> &ownerId,
                                                         const std::vector<DeviceDayRow> &rows);
  // Puts the diagnostics on the pasteboard and shows the day's "Copied" mark for a moment.
  void copyNightDiagnostics(platform::Date day);

 private:
  static QCoro::Task<> saveSleepGoal(platform::CancellationToken token, UserHabit habit, QString goal);
  static QCoro::Task<> clearCopiedMarker(std::weak_ptr<SleepGoalPageState> state, platform::Date day);

  std::optional<platform::CancellationToken> autosaveTask_;
};

struct SleepGoalPage : ui::Component<SleepGoalPage> {
  UserHabit habit;
  std::optional<QString> ownerId;
  std::vector<DayReport> publishedReports;
  // The shared hub unless a test gives its own.
  VerificationController *activity = nullptr;

  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
