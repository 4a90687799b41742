// Sizes and durations as the grading pipeline and the recorder print them.
#pragma once

#include <QString>

namespace vantry {

// "977 KB" up to 999,999 bytes, then "1.0 MB" in binary megabytes.
QString byteCountText(qint64 bytes);
// "999 ms", then "1.0 s".
QString millisecondsText(qint64 ms);

}  // namespace vantry
