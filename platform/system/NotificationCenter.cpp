/*
 * Schedules, shows and tracks the app's notifications. A request with a trigger waits in pending_,
 * which is stored as JSON and read again at start; plan arms one timer for the earliest moment,
 * and tick takes what is due and delivers it. Delivery asks the delegate when the app is active,
 * then goes through present and showPopup to a backend, either the desktop's D-Bus service or a
 * recording one for tests. The handle a backend returns links later clicks and closings to the
 * request. Changes to pending_ need markChanged and plan, or file and timer fall behind.
 */
#include "NotificationCenter.h"

#include "NotificationServerSignals.h"
#include "SoundPlayer.h"

#include "platform/core/Calendar.h"
#include "platform/core/ClockTimers.h"
#include "platform/core/DocumentStore.h"
#include "platform/core/JsonReader.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/SystemTimeNotices.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <QVariantMap>

#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <tuple>

namespace platform {
namespace notification_center_detail {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

// The desktop's notification service on a session bus.
class DBusBackend : public NotificationCenter::Backend {
 public:
  // The lambdas look up actionInvoked and closed when a signal arrives, because the center fills
  // them in after this constructor has run.
  explicit DBusBackend(QDBusConnection bus) : bus_(std::move(bus)) {
    signals_.onAction = [this](quint32 id, const QString &action) {
      if (actionInvoked) actionInvoked(id, action);
    };
    signals_.onClosed = [this](quint32 id, quint32 reason) {
      if (closed) closed(id, reason);
    };
    bus_.connect(kService, kPath, kService, QStringLiteral("ActionInvoked"), &signals_,
                 SLOT(actionInvoked(uint, QString)));
    bus_.connect(kService, kPath, kService, QStringLiteral("NotificationClosed"), &signals_,
                 SLOT(notificationClosed(uint, uint)));
    // Popups wait for the answer; nothing blocks the window meanwhile.
    auto *watcher = new QDBusPendingCallWatcher(bus_.asyncCall(method(QStringLiteral("GetCapabilities")), 5000));
    // With signals_ as the context, the lambda is dropped together with the backend, so `this` is
    // valid whenever it runs.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &signals_, [this](QDBusPendingCallWatcher *w) {
      w->deleteLater();
      // hasService may have asked in a blocking call meanwhile; its answer stands and the waiting
      // popups have already gone out.
      if (checked_) return;
      const QDBusPendingReply<QStringList> reply = *w;
      learn(reply.isError() ? std::nullopt : std::optional(reply.value()));
    });
  }

  // The desktop has no permission to grant here: a service that answers counts as authorized, none
  // as denied.
  NotificationAuthorization authorization() override {
    return hasService() ? NotificationAuthorization::authorized : NotificationAuthorization::denied;
  }
  bool requestAuthorization() override { return hasService(); }

  // Takes one of three ways: queued until the capabilities are known, answered at once with no
  // handle when there is no service, or sent without blocking and answered when the reply comes.
  // Callers must therefore cope with `shown` running before show returns as well as long after.
  void show(const NotificationCenter::Popup &popup, std::function<void(std::optional<quint32>)> shown) override {
    if (!checked_) {
      waiting_.emplace_back(popup, std::move(shown));
      return;
    }
    if (!available_) {
      shown(std::nullopt);
      return;
    }
    const NotificationContent &content = popup.request.content;
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("vantry"));
    // Either the server plays the sound, told by a hint, or the app beeps itself below; doing both
    // would sound twice.
    const bool serverSounds = capabilities_.contains(QStringLiteral("sound"));
    if (popup.sound && serverSounds) hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    if (!content.categoryIdentifier.isEmpty()) hints.insert(QStringLiteral("category"), content.categoryIdentifier);
    if (popup.transient) hints.insert(QStringLiteral("transient"), true);
    QStringList actions;
    if (capabilities_.contains(QStringLiteral("actions"))) {
      // The list alternates identifier and label. "default" stands for a click on the popup itself
      // and has no label; one action "open" titled "Open" gives default, empty, open, Open.
      actions << QStringLiteral("default") << QString();
      for (const NotificationAction &a : popup.actions) actions << a.identifier << a.title;
    }
    const QString body = capabilities_.contains(QStringLiteral("body")) ? content.body : QString();
    QDBusMessage notify = method(QStringLiteral("Notify"));
    // A `replaces` of 0 asks for a new popup, another value updates that one in place. The final
    // -1 leaves the display time to the server.
    notify << QStringLiteral("Vantry") << popup.replaces << QStringLiteral("vantry") << content.title << body << actions
           << hints << qint32(-1);
    QDBusPendingCall call = bus_.asyncCall(notify);
    if (popup.sound && !serverSounds) SoundPlayer::beep();
    auto *watcher = new QDBusPendingCallWatcher(call);
    // The context is the watcher, not the backend, so this can run after both backend and center
    // are gone. It touches neither directly; the callback from showPopup checks for itself whether
    // its center is still alive.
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
    QDBusMessage message = method(QStringLiteral("CloseNotification"));
    message << handle;
    bus_.asyncCall(message);
  }

  void playSound() override { SoundPlayer::beep(); }

  // Docks that follow Unity's launcher API show the count; others ignore the signal.
  void setBadge(int count) override {
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/com/vantry/LauncherEntry"),
                                                     QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                                     QStringLiteral("Update"));
    // A count of 0 is sent as well, with count-visible false, which is how a badge is taken away.
    signal << QStringLiteral("application://vantry.desktop")
           << QVariantMap{{QStringLiteral("count"), qint64(count)}, {QStringLiteral("count-visible"), count > 0}};
    bus_.send(signal);
  }

 private:
  // Plain messages: an interface object would introspect the server on every call.
  static QDBusMessage method(const QString &name) {
    return QDBusMessage::createMethodCall(kService, kPath, kService, name);
  }
  // Asked once per run: whether a notification service answers, and what it can show.
  bool hasService() {
    // Blocks for up to five seconds when asked before the constructor's query has been answered.
    // After that the stored result is used.
    if (!checked_) {
      const QDBusReply<QStringList> reply = bus_.call(method(QStringLiteral("GetCapabilities")), QDBus::Block, 5000);
      learn(reply.isValid() ? std::optional(reply.value()) : std::nullopt);
    }
    return available_;
  }
  void learn(const std::optional<QStringList> &capabilities) {
    // Set before the queue is flushed, or show would put each waiting popup back into it.
    checked_ = true;
    available_ = capabilities.has_value();
    capabilities_ = capabilities.value_or(QStringList());
    if (!available_) logInfo(QStringLiteral("no desktop notification service answers; notifications are dropped"));
    // The queue is moved out first: the callbacks called from show may ask for more popups, and
    // the vector being walked must not change under the loop.
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (auto &[popup, shown] : waiting) show(popup, std::move(shown));
  }
  std::vector<std::pair<NotificationCenter::Popup, std::function<void(std::optional<quint32>)>>> waiting_;
  QDBusConnection bus_;
  NotificationServerSignals signals_;
  bool checked_ = false;
  bool available_ = false;
  QStringList capabilities_;
};

