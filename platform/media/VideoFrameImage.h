// A decoded camera frame as an image to draw; the preview's hot path.
#pragma once

#include <QImage>
#include <QSize>

class QVideoFrame;

namespace platform {

// The frame as an image, mirrored when asked. Given `fill` (device pixels), it
// is cropped to the middle and scaled in the same pass to cover exactly that
// size, so drawing it needs no further scaling.
QImage previewImage(const QVideoFrame &frame, bool mirrored, QSize fill = {});

}  // namespace platform
