// The notification timer's `vantry --background` start. Without a tray
// nobody can see it or bring it back, so once it has delivered what was due
// and nothing else comes due before the timer would start it again, it ends.
// A start from the desktop that finds such an instance running with another
// environment (the user manager's: another backend, no session bus of the
// desktop) asks it to end and takes over, rather than opening that process's
// window.
#pragma once

#include "platform/core/Date.h"

#include <QProcessEnvironment>
#include <QString>

#include <optional>

class QWindow;

namespace platform {
class SingleInstance;
}

namespace vantry {

class BackgroundStart {
 public:
  // Seconds ahead within which a request due keeps the instance running: the
  // timer starts it again for anything later.
  static constexpr double kTimerPeriod = 60;
  // What a start from the desktop sends an instance it takes over from.
  static constexpr const char *kEndMessage = "end-background";

  static bool mayEnd(bool windowVisible, bool notificationsSettled, std::optional<platform::Date> nextDue,
                     platform::Date now);
  // Ends the application once `mayEnd` has held for two checks a second apart.
  static void endWhenIdle(QWindow &window);
  // Ends it once the notifications are settled (at most three seconds on).
  static void endWhenSettled();

  // The variables that make a run what it is: the display and session bus
  // it shows on, the folders it keeps its data in, and the app's own settings.
  static QProcessEnvironment environmentThatMatters(const QProcessEnvironment &environment);
  // The environment of a running process of this user, from /proc; none when unreadable.
  static std::optional<QProcessEnvironment> environmentOf(qint64 pid);
  // Whether that process is a `--background` start.
  static bool isBackgroundStart(qint64 pid);
  // Before a start from the desktop claims the instance: a background
  // instance of another environment is asked to end, and waited for.
  static void takeOverFromOtherEnvironment(platform::SingleInstance &instance);
};

}  // namespace vantry
