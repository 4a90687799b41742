// The browser extension's native-messaging host: length-prefixed JSON messages
// on standard input, one framed reply each on standard output (which carries
// frames only; logs go to standard error). Runs instead of the app.
#pragma once

#include <QByteArray>
#include <QJsonObject>

namespace vantry {

inline constexpr quint32 kBrowserGuardMaxBody = 1000000;
// Once a frame has begun, the rest of it must arrive within this time.
inline constexpr int kBrowserGuardFrameTimeoutMs = 10000;
// Shortens that bound for the host process (tests); a value outside 1 to
// 10,000 ms is ignored.
inline constexpr char kBrowserGuardFrameTimeoutEnv[] = "VANTRY_GUARD_HOST_FRAME_TIMEOUT_MS";

// The host loop on fds 0 and 1; ends the process: 0 when the browser closes the
// pipe (a partial frame included), 1 on a length of 0 or above 1,000,000, or a
// frame that stalls past the bound.
[[noreturn]] void runBrowserGuardHost();
// Serves frames from `in` to `out` until the input ends; returns the exit status.
int serveBrowserGuardFrames(int in, int out, int frameTimeoutMs = kBrowserGuardFrameTimeoutMs);
// The reply to one message body; every failure becomes a reply.
QJsonObject handleBrowserGuardMessage(const QByteArray &body);

}  // namespace vantry
