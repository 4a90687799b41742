#include "BackendSettings.h"

#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"

#include "platform/core/HttpClient.h"
#include <QHostAddress>
#include <QUrl>

namespace vantry {
namespace backend_settings_detail {

QString settingValue(const char *name) {
  const QString fromEnvironment = qEnvironmentVariable(name).trimmed();
  if (!fromEnvironment.isEmpty()) return fromEnvironment;
  return platform::UserDefaults::standard().string(QString::fromLatin1(name)).value_or(QString()).trimmed();
}

}  // namespace backend_settings_detail

BackendSettings BackendSettings::current() {
  BackendSettings s;
  s.projectURL = backend_settings_detail::settingValue(kURLKey);
  while (s.projectURL.endsWith(u'/')) s.projectURL.chop(1);
  s.anonKey = backend_settings_detail::settingValue(kAnonKeyKey);
  const QUrl url(s.projectURL, QUrl::StrictMode);
  if (!s.projectURL.isEmpty() && (!url.isValid() || url.host().isEmpty() ||
                                  (url.scheme() != u"https" && url.scheme() != u"http"))) {
    platform::logWarning(QStringLiteral("the backend URL setting is not an http(s) address; ignoring it"));
    s.projectURL.clear();
  } else if (!platform::isSecureOrLocal(url)) {
    platform::logOnce(QStringLiteral("backend-http"),
                      QStringLiteral("the backend URL setting uses http for another machine; use https. Ignoring it"));
    s.projectURL.clear();
  }
  if (s.projectURL.isEmpty())
    platform::logOnce(QStringLiteral("backend-unset"),
                      QStringLiteral("no backend configured: set VANTRY_BACKEND_URL and VANTRY_BACKEND_ANON_KEY"));
  return s;
}

bool BackendSettings::isOnThisComputer() const {
  const QString host = QUrl(projectURL).host();
  if (host.isEmpty()) return false;
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

}  // namespace vantry
