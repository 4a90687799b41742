/*
 * Turns JSON bodies into typed auth records and turns some of those records back into JSON. A
 * decode first needs the bytes to parse to a top-level object, then a Reader pulls out the keys
 * and remembers whether one had the wrong type. The record is returned only if that flag held and
 * its required keys were present, so a caller gets a whole record or nothing. Nested user and
 * session objects go through their own fromJson with a Reader of their own.
 */
#include "SupabaseAuthResponse.h"

#include "platform/core/Json.h"

#include <QJsonDocument>

#include <cmath>

namespace vantry {
namespace supabase_auth_detail {

// A strict reading, as a plain decoder has it: a missing or null optional key is
// absent, a key of the wrong type fails the whole record.
struct Reader {
  // Held by reference, so the object must outlive the Reader; the decoders below keep it in a
  // parameter or a local.
  const QJsonObject &o;
  // Starts true and is only ever lowered. The getters return nothing both for an absent key and
  // for one of the wrong type, so this flag alone tells the two apart and must be checked after
  // the last read.
  bool ok = true;

  std::optional<QString> text(QLatin1StringView key) {
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull()) return std::nullopt;
    if (!v.isString()) {
      ok = false;
      return std::nullopt;
    }
    return v.toString();
  }
  std::optional<double> number(QLatin1StringView key) {
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull()) return std::nullopt;
    if (!v.isDouble()) {
      ok = false;
      return std::nullopt;
    }
    return v.toDouble();
  }
  // Built on number(), so an absent key stays absent and a string already lowers ok there. JSON
  // numbers arrive as doubles: 3600 passes as 3600, while 3600.5 differs from its floor and fails
  // the record.
  std::optional<qint64> integer(QLatin1StringView key) {
    const auto d = number(key);
    if (!d) return std::nullopt;
    if (!std::isfinite(*d) || std::floor(*d) != *d) {
      ok = false;
      return std::nullopt;
    }
    return qint64(*d);
  }
  std::optional<QJsonObject> object(QLatin1StringView key) {
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull()) return std::nullopt;
    if (!v.isObject()) {
      ok = false;
      return std::nullopt;
    }
    return v.toObject();
  }
};

// Valid JSON is not enough: a body such as [] parses without error but is no object, and gives
// nothing.
std::optional<QJsonObject> parseObject(const QByteArray &body) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  return doc.object();
}

}  // namespace supabase_auth_detail

using supabase_auth_detail::Reader;

QJsonObject SupabaseSession::toJson() const {
  QJsonObject o;
  o.insert(QLatin1String("access_token"), accessToken);
  platform::json::put(o, QLatin1String("refresh_token"), refreshToken);
  platform::json::put(o, QLatin1String("expires_in"), expiresIn);
  platform::json::put(o, QLatin1String("expires_at"), expiresAt);
  return o;
}

std::optional<SupabaseSession> SupabaseSession::fromJson(const QJsonObject &o) {
  Reader r{o};
  SupabaseSession s;
  const auto access = r.text(QLatin1String("access_token"));
  s.refreshToken = r.text(QLatin1String("refresh_token"));
  s.expiresIn = r.integer(QLatin1String("expires_in"));
  s.expiresAt = r.number(QLatin1String("expires_at"));
  // One check after the reads covers a wrong type in an optional key as well as a missing
  // access_token. An empty token string counts as present and passes.
  if (!r.ok || !access) return std::nullopt;
  s.accessToken = *access;
  return s;
}

QJsonObject SupabaseUser::toJson() const {
  QJsonObject o;
  o.insert(QLatin1String("id"), id);
  platform::json::put(o, QLatin1String("email"), email);
  platform::json::put(o, QLatin1String("phone"), phone);
  return o;
}

std::optional<SupabaseUser> SupabaseUser::fromJson(const QJsonObject &o) {
  Reader r{o};
  SupabaseUser u;
  const auto id = r.text(QLatin1String("id"));
  u.email = r.text(QLatin1String("email"));
  u.phone = r.text(QLatin1String("phone"));
  if (!r.ok || !id) return std::nullopt;
  u.id = *id;
  return u;
}

