/*
 * Counts reload requests per kind in a process-wide map and logs the first request for each kind.
 */
#include "WidgetCenter.h"

#include "platform/core/Log.h"

#include <map>

namespace platform::WidgetCenter {
namespace widget_center_detail {
std::map<QString, int> &counts() {
  static std::map<QString, int> c;
  return c;
}
}  // namespace widget_center_detail

void reloadTimelines(const QString &kind) {
  // A kind not seen before starts at 0, so its first request makes it 1.
  ++widget_center_detail::counts()[kind];
  logOnce(QStringLiteral("widget.reload.") + kind,
          QStringLiteral("no desktop widgets here; the %1 timeline reload does nothing").arg(kind));
}

int reloadRequestCount(const QString &kind) {
  const auto &c = widget_center_detail::counts();
  // find() keeps a mere query from adding an entry.
  const auto it = c.find(kind);
  return it == c.end() ? 0 : it->second;
}

}  // namespace platform::WidgetCenter
