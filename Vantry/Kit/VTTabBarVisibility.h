// Requests to hide the tab bar, per tab. The tab container keeps the shared
// record; no view files a request yet, so the bar shows on every tab.
#pragma once

#include "platform/core/Observable.h"

#include <QUuid>

#include <map>
#include <set>

namespace vantry {

class VTTabBarVisibility : public platform::ObservableObject {
 public:
  static VTTabBarVisibility &shared();
  static void resetSharedForTesting();

  platform::Published<std::map<int, std::set<QUuid>>> hiders{this};
  platform::Published<int> selectedTab{this, 0};
};

}  // namespace vantry
