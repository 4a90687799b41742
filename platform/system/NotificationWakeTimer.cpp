#include "NotificationWakeTimer.h"

#include "platform/core/DocumentStore.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusError>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <utility>

namespace platform {
namespace notification_wake_timer_detail {
const QString kTimerUnit = QStringLiteral("vantry-notifications.timer");
const QString kServiceUnit = QStringLiteral("vantry-notifications.service");
// The same moment again, for the graphical session alone: right after a boot or
// a login the first timer fires before the desktop has told the user manager
// its display, so the service is skipped and that timer's catch-up is spent.
// This one starts with graphical-session.target, display known, and its own
// Persistent= stamp catches up on what came due while the session was away.
const QString kSessionTimerUnit = QStringLiteral("vantry-notifications-session.timer");
// Enabled, not only started: they come back after a reboot or a logout.
const QString kWantsLink = QStringLiteral("timers.target.wants/vantry-notifications.timer");
const QString kSessionWantsLink = QStringLiteral("graphical-session.target.wants/vantry-notifications-session.timer");

// The errors that mean no user manager answers at all; any other error came
// from a manager (a timer removed before its restart landed, for one).
bool noManager(const QDBusError &error) {
  switch (error.type()) {
    case QDBusError::ServiceUnknown:
    case QDBusError::NoReply:
    case QDBusError::Disconnected:
    case QDBusError::NoServer:
    case QDBusError::Timeout:
    case QDBusError::TimedOut:
      return true;
    default:
      return error.name().startsWith(QLatin1String("org.freedesktop.DBus.Error.Spawn"));
  }
}

// systemd reads the unit file as written: a program path with spaces or quotes
// is quoted and escaped, so it stays one argument.
QString quoted(const QString &path) {
  QString escaped = path;
  escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
  escaped.replace(QLatin1Char('%'), QStringLiteral("%%"));
  return QLatin1Char('"') + escaped + QLatin1Char('"');
}
}  // namespace notification_wake_timer_detail

using namespace notification_wake_timer_detail;

NotificationWakeTimer::NotificationWakeTimer(QDBusConnection bus, QString program)
    : bus_(std::move(bus)), program_(std::move(program)) {}

QString NotificationWakeTimer::unitDirectory() { return Paths::configHome() + QStringLiteral("/systemd/user"); }

namespace {
QString timerSection(Date when) {
  // Whole seconds in UTC, rounded up so the timer never fires before the moment.
  const QDateTime utc = QDateTime::fromSecsSinceEpoch(qint64(std::ceil(when.timeIntervalSince1970())), Qt::UTC);
  return QStringLiteral("[Timer]\nOnCalendar=%1 UTC\nAccuracySec=1s\nPersistent=true\nUnit=%2\n\n")
      .arg(utc.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), kServiceUnit);
}
}  // namespace

QString NotificationWakeTimer::timerText(Date when) {
  return QStringLiteral("[Unit]\nDescription=Deliver Vantry's notifications while it is closed\n\n") +
         timerSection(when) + QStringLiteral("[Install]\nWantedBy=timers.target\n");
}

QString NotificationWakeTimer::sessionTimerText(Date when) {
  // Stopped with the session (PartOf), so the next session's start is a
  // fresh activation that looks back to its last run.
  return QStringLiteral(
             "[Unit]\nDescription=Deliver Vantry's notifications that came due before this graphical session\n"
             "PartOf=graphical-session.target\nAfter=graphical-session.target\n\n") +
         timerSection(when) + QStringLiteral("[Install]\nWantedBy=graphical-session.target\n");
}

QString NotificationWakeTimer::serviceText() const {
  // Skipped, not failed, without a display (Vantry cannot run there: what is
  // due stays pending for its next start) and once the program is removed.
  QString path = program_;
  path.replace(QLatin1Char('%'), QStringLiteral("%%"));
  // It ends with the graphical session whose display it shows on.
  return QStringLiteral(
             "[Unit]\nDescription=Vantry in the background\nConditionPathExists=%1\n"
             "ConditionEnvironment=|DISPLAY\nConditionEnvironment=|WAYLAND_DISPLAY\n"
             "PartOf=graphical-session.target\nAfter=graphical-session.target\n\n"
             "[Service]\nType=simple\nExecStart=%2 --background\n")
      .arg(path, quoted(program_));
}

void NotificationWakeTimer::update(std::optional<Date> earliest) {
  if (earliest == current_ && written_ == earliest.has_value()) return;
  current_ = earliest;
  const QString dir = unitDirectory();
  if (!earliest) {
    if (!written_) return;
    written_ = false;
    for (const QString &unit : {kTimerUnit, kSessionTimerUnit}) callManager(QStringLiteral("StopUnit"), {unit, QStringLiteral("replace")});
    for (const QString &file : {kWantsLink, kSessionWantsLink, kTimerUnit, kSessionTimerUnit, kServiceUnit})
      QFile::remove(dir + QLatin1Char('/') + file);
    callManager(QStringLiteral("Reload"), {});
    return;
  }
  const bool ok =
      DocumentStore::writeAtomically(dir + QLatin1Char('/') + kServiceUnit, serviceText().toUtf8()) &&
      DocumentStore::writeAtomically(dir + QLatin1Char('/') + kTimerUnit, timerText(*earliest).toUtf8()) &&
      DocumentStore::writeAtomically(dir + QLatin1Char('/') + kSessionTimerUnit, sessionTimerText(*earliest).toUtf8());
  if (!ok) {
    logWarning(QStringLiteral("the notification timer could not be written to %1").arg(dir));
    return;
  }
  for (const auto &[linkName, unit] : {std::pair{kWantsLink, kTimerUnit}, std::pair{kSessionWantsLink, kSessionTimerUnit}}) {
    const QString link = dir + QLatin1Char('/') + linkName;
    if (!QFileInfo(link).symLinkTarget().isEmpty()) continue;
    QDir().mkpath(QFileInfo(link).absolutePath());
    QFile::remove(link);
    if (!QFile::link(QStringLiteral("../") + unit, link))
      logWarning(QStringLiteral("the notification timer could not be enabled at %1").arg(link));
  }
  written_ = true;
  // Reload first: a restart of a timer then reads the new moment. The session
  // timer is started now too, so its stamp predates the moment: a first start
  // only after the moment (the next login) would never fire for it. Outside a
  // session that starts graphical-session.target it only repeats the first
  // timer (one start of the service: the second finds it running).
  callManager(QStringLiteral("Reload"), {});
  for (const QString &unit : {kTimerUnit, kSessionTimerUnit})
    callManager(QStringLiteral("RestartUnit"), {unit, QStringLiteral("replace")});
}

void NotificationWakeTimer::callManager(const QString &method, const QVariantList &args) {
  QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.systemd1"),
                                                     QStringLiteral("/org/freedesktop/systemd1"),
                                                     QStringLiteral("org.freedesktop.systemd1.Manager"), method);
  call.setArguments(args);
  auto *watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call));
  // The answer may come after this object is gone.
  const std::shared_ptr<bool> warned = warned_;
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [warned, method](QDBusPendingCallWatcher *w) {
    w->deleteLater();
    if (!w->isError()) return;
    // A manager answered: the timer was changed again before this call landed.
    if (!noManager(w->error())) return;
    if (*warned) return;
    *warned = true;
    logInfo(QStringLiteral("no systemd user manager took the notification timer (%1: %2); notifications due while "
                           "Vantry is closed come at its next start")
                .arg(method, w->error().message()));
  });
}

}  // namespace platform
