// Sizes and durations as the job log and the recorder print them.
#pragma once

#include <QString>

namespace vantry {

QString byteCountText(qint64 bytes);
QString millisecondsText(qint64 milliseconds);

}  // namespace vantry
