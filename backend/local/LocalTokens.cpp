/*
 * Builds and checks tokens of three dot-joined parts, header, payload and signature. Minting and
 * verifying both run HMAC-SHA256 over the encoded text of the first two parts, so a token passes
 * wherever the same secret is held. Verifying doesn't look at "exp": a caller that needs a live
 * token passes the returned claims to isExpired afterwards.
 */
#include "LocalTokens.h"

#include "platform/core/Date.h"

#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QStringList>

namespace localbackend {
namespace local_tokens_detail {

QByteArray b64url(const QByteArray &bytes) {
  return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

}  // namespace local_tokens_detail

LocalTokens::LocalTokens(QByteArray secret) : secret_(std::move(secret)) {}

QString LocalTokens::mint(const QJsonObject &claims) const {
  namespace d = local_tokens_detail;
  const QByteArray header = d::b64url(R"({"alg":"HS256","typ":"JWT"})");
  const QByteArray payload = d::b64url(QJsonDocument(claims).toJson(QJsonDocument::Compact));
  const QByteArray signingInput = header + '.' + payload;
  const QByteArray signature =
      d::b64url(QMessageAuthenticationCode::hash(signingInput, secret_, QCryptographicHash::Sha256));
  return QString::fromLatin1(signingInput + '.' + signature);
}

std::optional<QJsonObject> LocalTokens::verify(const QString &token) const {
  namespace d = local_tokens_detail;
  const QStringList parts = token.split(u'.');
  if (parts.size() != 3) return std::nullopt;
  // Signed again over the text as received, not over rewritten JSON, so key order and spacing
  // can't matter. The header is never decoded, so its "alg" has no say.
  const QByteArray signingInput = (parts[0] + u'.' + parts[1]).toLatin1();
  const QByteArray expected =
      d::b64url(QMessageAuthenticationCode::hash(signingInput, secret_, QCryptographicHash::Sha256));
  if (expected != parts[2].toLatin1()) return std::nullopt;
  const auto payload = QByteArray::fromBase64Encoding(parts[1].toLatin1(), QByteArray::Base64UrlEncoding);
  if (!payload) return std::nullopt;
  const QJsonDocument doc = QJsonDocument::fromJson(*payload);
  if (!doc.isObject()) return std::nullopt;
  return doc.object();
}

bool LocalTokens::isExpired(const QJsonObject &claims) {
  const QJsonValue exp = claims.value(QStringLiteral("exp"));
  // Claims without a numeric "exp" never expire. The bound is inclusive: 1000 is expired at
  // 1000.0.
  if (!exp.isDouble()) return false;
  return platform::Date::now().timeIntervalSince1970() >= exp.toDouble();
}

}  // namespace localbackend
