/*
 * Builds a toggle's view by handing its label, binding and environment settings to a style, then
 * adding accessibility state to whatever the style returns. The binding holds the on/off state:
 * styles read it while building and write its negation when triggered. Checkbox and switch share
 * one press gesture, while the button style uses a Button's action. A style reaches the toggles
 * inside a view through that view's environment.
 */
#include "platform/ui/Toggle.h"

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Modifier.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace ui {

namespace toggle_detail {

// The rectangular content shape goes on before the gesture, so the gap between label and control
// takes the press too. The handler reads the binding when it fires, not the value seen at build
// time.
View tappable(View v, Binding<bool> isOn) {
  GestureSpec press;
  press.kind = GestureSpec::Kind::press;
  press.onTrigger = [isOn] { isOn.set(!isOn.get()); };
  return detail::makeGesture(std::move(v).contentShape(Rectangle()), std::move(press));
}

}  // namespace toggle_detail

Toggle::Toggle(const QString &title, Binding<bool> isOn) : isOn_(std::move(isOn)), label_(Text(title)) {}

View Toggle::body(Context &ctx) const {
  auto style = ctx.environment<ToggleStyleKey>();
  // The key's default is null, so a toggle with no style set gets the checkbox.
  if (!style) style = std::make_shared<CheckboxToggleStyle>();
  const bool on = isOn_.get();
  const ControlSize size = ctx.environment<ControlSizeKey>();
  // At regular size the label keeps whatever font it came with.
  View label = size == ControlSize::regular ? label_ : label_.font(Font::system(controlFontSize(size)));
  // Value and traits are added outside the style, so custom styles get them too.
  return style->makeBody({label, isOn_, ctx.environment<IsEnabledKey>(), size})
      .accessibilityValue(on ? QStringLiteral("1") : QStringLiteral("0"))
      .accessibilityAddTraits(on ? (AccessibilityTrait::toggle | AccessibilityTrait::selected)
                                 : std::uint32_t(AccessibilityTrait::toggle));
}

View CheckboxToggleStyle::makeBody(const ToggleStyleConfiguration &c) const {
  const bool on = c.isOn.get();
  const double k = controlScale(c.controlSize);
  View box = ZStack({RoundedRectangle(3.5, RoundedCornerStyle::circular)
                         .fill(on ? ShapeStyle::tint() : ShapeStyle(Color::white()))
                         .overlay(RoundedRectangle(3.5, RoundedCornerStyle::circular)
                                      .strokeBorder(Color::black().opacity(on ? 0.0 : 0.25), 0.75)),
                     when(on, [k] {
                       return Image::system(QStringLiteral("checkmark"))
                           .symbolWeight(Font::Weight::heavy)
                           .font(Font::system(10 * k))
                           .foregroundStyle(Color::white());
                     })})
                 .frame(14 * k, 14 * k);
  return toggle_detail::tappable(HStack(VerticalAlignment::center(), 6.0, {box, c.label}), c.isOn)
      .opacity(c.isEnabled ? 1.0 : 0.5);
}

View SwitchToggleStyle::makeBody(const ToggleStyleConfiguration &c) const {
  const bool on = c.isOn.get();
  const double k = controlScale(c.controlSize);
  // With k = 1 the padded knob is 18 + 2 × 2 = 22 wide and fills the track's height. Alignment
  // alone moves it, by 38 − 22 = 16.
  View track = ZStack(Alignment{on ? HorizontalAlignment::trailing() : HorizontalAlignment::leading(), VerticalAlignment::center()},
                      {Capsule().fill(on ? ShapeStyle::tint() : ShapeStyle(Color::black().opacity(0.12))),
                       Circle()
                           .fill(Color::white())
                           .shadow(Color::black().opacity(0.25), 1, 0, 0.5)
                           .frame(18 * k, 18 * k)
                           .padding(2 * k)})
                   .frame(38 * k, 22 * k)
                   .animation(Animation::snappy(0.25), on);
  return toggle_detail::tappable(HStack(VerticalAlignment::center(), 8.0, {c.label, track}), c.isOn)
      .opacity(c.isEnabled ? 1.0 : 0.5);
}

View ButtonToggleStyle::makeBody(const ToggleStyleConfiguration &c) const {
  // Copied so that the action holds its own binding rather than a reference to c.
  auto isOn = c.isOn;
  const Button button([isOn] { isOn.set(!isOn.get()); }, c.label);
  if (isOn.get()) return button.buttonStyle(BorderedProminentButtonStyle());
  return button.buttonStyle(BorderedButtonStyle());
}

namespace detail {
View makeToggleStyle(View content, std::shared_ptr<const ToggleStyle> style) {
  return makeEnvironment(std::move(content), [style](EnvironmentValues &e) { e.set<ToggleStyleKey>(style); });
}
}  // namespace detail

}  // namespace ui
