// The auth request routine, the e-mail code and magic link, and completing a
// callback link, for AuthManager.
#include "AuthManager.h"

#include "Backend/TransportError.h"

#include "platform/core/HttpClient.h"
#include "platform/core/Json.h"
#include "platform/core/Log.h"

#include <QJsonDocument>

namespace vantry {
namespace auth_links_detail {

// Shared by the token-hash, code and token roads of a callback link, so a dead link reads the same
// whichever form it took.
const QString kExpiredLink = QStringLiteral("That link has expired. Send yourself a new one.");

platform::Error decodingError() {
  return {QStringLiteral("DecodingError"), 4864, QStringLiteral("The server's reply couldn't be read.")};
}

// A sign-in reply: stored as the session when it is one.
platform::Result<void> storeReply(AuthManager &auth, const platform::Result<QByteArray> &reply,
                                  std::optional<QString> fallbackEmail) {
  // A failed request is passed on unchanged, with its code and userInfo, and the session in place
  // is not touched.
  if (!reply.ok()) return reply.error();
  const auto response = SupabaseAuthResponse::decode(reply.value());
  if (!response) return decodingError();
  auth.storeSession(*response, std::move(fallbackEmail));
  return platform::Result<void>::success();
}

}  // namespace auth_links_detail

// The backend's code travels in userInfo, apart from the sentence, so callers can branch on it
// through backendErrorCode without comparing text that may be reworded.
platform::Error AuthManager::authError(const QString &message, int code, const std::optional<QString> &backendCode) {
  platform::Error error(QStringLiteral("Auth"), code, message);
  if (backendCode) error.userInfo.emplace_back(QStringLiteral("SupabaseErrorCode"), *backendCode);
  return error;
}

std::optional<QString> AuthManager::backendErrorCode(const platform::Error &error) {
  for (const auto &[key, value] : error.userInfo)
    if (key == QLatin1String("SupabaseErrorCode")) return value;
  return std::nullopt;
}

// Returns nullopt for a code it does not know, and postAuth then falls back to the server's own
// text. Adding a code here also makes postAuth attach that code to the error, which is what signIn
// reads.
std::optional<QString> AuthManager::friendlyMessage(const std::optional<QString> &errorCode) {
  if (!errorCode) return std::nullopt;
  const QString &c = *errorCode;
  if (c == QLatin1String("over_email_send_rate_limit") || c == QLatin1String("over_request_rate_limit"))
    return QStringLiteral("That's a few too many in a row. Wait a minute and try again.");
  if (c == QLatin1String("otp_expired")) return QStringLiteral("That code has expired. Send yourself a new one.");
  if (c == QLatin1String("invalid_credentials"))
    return QStringLiteral("That email and password don't go together. Check both, or email yourself a link instead.");
  if (c == QLatin1String("email_not_confirmed"))
    return QStringLiteral("Confirm your email first — the link is in your inbox.");
  if (c == QLatin1String("user_already_exists") || c == QLatin1String("email_exists"))
    return QStringLiteral("There's already an account for that email. Sign in instead.");
  if (c == QLatin1String("weak_password")) return QStringLiteral("That password is too short. Six characters or more.");
  return std::nullopt;
}

void AuthManager::cancelSignInRequests() {
  // The order matters: requests under way hold the old token and are cancelled, then a fresh one
  // takes its place. Without the replacement, later sign-in requests would start with a token that
  // is already cancelled.
  signInCancellation_.cancel();
  signInCancellation_ = platform::CancellationToken();
}

// Posts to the auth API and hands back the raw body of a success without checking that it is JSON,
// so each caller has to decode it. A failure becomes the first sentence that fits: the friendly
// one, the server's text, then the caller's fallback.
QCoro::Task<platform::Result<QByteArray>> AuthManager::postAuth(QString path, QJsonObject body, QString fallback) {
  platform::HttpRequest request;
  request.method = "POST";
  // The path may bring its own query, because the whole address is parsed as one string:
  // "token?grant_type=password" ends up as /auth/v1/token with grant_type in the query.
  request.url = QUrl(supabaseURL + QStringLiteral("/auth/v1/") + path);
  request.timeoutMs = 60000;
  request.cancellation = signInCancellation_;
  request.header("Content-Type", "application/json").header("apikey", supabaseAnonKey.toUtf8());
  request.body = platform::json::compact(body);
  const platform::HttpResponse reply = co_await platform::HttpClient::shared().send(std::move(request));
  // Something answered, but not the auth API: the caller's own sentence.
  if (reply.notHttp) co_return authError(fallback, 400);
  if (reply.isTransportError()) co_return transportError(reply);
  if (reply.isSuccess()) co_return reply.body;

  const std::optional<SupabaseErrorResponse> err = SupabaseErrorResponse::decode(reply.body);
  // Only this branch keeps the backend's code. An unknown code falls through to the server's text
  // below, and that error carries the HTTP status alone.
  if (err && err->errorCode)
    if (const auto sentence = friendlyMessage(err->errorCode))
      co_return authError(*sentence, reply.status, err->errorCode);
  if (err) {
    const std::optional<QString> text = err->firstText();
    if (text && !text->isEmpty()) co_return authError(*text, reply.status);
  }
  co_return authError(fallback, reply.status);
}

QCoro::Task<platform::Result<void>> AuthManager::sendEmailLink(QString email) {
  QJsonObject body;
  body.insert(QLatin1String("email"), email);
  // Lets the backend create an account for an address it does not know, so one request serves both
  // signing in and signing up.
  body.insert(QLatin1String("create_user"), true);
  const AuthPkce pkce = beginEmailSignIn(body);
  const platform::Result<QByteArray> reply = co_await postAuth(
      QStringLiteral("otp"), body, QStringLiteral("Couldn't send the link. Check the address and try again."));
  if (!reply.ok()) co_return reply.error();
  // A success page that is not the auth API's JSON (a captive portal, a proxy)
  // sent no mail; the gate must not wait for one.
  const auto parsed = platform::json::parse(reply.value());
  if (!parsed || !parsed->isObject())
    co_return authError(QStringLiteral("Couldn't send the link. Check the address and try again."), 400);
  // Noted last, since callback links are taken only while a sign-in is pending; a request that
  // failed must not open that window.
  notePendingEmailSignIn(pkce);
  co_return platform::Result<void>::success();
}

QCoro::Task<platform::Result<void>> AuthManager::verifyEmailCode(QString code, QString email) {
  // Keeps the digits and drops the rest, so a pasted "123 456" is sent as "123456". Input such as
  // "abc" leaves nothing and ends with an error before any request is made.
  QString digits;
  for (QChar c : code)
    if (c.isDigit()) digits += c;
  if (digits.isEmpty()) co_return authError(QStringLiteral("Enter the code first."), 400);
  QJsonObject body;
  body.insert(QLatin1String("email"), email);
  body.insert(QLatin1String("token"), digits);
  body.insert(QLatin1String("type"), QStringLiteral("email"));
  const platform::Result<QByteArray> reply = co_await postAuth(
      QStringLiteral("verify"), body, QStringLiteral("That code didn't work. It may have expired — send a new one."));
  co_return auth_links_detail::storeReply(*this, reply, email);
}

// Takes each kind of outcome down its own road to storeSession: a token hash is verified, a code
// is exchanged with the waiting verifier, and tokens are checked against the user endpoint.
QCoro::Task<platform::Result<void>> AuthManager::completeLink(AuthLinkCallback::Outcome outcome) {
  if (const auto *failure = std::get_if<AuthLinkCallback::Failure>(&outcome))
    co_return authError(failure->message, 400);
  if (const auto *pending = std::get_if<AuthLinkCallback::Pending>(&outcome)) {
    QJsonObject body;
    body.insert(QLatin1String("token_hash"), pending->tokenHash);
    body.insert(QLatin1String("type"), pending->type);
    const platform::Result<QByteArray> reply =
        co_await postAuth(QStringLiteral("verify"), body, auth_links_detail::kExpiredLink);
    co_return auth_links_detail::storeReply(*this, reply, std::nullopt);
  }
  if (const auto *code = std::get_if<AuthLinkCallback::Code>(&outcome))
    co_return co_await exchangeEmailSignInCode(code->code);
  // std::get throws if the variant holds anything else, so a new kind of outcome needs its own
  // branch above this line.
  const auto session = std::get<AuthLinkCallback::Session>(outcome);
  co_return co_await adoptLinkSession(session.access, session.refresh, session.expiresIn, session.expiresAt);
}

// Both the mailed links and the OAuth flow redeem their codes here. The verifier must be the one
// whose challenge went out with the request that produced the code.
QCoro::Task<platform::Result<void>> AuthManager::exchangeCode(QString code, QString verifier) {
  QJsonObject body;
  body.insert(QLatin1String("auth_code"), code);
  body.insert(QLatin1String("code_verifier"), verifier);
  const platform::Result<QByteArray> reply =
      co_await postAuth(QStringLiteral("token?grant_type=pkce"), body, auth_links_detail::kExpiredLink);
  // A code that is unknown, used or not ours reads to the user as an expired link.
  if (!reply.ok() && reply.error().domain == QLatin1String("Auth") && reply.error().code >= 400 &&
      reply.error().code < 500)
    co_return authError(auth_links_detail::kExpiredLink, reply.error().code);
  co_return auth_links_detail::storeReply(*this, reply, std::nullopt);
}

// The link brings tokens but no user record. Asking the backend for the user with the access token
// both proves that the token is accepted and supplies the record; the refresh token and expiry are
// taken from the link as given.
QCoro::Task<platform::Result<void>> AuthManager::adoptLinkSession(QString accessToken,
                                                                   std::optional<QString> refreshToken,
                                                                   std::optional<qint64> expiresIn,
                                                                   std::optional<double> expiresAt) {
  platform::HttpRequest request;
  request.method = "GET";
  request.url = QUrl(supabaseURL + QStringLiteral("/auth/v1/user"));
  request.timeoutMs = 60000;
  request.header("apikey", supabaseAnonKey.toUtf8()).header("Authorization", "Bearer " + accessToken.toUtf8());
  const platform::HttpResponse reply = co_await platform::HttpClient::shared().send(std::move(request));
  // Any answer other than a success reads as an expired link. A transport error is kept apart and
  // reported as itself below, because being offline says nothing about the link.
  if (reply.notHttp || (!reply.isTransportError() && !reply.isSuccess()))
    co_return authError(auth_links_detail::kExpiredLink, 400);
  if (reply.isTransportError()) co_return transportError(reply);
  const auto user = SupabaseUser::decode(reply.body);
  if (!user) co_return auth_links_detail::decodingError();
  SupabaseAuthResponse response;
  response.accessToken = accessToken;
  response.refreshToken = refreshToken;
  response.expiresIn = expiresIn;
  response.expiresAt = expiresAt;
  response.user = *user;
  // Reached only once the backend has accepted the token and the user record decoded, so a refused
  // link leaves the current session as it was.
  storeSession(response, std::nullopt);
  co_return platform::Result<void>::success();
}

}  // namespace vantry
