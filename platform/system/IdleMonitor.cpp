/*
 * Asks two session bus services in turn for the idle time and returns the first answer in
 * milliseconds. A missing service, an error and a time-out all give an empty result, which sends
 * idleMilliseconds on to the next source.
 */
#include "IdleMonitor.h"

#include "platform/core/Log.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>

namespace platform::IdleMonitor {
namespace {
// Applies to each method call separately, so two slow services can add up.
constexpr int kTimeoutMs = 300;

std::optional<quint64> askMutter(QDBusConnection &bus) {
  QDBusInterface idle(QStringLiteral("org.gnome.Mutter.IdleMonitor"),
                      QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"),
                      QStringLiteral("org.gnome.Mutter.IdleMonitor"), bus);
  if (!idle.isValid()) return std::nullopt;
  idle.setTimeout(kTimeoutMs);
  QDBusReply<quint64> reply = idle.call(QStringLiteral("GetIdletime"));
  if (!reply.isValid()) return std::nullopt;
  return reply.value();
}

std::optional<quint64> askScreenSaver(QDBusConnection &bus) {
  QDBusInterface saver(QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
                       QStringLiteral("org.freedesktop.ScreenSaver"), bus);
  if (!saver.isValid()) return std::nullopt;
  saver.setTimeout(kTimeoutMs);
  QDBusReply<uint> reply = saver.call(QStringLiteral("GetSessionIdleTime"));
  if (!reply.isValid()) return std::nullopt;
  // Taken as seconds: 90 becomes 90000. Widened to 64 bits first, since the product could overflow
  // 32.
  return quint64(reply.value()) * 1000;
}
}  // namespace

std::optional<quint64> idleMilliseconds() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    logOnce(QStringLiteral("idle-monitor-bus"), QStringLiteral("no session bus: idle time is unavailable"));
    return std::nullopt;
  }
  // Tests for an answer, not for its value: 0 ms, a user active just now, is returned.
  if (auto ms = askMutter(bus)) return ms;
  if (auto ms = askScreenSaver(bus)) return ms;
  logOnce(QStringLiteral("idle-monitor"), QStringLiteral("no idle monitor on the session bus: idle time is unavailable"));
  return std::nullopt;
}

}  // namespace platform::IdleMonitor