std::optional<SupabaseUser> SupabaseUser::decode(const QByteArray &body) {
  const auto o = supabase_auth_detail::parseObject(body);
  return o ? fromJson(*o) : std::nullopt;
}

// Falls back to the top-level token only without a session; a session whose token is empty still
// wins.
std::optional<QString> SupabaseAuthResponse::effectiveAccessToken() const {
  if (session) return session->accessToken;
  return accessToken;
}

QJsonObject SupabaseAuthResponse::toJson() const {
  QJsonObject o;
  platform::json::put(o, QLatin1String("access_token"), accessToken);
  platform::json::put(o, QLatin1String("refresh_token"), refreshToken);
  platform::json::put(o, QLatin1String("expires_in"), expiresIn);
  platform::json::put(o, QLatin1String("expires_at"), expiresAt);
  o.insert(QLatin1String("user"), user.toJson());
  if (session) o.insert(QLatin1String("session"), session->toJson());
  return o;
}

std::optional<SupabaseAuthResponse> SupabaseAuthResponse::fromJson(const QJsonObject &o) {
  Reader r{o};
  SupabaseAuthResponse a;
  a.accessToken = r.text(QLatin1String("access_token"));
  a.refreshToken = r.text(QLatin1String("refresh_token"));
  a.expiresIn = r.integer(QLatin1String("expires_in"));
  a.expiresAt = r.number(QLatin1String("expires_at"));
  const auto user = r.object(QLatin1String("user"));
  const auto session = r.object(QLatin1String("session"));
  if (!r.ok || !user) return std::nullopt;
  // The nested reader has its own flag, so a bad key inside the user does not lower r.ok here; the
  // result has to be tested separately.
  const auto decodedUser = SupabaseUser::fromJson(*user);
  if (!decodedUser) return std::nullopt;
  a.user = *decodedUser;
  // An absent or null session is fine and stays empty. One that is there must decode: "session":
  // {} lacks its access_token and rejects the whole reply, even if the top-level token was good.
  if (session) {
    a.session = SupabaseSession::fromJson(*session);
    if (!a.session) return std::nullopt;
  }
  return a;
}

std::optional<SupabaseAuthResponse> SupabaseAuthResponse::decode(const QByteArray &body) {
  const auto o = supabase_auth_detail::parseObject(body);
  return o ? fromJson(*o) : std::nullopt;
}

// No key is required, so {} decodes to a record with no texts. A single key of the wrong type, say
// a numeric msg, still discards the others.
std::optional<SupabaseErrorResponse> SupabaseErrorResponse::decode(const QByteArray &body) {
  const auto o = supabase_auth_detail::parseObject(body);
  if (!o) return std::nullopt;
  Reader r{*o};
  SupabaseErrorResponse e;
  e.msg = r.text(QLatin1String("msg"));
  e.error = r.text(QLatin1String("error"));
  e.message = r.text(QLatin1String("message"));
  e.errorDescription = r.text(QLatin1String("error_description"));
  e.errorCode = r.text(QLatin1String("error_code"));
  if (!r.ok) return std::nullopt;
  return e;
}

std::optional<QString> SupabaseErrorResponse::firstText() const {
  if (msg) return msg;
  if (error) return error;
  if (errorDescription) return errorDescription;
  return message;
}

std::optional<SupabaseUpdatedUser> SupabaseUpdatedUser::decode(const QByteArray &body) {
  const auto o = supabase_auth_detail::parseObject(body);
  if (!o) return std::nullopt;
  Reader r{*o};
  SupabaseUpdatedUser u;
  const auto id = r.text(QLatin1String("id"));
  u.email = r.text(QLatin1String("email"));
  u.newEmail = r.text(QLatin1String("new_email"));
  // Only id is required; a reply without new_email decodes and leaves newEmail empty.
  if (!r.ok || !id) return std::nullopt;
  u.id = *id;
  return u;
}

}  // namespace vantry
