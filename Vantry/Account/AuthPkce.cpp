/*
 * Makes the random values that tie a browser or mail sign-in to its callback: the challenge and
 * state go out, while the verifier is kept to redeem the returned code.
 */
#include "AuthPkce.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QRandomGenerator>

namespace vantry {
namespace auth_pkce_detail {

QString randomToken(int bytes) {
  QByteArray raw(bytes, Qt::Uninitialized);
  QRandomGenerator::system()->generate(raw.begin(), raw.end());
  // The URL-safe alphabet without padding lets redirectTo append the state unescaped; 32 bytes
  // become 43 characters, 18 become 24.
  return QString::fromLatin1(raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

}  // namespace auth_pkce_detail

AuthPkce AuthPkce::make() {
  AuthPkce p;
  p.verifier = auth_pkce_detail::randomToken(32);
  p.challenge = challengeFor(p.verifier);
  p.state = auth_pkce_detail::randomToken(18);
  return p;
}

QString AuthPkce::challengeFor(const QString &verifier) {
  const QByteArray digest = QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256);
  return QString::fromLatin1(digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString AuthPkce::redirectTo() const { return QStringLiteral("vantry://auth-callback?state=") + state; }

}  // namespace vantry
