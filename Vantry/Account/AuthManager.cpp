#include "AuthManager.h"

#include "Account/SessionTokenStore.h"
#include "Backend/BackendSettings.h"
#include "Backend/RemoteDataCache.h"
#include "Backend/TransportError.h"
#include "Filter/FilterAccount.h"
#include "Kit/SessionEvents.h"

#include "platform/core/Async.h"
#include "platform/core/DocumentStore.h"
#include "platform/core/HttpClient.h"
#include "platform/core/Json.h"
#include "platform/core/Keychain.h"
#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"

#include <QJsonDocument>
#include <QStringList>
#include <QTimer>

#include <memory>

namespace vantry {
namespace auth_manager_detail {

const QString kIsLoggedIn = QStringLiteral("is_logged_in");
const QString kUserId = QStringLiteral("user_id");
const QString kUserEmail = QStringLiteral("user_email");
const QString kIsDevAccount = QStringLiteral("is_dev_account");
const QString kProfilePhone = QStringLiteral("user_profile_phone");
const QString kProfileName = QStringLiteral("user_profile_name");
// Not part of the session: set while the tokens live only in memory (no
// keyring), so the next start can say why it asks to sign in again.
const QString kKeptInMemory = QStringLiteral("session_kept_in_memory");

AuthManager *&instance() {
  static AuthManager *a = nullptr;
  return a;
}

// Replaced managers are kept alive: work still in flight finishes on them.
std::vector<std::unique_ptr<AuthManager>> &retired() {
  static std::vector<std::unique_ptr<AuthManager>> r;
  return r;
}

platform::UserDefaults &defaults() { return platform::UserDefaults::standard(); }

double nowSince1970() { return platform::Date::now().timeIntervalSince1970(); }

QString keyringLapseSentence() {
  return QStringLiteral(
      "Your sign-in was kept only until Vantry quit, because no keyring (Secret Service) is running on this "
      "desktop. Sign in again; start a keyring such as GNOME Keyring or KWallet to stay signed in.");
}

// Why the saved sign-in could not be read, for each answer of the keyring
// that is not "there is none"; none when it answered.
std::optional<QString> keyringReadSentence(platform::SecretStatus status) {
  switch (status) {
    case platform::SecretStatus::NoService: return keyringLapseSentence();
    case platform::SecretStatus::Locked:
      return QStringLiteral(
          "Your keyring is locked, so Vantry can't read your saved sign-in. Unlock it (GNOME Keyring or KWallet) "
          "and Vantry picks the sign-in up again; or sign in again here.");
    case platform::SecretStatus::Failed:
      return QStringLiteral(
          "Vantry couldn't read your saved sign-in from the keyring (Secret Service). It will try again; if this "
          "keeps happening, sign in again here.");
    default: return std::nullopt;
  }
}

// "HTTP <status>", then ": " and the first non-empty text among the body's
// "error_description", "msg", "message" and "error".
QString refreshStatusText(const platform::HttpResponse &reply) {
  QString text = QStringLiteral("HTTP ") + QString::number(reply.status);
  const auto parsed = platform::json::parse(reply.body);
  const QJsonObject body = parsed && parsed->isObject() ? parsed->object() : QJsonObject();
  for (const char *key : {"error_description", "msg", "message", "error"}) {
    const QJsonValue v = body.value(QLatin1String(key));
    if (v.isString() && !v.toString().isEmpty()) return text + QStringLiteral(": ") + v.toString();
  }
  return text;
}

}  // namespace auth_manager_detail

AuthManager &AuthManager::shared() {
  AuthManager *&a = auth_manager_detail::instance();
  if (!a) a = new AuthManager();
  return *a;
}

void AuthManager::resetSharedForTesting() {
  AuthManager *&a = auth_manager_detail::instance();
  if (a) {
    // In-flight work of the old manager must not write into the next one.
    ++a->sessionGeneration_;
    auth_manager_detail::retired().emplace_back(a);
  }
  a = nullptr;
  SessionTokenStore::resetSharedForTesting();
}

AuthManager::~AuthManager() = default;

AuthManager::AuthManager() {
  namespace d = auth_manager_detail;
  const BackendSettings settings = BackendSettings::current();
  supabaseURL = settings.projectURL;
  supabaseAnonKey = settings.anonKey;

  platform::UserDefaults &defs = d::defaults();
  isLoggedIn.set(defs.boolValue(d::kIsLoggedIn));
  currentUserId.set(defs.string(d::kUserId));
  currentUserEmail.set(defs.string(d::kUserEmail));
  isDevAccount.set(isLoggedIn.get() && defs.boolValue(d::kIsDevAccount));
  // The filter's backend clients sit below this layer: hand them the account.
  FilterAccount::install({supabaseURL, supabaseAnonKey, [] { return AuthManager::shared().validAccessToken(); },
                          [this] { return currentUserId.get(); }, [this] { return hasRefreshToken(); }, this,
                          [](const QString &key, const QString &id) { return RemoteDataCache::shared().readValue(key, id); },
                          [](const QJsonValue &value, const QString &key, const QString &id) {
                            RemoteDataCache::shared().saveValue(value, key, id);
                          }});

  // The saved sign-in is judged once the keychain answered; until then the
  // session goes on from what the defaults say.
  SessionTokenStore::shared().whenAnswered([this, generation = sessionGeneration_] {
    if (generation == sessionGeneration_) judgeSavedSession();
  });
}

void AuthManager::judgeSavedSession() {
  namespace d = auth_manager_detail;
  platform::UserDefaults &defs = d::defaults();
  SessionTokenStore &tokens = SessionTokenStore::shared();
  bool lapsed = isLoggedIn.get() && !hasRefreshToken() && isAccessTokenExpired();
  std::optional<QString> reason;
  // Signed in with neither token left (no keyring kept them over the restart,
  // or they were removed): no request can be made for this user any more.
  const auto access = tokens.accessToken();
  if (isLoggedIn.get() && (!access || access->isEmpty()) && !hasRefreshToken()) {
    lapsed = true;
    // Only "the keyring holds none" means the tokens are gone; a keyring that
    // could not answer is asked again (retryKeyring) and the gate says why.
    reason = d::keyringReadSentence(tokens.readStatus());
    if (!reason && (defs.boolValue(d::kKeptInMemory) || !tokens.isPersistent())) reason = d::keyringLapseSentence();
    keyringUnreadable_ = tokens.readStatus() == platform::SecretStatus::Locked ||
                         tokens.readStatus() == platform::SecretStatus::Failed;
  }
  sessionLapsed.set(lapsed);
  sessionLapseReason.set(reason);
  if (keyringUnreadable_) {
    // Asked again every half minute until the keyring answers (unlocked, or back).
    keyringRetry_ = std::make_unique<QTimer>();
    keyringRetry_->setInterval(30000);
    QTimer *timer = keyringRetry_.get();
    QObject::connect(timer, &QTimer::timeout, timer, [this] { platform::detach(retryKeyringInBackground(this)); });
    keyringRetry_->start();
  }
}

QCoro::Task<> AuthManager::retryKeyringInBackground(AuthManager *manager) {
  co_await manager->retryKeyring();
  if (!manager->keyringUnreadable_ && manager->keyringRetry_) manager->keyringRetry_->stop();
}

QCoro::Task<bool> AuthManager::retryKeyring() {
  if (!keyringUnreadable_) co_return false;
  const quint64 generation = sessionGeneration_;
  SessionTokenStore &tokens = SessionTokenStore::shared();
  tokens.reload();
  const SessionTokenStore::AnswerAwaiter answer = tokens.answered();
  co_await answer;
  // Signed in or out meanwhile: that session stands.
  if (generation != sessionGeneration_ || !keyringUnreadable_) co_return false;
  const platform::SecretStatus status = SessionTokenStore::shared().readStatus();
  if (status != platform::SecretStatus::Found && status != platform::SecretStatus::Absent) co_return false;
  keyringUnreadable_ = false;
  const auto access = SessionTokenStore::shared().accessToken();
  if ((!access || access->isEmpty()) && !hasRefreshToken()) {
    // The keyring answered and holds nothing: the ordinary lapsed sign-in.
    sessionLapseReason.setIfChanged(std::nullopt);
    co_return false;
  }
  platform::logInfo(QStringLiteral("the keyring answered again; the saved sign-in is back"));
  sessionLapsed.setIfChanged(isAccessTokenExpired() && !hasRefreshToken());
  sessionLapseReason.setIfChanged(std::nullopt);
  co_return true;
}

// --- tokens ---

std::optional<double> AuthManager::jwtExpiry(const QString &token) {
  const QStringList pieces = token.split(u'.', Qt::SkipEmptyParts);
  if (pieces.size() < 2) return std::nullopt;
  QString payload = pieces[1];
  payload.replace(u'-', u'+').replace(u'_', u'/');
  while (payload.size() % 4 != 0) payload += u'=';
  const auto decoded =
      QByteArray::fromBase64Encoding(payload.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return std::nullopt;
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(*decoded, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  const QJsonValue exp = doc.object().value(QLatin1String("exp"));
  if (!exp.isDouble()) return std::nullopt;
  return exp.toDouble();
}

bool AuthManager::hasRefreshToken() const {
  const auto refresh = SessionTokenStore::shared().refreshToken();
  return refresh && !refresh->isEmpty();
}

bool AuthManager::isAccessTokenExpired() const {
  SessionTokenStore &tokens = SessionTokenStore::shared();
  const auto token = tokens.accessToken();
  if (!token || token->isEmpty()) return false;
  double expiry = tokens.expiresAt();
  if (expiry == 0)
    if (const auto fromToken = jwtExpiry(*token)) expiry = *fromToken;
  if (!(expiry > 0)) return false;
  return auth_manager_detail::nowSince1970() >= expiry;
}

void AuthManager::saveTokens(const SupabaseAuthResponse &response) {
  SessionTokenStore &tokens = SessionTokenStore::shared();
  tokens.setAccessToken(response.effectiveAccessToken().value_or(QString()));

  std::optional<QString> refresh = response.refreshToken;
  if (response.session && response.session->refreshToken) refresh = response.session->refreshToken;
  if (refresh && !refresh->isEmpty()) tokens.setRefreshToken(*refresh);

  std::optional<double> expiresAt = response.session ? response.session->expiresAt : std::nullopt;
  if (!expiresAt) expiresAt = response.expiresAt;
  if (expiresAt) {
    tokens.setExpiresAt(*expiresAt);
    return;
  }
  std::optional<qint64> expiresIn = response.session ? response.session->expiresIn : std::nullopt;
  if (!expiresIn) expiresIn = response.expiresIn;
  if (expiresIn) tokens.setExpiresAt(auth_manager_detail::nowSince1970() + double(*expiresIn));
}

QCoro::Task<std::optional<QString>> AuthManager::validAccessToken() {
  if (!SessionTokenStore::shared().accessToken() && !SessionTokenStore::shared().isAnswered()) {
    // The saved token is not known until the keychain answers: wait for it, not on it.
    const SessionTokenStore::AnswerAwaiter answer = SessionTokenStore::shared().answered();
    co_await answer;
  }
  SessionTokenStore &tokens = SessionTokenStore::shared();
  const std::optional<QString> token = tokens.accessToken();
  double expiry = tokens.expiresAt();
  if (expiry == 0 && token)
    if (const auto fromToken = jwtExpiry(*token)) expiry = *fromToken;
  if (token && !token->isEmpty() && (expiry == 0 || expiry - 60 > auth_manager_detail::nowSince1970()))
    co_return token;
  const platform::Result<std::optional<QString>> refreshed = co_await refreshAccessToken();
  if (!refreshed.ok()) co_return std::nullopt;
  co_return refreshed.value();
}

QCoro::Task<platform::Result<std::optional<QString>>> AuthManager::refreshAccessToken() {
  // The test and the store happen with no suspension between them, so at most
  // one refresh is in flight and every caller meanwhile joins it.
  if (!refreshTask_.isRunning()) refreshTask_ = platform::SharedTask(runRefresh());
  const platform::SharedTask<platform::Result<std::optional<QString>>> task = refreshTask_;
  co_return co_await task;
}

QCoro::Task<platform::Result<std::optional<QString>>> AuthManager::runRefresh() {
  co_return co_await refreshSession();
}

void AuthManager::publishLapsed(std::optional<QString> reason) {
  sessionLapsed.setIfChanged(true);
  sessionLapseReason.setIfChanged(std::move(reason));
}

QCoro::Task<platform::Result<std::optional<QString>>> AuthManager::refreshSession() {
  using Result = platform::Result<std::optional<QString>>;
  if (!SessionTokenStore::shared().refreshToken() && !SessionTokenStore::shared().isAnswered()) {
    const SessionTokenStore::AnswerAwaiter answer = SessionTokenStore::shared().answered();
    co_await answer;
  }
  SessionTokenStore &tokens = SessionTokenStore::shared();
  const std::optional<QString> refresh = tokens.refreshToken();
  if (!refresh || refresh->isEmpty()) {
    if (isLoggedIn.get() && isAccessTokenExpired()) publishLapsed();
    co_return Result(std::optional<QString>());
  }

  const quint64 generation = sessionGeneration_;
  platform::HttpRequest request;
  request.method = "POST";
  request.url = QUrl(supabaseURL + QStringLiteral("/auth/v1/token?grant_type=refresh_token"));
  request.header("Content-Type", "application/json").header("apikey", supabaseAnonKey.toUtf8());
  QJsonObject body;
  body.insert(QLatin1String("refresh_token"), *refresh);
  request.body = platform::json::compact(body);
  request.timeoutMs = 20000;
  const platform::HttpResponse reply = co_await platform::HttpClient::shared().send(std::move(request));

  // Signed out, or another session stored, while the request was out: this
  // answer belongs to a session that is gone and must not be written back.
  if (generation != sessionGeneration_) {
    platform::logInfo(QStringLiteral("dropped a token refresh that finished after its session ended"));
    co_return Result(std::optional<QString>());
  }

  if (reply.isTransportError()) {
    const QString sentence = QStringLiteral("Couldn't reach Supabase to refresh the sign-in (") +
                             transportError(reply).description + QStringLiteral(").");
    lastRefreshError = sentence;
    co_return Result(platform::Error(QStringLiteral("Auth"), -1, sentence));
  }

  if (reply.status == 200) {
    const auto decoded = SupabaseAuthResponse::decode(reply.body);
    if (!decoded)
      co_return Result(platform::Error(QStringLiteral("DecodingError"), 4864,
                                       QStringLiteral("The sign-in server's reply couldn't be read.")));
    saveTokens(*decoded);
    if (!tokens.isPersistent()) auth_manager_detail::defaults().set(auth_manager_detail::kKeptInMemory, true);
    lastRefreshError.reset();
    co_return Result(decoded->effectiveAccessToken());
  }

  const QString statusText = auth_manager_detail::refreshStatusText(reply);

  if (reply.status == 400 || reply.status == 401) {
    tokens.removeRefreshToken();
    tokens.removeExpiresAt();
    if (isLoggedIn.get()) publishLapsed();
    const QString sentence =
        QStringLiteral("Supabase rejected the saved sign-in (") + statusText + QStringLiteral("). Sign in again.");
    lastRefreshError = sentence;
    co_return Result(platform::Error(QStringLiteral("Auth"), 401, sentence));
  }

  const QString sentence = QStringLiteral("Supabase couldn't refresh the sign-in right now (") + statusText +
                           QStringLiteral("). Will try again.");
  lastRefreshError = sentence;
  co_return Result(platform::Error(QStringLiteral("Auth"), reply.status, sentence));
}

// --- storing and ending a session ---

void AuthManager::storeSession(const SupabaseAuthResponse &response, std::optional<QString> fallbackEmail) {
  namespace d = auth_manager_detail;
  ++sessionGeneration_;
  refreshTask_ = {};
  clearPendingEmailSignIn();

  isLoggedIn.set(true);
  sessionLapsed.set(false);
  sessionLapseReason.set(std::nullopt);
  currentUserId.set(response.user.id);
  currentUserEmail.set(response.user.email);
  linkError.set(std::nullopt);

  platform::UserDefaults &defs = d::defaults();
  defs.set(d::kIsLoggedIn, true);
  defs.set(d::kUserId, response.user.id);
  platform::UserDefaults::appGroup().set(d::kUserId, response.user.id);

  if (response.user.email) defs.set(d::kUserEmail, *response.user.email);
  else defs.remove(d::kUserEmail);
  saveTokens(response);
  // The tokens are written behind; whether a keyring keeps them is known once it answered.
  SessionTokenStore::shared().whenAnswered([this, generation = sessionGeneration_] {
    if (generation != sessionGeneration_) return;
    if (SessionTokenStore::shared().isPersistent()) auth_manager_detail::defaults().remove(auth_manager_detail::kKeptInMemory);
    else auth_manager_detail::defaults().set(auth_manager_detail::kKeptInMemory, true);
  });
  defs.set(d::kUserEmail, response.user.email.value_or(fallbackEmail.value_or(QString())));

  if (response.user.phone && !response.user.phone->isEmpty()) defs.set(d::kProfilePhone, *response.user.phone);

  // The groups' per-user state follows the new user (Shell/SessionSubscribers).
  SessionEvents::shared().signedIn(response.user.id);

  isDevAccount.set(false);
  defs.set(d::kIsDevAccount, false);
  platform::detach(refreshDevFlag());
}

void AuthManager::signOut() {
  namespace d = auth_manager_detail;
  const std::optional<QString> oldId = currentUserId.get();

  isLoggedIn.set(false);
  sessionLapsed.set(false);
  sessionLapseReason.set(std::nullopt);
  currentUserId.set(std::nullopt);
  currentUserEmail.set(std::nullopt);
  linkError.set(std::nullopt);

  // A refresh still running is dropped; the generation keeps its answer out.
  refreshTask_ = {};
  ++sessionGeneration_;
  clearPendingEmailSignIn();

  platform::UserDefaults &defs = d::defaults();
  defs.set(d::kIsLoggedIn, false);
  defs.remove(d::kUserId);
  platform::UserDefaults::appGroup().remove(d::kUserId);

  defs.remove(d::kUserEmail);
  SessionTokenStore &tokens = SessionTokenStore::shared();
  tokens.removeAccessToken();
  tokens.removeRefreshToken();
  tokens.removeExpiresAt();
  defs.remove(d::kKeptInMemory);

  isDevAccount.set(false);
  defs.set(d::kIsDevAccount, false);
  defs.set(d::kProfileName, QString());
  defs.set(d::kUserEmail, QString());
  defs.set(d::kProfilePhone, QString());

  // Then every group resets what it kept for the old user (Shell/SessionSubscribers).
  SessionEvents::shared().signedOut(oldId);
}

QCoro::Task<> AuthManager::signOutAfterPushing(std::chrono::milliseconds bound) {
  const quint64 generation = sessionGeneration_;
  auto pushed = std::make_shared<bool>(false);
  // What the pushes before sign-out do not get across stays as the user's outbox (signOut).
  const auto push = [](std::shared_ptr<bool> done) -> QCoro::Task<> {
    co_await SessionEvents::shared().pushBeforeSignOut();
    *done = true;
  };
  platform::detach(push(pushed));
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!*pushed && std::chrono::steady_clock::now() < deadline)
    co_await platform::sleepFor(std::chrono::milliseconds(25));
  // Someone else signed in or out meanwhile: that one stands.
  if (generation != sessionGeneration_) co_return;
  signOut();
}

// --- pending e-mail sign-ins ---

namespace auth_manager_detail {
const QString kPendingSince = QStringLiteral("auth_pending_signin_at");
const QString kPendingState = QStringLiteral("auth_pending_signin_state");
}  // namespace auth_manager_detail

AuthPkce AuthManager::beginEmailSignIn(QJsonObject &body) {
  AuthPkce pkce = AuthPkce::make();
  body.insert(QLatin1String("email_redirect_to"), pkce.redirectTo());
  body.insert(QLatin1String("code_challenge"), pkce.challenge);
  body.insert(QLatin1String("code_challenge_method"), QStringLiteral("S256"));
  return pkce;
}

void AuthManager::notePendingEmailSignIn(const AuthPkce &pkce) {
  namespace d = auth_manager_detail;
  // The verifier is a secret: with the mailed code it yields a session.
  SessionTokenStore::shared().setPkceVerifier(pkce.verifier);
  d::defaults().apply(QJsonObject{{d::kPendingSince, d::nowSince1970()}, {d::kPendingState, pkce.state}});
}

void AuthManager::clearPendingEmailSignIn() {
  namespace d = auth_manager_detail;
  if (!d::defaults().contains(d::kPendingState) && !d::defaults().contains(d::kPendingSince)) return;
  SessionTokenStore::shared().setPkceVerifier(std::nullopt);
  d::defaults().apply({}, {d::kPendingSince, d::kPendingState});
}

bool AuthManager::hasPendingEmailSignIn() const {
  platform::UserDefaults &defs = auth_manager_detail::defaults();
  if (!defs.contains(auth_manager_detail::kPendingSince)) return false;
  const double since = defs.doubleValue(auth_manager_detail::kPendingSince);
  const double age = auth_manager_detail::nowSince1970() - since;
  return age >= -60 && age <= kPendingSignInSeconds;
}

std::optional<QString> AuthManager::pendingEmailSignInState() const {
  if (!hasPendingEmailSignIn()) return std::nullopt;
  const auto state = auth_manager_detail::defaults().string(auth_manager_detail::kPendingState);
  if (!state || state->isEmpty()) return std::nullopt;
  return state;
}

QCoro::Task<platform::Result<void>> AuthManager::exchangeEmailSignInCode(QString code) {
  const auto verifier = SessionTokenStore::shared().pkceVerifier();
  if (!hasPendingEmailSignIn() || !verifier || verifier->isEmpty())
    co_return authError(QStringLiteral("That link has expired. Send yourself a new one."), 400);
  co_return co_await exchangeCode(std::move(code), *verifier);
}

}  // namespace vantry
