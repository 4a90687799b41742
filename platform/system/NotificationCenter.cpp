#include "NotificationCenter.h"

#include "platform/core/Calendar.h"
#include "platform/core/Log.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QObject>
#include <QTimer>
#include <QVariantMap>

#include <algorithm>
#include <cmath>

namespace platform {
namespace notification_center_detail {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

// The desktop's notification service on the session bus.
class DBusBackend : public NotificationCenter::Backend {
 public:
  NotificationAuthorization authorization() override {
    return hasService() ? NotificationAuthorization::authorized : NotificationAuthorization::denied;
  }
  bool requestAuthorization() override { return hasService(); }

  void show(const NotificationRequest &request, std::function<void(std::optional<quint32>)> shown) override {
    QDBusInterface iface(kService, kPath, kService, QDBusConnection::sessionBus());
    QVariantMap hints;
    if (request.content.defaultSound && capabilities_.contains(QStringLiteral("sound")))
      hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    if (!request.content.categoryIdentifier.isEmpty())
      hints.insert(QStringLiteral("category"), request.content.categoryIdentifier);
    const QString body = capabilities_.contains(QStringLiteral("body")) ? request.content.body : QString();
    QDBusPendingCall call =
        iface.asyncCall(QStringLiteral("Notify"), QStringLiteral("Vantry"), quint32(0), QStringLiteral("vantry"),
                        request.content.title, body, QStringList(), hints, qint32(-1));
    auto *watcher = new QDBusPendingCallWatcher(call);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [shown](QDBusPendingCallWatcher *w) {
      QDBusPendingReply<quint32> reply = *w;
      if (reply.isError()) {
        logWarning(QStringLiteral("notification not shown: %1").arg(reply.error().message()));
        shown(std::nullopt);
      } else {
        shown(reply.value());
      }
      w->deleteLater();
    });
  }

  void close(quint32 handle) override {
    QDBusInterface iface(kService, kPath, kService, QDBusConnection::sessionBus());
    iface.asyncCall(QStringLiteral("CloseNotification"), handle);
  }

 private:
  // Asked once per run: whether a notification service answers, and what it can show.
  bool hasService() {
    if (!checked_) {
      checked_ = true;
      QDBusInterface iface(kService, kPath, kService, QDBusConnection::sessionBus());
      if (iface.isValid()) {
        QDBusReply<QStringList> reply = iface.call(QStringLiteral("GetCapabilities"));
        if (reply.isValid()) {
          available_ = true;
          capabilities_ = reply.value();
        }
      }
      if (!available_) logInfo(QStringLiteral("no desktop notification service answers; notifications are dropped"));
    }
    return available_;
  }
  bool checked_ = false;
  bool available_ = false;
  QStringList capabilities_;
};

class MemoryBackend : public NotificationCenter::Backend {
 public:
  NotificationAuthorization authorization() override { return state.authorization; }
  bool requestAuthorization() override {
    ++state.authorizationRequests;
    state.authorization = state.grantsRequest ? NotificationAuthorization::authorized
                                              : NotificationAuthorization::denied;
    return state.grantsRequest;
  }
  void show(const NotificationRequest &request, std::function<void(std::optional<quint32>)> shown) override {
    state.shown.push_back(request);
    shown(quint32(state.shown.size()));
  }
  void close(quint32 handle) override { state.closed.push_back(handle); }
  NotificationCenter::MemoryState state;
};

std::unique_ptr<NotificationCenter> &currentSlot() {
  static std::unique_ptr<NotificationCenter> slot;
  return slot;
}
MemoryBackend *&memoryBackend() {
  static MemoryBackend *backend = nullptr;
  return backend;
}

}  // namespace notification_center_detail

NotificationTrigger NotificationTrigger::afterInterval(double seconds, bool repeats) {
  NotificationTrigger t;
  t.kind = Kind::timeInterval;
  t.interval = seconds;
  t.repeats = repeats;
  return t;
}

NotificationTrigger NotificationTrigger::atCalendar(std::optional<int> hour, std::optional<int> minute,
                                                    std::optional<int> weekday, bool repeats) {
  NotificationTrigger t;
  t.kind = Kind::calendar;
  t.hour = hour;
  t.minute = minute;
  t.weekday = weekday;
  t.repeats = repeats;
  return t;
}

