// The filter uptime service. So far only the device registration that a stored
// session starts exists.
#pragma once

#include "filter-model/src/DeviceDayRow.h"
#include "filter-model/src/FilterConfigReconciliation.h"
#include "filter-model/src/FilterTrafficBlock.h"
#include "filter-model/src/FilterUptimeEvent.h"

#include <QCoroTask>
#include <QString>

#include <optional>
#include <vector>

namespace vantry {

class FilterUptimeService {
 public:
  static FilterUptimeService &shared();
  // Enrols this computer in the backend's filter devices.
  QCoro::Task<> registerDevice(std::optional<QString> attestation);
  // Marks this device's rows in the filter devices table with this platform.
  QCoro::Task<> stampMacPlatform();

  // Uploads the buffered and the daemon's evidence events, then, when asked,
  // an attestation that the filter is on.
  QCoro::Task<> flushAndAttest(bool attest);
  // Stores one event for the signed-in user; whether it was stored.
  QCoro::Task<bool> uploadEvent(FilterUptimeEvent event);
  // Records a stop (removed when true, else switched off) unless the latest
  // recorded event already shows the filter off.
  QCoro::Task<> reportFilterState(bool removed);
  // The account's block set.
  QCoro::Task<FilterConfigFetch> fetchConfig();
  QCoro::Task<bool> uploadConfig(FilterBlockSet blockSet);

  // Traffic and day rows of this device (the filter controller's upload pass).
  enum class DeviceDayScope { all, otherDevices, thisDevice };
  QCoro::Task<std::optional<std::vector<DeviceDayRow>>> fetchDeviceDays(QString firstDay, QString lastDay,
                                                                        DeviceDayScope scope,
                                                                        std::optional<QString> userId);
  // Whether the upsert of the blocks succeeded.
  QCoro::Task<bool> uploadTrafficBlocks(std::vector<FilterTrafficBlock> blocks);
  QCoro::Task<bool> uploadDeviceDays(std::vector<DeviceDayRow> rows);
  // Deletes the user's rows that start before the date.
  QCoro::Task<> pruneTrafficBlocks(platform::Date before);
  QCoro::Task<> pruneActivityHours(platform::Date before);

 private:
  FilterUptimeService() = default;
};

}  // namespace vantry
