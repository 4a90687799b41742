// On/off controls. The platform's default style is a checkbox; the switch
// and button styles are there too, and custom styles make their own body.
#pragma once

#include "platform/ui/ControlSize.h"
#include "platform/ui/State.h"
#include "platform/ui/View.h"

#include <memory>

namespace ui {

struct ToggleStyleConfiguration {
  View label;
  Binding<bool> isOn;
  bool isEnabled = true;
  ControlSize controlSize = ControlSize::regular;
};

class ToggleStyle {
 public:
  virtual ~ToggleStyle() = default;
  virtual View makeBody(const ToggleStyleConfiguration &configuration) const = 0;
};

class CheckboxToggleStyle final : public ToggleStyle {
 public:
  View makeBody(const ToggleStyleConfiguration &c) const override;
};
class SwitchToggleStyle final : public ToggleStyle {
 public:
  View makeBody(const ToggleStyleConfiguration &c) const override;
};
class ButtonToggleStyle final : public ToggleStyle {
 public:
  View makeBody(const ToggleStyleConfiguration &c) const override;
};

struct ToggleStyleKey {
  using Value = std::shared_ptr<const ToggleStyle>;
  static Value defaultValue() { return nullptr; }
};

class Toggle final : public Component<Toggle> {
 public:
  Toggle(Binding<bool> isOn, View label) : isOn_(std::move(isOn)), label_(std::move(label)) {}
  Toggle(const QString &title, Binding<bool> isOn);
  View body(Context &ctx) const;

 private:
  Binding<bool> isOn_;
  View label_;
};

}  // namespace ui
