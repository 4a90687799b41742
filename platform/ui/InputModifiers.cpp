/*
 * Wraps a view in modifiers that carry input behaviour; the make functions at the end build them
 * and hand each back as a plain View. Most write into the node's attachments from attachTo, while
 * the submit and shortcut modifiers change the environment in applyTransparent. The wheel modifier
 * alone is a UnaryModifier and answers the event itself. Apart from its action, callbacks are only
 * stored here, not called.
 */
#include "platform/ui/InputModifiers.h"

#include "platform/ui/Modifier.h"
#include "platform/ui/Shape.h"

namespace ui {

namespace input_modifier_detail {

using detail::Modifier;
using detail::TransparentModifier;
using detail::UnaryModifier;

// The spec is immutable and shared: the node receives the pointer, not a copy, so a press in
// progress can keep the spec alive after this modifier is gone. Gestures are appended, so several
// on one view add up.
class GestureModifier final : public Modifier<GestureModifier, TransparentModifier> {
 public:
  GestureModifier(View content, GestureSpec spec)
      : Modifier(std::move(content)), spec_(std::make_shared<const GestureSpec>(std::move(spec))) {}
  void attachTo(Node &node) const override { node.attachments().gestures.push_back(spec_); }

 private:
  std::shared_ptr<const GestureSpec> spec_;
};

// Carries two independent callbacks, either of which may be empty.
class HoverModifier final : public Modifier<HoverModifier, TransparentModifier> {
 public:
  HoverModifier(View content, std::function<void(bool)> hover, std::function<void(std::optional<QPointF>)> continuous)
      : Modifier(std::move(content)), hover_(std::move(hover)), continuous_(std::move(continuous)) {}
  void attachTo(Node &node) const override {
    // The checks keep empty functions out of the lists, since calling an empty std::function
    // throws.
    if (hover_) node.attachments().hover.push_back(hover_);
    if (continuous_) node.attachments().continuousHover.push_back(continuous_);
  }

 private:
  std::function<void(bool)> hover_;
  std::function<void(std::optional<QPointF>)> continuous_;
};

// A node has one content shape, so attaching assigns instead of appending: of several on the same
// node, the one attached last stands.
class ContentShapeModifier final : public Modifier<ContentShapeModifier, TransparentModifier> {
 public:
  ContentShapeModifier(View content, const AnyShape &shape)
      : Modifier(std::move(content)), shape_(std::make_shared<const AnyShape>(shape)) {}
  void attachTo(Node &node) const override { node.attachments().contentShape = shape_; }

 private:
  std::shared_ptr<const AnyShape> shape_;
};

class HitTestingModifier final : public Modifier<HitTestingModifier, TransparentModifier> {
 public:
  HitTestingModifier(View content, bool enabled) : Modifier(std::move(content)), enabled_(enabled) {}
  void attachTo(Node &node) const override {
    // Only ever turns hit testing off. A modifier with enabled true leaves the flag alone, so it
    // cannot undo another one's false on the same node.
    if (!enabled_) node.attachments().hitTestingDisabled = true;
  }

 private:
  bool enabled_;
};

// Does two separate jobs: makes the node focusable, and ties its focus to outside state through a
// getter and a setter. With focusable false the binding is still attached.
class FocusModifier final : public Modifier<FocusModifier, TransparentModifier> {
 public:
  FocusModifier(View content, bool focusable, std::function<bool()> isFocused, std::function<void(bool)> setFocused)
      : Modifier(std::move(content)), focusable_(focusable), isFocused_(std::move(isFocused)), setFocused_(std::move(setFocused)) {}
  void attachTo(Node &node) const override {
    // The focusable flag is only raised here, so one set by another modifier survives. node.prim
    // may be null, hence the test before it is asked.
    auto &a = node.attachments();
    // A binding on a text field focuses the field itself.
    if (focusable_ && !(node.prim && node.prim->acceptsFocus(node))) a.focusable = true;
    // Getter and setter stay together in one entry even when one of them is empty, so whoever
    // reads the entry has to check each before calling it.
    if (isFocused_ || setFocused_) a.focusBindings.push_back({isFocused_, setFocused_});
  }

 private:
  bool focusable_;
  std::function<bool()> isFocused_;
  std::function<void(bool)> setFocused_;
};

class SubmitModifier final : public Modifier<SubmitModifier, TransparentModifier> {
 public:
  SubmitModifier(View content, std::function<void()> action) : Modifier(std::move(content)), action_(std::move(action)) {}
  // Works on a copy of the list and sets it back into this scope's environment.
  void applyTransparent(TransparentScope &scope) const override {
    auto list = scope.env.get<SubmitActionsKey>();
    // The new action goes in front of those already in scope: adding B where the list is [A] gives
    // [B, A]. Earlier actions are kept, not replaced.
    list.insert(list.begin(), action_);
    scope.env.set<SubmitActionsKey>(list);
  }

