// The error a request ends with when no HTTP answer came back (offline, refused,
// timed out), passed to callers unchanged as the URL loading system's own.
#pragma once

#include "platform/core/Error.h"
#include "platform/core/HttpClient.h"

namespace vantry {

inline constexpr const char *kURLErrorDomain = "NSURLErrorDomain";

platform::Error transportError(const platform::HttpResponse &response);

}  // namespace vantry