// Stands in for a desktop in tests: it records each call in `state` and answers immediately, so
// `shown` runs inside show.
class MemoryBackend : public NotificationCenter::Backend {
 public:
  NotificationAuthorization authorization() override { return state.authorization; }
  bool requestAuthorization() override {
    ++state.authorizationRequests;
    state.authorization = state.grantsRequest ? NotificationAuthorization::authorized
                                              : NotificationAuthorization::denied;
    return state.grantsRequest;
  }
  void show(const NotificationCenter::Popup &popup, std::function<void(std::optional<quint32>)> shown) override {
    state.shown.push_back(popup.request);
    state.popups.push_back(popup);
    // A replacement keeps its handle and a new popup gets the next number, starting at 1. Zero
    // cannot be a handle because in `replaces` it means a new popup.
    state.handles.push_back(popup.replaces ? popup.replaces : ++lastHandle_);
    shown(state.handles.back());
  }
  void close(quint32 handle) override { state.closed.push_back(handle); }
  void playSound() override { ++state.soundsWithoutPopup; }
  void setBadge(int count) override { state.badge = count; }
  NotificationCenter::MemoryState state;

 private:
  quint32 lastHandle_ = 0;
};

// Never destroyed at exit: the center outlives the time notices it observes.
std::unique_ptr<NotificationCenter> &currentSlot() {
  static auto *slot = new std::unique_ptr<NotificationCenter>();
  return *slot;
}
// Borrowed, not owned: the center owns the backend, and its destructor clears this pointer when it
// refers to its own.
MemoryBackend *&memoryBackend() {
  static MemoryBackend *backend = nullptr;
  return backend;
}

void installMemoryCenter() {
  auto backend = std::make_unique<MemoryBackend>();
  MemoryBackend *raw = backend.get();
  // The old center goes first: it must not forget the new one's backend.
  currentSlot().reset();
  memoryBackend() = raw;
  currentSlot() = std::make_unique<NotificationCenter>(std::move(backend));
}

// A wall-clock moment as comparable fields.
using WallTime = std::tuple<int, int, int, int, int, int>;
// Tuples compare from the year down to the second, which gives chronological order for wall times
// within one zone offset.
WallTime wallTime(Date d) {
  const DateComponents c = Calendar::components(d);
  return {c.year, c.month, c.day, c.hour, c.minute, c.second};
}

// The local moment of a wall time; inside a daylight-saving gap, the first moment after the gap.
std::optional<Date> momentOf(QDate day, int hour, int minute, int second) {
  const auto exact = Calendar::date(day.year(), day.month(), day.day(), hour, minute, second);
  if (!exact) return std::nullopt;
  // If the fields read back differ, the wanted time does not exist that day. Take 02:30 where
  // clocks jump from 02:00 to 03:00: the search below then looks for the first moment that shows
  // 02:30 or later.
  const WallTime wanted{day.year(), day.month(), day.day(), hour, minute, second};
  if (wallTime(*exact) == wanted) return exact;
  // The first whole second whose wall time reaches the wanted one.
  qint64 low = qint64(std::floor(exact->timeIntervalSinceReferenceDate())) - 86400;  // before it
  // The loop keeps low before the wanted wall time and high at or after it, and halves two days
  // down to one second in about 18 steps. In the example 01:59:59 stays on the low side and
  // 03:00:00 on the high side, so 03:00:00 is returned.
  qint64 high = low + 2 * 86400;                                                      // at or after it
  while (high - low > 1) {
    const qint64 mid = low + (high - low) / 2;
    if (wallTime(Date::fromReferenceSeconds(double(mid))) >= wanted) high = mid;
    else low = mid;
  }
  return Date::fromReferenceSeconds(double(high));
}

