// The filter uptime service. So far only the device registration that a stored
// session starts exists.
#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace vantry {

class FilterUptimeService {
 public:
  static FilterUptimeService &shared();
  // Enrols this computer in the backend's filter devices.
  QCoro::Task<> registerDevice(std::optional<QString> attestation);
  // Marks this device's rows in the filter devices table with this platform.
  QCoro::Task<> stampMacPlatform();

 private:
  FilterUptimeService() = default;
};

}  // namespace vantry
