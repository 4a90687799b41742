// Opens an address with the desktop's default handler (the browser for web
// pages). Tests replace the handler so nothing leaves the machine.
#pragma once

#include <QUrl>

#include <functional>

namespace platform {

// False when no handler took the address.
bool openUrl(const QUrl &url);

using OpenUrlHandler = std::function<bool(const QUrl &)>;
// Returns the previous handler; an empty handler restores the desktop's.
OpenUrlHandler setOpenUrlHandler(OpenUrlHandler handler);

}  // namespace platform