QJsonObject encodeRequest(const NotificationRequest &r, Date fireDate) {
  QJsonObject content{{QStringLiteral("title"), r.content.title},
                      {QStringLiteral("body"), r.content.body},
                      {QStringLiteral("sound"), r.content.defaultSound},
                      {QStringLiteral("category"), r.content.categoryIdentifier},
                      {QStringLiteral("thread"), r.content.threadIdentifier},
                      {QStringLiteral("userInfo"), r.content.userInfo}};
  // The trigger must be set. Requests come here from pending_, and both add and load put in only
  // those that have one.
  const NotificationTrigger &t = *r.trigger;
  QJsonObject trigger{{QStringLiteral("kind"), t.kind == NotificationTrigger::Kind::calendar ? QStringLiteral("calendar")
                                                                                            : QStringLiteral("interval")},
                      {QStringLiteral("repeats"), t.repeats}};
  if (t.kind == NotificationTrigger::Kind::timeInterval) trigger.insert(QStringLiteral("interval"), t.interval);
  // Unset fields are left out of the JSON rather than written as 0, since an unset field is free
  // while 0 is a fixed value.
  const std::array<std::pair<const char *, std::optional<int>>, 7> fields{
      {{"year", t.year}, {"month", t.month}, {"day", t.day}, {"hour", t.hour}, {"minute", t.minute},
       {"second", t.second}, {"weekday", t.weekday}}};
  for (const auto &[name, value] : fields)
    if (value) trigger.insert(QLatin1String(name), *value);
  return {{QStringLiteral("identifier"), r.identifier},
          {QStringLiteral("content"), content},
          {QStringLiteral("trigger"), trigger},
          {QStringLiteral("fireDate"), fireDate.timeIntervalSinceReferenceDate()}};
}

// Identifier, fire date, title, body and trigger kind are required; the other fields fall back to
// defaults, with sound on. The stored fire date is returned beside the request, so an interval
// resumes at its old moment instead of starting over.
std::optional<std::pair<NotificationRequest, Date>> decodeRequest(const QJsonValue &value) {
  json::Reader reader = json::Reader::of(value);
  NotificationRequest r;
  NotificationTrigger t;
  r.identifier = reader.string(QLatin1String("identifier"));
  const double fireDate = reader.number(QLatin1String("fireDate"));
  json::Reader content(reader.object(QLatin1String("content")));
  json::Reader trigger(reader.object(QLatin1String("trigger")));
  if (!reader.ok()) return std::nullopt;
  r.content.title = content.string(QLatin1String("title"));
  r.content.body = content.string(QLatin1String("body"));
  r.content.defaultSound = content.optBoolean(QLatin1String("sound")).value_or(true);
  r.content.categoryIdentifier = content.optString(QLatin1String("category")).value_or(QString());
  r.content.threadIdentifier = content.optString(QLatin1String("thread")).value_or(QString());
  if (content.has(QLatin1String("userInfo"))) r.content.userInfo = content.object(QLatin1String("userInfo"));
  const QString kind = trigger.string(QLatin1String("kind"));
  t.repeats = trigger.optBoolean(QLatin1String("repeats")).value_or(false);
  t.interval = trigger.optNumber(QLatin1String("interval")).value_or(0);
  for (auto [name, field] : {std::pair{"year", &t.year}, {"month", &t.month}, {"day", &t.day}, {"hour", &t.hour},
                             {"minute", &t.minute}, {"second", &t.second}, {"weekday", &t.weekday}})
    if (auto v = trigger.optInteger(QLatin1String(name))) *field = int(*v);
  if (!content.ok() || !trigger.ok() || r.identifier.isEmpty()) return std::nullopt;
  // The minimum matters beyond the format: takeDue divides by the interval of a repeating trigger,
  // so a stored 0 must not get through. An unknown kind drops the request.
  if (kind == QLatin1String("calendar")) t.kind = NotificationTrigger::Kind::calendar;
  else if (kind == QLatin1String("interval") && t.interval >= NotificationTrigger::kMinimumInterval)
    t.kind = NotificationTrigger::Kind::timeInterval;
  else return std::nullopt;
  r.trigger = t;
  return std::pair{r, Date::fromReferenceSeconds(fireDate)};
}

}  // namespace notification_center_detail

using namespace notification_center_detail;

// Takes the interval as given; a value that is too short is turned down later, by add.
NotificationTrigger NotificationTrigger::afterInterval(double seconds, bool repeats) {
  NotificationTrigger t;
  t.kind = Kind::timeInterval;
  t.interval = seconds;
  t.repeats = repeats;
  return t;
}

NotificationTrigger NotificationTrigger::atCalendar(std::optional<int> hour, std::optional<int> minute,
                                                    std::optional<int> weekday, bool repeats) {
  NotificationDateComponents c;
  c.hour = hour;
  c.minute = minute;
  c.weekday = weekday;
  return matching(c, repeats);
}

NotificationTrigger NotificationTrigger::matching(const NotificationDateComponents &c, bool repeats) {
  NotificationTrigger t;
  t.kind = Kind::calendar;
  t.year = c.year;
  t.month = c.month;
  t.day = c.day;
  t.hour = c.hour;
  t.minute = c.minute;
  t.second = c.second;
  t.weekday = c.weekday;
  t.repeats = repeats;
  return t;
}

NotificationDateComponents NotificationTrigger::components() const {
  return {year, month, day, hour, minute, second, weekday};
}

