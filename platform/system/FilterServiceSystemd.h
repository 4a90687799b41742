// The filter service as a systemd unit: StartUnit/StopUnit on the manager and
// the unit's ActiveState from PropertiesChanged (no polling). The polkit rule
// that activation installs lets the owner start and stop this one unit without
// a password.
#pragma once

#include "FilterService.h"

#include <QDBusConnection>
#include <QVariantMap>

#include <memory>

namespace platform {

class FilterServiceSystemd : public FilterService {
  Q_OBJECT

 public:
  FilterServiceSystemd(FilterServicePaths paths, QDBusConnection bus, QString unit);
  ~FilterServiceSystemd() override;

  QCoro::Task<std::optional<FilterServiceError>> startDaemon() override;
  QCoro::Task<std::optional<FilterServiceError>> stopDaemon() override;
  FilterServiceStatus status() const override { return status_; }
  std::optional<Date> connectedDate() const override { return connectedDate_; }

  // ActiveState as the tunnel's connection states.
  static FilterServiceStatus statusForActiveState(const QString &activeState);

 private Q_SLOTS:
  void propertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &invalidated);

 private:
  QCoro::Task<> watchUnit();
  QCoro::Task<std::optional<FilterServiceError>> callManager(const QString &method);
  void apply(const QVariantMap &properties);

  QDBusConnection bus_;
  QString unit_;
  QString unitPath_;
  FilterServiceStatus status_ = FilterServiceStatus::invalid;
  // The unit gave up restarting (ActiveState "failed"): starts are refused
  // until that is cleared.
  bool failed_ = false;
  std::optional<Date> connectedDate_;
  // Replies that come after this object is gone find it false.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace platform
