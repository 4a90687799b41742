// Navigation modifiers: a page's title, toolbar items and back button, and
// the destinations a navigation stack pushes for values or Booleans.
#pragma once

#include "platform/ui/Hashable.h"
#include "platform/ui/State.h"

#include <QString>

#include <functional>
#include <typeindex>
#include <vector>

namespace ui {

class View;
struct ToolbarItem;

namespace detail {
View makeNavigationTitle(View content, QString title);
// By reference: ToolbarItem is incomplete where the modifier template is defined.
View makeToolbar(View content, std::vector<ToolbarItem> &&items);
View makeBackButtonHidden(View content, bool hidden);
View makeNavigationBarHidden(View content, bool hidden);
View makeNavigationDestination(View content, std::type_index type, std::function<View(const AnyHashable &)> make);
View makeBooleanDestination(View content, Binding<bool> isPresented, std::function<View()> make);
View makeTabItem(View content, View label);
}  // namespace detail

template <class Self>
class NavigationModifiers {
 public:
  View navigationTitle(const QString &title) const;
  View toolbar(std::vector<ToolbarItem> items) const;
  View navigationBarBackButtonHidden(bool hidden = true) const;
  View navigationBarHidden(bool hidden = true) const;
  // The page a stack pushes for a value of type T in its path.
  template <class T, class F>
  View navigationDestination(F make) const;
  // A page pushed while the binding is true; popping it sets it false.
  View navigationDestination(Binding<bool> isPresented, std::function<View()> make) const;
  // The page's entry in the bar of a TabView with the tab bar style (a Text or Label).
  View tabItem(View label) const;

 private:
  const Self &self_() const { return static_cast<const Self &>(*this); }
};

}  // namespace ui
