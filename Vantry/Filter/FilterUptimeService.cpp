#include "FilterUptimeService.h"

#include "platform/core/Log.h"

namespace vantry {

FilterUptimeService &FilterUptimeService::shared() {
  static FilterUptimeService *service = new FilterUptimeService();
  return *service;
}

QCoro::Task<> FilterUptimeService::registerDevice(std::optional<QString>) {
  platform::notBuiltYet("FilterUptimeService::registerDevice");
  co_return;
}

// The filter status history's issue builds the platform stamp.
QCoro::Task<> FilterUptimeService::stampMacPlatform() {
  platform::notBuiltYet("FilterUptimeService::stampMacPlatform");
  co_return;
}

// The filter status history's issue builds the account calls below.
QCoro::Task<> FilterUptimeService::flushAndAttest(bool) {
  platform::notBuiltYet("FilterUptimeService::flushAndAttest");
  co_return;
}

QCoro::Task<bool> FilterUptimeService::uploadEvent(FilterUptimeEvent) {
  platform::notBuiltYet("FilterUptimeService::uploadEvent");
  co_return false;
}

QCoro::Task<> FilterUptimeService::reportFilterState(bool) {
  platform::notBuiltYet("FilterUptimeService::reportFilterState");
  co_return;
}

QCoro::Task<FilterConfigFetch> FilterUptimeService::fetchConfig() {
  platform::notBuiltYet("FilterUptimeService::fetchConfig");
  co_return FilterConfigFetch::failed();
}

QCoro::Task<bool> FilterUptimeService::uploadConfig(FilterBlockSet) {
  platform::notBuiltYet("FilterUptimeService::uploadConfig");
  co_return false;
}

// The filter status history's issue builds the traffic and day-row calls.
QCoro::Task<std::optional<std::vector<DeviceDayRow>>> FilterUptimeService::fetchDeviceDays(QString, QString,
                                                                                         DeviceDayScope,
                                                                                         std::optional<QString>) {
  platform::notBuiltYet("FilterUptimeService::fetchDeviceDays");
  co_return std::nullopt;
}

QCoro::Task<bool> FilterUptimeService::uploadTrafficBlocks(std::vector<FilterTrafficBlock>) {
  platform::notBuiltYet("FilterUptimeService::uploadTrafficBlocks");
  co_return false;
}

QCoro::Task<bool> FilterUptimeService::uploadDeviceDays(std::vector<DeviceDayRow>) {
  platform::notBuiltYet("FilterUptimeService::uploadDeviceDays");
  co_return false;
}

QCoro::Task<> FilterUptimeService::pruneTrafficBlocks(platform::Date) {
  platform::notBuiltYet("FilterUptimeService::pruneTrafficBlocks");
  co_return;
}

QCoro::Task<> FilterUptimeService::pruneActivityHours(platform::Date) {
  platform::notBuiltYet("FilterUptimeService::pruneActivityHours");
  co_return;
}

}  // namespace vantry
