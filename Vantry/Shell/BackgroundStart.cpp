/*
 * Decides when a background instance quits, and lets a desktop start replace one that runs with
 * different settings. Two timers poll the notification center from the event loop: one waits for
 * lasting idleness, the other only for delivery to settle. The takeover side reads the lock
 * holder's command line and environment from /proc, sends it the end message and waits for the
 * lock to change hands.
 */
#include "BackgroundStart.h"

#include "platform/core/Log.h"
#include "platform/system/NotificationCenter.h"
#include "platform/system/SingleInstance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <QTimer>
#include <QWindow>

namespace vantry {

// A request due in exactly 60 seconds, or already overdue, keeps the process running; one due in
// 61 seconds does not. With no pending request, a hidden window and settled notifications are
// enough.
bool BackgroundStart::mayEnd(bool windowVisible, bool notificationsSettled, std::optional<platform::Date> nextDue,
                             platform::Date now) {
  if (windowVisible || !notificationsSettled) return false;
  return !nextDue || nextDue->timeIntervalSince(now) > kTimerPeriod;
}

// The timer's callback keeps a reference to the window, so the window must outlive the timer or
// the event loop that drives it.
void BackgroundStart::endWhenIdle(QWindow &window) {
  auto *timer = new QTimer(QCoreApplication::instance());
  auto idleChecks = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, idleChecks, &window] {
    const platform::NotificationCenter &center = platform::NotificationCenter::current();
    if (!mayEnd(window.isVisible(), center.isSettled(), center.nextPendingFireDate(), platform::Date::now())) {
      *idleChecks = 0;
      return;
    }
    // The count restarts at zero whenever a check fails. With checks at one and two seconds both
    // idle, the process ends at the second.
    if (++*idleChecks < 2) return;
    timer->stop();
    platform::logInfo(QStringLiteral("background start: delivered, nothing due within %1 s and no tray: ending")
                          .arg(kTimerPeriod));
    QCoreApplication::quit();
  });
  timer->start(1000);
}

// Unlike endWhenIdle, this ignores the window and future requests. The deadline starts with this
// call, so a delivery that never settles cannot hold up the exit for good.
void BackgroundStart::endWhenSettled() {
  auto *timer = new QTimer(QCoreApplication::instance());
  const QDeadlineTimer deadline(3000);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, deadline] {
    if (!platform::NotificationCenter::current().isSettled() && !deadline.hasExpired()) return;
    timer->stop();
    platform::logInfo(QStringLiteral("background start: a start from the desktop takes over: ending"));
    QCoreApplication::quit();
  });
  timer->start(100);
}

QProcessEnvironment BackgroundStart::environmentThatMatters(const QProcessEnvironment &environment) {
  static const char *const kNames[] = {"DISPLAY",         "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS",
                                       "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                       "XDG_STATE_HOME",  "XDG_CACHE_HOME",  "HOME"};
  QProcessEnvironment kept;
  // Only variables that are set get copied, so an unset variable and one set to an empty text
  // still compare as different.
  for (const char *name : kNames)
    if (environment.contains(QLatin1String(name))) kept.insert(QLatin1String(name), environment.value(QLatin1String(name)));
  // VANTRY_LAUNCHER is left out, so two starts that differ only in it count as the same
  // environment.
  for (const QString &name : environment.keys())
    if (name.startsWith(QLatin1String("VANTRY_")) && name != QLatin1String("VANTRY_LAUNCHER"))
      kept.insert(name, environment.value(name));
  return kept;
}

std::optional<QProcessEnvironment> BackgroundStart::environmentOf(qint64 pid) {
  QFile file(QStringLiteral("/proc/%1/environ").arg(pid));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  QProcessEnvironment environment;
  // Entries are separated by zero bytes. Cutting at the first equals sign keeps later ones in the
  // value: "A=b=c" gives A with "b=c". Entries without a name, including the empty piece after the
  // last separator, are skipped.
  for (const QByteArray &entry : file.readAll().split('\0')) {
    const qsizetype equals = entry.indexOf('=');
    if (equals > 0) environment.insert(QString::fromLocal8Bit(entry.left(equals)), QString::fromLocal8Bit(entry.mid(equals + 1)));
  }
  return environment;
}

// The argument must match as a whole, and an unreadable command line counts as not a background
// start, so takeOverFromOtherEnvironment leaves that process alone.
bool BackgroundStart::isBackgroundStart(qint64 pid) {
  QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
  return file.open(QIODevice::ReadOnly) && file.readAll().split('\0').contains("--background");
}

void BackgroundStart::takeOverFromOtherEnvironment(platform::SingleInstance &instance) {
  const std::optional<platform::SingleInstance::LockHolder> holder = instance.lockHolder();
  if (!holder || holder->pid == QCoreApplication::applicationPid() || !isBackgroundStart(holder->pid)) return;
  const std::optional<QProcessEnvironment> theirs = environmentOf(holder->pid);
  if (!theirs) return;
  const QProcessEnvironment ours = environmentThatMatters(QProcessEnvironment::systemEnvironment());
  if (environmentThatMatters(*theirs) == ours) return;
  platform::logInfo(QStringLiteral("a background Vantry (pid %1) runs with another environment: taking over").arg(holder->pid));
  if (!instance.sendToRunning({QString::fromLatin1(kEndMessage)})) return;
  // It ends once what it delivers is settled; one whose window is open stays,
  // and this start hands over to it after all.
  const QDeadlineTimer deadline(5000);
  // This blocks the calling thread, looking every 20 milliseconds for at most five seconds. It
  // stops early when the lock is free or held by another pid. The caller gets no result, so it
  // must still find out whether the instance can be claimed.
  while (!deadline.hasExpired()) {
    const auto now = instance.lockHolder();
    if (!now || now->pid != holder->pid) return;
    QThread::msleep(20);
  }
}

}  // namespace vantry
