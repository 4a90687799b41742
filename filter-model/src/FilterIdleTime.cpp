#include "FilterIdleTime.h"

#include "platform/core/Log.h"

#include <mutex>

namespace vantry {

namespace idle_time_detail {
std::mutex &lock() {
  static std::mutex m;
  return m;
}
std::function<std::optional<quint64>()> &provider() {
  static std::function<std::optional<quint64>()> p;
  return p;
}
}  // namespace idle_time_detail

std::optional<quint64> hidIdleTime() {
  std::function<std::optional<quint64>()> p;
  {
    std::lock_guard guard(idle_time_detail::lock());
    p = idle_time_detail::provider();
  }
  if (!p) {
    // Only a process that never set its source (a tool, a test) gets here.
    platform::logOnce(QStringLiteral("hid-idle-time"), QStringLiteral("Idle time: no source is set in this process"));
    return std::nullopt;
  }
  return p();
}

void setHidIdleTimeProvider(std::function<std::optional<quint64>()> provider) {
  std::lock_guard guard(idle_time_detail::lock());
  idle_time_detail::provider() = std::move(provider);
}

}  // namespace vantry
