// The error a chat or model request ends with when no HTTP answer came back,
// in the URL loading system's domain and codes, with a plain sentence (Qt's
// own error text never reaches a screen).
#pragma once

#include "platform/core/Error.h"

namespace vantry {

inline constexpr const char *kURLLoadingErrorDomain = "NSURLErrorDomain";

// networkError is a QNetworkReply::NetworkError.
platform::Error urlLoadingError(bool cancelled, bool timedOut, int networkError);

}  // namespace vantry
