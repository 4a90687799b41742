/*
 * Keeps one process-wide set of hooks; `install` replaces it whole, and until then `current`
 * returns one whose functions are empty.
 */
#include "NetworkFilterPageSupport.h"

namespace vantry {

namespace {

NetworkFilterPageSupport &installed() {
  static NetworkFilterPageSupport support;
  return support;
}

}  // namespace

void NetworkFilterPageSupport::install(NetworkFilterPageSupport support) { installed() = std::move(support); }

const NetworkFilterPageSupport &NetworkFilterPageSupport::current() { return installed(); }

}  // namespace vantry
