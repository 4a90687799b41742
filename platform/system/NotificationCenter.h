// Local notifications: post now, or schedule with a time-interval or calendar
// trigger; list and remove pending requests and delivered notifications.
// Shown through the desktop's notification service
// (org.freedesktop.Notifications on the session bus); tests use an in-memory
// backend. The desktop asks no per-app permission, so notifications count as
// authorised while a notification service answers and as denied when none does.
//
// Pending requests are kept by the center and stored in
// $XDG_STATE_HOME/vantry/notifications.json on every change; a new center
// reads them back and delivers at once what came due while none ran. One
// timer waits for the earliest request on the wall clock (an absolute
// CLOCK_REALTIME timerfd that a clock change cancels), or on the fixed test
// clock. Delivered notifications are this run's list.
//
// While the app's window is active the delegate decides how a notification is
// presented; it also hears the user's responses (a click, a button, a
// dismissal). Requests sharing a thread identifier show one popup that each
// new one replaces.
//
// Main thread only; completions run on the main thread.
#pragma once

#include "platform/core/Date.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QDBusConnection;
class QObject;

namespace platform {

struct NotificationContent {
  QString title;
  QString body;
  bool defaultSound = true;
  QString categoryIdentifier;
  QJsonObject userInfo;
  // Requests of one thread share a popup.
  QString threadIdentifier;
};

// Calendar components a trigger matches; absent ones match any value, except
// that time fields below the largest one given count as 0 ({hour 7} is 07:00:00).
struct NotificationDateComponents {
  std::optional<int> year, month, day, hour, minute, second;
  std::optional<int> weekday;  // 1 = Sunday … 7 = Saturday
  bool operator==(const NotificationDateComponents &) const = default;
};

struct NotificationTrigger {
  enum class Kind { timeInterval, calendar };
  Kind kind = Kind::timeInterval;
  double interval = 0;  // seconds, for timeInterval; at least kMinimumInterval
  // Calendar components that must match (local time).
  std::optional<int> year, month, day, hour, minute, second, weekday;
  bool repeats = false;

  static constexpr double kMinimumInterval = 0.1;

  static NotificationTrigger afterInterval(double seconds, bool repeats = false);
  static NotificationTrigger atCalendar(std::optional<int> hour, std::optional<int> minute,
                                        std::optional<int> weekday = std::nullopt, bool repeats = false);
  static NotificationTrigger matching(const NotificationDateComponents &components, bool repeats = false);
  NotificationDateComponents components() const;
  // The first moment strictly after `after` at which the trigger fires. A time
  // that a daylight-saving gap skips gives the first moment after the gap.
  std::optional<Date> nextFireDate(Date after) const;
  bool operator==(const NotificationTrigger &) const = default;
};

struct NotificationRequest {
  QString identifier;
  NotificationContent content;
  std::optional<NotificationTrigger> trigger;  // none: deliver now
};

struct DeliveredNotification {
  NotificationRequest request;
  Date date;
};

// How a notification is shown while the app is in front.
struct NotificationPresentation {
  bool banner = false;  // a popup
  bool list = false;    // kept among the delivered notifications
  bool sound = false;
  static NotificationPresentation none() { return {}; }
  static NotificationPresentation bannerListSound() { return {true, true, true}; }
  bool operator==(const NotificationPresentation &) const = default;
};

struct NotificationResponse {
  DeliveredNotification notification;
  QString actionIdentifier;
  // A click on the notification itself, and its dismissal by the user.
  static QString defaultActionIdentifier() { return QStringLiteral("default"); }
  static QString dismissActionIdentifier() { return QStringLiteral("dismiss"); }
};

struct NotificationAction {
  QString identifier;
  QString title;
};

// The buttons of notifications whose content names the category.
struct NotificationCategory {
  QString identifier;
  std::vector<NotificationAction> actions;
};

class NotificationCenterDelegate {
 public:
  virtual ~NotificationCenterDelegate() = default;
  // Asked only while the app's window is active; call `completion` exactly once.
  virtual void willPresent(const DeliveredNotification &notification,
                           std::function<void(NotificationPresentation)> completion) = 0;
  virtual void didReceive(const NotificationResponse &response, std::function<void()> completion) = 0;
};

enum class NotificationAuthorization { notDetermined, denied, authorized, provisional, ephemeral };

class NotificationCenter {
 public:
  // One popup as the backend shows it.
  struct Popup {
    NotificationRequest request;
    quint32 replaces = 0;  // the popup it takes the place of, or 0
    std::vector<NotificationAction> actions;
    bool sound = true;
    bool transient = false;  // not kept in the server's history
  };

  // Where notifications are shown.
  class Backend {
   public:
    virtual ~Backend() = default;
    virtual NotificationAuthorization authorization() = 0;
    virtual bool requestAuthorization() = 0;
    // Shows the popup; `shown` gets a handle for closing it, or none on failure.
    virtual void show(const Popup &popup, std::function<void(std::optional<quint32>)> shown) = 0;
    virtual void close(quint32 handle) = 0;
    // A sound without a popup.
    virtual void playSound() = 0;
    virtual void setBadge(int count) = 0;
    // What the server reports: a button or the popup itself (action "default"),
    // and a popup gone (reason 1 expired, 2 dismissed by the user, 3 closed by us).
    std::function<void(quint32 handle, const QString &action)> actionInvoked;
    std::function<void(quint32 handle, quint32 reason)> closed;
  };

