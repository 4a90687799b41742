// The friends page's state and its work: the maps of what each person shares
// (filled from the cache first, then from the backend friend after friend),
// the own and friends' period scores, the day calendar's counts, requests
// and removal. The page view owns one for as long as the tab keeps it.
// Main thread only.
#pragma once

#include "Social/Friend.h"
#include "Social/FriendHabit.h"
#include "Social/FriendRequest.h"
#include "Habits/FriendVerificationRecord.h"
#include "Filter/FilterDeviceShareStatus.h"
#include "Filter/FilterStatusEvent.h"
#include "Habits/DayReport.h"
#include "Social/Screens/FriendsDayCalendar.h"
#include "Social/HabitPeriodScore.h"
#include "Habits/UserHabit.h"

#include "filter-model/src/DeviceDayRow.h"
#include "platform/core/Date.h"
#include "platform/core/Observable.h"
#include "platform/core/SharedTask.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace vantry {

class FriendsPageModel : public platform::ObservableObject, public std::enable_shared_from_this<FriendsPageModel> {
 public:
  FriendsPageModel();

  // Keyed by friendship id; a missing entry means the friend is still loading.
  platform::Published<std::map<QString, std::vector<FriendHabit>>> friendHabitsMap{this};
  // The rest keyed by user id (the user's own or a friend's).
  platform::Published<std::map<QString, std::vector<FilterDeviceShareStatus>>> filterDeviceMap{this};
  platform::Published<std::map<QString, std::vector<FilterStatusEvent>>> filterHistoryMap{this};
  platform::Published<std::map<QString, std::vector<FriendVerificationRecord>>> recordsMap{this};
  platform::Published<SleepCredits> selfSleepCredits{this};
  platform::Published<InferredNights> selfSleepEdges{this};
  platform::Published<std::map<QString, std::vector<DayReport>>> dayReportsMap{this};
  platform::Published<std::map<QString, std::vector<DeviceDayRow>>> friendDeviceDaysMap{this};
  platform::Published<std::map<QString, InferredNights>> friendSleepEdgesMap{this};

  platform::Published<bool> showAddFriend{this, false};
  platform::Published<bool> friendsFetched{this, false};
  platform::Published<bool> isRefreshing{this, false};
  platform::Published<std::optional<QString>> notifiedChat{this};
  platform::Published<platform::Date> selectedDay{this};
  platform::Published<platform::Date> shownMonth{this};
  platform::Published<std::map<platform::Date, FriendsDayCalendar::DayCount>> calendarCounts{this};
  HabitPeriod period = HabitPeriod::today;

  // The signed-in id under "user_id", read afresh.
  static std::optional<QString> me();
  // The start of today minus 61 days; now when that date cannot be formed.
  static platform::Date earliestCalendarDay();
  // The category ranks every card orders its slots by: own habits, then each
  // loaded friend's.
  std::vector<int> slotKindOrder() const;

  // ---- Loading
  // The cached copy of every list the page does not hold yet, synchronously.
  void restoreCachedState();
  void prewarmClayStills();
  // The whole refresh, one request after another. Reloads never overlap: a
  // call while one runs asks for one more pass and returns when the last ends.
  QCoro::Task<> reload();
  // The friends list changed: reload, unless a reload is running (its own
  // friends load is what changed it). The reload keeps the model alive.
  void friendsListChanged();
  // Runs a reload that holds the model until it ends (for work nobody awaits).
  static QCoro::Task<> reloadHeld(std::shared_ptr<FriendsPageModel> model);
  QCoro::Task<> loadFilterStatus(QString ownerId);
  // One friend's loaded lists; an absent optional leaves that entry, and the
  // habits go in last (they turn the placeholder into the card).
  void updateFriendMaps(const QString &friendUserId, std::vector<FriendVerificationRecord> records,
                        std::vector<DayReport> reports, std::optional<std::vector<DeviceDayRow>> deviceDays,
                        std::optional<std::vector<FilterDeviceShareStatus>> devices,
                        std::optional<std::vector<FilterStatusEvent>> history, const Friend &row,
                        std::vector<FriendHabit> habits);
  // How many reload passes have run (tests and the bench read it).
  int completedPasses() const { return completedPasses_; }

