#include "AuthProviderButton.h"

#include "Account/Screens/AppleSignInButton.h"
#include "Account/Screens/GoogleSignInButton.h"

namespace vantry {

ui::View AuthProviderButton::body() const {
  const ui::View content =
      provider == AuthOAuthProvider::google
          ? ui::View(GoogleSignInButton(title(AuthOAuthProvider::google), isLoading, action))
          : ui::View(AppleSignInButton(isLoading, action));
  const bool takesTaps = isEnabled && !isLoading;
  ui::View button = content.frame(std::nullopt, 52)
                        .frameMaxWidth()
                        .opacity(isEnabled ? 1.0 : 0.5)
                        .allowsHitTesting(takesTaps)
                        .accessibilityLabel(title(provider))
                        .accessibilityIdentifier(QStringLiteral("btn-continue-") + rawValue(provider));
  // Taps are ignored rather than the button disabled (which would dim a
  // loading button); assistive technologies still hear that it is off.
  if (!takesTaps) button = button.accessibilityAddTraits(ui::AccessibilityTrait::notEnabled);
  return button;
}

}  // namespace vantry
