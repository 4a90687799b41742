// The JSON records of the backend's auth API: what the token, sign-up and
// verify endpoints return, the user and session objects inside, the error body,
// and the reply of an e-mail change. Keys are the wire keys, taken literally.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace vantry {

struct SupabaseSession {
  QString accessToken;                  // "access_token", required
  std::optional<QString> refreshToken;  // "refresh_token"
  std::optional<qint64> expiresIn;      // "expires_in", seconds
  std::optional<double> expiresAt;      // "expires_at", seconds since 1970

  QJsonObject toJson() const;
  static std::optional<SupabaseSession> fromJson(const QJsonObject &o);
  bool operator==(const SupabaseSession &) const = default;
};

struct SupabaseUser {
  QString id;                    // "id", required
  std::optional<QString> email;  // "email"
  std::optional<QString> phone;  // "phone"

  QJsonObject toJson() const;
  static std::optional<SupabaseUser> fromJson(const QJsonObject &o);
  static std::optional<SupabaseUser> decode(const QByteArray &body);
  bool operator==(const SupabaseUser &) const = default;
};

struct SupabaseAuthResponse {
  std::optional<QString> accessToken;
  std::optional<QString> refreshToken;
  std::optional<qint64> expiresIn;
  std::optional<double> expiresAt;
  SupabaseUser user;  // required: a reply without "user" does not decode
  std::optional<SupabaseSession> session;

  // The session's access token when there is a session, else the top-level one.
  std::optional<QString> effectiveAccessToken() const;

  QJsonObject toJson() const;
  static std::optional<SupabaseAuthResponse> fromJson(const QJsonObject &o);
  static std::optional<SupabaseAuthResponse> decode(const QByteArray &body);
  bool operator==(const SupabaseAuthResponse &) const = default;
};

struct SupabaseErrorResponse {
  std::optional<QString> msg;
  std::optional<QString> error;
  std::optional<QString> message;
  std::optional<QString> errorDescription;  // "error_description"
  std::optional<QString> errorCode;         // "error_code"

  static std::optional<SupabaseErrorResponse> decode(const QByteArray &body);
  // The first of msg, error, error_description and message that is present,
  // even when it is empty (an empty one ends the search).
  std::optional<QString> firstText() const;
};

// The reply of PUT /auth/v1/user.
struct SupabaseUpdatedUser {
  QString id;
  std::optional<QString> email;
  std::optional<QString> newEmail;  // "new_email": present while a change waits for confirmation

  static std::optional<SupabaseUpdatedUser> decode(const QByteArray &body);
};

}  // namespace vantry
