// How long the user has not touched keyboard or mouse, from the desktop
// session's idle monitor: GNOME's Mutter IdleMonitor, else the freedesktop
// ScreenSaver interface (KDE, Xfce and others). Nothing when neither answers.
#pragma once

#include <QtGlobal>

#include <optional>

namespace platform::IdleMonitor {

// Milliseconds of idle time, asked synchronously on the session bus (short time-out).
std::optional<quint64> idleMilliseconds();

}  // namespace platform::IdleMonitor
