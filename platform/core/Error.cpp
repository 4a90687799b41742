/*
 * Formats an Error as text such as `Error Domain=SharingService Code=-1 "..."`, adding `
 * UserInfo={key=value, ...}` in stored order only when there are extra fields.
 */
#include "Error.h"

namespace platform {

QString Error::debugDescription() const {
  QString text = QStringLiteral("Error Domain=%1 Code=%2 \"%3\"").arg(domain).arg(code).arg(description);
  if (!userInfo.empty()) {
    QStringList fields;
    for (const auto &[key, value] : userInfo) fields << key + QStringLiteral("=") + value;
    text += QStringLiteral(" UserInfo={") + fields.join(QStringLiteral(", ")) + u'}';
  }
  return text;
}

}  // namespace platform
