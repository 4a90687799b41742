#include "TransportError.h"

namespace vantry {

platform::Error transportError(const platform::HttpResponse &response) {
  if (response.timedOut)
    return {QString::fromLatin1(kURLErrorDomain), -1001, QStringLiteral("The request timed out.")};
  const QString text = response.errorString.isEmpty() ? QStringLiteral("Could not connect to the server.")
                                                      : response.errorString;
  return {QString::fromLatin1(kURLErrorDomain), -1004, text};
}

}  // namespace vantry