  // ---- Device-day sleep evidence
  // The day key of the start of today minus 63 days (the day-report window start).
  static QString reportWindowStartKey();
  struct DeviceDayWindow {
    QString from, to;  // UTC "yyyy-MM-dd", both inclusive
    bool operator==(const DeviceDayWindow &) const = default;
  };
  static DeviceDayWindow deviceDayWindow(platform::Date now);
  QCoro::Task<> loadSelfSleepCredits();
  QCoro::Task<std::vector<DeviceDayRow>> loadFriendDeviceDays(QString friendUserId);
  void rebuildFriendSleepEdges(const QString &friendUserId, const std::vector<DeviceDayRow> &deviceDays);

  // ---- The own card and the calendar
  std::vector<UserHabit> ownHabits() const;  // sorted by category
  std::vector<FriendVerificationRecord> selfRecords() const;
  InferredNights selfNightEdges() const;
  std::vector<HabitPeriodScore> selfScores(platform::Date day) const;
  // What the own scores rest on, gathered once for several days.
  struct SelfEvidence {
    std::vector<UserHabit> habits;
    std::vector<PeriodHabit> periodHabits;  // one per habit, as of today
    std::vector<FriendVerificationRecord> records;
    InferredNights nights;
    std::vector<FilterStatusEvent> history;
    std::vector<FilterDeviceShareStatus> devices;
    std::vector<DayReport> reports;
  };
  SelfEvidence selfEvidence() const;
  std::vector<HabitPeriodScore> selfScores(platform::Date day, const SelfEvidence &evidence) const;
  QStringList scoreSignature() const;
  void recomputeCalendarCounts();

  // ---- Friend cards
  // The friends with the most recently poked first, the rest in list order.
  std::vector<Friend> sortedFriends() const;
  static bool isFriendSleepHabit(const FriendHabit &habit);
  static bool isTechUseName(const QString &templateName);
  std::vector<FriendHabit> sortedFriendHabits(const Friend &row) const;
  std::vector<FriendVerificationRecord> friendRecordsWithClaims(const std::vector<FriendHabit> &sortedHabits,
                                                                const QString &friendUserId) const;
  InferredNights friendScoringNightEdges(const std::vector<FriendHabit> &sortedHabits,
                                         const QString &friendUserId) const;
  std::vector<HabitPeriodScore> friendScores(const Friend &row) const;
  // When the friend was last seen, if that was before the selected day ended
  // (before today began, for today's cards).
  std::optional<platform::Date> unseenSince(const QString &friendUserId) const;
  // The scoring moment of a card: now on today, else the day's last second.
  static platform::Date asOfMoment(platform::Date day);

  // ---- Requests, removal and the requested chat thread
  // The other party's name of a request for the signed-in id.
  static QString requestOtherParty(const FriendRequest &request, const std::optional<QString> &me);
  QCoro::Task<> acceptRequest(FriendRequest request);
  QCoro::Task<> dropRequest(FriendRequest request);
  QCoro::Task<> removeFriend(Friend row);
  // Opens the chat of the friend a notification asked for (loading the friends
  // again when they are not among them); `clear` forgets the request.
  QCoro::Task<> openRequestedThread(std::optional<QString> friendUserId, std::function<void()> clear);

 private:
  QCoro::Task<bool> runPasses();
  QCoro::Task<> reloadPass();
  QCoro::Task<> loadOwnLists(QString me);
  QCoro::Task<> loadFriend(Friend row);

  platform::SharedTask<bool> reloading_;
  bool anotherPass_ = false;
  int completedPasses_ = 0;
};

}  // namespace vantry
