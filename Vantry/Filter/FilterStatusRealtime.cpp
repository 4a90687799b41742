#include "FilterStatusRealtime.h"

namespace vantry {

FilterStatusRealtime &FilterStatusRealtime::shared() {
  static FilterStatusRealtime *hub = new FilterStatusRealtime();
  return *hub;
}

}  // namespace vantry
