// The signed-in window's tab bar: a floating, rounded parchment bar with one
// hand-drawn glyph per tab. The Friends item (tag 1) carries the count of
// unread pokes; an action item (Record) writes its tag on every click and is
// never shown as selected.
#pragma once

#include "Kit/MainTab.h"

#include "platform/ui/Color.h"
#include "platform/ui/Context.h"
#include "platform/ui/State.h"
#include "platform/ui/View.h"

#include <functional>
#include <vector>

namespace vantry {

struct VTTabBar : ui::Component<VTTabBar> {
  // `friendsUnread` is the unread poke count the owner observes.
  // `reselected` hears a click on the page item already selected.
  VTTabBar(std::vector<MainTab> tabs, ui::Binding<int> selection, long long friendsUnread,
           std::function<void(int)> reselected = {})
      : tabs(std::move(tabs)), selection(std::move(selection)), friendsUnread(friendsUnread),
        reselected(std::move(reselected)) {}

  std::vector<MainTab> tabs;
  ui::Binding<int> selection;
  long long friendsUnread = 0;
  std::function<void(int)> reselected;

  // What a click on the item does to the selection.
  static void select(const MainTab &tab, const ui::Binding<int> &selection,
                     const std::function<void(int)> &reselected = {});
  // The bar's fill (#C9C6BC) and shadow (black at 0.2); the tab icon packs' mock bars share them.
  static const ui::Color &fillColor();
  static const ui::Color &shadowColor();
  // The item's accessibility value for its unread count.
  static QString accessibilityValue(long long badge);

  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
