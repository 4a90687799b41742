#pragma once

#include <QImage>

namespace ui {

// A window-sized image whose pixels sit on huge pages where the system gives
// them: a fresh buffer otherwise takes a page fault per 4 KiB the first time
// it is painted, about 900 for a 1200×800 window, and on a virtual machine
// each fault costs microseconds the first frame waits for. Smaller images
// are plain ones.
QImage windowImage(QSize size, QImage::Format format);

}  // namespace ui
