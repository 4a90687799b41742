#include "DeepLinkRouter.h"

#include "Account/AuthLinkCallback.h"
#include "Account/AuthManager.h"
#include "Developer/QAUITour.h"
#include "Kit/HabitOpenRequest.h"
#include "Kit/ProductWebHost.h"
#include "LaunchSwitches.h"
#include "Kit/ProteinLogRequest.h"
#include "Kit/RecorderLaunchRequest.h"
#include "Kit/TabSelectionRequest.h"

#include "platform/core/Async.h"
#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"

#include <QRegularExpression>
#include <QUuid>

namespace vantry::DeepLinkRouter {
namespace {
AuthCallbackHandler &authHandler() {
  static AuthCallbackHandler handler;
  return handler;
}

QString trimSlashes(QString path) {
  while (path.startsWith(u'/')) path.remove(0, 1);
  while (path.endsWith(u'/')) path.chop(1);
  return path;
}

bool isUuidText(const QString &text) {
  static const QRegularExpression re(QStringLiteral(
      "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
  return re.match(text).hasMatch();
}

// Links can come from any web page, so the scripted QA flows start from a
// link only for a developer account or when the same flow was asked for at launch.
bool qaFlowAllowed(bool askedAtLaunch, const QString &host) {
  if (askedAtLaunch || AuthManager::shared().isDevAccount()) return true;
  platform::logWarning(QStringLiteral("ignored a vantry://%1 link: QA flows run only for developer accounts").arg(host));
  return false;
}

// QUrl lower-cases hosts, but the router compares them exactly as written, so
// the scheme and host are read from the link's own text.
std::optional<std::pair<QString, QString>> rawSchemeAndHost(const QString &text) {
  static const QRegularExpression re(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):(?://([^/?#]*))?"));
  const auto m = re.match(text);
  if (!m.hasMatch()) return std::nullopt;
  QString authority = m.captured(2);
  if (const int at = authority.lastIndexOf(u'@'); at >= 0) authority = authority.mid(at + 1);
  if (const int colon = authority.indexOf(u':'); colon >= 0) authority.truncate(colon);
  return std::make_pair(m.captured(1), QUrl::fromPercentEncoding(authority.toUtf8()));
}

QCoro::Task<> handleAuthCallback(QUrl url) { co_await AuthLinkCallback::handle(std::move(url), &AuthManager::shared()); }

QCoro::Task<> runQaAuthTest() { co_await QAUITour::shared().runAuthTest(); }
QCoro::Task<> runQaTour() { co_await QAUITour::shared().run(); }
}  // namespace

QString productWebHost() { return vantry::productWebHost(); }

bool isRecordLink(const QUrl &url) {
  const QString scheme = url.scheme().toLower();
  if (!scheme.isEmpty() && scheme == QStringLiteral("vantry"))
    return url.host().toLower() == QStringLiteral("record");
  if (scheme != QStringLiteral("https") && scheme != QStringLiteral("http")) return false;
  const QString host = url.host().toLower();
  const QString web = productWebHost();
  if (host != web && host != QStringLiteral("www.") + web) return false;
  return trimSlashes(url.path().toLower()) == QStringLiteral("record");
}

void handleURL(const QString &text) {
  const QUrl url(text);
  if (isRecordLink(url)) {
    TabSelectionRequest::shared().select(0);
    RecorderLaunchRequest::shared().request(std::nullopt);
    return;
  }
  const auto parts = rawSchemeAndHost(text);
  if (!parts || parts->first != QStringLiteral("vantry")) return;
  const QString rawHost = parts->second;
  if (rawHost.isEmpty()) return;
  if (rawHost == QStringLiteral("auth-callback")) {
    if (authHandler()) authHandler()(text);
    else platform::detach(handleAuthCallback(url));
  } else if (rawHost == QStringLiteral("today")) {
    TabSelectionRequest::shared().select(0);
  } else if (rawHost == QStringLiteral("habit")) {
    TabSelectionRequest::shared().select(0);
    for (const QString &component : url.path().split(u'/', Qt::SkipEmptyParts)) {
      if (isUuidText(component)) HabitOpenRequest::shared().request(QUuid::fromString(component));
      break;  // only the first component is looked at
    }
  } else if (rawHost == QStringLiteral("log-protein")) {
    TabSelectionRequest::shared().select(0);
    ProteinLogRequest::shared().request();
  } else if (rawHost == QStringLiteral("qa-auth-test")) {
    if (qaFlowAllowed(LaunchSwitches::current().qaAuthTest, rawHost)) platform::detach(runQaAuthTest());
  } else if (rawHost == QStringLiteral("qa-tour")) {
    if (qaFlowAllowed(LaunchSwitches::current().qaTour, rawHost)) platform::detach(runQaTour());
  }
}

void handleWebActivity(const std::optional<QUrl> &webpageURL) {
  if (webpageURL) handleURL(webpageURL->toString(QUrl::FullyEncoded));
}

void setAuthCallbackHandler(AuthCallbackHandler handler) { authHandler() = std::move(handler); }

}  // namespace vantry::DeepLinkRouter
