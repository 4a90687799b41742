// Input modifiers: gestures, hover, hit testing, focus, keys, submit and
// tooltips.
#pragma once

#include "platform/ui/Gesture.h"
#include "platform/ui/State.h"

#include <QString>

#include <functional>
#include <optional>

namespace ui {

class View;
class AnyShape;

// Key modifiers of shortcuts. The original's Command key is Control here.
namespace Keys {
inline constexpr int command = 0x04000000;  // Qt::ControlModifier
inline constexpr int shift = 0x02000000;    // Qt::ShiftModifier
inline constexpr int option = 0x08000000;   // Qt::AltModifier
inline constexpr int control = 0x04000000;  // Qt::ControlModifier
}  // namespace Keys

enum class SubmitLabel { done, go, send, join, route, search, returnKey, next, continueLabel };

struct KeyboardShortcut {
  int key = 0;     // a Qt::Key, or 0 when `text` names the key
  QString text;    // a character key ("[")
  int modifiers = Keys::command;
  static KeyboardShortcut defaultAction() { return {0x01000004, {}, 0}; }  // Return
  static KeyboardShortcut cancelAction() { return {0x01000000, {}, 0}; }   // Escape
  static KeyboardShortcut character(const QString &c, int modifiers = Keys::command) { return {0, c, modifiers}; }
  bool operator==(const KeyboardShortcut &) const = default;
};
struct KeyboardShortcutKey {
  using Value = std::optional<KeyboardShortcut>;
  static Value defaultValue() { return std::nullopt; }
};
// Submit actions for text fields under the view, innermost first.
struct SubmitActionsKey {
  using Value = std::vector<std::function<void()>>;
  static Value defaultValue() { return {}; }
};

namespace detail {
View makeGesture(View content, GestureSpec spec);
View makeHover(View content, std::function<void(bool)> hover, std::function<void(std::optional<QPointF>)> continuous);
View makeContentShape(View content, const AnyShape &shape);
View makeHitTesting(View content, bool enabled);
View makeFocus(View content, bool focusable, std::function<bool()> isFocused, std::function<void(bool)> setFocused);
View makeSubmit(View content, std::function<void()> action);
View makeKeyPress(View content, int key, std::function<bool()> action);
View makeScrollWheel(View content, std::function<bool(QPointF, bool)> action);
View makeShortcutEnvironment(View content, KeyboardShortcut shortcut);
View makeHelp(View content, QString text);
}  // namespace detail

template <class Self>
class InputModifiers {
 public:
  View onTapGesture(std::function<void()> action) const;
  View onTapGesture(int count, std::function<void()> action) const;
  View onTapGestureAt(int count, std::function<void(QPointF)> action,
                      CoordinateSpace space = CoordinateSpace::local()) const;
  View onLongPressGesture(std::function<void()> perform, double minimumDuration = 0.5, double maximumDistance = 10,
                          std::function<void(bool)> pressing = {}) const;
  template <class G>
  View gesture(const G &gesture) const;
  template <class G>
  View simultaneousGesture(const G &gesture) const;
  template <class G>
  View highPriorityGesture(const G &gesture) const;
  View onHover(std::function<void(bool)> action) const;
  View onContinuousHover(std::function<void(std::optional<QPointF>)> action) const;
  // The shape that takes hits for this view (its frame for a Rectangle).
  View contentShape(const AnyShape &shape) const;
  View allowsHitTesting(bool enabled) const;
  View focusable(bool focusable = true) const;
  View focused(Binding<bool> isFocused) const;
  template <class T>
  View focused(Binding<std::optional<T>> focus, T value) const;
  View onSubmit(std::function<void()> action) const;
  View onKeyPress(int qtKey, std::function<bool()> action) const;
  // Wheel and touchpad scrolls over the view (points, up and left positive;
  // `ended` closes a touchpad gesture), before any scroll view around it;
  // false lets the scroll go on outwards.
  View onScrollWheel(std::function<bool(QPointF delta, bool ended)> action) const;
  View keyboardShortcut(const QString &character, int modifiers = Keys::command) const;
  View keyboardShortcut(KeyboardShortcut shortcut) const;
  // A tooltip shown after the pointer rests on the view.
  View help(const QString &text) const;
  // Text-entry hints the desktop input methods do not use; kept so screens read as written.
  View autocorrectionDisabled(bool disabled = true) const;
  View submitLabel(SubmitLabel label) const;

 private:
  const Self &self_() const { return static_cast<const Self &>(*this); }
};

}  // namespace ui
