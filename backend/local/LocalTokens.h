// Signed JSON Web Tokens as the local backend hands them out: HS256 over a
// per-server secret, "exp" in seconds since 1970 on the shared clock.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace localbackend {

class LocalTokens {
 public:
  explicit LocalTokens(QByteArray secret);

  QString mint(const QJsonObject &claims) const;
  // The claims of a token this server signed, expired or not; none for a forgery.
  std::optional<QJsonObject> verify(const QString &token) const;
  static bool isExpired(const QJsonObject &claims);  // against platform::Clock

 private:
  QByteArray secret_;
};

}  // namespace localbackend