  static NotificationCenter &current();
  // Tests: a fresh center whose backend keeps everything in memory; stored
  // requests of an earlier center are forgotten.
  static void useMemoryBackendForTesting();
  // Tests: a new center, as in a new run, reading the stored requests.
  static void restartWithMemoryBackendForTesting();
  // Tests: a fresh center on the desktop's notification service of `bus`.
  static void useDBusBackendForTesting(const QDBusConnection &bus);
  // Tests: a new center on that service, as in a new run, reading the stored requests.
  static void restartWithDBusBackendForTesting(const QDBusConnection &bus);
  // The memory backend's state (tests).
  struct MemoryState {
    NotificationAuthorization authorization = NotificationAuthorization::authorized;
    bool grantsRequest = true;
    int authorizationRequests = 0;
    std::vector<NotificationRequest> shown;
    std::vector<Popup> popups;
    std::vector<quint32> handles;  // of each popup
    std::vector<quint32> closed;
    int soundsWithoutPopup = 0;
    std::optional<int> badge;
  };
  static MemoryState *memoryStateForTesting();
  // Tests: the memory backend reports a click, a button or a closed popup.
  static void invokeActionForTesting(quint32 handle, const QString &action);
  static void closeForTesting(quint32 handle, quint32 reason);

  explicit NotificationCenter(std::unique_ptr<Backend> backend);
  ~NotificationCenter();

  void getNotificationSettings(const std::function<void(NotificationAuthorization)> &completion);
  void requestAuthorization(const std::function<void(bool granted)> &completion);
  void add(const NotificationRequest &request, const std::function<void(bool added)> &completion = {});
  void removeDeliveredNotifications(const QStringList &identifiers);
  void removePendingNotificationRequests(const QStringList &identifiers);
  std::vector<NotificationRequest> pendingNotificationRequests() const;
  std::vector<DeliveredNotification> deliveredNotifications() const;
  // When a pending request fires next; none when it is not pending.
  std::optional<Date> nextFireDate(const QString &identifier) const;

  // The delegate is not owned; none restores the default handling.
  void setDelegate(NotificationCenterDelegate *delegate);
  NotificationCenterDelegate *delegate() const { return delegate_; }
  // Whether the app's window is active (default: the application state).
  void setAppActiveProvider(std::function<bool()> provider);
  void setNotificationCategories(std::vector<NotificationCategory> categories);
  // The count on the app's launcher icon; 0 hides it.
  void setBadgeCount(int count);

  // Told the earliest pending moment (none when nothing is pending) after
  // each stored change: the app sets the timer that starts it while closed.
  void setPendingScheduleObserver(std::function<void(std::optional<Date>)> observer);

  // Where the pending requests are stored.
  static QString storePath();
  // Nothing waits here: every popup asked for has its answer, what is due is
  // delivered and the store is written. A process may end then.
  bool isSettled() const { return popupsInFlight_ == 0 && !saveQueued_ && !tickQueued_ && !dueAtStartQueued_; }
  // The earliest moment a pending request fires; none when nothing is pending.
  std::optional<Date> nextPendingFireDate() const { return earliestFireDate(); }

 private:
  struct Pending {
    NotificationRequest request;
    Date fireDate;
    quint64 order = 0;  // adding order, for requests due together
  };
  void deliver(const NotificationRequest &request);
  void present(const DeliveredNotification &notification, NotificationPresentation presentation);
  void showPopup(Popup popup);
  void tick();
  // Takes the requests due by now out of the plan (repeating ones move on),
  // earliest first.
  std::vector<Pending> takeDue(Date now);
  void plan();
  void clockChanged();
  void armWallClock(Date when);
  void load();
  std::optional<Date> earliestFireDate() const;
  void markChanged();
  void save();
  void onAction(quint32 handle, const QString &action);
  void onClosed(quint32 handle, quint32 reason);
  void closeUnusedHandles(const std::set<quint32> &candidates);

  std::unique_ptr<Backend> backend_;
  QObject *context_;
  std::map<QString, Pending> pending_;
  quint64 nextOrder_ = 0;
  std::vector<DeliveredNotification> delivered_;
  std::map<QString, quint32> handles_;        // request identifier → its popup
  std::map<quint32, QString> handleRequest_;  // popup → the request it shows now
  std::map<QString, quint32> threadHandles_;  // thread → its popup
  std::set<QString> threadsInFlight_;         // threads whose popup is being made
  std::map<QString, Popup> threadWaiting_;     // the newest request each of those waits with
  std::set<quint32> answered_;                // popups the user clicked or pressed a button on
  std::map<QString, NotificationCategory> categories_;
  NotificationCenterDelegate *delegate_ = nullptr;
  std::function<bool()> appActive_;
  std::function<void(std::optional<Date>)> scheduleObserver_;
  int clockTimer_ = 0;
  int timerFd_ = -1;
  bool tickQueued_ = false;
  bool dueAtStartQueued_ = false;
  int popupsInFlight_ = 0;
  bool saveQueued_ = false;
  int timeNoticesToken_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// One popup outside any centre, for a process that is not the running app (a
// start that cannot become it): nothing is stored, scheduled or answered.
// Waits up to `timeoutMs` for the server; true when it took the popup.
bool postDesktopNotification(const QDBusConnection &bus, const QString &title, const QString &body,
                             int timeoutMs = 5000);

}  // namespace platform