// Returns the first matching moment strictly after `after`, or nothing if there is none. An
// interval is just added. A calendar trigger is searched day by day, and on each matching day the
// allowed hours, minutes and seconds are tried in ascending order, so the first hit is the
// earliest by wall time.
std::optional<Date> NotificationTrigger::nextFireDate(Date after) const {
  if (kind == Kind::timeInterval) {
    if (interval < kMinimumInterval) return std::nullopt;
    return after.addingTimeInterval(interval);
  }
  // Time fields below the largest one given are 0; above it they are free.
  const bool anyTime = hour || minute || second;
  // -1 marks a free field. Hour 9 alone gives 09:00:00; minute 30 alone leaves the hour free and
  // sets the second to 0, so it matches at half past each hour; second 15 alone matches in each
  // minute. A weekday without time fields means midnight.
  const int minuteFixed = minute ? *minute : (hour || !anyTime ? 0 : -1);
  const int secondFixed = second ? *second : (hour || minute || !anyTime ? 0 : -1);
  const int hourFixed = hour ? *hour : (!anyTime ? 0 : -1);
  // Turns a field into loop bounds: 9 becomes 9 to 9, and -1 for the hour becomes 0 to 23.
  const auto range = [](int fixed, int last) {
    return fixed >= 0 ? std::pair{fixed, fixed} : std::pair{0, last};
  };
  const auto [h0, h1] = range(hourFixed, 23);
  const auto [m0, m1] = range(minuteFixed, 59);
  const auto [s0, s1] = range(secondFixed, 59);

  const DateComponents from = Calendar::components(after);
  const QDate first(from.year, from.month, from.day);
  // Up to 28 years covers a 29 February on a given weekday.
  for (QDate day = first; day.isValid() && first.daysTo(day) <= 366 * 28 + 7; day = day.addDays(1)) {
    // Days only move forward, so past the wanted year the search can end instead of running
    // through the whole span.
    if (year && day.year() > *year) return std::nullopt;
    if (year && day.year() != *year) continue;
    if (month && day.month() != *month) continue;
    if (this->day && day.day() != *this->day) continue;
    // Qt counts Monday as 1 and Sunday as 7; the trigger counts Sunday as 1. So Sunday gives 7 % 7
    // + 1 = 1 and Saturday 6 % 7 + 1 = 7.
    if (weekday && day.dayOfWeek() % 7 + 1 != *weekday) continue;
    const bool today = day == first;
    for (int h = h0; h <= h1; ++h) {
      if (today && h < from.hour - 1) continue;  // an hour of slack for a repeated hour
      for (int m = m0; m <= m1; ++m) {
        for (int s = s0; s <= s1; ++s) {
          // Saves converting times already past. At 14:20:10 this skips 14:20:09, while the times
          // of hour 13 still go on to momentOf, because that hour may come a second time when
          // clocks are set back; the comparison with `after` then decides.
          if (today && std::tuple{h, m, s} < std::tuple{from.hour, from.minute, from.second} && h >= from.hour)
            continue;
          const auto moment = momentOf(day, h, m, s);
          // Strictly later: a repeating request that fires exactly on its moment must move to the
          // next one and not find the same one again.
          if (moment && *moment > after) return moment;
        }
      }
    }
  }
  return std::nullopt;
}

// Created on first use, which also loads the stored requests and arms the timer.
NotificationCenter &NotificationCenter::current() {
  auto &slot = currentSlot();
  if (!slot) slot = std::make_unique<NotificationCenter>(std::make_unique<DBusBackend>(QDBusConnection::sessionBus()));
  return *slot;
}

void NotificationCenter::useMemoryBackendForTesting() {
  // The old center goes before the file does: its destructor writes a save still queued, which
  // would bring the file back.
  currentSlot().reset();
  QFile::remove(storePath());
  installMemoryCenter();
}

// Keeps the stored file, so the new center loads what the previous one had pending, as after a
// restart of the app.
void NotificationCenter::restartWithMemoryBackendForTesting() { installMemoryCenter(); }

void NotificationCenter::useDBusBackendForTesting(const QDBusConnection &bus) {
  currentSlot().reset();
  QFile::remove(storePath());
  currentSlot() = std::make_unique<NotificationCenter>(std::make_unique<DBusBackend>(bus));
}

// Like the restart with the memory backend, this leaves the file in place; the old center is
// destroyed first so that its queued save is written before the new one loads.
void NotificationCenter::restartWithDBusBackendForTesting(const QDBusConnection &bus) {
  currentSlot().reset();
  currentSlot() = std::make_unique<NotificationCenter>(std::make_unique<DBusBackend>(bus));
}

// Null unless a center with the memory backend exists. The pointer is valid as long as that
// center.
NotificationCenter::MemoryState *NotificationCenter::memoryStateForTesting() {
  auto *backend = memoryBackend();
  return backend ? &backend->state : nullptr;
}

void NotificationCenter::invokeActionForTesting(quint32 handle, const QString &action) {
  if (auto *backend = memoryBackend(); backend && backend->actionInvoked) backend->actionInvoked(handle, action);
}

void NotificationCenter::closeForTesting(quint32 handle, quint32 reason) {
  if (auto *backend = memoryBackend(); backend && backend->closed) backend->closed(handle, reason);
}

QString NotificationCenter::storePath() {
  return Paths::stateHome() + QStringLiteral("/vantry/notifications.json");
}

