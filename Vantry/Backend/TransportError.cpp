/*
 * Maps a reply that got no HTTP answer to an error with a fixed domain, a code and a sentence for
 * the user. The cancelled and timed-out flags are looked at before Qt's network error, so they win
 * over whatever code Qt reported.
 */
#include "TransportError.h"

#include "Backend/BackendSettings.h"


#include <QNetworkReply>

namespace vantry {

bool isNoAnswer(const platform::Error &error) {
  // -999 is the code transportError gives a cancelled request; the two must change together, or
  // cancellations would count as a silent server.
  return error.domain == QLatin1String(kURLErrorDomain) && error.code != -999;
}

platform::Error transportError(const platform::HttpResponse &response) {
  const QString domain = QString::fromLatin1(kURLErrorDomain);
  if (response.cancelled) return {domain, -999, QStringLiteral("The request was cancelled.")};
  if (response.timedOut)
    return {domain, -1001, QStringLiteral("The Vantry server didn't answer in time. Check your connection and try again.")};
  // The reply holds the error as a plain value, so it is cast back to Qt's enum to be matched by
  // name.
  switch (QNetworkReply::NetworkError(response.networkError)) {
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
      // Only an address without a scheme gets here: the backend setting is empty.
      return {domain, -1002,
              QStringLiteral("No Vantry server is set up. Set %1 and %2 in the environment (or in the app's settings) "
                             "and start Vantry again.")
                  .arg(QString::fromLatin1(BackendSettings::kURLKey), QString::fromLatin1(BackendSettings::kAnonKeyKey))};
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::InsecureRedirectError:
      return {domain, -1200, QStringLiteral("Couldn't make a secure connection to the Vantry server.")};
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::UnknownProxyError:
      return {domain, -1004, QStringLiteral("Can't reach the Vantry server. Check your connection and try again.")};
    // Catches what is not listed above, even NoError, so call this for failed requests only.
    default:
      return {domain, -1005, QStringLiteral("The connection to the Vantry server broke off. Try again.")};
  }
}

}  // namespace vantry
