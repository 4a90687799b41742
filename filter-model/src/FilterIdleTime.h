// Time since the user last touched keyboard or mouse, in nanoseconds. There is
// no HID registry on Linux: the session's idle monitor lives in platform/system,
// which installs a provider here; without one the reading is unavailable.
#pragma once

#include <QtGlobal>

#include <functional>
#include <optional>

namespace vantry {

std::optional<quint64> hidIdleTime();
void setHidIdleTimeProvider(std::function<std::optional<quint64>()> provider);

}  // namespace vantry