NotificationCenter::NotificationCenter(std::unique_ptr<Backend> backend)
    : backend_(std::move(backend)), context_(new QObject()) {
  // Set before anything is loaded or delivered, so that a popup's first signal already finds its
  // way here.
  backend_->actionInvoked = [this](quint32 handle, const QString &action) { onAction(handle, action); };
  backend_->closed = [this](quint32 handle, quint32 reason) { onClosed(handle, reason); };
  // A change of day by itself moves neither clock nor zone, so the plan holds.
  timeNoticesToken_ = SystemTimeNotices::shared().observe([this](SystemTimeNotices::Kind kind) {
    if (kind != SystemTimeNotices::Kind::DayChanged) clockChanged();
  });
  load();
  // What came due while no center ran is taken out of the plan now, before the
  // app's start can plan its requests again (a reminder re-planned at start
  // would otherwise move on without ringing), and delivered from the event
  // loop, once whoever starts the app has installed its delegate.
  std::vector<Pending> due = takeDue(Date::now());
  if (!due.empty()) {
    markChanged();
    dueAtStartQueued_ = true;
    QTimer::singleShot(0, context_, [this, due = std::move(due)] {
      dueAtStartQueued_ = false;
      for (const Pending &p : due) deliver(p.request);
    });
  }
  // Planned after takeDue has moved repeating requests on, so the timer is armed for moments still
  // ahead.
  plan();
}

NotificationCenter::~NotificationCenter() {
  // A queued save hangs on context_ and would be lost with it, so it is done now. It also calls
  // the schedule observer, which must still be usable at this point.
  if (saveQueued_) save();
  SystemTimeNotices::shared().removeObserver(timeNoticesToken_);
  if (clockTimer_) Clock::cancel(clockTimer_);
  // Cleared just for its own backend, while backend_ still exists to compare with.
  if (memoryBackend() == backend_.get()) memoryBackend() = nullptr;
  delete context_;  // the timerfd's notifier first
  if (timerFd_ >= 0) ::close(timerFd_);
}

void NotificationCenter::getNotificationSettings(const std::function<void(NotificationAuthorization)> &completion) {
  completion(backend_->authorization());
}

void NotificationCenter::requestAuthorization(const std::function<void(bool)> &completion) {
  completion(backend_->requestAuthorization());
}

// The observer hears the current earliest date at once and later ones from save, so several
// changes in one turn of the event loop reach it as one call.
void NotificationCenter::setPendingScheduleObserver(std::function<void(std::optional<Date>)> observer) {
  scheduleObserver_ = std::move(observer);
  if (scheduleObserver_) scheduleObserver_(earliestFireDate());
}

std::optional<Date> NotificationCenter::earliestFireDate() const {
  std::optional<Date> earliest;
  for (const auto &[id, p] : pending_)
    if (!earliest || p.fireDate < *earliest) earliest = p.fireDate;
  return earliest;
}

void NotificationCenter::setDelegate(NotificationCenterDelegate *delegate) { delegate_ = delegate; }
void NotificationCenter::setAppActiveProvider(std::function<bool()> provider) { appActive_ = std::move(provider); }
void NotificationCenter::setBadgeCount(int count) { backend_->setBadge(std::max(0, count)); }

void NotificationCenter::setNotificationCategories(std::vector<NotificationCategory> categories) {
  // The new set replaces the old one as a whole; of two categories with the same identifier the
  // later wins. Popups already shown keep their buttons.
  categories_.clear();
  for (NotificationCategory &c : categories) categories_[c.identifier] = std::move(c);
}

void NotificationCenter::add(const NotificationRequest &request, const std::function<void(bool)> &completion) {
  // Checked before the erase below, so a refused request leaves a pending one with the same
  // identifier in place.
  if (request.trigger && request.trigger->kind == NotificationTrigger::Kind::timeInterval &&
      request.trigger->interval < NotificationTrigger::kMinimumInterval) {
    logWarning(QStringLiteral("notification %1 refused: an interval under 0.1 s").arg(request.identifier));
    if (completion) completion(false);
    return;
  }
  // A request with an identifier already pending replaces it.
  const bool replaced = pending_.erase(request.identifier) > 0;
  // Without a trigger the request is delivered now and not stored. The plan is made anew first,
  // because the timer may have been armed for the request just replaced.
  if (!request.trigger) {
    if (replaced) markChanged();
    plan();
    deliver(request);
    if (completion) completion(true);
    return;
  }
  // A calendar trigger with no moment left, such as one in a past year, yields nothing: the
  // request is not kept, yet the completion gets true and an older request with that identifier is
  // gone.
  const auto fireAt = request.trigger->nextFireDate(Date::now());
  if (fireAt) pending_[request.identifier] = Pending{request, *fireAt, nextOrder_++};
  markChanged();
  plan();
  if (completion) completion(true);
}

void NotificationCenter::deliver(const NotificationRequest &request) {
  const DeliveredNotification notification{request, Date::now()};
  // Without a provider Qt's application state decides. The cast guards against a process whose
  // application object is not a graphical one; that counts as inactive.
  const bool active = appActive_ ? appActive_()
                                 : (qobject_cast<QGuiApplication *>(QCoreApplication::instance()) &&
                                    QGuiApplication::applicationState() == Qt::ApplicationActive);
  if (!delegate_ || !active) {
    // In the background (or with nobody to ask) the desktop shows it as it comes.
    present(notification, NotificationPresentation::bannerListSound());
    return;
  }
  // The delegate may answer later, after the center is gone, or more than once. The weak pointer
  // covers the first case, and the shared flag makes only the first answer count.
  std::weak_ptr<bool> alive = alive_;
  auto answered = std::make_shared<bool>(false);
  delegate_->willPresent(notification, [this, alive, answered, notification](NotificationPresentation how) {
    if (alive.expired() || *answered) return;
    *answered = true;
    present(notification, how);
  });
}

