/*
 * Puts large images on memory aligned for huge pages and leaves small ones, or a failed
 * allocation, to QImage itself.
 */
#include "platform/ui/WindowImage.h"

#include <cstdlib>

#include <sys/mman.h>

namespace ui {

QImage windowImage(QSize size, QImage::Format format) {
  constexpr qsizetype hugePage = qsizetype(2) << 20;
  const QImage probe(1, 1, format);
  const qsizetype lineBytes = (qsizetype(size.width()) * probe.depth() + 31) / 32 * 4;
  const qsizetype bytes = lineBytes * size.height();
  if (size.isEmpty() || bytes < hugePage) return QImage(size, format);
  // `aligned_alloc` wants a multiple of the alignment: 3 MiB becomes 4 MiB.
  const qsizetype rounded = (bytes + hugePage - 1) / hugePage * hugePage;
  void *pixels = std::aligned_alloc(std::size_t(hugePage), std::size_t(rounded));
  if (!pixels) return QImage(size, format);
  madvise(pixels, std::size_t(rounded), MADV_HUGEPAGE);  // a hint: refused, the pages are plain ones
  // QImage borrows the buffer, and `std::free` releases it with the last copy.
  return QImage(static_cast<uchar *>(pixels), size.width(), size.height(), lineBytes, format, std::free, pixels);
}

}  // namespace ui
