// The system service that runs the filter daemon, as the app sees it: the
// configuration (installed, enabled, on demand), starting and stopping the
// daemon, its state, and where its control socket is. The configuration is a
// few flag files in an owner-writable folder that activation makes in the
// daemon's state folder, so it can be read while the daemon is stopped and
// changed without a password.
//
// Back ends: systemd (the installed unit, over org.freedesktop.systemd1) and a
// child process (the daemon on a socketpair, for tests).
#pragma once

#include "platform/core/Date.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <sys/types.h>

namespace platform {

// Numbered as the tunnel connection states the filter's status names know.
enum class FilterServiceStatus { invalid = 0, disconnected = 1, connecting = 2, connected = 3, reasserting = 4, disconnecting = 5 };

struct FilterServiceError {
  QString domain;  // a D-Bus error name, "sievegate.process" or "sievegate.configuration"
  int code = 0;
  QString description;
};

struct FilterServiceConfig {
  bool enabled = false;
  bool onDemand = false;
  bool operator==(const FilterServiceConfig &) const = default;
};

struct FilterServicePaths {
  QString stateDirectory = QStringLiteral("/var/lib/sievegate");
  QString controlSocket = QStringLiteral("/run/sievegate/control.sock");
  // The only uid the app accepts at the far end of the control socket.
  uid_t daemonUid = 0;
  // Activation's record of the owner: the uid, the account's name and home.
  QString ownerFile = QStringLiteral("/etc/sievegate/owner");
  // The folder of flag files (activation makes it, owned by the user).
  QString configurationDirectory() const { return stateDirectory + QStringLiteral("/app"); }
};

class FilterService : public QObject {
  Q_OBJECT

 public:
  explicit FilterService(FilterServicePaths paths) : paths_(std::move(paths)) {}
  ~FilterService() override;

  const FilterServicePaths &paths() const { return paths_; }

  // Activation has made the configuration folder, this user may write it,
  // and the owner it names is this account.
  bool isActivated() const;
  // The name of an earlier account of this user's uid that activation named
  // the owner (the daemon refuses this account until it is activated again).
  std::optional<QString> earlierOwnerOfThisUid() const;
  // The installed configuration, or nothing when none is installed; false
  // with *error when the folder cannot be read.
  bool load(std::optional<FilterServiceConfig> *config, QString *error) const;
  // Installs or updates the configuration; false with *error.
  bool save(const FilterServiceConfig &config, QString *error);
  // Uninstalls it; false with *error.
  bool remove(QString *error);

  virtual QCoro::Task<std::optional<FilterServiceError>> startDaemon() = 0;
  virtual QCoro::Task<std::optional<FilterServiceError>> stopDaemon() = 0;
  virtual FilterServiceStatus status() const = 0;
  // When the daemon last became active.
  virtual std::optional<Date> connectedDate() const = 0;

  // The back end for this machine: the installed unit.
  static std::unique_ptr<FilterService> system();

 Q_SIGNALS:
  void statusChanged();

 private:
  FilterServicePaths paths_;
};

}  // namespace platform
