#include "NativeMessagingHost.h"

#include "platform/core/Log.h"

#include <cstdlib>

namespace vantry {

// The browser guard's issue serves the messages; until then the host says so
// on standard error (standard output belongs to the browser) and fails.
void runNativeMessagingHost() {
  platform::notBuiltYet("runNativeMessagingHost");
  std::exit(1);
}

}  // namespace vantry