 private:
  std::function<void()> action_;
};

class KeyPressModifier final : public Modifier<KeyPressModifier, TransparentModifier> {
 public:
  KeyPressModifier(View content, int key, std::function<bool()> action)
      : Modifier(std::move(content)), key_(key), action_(std::move(action)) {}
  void attachTo(Node &node) const override {
    // Handlers add up, also for the same key.
    node.attachments().keyHandlers.push_back({key_, action_});
    // A view without a focusable primitive is made focusable itself, so that it can hold keyboard
    // focus for its handler. The or keeps a flag that is already set; a primitive that accepts
    // focus is left to take it.
    node.attachments().focusable = node.attachments().focusable || !(node.prim && node.prim->acceptsFocus(node));
  }

 private:
  int key_;
  std::function<bool()> action_;
};

class ShortcutEnvironmentModifier final : public Modifier<ShortcutEnvironmentModifier, TransparentModifier> {
 public:
  ShortcutEnvironmentModifier(View content, KeyboardShortcut s) : Modifier(std::move(content)), shortcut_(std::move(s)) {}
  // Replaces a shortcut already in scope, unlike submit actions, which collect.
  void applyTransparent(TransparentScope &scope) const override { scope.env.set<KeyboardShortcutKey>(shortcut_); }

 private:
  KeyboardShortcut shortcut_;
};

class HelpModifier final : public Modifier<HelpModifier, TransparentModifier> {
 public:
  HelpModifier(View content, QString text) : Modifier(std::move(content)), text_(std::move(text)) {}
  // One text per node: a later one replaces it, and an empty text is stored like any other.
  void attachTo(Node &node) const override { node.attachments().help = text_; }

 private:
  QString text_;
};

// Wheel input over the view, asked before the scroll views around it.
class ScrollWheelModifier final : public Modifier<ScrollWheelModifier, UnaryModifier> {
 public:
  ScrollWheelModifier(View content, std::function<bool(QPointF, bool)> action)
      : Modifier(std::move(content)), action_(std::move(action)) {}
  // The action's answer is passed on unchanged. The action must not be empty, as it is called
  // without a check.
  bool wheel(Node &, QPointF delta, bool ended) const override {
    // A copy: the pass the scroll causes may replace this modifier while it runs.
    auto action = action_;
    return action(delta, ended);
  }
  QString debugName() const override { return QStringLiteral("ScrollWheel"); }

 private:
  std::function<bool(QPointF, bool)> action_;
};

}  // namespace input_modifier_detail

namespace detail {

// Content and spec are taken by value and moved along, so a caller that passes temporaries pays
// for no copy.
View makeGesture(View content, GestureSpec spec) {
  return View(std::make_shared<input_modifier_detail::GestureModifier>(std::move(content), std::move(spec)));
}
// Pass an empty function for the kind of hover that is not wanted.
View makeHover(View content, std::function<void(bool)> hover, std::function<void(std::optional<QPointF>)> continuous) {
  return View(std::make_shared<input_modifier_detail::HoverModifier>(std::move(content), std::move(hover), std::move(continuous)));
}
View makeContentShape(View content, const AnyShape &shape) {
  return View(std::make_shared<input_modifier_detail::ContentShapeModifier>(std::move(content), shape));
}
// With enabled true the view is still wrapped, but the wrapper attaches nothing.
View makeHitTesting(View content, bool enabled) {
  return View(std::make_shared<input_modifier_detail::HitTestingModifier>(std::move(content), enabled));
}
// To bind focus without making the view itself focusable, pass focusable as false along with the
// two functions.
View makeFocus(View content, bool focusable, std::function<bool()> isFocused, std::function<void(bool)> setFocused) {
  return View(std::make_shared<input_modifier_detail::FocusModifier>(std::move(content), focusable, std::move(isFocused),
                                                                     std::move(setFocused)));
}
View makeSubmit(View content, std::function<void()> action) {
  return View(std::make_shared<input_modifier_detail::SubmitModifier>(std::move(content), std::move(action)));
}
View makeKeyPress(View content, int key, std::function<bool()> action) {
  return View(std::make_shared<input_modifier_detail::KeyPressModifier>(std::move(content), key, std::move(action)));
}
View makeScrollWheel(View content, std::function<bool(QPointF, bool)> action) {
  return View(std::make_shared<input_modifier_detail::ScrollWheelModifier>(std::move(content), std::move(action)));
}
// The shortcut travels by the environment and not by a node's attachments, so code that has only
// the environment can read it.
View makeShortcutEnvironment(View content, KeyboardShortcut shortcut) {
  return View(std::make_shared<input_modifier_detail::ShortcutEnvironmentModifier>(std::move(content), std::move(shortcut)));
}
View makeHelp(View content, QString text) {
  return View(std::make_shared<input_modifier_detail::HelpModifier>(std::move(content), std::move(text)));
}

}  // namespace detail

}  // namespace ui
