// The live camera picture: the latest preview frame filling the space and
// cropped at the edges, black until a picture arrives.
#pragma once

#include "Verification/RecordingCameraCoordinator.h"

#include "platform/ui/Context.h"
#include "platform/ui/View.h"

namespace vantry {

struct RecordingCameraView : ui::Component<RecordingCameraView> {
  explicit RecordingCameraView(std::shared_ptr<RecordingContainerView> container) : container(std::move(container)) {}
  std::shared_ptr<RecordingContainerView> container;
  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
