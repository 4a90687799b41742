#include "AuthLinkCallback.h"

#include "Account/AuthManager.h"
#include "Account/AuthWebFlow.h"

#include "platform/core/Log.h"

#include <QStringList>

#include <map>

namespace vantry::AuthLinkCallback {
namespace link_callback_detail {

// Items of a query string: split at "&", names and values percent-decoded, a
// "+" left as it is. The first valued occurrence of a name wins.
void collect(const QString &part, std::map<QString, QString> &table) {
  if (part.isEmpty()) return;
  for (const QString &item : part.split(u'&')) {
    const qsizetype eq = item.indexOf(u'=');
    if (eq < 0) continue;  // a name without a value
    const QString name = QUrl::fromPercentEncoding(item.left(eq).toUtf8());
    const QString value = QUrl::fromPercentEncoding(item.mid(eq + 1).toUtf8());
    table.emplace(name, value);
  }
}

std::map<QString, QString> items(const QUrl &url) {
  std::map<QString, QString> table;
  if (url.hasFragment()) collect(url.fragment(QUrl::FullyEncoded), table);
  if (url.hasQuery()) collect(url.query(QUrl::FullyEncoded), table);
  return table;
}

}  // namespace link_callback_detail

bool isAuthCallback(const QUrl &url) {
  return url.scheme().compare(QLatin1String("vantry"), Qt::CaseInsensitive) == 0 &&
         url.host().compare(QLatin1String("auth-callback"), Qt::CaseInsensitive) == 0;
}

std::optional<Outcome> parse(const QUrl &url) {
  if (!isAuthCallback(url)) return std::nullopt;
  const std::map<QString, QString> table = link_callback_detail::items(url);
  if (table.empty()) return std::nullopt;

  const auto find = [&table](const char *name) -> std::optional<QString> {
    const auto it = table.find(QString::fromLatin1(name));
    if (it == table.end()) return std::nullopt;
    return it->second;
  };

  std::optional<QString> error = find("error_description");
  if (!error) error = find("error");
  if (error && !error->isEmpty()) return Failure{QString(*error).replace(u'+', u' ')};

  const auto access = find("access_token");
  if (access && !access->isEmpty()) {
    Session s;
    s.access = *access;
    s.refresh = find("refresh_token");
    if (const auto in = find("expires_in")) {
      bool ok = false;
      const qint64 v = in->toLongLong(&ok, 10);
      if (ok) s.expiresIn = v;
    }
    if (const auto at = find("expires_at")) {
      bool ok = false;
      const double v = at->toDouble(&ok);
      if (ok) s.expiresAt = v;
    }
    return s;
  }

  const auto hash = find("token_hash");
  if (hash && !hash->isEmpty()) return Pending{*hash, find("type").value_or(QStringLiteral("magiclink"))};
  const auto code = find("code");
  if (code && !code->isEmpty()) return Code{*code};
  return std::nullopt;
}

QString stateOf(const QUrl &url) {
  if (!isAuthCallback(url)) return {};
  const std::map<QString, QString> table = link_callback_detail::items(url);
  const auto it = table.find(QStringLiteral("state"));
  return it == table.end() ? QString() : it->second;
}

QCoro::Task<bool> handle(QUrl url, AuthManager *auth) {
  if (!isAuthCallback(url)) co_return false;
  // The browser came back from an OAuth page this app opened.
  switch (AuthWebFlow::deliver(url)) {
    case AuthWebFlow::Delivery::taken: co_return true;
    case AuthWebFlow::Delivery::ignored: co_return false;
    case AuthWebFlow::Delivery::notForFlow: break;
  }

  const std::optional<Outcome> outcome = parse(url);
  if (!outcome) co_return false;
  // Only a sign-in this app started is completed, and only with the state it
  // sent and a code its own verifier redeems, so a page or program that opens
  // such a link cannot put another session in place.
  if (!auth->hasPendingEmailSignIn()) {
    platform::logWarning(QStringLiteral("ignored an auth-callback link: no sign-in of this app is waiting for one"));
    co_return false;
  }
  const std::optional<QString> expected = auth->pendingEmailSignInState();
  if (!expected || stateOf(url) != *expected) {
    platform::logWarning(QStringLiteral("ignored an auth-callback link that does not belong to the waiting sign-in"));
    co_return false;
  }
  if (const auto *failure = std::get_if<Failure>(&*outcome)) {
    auth->linkError.set(failure->message);
    co_return true;
  }
  const auto *code = std::get_if<Code>(&*outcome);
  if (!code) {
    platform::logWarning(QStringLiteral("ignored an auth-callback link that carries tokens instead of a code"));
    co_return false;
  }
  const platform::Result<void> done = co_await auth->exchangeEmailSignInCode(code->code);
  if (!done.ok()) auth->linkError.set(done.error().description);
  co_return true;
}

}  // namespace vantry::AuthLinkCallback
