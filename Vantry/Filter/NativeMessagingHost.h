// The browser extension's native-messaging host: length-prefixed JSON messages
// on standard input and output. Runs instead of the app and ends the process.
#pragma once

namespace vantry {

[[noreturn]] void runNativeMessagingHost();

}  // namespace vantry