void NotificationCenter::present(const DeliveredNotification &notification, NotificationPresentation how) {
  const NotificationRequest &request = notification.request;
  // Entered before the popup is requested, so a click on it finds the notification in the list.
  if (how.list) delivered_.push_back(notification);
  const bool sound = how.sound && request.content.defaultSound;
  if (!how.banner) {
    if (sound) backend_->playSound();
    return;
  }
  // A banner that gets no place in the list is marked transient, which asks the server not to keep
  // it either.
  Popup popup{request, 0, {}, sound, !how.list};
  if (auto it = categories_.find(request.content.categoryIdentifier); it != categories_.end())
    popup.actions = it->second.actions;
  showPopup(std::move(popup));
}

void NotificationCenter::showPopup(Popup popup) {
  const QString thread = popup.request.content.threadIdentifier;
  // Requests of one thread share a popup. Suppose A, B and C come in quick succession: A is sent,
  // B waits, and C takes B's place. When A's reply brings handle 7, C is sent with `replaces` 7,
  // so the thread shows one popup with the newest content. Sent at once, each would have opened
  // its own, as no handle was known yet.
  if (!thread.isEmpty()) {
    // While the thread's popup is still being made, only its newest request waits for it.
    if (threadsInFlight_.count(thread)) {
      threadWaiting_.insert_or_assign(thread, std::move(popup));
      return;
    }
    if (auto it = threadHandles_.find(thread); it != threadHandles_.end()) popup.replaces = it->second;
    // Marked before show is called, because a backend may answer inside that call and the callback
    // removes the mark.
    threadsInFlight_.insert(thread);
  }
  const QString id = popup.request.identifier;
  std::weak_ptr<bool> alive = alive_;
  ++popupsInFlight_;
  backend_->show(popup, [this, id, thread, alive](std::optional<quint32> handle) {
    // The center may be gone by the time an asynchronous reply arrives.
    if (alive.expired()) return;
    --popupsInFlight_;
    if (handle) {
      // Two maps, one for each direction: from request to popup for removal, from popup to request
      // for signals. After a replacement several identifiers can point to the same handle, while
      // the handle points to the newest one.
      handles_[id] = *handle;
      handleRequest_[*handle] = id;
      // A replaced popup keeps its handle, so an answer given to the old content must not count
      // for the new.
      answered_.erase(*handle);
      if (!thread.isEmpty()) threadHandles_[thread] = *handle;
    }
    if (thread.isEmpty()) return;
    // Removed before the waiting popup is shown, or showPopup would put it back to wait. This also
    // happens after a failed popup, so that one failure does not hold up the thread.
    threadsInFlight_.erase(thread);
    if (auto waiting = threadWaiting_.find(thread); waiting != threadWaiting_.end()) {
      Popup next = std::move(waiting->second);
      threadWaiting_.erase(waiting);
      showPopup(std::move(next));
    }
  });
}

void NotificationCenter::onAction(quint32 handle, const QString &action) {
  auto it = handleRequest_.find(handle);
  if (it == handleRequest_.end()) return;  // another program's popup
  // Noted even without a delegate: the closing that may follow a click must not be taken for a
  // dismissal.
  answered_.insert(handle);
  if (!delegate_) return;
  NotificationResponse response;
  response.actionIdentifier = action;
  const QString id = it->second;
  // Searched from the newest back, since the same identifier can have been delivered more than
  // once.
  auto found = std::find_if(delivered_.rbegin(), delivered_.rend(),
                            [&id](const DeliveredNotification &d) { return d.request.identifier == id; });
  if (found != delivered_.rend()) {
    response.notification = *found;
  } else {
    // Shown without a place in the list: only its identifier is known.
    response.notification.request.identifier = id;
    response.notification.date = Date::now();
  }
  delegate_->didReceive(response, [] {});
}

void NotificationCenter::onClosed(quint32 handle, quint32 reason) {
  auto it = handleRequest_.find(handle);
  if (it == handleRequest_.end()) return;
  const QString id = it->second;
  // Only a popup closed by the user without choosing an action is reported as dismissed. This
  // comes before the maps are cleared, as onAction needs the handle to find the request.
  const bool dismissed = reason == 2 && !answered_.count(handle);
  if (dismissed) onAction(handle, NotificationResponse::dismissActionIdentifier());
  // The list is trimmed first because the test looks up handles_, whose entries are removed just
  // after. For a shared popup this takes out each notification that points to the handle.
  std::erase_if(delivered_, [this, handle](const DeliveredNotification &d) {
    auto h = handles_.find(d.request.identifier);
    return h != handles_.end() && h->second == handle;
  });
  std::erase_if(handles_, [handle](const auto &entry) { return entry.second == handle; });
  std::erase_if(threadHandles_, [handle](const auto &entry) { return entry.second == handle; });
  handleRequest_.erase(handle);
  answered_.erase(handle);
}

// Closes a popup once no delivered notification points to it. If a and b of one thread both map to
// 7, removing a leaves the popup open and removing b closes it. The handle is forgotten here, so
// the server's closing signal for it is then ignored by onClosed.
void NotificationCenter::closeUnusedHandles(const std::set<quint32> &candidates) {
  for (quint32 handle : candidates) {
    const bool used = std::any_of(delivered_.begin(), delivered_.end(), [this, handle](const DeliveredNotification &d) {
      auto h = handles_.find(d.request.identifier);
      return h != handles_.end() && h->second == handle;
    });
    if (used) continue;
    backend_->close(handle);
    std::erase_if(threadHandles_, [handle](const auto &entry) { return entry.second == handle; });
    handleRequest_.erase(handle);
  }
}

