// The signed-in content's page container: every tab page lives in one stack
// from the start and only the selected one shows; the tab bar sits below.
// Tab requests and the Record item go through one selection binding; while
// the QA tour runs the tour's selection drives it.
#pragma once

#include "Kit/MainTab.h"

#include "platform/ui/Context.h"
#include "platform/ui/State.h"
#include "platform/ui/View.h"

#include <vector>

namespace vantry {

struct MainTabView : ui::Component<MainTabView> {
  // Habits 0, Record 8 (an action), Friends 1, Account 4.
  static const std::vector<MainTab> &tabs();
  // Writing a tab number: 8 shows the habits page and asks for the recorder
  // with the previous tab to return to (none when it was 0).
  static void selectTab(int tag, const ui::Binding<int> &base);
  // The accessibility identifier of a tab's page ("page-habits" for
  // "tab-habits"); an action tab (Record) has no page to find.
  static QString pageIdentifier(const MainTab &tab);

  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
