#include "ScreenTimeMarkerImporter.h"

#include "platform/core/Log.h"

#include <memory>

namespace vantry {
namespace {
std::unique_ptr<ScreenTimeMarkerImporter> &sharedScreenTimeMarkerImporter() {
  static std::unique_ptr<ScreenTimeMarkerImporter> instance;
  return instance;
}
}  // namespace

ScreenTimeMarkerImporter &ScreenTimeMarkerImporter::shared() {
  auto &p = sharedScreenTimeMarkerImporter();
  if (!p) p = std::make_unique<ScreenTimeMarkerImporter>();
  return *p;
}
void ScreenTimeMarkerImporter::resetSharedForTesting() { sharedScreenTimeMarkerImporter().reset(); }

// The bodies below come with this service's own subsystem.
void ScreenTimeMarkerImporter::importPendingMarkers() {
  platform::notBuiltYet("ScreenTimeMarkerImporter::importPendingMarkers");
}

}  // namespace vantry
