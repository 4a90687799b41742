// The OAuth web sign-in of AuthManager: the backend's hosted page in the
// desktop's browser, completed through the auth-callback link.
#include "AuthManager.h"

#include "Account/AuthWebFlow.h"

namespace vantry {

std::optional<QUrl> AuthManager::authorizeURL(const QString &projectURL, AuthOAuthProvider provider,
                                              const AuthPkce *pkce) {
  QUrl url(projectURL + QStringLiteral("/auth/v1/authorize"), QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty() || (url.scheme() != u"https" && url.scheme() != u"http"))
    return std::nullopt;
  // Only what a query may not hold is encoded: the colon and slashes stay.
  QString query = QStringLiteral("provider=") + rawValue(provider) + QStringLiteral("&redirect_to=");
  if (!pkce) {
    query += QStringLiteral("vantry://auth-callback");
  } else {
    // The callback's own query ("?state=") is encoded so it stays inside redirect_to.
    query += QString::fromLatin1(QUrl::toPercentEncoding(pkce->redirectTo(), ":/")) +
             QStringLiteral("&code_challenge=") + pkce->challenge + QStringLiteral("&code_challenge_method=S256");
  }
  url.setQuery(query, QUrl::TolerantMode);
  if (!url.isValid()) return std::nullopt;
  return url;
}

bool AuthManager::isProviderNotEnabled(const QString &message) {
  const QString lower = message.toLower();
  return lower.contains(QLatin1String("provider is not enabled")) ||
         lower.contains(QLatin1String("unsupported provider"));
}

QCoro::Task<platform::Result<void>> AuthManager::signInWithProvider(AuthOAuthProvider provider) {
  const QString providerTitle = title(provider);
  const AuthPkce pkce = AuthPkce::make();
  const std::optional<QUrl> url = authorizeURL(supabaseURL, provider, &pkce);
  if (!url) co_return authError(QStringLiteral("Couldn't start ") + providerTitle.toLower() + u'.', 400);

  // Only a link carrying this flow's state reaches it.
  const platform::Result<QUrl> callback = co_await AuthWebFlow::run(*url, QStringLiteral("vantry"), pkce.state);
  if (!callback.ok()) co_return callback.error();

  const std::optional<AuthLinkCallback::Outcome> outcome = AuthLinkCallback::parse(callback.value());
  if (!outcome)
    co_return authError(providerTitle + QStringLiteral(" came back without a session. Try again."), 400);
  if (const auto *failure = std::get_if<AuthLinkCallback::Failure>(&*outcome)) {
    if (isProviderNotEnabled(failure->message))
      co_return authError(providerTitle + QStringLiteral(" isn't switched on for this project yet — ") +
                              QStringLiteral("finish the setup in plans/042 and try again."),
                          400);
    co_return authError(failure->message, 400);
  }
  // Tokens or a hash in the link were not minted for this app's challenge.
  const auto *code = std::get_if<AuthLinkCallback::Code>(&*outcome);
  if (!code) co_return authError(providerTitle + QStringLiteral(" came back without a session. Try again."), 400);
  co_return co_await exchangeCode(code->code, pkce.verifier);
}

}  // namespace vantry
