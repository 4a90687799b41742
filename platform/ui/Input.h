// Pointer, keyboard and focus state of a host. Internal.
#pragma once

#include "platform/ui/Hashable.h"
#include "platform/ui/Host.h"

#include <QPointF>

#include <memory>
#include <optional>
#include <vector>

namespace ui {

struct InputState {
  void cancelTimers();
  void afterPass(Host::Impl &impl);
};

}  // namespace ui
