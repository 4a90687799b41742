// Buttons. A button style builds the button's look from its label and
// whether it is pressed; a primitive button style builds the whole button
// (it gets a trigger instead). Built-in styles follow the platform's look:
// automatic and bordered (a light bezel), borderedProminent (filled with
// the tint), plain and borderless (the label alone).
#pragma once

#include "platform/ui/ControlSize.h"
#include "platform/ui/InputModifiers.h"
#include "platform/ui/PresentationTypes.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>

namespace ui {

struct ButtonStyleConfiguration {
  View label;
  bool isPressed = false;
  ButtonRole role = ButtonRole::none;
  bool isEnabled = true;
  ControlSize controlSize = ControlSize::regular;
};

class ButtonStyle {
 public:
  virtual ~ButtonStyle() = default;
  virtual View makeBody(const ButtonStyleConfiguration &configuration) const = 0;
};

struct PrimitiveButtonStyleConfiguration {
  View label;
  ButtonRole role = ButtonRole::none;
  std::function<void()> trigger;
};

class PrimitiveButtonStyle {
 public:
  virtual ~PrimitiveButtonStyle() = default;
  virtual View makeBody(const PrimitiveButtonStyleConfiguration &configuration) const = 0;
};

class PlainButtonStyle final : public ButtonStyle {
 public:
  View makeBody(const ButtonStyleConfiguration &c) const override;
};
class BorderlessButtonStyle final : public ButtonStyle {
 public:
  View makeBody(const ButtonStyleConfiguration &c) const override;
};
class BorderedButtonStyle final : public ButtonStyle {
 public:
  View makeBody(const ButtonStyleConfiguration &c) const override;
};
class BorderedProminentButtonStyle final : public ButtonStyle {
 public:
  View makeBody(const ButtonStyleConfiguration &c) const override;
};
// The platform's default: bordered.
class AutomaticButtonStyle final : public ButtonStyle {
 public:
  View makeBody(const ButtonStyleConfiguration &c) const override;
};

struct ButtonStyleKey {
  using Value = std::shared_ptr<const ButtonStyle>;
  static Value defaultValue() { return nullptr; }
};
struct PrimitiveButtonStyleKey {
  using Value = std::shared_ptr<const PrimitiveButtonStyle>;
  static Value defaultValue() { return nullptr; }
};
// Set inside menus: buttons there draw as menu rows.
struct MenuItemContextKey {
  using Value = std::function<void()>;  // closes the menu after an item runs
  static Value defaultValue() { return {}; }
};

class Button final : public Component<Button> {
 public:
  Button(std::function<void()> action, View label, ButtonRole role = ButtonRole::none)
      : action_(std::move(action)), label_(std::move(label)), role_(role) {}
  Button(const QString &title, std::function<void()> action, ButtonRole role = ButtonRole::none);
  Button(const QString &title, const QString &systemImage, std::function<void()> action,
         ButtonRole role = ButtonRole::none);

  View body(Context &ctx) const;
  ButtonRole role() const { return role_; }
  const View &label() const { return label_; }
  const std::function<void()> &action() const { return action_; }

 private:
  std::function<void()> action_;
  View label_;
  ButtonRole role_;
};

namespace detail {
// Attaches a keyboard shortcut that runs `action` to the view's node. A button's
// own shortcut presses it: what a click on the button reaches hears it too.
View makeShortcut(View content, KeyboardShortcut shortcut, std::function<void()> action, bool pressesButton = false);
}

}  // namespace ui
