#include "SizeTexts.h"

#include <algorithm>

namespace vantry {

QString byteCountText(qint64 bytes) {
  if (bytes > 999999) return QString::asprintf("%.1f MB", double(bytes) / 1048576.0);
  return QStringLiteral("%1 KB").arg(std::max<qint64>(0, (bytes + 512) / 1024));
}

QString millisecondsText(qint64 ms) {
  if (ms > 999) return QString::asprintf("%.1f s", double(ms) / 1000.0);
  return QStringLiteral("%1 ms").arg(ms);
}

}  // namespace vantry
