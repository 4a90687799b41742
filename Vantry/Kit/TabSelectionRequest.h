// A shell request object: it asks the tab container to switch tab. Every request raises
// requestCount by one, so asking twice for the same thing is seen twice.
#pragma once

#include "platform/core/Observable.h"

#include <QUuid>

#include <optional>

namespace vantry {

class TabSelectionRequest : public platform::ObservableObject {
 public:
  static TabSelectionRequest &shared();
  static void resetSharedForTesting();

  platform::Published<int> requestCount{this, 0};
  platform::Published<int> tab{this, 0};
  // The last request also sends the tab back to its first page (the tutorial
  // starts on the habits grid, not on a habit left open).
  platform::Published<bool> toFirstPage{this, false};

  void select(int newTab, bool firstPage = false);
};

}  // namespace vantry
