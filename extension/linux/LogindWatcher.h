// Sleep, wake and shutdown as logind announces them on the system bus, a
// delay lock so the daemon can record its evidence before the machine sleeps,
// and the session idle hint for the unlock probe. Without a system bus or
// logind the watcher says so and reports nothing.
#pragma once

#include <QDBusUnixFileDescriptor>
#include <QObject>

#include <atomic>
#include <functional>
#include <optional>

namespace platform {

class LogindWatcher : public QObject {
  Q_OBJECT
 public:
  LogindWatcher();
  ~LogindWatcher() override;

  bool isAvailable() const { return available_; }
  // Called on the main thread. The sleep callback gets a function to call when
  // its work is done (the delay lock is released then).
  std::function<void(std::function<void()> done)> onSleep;
  std::function<void()> onWake;

  // True once logind announced a shutdown; nothing when logind is absent.
  std::optional<bool> shuttingDown() const;
  // Seconds since the user last used the machine (the idle hint); nothing when unknown.
  std::optional<double> idleSeconds() const;

 private Q_SLOTS:
  void prepareForSleep(bool starting);
  void prepareForShutdown(bool starting);

 private:
  void takeSleepLock();
  bool available_ = false;
  std::atomic<bool> shuttingDown_{false};
  QDBusUnixFileDescriptor sleepLock_;
};

}  // namespace platform
