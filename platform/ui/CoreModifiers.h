// Modifiers every view has: identity, environment, lifecycle, preferences,
// animation and the values containers read (priority, z-order, transition).
#pragma once

#include "platform/ui/Animation.h"
#include "platform/ui/ChangeWatch.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Hashable.h"
#include "platform/ui/Preference.h"
#include "platform/ui/Traits.h"

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace platform {
class CancellationToken;
}

namespace ui {

class View;
struct Transition;

namespace detail {
View makeExplicitId(View content, AnyHashable id);
View makeEnvironment(View content, std::function<void(EnvironmentValues &)> edit);
View makeTraits(View content, std::function<void(Traits &)> edit);
View makeTag(View content, AnyHashable tag);
// The tag set on a view with .tag(), when there is one.
std::optional<AnyHashable> tagOf(const View &view);
View makeAppear(View content, std::function<void()> action, bool appear);
View makeOnChange(View content, std::shared_ptr<const ChangeWatch> watch);
View makeTask(View content, std::function<void(const platform::CancellationToken &)> start,
              std::optional<AnyHashable> id);
View makePreference(View content, const PreferenceOps *ops, std::shared_ptr<const void> value);
View makePreferenceObserver(View content, const PreferenceOps *ops, std::function<void(const void *)> action);
View makeImplicitAnimation(View content, std::optional<Animation> animation,
                           std::shared_ptr<const ChangeWatch> value);
View makeTransactionEdit(View content, std::function<void(Transaction &)> edit);
View makeLayoutPriority(View content, double priority);
View makeZIndex(View content, double z);
View makeTransition(View content, const Transition &t);
}  // namespace detail

template <class Self>
class CoreModifiers {
 public:
  // Gives the view an explicit identity: a new id is a new view (fresh state).
  View id(AnyHashable value) const;
  // A value a picker or tab container matches against its selection.
  View tag(AnyHashable value) const;

  template <class K>
  View environment(typename K::Value value) const;
  View transformEnvironment(std::function<void(EnvironmentValues &)> edit) const;
  View disabled(bool disabled = true) const;
  View environmentColorScheme(ColorScheme scheme) const;

  View onAppear(std::function<void()> action) const;
  View onDisappear(std::function<void()> action) const;
  // action(old, new) runs after a pass in which `value` differs from the previous pass.
  template <class T, class F>
  View onChange(const T &value, F action, bool initial = false) const;
  // Starts fn(token, args...) (a coroutine returning a QCoro task) when the view
  // appears; the token is cancelled when it disappears. Pass values as args:
  // coroutine lambdas must not capture.
  template <class F, class... Args>
  View task(F fn, Args... args) const;
  // As task, and restarted (old token cancelled) whenever `id` changes.
  template <class F, class... Args>
  View task(const AnyHashable &id, F fn, Args... args) const;

  template <class K>
  View preference(typename K::Value value) const;
  template <class K, class F>
  View onPreferenceChange(F action) const;

  // Animates changes under this view when `value` differs from the last pass.
  template <class T>
  View animation(std::optional<Animation> animation, const T &value) const;
  View transaction(std::function<void(Transaction &)> edit) const;

  // Applies a modifier written as a function of the view (the original's view modifiers).
  template <class F>
  View modifier(F &&apply) const;

  View layoutPriority(double priority) const;
  View zIndex(double z) const;
  View transition(const Transition &t) const;

 private:
  const Self &self_() const { return static_cast<const Self &>(*this); }
};

}  // namespace ui