void NotificationCenter::removeDeliveredNotifications(const QStringList &identifiers) {
  // Handles are collected first and judged after the loop, when all the given identifiers have
  // left the list and the map.
  std::set<quint32> closing;
  for (const QString &id : identifiers) {
    std::erase_if(delivered_, [&id](const DeliveredNotification &d) { return d.request.identifier == id; });
    if (auto it = handles_.find(id); it != handles_.end()) {
      closing.insert(it->second);
      handles_.erase(it);
    }
  }
  closeUnusedHandles(closing);
}

void NotificationCenter::removePendingNotificationRequests(const QStringList &identifiers) {
  bool changed = false;
  // The erase stands on the left of the `||`, so it runs for each identifier even after an earlier
  // one has matched.
  for (const QString &id : identifiers) changed = pending_.erase(id) > 0 || changed;
  if (!changed) return;
  markChanged();
  plan();
}

std::vector<NotificationRequest> NotificationCenter::pendingNotificationRequests() const {
  std::vector<NotificationRequest> out;
  for (const auto &[id, p] : pending_) out.push_back(p.request);
  return out;
}

std::vector<DeliveredNotification> NotificationCenter::deliveredNotifications() const { return delivered_; }

std::optional<Date> NotificationCenter::nextFireDate(const QString &identifier) const {
  auto it = pending_.find(identifier);
  if (it == pending_.end()) return std::nullopt;
  return it->second.fireDate;
}

// Delivers every request now due, earliest first, and moves repeating ones on.
void NotificationCenter::tick() {
  // Cleared first, so that plan can queue another tick from here.
  tickQueued_ = false;
  const std::vector<Pending> due = takeDue(Date::now());
  if (!due.empty()) markChanged();
  // The next timer is armed before anything is delivered: a delegate called from deliver may add
  // or remove requests, and then finds the plan already up to date. The due list holds copies, so
  // such changes do not disturb the loop.
  plan();
  for (const Pending &p : due) deliver(p.request);
}

// Takes due requests out of the plan and returns copies as they were. They are sorted by fire
// date, with the order of adding to settle ties. One-time requests are erased; repeating ones get
// a new date after `now`.
std::vector<NotificationCenter::Pending> NotificationCenter::takeDue(Date now) {
  std::vector<Pending> due;
  for (const auto &[id, p] : pending_)
    if (p.fireDate <= now) due.push_back(p);
  std::sort(due.begin(), due.end(), [](const Pending &a, const Pending &b) {
    return std::tie(a.fireDate, a.order) < std::tie(b.fireDate, b.order);
  });
  for (const Pending &p : due) {
    std::optional<Date> next;
    const NotificationTrigger &t = *p.request.trigger;
    if (t.repeats && t.kind == NotificationTrigger::Kind::timeInterval) {
      // Missed repetitions come as one.
      const double missed = std::floor(now.timeIntervalSince(p.fireDate) / t.interval) + 1;
      // With 60 s, due at 12:00:00 and now 12:03:30, floor(210 / 60) + 1 = 4, so the next date is
      // 12:04:00. The rhythm of the first date is kept and the result lies after now.
      next = p.fireDate.addingTimeInterval(missed * t.interval);
    } else if (t.repeats) {
      // Counted from now and not from the old date, so missed calendar matches also come as one.
      next = t.nextFireDate(now);
    }
    if (next) pending_[p.request.identifier].fireDate = *next;
    else pending_.erase(p.request.identifier);
  }
  return due;
}

// The wall clock or the zone moved: deliver what is now due, and match
// calendar triggers against the new clock.
void NotificationCenter::clockChanged() {
  // What is due goes out first; recomputing beforehand would move a due calendar request to its
  // next match without delivering it.
  tick();
  const Date now = Date::now();
  for (auto it = pending_.begin(); it != pending_.end();) {
    const NotificationTrigger &t = *it->second.request.trigger;
    // Interval triggers keep their fixed moment, as it does not depend on wall-clock fields.
    if (t.kind == NotificationTrigger::Kind::calendar) {
      const auto next = t.nextFireDate(now);
      if (!next) {
        it = pending_.erase(it);
        continue;
      }
      it->second.fireDate = *next;
    }
    ++it;
  }
  markChanged();
  plan();
}

// Cancels whatever was armed and then arms at most one timer, so it can be called after each
// change. With nothing pending the timers stay off.
void NotificationCenter::plan() {
  if (clockTimer_) Clock::cancel(clockTimer_);
  clockTimer_ = 0;
  if (timerFd_ >= 0) {
    // An all-zero value disarms the timer but keeps the descriptor for the next use.
    const itimerspec off{};
    timerfd_settime(timerFd_, 0, &off, nullptr);
  }
  if (pending_.empty()) return;
  Date earliest = Date::distantFuture();
  for (const auto &[id, p] : pending_) earliest = std::min(earliest, p.fireDate);
  const double wait = earliest.timeIntervalSince(Date::now());
  if (wait <= 0) {
    // Something is due already, but tick runs from the event loop and not from inside the caller.
    // The flag keeps repeated plans from queueing it twice.
    if (!tickQueued_) {
      tickQueued_ = true;
      QTimer::singleShot(0, context_, [this] { tick(); });
    }
  } else if (Clock::isFixed()) {
    // With a fixed clock the kernel's timer would follow the real time instead, so the wait goes
    // through Clock.
    clockTimer_ = Clock::schedule(wait, [this] {
      // Zeroed before tick, so that plan does not cancel a timer that has already fired.
      clockTimer_ = 0;
      tick();
    });
  } else {
    armWallClock(earliest);
  }
}

