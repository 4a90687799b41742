// A proof-key sign-in: the secret verifier this app keeps, the challenge the
// backend is told, and the state value the callback link must carry back. A
// link whose code was not minted for our challenge cannot be exchanged, and a
// link without our state is not ours.
#pragma once

#include <QString>

namespace vantry {

struct AuthPkce {
  QString verifier;   // 43 characters of base64url, never sent before the exchange
  QString challenge;  // base64url(SHA-256(verifier))
  QString state;

  static AuthPkce make();
  static QString challengeFor(const QString &verifier);
  // The callback address with the state in its query.
  QString redirectTo() const;
};

}  // namespace vantry
