#include "OpenUrl.h"

#include "platform/core/Log.h"

#include <QDesktopServices>

namespace platform {
namespace open_url_detail {
OpenUrlHandler &handler() {
  static OpenUrlHandler h;
  return h;
}
}  // namespace open_url_detail

bool openUrl(const QUrl &url) {
  if (const OpenUrlHandler &h = open_url_detail::handler()) return h(url);
  const bool opened = QDesktopServices::openUrl(url);
  if (!opened) logWarning(QStringLiteral("no handler opened %1").arg(url.scheme() + QStringLiteral(":…")));
  return opened;
}

OpenUrlHandler setOpenUrlHandler(OpenUrlHandler handler) {
  OpenUrlHandler old = std::move(open_url_detail::handler());
  open_url_detail::handler() = std::move(handler);
  return old;
}

}  // namespace platform
