/*
 * Builds buttons, their styles and their keyboard shortcuts. Button::body reads the environment
 * and takes one of three forms: a menu row inside a menu, the body of a primitive style, which
 * gets the action to run itself, or an ordinary style's body wrapped in a press gesture. Style
 * modifiers reach the button only through environment keys, while a shortcut is attached to the
 * node it wraps. The accessibility trait and the shortcut are added last, alike for all three
 * forms.
 */
#include "platform/ui/Button.h"

#include "platform/ui/Label.h"
#include "platform/ui/Modifier.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"

namespace ui {

namespace button_detail {

class ShortcutModifier final : public detail::Modifier<ShortcutModifier, detail::TransparentModifier> {
 public:
  ShortcutModifier(View content, KeyboardShortcut s, std::function<void()> action, bool pressesButton)
      : Modifier(std::move(content)),
        shortcut_(std::move(s)),
        action_(std::move(action)),
        pressesButton_(pressesButton) {}
  void attachTo(Node &node) const override {
    // Appends, so several shortcuts can sit on one node, each with its own action.
    node.attachments().shortcuts.push_back(
        {shortcut_.key, shortcut_.text, shortcut_.modifiers, action_, pressesButton_});
  }

 private:
  KeyboardShortcut shortcut_;
  std::function<void()> action_;
  bool pressesButton_;
};

// Carries one kind of style at a time: the make functions below pass null for the other, and a
// non-null primitive style decides which key is set.
class StyleEnvironmentModifier final : public detail::Modifier<StyleEnvironmentModifier, detail::TransparentModifier> {
 public:
  StyleEnvironmentModifier(View content, std::shared_ptr<const ButtonStyle> style,
                           std::shared_ptr<const PrimitiveButtonStyle> primitive)
      : Modifier(std::move(content)), style_(std::move(style)), primitive_(std::move(primitive)) {}
  void applyTransparent(TransparentScope &scope) const override {
    // The nearest style wins: a plain style inside a primitive style's button replaces it.
    if (primitive_) {
      // ButtonStyleKey is left alone, so a button inside the primitive style's body, where this
      // key is cleared again, still finds the ordinary style set further out.
      scope.env.set<PrimitiveButtonStyleKey>(primitive_);
    } else {
      scope.env.set<ButtonStyleKey>(style_);
      scope.env.set<PrimitiveButtonStyleKey>(nullptr);
    }
  }

