#include "NotificationWakeTimer.h"

#include "platform/core/DocumentStore.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFile>

#include <cmath>

namespace platform {
namespace notification_wake_timer_detail {
const QString kTimerUnit = QStringLiteral("vantry-notifications.timer");
const QString kServiceUnit = QStringLiteral("vantry-notifications.service");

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

QString NotificationWakeTimer::timerText(Date when) {
  // Whole seconds in UTC, rounded up so the timer never fires before the moment.
  const QDateTime utc = QDateTime::fromSecsSinceEpoch(qint64(std::ceil(when.timeIntervalSince1970())), Qt::UTC);
  return QStringLiteral(
             "[Unit]\nDescription=Deliver Vantry's notifications while it is closed\n\n"
             "[Timer]\nOnCalendar=%1 UTC\nAccuracySec=1s\nPersistent=true\nUnit=%2\n")
      .arg(utc.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), kServiceUnit);
}

QString NotificationWakeTimer::serviceText() const {
  return QStringLiteral("[Unit]\nDescription=Vantry in the background\n\n[Service]\nType=simple\nExecStart=%1 --background\n")
      .arg(quoted(program_));
}

void NotificationWakeTimer::update(std::optional<Date> earliest) {
  if (earliest == current_ && written_ == earliest.has_value()) return;
  current_ = earliest;
  const QString dir = unitDirectory();
  if (!earliest) {
    if (!written_) return;
    written_ = false;
    callManager(QStringLiteral("StopUnit"), {kTimerUnit, QStringLiteral("replace")});
    QFile::remove(dir + QLatin1Char('/') + kTimerUnit);
    QFile::remove(dir + QLatin1Char('/') + kServiceUnit);
    callManager(QStringLiteral("Reload"), {});
    return;
  }
  const bool ok = DocumentStore::writeAtomically(dir + QLatin1Char('/') + kServiceUnit, serviceText().toUtf8()) &&
                  DocumentStore::writeAtomically(dir + QLatin1Char('/') + kTimerUnit, timerText(*earliest).toUtf8());
  if (!ok) {
    logWarning(QStringLiteral("the notification timer could not be written to %1").arg(dir));
    return;
  }
  written_ = true;
  // Reload first: a restart of the timer then reads the new moment.
  callManager(QStringLiteral("Reload"), {});
  callManager(QStringLiteral("RestartUnit"), {kTimerUnit, QStringLiteral("replace")});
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
    if (!w->isError() || *warned) return;
    *warned = true;
    logInfo(QStringLiteral("no systemd user manager took the notification timer (%1: %2); notifications due while "
                           "Vantry is closed come at its next start")
                .arg(method, w->error().message()));
  });
}

}  // namespace platform
