// Password sign-in, sign-up, the account check, the e-mail change and the
// developer flag of AuthManager.
#include "AuthManager.h"

#include "Backend/TransportError.h"

#include "platform/core/HttpClient.h"
#include "platform/core/Json.h"
#include "platform/core/JsonReader.h"
#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace vantry {
namespace auth_account_detail {

// Returned when the status was a success but the body did not decode; signIn and changeEmail leave
// with it before they store anything.
platform::Error decodingError() {
  return {QStringLiteral("DecodingError"), 4864, QStringLiteral("The server's reply couldn't be read.")};
}

}  // namespace auth_account_detail

// The domain alone marks this case and the message is empty, so a caller tests with isNoAccount
// before it shows the error's text.
platform::Error AuthManager::noAccountError() { return {QStringLiteral("AuthManager.NoAccount"), 0, QString()}; }

bool AuthManager::isNoAccount(const platform::Error &error) {
  return error.domain == QLatin1String("AuthManager.NoAccount");
}

// Trades the password for a session through postAuth and stores it, with the typed address as the
// fallback e-mail. The parameters are taken by value because the coroutine uses them across its
// awaits, when a caller's reference could already be gone.
QCoro::Task<platform::Result<void>> AuthManager::signIn(QString email, QString password) {
  QJsonObject body;
  body.insert(QLatin1String("email"), email);
  body.insert(QLatin1String("password"), password);
  const platform::Result<QByteArray> reply = co_await postAuth(
      QStringLiteral("token?grant_type=password"), body, QStringLiteral("That email and password don't go together."));
  if (!reply.ok()) {
    // This test depends on friendlyMessage knowing invalid_credentials: postAuth attaches the
    // backend's code to an error only when a sentence exists for it. Without that sentence the
    // missing-account check would no longer run.
    if (backendErrorCode(reply.error()) == QStringLiteral("invalid_credentials")) {
      // A wrong password and a missing account look alike to the backend.
      const std::optional<bool> exists = co_await accountExists(email);
      // Only a definite false counts as a missing account. If the check itself failed, exists is
      // empty and the refused sign-in is reported as it came.
      if (exists && !*exists) co_return noAccountError();
    }
    co_return reply.error();
  }
  const auto response = SupabaseAuthResponse::decode(reply.value());
  if (!response) co_return auth_account_detail::decodingError();
  storeSession(*response, email);
  co_return platform::Result<void>::success();
}

QCoro::Task<platform::Result<bool>> AuthManager::signUp(QString email, QString password) {
  QJsonObject body;
  body.insert(QLatin1String("email"), email);
  body.insert(QLatin1String("password"), password);
  // Has to run before the request because it writes the challenge into body. The result is noted
  // as pending only after a reply that means confirmation is awaited, so a failed sign-up records
  // no waiting sign-in.
  const AuthPkce pkce = beginEmailSignIn(body);
  const platform::Result<QByteArray> reply =
      co_await postAuth(QStringLiteral("signup"), body, QStringLiteral("Couldn't create that account. Try again."));
  if (!reply.ok()) co_return reply.error();
  const auto response = SupabaseAuthResponse::decode(reply.value());
  if (!response) {
    // While the address waits for confirmation the server answers with the bare
    // user record. Anything else says nothing about a mailed link, so it is an
    // error rather than "check your inbox".
    if (!SupabaseUser::decode(reply.value()))
      co_return authError(QStringLiteral("Couldn't read the server's reply. Try again."), 400);
    notePendingEmailSignIn(pkce);
    co_return true;
  }
  // A reply can decode as a session and still carry no token; that also counts as waiting for
  // confirmation. With a token the user is signed in at once and no link is expected.
  const auto token = response->effectiveAccessToken();
  if (token && !token->isEmpty()) {
    storeSession(*response, email);
    co_return false;
  }
  notePendingEmailSignIn(pkce);
  co_return true;
}

// Gives three answers: an empty array means false, an array with a row means true, and nullopt
// means the question could not be asked or the reply could not be read, for example a 404 or a
// JSON object.
QCoro::Task<std::optional<bool>> AuthManager::accountExists(QString email) {
  const QUrl url(supabaseURL + QStringLiteral("/rest/v1/rpc/find_user_by_email"));
  if (supabaseURL.isEmpty() || !url.isValid()) co_return std::nullopt;
  QJsonObject body;
  body.insert(QLatin1String("lookup_email"), email);
  platform::HttpRequest request;
  request.method = "POST";
  request.url = url;
  request.timeoutMs = 60000;
  // Uses the sign-in's cancellation, so cancelSignInRequests also stops this follow-up check.
  request.cancellation = signInCancellation_;
  request.header("Content-Type", "application/json")
      .header("apikey", supabaseAnonKey.toUtf8())
      .header("Authorization", "Bearer " + supabaseAnonKey.toUtf8());
  request.body = platform::json::compact(body);
  const platform::HttpResponse reply = co_await platform::HttpClient::shared().send(std::move(request));
  if (!reply.isSuccess()) co_return std::nullopt;
  const auto parsed = platform::json::parse(reply.body);
  if (!parsed || !parsed->isArray()) co_return std::nullopt;
  co_return !parsed->array().isEmpty();
}

