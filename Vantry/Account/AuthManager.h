// The session store: the signed-in state that the root content and the account
// screens observe, the session's tokens, the one bearer token every backend
// request uses (refreshed once, for all callers together, when it is about to
// expire), every road into an account (password, sign-up, e-mail code, magic
// link, OAuth) and sign-out. The per-user stores of the other groups hear of a
// sign-out or a new session through the session event (Kit/SessionEvents).
//
// Main thread only. The tokens live in the keychain (SessionTokenStore); the
// user id, e-mail and flags live in the standard user defaults, and the user id
// also in the filter's app-group suite. Failures are platform::Error values in
// the domain "Auth" carrying the sentence the gate shows.
#pragma once

#include "Account/AuthLinkCallback.h"
#include "Account/AuthOAuthProvider.h"
#include "Account/AuthPkce.h"
#include "Account/SupabaseAuthResponse.h"
#include "Backend/PostgrestQuery.h"

#include "platform/core/Async.h"
#include "platform/core/Observable.h"
#include "platform/core/Result.h"
#include "platform/core/SharedTask.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace vantry {

class AuthManager : public platform::ObservableObject {
 public:
  static AuthManager &shared();
  // Tests: the next shared() builds a fresh manager from the stored keys.
  static void resetSharedForTesting();

  // Published sign-in state.
  platform::Published<bool> isLoggedIn{this, false};
  platform::Published<std::optional<QString>> currentUserId{this};
  platform::Published<std::optional<QString>> currentUserEmail{this};
  platform::Published<std::optional<QString>> linkError{this};
  platform::Published<bool> isDevAccount{this, false};
  platform::Published<bool> sessionLapsed{this, false};
  // Why the gate asks again when the cause is not the server (no keyring kept
  // the sign-in over a restart); none otherwise.
  platform::Published<std::optional<QString>> sessionLapseReason{this};

  QString supabaseURL;
  QString supabaseAnonKey;
  std::optional<QString> lastRefreshError;

  // --- session and token ---
  void storeSession(const SupabaseAuthResponse &response, std::optional<QString> fallbackEmail);
  QCoro::Task<std::optional<QString>> validAccessToken();
  QCoro::Task<platform::Result<std::optional<QString>>> refreshAccessToken();
  QCoro::Task<platform::Result<std::optional<QString>>> refreshSession();
  void signOut();
  // Sign-out as the screens start it: first the session event's pushes (the
  // habit entries, habits and completion days not yet sent), waited for at most `bound`; what
  // still did not go stays on disk as the user's outbox and goes out at that
  // user's next sign-in.
  QCoro::Task<> signOutAfterPushing(std::chrono::milliseconds bound = std::chrono::seconds(5));
  bool hasRefreshToken() const;
  bool isAccessTokenExpired() const;
  static std::optional<double> jwtExpiry(const QString &token);
  void saveTokens(const SupabaseAuthResponse &response);
  // Asks the keyring again when it could not answer at start-up (locked or
  // failing); true when the saved sign-in came back. Never waits on the keyring.
  QCoro::Task<bool> retryKeyring();
  bool isWaitingForKeyring() const { return keyringUnreadable_; }
  // True while a refresh runs.
  bool isRefreshing() const { return refreshTask_.isRunning(); }

  // --- password sign-in, sign-up and account calls ---
  QCoro::Task<platform::Result<void>> signIn(QString email, QString password);
  // True when the account waits for e-mail confirmation.
  QCoro::Task<platform::Result<bool>> signUp(QString email, QString password);
  QCoro::Task<std::optional<bool>> accountExists(QString email);
  struct EmailChange {
    QString address;
    bool pendingConfirmation = false;
  };
  QCoro::Task<platform::Result<EmailChange>> changeEmail(QString newEmail);
  QCoro::Task<> refreshDevFlag();
  // Reads a table of the backend with the session's token (the developer flag
  // is a column of the user's profile). The table client sits in a layer above
  // the session, so the shell installs its read at start-up; until then the
  // flag is not read.
  using TableReader = std::function<QCoro::Task<platform::Result<QByteArray>>(QString table, QueryItems query)>;
  static void installTableReader(TableReader reader);
  // The error signIn ends with when the backend refused the credentials and no
  // account exists for the address.
  static platform::Error noAccountError();
  static bool isNoAccount(const platform::Error &error);

  // Aborts the sign-in, sign-up, link or code request under way: it ends with
  // the cancelled transport error (code -999) and stores nothing.
  void cancelSignInRequests();

  // --- e-mail code, magic link and callback links ---
  QCoro::Task<platform::Result<QByteArray>> postAuth(QString path, QJsonObject body, QString fallback);
  QCoro::Task<platform::Result<void>> sendEmailLink(QString email);
  QCoro::Task<platform::Result<void>> verifyEmailCode(QString code, QString email);
  QCoro::Task<platform::Result<void>> completeLink(AuthLinkCallback::Outcome outcome);
  QCoro::Task<platform::Result<void>> adoptLinkSession(QString accessToken, std::optional<QString> refreshToken,
                                                       std::optional<qint64> expiresIn,
                                                       std::optional<double> expiresAt);
  static std::optional<QString> friendlyMessage(const std::optional<QString> &errorCode);
  static platform::Error authError(const QString &message, int code,
                                   const std::optional<QString> &backendCode = std::nullopt);
  static std::optional<QString> backendErrorCode(const platform::Error &error);

  // A sign-in this app started that may come back through a callback link: a
  // mailed link or code, or a sign-up confirmation. Callback links are taken
  // only while one is pending (for an hour after it was sent).
  bool hasPendingEmailSignIn() const;
  static constexpr double kPendingSignInSeconds = 3600;
  // The state value the waiting e-mail sign-in's link must carry.
  std::optional<QString> pendingEmailSignInState() const;
  // Redeems a callback link's code with the waiting e-mail sign-in's verifier.
  QCoro::Task<platform::Result<void>> exchangeEmailSignInCode(QString code);
  // Redeems a proof-key code at the token endpoint and stores the session.
  QCoro::Task<platform::Result<void>> exchangeCode(QString code, QString verifier);

  // --- OAuth web sign-in ---
  QCoro::Task<platform::Result<void>> signInWithProvider(AuthOAuthProvider provider);
  // With `pkce`, the challenge goes along and the callback carries its state.
  static std::optional<QUrl> authorizeURL(const QString &projectURL, AuthOAuthProvider provider,
                                          const AuthPkce *pkce = nullptr);
  static bool isProviderNotEnabled(const QString &message);

  ~AuthManager() override;

 private:
  AuthManager();
  QCoro::Task<platform::Result<std::optional<QString>>> runRefresh();
  // Puts the proof-key challenge and the callback address into a request that mails a link.
  static AuthPkce beginEmailSignIn(QJsonObject &body);
  void notePendingEmailSignIn(const AuthPkce &pkce);
  void clearPendingEmailSignIn();
  void publishLapsed(std::optional<QString> reason = std::nullopt);
  // Whether the saved sign-in still holds, once the keychain answered.
  void judgeSavedSession();
  static QCoro::Task<> retryKeyringInBackground(AuthManager *manager);

  platform::SharedTask<platform::Result<std::optional<QString>>> refreshTask_;
  // Grows with every stored session and every sign-out, so work that started
  // under one session (a token refresh, the developer-flag read) never writes
  // its result into the next one.
  quint64 sessionGeneration_ = 0;
  bool keyringUnreadable_ = false;
  platform::CancellationToken signInCancellation_;
  std::unique_ptr<QTimer> keyringRetry_;
};

}  // namespace vantry
