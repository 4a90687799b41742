#include "CaptureCamera.h"

#include "platform/core/Plugins.h"

namespace platform {
namespace {

// What the recorder finds when the camera plugin cannot be opened (the log
// says why): no camera, as on a machine without one.
class NoCamera final : public CameraBackend {
 public:
  CameraAccess access() override { return CameraAccess::authorized; }
  std::vector<CameraDeviceInfo> devices() override { return {}; }
  std::optional<CameraDeviceInfo> defaultDevice() override { return std::nullopt; }
  std::unique_ptr<CameraSession> makeSession() override { return nullptr; }
};

std::shared_ptr<CameraBackend> &installed() {
  static std::shared_ptr<CameraBackend> backend;
  return backend;
}

}  // namespace

CameraBackend &CameraBackend::current() {
  auto &slot = installed();
  if (!slot) {
    // QtMultimedia and GStreamer load here, the first time a camera is asked for.
    auto *make = plugins::function<CameraBackend *()>("camera", "vantryCameraBackend");
    if (CameraBackend *system = make ? make() : nullptr) slot.reset(system);
    else slot = std::make_shared<NoCamera>();
  }
  return *slot;
}

void CameraBackend::installForTesting(std::shared_ptr<CameraBackend> backend) { installed() = std::move(backend); }

void CameraBackend::resetForTesting() { installed().reset(); }

}  // namespace platform
