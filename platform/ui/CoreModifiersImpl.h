// Inline definitions of CoreModifiers (included by View.h once View is complete).
#pragma once

#include <tuple>

namespace ui {

template <class Self>
View CoreModifiers<Self>::id(AnyHashable value) const {
  return detail::makeExplicitId(View(self_()), std::move(value));
}
template <class Self>
View CoreModifiers<Self>::tag(AnyHashable value) const {
  return detail::makeTag(View(self_()), std::move(value));
}
template <class Self>
template <class K>
View CoreModifiers<Self>::environment(typename K::Value value) const {
  // The edit holds its own copy of the value and sets it without moving it out, so running the
  // edit again gives the same result.
  return detail::makeEnvironment(View(self_()), [value](EnvironmentValues &e) { e.set<K>(value); });
}
template <class Self>
View CoreModifiers<Self>::transformEnvironment(std::function<void(EnvironmentValues &)> edit) const {
  return detail::makeEnvironment(View(self_()), std::move(edit));
}
template <class Self>
View CoreModifiers<Self>::disabled(bool disabled) const {
  // Disabling is sticky: a child cannot enable what an ancestor disabled.
  return detail::makeEnvironment(View(self_()), [disabled](EnvironmentValues &e) {
    // False writes nothing instead of writing true, so a disabled(false) nested under
    // disabled(true) leaves the inherited false in place.
    if (disabled) e.set<IsEnabledKey>(false);
  });
}
template <class Self>
View CoreModifiers<Self>::environmentColorScheme(ColorScheme scheme) const {
  return environment<ColorSchemeKey>(scheme);
}
template <class Self>
View CoreModifiers<Self>::onAppear(std::function<void()> action) const {
  return detail::makeAppear(View(self_()), std::move(action), true);
}
template <class Self>
View CoreModifiers<Self>::onDisappear(std::function<void()> action) const {
  return detail::makeAppear(View(self_()), std::move(action), false);
}
// The call shape is chosen at compile time: an action that accepts the old and new value gets
// both, and another is wrapped so that it is called without arguments. An action that fits both
// shapes gets the values.
template <class Self>
template <class T, class F>
View CoreModifiers<Self>::onChange(const T &value, F action, bool initial) const {
  std::function<void(const T &, const T &)> fn;
  if constexpr (std::is_invocable_v<F, const T &, const T &>) fn = std::move(action);
  else fn = [action](const T &, const T &) { action(); };
  auto watch = std::make_shared<detail::ValueWatch<T>>(value, std::move(fn));
  // Set while the watch is still mutable, since makeOnChange takes it as a pointer to const.
  watch->initial = initial;
  return detail::makeOnChange(View(self_()), std::move(watch));
}
// The closure is not mutable, so fn is called as const and receives args as const lvalues. A
// coroutine parameter taken by value is copied into the coroutine's frame; one taken by reference
// refers to the closure's copy and is valid only as long as that is.
template <class Self>
template <class F, class... Args>
View CoreModifiers<Self>::task(F fn, Args... args) const {
  // Dropping a QCoro task lets it run to its end, so the result is not kept.
  return detail::makeTask(
      View(self_()),
      [fn, args...](const platform::CancellationToken &token) { (void)fn(token, args...); }, std::nullopt);
}
template <class Self>
template <class F, class... Args>
View CoreModifiers<Self>::task(const AnyHashable &id, F fn, Args... args) const {
  // The id travels beside the closure and is not passed to fn; a task that needs it must get it
  // among args as well.
  return detail::makeTask(
      View(self_()),
      [fn, args...](const platform::CancellationToken &token) { (void)fn(token, args...); }, id);
}
template <class Self>
template <class K>
View CoreModifiers<Self>::preference(typename K::Value value) const {
  // The ops and the value must name the same K, because the value's type is erased on the way to
  // makePreference.
  return detail::makePreference(View(self_()), detail::preferenceOps<K>(),
                                std::make_shared<const typename K::Value>(std::move(value)));
}
template <class Self>
template <class K, class F>
View CoreModifiers<Self>::onPreferenceChange(F action) const {
  // The cast back is valid because the observer is registered with the ops of the same K that
  // preference() stores its values under.
  return detail::makePreferenceObserver(View(self_()), detail::preferenceOps<K>(), [action](const void *v) {
    action(*static_cast<const typename K::Value *>(v));
  });
}
template <class Self>
template <class T>
View CoreModifiers<Self>::animation(std::optional<Animation> animation, const T &value) const {
  return detail::makeImplicitAnimation(View(self_()), animation, detail::watchValue<T>(value));
}
template <class Self>
View CoreModifiers<Self>::transaction(std::function<void(Transaction &)> edit) const {
  return detail::makeTransactionEdit(View(self_()), std::move(edit));
}
template <class Self>
template <class F>
View CoreModifiers<Self>::modifier(F &&apply) const {
  // The callable receives a View and not Self, and its result is converted explicitly, so it may
  // return whatever a View can be constructed from.
  return View(std::forward<F>(apply)(View(self_())));
}
template <class Self>
View CoreModifiers<Self>::layoutPriority(double priority) const {
  return detail::makeLayoutPriority(View(self_()), priority);
}
template <class Self>
View CoreModifiers<Self>::zIndex(double z) const {
  return detail::makeZIndex(View(self_()), z);
}
template <class Self>
View CoreModifiers<Self>::transition(const Transition &t) const {
  return detail::makeTransition(View(self_()), t);
}

}  // namespace ui