 private:
  std::shared_ptr<const ButtonStyle> style_;
  std::shared_ptr<const PrimitiveButtonStyle> primitive_;
};

// The destructive role beats whatever style is passed in, a tint included.
ShapeStyle roleStyle(ButtonRole role, const ShapeStyle &normal) {
  return role == ButtonRole::destructive ? ShapeStyle(Color::red()) : normal;
}

// A row of a menu: the label on the leading side, highlighted under the pointer.
struct MenuRow : Component<MenuRow> {
  View label;
  std::function<void()> action;
  // May be empty; when set it is called before the action, so the menu is told to close first.
  std::function<void()> close;
  ButtonRole role;
  View body(Context &ctx) const {
    auto hovering = ctx.state(false);
    const bool enabled = ctx.environment<IsEnabledKey>();
    // A disabled row is never highlighted, even with the pointer over it.
    const bool lit = *hovering && enabled;
    // Copied into locals so that the gesture's closure owns them and doesn't point back into this
    // component value.
    auto act = action;
    auto closeMenu = close;
    GestureSpec press;
    press.kind = GestureSpec::Kind::press;
    press.onTrigger = [act, closeMenu] {
      if (closeMenu) closeMenu();
      if (act) act();
    };
    return detail::makeGesture(
        // The label before the spacer: a label with an icon could otherwise be squeezed to wrap.
        HStack(0, {label.layoutPriority(1), Spacer(0)})
            .foregroundStyle(lit ? ShapeStyle(Color::white()) : roleStyle(role, ShapeStyle::primary()))
            .padding(EdgeInsets(4, 10, 4, 10))
            .frame(FrameLimits{.minWidth = 140.0, .maxWidth = infinity, .alignment = Alignment::leading()})
            .background(RoundedRectangle(4).fill(lit ? ShapeStyle(Color::accentColor()) : ShapeStyle(Color::clear())))
            .contentShape(Rectangle())
            .opacity(enabled ? 1.0 : 0.4)
            .onHover([hovering](bool h) { hovering = h; }),
        std::move(press));
  }
};

// The light bezel. A tint set on the button colours its label and washes the
// bezel with it; without one the label keeps the primary style.
struct BorderedBody : Component<BorderedBody> {
  ButtonStyleConfiguration c;
  View body(Context &ctx) const {
    const std::optional<Color> tint = ctx.environment<TintKey>();
    const Color fill = c.isPressed ? Color::white(0.84) : Color::white(1.0);
    // Scales padding and minimum height but not the corner radius or border. At a scale of 1.5 the
    // bezel is at least 33 high with 15 of padding on each side.
    const double k = controlScale(c.controlSize);
    View bezel = RoundedRectangle(6).fill(fill);
    // The wash is translucent and lies over the fill, so the darker pressed shade still shows
    // through it.
    if (tint) bezel = bezel.overlay(RoundedRectangle(6).fill(tint->opacity(0.14)));
    return c.label.foregroundStyle(roleStyle(c.role, tint ? ShapeStyle(*tint) : ShapeStyle::primary()))
        .lineLimit(1)
        .padding(EdgeInsets(3 * k, 10 * k, 3 * k, 10 * k))
        .frame(FrameLimits{.minHeight = 22.0 * k})
        .background(bezel.overlay(RoundedRectangle(6).strokeBorder(Color::black().opacity(0.12), 0.5))
                        .shadow(Color::black().opacity(0.12), 0.5, 0, 0.5))
        .contentShape(Rectangle())
        .opacity(c.isEnabled ? 1.0 : 0.5);
  }
};

}  // namespace button_detail

Button::Button(const QString &title, std::function<void()> action, ButtonRole role)
    : action_(std::move(action)), label_(Text(title)), role_(role) {}

Button::Button(const QString &title, const QString &systemImage, std::function<void()> action, ButtonRole role)
    : action_(std::move(action)), label_(Label(title, systemImage)), role_(role) {}

View Button::body(Context &ctx) const {
  // Taken before the branches, so the form the button takes doesn't change which state it asks
  // for.
  auto pressed = ctx.state(false);
  const bool enabled = ctx.environment<IsEnabledKey>();
  const auto shortcut = ctx.environment<KeyboardShortcutKey>();
  auto action = action_;
  View body;
  if (auto close = ctx.environment<MenuItemContextKey>()) {
    // The key is cleared for what is inside the row, or a button within the label would turn into
    // a menu row as well.
    body = button_detail::MenuRow{{}, label_, action, close, role_}.environment<MenuItemContextKey>({});
  } else if (auto primitive = ctx.environment<PrimitiveButtonStyleKey>()) {
    // When disabled, the style receives an empty action and so has nothing to run.
    PrimitiveButtonStyleConfiguration c{label_, role_, enabled ? action : std::function<void()>()};
    // Both keys are cleared inside the style's body. A style that builds a Button would otherwise
    // be applied to that button again without end, and the inner button would register the
    // shortcut a second time.
    body = primitive->makeBody(c)
               .environment<PrimitiveButtonStyleKey>(nullptr)
               .environment<KeyboardShortcutKey>(std::nullopt);
  } else {
    auto style = ctx.environment<ButtonStyleKey>();
    if (!style) style = std::make_shared<AutomaticButtonStyle>();
    GestureSpec press;
    press.kind = GestureSpec::Kind::press;
    press.onPressed = [pressed](bool p) { pressed = p; };
    press.onTrigger = action;
    const ControlSize size = ctx.environment<ControlSizeKey>();
    // At regular size the label keeps the font it inherits; other sizes set one to match.
    View label = size == ControlSize::regular ? label_ : label_.font(Font::system(controlFontSize(size)));
    // Requiring `enabled` here draws a button that is disabled in mid-press as released.
    body = detail::makeGesture(style->makeBody({label, *pressed && enabled, role_, enabled, size}), std::move(press))
               .environment<KeyboardShortcutKey>(std::nullopt);
  }
  body = body.accessibilityAddTraits(AccessibilityTrait::button);
  // The shortcut was read from the environment outside the body, so clearing the key within
  // doesn't lose it. A disabled button, or one without an action, registers none.
  if (shortcut && enabled && action) body = detail::makeShortcut(body, *shortcut, action, true);
  return body;
}

View AutomaticButtonStyle::makeBody(const ButtonStyleConfiguration &c) const { return BorderedButtonStyle().makeBody(c); }

View BorderedButtonStyle::makeBody(const ButtonStyleConfiguration &c) const {
  return View(button_detail::BorderedBody{{}, c});
}

View BorderedProminentButtonStyle::makeBody(const ButtonStyleConfiguration &c) const {
  // A destructive button is filled red even under a tint; the label stays white in both cases.
  const ShapeStyle fill = c.role == ButtonRole::destructive ? ShapeStyle(Color::red()) : ShapeStyle::tint();
  const double k = controlScale(c.controlSize);
  return c.label.foregroundStyle(Color::white())
      .lineLimit(1)
      .padding(EdgeInsets(3 * k, 10 * k, 3 * k, 10 * k))
      .frame(FrameLimits{.minHeight = 22.0 * k})
      .background(RoundedRectangle(6).fill(fill).brightness(c.isPressed ? -0.1 : 0.0))
      .contentShape(Rectangle())
      .opacity(c.isEnabled ? 1.0 : 0.5);
}

View PlainButtonStyle::makeBody(const ButtonStyleConfiguration &c) const {
  View label = c.role == ButtonRole::destructive ? c.label.foregroundStyle(Color::red()) : c.label;
  // Disabled is tested first: a disabled button shows at 0.4 whether or not it is pressed, an
  // enabled one at 0.6 while pressed.
  return label.opacity(!c.isEnabled ? 0.4 : c.isPressed ? 0.6 : 1.0);
}

View BorderlessButtonStyle::makeBody(const ButtonStyleConfiguration &c) const {
  return c.label.foregroundStyle(button_detail::roleStyle(c.role, ShapeStyle::tint()))
      .opacity(!c.isEnabled ? 0.4 : c.isPressed ? 0.55 : 1.0);
}

namespace detail {

View makeShortcut(View content, KeyboardShortcut shortcut, std::function<void()> action, bool pressesButton) {
  return View(std::make_shared<button_detail::ShortcutModifier>(std::move(content), std::move(shortcut),
                                                                std::move(action), pressesButton));
}
View makeButtonStyle(View content, std::shared_ptr<const ButtonStyle> style) {
  // The null primitive style makes the modifier take its ordinary branch, which also clears any
  // primitive style set further out.
  return View(std::make_shared<button_detail::StyleEnvironmentModifier>(std::move(content), std::move(style), nullptr));
}
View makePrimitiveButtonStyle(View content, std::shared_ptr<const PrimitiveButtonStyle> style) {
  return View(std::make_shared<button_detail::StyleEnvironmentModifier>(std::move(content), nullptr, std::move(style)));
}

}  // namespace detail

}  // namespace ui
