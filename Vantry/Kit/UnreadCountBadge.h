// The red count of unread items (the tab bar's unread pokes): the number up to
// 99, then "99+".
#pragma once

#include "platform/ui/View.h"

#include <QString>

namespace vantry {

struct UnreadCountBadge : ui::Component<UnreadCountBadge> {
  explicit UnreadCountBadge(long long count) : count(count) {}

  long long count = 0;

  static QString text(long long count);
  ui::View body() const;
};

}  // namespace vantry