std::optional<Date> NotificationTrigger::nextFireDate(Date after) const {
  if (kind == Kind::timeInterval) {
    if (interval <= 0) return std::nullopt;
    return after.addingTimeInterval(interval);
  }
  // Walk whole minutes forward for up to eight days: enough for any weekly pattern.
  const double start = std::floor(after.timeIntervalSinceReferenceDate() / 60.0) * 60.0 + 60.0;
  for (int i = 0; i < 8 * 24 * 60; ++i) {
    const Date d = Date::fromReferenceSeconds(start + i * 60.0);
    const DateComponents c = Calendar::components(d);
    if (hour && c.hour != *hour) continue;
    if (minute && c.minute != *minute) continue;
    if (weekday && c.weekday != *weekday) continue;
    return d;
  }
  return std::nullopt;
}

NotificationCenter &NotificationCenter::current() {
  auto &slot = notification_center_detail::currentSlot();
  if (!slot) slot = std::make_unique<NotificationCenter>(std::make_unique<notification_center_detail::DBusBackend>());
  return *slot;
}

void NotificationCenter::useMemoryBackendForTesting() {
  auto backend = std::make_unique<notification_center_detail::MemoryBackend>();
  notification_center_detail::memoryBackend() = backend.get();
  notification_center_detail::currentSlot() = std::make_unique<NotificationCenter>(std::move(backend));
}

NotificationCenter::MemoryState *NotificationCenter::memoryStateForTesting() {
  auto *backend = notification_center_detail::memoryBackend();
  return backend ? &backend->state : nullptr;
}

NotificationCenter::NotificationCenter(std::unique_ptr<Backend> backend)
    : backend_(std::move(backend)), context_(new QObject()) {}

NotificationCenter::~NotificationCenter() {
  if (notification_center_detail::memoryBackend() == backend_.get()) notification_center_detail::memoryBackend() = nullptr;
  delete context_;
}

void NotificationCenter::getNotificationSettings(const std::function<void(NotificationAuthorization)> &completion) {
  completion(backend_->authorization());
}

void NotificationCenter::requestAuthorization(const std::function<void(bool)> &completion) {
  completion(backend_->requestAuthorization());
}

void NotificationCenter::add(const NotificationRequest &request, const std::function<void(bool)> &completion) {
  // A request with an identifier already pending replaces it.
  removePendingNotificationRequests({request.identifier});
  if (request.trigger) schedule(request);
  else deliver(request);
  if (completion) completion(true);
}

void NotificationCenter::deliver(const NotificationRequest &request) {
  delivered_.push_back(DeliveredNotification{request, Date::now()});
  const QString id = request.identifier;
  std::weak_ptr<bool> alive = alive_;
  backend_->show(request, [this, id, alive](std::optional<quint32> handle) {
    // The center may be gone by the time an asynchronous reply arrives.
    if (!handle || alive.expired()) return;
    handles_[id] = *handle;
  });
}

void NotificationCenter::schedule(const NotificationRequest &request) {
  const auto fireAt = request.trigger->nextFireDate(Date::now());
  if (!fireAt) return;
  auto *timer = new QTimer(context_);
  timer->setSingleShot(true);
  const QString id = request.identifier;
  QObject::connect(timer, &QTimer::timeout, context_, [this, id] { fire(id); });
  timer->start(int(std::clamp(fireAt->timeIntervalSince(Date::now()) * 1000.0, 0.0, 2147483647.0)));
  pending_[id] = Pending{request, timer};
}

void NotificationCenter::fire(const QString &identifier) {
  auto it = pending_.find(identifier);
  if (it == pending_.end()) return;
  const NotificationRequest request = it->second.request;
  it->second.timer->deleteLater();
  pending_.erase(it);
  deliver(request);
  if (request.trigger && request.trigger->repeats) schedule(request);
}

void NotificationCenter::removeDeliveredNotifications(const QStringList &identifiers) {
  for (const QString &id : identifiers) {
    std::erase_if(delivered_, [&id](const DeliveredNotification &d) { return d.request.identifier == id; });
    if (auto it = handles_.find(id); it != handles_.end()) {
      backend_->close(it->second);
      handles_.erase(it);
    }
  }
}

void NotificationCenter::removePendingNotificationRequests(const QStringList &identifiers) {
  for (const QString &id : identifiers) {
    auto it = pending_.find(id);
    if (it == pending_.end()) continue;
    it->second.timer->stop();
    it->second.timer->deleteLater();
    pending_.erase(it);
  }
}

std::vector<NotificationRequest> NotificationCenter::pendingNotificationRequests() const {
  std::vector<NotificationRequest> out;
  for (const auto &[id, p] : pending_) out.push_back(p.request);
  return out;
}

std::vector<DeliveredNotification> NotificationCenter::deliveredNotifications() const { return delivered_; }

}  // namespace platform
