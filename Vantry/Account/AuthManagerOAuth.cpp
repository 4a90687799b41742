// The OAuth web sign-in of AuthManager: the backend's hosted page in the
// desktop's browser, completed through the auth-callback link.
#include "AuthManager.h"

#include "Account/AuthWebFlow.h"

namespace vantry {

std::optional<QUrl> AuthManager::authorizeURL(const QString &projectURL, AuthOAuthProvider provider) {
  QUrl url(projectURL + QStringLiteral("/auth/v1/authorize"), QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty() || (url.scheme() != u"https" && url.scheme() != u"http"))
    return std::nullopt;
  // Only what a query may not hold is encoded: the colon and slashes stay.
  url.setQuery(QStringLiteral("provider=") + rawValue(provider) +
                   QStringLiteral("&redirect_to=vantry://auth-callback"),
               QUrl::TolerantMode);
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
  const std::optional<QUrl> url = authorizeURL(supabaseURL, provider);
  if (!url) co_return authError(QStringLiteral("Couldn't start ") + providerTitle.toLower() + u'.', 400);

  const platform::Result<QUrl> callback = co_await AuthWebFlow::run(*url, QStringLiteral("vantry"));
  if (!callback.ok()) co_return callback.error();

  const std::optional<AuthLinkCallback::Outcome> outcome = AuthLinkCallback::parse(callback.value());
  if (!outcome)
    co_return authError(providerTitle + QStringLiteral(" came back without a session. Try again."), 400);
  if (const auto *failure = std::get_if<AuthLinkCallback::Failure>(&*outcome))
    if (isProviderNotEnabled(failure->message))
      co_return authError(providerTitle + QStringLiteral(" isn't switched on for this project yet — ") +
                              QStringLiteral("finish the setup in plans/042 and try again."),
                          400);
  co_return co_await completeLink(*outcome);
}

}  // namespace vantry
