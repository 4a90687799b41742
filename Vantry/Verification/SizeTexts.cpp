#include "SizeTexts.h"

namespace vantry {

// MB from a decimal million on, although one MB is 1,048,576 bytes.
QString byteCountText(qint64 bytes) {
  if (bytes > 999999) return QString::asprintf("%.1f MB", double(bytes) / 1048576.0);
  return QString::number(qMax<qint64>(0, (bytes + 512) / 1024)) + QStringLiteral(" KB");
}

QString millisecondsText(qint64 milliseconds) {
  if (milliseconds > 999) return QString::asprintf("%.1f s", double(milliseconds) / 1000.0);
  return QString::number(milliseconds) + QStringLiteral(" ms");
}

}  // namespace vantry
