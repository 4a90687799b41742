#include "SystemTimeNotices.h"

#include "Calendar.h"

#include <QDBusConnection>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSocketNotifier>
#include <QTimer>

#include <sys/stat.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <ctime>
#include <memory>

namespace platform {
namespace system_time_notices_detail {
// The day the last notice was about. Set when the notices start, so the first
// change of day after that is delivered too.
QString &lastDayKey() {
  static QString key;
  return key;
}
}  // namespace system_time_notices_detail

namespace {
// Which zone file /etc/localtime is: its link target and the file's identity.
QByteArray zoneFileIdentity() {
  QByteArray identity = QFile::encodeName(QFileInfo(QStringLiteral("/etc/localtime")).symLinkTarget());
  struct stat st {};
  if (::stat("/etc/localtime", &st) == 0)
    identity += QByteArray::number(qulonglong(st.st_dev)) + ':' + QByteArray::number(qulonglong(st.st_ino)) + ':' +
                QByteArray::number(qlonglong(st.st_mtim.tv_sec)) + '.' + QByteArray::number(qlonglong(st.st_mtim.tv_nsec));
  return identity;
}
}  // namespace

SystemTimeNotices &SystemTimeNotices::shared() {
  static SystemTimeNotices notices;
  return notices;
}

SystemTimeNotices::SystemTimeNotices() : context_(new QObject()) {
  system_time_notices_detail::lastDayKey() = Calendar::dayKey(Date::now());
  // A far-away absolute timer with CANCEL_ON_SET wakes when the clock is set.
  const int fd = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
  if (fd >= 0) {
    auto arm = [fd] {
      itimerspec spec{};
      spec.it_value.tv_sec = std::time(nullptr) + 10LL * 365 * 24 * 3600;
      timerfd_settime(fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr);
    };
    arm();
    auto *notifier = new QSocketNotifier(fd, QSocketNotifier::Read, context_);
    QObject::connect(notifier, &QSocketNotifier::activated, context_, [this, fd, arm] {
      uint64_t expirations = 0;
      (void)::read(fd, &expirations, sizeof expirations);
      arm();
      post(Kind::ClockChanged);
    });
  }
  auto *watcher = new QFileSystemWatcher(context_);
  const QString zoneFile = QStringLiteral("/etc/localtime");
  if (QFile::exists(zoneFile)) watcher->addPath(zoneFile);
  watcher->addPath(QStringLiteral("/etc"));
  auto lastZoneFile = std::make_shared<QByteArray>(zoneFileIdentity());
  auto zoneChanged = [this, lastZoneFile] {
    *lastZoneFile = zoneFileIdentity();
    tzset();
    post(Kind::TimeZoneChanged);
  };
  QObject::connect(watcher, &QFileSystemWatcher::fileChanged, context_, [watcher, zoneChanged](const QString &p) {
    if (!watcher->files().contains(p) && QFile::exists(p)) watcher->addPath(p);
    zoneChanged();
  });
  // Setting the zone replaces the link, which leaves the old target (the file
  // the watch follows) untouched: only the directory sees it.
  QObject::connect(watcher, &QFileSystemWatcher::directoryChanged, context_,
                   [watcher, zoneFile, lastZoneFile, zoneChanged] {
                     if (zoneFileIdentity() == *lastZoneFile) return;
                     watcher->removePath(zoneFile);
                     if (QFile::exists(zoneFile)) watcher->addPath(zoneFile);
                     zoneChanged();
                   });
  armMidnight();
  watchSleep(QDBusConnection::systemBus());
}

bool SystemTimeNotices::watchSleep(const QDBusConnection &bus) {
  if (!bus.isConnected()) return false;
  // QtDBus calls a slot, so the signal starts a zero-length timer whose
  // timeout re-checks the day. Going to sleep re-checks too, which is harmless.
  auto *wake = new QTimer(context_);
  wake->setSingleShot(true);
  wake->setInterval(0);
  QObject::connect(wake, &QTimer::timeout, context_, [this] { post(Kind::DayChanged); });
  QDBusConnection connection = bus;
  return connection.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), wake,
                            SLOT(start()));
}

void SystemTimeNotices::armMidnight() {
  static QTimer *timer = nullptr;
  if (!timer) {
    timer = new QTimer(context_);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, context_, [this] { post(Kind::DayChanged); });
  }
  const Date now = Date::now();
  const double seconds = Calendar::nextStartOfDay(now).timeIntervalSince(now);
  timer->start(int(std::min(seconds, 3600.0) * 1000) + 50);
}

int SystemTimeNotices::observe(std::function<void(Kind)> callback) {
  observers_[next_] = std::move(callback);
  return next_++;
}

void SystemTimeNotices::removeObserver(int token) { observers_.erase(token); }

void SystemTimeNotices::post(Kind kind) {
  QString &lastDay = system_time_notices_detail::lastDayKey();
  if (kind == Kind::DayChanged) {
    // The timer fires at least hourly; only a real change of day is a notice.
    const QString today = Calendar::dayKey(Date::now());
    armMidnight();
    if (today == lastDay) return;
    lastDay = today;
  } else {
    Calendar::timeZoneMayHaveChanged();
    armMidnight();
  }
  auto copy = observers_;
  for (auto &[t, cb] : copy) cb(kind);
}

}  // namespace platform
