// The browser extension's native-messaging host: length-prefixed JSON messages
// on standard input, one framed reply each on standard output (which carries
// frames only; logs go to standard error). Runs instead of the app.
#pragma once

#include <QByteArray>
#include <QJsonObject>

namespace vantry {

inline constexpr quint32 kBrowserGuardMaxBody = 1000000;

// The host loop on fds 0 and 1; ends the process: 0 when the browser closes the
// pipe (a partial frame included), 1 on a length of 0 or above 1,000,000.
[[noreturn]] void runBrowserGuardHost();
// Serves frames from `in` to `out` until the input ends; returns the exit status.
int serveBrowserGuardFrames(int in, int out);
// The reply to one message body; every failure becomes a reply.
QJsonObject handleBrowserGuardMessage(const QByteArray &body);

}  // namespace vantry
