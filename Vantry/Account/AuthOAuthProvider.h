// The OAuth sign-in providers, in the order the gate shows their buttons.
#pragma once

#include <QString>

#include <array>

namespace vantry {

enum class AuthOAuthProvider { apple, google };

inline constexpr std::array<AuthOAuthProvider, 2> kAllAuthOAuthProviders{AuthOAuthProvider::apple,
                                                                        AuthOAuthProvider::google};

inline QString rawValue(AuthOAuthProvider p) {
  return p == AuthOAuthProvider::apple ? QStringLiteral("apple") : QStringLiteral("google");
}

inline QString title(AuthOAuthProvider p) {
  return p == AuthOAuthProvider::apple ? QStringLiteral("Continue with Apple")
                                       : QStringLiteral("Continue with Google");
}

}  // namespace vantry
