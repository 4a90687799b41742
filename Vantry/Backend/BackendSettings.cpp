#include "BackendSettings.h"

#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"

#include "platform/core/HttpClient.h"
#include <QByteArrayList>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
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
  const QHostAddress address(host);
  const bool loopback =
      host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || (!address.isNull() && address.isLoopback());
  if (!loopback) return false;
  // A hosted stack run on this machine for development is no local backend:
  // the local backend's anonymous key names it as its issuer (its earlier
  // releases' key, which a person may keep in their settings, too). The claim
  // only chooses a sentence; nothing trusts it.
  const QByteArrayList parts = anonKey.toLatin1().split('.');
  if (parts.size() != 3) return false;
  const QJsonObject claims =
      QJsonDocument::fromJson(QByteArray::fromBase64(parts[1], QByteArray::Base64UrlEncoding)).object();
  const QString issuer = claims.value(QLatin1String("iss")).toString();
  return issuer == QLatin1String("vantry-local-backend") || issuer == QLatin1String("fake-backend");
}

}  // namespace vantry
