// Local notifications: post now, or schedule with a time-interval or calendar
// trigger; list and remove pending requests and delivered notifications.
// Shown through the desktop's notification service
// (org.freedesktop.Notifications on the session bus); tests use an in-memory
// backend. The desktop asks no per-app permission, so notifications count as
// authorised while a notification service answers and as denied when none does.
// Pending requests are kept by the center itself while the app runs.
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
#include <vector>

class QObject;
class QTimer;

namespace platform {

struct NotificationContent {
  QString title;
  QString body;
  bool defaultSound = true;
  QString categoryIdentifier;
  QJsonObject userInfo;
};

struct NotificationTrigger {
  enum class Kind { timeInterval, calendar };
  Kind kind = Kind::timeInterval;
  double interval = 0;  // seconds, for timeInterval
  // Calendar components that must match (local time); absent ones match any value.
  std::optional<int> hour, minute, weekday;  // weekday 1 = Sunday … 7 = Saturday
  bool repeats = false;

  static NotificationTrigger afterInterval(double seconds, bool repeats = false);
  static NotificationTrigger atCalendar(std::optional<int> hour, std::optional<int> minute,
                                        std::optional<int> weekday = std::nullopt, bool repeats = false);
  // The first moment after `after` at which the trigger fires.
  std::optional<Date> nextFireDate(Date after) const;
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

enum class NotificationAuthorization { notDetermined, denied, authorized, provisional, ephemeral };

class NotificationCenter {
 public:
  // Where notifications are shown.
  class Backend {
   public:
    virtual ~Backend() = default;
    virtual NotificationAuthorization authorization() = 0;
    virtual bool requestAuthorization() = 0;
    // Shows the notification; `shown` gets a handle for closing it, or none on failure.
    virtual void show(const NotificationRequest &request, std::function<void(std::optional<quint32>)> shown) = 0;
    virtual void close(quint32 handle) = 0;
  };

  static NotificationCenter &current();
  // Tests: a fresh center whose backend keeps everything in memory.
  static void useMemoryBackendForTesting();
  // The memory backend's state (tests).
  struct MemoryState {
    NotificationAuthorization authorization = NotificationAuthorization::authorized;
    bool grantsRequest = true;
    int authorizationRequests = 0;
    std::vector<NotificationRequest> shown;
    std::vector<quint32> closed;
  };
  static MemoryState *memoryStateForTesting();

  explicit NotificationCenter(std::unique_ptr<Backend> backend);
  ~NotificationCenter();

  void getNotificationSettings(const std::function<void(NotificationAuthorization)> &completion);
  void requestAuthorization(const std::function<void(bool granted)> &completion);
  void add(const NotificationRequest &request, const std::function<void(bool added)> &completion = {});
  void removeDeliveredNotifications(const QStringList &identifiers);
  void removePendingNotificationRequests(const QStringList &identifiers);
  std::vector<NotificationRequest> pendingNotificationRequests() const;
  std::vector<DeliveredNotification> deliveredNotifications() const;

 private:
  struct Pending {
    NotificationRequest request;
    QTimer *timer = nullptr;
  };
  void deliver(const NotificationRequest &request);
  void schedule(const NotificationRequest &request);
  void fire(const QString &identifier);

  std::unique_ptr<Backend> backend_;
  QObject *context_;
  std::map<QString, Pending> pending_;
  std::vector<DeliveredNotification> delivered_;
  std::map<QString, quint32> handles_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace platform
