// Inline definitions of InputModifiers (included by View.h).
#pragma once

namespace ui {

template <class Self>
View InputModifiers<Self>::onTapGesture(std::function<void()> action) const {
  // The plain form hands over to the counted one with a count of 1, so the tap spec is built in
  // one place.
  return onTapGesture(1, std::move(action));
}
template <class Self>
View InputModifiers<Self>::onTapGesture(int count, std::function<void()> action) const {
  GestureSpec s;
  s.kind = GestureSpec::Kind::tap;
  s.count = count;
  // The tap position is dropped here because the caller's action takes no argument. The action
  // must be set: calling an empty std::function throws std::bad_function_call at the tap, not at
  // this call.
  s.onTap = [action](QPointF) { action(); };
  return detail::makeGesture(View(self_()), std::move(s));
}
template <class Self>
View InputModifiers<Self>::onTapGestureAt(int count, std::function<void(QPointF)> action, CoordinateSpace space) const {
  GestureSpec s;
  s.kind = GestureSpec::Kind::tap;
  s.count = count;
  s.onTap = std::move(action);
  // The coordinate space travels in the spec beside the action; the form without a position leaves
  // the spec's default in place.
  s.space = space;
  return detail::makeGesture(View(self_()), std::move(s));
}
template <class Self>
View InputModifiers<Self>::onLongPressGesture(std::function<void()> perform, double minimumDuration,
                                              double maximumDistance, std::function<void(bool)> pressing) const {
  GestureSpec s;
  s.kind = GestureSpec::Kind::longPress;
  s.minimumDuration = minimumDuration;
  s.maximumDistance = maximumDistance;
  s.onLongPress = std::move(perform);
  // With the default argument `pressing` is empty, so the spec then carries an empty onPressing
  // callback.
  s.onPressing = std::move(pressing);
  return detail::makeGesture(View(self_()), std::move(s));
}
template <class Self>
template <class G>
View InputModifiers<Self>::gesture(const G &gesture) const {
  // The priority stays as the gesture's own spec has it; the two variants below overwrite it.
  return detail::makeGesture(View(self_()), gesture.spec());
}
template <class Self>
template <class G>
View InputModifiers<Self>::simultaneousGesture(const G &gesture) const {
  GestureSpec s = gesture.spec();
  // The change is made on a local copy of the spec, so the caller's gesture keeps its priority and
  // can be attached elsewhere.
  s.priority = GestureSpec::Priority::simultaneous;
  return detail::makeGesture(View(self_()), std::move(s));
}
template <class Self>
template <class G>
View InputModifiers<Self>::highPriorityGesture(const G &gesture) const {
  GestureSpec s = gesture.spec();
  s.priority = GestureSpec::Priority::high;
  return detail::makeGesture(View(self_()), std::move(s));
}
template <class Self>
View InputModifiers<Self>::onHover(std::function<void(bool)> action) const {
  // Both hover forms share makeHover and leave the other form's callback empty.
  return detail::makeHover(View(self_()), std::move(action), {});
}
template <class Self>
View InputModifiers<Self>::onContinuousHover(std::function<void(std::optional<QPointF>)> action) const {
  return detail::makeHover(View(self_()), {}, std::move(action));
}
template <class Self>
View InputModifiers<Self>::contentShape(const AnyShape &shape) const {
  return detail::makeContentShape(View(self_()), shape);
}
template <class Self>
View InputModifiers<Self>::allowsHitTesting(bool enabled) const {
  return detail::makeHitTesting(View(self_()), enabled);
}
template <class Self>
View InputModifiers<Self>::focusable(bool focusable) const {
  // Empty callbacks mean that no binding is read or written: the view can take focus but its state
  // is not reported.
  return detail::makeFocus(View(self_()), focusable, {}, {});
}
template <class Self>
View InputModifiers<Self>::focused(Binding<bool> isFocused) const {
  // The binding is captured by value because the closures outlive this call, and it is read afresh
  // at each query.
  return detail::makeFocus(View(self_()), true, [isFocused] { return isFocused.get(); },
                           [isFocused](bool on) { isFocused.set(on); });
}
template <class Self>
template <class T>
View InputModifiers<Self>::focused(Binding<std::optional<T>> focus, T value) const {
  return detail::makeFocus(
      View(self_()), true, [focus, value] { return focus.get() == std::optional<T>(value); },
      [focus, value](bool on) {
        // Losing focus clears the binding only while it still names this view. If focus moves from
        // A to B and B has already stored its value, A's late loss finds B there and leaves it
        // alone.
        if (on) focus.set(value);
        else if (focus.get() == std::optional<T>(value)) focus.set(std::nullopt);
      });
}
template <class Self>
View InputModifiers<Self>::onSubmit(std::function<void()> action) const {
  return detail::makeSubmit(View(self_()), std::move(action));
}
template <class Self>
View InputModifiers<Self>::onKeyPress(int qtKey, std::function<bool()> action) const {
  return detail::makeKeyPress(View(self_()), qtKey, std::move(action));
}
template <class Self>
View InputModifiers<Self>::onScrollWheel(std::function<bool(QPointF, bool)> action) const {
  return detail::makeScrollWheel(View(self_()), std::move(action));
}
template <class Self>
View InputModifiers<Self>::keyboardShortcut(const QString &character, int modifiers) const {
  // The key code stays 0 and the character goes in the text field, which is how the shortcut tells
  // a named character from a Qt key.
  return detail::makeShortcutEnvironment(View(self_()), KeyboardShortcut::character(character, modifiers));
}
template <class Self>
View InputModifiers<Self>::keyboardShortcut(KeyboardShortcut shortcut) const {
  return detail::makeShortcutEnvironment(View(self_()), std::move(shortcut));
}
template <class Self>
View InputModifiers<Self>::help(const QString &text) const {
  return detail::makeHelp(View(self_()), text);
}

template <class Self>
View InputModifiers<Self>::autocorrectionDisabled(bool) const {
  // The flag is ignored and the view comes back without an extra modifier around it.
  return View(self_());
}
template <class Self>
View InputModifiers<Self>::submitLabel(SubmitLabel) const {
  return View(self_());
}

}  // namespace ui
