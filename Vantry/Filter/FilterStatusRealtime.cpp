#include "FilterStatusRealtime.h"

#include "platform/core/Log.h"

namespace vantry {

FilterStatusRealtime &FilterStatusRealtime::shared() {
  static FilterStatusRealtime *hub = new FilterStatusRealtime();
  return *hub;
}

// The channels come with the realtime client.
QCoro::Task<> FilterStatusRealtime::watch(QString) {
  platform::notBuiltYet("FilterStatusRealtime::watch");
  co_return;
}
QCoro::Task<> FilterStatusRealtime::watchCatalog() {
  platform::notBuiltYet("FilterStatusRealtime::watchCatalog");
  co_return;
}
QCoro::Task<> FilterStatusRealtime::watchFriends(QString) {
  platform::notBuiltYet("FilterStatusRealtime::watchFriends");
  co_return;
}

}  // namespace vantry
