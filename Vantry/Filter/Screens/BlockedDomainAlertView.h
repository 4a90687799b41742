// The blocked-site alert: a pill naming the blocked domain, with "Open Vantry"
// and a close button, drawn inside the 420 by 84 alert panel.
#pragma once

#include "BlockedDomainWatcher.h"

#include "platform/ui/Component.h"
#include "platform/ui/View.h"

#include <functional>

namespace vantry {

struct BlockedDomainAlertView : ui::Component<BlockedDomainAlertView> {
  BlockedDomainHit hit;
  std::function<void()> onOpenApp;
  std::function<void()> onClose;

  static QString message(const BlockedDomainHit &hit) { return hit.domain + QStringLiteral(" is being blocked"); }
  ui::View body() const;
};

}  // namespace vantry