// Asks with the session's own token, not just the project key. It succeeds in two ways: the change
// still waits for confirmation, or it took effect and the published and saved addresses follow.
QCoro::Task<platform::Result<AuthManager::EmailChange>> AuthManager::changeEmail(QString newEmail) {
  const quint64 generation = sessionGeneration_;
  const std::optional<QString> token = co_await validAccessToken();
  if (!token || token->isEmpty())
    co_return authError(QStringLiteral("You need to be signed in to change your email."), 401);

  QJsonObject body;
  body.insert(QLatin1String("email"), newEmail);
  platform::HttpRequest request;
  request.method = "PUT";
  request.url = QUrl(supabaseURL + QStringLiteral("/auth/v1/user"));
  request.timeoutMs = 60000;
  request.header("Content-Type", "application/json")
      .header("apikey", supabaseAnonKey.toUtf8())
      .header("Authorization", "Bearer " + token->toUtf8());
  request.body = platform::json::compact(body);
  const platform::HttpResponse reply = co_await platform::HttpClient::shared().send(std::move(request));
  if (reply.notHttp) co_return authError(QStringLiteral("Invalid response while changing your email."), 500);
  if (reply.isTransportError()) co_return transportError(reply);

  if (!reply.isSuccess()) {
    QString sentence;
    if (const auto err = SupabaseErrorResponse::decode(reply.body)) sentence = err->firstText().value_or(QString());
    // An error body that does not decode and one without text both end here; a bare 422 reads
    // "Couldn't change your email (HTTP 422)."
    if (sentence.isEmpty())
      sentence = QStringLiteral("Couldn't change your email (HTTP %1).").arg(reply.status);
    co_return platform::Error(QStringLiteral("Auth"), reply.status, sentence);
  }

  const auto updated = SupabaseUpdatedUser::decode(reply.body);
  if (!updated) co_return auth_account_detail::decodingError();
  // Returns before currentUserEmail and the saved address are touched: until the new address is
  // confirmed, the account keeps the old one.
  if (updated->newEmail && !updated->newEmail->isEmpty()) co_return EmailChange{*updated->newEmail, true};
  const QString address = updated->email.value_or(newEmail);
  // A sign-out while the request was out keeps the old address out of the next session.
  if (generation == sessionGeneration_) {
    currentUserEmail.set(address);
    platform::UserDefaults::standard().set(QStringLiteral("user_email"), address);
  }
  co_return EmailChange{address, false};
}

namespace {
// One reader for the whole process, held outside the manager, so it survives
// resetSharedForTesting. The function-local static is built on first use, whatever the start-up
// order.
AuthManager::TableReader &tableReader() {
  static AuthManager::TableReader reader;
  return reader;
}
}  // namespace

void AuthManager::installTableReader(TableReader reader) { tableReader() = std::move(reader); }

QCoro::Task<> AuthManager::refreshDevFlag() {
  const std::optional<QString> userId = currentUserId.get();
  if (!isLoggedIn.get() || !userId || userId->isEmpty()) co_return;
  // A copy kept in the coroutine, so installing another reader during the await cannot destroy the
  // one that is running.
  const TableReader read = tableReader();
  if (!read) co_return;
  const quint64 generation = sessionGeneration_;
  QueryItems query;  // built item by item: GCC 12 mishandles braced lists in coroutines
  query.emplace_back(QStringLiteral("id"), QStringLiteral("eq.") + *userId);
  query.emplace_back(QStringLiteral("select"), QStringLiteral("is_dev"));
  query.emplace_back(QStringLiteral("limit"), QStringLiteral("1"));
  const platform::Result<QByteArray> reply = co_await read(QStringLiteral("profiles"), query);
  if (!reply.ok()) co_return;
  const auto parsed = platform::json::parse(reply.value());
  if (!parsed || !parsed->isArray()) co_return;
  std::optional<bool> firstIsDev;
  bool first = true;
  for (const QJsonValue &row : parsed->array()) {
    platform::json::Reader r = platform::json::Reader::of(row);
    const std::optional<bool> isDev = r.optBoolean(QLatin1StringView("is_dev"));
    if (!r.ok()) co_return;  // one unreadable row fails the list
    // The first row decides; the loop goes on only to check that the remaining rows are readable.
    if (first) firstIsDev = isDev;
    first = false;
  }
  // The flag belongs to the session that asked for it.
  if (generation != sessionGeneration_) co_return;
  // An empty list or a missing value counts as false and overwrites an earlier true, while the
  // early returns above leave the last known flag alone.
  const bool flag = firstIsDev.value_or(false);
  isDevAccount.set(flag);
  platform::UserDefaults::standard().set(QStringLiteral("is_dev_account"), flag);
}

}  // namespace vantry
