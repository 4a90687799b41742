// Opens an address with the desktop's default handler (the browser for web
// pages). Tests replace the handler so nothing leaves the machine.
#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace platform {

// False when no handler took the address. On Linux `xdg-open` is asked and
// watched: when it finds no program for the address, the failure handler
// hears it later (on the main thread), with a sentence for the person.
bool openUrl(const QUrl &url);

using OpenUrlHandler = std::function<bool(const QUrl &)>;
// Returns the previous handler; an empty handler restores the desktop's.
OpenUrlHandler setOpenUrlHandler(OpenUrlHandler handler);

using OpenUrlFailureHandler = std::function<void(const QUrl &url, const QString &sentence)>;
// Who hears that no program opened an address; returns the previous one.
OpenUrlFailureHandler setOpenUrlFailureHandler(OpenUrlFailureHandler handler);

}  // namespace platform
