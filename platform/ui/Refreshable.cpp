#include "platform/ui/Refreshable.h"

#include "platform/ui/Button.h"
#include "platform/ui/Node.h"

namespace ui {

namespace refresh_detail {
struct Pull {
  double distance = 0;
};
}  // namespace refresh_detail

namespace detail {

bool pullToRefresh(Node &node, QPointF delta, bool ended, bool atTop) {
  const RefreshAction refresh = node.env.get<RefreshActionKey>();
  if (!refresh || !node.persistent) return false;
  auto &pull = node.persistent->extra<refresh_detail::Pull>();
  if (!atTop || delta.y() < 0) pull.distance = 0;
  else pull.distance += delta.y();
  const bool took = pull.distance > 0;
  if (ended) {
    const bool fire = pull.distance >= kPullToRefreshDistance;
    pull.distance = 0;
    if (fire) refresh();
    return fire || took;
  }
  return took;
}

View makeRefreshable(View content, std::function<void()> action) {
  RefreshAction refresh{action};
  return makeShortcut(makeEnvironment(std::move(content), [refresh](EnvironmentValues &e) { e.set<RefreshActionKey>(refresh); }),
                      KeyboardShortcut::character(QStringLiteral("r")), std::move(action));
}

}  // namespace detail

}  // namespace ui
