/*
 * Dresses views in the tool's palette by wrapping them in modifiers and returning the result.
 * Colours are read from the current theme when a function is called, so a view built earlier keeps
 * the colours it was given. The two button functions only attach a style; the pill itself is drawn
 * in `makeBody` from the button's enabled and pressed state. The panel actions at the end share
 * one flag, and only its change to false leads to the dismissal callback.
 */
#include "ShinglesStyle.h"

#include "ShinglesTheme.h"

#include "platform/ui/Animation.h"
#include "platform/ui/ControlModifiers.h"
#include "platform/ui/EffectModifiers.h"
#include "platform/ui/LayoutModifiers.h"
#include "platform/ui/List.h"
#include "platform/ui/ShapeStyle.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/TextModifiers.h"

namespace shingles {

ui::View ShinglesButtonStyle::makeBody(const ui::ButtonStyleConfiguration &c) const {
  const ShinglesTheme &t = ShinglesTheme::current();
  const bool primary = kind_ == Kind::primary;
  const ui::Capsule pill(ui::RoundedCornerStyle::continuous);
  // The order matters: padding comes before the background, so the fill covers the label and its
  // margins. With the two swapped, the pill would hug the text.
  ui::View label = c.label.font(ui::Font::callout().weight(primary ? ui::Font::Weight::semibold : ui::Font::Weight::medium))
                       .padding(ui::Edges::horizontal(), 16)
                       .padding(ui::Edges::vertical(), 8)
                       .background(pill.fill(primary ? t.accentFill : t.surfaceRaised));
  // The outline is centred on the pill's edge: half of it lies outside the fill.
  if (!primary) label = label.overlay(pill.stroke(t.separator, 1.0));
  // The content shape makes the pill the area that takes presses, not its bounding box. The
  // animation is tied to `isPressed`, so it is a press or release that starts the easing.
  return label.foregroundStyle(primary ? t.onAccent : t.textPrimary)
      .contentShape(ui::AnyShape(pill))
      .opacity(c.isEnabled ? 1.0 : 0.4)
      .scaleEffect(c.isPressed ? 0.97 : 1.0)
      .animation(ui::Animation::easeOut(0.12), c.isPressed);
}

ui::View shinglesPrimaryButton(ui::View view) {
  return view.buttonStyle(ShinglesButtonStyle(ShinglesButtonStyle::Kind::primary));
}
ui::View shinglesSecondaryButton(ui::View view) {
  return view.buttonStyle(ShinglesButtonStyle(ShinglesButtonStyle::Kind::secondary));
}

ui::View shinglesLocalTheme(ui::View view) {
  return view.environmentColorScheme(ShinglesTheme::colorScheme()).tint(ShinglesTheme::current().accent);
}

ui::View shinglesThemed(ui::View view) {
  // The kit has no preferred scheme per window or sheet: the scheme set at the
  // root covers everything the screen draws, and the screens fill their sheets.
  return shinglesLocalTheme(std::move(view));
}

ui::View shinglesBarBackground(ui::View view, ui::Alignment hairline) {
  const ShinglesTheme &t = ShinglesTheme::current();
  // The line is an overlay, so it adds nothing to the bar's height. Its height is fixed at 0.5 and
  // its width is left free to stretch across the bar.
  return view.background(t.surface).overlay(ui::Rectangle().fill(t.separator).frame(std::nullopt, 0.5).frameMaxWidth(),
                                            hairline);
}

ui::View shinglesHiddenScrollBackground(ui::View view) { return view; }

ui::View shinglesListRow(ui::View row) { return ui::listRowBackground(std::move(row), ShinglesTheme::current().surface); }

ui::View shinglesSectionHeader(ui::View view) {
  // Clearing the text case leaves the header's letters as they were written.
  return view.font(ShinglesTheme::footnoteSemibold())
      .foregroundStyle(ShinglesTheme::current().textSecondary)
      .textCase(std::nullopt);
}

ui::View shinglesIconStyle(ui::View view) {
  const ui::Color &icon = ShinglesTheme::current().icon;
  // Both are set because controls take their colour from the tint, while text and symbols take the
  // foreground style.
  return view.tint(icon).foregroundStyle(icon);
}

ui::View shinglesOverlayIcon(ui::View view) {
  const ShinglesTheme &t = ShinglesTheme::current();
  return view.foregroundStyle(t.overlayIcon).shadow(t.overlayIconShadow, 3, 0, 1);
}

ui::View shinglesScreenStyle(ui::View view) {
  const ShinglesTheme &t = ShinglesTheme::current();
  return view.tint(t.accent).foregroundStyle(t.textPrimary).background(ShinglesTheme::backgroundGradient());
}

ui::View shinglesFullBackground(ui::View view) {
  // The view must grow to its container before the gradient goes behind it; in the other order the
  // gradient would be only as large as the content.
  return view.frameMax().background(ShinglesTheme::backgroundGradient());
}

ui::View shinglesLineSpacing(ui::View view) { return view.lineSpacing(4); }

// Unlike `shinglesFullBackground`, this does not enlarge the view, so the gradient covers just the
// size the content takes.
ui::View shinglesSheetBackground(ui::View view) { return view.background(ShinglesTheme::backgroundGradient()); }

// Only clears the flag. Calling `onDismiss` here as well would run it a second time when the
// change reaches `presentedChanged`.
void ShinglesPanelActions::scrimTapped() const { isPresented.set(false); }
void ShinglesPanelActions::exitCommand() const { isPresented.set(false); }
void ShinglesPanelActions::presentedChanged(bool now) const {
  // The change to true is ignored, and an empty callback is allowed.
  if (!now && onDismiss) onDismiss();
}

}  // namespace shingles
