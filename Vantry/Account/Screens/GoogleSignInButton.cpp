/*
 * Draws the Google button and its mark; the button sets no height of its own and ignores no taps
 * while loading, as AuthProviderButton does both around it.
 */
#include "GoogleSignInButton.h"

#include "Account/Screens/AccountAssets.h"
#include "Account/Screens/AuthFormStyle.h"
#include "Kit/ColorHex.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace vantry {

ui::View GoogleGMark::body() const {
  // The mark is looked up by name, so the assets have to be registered before the image is made.
  ensureAccountAssets();
  return ui::Image(QStringLiteral("GoogleG"))
      .resizable()
      .scaledToFit()
      .frame(size, size)
      .accessibilityHidden(true);
}

ui::View GoogleSignInButton::body() const {
  const ui::Color light = colorFromHex(u"E3E3E3");
  const ui::Capsule capsule(ui::RoundedCornerStyle::continuous);
  // While loading, the spinner replaces both mark and title, so the spoken name has to come from
  // the label AuthProviderButton sets.
  const ui::View content =
      isLoading ? ui::View(ui::ProgressView().tint(light))
                : ui::View(ui::HStack(
                      ui::VerticalAlignment::center(), 13.0,
                      {GoogleGMark(23.4), ui::Text(title)
                                              .font(ui::Font::system(18.2, ui::Font::Weight::medium))
                                              .foregroundStyle(light)
                                              .lineLimit(1)}));
  // The label fills the space it is offered before the capsule is drawn, so fill, rim and tap area
  // share the same bounds.
  const ui::View label = content.padding(ui::Edges::horizontal(), 15.6)
                             .frameMax()
                             .background(colorFromHex(u"131314"), ui::AnyShape(capsule))
                             .overlay(capsule.stroke(colorFromHex(u"8E918F"), 1))
                             .contentShape(ui::AnyShape(capsule));
  return AuthFormStyle::button(ui::Button(action, label));
}

}  // namespace vantry
