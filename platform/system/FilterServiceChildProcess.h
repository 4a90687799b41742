// The filter service as a child process of the app: the daemon program run
// with the arguments given (a packet descriptor in place of the TUN device,
// temporary state, socket and owner file), its readiness read from a notify
// socket of our own as systemd would. For tests and for trying the app without
// installing the daemon; the configuration flags work as with systemd.
#pragma once

#include "FilterService.h"

#include <QProcess>
#include <QStringList>

#include <memory>

class QSocketNotifier;

namespace platform {

class FilterServiceChildProcess : public FilterService {
  Q_OBJECT

 public:
  // `packetFd` becomes the daemon's fd 3 when not -1.
  FilterServiceChildProcess(FilterServicePaths paths, QString program, QStringList arguments, int packetFd = -1);
  ~FilterServiceChildProcess() override;

  QCoro::Task<std::optional<FilterServiceError>> startDaemon() override;
  QCoro::Task<std::optional<FilterServiceError>> stopDaemon() override;
  FilterServiceStatus status() const override { return status_; }
  std::optional<Date> connectedDate() const override { return connectedDate_; }

  qint64 processId() const;

 private:
  void setStatus(FilterServiceStatus status);
  void readNotify();

  QString program_;
  QStringList arguments_;
  int packetFd_;
  QString notifyPath_;
  int notifyFd_ = -1;
  QSocketNotifier *notifier_ = nullptr;
  std::unique_ptr<QProcess> process_;
  FilterServiceStatus status_ = FilterServiceStatus::disconnected;
  std::optional<Date> connectedDate_;
};

}  // namespace platform
