// The error a request ends with when no HTTP answer came back (no backend set,
// offline, refused, timed out, cancelled), in the URL loading system's domain
// and codes, with a sentence of ours: Qt's own error text never reaches a screen.
#pragma once

#include "platform/core/Error.h"
#include "platform/core/HttpClient.h"

namespace vantry {

inline constexpr const char *kURLErrorDomain = "NSURLErrorDomain";

platform::Error transportError(const platform::HttpResponse &response);

// Whether a request's error says the server gave no answer at all (as
// ServerReachability counts it); a cancellation says nothing about the server.
bool isNoAnswer(const platform::Error &error);

}  // namespace vantry
