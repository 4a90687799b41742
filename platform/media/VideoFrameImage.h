// A decoded camera frame as an image to draw; the preview's hot path.
#pragma once

#include <QImage>

class QVideoFrame;

namespace platform {

QImage previewImage(const QVideoFrame &frame, bool mirrored);

}  // namespace platform
