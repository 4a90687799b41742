#include "Kit/ProductWebHost.h"

#include "platform/core/UserDefaults.h"

namespace vantry {

QString productWebHost() {
  QString host = qEnvironmentVariable("VANTRY_WEB_HOST");
  if (host.isEmpty()) host = platform::UserDefaults::standard().string(QStringLiteral("VANTRY_WEB_HOST")).value_or(QString());
  return host.isEmpty() ? QStringLiteral("vantry.app") : host.toLower();
}

}  // namespace vantry
