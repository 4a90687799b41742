/*
 * Draws a full-size black capsule holding either a spinner or the logo and title, then wraps it in
 * a button that runs the caller's action. One capsule value serves as background, border, hit area
 * and clip, so the four outlines agree. The caller owns the loading flag; nothing here changes it.
 */
#include "AppleSignInButton.h"

#include "Account/Screens/AccountAssets.h"
#include "Account/Screens/AuthFormStyle.h"
#include "Account/AuthOAuthProvider.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace vantry {

ui::View AppleSignInButton::body() const {
  // Called ahead of the image below, which is looked up by the name AppleLogo.
  ensureAccountAssets();
  const ui::Capsule capsule(ui::RoundedCornerStyle::continuous);
  // While loading, the spinner takes the label's place (as on the Google button).
  const ui::View content =
      isLoading ? ui::View(ui::ProgressView().tint(ui::Color::white()))
                : ui::View(ui::HStack(ui::VerticalAlignment::center(), 8.0,
                                      {ui::Image(QStringLiteral("AppleLogo"))
                                           .resizable()
                                           .scaledToFit()
                                           .frame(17, 20)
                                           .accessibilityHidden(true),
                                       ui::Text(title(AuthOAuthProvider::apple))
                                           .font(ui::Font::system(18.2, ui::Font::Weight::medium))
                                           .foregroundStyle(ui::Color::white())
                                           .lineLimit(1)}));
  // The frame grows before the background is drawn, so the capsule keeps its size when the small
  // spinner replaces the label.
  const ui::View face = content.padding(ui::Edges::horizontal(), 15.6)
                            .frameMax()
                            .background(ui::Color::black(), ui::AnyShape(capsule))
                            .overlay(capsule.stroke(ui::Color::white().opacity(0.35), 1))
                            .contentShape(ui::AnyShape(capsule));
  return AuthFormStyle::button(ui::Button(action, face)).clipShape(ui::AnyShape(capsule));
}

}  // namespace vantry
