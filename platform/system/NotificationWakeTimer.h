// Stands in for the system's delivery while Vantry is closed: a systemd user
// timer, vantry-notifications.timer, set to the earliest pending notification,
// that runs `vantry --background` (which delivers what is due). Its unit files
// live in $XDG_CONFIG_HOME/systemd/user/, the timer enabled for timers.target
// (so it survives a reboot), a second one for graphical-session.target (what
// came due while the machine was off fires once the desktop is up), and the
// user manager reloads them over D-Bus.
// Without a user manager it logs once; due notifications then come at the
// next start, as they do when the timer fires with no display to show them.
#pragma once

#include "platform/core/Date.h"

#include <QDBusConnection>
#include <QString>

#include <memory>
#include <optional>

namespace platform {

class NotificationWakeTimer {
 public:
  // `program` is what the timer runs, with "--background".
  NotificationWakeTimer(QDBusConnection bus, QString program);

  // Sets the timer to `earliest`, or removes it when nothing is pending.
  void update(std::optional<Date> earliest);

  static QString unitDirectory();
  static QString timerText(Date when);
  static QString sessionTimerText(Date when);
  QString serviceText() const;

 private:
  void callManager(const QString &method, const QVariantList &args);
  QDBusConnection bus_;
  QString program_;
  std::optional<Date> current_;
  bool written_ = false;
  std::shared_ptr<bool> warned_ = std::make_shared<bool>(false);  // a missing manager is logged once
};

}  // namespace platform
