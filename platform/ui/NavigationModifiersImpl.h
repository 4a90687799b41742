// Inline definitions of NavigationModifiers (included by View.h).
#pragma once

namespace ui {

template <class Self>
View NavigationModifiers<Self>::navigationTitle(const QString &title) const {
  return detail::makeNavigationTitle(View(self_()), title);
}
template <class Self>
View NavigationModifiers<Self>::toolbar(std::vector<ToolbarItem> items) const {
  // The parameter has a name and so is an lvalue here; without std::move it would not bind to the
  // rvalue reference makeToolbar takes.
  return detail::makeToolbar(View(self_()), std::move(items));
}
template <class Self>
View NavigationModifiers<Self>::navigationBarBackButtonHidden(bool hidden) const {
  return detail::makeBackButtonHidden(View(self_()), hidden);
}
template <class Self>
View NavigationModifiers<Self>::navigationBarHidden(bool hidden) const {
  return detail::makeNavigationBarHidden(View(self_()), hidden);
}
template <class Self>
template <class T, class F>
View NavigationModifiers<Self>::navigationDestination(F make) const {
  // Erases T: the page maker is filed under T's type index and takes an AnyHashable, which the
  // closure turns back into a T before calling its own copy of make. A value that holds another
  // type gives an empty View instead of a call to make.
  return detail::makeNavigationDestination(View(self_()), std::type_index(typeid(T)),
                                           [make](const AnyHashable &v) -> View {
                                             const T *value = v.template as<T>();
                                             return value ? View(make(*value)) : View();
                                           });
}
template <class Self>
View NavigationModifiers<Self>::navigationDestination(Binding<bool> isPresented, std::function<View()> make) const {
  return detail::makeBooleanDestination(View(self_()), std::move(isPresented), std::move(make));
}
template <class Self>
View NavigationModifiers<Self>::tabItem(View label) const {
  return detail::makeTabItem(View(self_()), std::move(label));
}

}  // namespace ui
