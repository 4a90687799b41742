/*
 * Maps a failed request to one domain, code and sentence, with the caller's own flags taking
 * precedence over Qt's error.
 */
#include "URLLoadingError.h"

#include <QNetworkReply>

namespace vantry {

platform::Error urlLoadingError(bool cancelled, bool timedOut, int networkError) {
  const QString domain = QString::fromLatin1(kURLLoadingErrorDomain);
  // The flags are tested first because aborting a reply makes Qt report OperationCanceledError
  // whatever the reason: with timedOut set, that still gives -1001 and not -999.
  if (cancelled) return {domain, -999, QStringLiteral("cancelled")};
  if (timedOut) return {domain, -1001, QStringLiteral("The request timed out.")};
  switch (QNetworkReply::NetworkError(networkError)) {
    case QNetworkReply::OperationCanceledError:
      return {domain, -999, QStringLiteral("cancelled")};
    case QNetworkReply::TimeoutError:
      return {domain, -1001, QStringLiteral("The request timed out.")};
    case QNetworkReply::HostNotFoundError:
      return {domain, -1003, QStringLiteral("A server with the specified hostname could not be found.")};
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::ProxyConnectionRefusedError:
      return {domain, -1004, QStringLiteral("Could not connect to the server.")};
    case QNetworkReply::SslHandshakeFailedError:
      return {domain, -1200, QStringLiteral("An SSL error has occurred and a secure connection to the server cannot be made.")};
    case QNetworkReply::ProtocolUnknownError:
      return {domain, -1002, QStringLiteral("unsupported URL")};
    // Any value not listed lands here, NoError included, so the caller should ask only after a
    // request has failed.
    default:
      return {domain, -1005, QStringLiteral("The network connection was lost.")};
  }
}

}  // namespace vantry