// An absolute wall-clock timer: it counts time asleep, and setting the clock
// cancels it so the plan is made again.
void NotificationCenter::armWallClock(Date when) {
  // The descriptor and its notifier are made once and reused. If creation fails, an ordinary timer
  // covers this wait and the next call tries again.
  if (timerFd_ < 0) {
    timerFd_ = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (timerFd_ < 0) {
      logWarning(QStringLiteral("no wall-clock timer for notifications: %1").arg(QString::fromLocal8Bit(strerror(errno))));
      clockTimer_ = Clock::schedule(std::max(0.0, when.timeIntervalSince(Date::now())), [this] {
        clockTimer_ = 0;
        tick();
      });
      return;
    }
    auto *notifier = new QSocketNotifier(timerFd_, QSocketNotifier::Read, context_);
    QObject::connect(notifier, &QSocketNotifier::activated, context_, [this] {
      uint64_t expirations = 0;
      // Reading takes the expiration off the descriptor, which would otherwise stay readable. A
      // clock that was set shows up as ECANCELED; a read that finds nothing, as after plan
      // disarmed the timer, is ignored.
      const ssize_t n = ::read(timerFd_, &expirations, sizeof expirations);
      if (n < 0 && errno == ECANCELED) clockChanged();
      else if (n > 0) tick();
    });
  }
  const double unix = when.timeIntervalSince1970();
  itimerspec spec{};
  // Split into whole seconds and the rest: 1000.25 becomes 1000 s and 250000000 ns. Rounding down
  // keeps the rest from being negative, as the kernel requires.
  spec.it_value.tv_sec = time_t(std::floor(unix));
  spec.it_value.tv_nsec = long((unix - std::floor(unix)) * 1e9);
  // A value of zero would disarm the timer instead of firing it.
  if (spec.it_value.tv_sec == 0 && spec.it_value.tv_nsec == 0) spec.it_value.tv_nsec = 1;
  timerfd_settime(timerFd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr);
}

void NotificationCenter::load() {
  const auto read = DocumentStore::readJson(storePath(), store_limits::notifications, [](const QJsonDocument &doc) {
    return doc.isObject() && doc.object().value(QStringLiteral("pending")).isArray();
  });
  // A file that is missing or has the wrong shape leaves the plan empty; a single unreadable entry
  // below costs just itself.
  if (read.state != DocumentStore::ReadState::Ok) return;
  for (const QJsonValue &value : read.document.object().value(QStringLiteral("pending")).toArray()) {
    auto decoded = decodeRequest(value);
    if (!decoded) {
      logWarning(QStringLiteral("a stored notification request could not be read and is dropped"));
      continue;
    }
    // Order numbers are given anew in file order, and save writes by order, so ties between equal
    // fire dates are settled the same way after a restart.
    pending_[decoded->first.identifier] = Pending{decoded->first, decoded->second, nextOrder_++};
  }
}

// A burst of 40 requests is one write, made when control returns to the event loop.
void NotificationCenter::markChanged() {
  // save reads pending_ when it runs, so changes made after the first call are included in the
  // same write.
  if (saveQueued_) return;
  saveQueued_ = true;
  QTimer::singleShot(0, context_, [this] { save(); });
}

void NotificationCenter::save() {
  // Cleared before the work, so a change made by the observer below queues a new save.
  saveQueued_ = false;
  std::vector<const Pending *> ordered;
  for (const auto &[id, p] : pending_) ordered.push_back(&p);
  std::sort(ordered.begin(), ordered.end(), [](const Pending *a, const Pending *b) { return a->order < b->order; });
  QJsonArray list;
  for (const Pending *p : ordered) list.append(encodeRequest(p->request, p->fireDate));
  if (!DocumentStore::writeJson(storePath(), QJsonDocument(QJsonObject{{QStringLiteral("pending"), list}})))
    logWarning(QStringLiteral("pending notifications could not be stored"));
  // Told even when the write failed: the dates in memory hold regardless.
  if (scheduleObserver_) scheduleObserver_(earliestFireDate());
}

// Works without the center, so nothing is stored and no click is tracked. It blocks for two calls
// in turn, each with its own time-out, so the wait can reach twice timeoutMs. The result tells
// whether the server accepted the notification.
bool postDesktopNotification(const QDBusConnection &bus, const QString &title, const QString &body, int timeoutMs) {
  namespace d = notification_center_detail;
  QDBusConnection connection(bus);
  // A server that reads markup in bodies would take a "<" of the text as a tag.
  const QDBusReply<QStringList> capabilities = connection.call(
      QDBusMessage::createMethodCall(d::kService, d::kPath, d::kService, QStringLiteral("GetCapabilities")),
      QDBus::Block, timeoutMs);
  // If the question fails, the body goes out unescaped and the notification is still tried.
  // Escaping for a server that shows plain text would make "<" appear as "&lt;".
  const bool markup = capabilities.isValid() && capabilities.value().contains(QStringLiteral("body-markup"));
  QVariantMap hints;
  hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("vantry"));
  // Critical: the server keeps it until the person has seen it.
  hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(2)));
  QDBusMessage notify = QDBusMessage::createMethodCall(d::kService, d::kPath, d::kService, QStringLiteral("Notify"));
  notify << QStringLiteral("Vantry") << quint32(0) << QStringLiteral("vantry") << title
         << (markup ? body.toHtmlEscaped() : body) << QStringList() << hints << qint32(-1);
  const QDBusReply<quint32> reply = connection.call(notify, QDBus::Block, timeoutMs);
  if (!reply.isValid()) logWarning(QStringLiteral("notification not shown: %1").arg(reply.error().message()));
  return reply.isValid();
}

}  // namespace platform
